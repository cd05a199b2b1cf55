/*
 * Keeps the list of sound names and the player callback, and turns an event number into a full
 * path for that player. One mutex guards both, and numbers outside the list are dropped before it
 * is taken. Loading settings goes through the ordinary setter.
 */
#include "foundation/order_sound.h"

#include <array>
#include <mutex>

#include "foundation/file_helpers.h"
#include "foundation/order_sound_flag.h"
#include "foundation/user_settings.h"

namespace {

struct SoundList {
    std::mutex lock; // the preference page writes while trading threads play
    std::array<std::string, kOrderSoundCount> names = {
        "下单.wav",   "下单错误.wav", "挂单声音.wav", "成交声音.wav", "止损.wav",
        "止盈.wav",   "开多.wav",     "开空.wav",     "平多.wav",     "平空.wav",
        "反手男.wav", "反手.wav",     "警告.wav",     "做多.wav",     "做空.wav"};
    OrderSoundPlayer player;
};

SoundList& TheSounds() {
    static SoundList sounds;
    return sounds;
}

bool InRange(int n) {
    return n >= 0 && n < kOrderSoundCount;
}

} // namespace

void UI_SetOrderSoundPlayer(OrderSoundPlayer player) {
    SoundList& sounds = TheSounds();
    std::lock_guard guard(sounds.lock);
    sounds.player = std::move(player);
}

std::string UI_GetOrderSoundName(int n) {
    if (!InRange(n)) return {};
    SoundList& sounds = TheSounds();
    std::lock_guard guard(sounds.lock);
    return sounds.names[n];
}

void UI_SetOrderSoundName(int n, const std::string& fileName) {
    if (!InRange(n)) return;
    SoundList& sounds = TheSounds();
    std::lock_guard guard(sounds.lock);
    sounds.names[n] = fileName;
}

void UI_LoadOrderSounds() {
    OrderSoundSetting setting;
    CSetOrderSoundFileToJson file;
    file.Load(setting);
    // An empty text leaves the current name in place. The lock is taken entry by entry, so a sound
    // played meanwhile may meet a partly loaded list.
    for (int i = 0; i < kOrderSoundKeyCount; ++i)
        if (!setting.texts[i].empty()) UI_SetOrderSoundName(i, setting.texts[i]);
}

void UI_PlayOrderSound(int n) {
    if (!InRange(n)) return;
    SoundList& sounds = TheSounds();
    std::string path;
    OrderSoundPlayer player;
    {
        std::lock_guard guard(sounds.lock);
        if (sounds.names[n].empty() || !g_bOrderSoundOn) return;
        path = File_GetAppPath() + "resource/sound/" + sounds.names[n];
        player = sounds.player;
    }
    // Called after the lock is released, so a player may call back into these functions without
    // deadlocking on the non-recursive mutex.
    if (player) player(path);
}
