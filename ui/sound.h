#pragma once

#include <QString>
#include <vector>

namespace ui {

// Where sounds go: Qt Multimedia, a quiet no-op where no audio device exists, or a recording
// sink in tests.
class SoundSink {
public:
    virtual ~SoundSink() = default;
    virtual void Play(const QString& path) = 0; // replaces the sound that is playing
    virtual void Stop() = 0;
};

// Plays a sound file asynchronously (PlaySound with SND_ASYNC | SND_FILENAME): a newer sound
// replaces the one playing; a missing file plays nothing. Callable from any thread.
void Sound_PlayFile(const QString& path);
void Sound_Stop();

// Test seam: every sound goes to `sink`; nullptr restores the real one.
void SetSoundSinkForTesting(SoundSink* sink);

// A sink that keeps the paths it was asked to play, installed for its lifetime.
class RecordingSoundSink : public SoundSink {
public:
    RecordingSoundSink();
    ~RecordingSoundSink() override;
    void Play(const QString& path) override { played_.push_back(path); }
    void Stop() override { ++stops_; }
    const std::vector<QString>& Played() const { return played_; }
    int Stops() const { return stops_; }

private:
    std::vector<QString> played_;
    int stops_ = 0;
};

} // namespace ui
