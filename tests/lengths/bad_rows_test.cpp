/*
 * Puts one unplayable row between two playable songs, runs the count and checks that it ends at
 * the middle row with a single error.
 */
#include "lengths/count_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Rows that name no playable song. Each stops the count at once at its row, with the player's own
// failure; none may block (a FIFO without a writer, a device without end).
TEST(CountBadRows, EachStopsTheCountAtItsRow) {
    CountFixture f;
    const std::string valid = f.dir.file("valid.wav");
    writeTone(valid, 1500, compactWav);
    // In a plain WAV file the format chunk takes bytes 12 to 35, so 30 bytes end inside it.
    const std::string header = readBytes(valid).substr(0, 30);
    const std::string fifo = f.dir.file("pipe.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = f.dir.file("zero.wav");
    // The link gives the device a .wav name, so its extension is not what stops the count.
    std::filesystem::create_symlink("/dev/zero", zero);

    struct Case {
        const char* what;
        std::string row;
    };
    const Case cases[] = {
        {"directory", f.dir.mkdir("folder.wav")},
        {"empty row", ""},
        {"endless device", zero},
        {"FIFO without writer", fifo},
        {"empty file", f.dir.write("empty.wav", "")},
        {"truncated header", f.dir.write("truncated.wav", header)},
        {"not a sound file", f.dir.write("text.wav", "one line of text\n")},
        {"extension without a decoder", f.dir.write("song.txt", readBytes(valid))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.form->ListSong->Clear();
        f.boxes.calls.clear();
        f.addRow(valid);
        f.addRow(c.row);
        f.addRow(valid);
        f.count();
        // The expected text comes from opening the same row with a separate player, so the wording
        // is not repeated here.
        const std::string failure = f.playerFailure(c.row);
        ASSERT_FALSE(failure.empty());
        EXPECT_EQ(f.boxes.texts("error"), std::vector<std::string>{failure});
        EXPECT_NE(failure.find(c.row.empty() ? "No file name" : c.row), std::string::npos)
            << "the failure names the row: " << failure;
        // Only the first song, 1500 ms, has a row; a second "0:1" would mean the count had gone
        // past the failure.
        EXPECT_EQ(f.lengths(), std::vector<std::string>{"0:1"});
        EXPECT_EQ(f.total(), "Count");
        EXPECT_FALSE(f.form->MediaPlayer2.IsOpen());
    }
}

} // namespace
