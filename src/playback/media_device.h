#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AudioOutput;
class SoundFile;

enum class DeviceType { WaveAudio, AutoSelect };
enum class MediaMode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };
enum class NotifyResult { Successful, Superseded, Aborted, Failure };

// A media player: opens one sound file and plays it through an AudioOutput. Times are milliseconds.
//
// - Open closes first, opens FileName (WaveAudio: WAV files of any extension; AutoSelect: the decoder
//   the extension names) at position 0, and sends no notice. On failure it throws MediaFailure with the
//   media system's text and the device stays closed. Opening reads the header only; no sound device.
// - Play, Stop, Pause, a Position write and Length throw DeviceNotOpenFailure on a closed device; Close
//   and the reads of Position and Mode never fail.
// - Each Play gives exactly one notice, delivered through the event loop after the calling handler has
//   returned: Successful only when the play reached the end of the file; Stop, Close, a Position write,
//   Open and a new Play end the pending one without success.
class MediaDevice : public QObject {
    Q_OBJECT
public:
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
    bool IsOpen() const { return m_file != nullptr; }

    // False: the next command sends no notice of its own.
    bool Notify = true;
    // The result carried by the notice being delivered.
    NotifyResult NotifyValue() const { return m_notifyValue; }
    // Called once per notice, from the event loop.
    std::function<void()> OnNotify;

private:
    void requireOpen() const;

    DeviceType m_type;
    AudioOutput& m_output;
    std::unique_ptr<SoundFile> m_file;
    NotifyResult m_notifyValue = NotifyResult::Successful;
};
