#include "support/temp_dir.h"
#include "toolkit/mounted_volumes.h"

#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

namespace {

// What Qt's own storage list names: the root, and the volumes whose device is a device file.
QStringList volumesQtLists() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.rootPath() == "/" || volume.device().startsWith("/dev/"))
            roots << volume.rootPath();
    return roots;
}

// Mounts made in a mount namespace of the test's own, undone with it.
class MountedVolumes : public ::testing::Test {
protected:
    void SetUp() override {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    }
    TempDir dir;
};

TEST(MountedVolumesOfTheMachine, AreTheVolumesQtLists) {
    EXPECT_EQ(mountedVolumeRoots(), volumesQtLists());
}

// A directory of a disk bound to another place is a volume on that disk's device, listed by its name, spaces,
// tabs and a backslash sequence included, as the mount table escapes them; a memory file system is no
// device's.
TEST_F(MountedVolumes, AMountOfADiskIsListedByItsNameAndAMemoryFileSystemIsNot) {
    const std::string source = dir.mkdir("source");
    const std::string spaced = dir.mkdir("a mount\tpoint \\040");
    const std::string memory = dir.mkdir("memory");
    if (!QStorageInfo(QString::fromStdString(source)).device().startsWith("/dev/"))
        GTEST_SKIP() << "the temporary directory lies on no device";
    ASSERT_EQ(mount(source.c_str(), spaced.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(mount("tunedeck-test", memory.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);

    const QStringList roots = mountedVolumeRoots();
    EXPECT_TRUE(roots.contains(QString::fromStdString(spaced))) << roots.join(", ").toStdString();
    EXPECT_FALSE(roots.contains(QString::fromStdString(memory)));
    EXPECT_EQ(roots, volumesQtLists());
}

} // namespace
