#include "media/decode/wave_header.h"

#include "media/decode/byte_source.h"

#include <cstring>
#include <string>

namespace {

// Chunks this far into a file are not looked for; a header that long is not one any program wrote.
constexpr std::int64_t SearchLimit = 1 << 20;
constexpr std::size_t FormatFields = 8; // format tag, channels, sample rate

std::uint32_t littleEndian(const unsigned char* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

std::int64_t readSome(ByteSource& source, std::int64_t offset, unsigned char* bytes, std::int64_t size) {
    std::string ignored;
    return source.readAt(bytes, size, offset, ignored);
}

bool readAt(ByteSource& source, std::int64_t offset, unsigned char* bytes, std::int64_t size) {
    return readSome(source, offset, bytes, size) == size;
}

} // namespace

WaveHeader readWaveHeader(ByteSource& bytes) {
    WaveHeader header;
    unsigned char riff[12];
    const std::int64_t got = readSome(bytes, 0, riff, sizeof riff);
    const bool riffLike =
        got >= 4 && (std::memcmp(riff, "RIFF", 4) == 0 || std::memcmp(riff, "RF64", 4) == 0 ||
                     std::memcmp(riff, "BW64", 4) == 0);
    if (!riffLike)
        return header;
    header.kind = WaveHeader::Kind::Truncated;
    if (got < 12)
        return header;
    if (std::memcmp(riff + 8, "WAVE", 4) != 0) {
        header.kind = WaveHeader::Kind::NotWave;
        return header;
    }
    bool formatSeen = false;
    for (std::int64_t offset = 12; offset < SearchLimit;) {
        unsigned char chunk[8];
        if (!readAt(bytes, offset, chunk, sizeof chunk))
            return header;
        const std::uint32_t size = littleEndian(chunk + 4, 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fields[FormatFields];
            if (size < FormatFields || !readAt(bytes, offset + 8, fields, sizeof fields))
                return header;
            header.channels = littleEndian(fields + 2, 2);
            header.sampleRate = littleEndian(fields + 4, 4);
            formatSeen = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (formatSeen)
                header.kind = WaveHeader::Kind::Complete;
            return header;
        }
        // Chunks are padded to an even size; an RF64 size field of all ones is told in the ds64 chunk.
        offset += 8 + std::int64_t{size} + (size & 1);
    }
    return header;
}
