#include "support/temp_dir.h"
#include "toolkit/current_directory.h"
#include "toolkit/directory_list_box.h"
#include "toolkit/drive_combo_box.h"
#include "toolkit/failure.h"
#include "toolkit/file_list_box.h"
#include "toolkit/file_mask.h"
#include "toolkit/filter_combo_box.h"

#include <QAbstractItemView>
#include <QStorageInfo>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Browsing changes the process's current directory; each test gets it back.
class Browser : public ::testing::Test {
protected:
    ~Browser() override { EXPECT_EQ(chdir(m_saved.c_str()), 0); }

    static std::vector<std::string> rows(const FileListBox& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(list.Row(i));
        return names;
    }
    // Every row as shown, without its indent.
    static std::vector<std::string> shownRows(const DirectoryListBox& list) {
        std::vector<std::string> shown;
        for (int i = 0; i < list.count(); ++i)
            shown.push_back(list.item(i)->text().trimmed().toStdString());
        return shown;
    }
    static QListWidgetItem* rowNamed(const DirectoryListBox& list, const QString& name) {
        const auto found = list.findItems(name, Qt::MatchEndsWith);
        return found.isEmpty() ? nullptr : found.front();
    }

    TempDir dir;

private:
    std::string m_saved = currentDirectory();
};

// Only regular files are candidates, so that nothing can block on one: no directory, FIFO or device,
// whatever its name. Names sort without regard to case, equal ones by their bytes; hidden ones are left out.
TEST_F(Browser, FileListShowsRegularWaveFilesOfAnyCaseInDesktopOrder) {
    for (const char* name : {"b.WAV", "a.wav", "C.Wav", "Mixed Case.wav", "B.wav", "notes.txt", "x.wave",
                             "wav", "\xe9t\xe9.wav", ".hidden.wav"})
        dir.write(name, "RIFF");
    dir.mkdir("folder.wav");
    ASSERT_EQ(mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir.file("device.wav"));
    std::filesystem::create_symlink(dir.file("gone.txt"), dir.file("dangling.wav"));
    std::filesystem::create_symlink(dir.file("a.wav"), dir.file("linked.wav"));
    FileListBox list;
    list.SetMask("*.wav");
    list.SetDirectory(dir.path());

    const std::vector<std::string> expected = {"a.wav",      "B.wav",          "b.WAV",        "C.Wav",
                                               "linked.wav", "Mixed Case.wav", "\xe9t\xe9.wav"};
    EXPECT_EQ(rows(list), expected);
    ASSERT_EQ(list.count(), 7);
    EXPECT_EQ(list.item(6)->text(), QString::fromUtf8("\xe9t\xe9.wav")); // shown as far as it decodes
    EXPECT_EQ(list.FileName(), "");
    list.setCurrentRow(6);
    EXPECT_EQ(list.FileName(), dir.path() + "/\xe9t\xe9.wav");

    // A directory that is gone lists nothing.
    list.SetDirectory(dir.file("missing"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FileName(), "");
}

// A mask of several patterns lists a name that one of them matches, in any case of its letters.
TEST(FileMask, MatchesANameThatOneOfItsPatternsMatches) {
    const struct {
        const char* mask;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.wav;*.flac", "a.wav", true},
        {"*.wav;*.flac", "A.FLAC", true},
        {"*.wav;*.flac", "a.Flac", true},
        {"*.wav;*.flac", "a.ogg", false},
        {"*.wav;*.flac", "a.flac.txt", false},
        {"*.wav;*.flac", "flac", false},
        {"*.wav", "a.wav;x", false},
        {"*.wav;;*.mp3", "b.mp3", true},
        {"*.wav;", "a.wav", true},
        {"*.*", "noext", true},
        {"*.wav;*.*", "noext", true},
        {"*.wav", "noext", false},
        {"", "a.wav", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileMask(c.mask).Matches(c.name), c.matches) << c.mask << " on " << c.name;
}

TEST_F(Browser, FilterChoosesTheMaskOfItsFileList) {
    dir.write("song.wav", "RIFF");
    dir.write("notes.txt", "");
    FileListBox list;
    list.SetDirectory(dir.path());
    dir.write("Other.FLAC", "fLaC");
    FilterComboBox filter(
        "Sound files (*.wav;*.flac)|*.wav;*.flac|Wave files (*.wav)|*.wav|All files (*.*)|*.*", &list);
    EXPECT_EQ(rows(list), (std::vector<std::string>{"Other.FLAC", "song.wav"}));
    filter.setCurrentIndex(1);
    EXPECT_EQ(rows(list), std::vector<std::string>{"song.wav"});
    filter.setCurrentIndex(2);
    EXPECT_EQ(rows(list), (std::vector<std::string>{"notes.txt", "Other.FLAC", "song.wav"}));
}

TEST_F(Browser, DirectoryOpensOnDoubleClickOrEnterAndBecomesCurrent) {
    dir.mkdir("one");
    dir.mkdir("Two");
    dir.mkdir("Two/inner");
    dir.mkdir(".hidden");
    ASSERT_EQ(::mkdir(dir.file("caf\xe9").c_str(), 0755), 0);
    DirectoryListBox list;
    std::vector<std::string> changes;
    QObject::connect(&list, &DirectoryListBox::DirectoryChanged,
                     [&](const std::string& directory) { changes.push_back(directory); });
    list.resize(300, 400);
    list.show();
    list.SetDirectory(dir.path());
    EXPECT_EQ(currentDirectory(), dir.path());
    // The ancestors from the root down, the current one selected, then its subdirectories.
    const std::vector<std::string> shown = shownRows(list);
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.front(), "/");
    EXPECT_EQ(std::vector<std::string>(shown.end() - 3, shown.end()),
              (std::vector<std::string>{QString::fromUtf8("caf\xe9").toStdString(), "one", "Two"}));
    EXPECT_EQ(list.currentItem()->text().trimmed().toStdString(),
              std::filesystem::path(dir.path()).filename());

    EXPECT_EQ(rowNamed(list, ".hidden"), nullptr);
    QListWidgetItem* two = rowNamed(list, "Two");
    const QPoint onTwo = list.visualItemRect(two).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, onTwo);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, onTwo);
    EXPECT_EQ(list.Directory(), dir.file("Two"));
    EXPECT_EQ(currentDirectory(), dir.file("Two"));

    list.setCurrentItem(rowNamed(list, "inner"));
    QTest::keyClick(list.viewport(), Qt::Key_Return);
    EXPECT_EQ(list.Directory(), dir.file("Two/inner"));

    // A name that is not UTF-8 still opens the directory it names.
    list.SetDirectory(dir.path());
    list.setCurrentRow(list.count() - 3);
    QTest::keyClick(list.viewport(), Qt::Key_Return);
    EXPECT_EQ(list.Directory(), dir.file("caf\xe9"));
    EXPECT_EQ(changes, (std::vector<std::string>{dir.path(), dir.file("Two"), dir.file("Two/inner"),
                                                 dir.path(), dir.file("caf\xe9")}));
}

TEST_F(Browser, VanishedDirectoryLeavesTheBrowserWhereItWas) {
    dir.mkdir("here");
    dir.mkdir("here/gone");
    DirectoryListBox list;
    list.SetDirectory(dir.file("here"));
    std::filesystem::remove(dir.file("here/gone"));
    list.setCurrentItem(rowNamed(list, "gone"));
    QTest::keyClick(list.viewport(), Qt::Key_Return);
    EXPECT_EQ(list.Directory(), dir.file("here"));
    EXPECT_THROW(list.SetDirectory(dir.file("here/gone")), DirectoryFailure);

    // The shown directory itself vanishes: its parent still opens.
    std::filesystem::remove(dir.file("here"));
    list.setCurrentItem(rowNamed(list, QString::fromStdString(std::filesystem::path(dir.path()).filename())));
    QTest::keyClick(list.viewport(), Qt::Key_Return);
    EXPECT_EQ(list.Directory(), dir.path());
}

// Picks row `index` of the drive list's open list with the keyboard, as a user would.
void choose(DriveComboBox& drives, int index) {
    drives.showPopup();
    drives.view()->setCurrentIndex(drives.model()->index(index, 0));
    QTest::keyClick(drives.view(), Qt::Key_Return);
}

TEST_F(Browser, DriveListOffersTheVolumesAndOpensTheRootOfAnotherOne) {
    DirectoryListBox directories;
    directories.SetDirectory(dir.path());
    DriveComboBox drives(&directories);
    EXPECT_GE(drives.findText("/"), 0);
    // Inside a chroot no mount may cover the directory; the list then shows the root.
    const QStorageInfo storage(QString::fromStdString(dir.path()));
    const QString volume = storage.isValid() ? storage.rootPath() : "/";
    EXPECT_EQ(drives.currentText(), volume);
    ASSERT_EQ(::mkdir(dir.file("caf\xe9").c_str(), 0755), 0);
    directories.SetDirectory(dir.file("caf\xe9"));
    EXPECT_EQ(drives.currentText(), volume);

    // The volume already shown: the browser stays where it is.
    choose(drives, drives.currentIndex());
    EXPECT_EQ(directories.Directory(), dir.file("caf\xe9"));
    EXPECT_EQ(drives.currentText(), volume);
}

// A memory file system, mounted in a mount namespace of this process's own, is a volume of its own that the
// list brings in when the browser is on it; choosing another volume opens that volume's root.
TEST_F(Browser, ChoosingAnotherVolumeOpensItsRoot) {
    const std::string memory = dir.mkdir("memory");
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    ASSERT_EQ(mount("tunedeck-test", memory.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    const std::string inside = dir.mkdir("memory/inside");
    {
        DirectoryListBox directories;
        directories.SetDirectory(inside);
        DriveComboBox drives(&directories);
        EXPECT_EQ(drives.currentText(), QString::fromStdString(memory));
        choose(drives, drives.findText("/"));
        EXPECT_EQ(directories.Directory(), "/");
        EXPECT_EQ(currentDirectory(), "/");
        EXPECT_EQ(drives.currentText(), "/");
    }
    EXPECT_EQ(umount(memory.c_str()), 0) << std::strerror(errno);
}

// The volumes are looked up again whenever the list is opened.
TEST_F(Browser, DriveListShowsVolumesMountedSinceItWasBuilt) {
    QStringList volumes = {"/"};
    DirectoryListBox directories;
    directories.SetDirectory("/");
    DriveComboBox drives(&directories, nullptr, [&volumes] { return volumes; });
    EXPECT_EQ(drives.count(), 1);
    volumes << QString::fromStdString(dir.path());
    drives.showPopup();
    EXPECT_GE(drives.findText(QString::fromStdString(dir.path())), 0);
    EXPECT_EQ(drives.currentText(), "/");
    drives.hidePopup();
    volumes.removeLast();
    drives.showPopup();
    EXPECT_EQ(drives.count(), 1) << "an unmounted volume leaves the list";
    drives.hidePopup();
}

// A real mount, in a mount namespace of this process's own: a directory of a disk bound to another place
// is a volume on that disk's device, as a stick mounted after start-up is.
TEST_F(Browser, DriveListShowsARealMountMadeSinceItWasBuilt) {
    const std::string source = dir.mkdir("source");
    const std::string target = dir.mkdir("target");
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    DirectoryListBox directories;
    directories.SetDirectory(dir.path());
    DriveComboBox drives(&directories);
    const QString mounted = QString::fromStdString(target);
    ASSERT_LT(drives.findText(mounted), 0);
    ASSERT_EQ(mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    if (!QStorageInfo(mounted).device().startsWith("/dev/")) {
        umount(target.c_str());
        GTEST_SKIP() << "the temporary directory lies on no device";
    }
    drives.showPopup();
    EXPECT_GE(drives.findText(mounted), 0);
    drives.hidePopup();
    EXPECT_EQ(umount(target.c_str()), 0);
}

} // namespace
