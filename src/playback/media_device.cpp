/*
 * Keeps at most one SoundFile, whose presence in m_file is the whole open state: Open() sets it,
 * Close() drops it, and the commands check it through requireOpen().
 */
#include "playback/media_device.h"

#include "playback/sound_file.h"
#include "toolkit/failure.h"

MediaDevice::MediaDevice(DeviceType type, AudioOutput& output, QObject* parent)
    : QObject(parent), m_type(type), m_output(output) {}

MediaDevice::~MediaDevice() {
    Close();
}

void MediaDevice::requireOpen() const {
    if (!IsOpen())
        throw DeviceNotOpenFailure();
}

void MediaDevice::Open() {
    // Closing first means that if SoundFile throws, m_file is already empty and the device stays
    // closed.
    Close();
    m_file = std::make_unique<SoundFile>(FileName, m_type == DeviceType::WaveAudio
                                                       ? SoundFile::Accept::WaveOnly
                                                       : SoundFile::Accept::ByExtension);
}

void MediaDevice::Close() {
    // Does nothing on a closed device, so Open() and the destructor can call it unchecked.
    m_file.reset();
}

std::int32_t MediaDevice::Length() const {
    requireOpen();
    return m_file->lengthMs();
}

std::int32_t MediaDevice::Position() const {
    return 0;
}

MediaMode MediaDevice::Mode() const {
    return IsOpen() ? MediaMode::Stopped : MediaMode::NotReady;
}

// Playback itself is built on the audio output; until then these report that there is none.
void MediaDevice::Play() {
    // Checked first, so a closed device reports that it is not open rather than the lack of
    // output.
    requireOpen();
    throw MediaFailure("No sound output");
}
void MediaDevice::Stop() {
    requireOpen();
}
void MediaDevice::Pause() {
    requireOpen();
}
void MediaDevice::SetPosition(std::int32_t) {
    requireOpen();
}
