/*
 * Measures a song through a temporary SoundFile that lives for one call.
 */
#include "media/decode/length_reader.h"

#include "media/decode/sound_file.h"

std::int32_t readSongLength(const std::string& fileName, DeviceType type) {
    return SoundFile(fileName, type).lengthMs();
}
