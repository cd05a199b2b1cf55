#pragma once

#include <functional>
#include <string>

// The sounds of order events: a process-wide list of 15 file names under resource/sound/,
// played through one player that the window layer installs (foundation plays nothing itself).
// Entries 0-12 follow the keys of SetOrderSound.json; 13 and 14 keep their defaults.

enum OrderSoundNo : int {
    kSoundOrder = 0,         // 下单.wav
    kSoundOrderError = 1,    // 下单错误.wav
    kSoundPending = 2,       // 挂单声音.wav
    kSoundTransaction = 3,   // 成交声音.wav
    kSoundStopLoss = 4,      // 止损.wav
    kSoundStopProfit = 5,    // 止盈.wav
    kSoundOpenLong = 6,      // 开多.wav
    kSoundOpenShort = 7,     // 开空.wav
    kSoundCloseLong = 8,     // 平多.wav
    kSoundCloseShort = 9,    // 平空.wav
    kSoundReverseLong = 10,  // 反手男.wav
    kSoundReverseShort = 11, // 反手.wav
    kSoundWarning = 12,      // 警告.wav
    kSoundGoLong = 13,       // 做多.wav
    kSoundGoShort = 14,      // 做空.wav
};
inline constexpr int kOrderSoundCount = 15;

// Plays the file at the full path (GBK bytes) without waiting; a newer sound replaces one
// still playing, a missing file plays nothing.
using OrderSoundPlayer = std::function<void(const std::string& fullPath)>;
void UI_SetOrderSoundPlayer(OrderSoundPlayer player);

// Entry n of the list; empty outside 0-14.
std::string UI_GetOrderSoundName(int n);
// Replaces entry n (nothing outside 0-14).
void UI_SetOrderSoundName(int n, const std::string& fileName);
// Loads the current user's SetOrderSound.json; every non-empty text replaces its entry.
void UI_LoadOrderSounds();

// Plays entry n when it is not empty and the order sounds are on; a number outside 0-14
// plays nothing.
void UI_PlayOrderSound(int n);
