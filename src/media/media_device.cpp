#include "media/media_device.h"

#include "media/audio_output.h"
#include "media/file_voice.h"
#include "media/sound_file.h"
#include "toolkit/failure.h"

#include <utility>

MediaDevice::MediaDevice(DeviceType type, AudioOutput& output, QObject* parent)
    : QObject(parent), m_type(type), m_output(output) {}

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
    auto file = std::make_unique<SoundFile>(FileName, m_type);
    // Runs on the output's thread: only a queued call crosses over, carrying the play it belongs to.
    m_voice = std::make_unique<FileVoice>(std::move(file), [this](std::uint64_t generation) {
        QMetaObject::invokeMethod(
            this, [this, generation] { endReached(generation); }, Qt::QueuedConnection);
    });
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
        return m_voice->ended() ? MediaMode::Stopped : MediaMode::Playing;
    case State::Paused:
        return MediaMode::Paused;
    case State::Stopped:
        break;
    }
    return MediaMode::Stopped;
}

void MediaDevice::endPendingNotice(NotifyResult result) {
    if (std::exchange(m_noticePending, false))
        postNotice(result);
}

void MediaDevice::postNotice(NotifyResult result) {
    QMetaObject::invokeMethod(
        this, [this, result] { deliver(result); }, Qt::QueuedConnection);
}

void MediaDevice::deliver(NotifyResult result) {
    m_notifyValue = result;
    if (OnNotify)
        OnNotify();
}

// Runs from the event loop once the voice has sounded to the end of the file. A play that was stopped, moved
// or replaced since carries an older generation and is ignored: its notice has been sent already.
void MediaDevice::endReached(std::uint64_t generation) {
    if (generation != m_generation || !IsOpen())
        return;
    detach();
    m_state = State::Stopped;
    if (std::exchange(m_noticePending, false))
        deliver(NotifyResult::Successful);
}
