#include "media/decode/byte_source.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>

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

} // namespace
