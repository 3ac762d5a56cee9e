/*
 * Pins down how a file's bytes become rows and what a failed load leaves in the list. The reading
 * rules run twice over the same bytes, through a real file and byte by byte straight into the
 * reader, so rows cannot depend on where a read ends. A load that fails to open keeps the old
 * rows; one that fails later finds the list already emptied.
 */
#include "files/line_file.h"
#include "files/line_reader.h"
#include "support/rows.h"
#include "support/temp_dir.h"
#include "toolkit/failure.h"
#include "toolkit/string_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

Rows loadFile(const std::string& fileName) {
    StringList list;
    LoadLines(fileName, list);
    return rowsOf(list);
}

// The same bytes fed to the reader one at a time, as if every read returned a single byte.
Rows readBytewise(const std::string& bytes) {
    StringList list;
    LineReader reader(list, "pieces");
    // This splits each CR LF between two calls, so the reader has to remember the CR: in "a\r\nb"
    // the LF that comes alone must not add an empty row.
    for (char c : bytes)
        if (!reader.feed(&c, 1))
            break;
    // In "c\rd" no line end follows the d, so the reader learns here that the row is complete.
    reader.finish();
    return rowsOf(list);
}

struct ReadingCase {
    const char* name;
    // Some cases hold NUL bytes; their literals need the s suffix, or the string would end at the
    // first NUL.
    std::string bytes;
    Rows rows;
};

TEST(LoadLines, ReadingRules) {
    using namespace std::string_literals;
    const std::string x300(300, 'x');
    const std::string latin1(300, '\xB0'); // bytes that look like UTF-8 continuation bytes
    std::string cjkPath = "/music/";
    // With the ends of the path this makes 7 + 300 + 4 = 311 bytes, past 255 with just 111
    // characters.
    for (int i = 0; i < 100; ++i)
        cjkPath += "\xE6\xAD\x8C"; // 歌, three bytes
    cjkPath += ".wav";
    // CR LF is one line end, and a CR or LF outside such a pair is one of its own: "a\n\rb" ends a
    // at the LF and an empty row at the CR. Ctrl-Z or NUL ends the text, but a line begun before
    // it is still a row. "\x1A" stands apart from the letters after it because the hex escape
    // would swallow them.
    const ReadingCase cases[] = {
        {"every line end", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"empty line between CR LFs", "x\r\n\r\ny", {"x", "", "y"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"final line end adds no row", "a\r\n", {"a"}},
        {"final CR adds no row", "a\rb\r", {"a", "b"}},
        {"two final line ends", "a\n\n", {"a", ""}},
        {"a line end alone", "\r\n", {""}},
        {"empty file", "", {}},
        {"Ctrl-Z first",
         "\x1A"
         "abc\r\n",
         {}},
        {"NUL first", "\0abc\r\n"s, {}},
        {"Ctrl-Z cuts a line",
         "ab\r\ncd\x1A"
         "ef\r\ngh",
         {"ab", "cd"}},
        {"NUL cuts a line", "ab\r\ncd\0ef\r\ngh"s, {"ab", "cd"}},
        {"NUL after a CR", "a\r\0\nb"s, {"a"}},
        {"other bytes kept", "\ta b \x01\xFF\xC3(\r\n", {"\ta b \x01\xFF\xC3("}},
        {"a line past 255 bytes is kept whole", x300 + "\r\nnext", {x300, "next"}},
        {"a path of 100 CJK characters is kept whole", cjkPath + "\r\n", {cjkPath}},
        {"Latin-1 bytes kept whole", latin1, {latin1}},
        {"longest line read whole", std::string(4095, 'y') + "\nz", {std::string(4095, 'y'), "z"}},
    };
    TempDir dir;
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadFile(dir.write("case.txt", c.bytes)), c.rows);
        EXPECT_EQ(readBytewise(c.bytes), c.rows);
    }
}

TEST(LoadLines, LongLineFailsKeepingEarlierRows) {
    TempDir dir;
    // 4096 bytes are one more than the longest line accepted, and fail whether more rows follow or
    // the file ends there.
    for (const std::string& end : {std::string("\r\nlater\r\n"), std::string()}) {
        StringList list;
        list.Append("old");
        const std::string name = dir.write("long.slt", "first\r\nsecond\n" + std::string(4096, 'z') + end);
        EXPECT_THROW(LoadLines(name, list), LineTooLongFailure);
        EXPECT_EQ(rowsOf(list), (Rows{"first", "second"}));
    }
}

// Many lone-CR lines, far more than one read takes, are read line by line.
TEST(LoadLines, LoneCarriageReturnLinesOfAnySize) {
    std::string bytes;
    // About 4.3 MB without a single LF: a reader that looked for LF alone would take it for one
    // overlong line.
    for (int i = 0; i < 200000; ++i)
        bytes += "/music/song" + std::to_string(i) + ".wav\r";
    TempDir dir;
    const Rows rows = loadFile(dir.write("cr.slt", bytes));
    ASSERT_EQ(rows.size(), 200000u);
    EXPECT_EQ(rows.front(), "/music/song0.wav");
    EXPECT_EQ(rows[123456], "/music/song123456.wav");
    EXPECT_EQ(rows.back(), "/music/song199999.wav");
}

// What cannot be read as a file fails before the target is touched; none of it waits.
TEST(LoadLines, UnreadableFilesFailBeforeEmptyingTheTarget) {
    TempDir dir;
    // No writer has the FIFO open, so a plain blocking open for reading would hang the test.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {dir.file("missing.slt"), dir.mkdir("folder.slt"), fifo, std::string()}) {
        SCOPED_TRACE(name);
        StringList list;
        list.Append("kept");
        EXPECT_THROW(LoadLines(name, list), FileOpenFailure);
        EXPECT_EQ(rowsOf(list), Rows{"kept"});
    }
}

// A device error part-way is reported, not taken for the end of the file.
TEST(LoadLines, ReadErrorIsAFailure) {
    StringList list;
    list.Append("old");
    // The open succeeds and the first read fails, by which time the old row has been cleared.
    EXPECT_THROW(LoadLines("/proc/self/mem", list), FileReadFailure); // offset 0 is never mapped
    EXPECT_EQ(list.Count(), 0);
}

// Records the order of the calls a reader makes on its target.
class RecordingList : public StringList {
public:
    void Append(std::string row) override {
        calls.push_back("append");
        StringList::Append(std::move(row));
    }
    void Clear() override {
        calls.push_back("clear");
        StringList::Clear();
    }
    // Unlike Append and Clear, the update calls are recorded without being passed to the base
    // class.
    void BeginUpdate() override { calls.push_back("begin"); }
    void EndUpdate() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

TEST(LoadLines, AppendsInsideOneUpdateResumedAfterFailure) {
    TempDir dir;
    RecordingList good;
    LoadLines(dir.write("good.slt", "a\r\nb"), good);
    EXPECT_EQ(good.calls, (std::vector<std::string>{"begin", "clear", "append", "append", "end"}));

    RecordingList bad;
    EXPECT_THROW(LoadLines(dir.write("bad.slt", "a\r\n" + std::string(5000, 'b')), bad), LineTooLongFailure);
    // The end comes although an exception cut the load short; without it the list would be left
    // inside its update.
    EXPECT_EQ(bad.calls, (std::vector<std::string>{"begin", "clear", "append", "end"}));
}

} // namespace
