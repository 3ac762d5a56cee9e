/*
 * Reads a sound file through its descriptor with positioned reads, which neither use nor move the
 * descriptor's own file offset.
 */
#include "media/byte_source.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

DescriptorBytes::~DescriptorBytes() {
    ::close(m_descriptor);
}

std::int64_t DescriptorBytes::size() {
    struct stat info {};
    return ::fstat(m_descriptor, &info) == 0 ? info.st_size : 0;
}

std::int64_t DescriptorBytes::readAt(void* bytes, std::int64_t size, std::int64_t offset,
                                     std::string& reason) {
    std::int64_t done = 0;
    // pread may return less than asked: if 60 of 100 bytes arrive, the next turn asks for 40 at
    // offset + 60.
    while (done < size) {
        const ssize_t got = ::pread(m_descriptor, static_cast<char*>(bytes) + done,
                                    static_cast<std::size_t>(size - done), offset + done);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            return -1;
        }
        done += got;
    }
    return done;
}
