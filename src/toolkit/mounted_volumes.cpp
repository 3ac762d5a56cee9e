#include "toolkit/mounted_volumes.h"

#include <QFile>
#include <array>
#include <cstring>
#include <mntent.h>
#include <sys/statvfs.h>

namespace {

bool isAtOrUnder(const char* directory, const char* top) {
    const std::size_t length = std::strlen(top);
    return std::strncmp(directory, top, length) == 0 &&
           (directory[length] == '\0' || directory[length] == '/');
}

// Qt's own rule for mounts no user looks for: those below the kernel's and the run-time directories, the
// initial root file system, and file systems of no size (other than the root).
bool isSpecial(const mntent& mount) {
    for (const char* top : {"/dev", "/proc", "/sys", "/var/run", "/var/lock"})
        if (isAtOrUnder(mount.mnt_dir, top))
            return true;
    if (std::strcmp(mount.mnt_type, "rootfs") == 0)
        return true;
    struct statvfs size {};
    return std::strcmp(mount.mnt_dir, "/") != 0 && statvfs(mount.mnt_dir, &size) == 0 && size.f_blocks == 0;
}

} // namespace

// Qt's storage list looks each volume up in the whole table again, which grows with the square of the
// mounts; only the mount point and the device are needed here.
QStringList mountedVolumeRoots() {
    FILE* table = setmntent("/proc/self/mounts", "r");
    if (table == nullptr)
        return {"/"};
    QStringList roots;
    mntent mount{};
    std::array<char, 4096> text{};
    while (getmntent_r(table, &mount, text.data(), static_cast<int>(text.size())) != nullptr) {
        const bool onDevice = std::strncmp(mount.mnt_fsname, "/dev/", 5) == 0;
        if ((onDevice || std::strcmp(mount.mnt_dir, "/") == 0) && !isSpecial(mount))
            roots << QFile::decodeName(mount.mnt_dir);
    }
    endmntent(table);
    return roots;
}
