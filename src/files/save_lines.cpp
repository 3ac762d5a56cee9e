#include "files/line_file.h"

#include "toolkit/failure.h"
#include "toolkit/line_list.h"
#include "toolkit/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

// Everything here goes by the file name's bytes: a name that is not UTF-8 names the same file as ever.

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;

std::string reason(int error) {
    return std::strerror(error);
}

// A file descriptor, closed when it goes unless it was closed already.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // 0, or the error of closing it.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// A link is followed, so that it goes on naming the file it named.
std::string resolvedTarget(const std::string& fileName) {
    struct stat info {};
    if (lstat(fileName.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return fileName;
    char resolved[PATH_MAX];
    return realpath(fileName.c_str(), resolved) != nullptr ? std::string(resolved) : fileName;
}

// 0, or the error that stopped the writing.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Writes every row and makes it durable; 0, or the error.
int writeRows(int fd, const LineList& rows) {
    std::string chunk;
    chunk.reserve(ChunkSize * 2);
    for (int i = 0; i < rows.Count(); ++i) {
        chunk += rows.Row(i);
        chunk += "\r\n";
        if (chunk.size() >= ChunkSize) {
            if (const int error = writeAll(fd, chunk.data(), chunk.size()))
                return error;
            chunk.clear();
        }
    }
    if (const int error = writeAll(fd, chunk.data(), chunk.size()))
        return error;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// A new file of a name of its own beside the target, hidden from the browser; -1 with errno when the
// directory takes none. Created with the usual permissions for a new file (the umask applies).
int createTemporary(const std::string& target, std::string& name) {
    const std::string prefix = extractFileDir(target) + "." + extractFileName(target) + ".";
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + std::to_string(random() % 1000000000);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void writeInPlace(Descriptor& existing, const std::string& fileName, const LineList& rows) {
    if (::ftruncate(existing.fd(), 0) != 0)
        throw FileWriteFailure(fileName, reason(errno));
    int error = writeRows(existing.fd(), rows);
    if (const int closing = existing.close(); error == 0)
        error = closing;
    if (error != 0)
        throw FileWriteFailure(fileName, reason(error));
}

} // namespace

// An existing file must be one the user may write: a read-only file is kept, though the directory
// would let it be replaced. The rows then go to a temporary file in the same directory, which is synced
// and renamed over the target, so that a failed save leaves the old file as it was and a crash leaves one
// file or the other, whole. Where the directory takes no new file, a writable file is written in place.
void SaveLines(const std::string& fileName, const LineList& rows) {
    const std::string target = resolvedTarget(fileName);
    Descriptor existing(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!existing.isOpen() && errno != ENOENT)
        throw FileCreateFailure(fileName, reason(errno));
    struct stat info {};
    if (existing.isOpen() && (::fstat(existing.fd(), &info) != 0 || !S_ISREG(info.st_mode)))
        throw FileCreateFailure(fileName, "Not a regular file");

    std::string temporaryName;
    Descriptor temporary(createTemporary(target, temporaryName));
    if (!temporary.isOpen()) {
        const int error = errno;
        if (existing.isOpen() && (error == EACCES || error == EPERM))
            return writeInPlace(existing, fileName, rows);
        throw FileCreateFailure(fileName, reason(error));
    }
    int error = existing.isOpen() && ::fchmod(temporary.fd(), info.st_mode & 07777) != 0 ? errno : 0;
    if (error == 0)
        error = writeRows(temporary.fd(), rows);
    if (const int closing = temporary.close(); error == 0)
        error = closing;
    if (error == 0 && ::rename(temporaryName.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporaryName.c_str());
        throw FileWriteFailure(fileName, reason(error));
    }
}
