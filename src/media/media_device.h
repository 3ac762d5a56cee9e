#pragma once

#include "media/device_type.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AudioOutput;
class Doorbell;
class FileVoice;
class SoundFile;

enum class MediaMode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };
enum class NotifyResult { Successful, Superseded, Aborted, Failure };

// A media player: opens one sound file and plays it through an AudioOutput. Times are milliseconds.
//
// - Open closes first, opens FileName (WaveAudio: WAV files of any extension; AutoSelect: the decoder
//   the extension names) at position 0, and sends no notice. On failure it throws MediaFailure with the
//   media system's text and the device stays closed. Opening reads the header only; no sound device.
// - Play plays from the position (from 0 when the position is at the end of the file) and returns at once;
//   it throws MediaFailure with the sound system's text when there is no sound output.
// - Stop keeps the position; Pause pauses a playing device and resumes a paused one, and does nothing
//   otherwise.
// - A Position write stops the device and moves it, so that the next Play starts there. A target before the
//   start moves to 0; one at or past Length moves to the last millisecond, so that the next Play sounds the
//   song's tail and ends it with a successful notice instead of starting it over.
// - Play, Stop, Pause, a Position write and Length throw DeviceNotOpenFailure on a closed device; Close
//   and the reads of Position (0) and Mode (NotReady) never fail.
// - Each Play gives exactly one notice (none when Notify was false), delivered through the event loop after
//   the calling handler has returned: Successful only when the play reached the end of the file and was
//   handed out completely; a new Play ends the pending one as Superseded; Stop, Close, Open and a Position
//   write end it as Aborted; Pause leaves it pending. An end that races with one of those is dropped.
// - A play that cannot go on ends as a Failure whose NotifyError says why: the file could not be read or
//   decoded part-way (after the sound before that point), or the output lost its sound device. The device
//   is then stopped where the sound stopped.
// - Notify applies to the next command only and reads true again after it.
// - Everything runs on the event thread, and only Open reads the file (its header): the sound is decoded
//   ahead by the voice's own feeder thread, so no command waits for a slow disk.
class MediaDevice : public QObject {
    Q_OBJECT
public:
    // Opens the file a device plays; tests give one whose bytes stall or fail.
    using FileOpener =
        std::function<std::unique_ptr<SoundFile>(const std::string& fileName, DeviceType type)>;

    MediaDevice(DeviceType type, AudioOutput& output, QObject* parent = nullptr);
    ~MediaDevice() override;

    DeviceType Type() const { return m_type; }

    std::string FileName;
    void Open();
    void Close();
    void Play();
    void Stop();
    void Pause();
    std::int32_t Position() const;
    void SetPosition(std::int32_t milliseconds);
    std::int32_t Length() const;
    MediaMode Mode() const;
    bool IsOpen() const { return m_voice != nullptr; }

    // False: the next command sends no notice of its own.
    bool Notify = true;
    // The result carried by the notice being delivered, and for a Failure the reason, for the user.
    NotifyResult NotifyValue() const { return m_notifyValue; }
    const std::string& NotifyError() const { return m_notifyError; }
    // Called once per notice, from the event loop.
    std::function<void()> OnNotify;

    void setFileOpener(FileOpener opener) { m_opener = std::move(opener); }

private:
    enum class State { Stopped, Playing, Paused };

    void requireOpen() const;
    bool takeNotify();
    void close();
    // Takes the voice off the output; an end it reported meanwhile no longer counts.
    void detach();
    void endPendingNotice(NotifyResult result, const std::string& error = {});
    void postNotice(NotifyResult result, const std::string& error);
    void deliver(NotifyResult result, const std::string& error);
    // The voice's play has ended (a ring of the doorbell), or the output has lost its device.
    void voiceEnded();
    void outputLost(const std::string& reason);

    DeviceType m_type;
    AudioOutput& m_output;
    FileOpener m_opener;
    // Made on the first Play, so that a device that only opens files (Count) sets up nothing.
    std::unique_ptr<Doorbell> m_doorbell;
    std::unique_ptr<FileVoice> m_voice;
    // Event thread only.
    State m_state = State::Stopped;
    bool m_attached = false;
    bool m_noticePending = false;
    std::uint64_t m_generation = 0;
    NotifyResult m_notifyValue = NotifyResult::Successful;
    std::string m_notifyError;
};
