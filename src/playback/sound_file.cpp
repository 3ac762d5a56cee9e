/*
 * Opens a sound file through libsndfile and converts between its frames and milliseconds. The
 * constructor throws MediaFailure unless the file is regular, can be decoded and has the format
 * that the caller or the extension asks for; the destructor closes the handle. Reading and seeking
 * count in frames, while msAt and frameAt translate with the sample rate that opening stored in
 * m_info.
 */
#include "playback/sound_file.h"

#include "toolkit/failure.h"
#include "toolkit/text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libsndfile reports plain, extensible and RF64 wave files as separate types; here they count as
// one.
bool isWave(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

// The container that the extension names; 0 for an extension no decoder is chosen for.
int formatForExtension(const std::string& fileName) {
    // The directory part is cut off first, so that a dot in a directory's name is not taken for
    // the start of an extension.
    const std::string name = extractFileName(fileName);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : lowerCase(name.substr(dot + 1));
    if (extension == "wav")
        return SF_FORMAT_WAV;
    if (extension == "flac")
        return SF_FORMAT_FLAC;
    if (extension == "ogg" || extension == "oga")
        return SF_FORMAT_OGG;
    if (extension == "mp3")
        return SF_FORMAT_MPEG;
    return 0;
}

bool matches(int wanted, int format) {
    return wanted == SF_FORMAT_WAV ? isWave(format) : (format & SF_FORMAT_TYPEMASK) == wanted;
}

} // namespace

SoundFile::SoundFile(const std::string& fileName, Accept accept) {
    if (fileName.empty())
        throw MediaFailure("No file name is given");
    const int wanted = accept == Accept::WaveOnly ? SF_FORMAT_WAV : formatForExtension(fileName);
    if (wanted == 0)
        throw MediaFailure("Cannot determine the device type from the file name extension: " + fileName);
    // Opened without blocking, then checked to be a regular file: open() on a FIFO would wait for a writer.
    const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw MediaFailure("Cannot open " + fileName + ": " + std::strerror(errno));
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        throw MediaFailure("Cannot open " + fileName + ": not a regular file");
    }
    // O_NONBLOCK was needed for the open alone; clearing it gives the decoder ordinary blocking
    // reads.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    // SF_TRUE hands the descriptor over: sf_close closes it too, so it must not be closed here as
    // well.
    m_file = sf_open_fd(descriptor, SFM_READ, &m_info, SF_TRUE);
    if (m_file == nullptr)
        throw MediaFailure("Cannot open " + fileName + ": " + sf_strerror(nullptr));
    if (!matches(wanted, m_info.format)) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // closed by hand.
        sf_close(m_file);
        m_file = nullptr;
        throw MediaFailure("Cannot open " + fileName + ": " +
                           (accept == Accept::WaveOnly ? "not a wave audio file"
                                                       : "the file's format does not match its extension"));
    }
}

SoundFile::~SoundFile() {
    if (m_file != nullptr)
        sf_close(m_file);
}

std::int32_t SoundFile::lengthMs() const {
    // This count is no real length; it gives 0 instead of the capped maximum that msAt would make
    // of it.
    if (m_info.frames == SF_COUNT_MAX)
        return 0;
    return msAt(m_info.frames);
}

std::int32_t SoundFile::msAt(std::int64_t frame) const {
    if (m_info.samplerate <= 0 || frame <= 0)
        return 0;
    // Whole seconds and the remaining frames are converted apart, so that a large frame number is
    // not multiplied by 1000 directly. At 44100 Hz frame 66150 gives 1 * 1000 + 22050 * 1000 /
    // 44100 = 1500; fractions are dropped.
    const std::int64_t ms =
        frame / m_info.samplerate * 1000 + frame % m_info.samplerate * 1000 / m_info.samplerate;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ms, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t SoundFile::frameAt(std::int32_t milliseconds) const {
    if (milliseconds <= 0)
        return 0;
    // Rounds up, so that msAt gives the same millisecond back at rates from 1000 Hz: at 44100 Hz 1
    // ms becomes frame 45, which msAt reads as 1, while frame 44 would read as 0.
    return (std::int64_t{milliseconds} * m_info.samplerate + 999) / 1000;
}

// `samples` must have room for `frames` times the channel count; the result is the number of
// frames read, less than asked for at the end of the file.
std::int64_t SoundFile::readFloat(float* samples, std::int64_t frames) {
    return sf_readf_float(m_file, samples, frames);
}

std::int64_t SoundFile::seek(std::int64_t frame) {
    return sf_seek(m_file, frame, SEEK_SET);
}
