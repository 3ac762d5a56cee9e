#pragma once

#include "media/decode/device_type.h"
#include "media/play_state.h"
#include "media/timeline/audio_lane.h"

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AudioOutput;
class EventLoopWakeup;
class FileSource;
class SoundFile;

enum class MediaMode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };
enum class NotifyResult { Successful, Superseded, Aborted, Failure };

// A media player: opens one sound file and plays it through a lane of an AudioOutput. Times are
// milliseconds.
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
// - Position is what has been heard: the frames of the file that have reached the listener.
// - Play, Stop, Pause, a Position write and Length throw DeviceNotOpenFailure on a closed device; Close
//   and the reads of Position (0) and Mode (NotReady) never fail.
// - Each Play gives exactly one notice (none when Notify was false), delivered through the event loop after
//   the calling handler has returned: Successful once the play has been heard to the end of the file, within
//   about 100 ms of its last frame; a new Play ends the pending one as Superseded; Stop, Close, Open and a
//   Position write end it as Aborted; Pause leaves it pending. An end that races with one of those is
//   dropped.
// - A play that cannot go on ends as a Failure whose NotifyError says why: the file could not be read or
//   decoded part-way (after the sound before that point has been heard), or the output lost its sound
//   device. The device is then stopped where the sound stopped.
// - Notify applies to the next command only and reads true again after it.
//
// The cue, so that the pause between two songs is exact to the frame whatever the output buffers:
// - Cue names the file that is to follow the playing song and the pause before it. The device opens it at
//   once and has the output place it `pauseMs` after the playing song's last frame, on the output's own
//   timeline. A cue is renewed by calling Cue again until the playing song's last frame is heard: another
//   file takes the place of the cued one, which is never heard; another pause places the cued song again
//   without reading its file, unless the output holds sound at that place already: then the cue keeps its
//   pause. A file that cannot be opened makes no cue (the later Open fails at its own step), and the same
//   file and pause are not tried again during the same play; Uncue drops the cue.
// - A cue lasts while the song plays, is paused or resumed. Stop, Play, a Position write, Open of another
//   file, and Close before the song has ended drop it.
// - Once the song has been heard to its end (its Successful notice), Close keeps the cue, and an Open of the
//   cued file takes it: the device is then open on that file and its sound already placed (or sounding);
//   the Play that follows gives it its notice and changes nothing that is heard. The handler that waits
//   between the notice and that Open does so for the pause that PauseBefore gives: what is seen follows
//   what is heard.
// - Everything runs on the event thread, and only Open and Cue read the file (its header): the sound is
//   decoded ahead by the source's own feeder thread, so no command waits for a slow disk.
class MediaDevice : public QObject, private AudioLane::Listener {
    Q_OBJECT
public:
    // Opens the file a device plays; tests give one whose bytes stall or fail.
    using FileOpener =
        std::function<std::unique_ptr<SoundFile>(const std::string& fileName, DeviceType type)>;

    // `laneName`: what the desktop's sound settings call this player's stream.
    MediaDevice(DeviceType type, AudioOutput& output, std::string laneName, QObject* parent = nullptr);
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
    bool IsOpen() const { return m_source != nullptr; }
    void Cue(const std::string& fileName, std::int32_t pauseMs);
    void Uncue();
    // The pause after the last song's last frame before `fileName` sounds: where the cue holds that file
    // it is placed again at `pauseMs` if the output still can, and its pause is told; else `pauseMs`.
    std::int32_t PauseBefore(const std::string& fileName, std::int32_t pauseMs);

    // False: the next command sends no notice of its own.
    bool Notify = true;
    // The result carried by the notice being delivered, and for a Failure the reason, for the user.
    NotifyResult NotifyValue() const { return m_notifyValue; }
    const std::string& NotifyError() const { return m_notifyError; }
    // Called once per notice, from the event loop.
    std::function<void()> OnNotify;

    void setFileOpener(FileOpener opener) { m_opener = std::move(opener); }

private:
    struct Cued;
    struct CueRequest {
        std::string fileName;
        std::int32_t pauseMs;
        bool operator==(const CueRequest&) const = default;
    };

    void requireOpen() const;
    bool takeNotify();
    void close();
    AudioLane& lane();
    // The lane's cuts wait until the event loop runs again: the commands of one handler are heard as one.
    void holdCutsForThisTurn();
    // The current play has been heard to its end.
    bool playHeardToEnd() const;
    // Ends the current play where it is heard; its end no longer counts.
    void endPlay();
    void dropCue();
    std::unique_ptr<FileSource> openForCue(const std::string& fileName);
    // Places the cued song again `pauseMs` after the playing one, where the lane still can.
    void moveCue(std::int32_t pauseMs);
    // `laneHoldsPlay` false: the lane has let go of the play (the output was lost), so it counts no more.
    std::int64_t positionFrame(bool laneHoldsPlay = true) const;
    // Sends the pending notice, if any, with `result`, as the play is cut short by `cut`.
    void endPendingNotice(NotifyResult result, PlayEvent cut = PlayEvent::Cut);
    void postNotice(NotifyResult result, const std::string& error);
    void deliver(NotifyResult result, const std::string& error);
    // The lane has told the end of a play (through the wake-up), or that the output lost its device.
    void playEndedHere();
    void playEnded(std::uint64_t id) noexcept override;
    void lost(const std::string& reason) override;

    DeviceType m_type;
    AudioOutput& m_output;
    const std::string m_laneName;
    FileOpener m_opener;
    // Made on the first Play or Cue, so that a device that only opens files (Count) sets up nothing.
    std::unique_ptr<EventLoopWakeup> m_wakeup;
    std::unique_ptr<AudioLane> m_lane;
    bool m_cutsHeld = false;
    std::unique_ptr<FileSource> m_source;
    std::unique_ptr<Cued> m_cue;
    // A cue whose file could not be opened during the current play: not tried again at every renewal.
    std::optional<CueRequest> m_unopenable;
    // Event thread only. The current play (0: none) and where in the file it started, at which rate it
    // runs; the file frame the device stands at while no play runs.
    std::uint64_t m_playId = 0;
    std::uint64_t m_lastId = 0;
    std::int64_t m_playFrom = 0;
    int m_playRate = 0;
    std::int64_t m_frame = 0;
    PlayState m_state = PlayState::Stopped;
    NotifyResult m_notifyValue = NotifyResult::Successful;
    std::string m_notifyError;
    // The latest play the lane has heard to its end; written on the output's thread.
    std::atomic<std::uint64_t> m_heardToEnd{0};
};
