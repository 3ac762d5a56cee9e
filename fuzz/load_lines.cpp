#include "files/line_file.h"
#include "files/line_reader.h"
#include "toolkit/failure.h"
#include "toolkit/string_list.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Outcome {
    StringList rows;
    bool tooLong = false;
};

// The file's bytes: the input repeated one to four times, so that lines can outgrow the reader's limit
// although inputs stay short.
std::string fileBytes(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string bytes;
    for (int i = size > 0 ? data[0] % 4 : 0; i >= 0; --i)
        bytes += input;
    return bytes;
}

// The bytes as a file in memory, so each run reads a real file without touching the disk.
std::string asFile(const std::string& bytes) {
    static const int fd = memfd_create("load_lines", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

// The same bytes fed to the reader in small pieces, so line ends and cuts fall across piece boundaries.
// Each piece is its own allocation, so reading past one is caught.
Outcome readInPieces(const std::string& bytes, std::size_t piece) {
    Outcome outcome;
    try {
        LineReader reader(outcome.rows, "pieces");
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::string part = bytes.substr(at, piece);
            if (!reader.feed(part.data(), part.size()))
                break;
        }
        reader.finish();
    } catch (const LineTooLongFailure&) {
        outcome.tooLong = true;
    }
    return outcome;
}

bool isLineEndOrTextEnd(char c) {
    return c == '\r' || c == '\n' || c == '\0' || c == '\x1A';
}

} // namespace

// LoadLines must read anything without crashing, hanging or reading past the input; the rows it gives
// must not depend on how the bytes arrive, and no row may hold a line or text end or exceed the line limit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fileBytes(data, size);
    Outcome whole;
    try {
        LoadLines(asFile(bytes), whole.rows);
    } catch (const LineTooLongFailure&) {
        whole.tooLong = true;
    }
    const Outcome pieces = readInPieces(bytes, size > 1 ? 1 + data[1] % 7 : 1);
    if (whole.tooLong != pieces.tooLong || whole.rows.Count() != pieces.rows.Count())
        std::abort();
    for (int i = 0; i < whole.rows.Count(); ++i) {
        const std::string& row = whole.rows.Row(i);
        if (row != pieces.rows.Row(i) || row.size() > LineReader::LineLimit)
            std::abort();
        for (char c : row)
            if (isLineEndOrTextEnd(c))
                std::abort();
    }
    return 0;
}
