// Open and Save of a 100 000-line song list through the menu commands, each measured in turns with a
// plain read into a std::vector<std::string>, and with the plain way of replacing a file safely: write the
// same rows to a temporary file, sync it, rename it over the old one.
#include "median_timer.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "toolkit/list_box.h"

#include <QAction>
#include <QApplication>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int Lines = 100000;
// An odd count has a middle value, so a median need not average two rounds.
constexpr int Rounds = 15;

// Twelve tracks to an album: i = 25 gives "album 2/track 1 of the album.wav", so neighbouring rows
// differ by only a few characters.
std::string songPath(int i) {
    return "/home/u/music/album " + std::to_string(i / 12) + "/track " + std::to_string(i % 12) +
           " of the album.wav";
}

std::vector<std::string> plainRead(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the line feed, and binary mode leaves the carriage return of a CR
        // LF ending in place. A file that cannot be opened gives no rows, which the callers'
        // comparisons then catch.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

// Prepares the list to be opened; it runs once, outside the timings, so it neither syncs nor
// renames.
void plainWrite(const std::string& fileName, const std::vector<std::string>& rows) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    for (const std::string& row : rows)
        out << row << "\r\n";
}

void writeSyncRename(const std::string& fileName, const std::vector<std::string>& rows) {
    // The temporary file lies beside its target, which keeps the rename within one directory.
    const std::string temporary = fileName + ".new";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        throw std::runtime_error("cannot create " + temporary);
    for (const std::string& row : rows) {
        std::fwrite(row.data(), 1, row.size(), out);
        std::fwrite("\r\n", 1, 2, out);
    }
    // The order matters: fflush hands the C library's buffer to the kernel, fsync puts it on the
    // disk, and only then may the rename replace the old file. The first step to fail skips the
    // rest, so the old file keeps its contents.
    if (std::fflush(out) != 0 || fsync(fileno(out)) != 0 || std::fclose(out) != 0 ||
        std::rename(temporary.c_str(), fileName.c_str()) != 0)
        throw std::runtime_error("cannot write " + fileName);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TempDir dir;
    std::vector<std::string> rows;
    for (int i = 0; i < Lines; ++i)
        rows.push_back(songPath(i));
    const std::string listFile = dir.file("big.slt");
    plainWrite(listFile, rows);

    FormFixture f;
    TFormMain& w = *f.form;
    std::vector<double> open, read, save, write;
    for (int round = 0; round < Rounds; ++round) {
        f.dialogs.answers = {listFile};
        open.push_back(timeMs([&] {
            w.MenuFileOpenSongList->trigger();
            // Events that the command left pending are handled inside the timing, so they count
            // towards the cost of opening.
            QApplication::processEvents();
        }));
        read.push_back(timeMs([&] {
            if (plainRead(listFile).size() != Lines)
                throw std::runtime_error("plain read");
        }));
        // Checked after both timings, so that the check adds nothing to either.
        if (w.ListSong->Count() != Lines || !f.boxes.calls.empty())
            throw std::runtime_error("open");

        f.dialogs.answers = {dir.file("saved.slt")};
        save.push_back(timeMs([&] {
            w.MenuFileSaveSongList->trigger();
            QApplication::processEvents();
        }));
        write.push_back(timeMs([&] { writeSyncRename(dir.file("written.slt"), rows); }));
        // Reading back through plainRead compares the rows themselves, whichever of the two line
        // endings was saved.
        if (!f.boxes.calls.empty() || plainRead(dir.file("saved.slt")) != rows)
            throw std::runtime_error("save");
    }
    std::printf("open_100k_ms: %.1f ms\n", median(open));
    std::printf("plain_read_100k_ms: %.1f ms\n", median(read));
    // This is a ratio of two medians, not the median of the rounds' ratios.
    std::printf("open_100k_vs_plain_read: %.2f ratio\n", median(open) / median(read));
    std::printf("save_100k_ms: %.1f ms\n", median(save));
    std::printf("write_sync_rename_100k_ms: %.1f ms\n", median(write));
    std::printf("save_100k_vs_plain_write: %.2f ratio\n", median(save) / median(write));
    return 0;
}
