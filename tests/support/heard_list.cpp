/*
 * Writes the numbered songs of a test list and compares what a sink heard with the expected songs
 * and pauses. Counter songs are held to exact frame counts, level songs to a tolerance.
 */
#include "support/heard_list.h"

#include <gtest/gtest.h>

void writeListSongs(const std::string& directory, const std::vector<std::int64_t>& frames,
                    bool counterSongs) {
    for (std::size_t song = 0; song < frames.size(); ++song)
        (counterSongs ? writeCounterSong : writeLevelSong)(
            directory + "/song" + std::to_string(song) + ".wav", static_cast<int>(song), frames[song]);
}

void expectHeardAsListed(const Hearing& heard, const ListHeard& expected, bool counterSongs,
                         std::int64_t toleranceFrames) {
    // A mismatch leaves the function here, so the loop below can index both vectors by the same
    // song number.
    ASSERT_EQ(heard.songs.size(), expected.songFrames.size()) << describe(heard);
    for (std::size_t song = 0; song < heard.songs.size(); ++song) {
        SCOPED_TRACE(testing::Message() << "song " << song);
        const HeardSong& one = heard.songs[song];
        // A song that was not found ends the whole check, the pauses included.
        ASSERT_TRUE(one.found) << "no recorder heard it; " << describe(heard);
        // Checked for both kinds of song, with no tolerance.
        EXPECT_EQ(one.lostFrames, 0) << "no dropout inside the song; " << describe(one);
        if (counterSongs) {
            EXPECT_EQ(one.insertedFrames, 0) << "no silence inside the song; " << describe(one);
            EXPECT_EQ(one.repeatedFrames, 0) << "no frame heard twice; " << describe(one);
            EXPECT_EQ(one.outOfOrderFrames, 0) << "every frame in order; " << describe(one);
            EXPECT_EQ(one.firstSongFrame, 0) << "from its first frame; " << describe(one);
            EXPECT_EQ(one.frames, expected.songFrames[song]) << "to its last; " << describe(one);
        } else {
            // Only the length is compared here: 48000 frames expected with a tolerance of 100
            // accepts 47900 to 48100.
            EXPECT_NEAR(static_cast<double>(one.frames), static_cast<double>(expected.songFrames[song]),
                        static_cast<double>(toleranceFrames));
        }
    }
    // Guards the indexing below, as the song count does above.
    ASSERT_EQ(heard.pauses.size(), expected.pauseFrames.size());
    for (std::size_t pause = 0; pause < heard.pauses.size(); ++pause) {
        if (counterSongs)
            EXPECT_EQ(heard.pauses[pause], expected.pauseFrames[pause]) << "pause after song " << pause;
        else
            EXPECT_NEAR(static_cast<double>(heard.pauses[pause]),
                        static_cast<double>(expected.pauseFrames[pause]),
                        static_cast<double>(toleranceFrames))
                << "pause after song " << pause;
    }
}
