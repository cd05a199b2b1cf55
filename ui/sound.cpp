/*
 * Plays one sound at a time through a sink that is looked up when the request runs, not when it is
 * made. A sink installed in between therefore receives requests that were still queued.
 */
#include "ui/sound.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

#include "ui/wnd_internal.h"

namespace ui {

namespace {

// Qt Multimedia's player; silent when the machine has no audio output.
class MultimediaSink : public SoundSink {
public:
    void Play(const QString& path) override {
        // Leaves before stop(), so asking for a missing file does not cut off the sound already
        // playing.
        if (!QFileInfo::exists(path) || QMediaDevices::audioOutputs().isEmpty()) return;
        if (effect_ == nullptr) effect_ = std::make_unique<QSoundEffect>();
        effect_->stop();
        effect_->setSource(QUrl::fromLocalFile(path));
        effect_->play();
    }
    void Stop() override {
        if (effect_ != nullptr) effect_->stop();
    }

private:
    std::unique_ptr<QSoundEffect> effect_;
};

SoundSink*& TestSink() {
    static SoundSink* sink = nullptr;
    return sink;
}

SoundSink& CurrentSink() {
    static MultimediaSink real;
    return TestSink() != nullptr ? *TestSink() : real;
}

} // namespace

// The player belongs to the UI thread; other threads hand it their request.
void Sound_PlayFile(const QString& path) {
    // The path is captured by value because the closure may run after the caller's string is gone.
    detail::RunOnUiThread([path] { CurrentSink().Play(path); }, false);
}

void Sound_Stop() {
    detail::RunOnUiThread([] { CurrentSink().Stop(); }, false);
}

void SetSoundSinkForTesting(SoundSink* sink) {
    TestSink() = sink;
}

RecordingSoundSink::RecordingSoundSink() {
    SetSoundSinkForTesting(this);
}

RecordingSoundSink::~RecordingSoundSink() {
    SetSoundSinkForTesting(nullptr);
}

} // namespace ui
