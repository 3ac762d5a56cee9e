#pragma once

#include "media/decode/device_type.h"

#include <cstdint>
#include <functional>
#include <string>

// Opens a song as a device of `type` would and returns its length in whole milliseconds; MediaFailure
// when it cannot be opened. Count reads lengths ahead through one of these, on worker threads, so it must
// be safe to call from several threads at once.
using LengthReader = std::function<std::int32_t(const std::string& fileName, DeviceType type)>;

// The sound file reader's own: the header is read, the file closed again.
std::int32_t readSongLength(const std::string& fileName, DeviceType type);
