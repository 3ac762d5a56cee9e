#include "media/media_device.h"

#include "media/decode/file_source.h"
#include "media/decode/sound_file.h"
#include "media/timeline/audio_output.h"
#include "media/wakeup/event_loop_wakeup.h"
#include "toolkit/failure.h"

#include <algorithm>
#include <utility>

// The song that is to follow the playing one, opened and placed on the lane.
struct MediaDevice::Cued {
    std::unique_ptr<FileSource> source;
    std::string fileName;
    std::int32_t pauseMs;
    std::uint64_t id;
    int rate;
};

MediaDevice::MediaDevice(DeviceType type, AudioOutput& output, std::string laneName, QObject* parent)
    : QObject(parent), m_type(type), m_output(output), m_laneName(std::move(laneName)),
      m_opener([](const std::string& fileName, DeviceType type) {
          return std::make_unique<SoundFile>(fileName, type);
      }) {}

// The lane lets go of the sources before they go.
MediaDevice::~MediaDevice() {
    close();
    dropCue();
    m_lane.reset();
}

void MediaDevice::requireOpen() const {
    if (!IsOpen())
        throw DeviceNotOpenFailure();
}

// Every command takes the flag, also one that fails.
bool MediaDevice::takeNotify() {
    return std::exchange(Notify, true);
}

AudioLane& MediaDevice::lane() {
    if (!m_lane) {
        // The end is told on the output's thread: it only wakes the event thread, which finds out there
        // which play ended.
        m_wakeup = std::make_unique<EventLoopWakeup>([this] { playEndedHere(); });
        m_lane = m_output.openLane(m_laneName, *this);
    }
    return *m_lane;
}

void MediaDevice::Open() {
    takeNotify();
    const bool takeCue = m_cue && m_state == PlayState::EndedWhole && m_cue->fileName == FileName;
    std::unique_ptr<Cued> cue = takeCue ? std::move(m_cue) : nullptr;
    close();
    dropCue();
    if (cue) {
        m_source = std::move(cue->source);
        m_playId = cue->id;
        m_playFrom = 0;
        m_playRate = cue->rate;
        m_state = after(m_state, PlayEvent::OpenedCue);
        return;
    }
    m_state = after(m_state, PlayEvent::Opened);
    m_source = std::make_unique<FileSource>(m_opener(FileName, m_type));
}

void MediaDevice::Close() {
    takeNotify();
    close();
}

void MediaDevice::close() {
    if (m_state != PlayState::EndedWhole)
        dropCue();
    if (!IsOpen())
        return;
    endPlay();
    endPendingNotice(NotifyResult::Aborted, PlayEvent::Closed);
    m_source.reset();
    m_frame = 0;
}

// A Next stops the song, opens the next file and plays it; a seek stops and plays. Given at once the lane
// makes one cut of them; the time an open takes would otherwise be heard as a stop and silence first.
void MediaDevice::holdCutsForThisTurn() {
    if (!m_lane || m_cutsHeld)
        return;
    m_lane->holdCuts();
    m_cutsHeld = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_cutsHeld = false;
            if (m_lane)
                m_lane->releaseCuts();
        },
        Qt::QueuedConnection);
}

bool MediaDevice::playHeardToEnd() const {
    return m_playId != 0 && m_heardToEnd.load(std::memory_order_acquire) >= m_playId;
}

// The lane lets go of the source before anything else may touch it. Callers drop the cue first: a lane
// whose current play stops starts the one queued behind it at once.
void MediaDevice::endPlay() {
    if (m_playId == 0)
        return;
    m_frame = positionFrame();
    holdCutsForThisTurn();
    if (!playHeardToEnd() && m_lane)
        m_lane->stop(m_playId);
    m_playId = 0;
}

void MediaDevice::dropCue() {
    if (m_cue && m_lane) {
        holdCutsForThisTurn();
        m_lane->stop(m_cue->id);
    }
    m_cue.reset();
}

void MediaDevice::Play() {
    const bool notify = takeNotify();
    requireOpen();
    m_unopenable.reset();
    if (m_state == PlayState::Taken) {
        m_state = after(m_state, notify ? PlayEvent::Played : PlayEvent::PlayedUnnoticed);
        // A song shorter than the wait before it may have been heard whole already.
        if (playHeardToEnd())
            QMetaObject::invokeMethod(
                this, [this] { playEndedHere(); }, Qt::QueuedConnection);
        return;
    }
    AudioLane& output = lane();
    holdCutsForThisTurn();
    // The play that sounds stops and this one starts in one cut.
    const AudioLane::Change change(output);
    dropCue();
    endPlay();
    endPendingNotice(NotifyResult::Superseded);
    const SoundFile& file = m_source->file();
    if (m_frame >= file.frames())
        m_frame = 0;
    const int rate = output.rateFor(file.sampleRate(), false);
    m_source->start(m_frame, rate);
    const std::uint64_t id = ++m_lastId;
    output.play(*m_source, id, m_frame > 0);
    m_playId = id;
    m_playFrom = m_frame;
    m_playRate = rate;
    m_state = after(m_state, notify ? PlayEvent::Played : PlayEvent::PlayedUnnoticed);
}

void MediaDevice::Stop() {
    takeNotify();
    requireOpen();
    dropCue();
    endPlay();
    endPendingNotice(NotifyResult::Aborted);
}

void MediaDevice::Pause() {
    takeNotify();
    requireOpen();
    const bool playing = Mode() == MediaMode::Playing;
    if (!playing && !paused(m_state))
        return;
    lane().setPaused(m_playId, playing);
    m_state = after(m_state, PlayEvent::PauseToggled);
}

namespace {

std::int64_t gapFrames(std::int32_t pauseMs, int rate) {
    return std::int64_t{std::max(pauseMs, 0)} * rate / 1000;
}

} // namespace

void MediaDevice::Cue(const std::string& fileName, std::int32_t pauseMs) {
    if (!IsOpen() || !running(m_state) || playHeardToEnd())
        return;
    if (m_cue && m_cue->fileName == fileName) {
        moveCue(pauseMs);
        return;
    }
    const CueRequest request{fileName, pauseMs};
    std::unique_ptr<FileSource> source = m_unopenable == request ? nullptr : openForCue(fileName);
    if (!source) {
        m_unopenable = request;
        dropCue();
        return;
    }
    AudioLane& output = lane();
    const int rate = output.rateFor(source->file().sampleRate(), true);
    source->start(0, rate);
    const std::uint64_t id = ++m_lastId;
    // The lane replaces a cue that it has not placed yet; one placed already is taken back first, so that
    // nothing of a song that is no longer to follow is heard.
    if (!output.queue(*source, id, gapFrames(pauseMs, rate))) {
        dropCue();
        if (!output.queue(*source, id, gapFrames(pauseMs, rate)))
            return;
    }
    m_cue = std::make_unique<Cued>(Cued{std::move(source), fileName, pauseMs, id, rate});
}

// Null where the file cannot be opened: the Open that comes for it fails at its own step.
std::unique_ptr<FileSource> MediaDevice::openForCue(const std::string& fileName) {
    try {
        return std::make_unique<FileSource>(m_opener(fileName, m_type));
    } catch (const MediaFailure&) {
        return nullptr;
    }
}

void MediaDevice::moveCue(std::int32_t pauseMs) {
    if (m_cue->pauseMs != pauseMs && lane().move(m_cue->id, gapFrames(pauseMs, m_cue->rate)))
        m_cue->pauseMs = pauseMs;
}

std::int32_t MediaDevice::PauseBefore(const std::string& fileName, std::int32_t pauseMs) {
    if (m_state != PlayState::EndedWhole || !m_cue || m_cue->fileName != fileName)
        return pauseMs;
    moveCue(pauseMs);
    return m_cue->pauseMs;
}

void MediaDevice::Uncue() {
    dropCue();
}

// Frames of the file: where the play started, and what of it has been heard since. A play the lane holds
// no more (heard to its end, or lost) is taken to have been heard as far as the lane took it.
std::int64_t MediaDevice::positionFrame(bool laneHoldsPlay) const {
    if (m_playId == 0)
        return m_frame;
    const SoundFile& file = m_source->file();
    const bool held = laneHoldsPlay && m_lane && !playHeardToEnd();
    const std::int64_t heard = held ? m_lane->framesHeard(m_playId) : m_source->framesGiven();
    const std::int64_t frame = m_playFrom + heard * file.sampleRate() / std::max(m_playRate, 1);
    return std::min(frame, file.frames());
}

std::int32_t MediaDevice::Position() const {
    return IsOpen() ? m_source->file().msAt(positionFrame()) : 0;
}

void MediaDevice::SetPosition(std::int32_t milliseconds) {
    takeNotify();
    requireOpen();
    dropCue();
    endPlay();
    endPendingNotice(NotifyResult::Aborted);
    const SoundFile& file = m_source->file();
    std::int64_t frame = file.frameAt(milliseconds);
    if (milliseconds >= file.lengthMs())
        frame = std::min(file.frameAt(file.lengthMs() - 1), file.frames() - 1);
    m_frame = std::max<std::int64_t>(frame, 0);
}

std::int32_t MediaDevice::Length() const {
    requireOpen();
    return m_source->file().lengthMs();
}

MediaMode MediaDevice::Mode() const {
    if (!IsOpen())
        return MediaMode::NotReady;
    if (paused(m_state))
        return MediaMode::Paused;
    if (running(m_state) && !playHeardToEnd())
        return MediaMode::Playing;
    return MediaMode::Stopped;
}

void MediaDevice::endPendingNotice(NotifyResult result, PlayEvent cut) {
    if (noticeOwed(m_state))
        postNotice(result, {});
    m_state = after(m_state, cut);
}

void MediaDevice::postNotice(NotifyResult result, const std::string& error) {
    QMetaObject::invokeMethod(
        this, [this, result, error] { deliver(result, error); }, Qt::QueuedConnection);
}

void MediaDevice::deliver(NotifyResult result, const std::string& error) {
    m_notifyValue = result;
    m_notifyError = error;
    if (OnNotify)
        OnNotify();
}

void MediaDevice::playEnded(std::uint64_t id) noexcept {
    std::uint64_t latest = m_heardToEnd.load(std::memory_order_relaxed);
    while (latest < id && !m_heardToEnd.compare_exchange_weak(latest, id, std::memory_order_release))
        ;
    m_wakeup->wake();
}

// Runs from the event loop once a play has been heard to its end, or to where its file failed. A play that
// was stopped, moved or replaced since is no longer the current one and is ignored: its notice has been
// sent already. A play that Open took from the cue gets its notice once Play has adopted it.
void MediaDevice::playEndedHere() {
    if (!IsOpen() || !running(m_state) || !playHeardToEnd())
        return;
    const std::string failure = m_source->failure();
    m_frame = positionFrame();
    m_playId = 0;
    const bool owed = noticeOwed(m_state);
    m_state = after(m_state, failure.empty() ? PlayEvent::HeardWhole : PlayEvent::EndedShort);
    if (owed)
        deliver(failure.empty() ? NotifyResult::Successful : NotifyResult::Failure, failure);
}

// The lane tells this from the event loop, so the notice is delivered here and then.
void MediaDevice::lost(const std::string& reason) {
    // A cue asked for since the loss may be held by the lane again.
    dropCue();
    if (m_playId == 0 || playHeardToEnd())
        return;
    m_frame = positionFrame(false);
    m_playId = 0;
    const bool owed = noticeOwed(m_state);
    m_state = after(m_state, PlayEvent::EndedShort);
    if (owed)
        deliver(NotifyResult::Failure, reason);
}
