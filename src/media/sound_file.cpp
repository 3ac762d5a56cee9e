/*
 * Opens a sound file in steps that each throw MediaFailure: the name and its extension are checked
 * before anything is opened, the format libsndfile finds afterwards. The header it fills into
 * m_info then serves the conversions between frames and milliseconds, while reads and seeks share
 * the one read point of m_file.
 */
#include "media/sound_file.h"

#include "toolkit/failure.h"
#include "toolkit/regular_file.h"

#include <limits>

SoundFile::SoundFile(const std::string& fileName, DeviceType type) {
    if (fileName.empty())
        throw MediaFailure("No file name is given");
    const int expected = expectedFormat(type, fileName);
    if (expected == 0)
        throw MediaFailure("Cannot determine the device type from the file name extension: " + fileName);
    std::string reason;
    const int descriptor = openRegularFile(fileName, reason);
    if (descriptor < 0)
        throw MediaFailure("Cannot open " + fileName + ": " + reason);
    m_file = sf_open_fd(descriptor, SFM_READ, &m_info, SF_TRUE);
    if (m_file == nullptr)
        throw MediaFailure("Cannot open " + fileName + ": " + sf_strerror(nullptr));
    if (!isExpectedFormat(expected, m_info.format)) {
        // The destructor does not run for a constructor that throws, so the handle is closed here.
        sf_close(m_file);
        m_file = nullptr;
        throw MediaFailure("Cannot open " + fileName + ": " +
                           (type == DeviceType::WaveAudio
                                ? "not a wave audio file"
                                : "the file's format does not match its extension"));
    }
}

SoundFile::~SoundFile() {
    if (m_file != nullptr)
        sf_close(m_file);
}

std::int32_t SoundFile::lengthMs() const {
    if (m_info.frames == SF_COUNT_MAX)
        return 0;
    return msAt(m_info.frames);
}

std::int32_t SoundFile::msAt(std::int64_t frame) const {
    if (m_info.samplerate <= 0 || frame <= 0)
        return 0;
    // Whole seconds and the rest are scaled apart, so that a huge frame count does not overflow:
    // at 44100 Hz frame 66150 gives 1000 + 500 ms.
    const std::int64_t ms =
        frame / m_info.samplerate * 1000 + frame % m_info.samplerate * 1000 / m_info.samplerate;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ms, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t SoundFile::frameAt(std::int32_t milliseconds) const {
    if (milliseconds <= 0)
        return 0;
    // Rounds up: 1 ms at 44100 Hz is frame 45, which msAt() turns back into 1; frame 44 would give
    // 0.
    return (std::int64_t{milliseconds} * m_info.samplerate + 999) / 1000;
}

std::int64_t SoundFile::readFloat(float* samples, std::int64_t frames) noexcept {
    return sf_readf_float(m_file, samples, frames);
}

std::int64_t SoundFile::seek(std::int64_t frame) {
    return sf_seek(m_file, frame, SEEK_SET);
}
