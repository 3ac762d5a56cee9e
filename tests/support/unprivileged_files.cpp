#include "support/unprivileged_files.h"

#include <stdexcept>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {
constexpr unsigned Nobody = 65534;
}

// setfsuid and setfsgid change the calling thread only, unlike setuid; the kernel drops the capabilities
// that override permissions while the file-system user is not root, and gives them back after.
UnprivilegedFiles::UnprivilegedFiles() {
    if (geteuid() != 0)
        return;
    setfsgid(Nobody);
    setfsuid(Nobody);
    if (static_cast<unsigned>(setfsuid(static_cast<uid_t>(-1))) != Nobody)
        throw std::runtime_error("cannot take the file-system identity of nobody");
    m_switched = true;
}

UnprivilegedFiles::~UnprivilegedFiles() {
    if (!m_switched)
        return;
    setfsuid(0);
    setfsgid(0);
}
