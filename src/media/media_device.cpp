#include "media/media_device.h"

#include "media/audio_output.h"
#include "media/doorbell.h"
#include "media/file_voice.h"
#include "media/sound_file.h"
#include "toolkit/failure.h"

#include <utility>

MediaDevice::MediaDevice(DeviceType type, AudioOutput& output, QObject* parent)
    : QObject(parent), m_type(type), m_output(output),
      m_opener([](const std::string& fileName, DeviceType type) {
          return std::make_unique<SoundFile>(fileName, type);
      }) {}

MediaDevice::~MediaDevice() {
    close();
}

void MediaDevice::requireOpen() const {
    if (!IsOpen())
        throw DeviceNotOpenFailure();
}

// Every command takes the flag, also one that fails.
bool MediaDevice::takeNotify() {
    return std::exchange(Notify, true);
}

void MediaDevice::Open() {
    takeNotify();
    close();
    std::unique_ptr<SoundFile> file = m_opener(FileName, m_type);
    // The end is told on the output's thread: it only rings the doorbell, whose handler finds out on the
    // event thread which play ended.
    m_voice = std::make_unique<FileVoice>(
        std::move(file), [this] { m_doorbell->ring(); },
        [this](const std::string& reason) { outputLost(reason); });
}

void MediaDevice::Close() {
    takeNotify();
    close();
}

// The voice leaves the output before its decoder is released.
void MediaDevice::close() {
    if (!IsOpen())
        return;
    detach();
    endPendingNotice(NotifyResult::Aborted);
    m_voice.reset();
    m_state = State::Stopped;
}

void MediaDevice::detach() {
    if (m_attached)
        m_output.remove(*m_voice);
    m_attached = false;
    ++m_generation;
}

void MediaDevice::Play() {
    const bool notify = takeNotify();
    requireOpen();
    detach();
    endPendingNotice(NotifyResult::Superseded);
    m_state = State::Stopped;
    if (!m_doorbell)
        m_doorbell = std::make_unique<Doorbell>([this] { voiceEnded(); });
    if (m_voice->frame() >= m_voice->file().frames())
        m_voice->seek(0);
    m_voice->start(m_generation);
    m_output.add(*m_voice);
    m_attached = true;
    m_state = State::Playing;
    m_noticePending = notify;
}

void MediaDevice::Stop() {
    takeNotify();
    requireOpen();
    detach();
    endPendingNotice(NotifyResult::Aborted);
    m_state = State::Stopped;
}

void MediaDevice::Pause() {
    takeNotify();
    requireOpen();
    if (Mode() == MediaMode::Playing) {
        m_output.setPaused(*m_voice, true);
        m_state = State::Paused;
    } else if (m_state == State::Paused) {
        m_output.setPaused(*m_voice, false);
        m_state = State::Playing;
    }
}

std::int32_t MediaDevice::Position() const {
    return IsOpen() ? m_voice->file().msAt(m_voice->frame()) : 0;
}

void MediaDevice::SetPosition(std::int32_t milliseconds) {
    takeNotify();
    requireOpen();
    detach();
    endPendingNotice(NotifyResult::Aborted);
    m_state = State::Stopped;
    const SoundFile& file = m_voice->file();
    std::int64_t frame = file.frameAt(milliseconds);
    if (milliseconds >= file.lengthMs())
        frame = std::min(file.frameAt(file.lengthMs() - 1), file.frames() - 1);
    m_voice->seek(std::max<std::int64_t>(frame, 0));
}

std::int32_t MediaDevice::Length() const {
    requireOpen();
    return m_voice->file().lengthMs();
}

MediaMode MediaDevice::Mode() const {
    if (!IsOpen())
        return MediaMode::NotReady;
    switch (m_state) {
    case State::Playing:
        return m_voice->endedGeneration() == m_generation ? MediaMode::Stopped : MediaMode::Playing;
    case State::Paused:
        return MediaMode::Paused;
    case State::Stopped:
        break;
    }
    return MediaMode::Stopped;
}

void MediaDevice::endPendingNotice(NotifyResult result, const std::string& error) {
    if (std::exchange(m_noticePending, false))
        postNotice(result, error);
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

// Runs from the event loop once a play has been handed out to its end, or to where its file failed. A play
// that was stopped, moved or replaced since carries an older generation and is ignored: its notice has been
// sent already.
void MediaDevice::voiceEnded() {
    if (!IsOpen() || !m_attached)
        return;
    const FileVoice::End end = m_voice->end();
    if (end.generation != m_generation)
        return;
    detach();
    m_state = State::Stopped;
    if (std::exchange(m_noticePending, false))
        deliver(end.failure.empty() ? NotifyResult::Successful : NotifyResult::Failure, end.failure);
}

// The output tells this in its own code on the event thread, so the notice goes through the event loop.
void MediaDevice::outputLost(const std::string& reason) {
    if (!m_attached)
        return;
    detach();
    m_state = State::Stopped;
    endPendingNotice(NotifyResult::Failure, reason);
}
