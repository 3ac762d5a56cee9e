#include "files/line_file.h"

#include "files/line_reader.h"
#include "toolkit/failure.h"
#include "toolkit/line_list.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// An open file descriptor, closed when it goes, also after a failure.
class ReadableFile {
public:
    // Only regular files: a directory cannot be read as text, and opening a pipe or a device could wait
    // forever. Opening does not block, so a FIFO is refused rather than waited on.
    explicit ReadableFile(const std::string& fileName)
        : m_fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        if (m_fd < 0)
            throw FileOpenFailure(fileName, std::strerror(errno));
        struct stat info {};
        const char* refusal = nullptr;
        if (::fstat(m_fd, &info) != 0)
            refusal = std::strerror(errno);
        else if (S_ISDIR(info.st_mode))
            refusal = std::strerror(EISDIR);
        else if (!S_ISREG(info.st_mode))
            refusal = "Not a regular file";
        if (refusal) {
            ::close(m_fd);
            throw FileOpenFailure(fileName, refusal);
        }
    }
    ~ReadableFile() { ::close(m_fd); }
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // Bytes read into buffer; 0 at the end of the file, -1 with errno on an error.
    ssize_t read(std::vector<char>& buffer) const {
        ssize_t got;
        do
            got = ::read(m_fd, buffer.data(), buffer.size());
        while (got < 0 && errno == EINTR);
        return got;
    }

private:
    int m_fd;
};

void readAll(const ReadableFile& file, const std::string& fileName, LineList& target) {
    target.Clear();
    LineReader reader(target, fileName);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = file.read(buffer);
        if (got < 0)
            throw FileReadFailure(fileName, std::strerror(errno));
        if (got == 0 || !reader.feed(buffer.data(), static_cast<std::size_t>(got)))
            break;
    }
    reader.finish();
}

} // namespace

void LoadLines(const std::string& fileName, LineList& target) {
    const ReadableFile file(fileName);
    target.BeginUpdate();
    try {
        readAll(file, fileName, target);
    } catch (...) {
        target.EndUpdate();
        throw;
    }
    target.EndUpdate();
}
