#include "media/decode/device_type.h"

#include <algorithm>
#include <sndfile.h>

namespace {

bool isWave(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

// The letters after the last dot of the name (not of a directory), in lower case.
std::string extensionOf(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension;
}

} // namespace

int expectedFormat(DeviceType type, const std::string& fileName) {
    if (type == DeviceType::WaveAudio)
        return SF_FORMAT_WAV;
    const std::string extension = extensionOf(fileName);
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

bool isExpectedFormat(int expected, int format) {
    return expected == SF_FORMAT_WAV ? isWave(format) : (format & SF_FORMAT_TYPEMASK) == expected;
}
