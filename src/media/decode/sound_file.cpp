#include "media/decode/sound_file.h"

#include "media/decode/byte_source.h"
#include "media/decode/rate_converter.h"
#include "media/decode/sndfile_library.h"
#include "media/decode/wave_header.h"
#include "media/timeline/audio_source.h"
#include "toolkit/failure.h"
#include "toolkit/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t MpegSeekLeadFrames = 9216;

// libsndfile's sentences end in a full stop, and the error box adds its own.
std::string withoutFullStop(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string invalidRate(std::uint64_t rate) {
    return "its sample rate of " + std::to_string(rate) + " Hz is invalid";
}

std::string invalidChannels(std::uint64_t channels) {
    return "its channel count of " + std::to_string(channels) + " is invalid";
}

// The reason libsndfile gives, unless it is one that speaks of libsndfile's own workings.
std::string libraryReason(int error) {
    if (error == SF_ERR_UNRECOGNISED_FORMAT)
        return "it is not a sound file in a format the program reads";
    const std::string text = withoutFullStop(sndfile().error_number(error));
    if (text.find("nternal") != std::string::npos || text.find("SF_INFO") != std::string::npos)
        return "its header is damaged";
    return text;
}

} // namespace

// The name decides what a device takes, before any byte is read.
void SoundFile::checkName(DeviceType type) const {
    if (m_fileName.empty())
        throw MediaFailure("No file name is given");
    if (expectedFormat(type, m_fileName) == 0)
        throw MediaFailure("Cannot determine the device type from the file name extension: " + m_fileName);
}

SoundFile::SoundFile(const std::string& fileName, DeviceType type) : m_fileName(fileName) {
    checkName(type);
    std::string reason;
    std::int64_t size = 0;
    const int descriptor = openRegularFile(fileName, reason, &size);
    if (descriptor < 0)
        refuse(reason);
    m_bytes = std::make_unique<DescriptorBytes>(descriptor, size);
    open(type);
}

SoundFile::SoundFile(const std::string& fileName, DeviceType type, std::unique_ptr<ByteSource> bytes)
    : m_fileName(fileName), m_bytes(std::move(bytes)) {
    checkName(type);
    open(type);
}

SoundFile::~SoundFile() {
    if (m_file != nullptr)
        sndfile().close(m_file);
}

void SoundFile::open(DeviceType type) {
    const int expected = expectedFormat(type, m_fileName);
    SF_VIRTUAL_IO io{&virtualSize, &virtualSeek, &virtualRead, &virtualWrite, &virtualTell};
    m_file = sndfile().open_virtual(&io, SFM_READ, &m_info, this);
    if (m_file == nullptr)
        refuse(unreadableReason());
    if (!isExpectedFormat(expected, m_info.format))
        refuse(type == DeviceType::WaveAudio ? "not a wave audio file"
                                             : "the file's format does not match its extension");
    if (m_info.samplerate <= 0)
        refuse(invalidRate(static_cast<std::uint32_t>(m_info.samplerate)));
    if (m_info.channels <= 0)
        refuse(invalidChannels(static_cast<std::uint32_t>(m_info.channels)));
    const int major = m_info.format & SF_FORMAT_TYPEMASK;
    m_shortsScaledHere = (m_info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 &&
                         (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64);
    // Whatever rate an output plays at, the file's sound is converted to it.
    const std::string refusal = RateConverter::refusal(m_info.samplerate);
    if (!refusal.empty())
        refuse(refusal);
}

std::vector<int> SoundFile::channelMap() const {
    std::vector<int> map(static_cast<std::size_t>(m_info.channels));
    const int bytes = static_cast<int>(map.size() * sizeof(int));
    if (sndfile().command(m_file, SFC_GET_CHANNEL_MAP_INFO, map.data(), bytes) == SF_TRUE)
        return map;
    return {};
}

void SoundFile::refuse(const std::string& reason) {
    if (m_file != nullptr)
        sndfile().close(m_file);
    m_file = nullptr;
    throw MediaFailure("Cannot open " + m_fileName + ": " + reason);
}

// Called when libsndfile refused the file: a failed read first, then what the header says, in the
// user's terms, then libsndfile's own reason.
std::string SoundFile::unreadableReason() {
    const int error = sndfile().error(nullptr);
    if (!m_readFailure.empty())
        return m_readFailure;
    const WaveHeader header = readWaveHeader(*m_bytes);
    switch (header.kind) {
    case WaveHeader::Kind::Truncated:
        return "its header is truncated";
    case WaveHeader::Kind::Complete:
        if (header.channels == 0)
            return invalidChannels(header.channels);
        if (header.sampleRate == 0 || header.sampleRate > std::numeric_limits<std::int32_t>::max())
            return invalidRate(header.sampleRate);
        break;
    case WaveHeader::Kind::NotWave:
        break;
    }
    return libraryReason(error);
}

std::int32_t SoundFile::lengthMs() const {
    if (m_info.frames == SF_COUNT_MAX)
        return 0;
    return msAt(m_info.frames);
}

std::int32_t SoundFile::msAt(std::int64_t frame) const {
    if (m_info.samplerate <= 0 || frame <= 0)
        return 0;
    const std::int64_t ms =
        frame / m_info.samplerate * 1000 + frame % m_info.samplerate * 1000 / m_info.samplerate;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ms, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t SoundFile::frameAt(std::int32_t milliseconds) const {
    if (milliseconds <= 0)
        return 0;
    return (std::int64_t{milliseconds} * m_info.samplerate + 999) / 1000;
}

// The frames before a failure are given first; the failure comes with the read after them.
std::int64_t SoundFile::read(float* samples, std::int64_t frames) {
    if (!m_pendingFailure.empty())
        throw MediaFailure(std::exchange(m_pendingFailure, {}));
    const std::int64_t got = std::max<std::int64_t>(readFrames(samples, frames), 0);
    if (got < frames && !m_readFailure.empty())
        m_pendingFailure = "Cannot read " + m_fileName + ": " + std::exchange(m_readFailure, {});
    else if (got < frames && sndfile().error(m_file) != SF_ERR_NO_ERROR)
        m_pendingFailure = "Cannot decode " + m_fileName + ": " + withoutFullStop(sndfile().strerror(m_file));
    if (got == 0 && !m_pendingFailure.empty())
        throw MediaFailure(std::exchange(m_pendingFailure, {}));
    return got;
}

// libsndfile scales a 16-bit sample by 1 / 0x8000 when it reads it as a float; so does this, exactly.
std::int64_t SoundFile::readFrames(float* samples, std::int64_t frames) {
    if (!m_shortsScaledHere)
        return sndfile().readf_float(m_file, samples, frames);
    m_shorts.resize(static_cast<std::size_t>(frames * m_info.channels));
    const std::int64_t got = sndfile().readf_short(m_file, m_shorts.data(), frames);
    const std::size_t count = static_cast<std::size_t>(std::max<std::int64_t>(got, 0) * m_info.channels);
    constexpr float Scale = 1.0f / 0x8000;
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(m_shorts[i]) * Scale;
    return got;
}

// libsndfile's MP3 decoder gives silence after a seek for the frames whose bit reservoir lies before the
// seek point (several thousand frames): it is moved in that much earlier and decodes its way to the frame.
void SoundFile::seek(std::int64_t frame) {
    m_pendingFailure.clear();
    const bool mpeg = (m_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    const std::int64_t from = mpeg ? std::max<std::int64_t>(frame - MpegSeekLeadFrames, 0) : frame;
    if (sndfile().seek(m_file, from, SEEK_SET) < 0)
        throw MediaFailure("Cannot move in " + m_fileName + ": " +
                           (m_readFailure.empty() ? withoutFullStop(sndfile().strerror(m_file))
                                                  : std::exchange(m_readFailure, {})));
    std::vector<float> lead(static_cast<std::size_t>((frame - from) * m_info.channels));
    for (std::int64_t done = 0; done < frame - from;) {
        const std::int64_t got = read(lead.data(), frame - from - done);
        if (got == 0)
            break;
        done += got;
    }
}

sf_count_t SoundFile::virtualSize(void* self) {
    return static_cast<SoundFile*>(self)->m_bytes->size();
}

sf_count_t SoundFile::virtualSeek(sf_count_t offset, int whence, void* self) {
    auto& file = *static_cast<SoundFile*>(self);
    const std::int64_t base = whence == SEEK_CUR   ? file.m_offset
                              : whence == SEEK_END ? file.m_bytes->size()
                                                   : 0;
    file.m_offset = std::max<std::int64_t>(base + offset, 0);
    return file.m_offset;
}

// A failed read looks like the end of the file to libsndfile; the reason is kept so that the read that
// came short can tell the two apart.
sf_count_t SoundFile::virtualRead(void* bytes, sf_count_t count, void* self) {
    auto& file = *static_cast<SoundFile*>(self);
    std::string reason;
    const std::int64_t got = file.m_bytes->readAt(bytes, count, file.m_offset, reason);
    if (got < 0) {
        file.m_readFailure = reason;
        return 0;
    }
    file.m_offset += got;
    return got;
}

sf_count_t SoundFile::virtualWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t SoundFile::virtualTell(void* self) {
    return static_cast<SoundFile*>(self)->m_offset;
}
