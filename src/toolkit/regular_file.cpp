/*
 * Opens first and then checks the type on the descriptor, so the file checked is the one returned
 * even if the path changes meanwhile. The caller must close a returned descriptor; a refused one
 * is closed here.
 */
#include "toolkit/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const std::string& path, std::string& reason, std::int64_t* size) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        reason = std::strerror(EISDIR);
    else if (!S_ISREG(info.st_mode))
        reason = "Not a regular file";
    else {
        if (size != nullptr)
            *size = info.st_size;
        return descriptor;
    }
    ::close(descriptor);
    return -1;
}
