#include "files/line_file.h"
#include "support/temp_dir.h"
#include "toolkit/failure.h"
#include "toolkit/string_list.h"

#include <QDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

StringList listOf(std::initializer_list<std::string> rows) {
    StringList list;
    for (const std::string& row : rows)
        list.Append(row);
    return list;
}

// The directory's entries, to show that a failed save leaves no temporary file behind.
QStringList entries(const TempDir& dir) {
    return QDir(QString::fromStdString(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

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
    EXPECT_EQ(entries(dir), QStringList{"folder.slt"});
}

TEST(SaveLines, ReadOnlyFileIsKept) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    TempDir dir;
    const std::string name = dir.write("locked.slt", "old\r\n");
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    EXPECT_THROW(SaveLines(name, listOf({"new"})), FileCreateFailure);
    EXPECT_EQ(readBytes(name), "old\r\n");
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
    EXPECT_EQ(entries(dir), QStringList{"list.slt"});
}

} // namespace
