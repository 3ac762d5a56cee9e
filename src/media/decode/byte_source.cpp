#include "media/decode/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A page: a header's pieces, or the chunks after the sound, mostly lie within one.
constexpr std::int64_t BlockBytes = 4096;
// A file this small is asked for whole, in one request: the disk takes as long for it as for its header.
constexpr std::int64_t WholeFileBytes = 64 * 1024;

} // namespace

DescriptorBytes::DescriptorBytes(int descriptor, std::int64_t size) : m_descriptor(descriptor), m_size(size) {
    const std::int64_t lastPage = (size - 1) / BlockBytes * BlockBytes;
    if (size <= WholeFileBytes)
        ::posix_fadvise(descriptor, 0, size, POSIX_FADV_WILLNEED);
    else
        ::posix_fadvise(descriptor, lastPage, size - lastPage, POSIX_FADV_WILLNEED);
}

DescriptorBytes::~DescriptorBytes() {
    ::close(m_descriptor);
}

std::int64_t DescriptorBytes::readAt(void* bytes, std::int64_t size, std::int64_t offset,
                                     std::string& reason) {
    char* into = static_cast<char*>(bytes);
    if (size >= BlockBytes / 2)
        return readDirect(into, size, offset, reason);
    // The first page stays: a decoder comes back to the header after it has looked at the file's end.
    Block& block = m_blocks[offset + size <= BlockBytes ? 0 : 1];
    if (offset < block.offset || offset + size > block.end()) {
        std::int64_t start = offset / BlockBytes * BlockBytes;
        if (offset + size > start + BlockBytes)
            start = offset;
        block.bytes.resize(BlockBytes);
        const std::int64_t got = readDirect(block.bytes.data(), BlockBytes, start, reason);
        block.bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        block.offset = start;
        if (got < 0)
            return -1;
    }
    // The block reaches past the piece asked for, unless the file ends first.
    const std::int64_t served = std::clamp<std::int64_t>(block.end() - offset, 0, size);
    if (served > 0)
        std::memcpy(into, block.bytes.data() + (offset - block.offset), static_cast<std::size_t>(served));
    return served;
}

std::int64_t DescriptorBytes::readDirect(char* bytes, std::int64_t size, std::int64_t offset,
                                         std::string& reason) {
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(m_descriptor, bytes + done, static_cast<std::size_t>(size - done), offset + done);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // The bytes before a bad spot are good sound; the next read meets the failure itself.
            if (done > 0)
                break;
            reason = std::strerror(errno);
            return -1;
        }
        done += got;
        // The file's end, known from its size: no read is spent to find it.
        if (offset + done >= this->size())
            break;
    }
    return done;
}
