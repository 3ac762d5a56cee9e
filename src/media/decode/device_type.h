#pragma once

#include <string>
#include <vector>

enum class DeviceType { WaveAudio, AutoSelect };

// Which files a device of each type opens. Formats are libsndfile's major formats (SF_FORMAT_WAV...).
// Wave audio takes WAV (also WAVEX and RF64) whatever the name's extension; auto-select takes the format
// that the extension names: wav, flac, ogg, oga or opus (Ogg), mp3, in any case.

// The extensions, in lower case and without the dot, of the songs that an auto-select device plays.
std::vector<std::string> songExtensions();

// The format that a device of `type` expects `fileName` to hold; 0 when the extension names none.
int expectedFormat(DeviceType type, const std::string& fileName);
// Whether a file that libsndfile read as `format` is of the `expected` one.
bool isExpectedFormat(int expected, int format);
