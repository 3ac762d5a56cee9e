#include "files/line_file.h"

#include "files/line_reader.h"
#include "toolkit/failure.h"
#include "toolkit/line_list.h"
#include "toolkit/regular_file.h"
#include "toolkit/suspended_redraw.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// An open file descriptor, closed when it goes, also after a failure.
class ReadableFile {
public:
    // Only regular files: a directory cannot be read as text, and a pipe or a device could keep the
    // reader waiting forever.
    explicit ReadableFile(const std::string& fileName) {
        std::string reason;
        m_fd = openRegularFile(fileName, reason);
        if (m_fd < 0)
            throw FileOpenFailure(fileName, reason);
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
    const SuspendedRedraw redraw(target);
    readAll(file, fileName, target);
}
