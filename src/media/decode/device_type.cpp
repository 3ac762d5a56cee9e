/*
 * Ties file name extensions to libsndfile's major formats and checks what libsndfile found against
 * them. One table serves both songExtensions() and expectedFormat(), so an entry added there is
 * listed and accepted alike.
 */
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
    // In "/music.old/song" the last dot comes before the last slash, so the name has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = fileName.substr(dot + 1);
    // Changes ASCII letters only, so the result does not depend on the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension;
}

struct SongFormat {
    const char* extension;
    int format;
};

// Opus comes in an Ogg container, which libsndfile reports as Ogg (with Opus as the subformat).
constexpr SongFormat songFormats[] = {{"wav", SF_FORMAT_WAV},  {"flac", SF_FORMAT_FLAC},
                                      {"ogg", SF_FORMAT_OGG},  {"oga", SF_FORMAT_OGG},
                                      {"opus", SF_FORMAT_OGG}, {"mp3", SF_FORMAT_MPEG}};

} // namespace

std::vector<std::string> songExtensions() {
    std::vector<std::string> extensions;
    for (const SongFormat& song : songFormats)
        extensions.emplace_back(song.extension);
    return extensions;
}

int expectedFormat(DeviceType type, const std::string& fileName) {
    if (type == DeviceType::WaveAudio)
        return SF_FORMAT_WAV;
    const std::string extension = extensionOf(fileName);
    for (const SongFormat& song : songFormats)
        if (extension == song.extension)
            return song.format;
    return 0;
}

bool isExpectedFormat(int expected, int format) {
    // SF_FORMAT_WAV stands for the whole WAV family here. For the others the mask drops the
    // subformat, so Ogg with Opus inside still equals SF_FORMAT_OGG.
    return expected == SF_FORMAT_WAV ? isWave(format) : (format & SF_FORMAT_TYPEMASK) == expected;
}
