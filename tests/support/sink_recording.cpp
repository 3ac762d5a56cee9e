/*
 * Writes test songs whose samples identify them, and reads recordings of them back. hear() decodes
 * each recording into stretches, reduces these to one span per song and recording, and compares
 * the spans across the recordings. Its counterSongs flag must fit the writer that made the songs,
 * since the two decoders read the same samples differently.
 */
#include "support/sink_recording.h"

#include "support/wav_writer.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Leaves a song 2^22 = 4194304 frame numbers, about 95 s at 44.1 kHz; a longer song would run into
// the numbers of the next. The 28 bits of an index leave room for songs 0 to 63.
constexpr int SongShift = 22;
// Song k has the level 6000 * (k + 1), so 16-bit samples have room for songs 0 to 4, the last at
// 30000.
constexpr int LevelStep = 6000;
// A resampled level rings at its edges; a sample this far from the song's level belongs to no song, and
// the few frames of one level that an edge passes through are no stretch of it.
constexpr int LevelTolerance = 1500;
constexpr std::int64_t LevelEdgeFrames = 64;

// Grows the last stretch by one frame, or starts a new one. A frame the caller skipped splits the
// stretch, because endFrame no longer equals `frame`; `follows` adds the caller's own test of
// continuity. songFrame is used only when a stretch starts.
void extend(std::vector<HeardStretch>& stretches, int song, std::int64_t frame, std::int64_t songFrame,
            bool follows) {
    if (!stretches.empty() && stretches.back().endFrame == frame && stretches.back().song == song &&
        follows) {
        stretches.back().endFrame = frame + 1;
        return;
    }
    stretches.push_back(HeardStretch{song, frame, frame + 1, songFrame});
}

} // namespace

void writeCounterSong(const std::string& fileName, int song, std::int64_t frames) {
    std::vector<short> samples;
    for (std::int64_t n = 0; n < frames; ++n) {
        // Frame 5 of song 1 has index 4194309: its low 14 bits are 5 and the next 14 are 256, so
        // left is 6 and right is 257.
        const std::int64_t index = (std::int64_t{song} << SongShift) + n;
        samples.push_back(static_cast<short>((index & 16383) + 1));
        samples.push_back(static_cast<short>(((index >> 14) & 16383) + 1));
    }
    writeShortSamples(fileName, samples);
}

void writeLevelSong(const std::string& fileName, int song, std::int64_t frames) {
    writeShortSamples(fileName, std::vector<short>(static_cast<std::size_t>(2 * frames),
                                                   static_cast<short>(LevelStep * (song + 1))));
}

std::vector<HeardStretch> counterStretches(const std::vector<std::int16_t>& samples) {
    std::vector<HeardStretch> stretches;
    // No index is negative, so after -2 no frame counts as a continuation; -1 would let index 0
    // pass for one.
    std::int64_t lastIndex = -2;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const int left = samples[i];
        const int right = samples[i + 1];
        const auto frame = static_cast<std::int64_t>(i / 2);
        if (left <= 0 || right <= 0 || left > 16384 || right > 16384) {
            lastIndex = -2;
            continue;
        }
        // Undoes the writer's split: left 6 and right 257 give 256 << 14 | 5 = 4194309, which is
        // song 1, frame 5.
        const std::int64_t index = std::int64_t{right - 1} << 14 | (left - 1);
        const int song = static_cast<int>(index >> SongShift);
        const std::int64_t songFrame = index & ((std::int64_t{1} << SongShift) - 1);
        // A repeated frame has the same index as the last one and a lost frame makes it jump;
        // either starts a new stretch, though the recording itself has no hole there.
        extend(stretches, song, frame, songFrame, index == lastIndex + 1);
        lastIndex = index;
    }
    return stretches;
}

std::vector<HeardStretch> levelStretches(const std::vector<std::int16_t>& samples) {
    std::vector<HeardStretch> stretches;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const int level = (samples[i] + samples[i + 1]) / 2;
        // Rounds to the nearest level: 11800 gives (11800 + 3000) / 6000 - 1 = 1, and is 200 off
        // that song's 12000. Silence gives 3000 / 6000 - 1 = -1 and is skipped.
        const int song = (level + LevelStep / 2) / LevelStep - 1;
        if (song < 0 || std::abs(level - LevelStep * (song + 1)) > LevelTolerance)
            continue;
        const auto frame = static_cast<std::int64_t>(i / 2);
        // Level songs carry no frame numbers, so only skipped frames or a change of song split a
        // stretch.
        extend(stretches, song, frame, 0, true);
    }
    // Done after the scan, because every stretch starts out one frame long.
    std::erase_if(stretches, [](const HeardStretch& s) { return s.frames() < LevelEdgeFrames; });
    return stretches;
}

namespace {

// Each recording's stretches of one song: its span in the recording and the frames heard in it.
struct Span {
    std::int64_t first = -1;
    std::int64_t end = -1;
    std::int64_t heard = 0;
    // Stretches 100 to 200 and 250 to 300 give 300 - 100 - 150 = 50. A song that was not found
    // also gives 0, so `first` has to be tested before two spans are compared.
    std::int64_t lost() const { return end - first - heard; }
};

Span spanOf(const std::vector<HeardStretch>& stretches, int song) {
    Span span;
    for (const HeardStretch& stretch : stretches) {
        if (stretch.song != song)
            continue;
        span.first = span.first < 0 ? stretch.firstFrame : span.first;
        // Stretches come in the order of the recording, so the last one of the song sets its end.
        span.end = stretch.endFrame;
        span.heard += stretch.frames();
    }
    return span;
}

// The song's own frames that any recording holds, as merged intervals; returns their count.
std::int64_t songFramesHeard(const std::vector<std::vector<HeardStretch>>& all, int song, std::int64_t& first,
                             std::int64_t& end) {
    std::vector<std::pair<std::int64_t, std::int64_t>> parts;
    for (const auto& stretches : all)
        for (const HeardStretch& stretch : stretches)
            if (stretch.song == song)
                parts.emplace_back(stretch.firstSongFrame, stretch.firstSongFrame + stretch.frames());
    // Sorted by start, so that one pass counts overlapping parts once: 0 to 100 and 50 to 150 give
    // 100 + 50 = 150.
    std::sort(parts.begin(), parts.end());
    std::int64_t heard = 0;
    std::int64_t reached = -1;
    first = parts.empty() ? 0 : parts.front().first;
    for (const auto& [from, to] : parts) {
        heard += std::max<std::int64_t>(0, to - std::max(from, reached));
        reached = std::max(reached, to);
    }
    end = reached;
    return heard;
}

} // namespace

Hearing hear(const std::vector<std::vector<std::int16_t>>& recordings, bool counterSongs) {
    std::vector<std::vector<HeardStretch>> all;
    // The highest song number heard, plus one. A song missing below it still gets an entry, with
    // `found` false, so that songs[k] is song k.
    int songs = 0;
    for (const auto& samples : recordings) {
        all.push_back(counterSongs ? counterStretches(samples) : levelStretches(samples));
        for (const HeardStretch& stretch : all.back())
            songs = std::max(songs, stretch.song + 1);
    }
    Hearing hearing;
    std::vector<std::vector<Span>> spans(all.size());
    for (int song = 0; song < songs; ++song) {
        HeardSong heard{song};
        std::size_t best = 0;
        for (std::size_t r = 0; r < all.size(); ++r) {
            spans[r].push_back(spanOf(all[r], song));
            // Prefers the recording that has the song with the fewest frames lost; on a tie the
            // earlier one stays. `best` never exceeds r, so its span of this song has already been
            // added.
            if (spans[r].back().first >= 0 &&
                (spans[best].back().first < 0 || spans[r].back().lost() < spans[best].back().lost()))
                best = r;
        }
        const Span& span = spans[best].back();
        heard.found = span.first >= 0;
        heard.firstFrame = span.first;
        heard.endFrame = span.end;
        if (counterSongs) {
            std::int64_t end = 0;
            const std::int64_t frames = songFramesHeard(all, song, heard.firstSongFrame, end);
            // Counted between the first and last frames heard, so a song cut off at its end shows
            // as a smaller `frames`, not as lost frames.
            heard.frames = end - heard.firstSongFrame;
            heard.lostFrames = heard.frames - frames;
            // A recorder that lost a block lacks its frames, so what the best one holds between the song's
            // frames was in the sink.
            heard.insertedFrames = span.lost();
        } else {
            heard.frames = span.end - span.first;
            heard.lostFrames = span.lost();
        }
        hearing.songs.push_back(heard);
    }
    for (int song = 1; song < songs; ++song) {
        // Stays -1 when no single recording holds both songs. Both spans must come from the same
        // recording, since frame positions in different recordings need not line up.
        std::int64_t pause = -1;
        for (const auto& recording : spans) {
            const Span& before = recording[static_cast<std::size_t>(song - 1)];
            const Span& after = recording[static_cast<std::size_t>(song)];
            if (before.first >= 0 && after.first >= 0 && (pause < 0 || after.first - before.end < pause))
                pause = after.first - before.end;
        }
        hearing.pauses.push_back(pause);
    }
    return hearing;
}
