#include "files/line_file.h"
#include "support/temp_dir.h"
#include "support/unprivileged_files.h"
#include "toolkit/failure.h"
#include "toolkit/string_list.h"

#include <QDir>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

StringList listOf(std::initializer_list<std::string> rows) {
    StringList list;
    for (const std::string& row : rows)
        list.Append(row);
    return list;
}

// Every entry of the directory, hidden ones too, by their bytes: a failed save leaves no temporary file.
std::vector<std::string> entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

TEST(SaveLines, EachRowThenCarriageReturnLineFeed) {
    TempDir dir;
    const std::string name = dir.file("two.slt");
    SaveLines(name, listOf({"c:\\wav\\a.wav", "c:\\wav\\b.wav"}));
    EXPECT_EQ(readBytes(name), "c:\\wav\\a.wav\r\nc:\\wav\\b.wav\r\n");
    EXPECT_EQ(readBytes(name).size(), 28u);

    SaveLines(name, listOf({"", "x"}));
    EXPECT_EQ(readBytes(name), "\r\nx\r\n") << "an existing file is replaced";
    SaveLines(name, StringList());
    EXPECT_EQ(readBytes(name), "");
}

TEST(SaveLines, RowsRoundTripByteForByte) {
    const std::string latin1 = "/m\xFCsik/Caf\xE9 \xB0.wav";
    const std::string invalidUtf8 = "/a\xC3(\x80\xFF\xFE/b.WAV\t ";
    TempDir dir;
    const std::string name = dir.file("bytes.slt");
    SaveLines(name, listOf({latin1, invalidUtf8, "C:\\Music\\Song.WAV"}));
    StringList back;
    LoadLines(name, back);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Row(0), latin1);
    EXPECT_EQ(back.Row(1), invalidUtf8);
    EXPECT_EQ(back.Row(2), "C:\\Music\\Song.WAV");
}

TEST(SaveLines, CreateFailures) {
    TempDir dir;
    EXPECT_THROW(SaveLines(dir.file("missing/list.slt"), listOf({"a"})), FileCreateFailure);
    const std::string folder = dir.mkdir("folder.slt");
    EXPECT_THROW(SaveLines(folder, listOf({"a"})), FileCreateFailure);
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).exists());
    EXPECT_EQ(entries(dir), Names{"folder.slt"});
}

ino_t inodeOf(const std::string& fileName) {
    struct stat info {};
    return stat(fileName.c_str(), &info) == 0 ? info.st_ino : 0;
}

mode_t modeOf(const std::string& fileName) {
    struct stat info {};
    return stat(fileName.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The rows go to a new file beside the old one, which takes the old one's place and permissions at once;
// the file is named by its bytes, also when they are not UTF-8.
TEST(SaveLines, ReplacesTheFileWithANewOneByItsByteName) {
    TempDir dir;
    for (const std::string& base : {std::string("list.slt"), std::string("li\xe9st.slt")}) {
        SCOPED_TRACE(base);
        const std::string name = dir.write(base, "old\r\n");
        ASSERT_EQ(chmod(name.c_str(), 0640), 0);
        const ino_t old = inodeOf(name);
        SaveLines(name, listOf({"new"}));
        EXPECT_EQ(readBytes(name), "new\r\n");
        EXPECT_NE(inodeOf(name), old);
        EXPECT_EQ(modeOf(name), 0640u);
        EXPECT_EQ(entries(dir), Names{base});
        std::filesystem::remove(name);
    }
    // A link is followed: the file it names is replaced, the link stays.
    const std::string real = dir.write("real.slt", "old\r\n");
    const std::string link = dir.file("link.slt");
    std::filesystem::create_symlink(real, link);
    SaveLines(link, listOf({"new"}));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(real), "new\r\n");
}

// A directory the user may not write to, holding a file the user may write: the file is written in place.
TEST(SaveLines, WritableFileInALockedDirectoryIsWrittenInPlace) {
    TempDir dir;
    const std::string name = dir.write("list.slt", "old\r\n");
    ASSERT_EQ(chmod(name.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const ino_t old = inodeOf(name);
    {
        const UnprivilegedFiles user;
        EXPECT_NO_THROW(SaveLines(name, listOf({"new", "rows"})));
        EXPECT_THROW(SaveLines(dir.file("other.slt"), listOf({"a"})), FileCreateFailure);
    }
    EXPECT_EQ(readBytes(name), "new\r\nrows\r\n");
    EXPECT_EQ(inodeOf(name), old);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
}

TEST(SaveLines, ReadOnlyFileIsKept) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string name = dir.write("locked.slt", "old\r\n");
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    {
        const UnprivilegedFiles user;
        EXPECT_THROW(SaveLines(name, listOf({"new"})), FileCreateFailure);
    }
    EXPECT_EQ(readBytes(name), "old\r\n");
    EXPECT_EQ(entries(dir), Names{"locked.slt"});
}

// A file size limit stands in for a full disk: writing stops short with an error.
TEST(SaveLines, FullDiskKeepsTheOldFile) {
    TempDir dir;
    const std::string old = "/music/old.wav\r\n";
    const std::string name = dir.write("list.slt", old);
    StringList many;
    for (int i = 0; i < 20000; ++i)
        many.Append("/music/a song with a long name " + std::to_string(i) + ".wav");

    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(SaveLines(name, many), FileWriteFailure);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(readBytes(name), old);
    EXPECT_EQ(entries(dir), Names{"list.slt"});
}

} // namespace
