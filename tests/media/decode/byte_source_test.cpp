#include "media/decode/byte_source.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Small reads come from a block read around them; whatever the order, each must give the file's own
// bytes, and a short read only where the file ends.
TEST(DescriptorBytes, GivesTheFilesBytesForAnyPieceInAnyOrder) {
    TempDir dir;
    std::string content(200'000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 251);
    DescriptorBytes bytes(::open(dir.write("song.wav", content).c_str(), O_RDONLY | O_CLOEXEC), 200'000);

    struct Piece {
        std::int64_t offset;
        std::int64_t size;
    };
    const Piece pieces[] = {
        {0, 12},          {12, 8},           {36, 8},         // a header in small steps
        {199'990, 64},                                        // the end, read short
        {44, 30'000},     {60'000, 9'000},                    // too large for a block
        {4'000, 100},     {4'090, 100},      {12'000, 2'000}, // elsewhere, one across a page's end
        {65'530, 40'000}, {150'000, 70'000},                  // large reads, one past the end
        {200'000, 16},    {250'000, 16},                      // at and after the end
    };
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.offset);
        std::string got(static_cast<std::size_t>(piece.size), '\0');
        std::string reason;
        const std::int64_t count = bytes.readAt(got.data(), piece.size, piece.offset, reason);
        const std::int64_t expected =
            std::max<std::int64_t>(0, std::min<std::int64_t>(piece.size, 200'000 - piece.offset));
        ASSERT_EQ(count, expected) << reason;
        EXPECT_EQ(got.substr(0, static_cast<std::size_t>(count)),
                  content.substr(static_cast<std::size_t>(std::min<std::int64_t>(piece.offset, 200'000)),
                                 static_cast<std::size_t>(count)));
    }
}

// Which pages of a file are in the page cache, as mincore() sees a mapping of it.
std::vector<bool> cachedPages(const std::string& fileName, std::size_t size) {
    const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
    ::close(descriptor);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    const bool seen = mapped != MAP_FAILED && ::mincore(mapped, size, resident.data()) == 0;
    if (mapped != MAP_FAILED)
        ::munmap(mapped, size);
    std::vector<bool> pages;
    for (const unsigned char flags : resident)
        pages.push_back(seen && (flags & 1) != 0);
    return pages;
}

bool waitForCached(const std::string& fileName, std::size_t size, std::size_t page) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!cachedPages(fileName, size)[page]) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A decoder reads the header and then the file's end: both are asked of the disk when the file is opened,
// before any read, so that the second read does not wait for the disk after the first. A small file is
// asked for whole.
TEST(DescriptorBytes, AsksTheDiskForTheFilesEndBeforeAnyRead) {
    TempDir dir;
    for (const std::size_t size : {std::size_t{20'000}, std::size_t{2'000'000}}) {
        SCOPED_TRACE(size);
        const std::string name = dir.write("song" + std::to_string(size) + ".wav", std::string(size, 'x'));
        const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        ::fdatasync(descriptor);
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
        const std::vector<bool> before = cachedPages(name, size);
        if (std::find(before.begin(), before.end(), true) != before.end()) {
            ::close(descriptor);
            GTEST_SKIP() << "this file system keeps the file's pages in memory";
        }
        const DescriptorBytes bytes(descriptor, static_cast<std::int64_t>(size));
        EXPECT_TRUE(waitForCached(name, size, before.size() - 1));
        if (size < 64 * 1024) {
            EXPECT_TRUE(waitForCached(name, size, 0));
        }
    }
}

} // namespace
