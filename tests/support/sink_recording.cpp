/*
 * Writes songs whose samples tell which song they belong to, and turns recordings of a sink back
 * into what was heard of each song. A recording is first cut into stretches, by counter or by
 * level. For each song, spanOf() then sums one recording's stretches and adds their song frames to
 * a Coverage that the recordings share. From these sums hear() derives one entry per song and the
 * pauses between neighbours, so a frame that one recorder missed is filled in from another. The
 * writing and reading halves depend on the same constants and must change together.
 */
#include "support/sink_recording.h"

#include "support/wav_writer.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Each song has 2^22 = 4194304 numbers to itself, about 95 s at 44.1 kHz; a longer song would run
// into the numbers of the next. The 28 bits leave room for songs 0 to 63.
constexpr int SongShift = 22;
// Song 0 sounds at 6000 and song 4 at 30000; song 5 would need 36000, which a 16-bit sample cannot
// hold.
constexpr int LevelStep = 6000;
// A resampled level rings at its edges; a sample this far from the song's level belongs to no song, and
// the few frames of one level that an edge passes through are no stretch of it.
constexpr int LevelTolerance = 1500;
constexpr std::int64_t LevelEdgeFrames = 64;

// Lengthens the last stretch by one frame when the frame adjoins it in the recording, is of the
// same song and `follows` in the caller's judgement; otherwise a new stretch begins here.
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

void appendCounterFrames(std::vector<std::int16_t>& samples, int song, std::int64_t from, std::int64_t to) {
    for (std::int64_t n = from; n < to; ++n) {
        // Frame 20000 of song 1 has index 4194304 + 20000 = 4214304, written as left 3617 and
        // right 258. Adding one keeps both channels within 1 to 16384, never zero.
        const std::int64_t index = (std::int64_t{song} << SongShift) + n;
        samples.push_back(static_cast<std::int16_t>((index & 16383) + 1));
        samples.push_back(static_cast<std::int16_t>(((index >> 14) & 16383) + 1));
    }
}

void writeCounterSong(const std::string& fileName, int song, std::int64_t frames) {
    std::vector<std::int16_t> samples;
    appendCounterFrames(samples, song, 0, frames);
    writeShortSamples(fileName, samples);
}

void writeLevelSong(const std::string& fileName, int song, std::int64_t frames) {
    writeShortSamples(fileName, std::vector<short>(static_cast<std::size_t>(2 * frames),
                                                   static_cast<short>(LevelStep * (song + 1))));
}

std::vector<HeardStretch> counterStretches(const std::vector<std::int16_t>& samples) {
    std::vector<HeardStretch> stretches;
    // No index is -1, so after -2 no frame can pass for the successor of an earlier one.
    std::int64_t lastIndex = -2;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const int left = samples[i];
        const int right = samples[i + 1];
        const auto frame = static_cast<std::int64_t>(i / 2);
        if (left <= 0 || right <= 0 || left > 16384 || right > 16384) {
            lastIndex = -2;
            continue;
        }
        // The inverse of appendCounterFrames(): left 3617 and right 258 give 257 * 16384 + 3616 =
        // 4214304, which is song 1, frame 20000.
        const std::int64_t index = std::int64_t{right - 1} << 14 | (left - 1);
        const int song = static_cast<int>(index >> SongShift);
        const std::int64_t songFrame = index & ((std::int64_t{1} << SongShift) - 1);
        extend(stretches, song, frame, songFrame, index == lastIndex + 1);
        lastIndex = index;
    }
    return stretches;
}

std::vector<HeardStretch> levelStretches(const std::vector<std::int16_t>& samples) {
    std::vector<HeardStretch> stretches;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const int level = (samples[i] + samples[i + 1]) / 2;
        // Rounds to the nearest level: 11000 gives 14000 / 6000 - 1 = song 1, and is 1000 from its
        // 12000, so it counts. 9000 also gives song 1 but is 3000 away and is dropped. Silence and
        // negative levels give -1.
        const int song = (level + LevelStep / 2) / LevelStep - 1;
        if (song < 0 || std::abs(level - LevelStep * (song + 1)) > LevelTolerance)
            continue;
        const auto frame = static_cast<std::int64_t>(i / 2);
        // A level tells no position within the song, so the song frame is always 0 and only a gap
        // in the recording or another song ends a stretch.
        extend(stretches, song, frame, 0, true);
    }
    // A rise from silence to song 1's 12000 passes 4500 to 7500, which reads as song 0 for a few
    // frames; without this, song 0 would seem to be heard there.
    std::erase_if(stretches, [](const HeardStretch& s) { return s.frames() < LevelEdgeFrames; });
    return stretches;
}

std::size_t lateCycleBreaks(const std::vector<HeardStretch>& stretches) {
    std::size_t breaks = 0;
    for (std::size_t next = 1; next < stretches.size(); ++next) {
        const HeardStretch& before = stretches[next - 1];
        const HeardStretch& after = stretches[next];
        const std::int64_t silence = after.firstFrame - before.endFrame;
        // A stretch over recording frames 1000 to 5000 that began at song frame 0 must be followed
        // by song frame 4000; if that comes at 6024, the silence is 1024 and counts. Level
        // stretches all begin at song frame 0, so none of their breaks count.
        if (after.song == before.song && after.firstSongFrame == before.firstSongFrame + before.frames() &&
            silence > 0 && silence <= PipeWireMaxQuantumFrames)
            ++breaks;
    }
    return breaks;
}

namespace {

// A fade changes the frames' values, and a changed frame can read as some other frame of a song: a run this
// short is other sound, not the song.
constexpr std::int64_t ChangedRunFrames = 32;

// Song frames as disjoint intervals, in order.
class Coverage {
public:
    // How many of the frames [from, to) are in.
    std::int64_t within(std::int64_t from, std::int64_t to) const {
        std::int64_t count = 0;
        // The parts are disjoint, so no frame is counted twice; a part outside the range gives a
        // negative overlap, which is taken as 0.
        for (const auto& [first, end] : m_parts)
            count += std::max<std::int64_t>(0, std::min(end, to) - std::max(first, from));
        return count;
    }
    void add(std::int64_t from, std::int64_t to) {
        m_parts.emplace_back(from, to);
        std::sort(m_parts.begin(), m_parts.end());
        std::vector<std::pair<std::int64_t, std::int64_t>> merged;
        for (const auto& part : m_parts) {
            // Parts that only touch are joined too: [0, 100) and [100, 150) become [0, 150). The
            // larger end is kept because a part may lie wholly within the one before it.
            if (!merged.empty() && part.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, part.second);
            else
                merged.push_back(part);
        }
        m_parts = std::move(merged);
    }
    bool empty() const { return m_parts.empty(); }
    // first(), end() and count() need at least one part; hear() asks for them only once some
    // recording has the song.
    std::int64_t first() const { return m_parts.front().first; }
    std::int64_t end() const { return m_parts.back().second; }
    std::int64_t count() const { return within(first(), end()); }

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> m_parts;
};

// One recording's hearing of one song: its span in the recording, the frames heard in it, and (counter
// songs) the song's frames it heard again or after a later one.
struct Span {
    std::int64_t first = -1;
    std::int64_t end = -1;
    std::int64_t heard = 0;
    std::int64_t repeated = 0;
    std::int64_t outOfOrder = 0;
    bool found() const { return first >= 0; }
    std::int64_t between() const { return end - first - heard; }
};

// `own` holds what this recording has heard so far, for its repeats and swaps; `songFrames`
// gathers the frames of all recordings of the song. Stretches passed over as too short are not
// heard, so inside the span they count towards between().
Span spanOf(const std::vector<HeardStretch>& stretches, int song, Coverage& songFrames) {
    Span span;
    Coverage own;
    std::int64_t reached = 0;
    for (const HeardStretch& stretch : stretches) {
        if (stretch.song != song || stretch.frames() < ChangedRunFrames)
            continue;
        span.first = span.first < 0 ? stretch.firstFrame : span.first;
        span.end = stretch.endFrame;
        span.heard += stretch.frames();
        const std::int64_t from = stretch.firstSongFrame;
        const std::int64_t to = from + stretch.frames();
        // Splits the stretch at the furthest song frame reached. With [0, 200) and [400, 500)
        // heard, a stretch [300, 600) has `behind` 500: 100 frames are repeated, 500 - 300 - 100 =
        // 100 come late for the first time, and the last 100 are new. `own` must be asked before
        // the stretch is added to it.
        const std::int64_t behind = std::clamp(reached, from, to);
        span.repeated += own.within(from, to);
        span.outOfOrder += behind - from - own.within(from, behind);
        own.add(from, to);
        songFrames.add(from, to);
        reached = std::max(reached, to);
    }
    return span;
}

} // namespace

std::int64_t HeardSong::framesNotAsWritten(std::int64_t songFrames) const {
    if (!found)
        return songFrames;
    const std::int64_t end = firstSongFrame + frames;
    // `firstSongFrame` is itself the number of frames missing at the start. For a song of 1000
    // heard from 10 to 990 with 5 lost, the sum is 10 + 10 + 5 = 25; frames beyond the written
    // length count as well.
    return firstSongFrame + std::max<std::int64_t>(0, songFrames - end) +
           std::max<std::int64_t>(0, end - songFrames) + lostFrames + insertedFrames + repeatedFrames +
           outOfOrderFrames;
}

Hearing hear(const std::vector<std::vector<std::int16_t>>& recordings, bool counterSongs) {
    std::vector<std::vector<HeardStretch>> all;
    int songs = 0;
    for (const auto& samples : recordings) {
        all.push_back(counterSongs ? counterStretches(samples) : levelStretches(samples));
        // The list reaches up to the highest song heard: an unheard song below it gets an entry
        // with `found` false, one above it gets none.
        for (const HeardStretch& stretch : all.back())
            songs = std::max(songs, stretch.song + 1);
    }
    Hearing hearing;
    std::vector<std::vector<Span>> spans(all.size());
    for (int song = 0; song < songs; ++song) {
        HeardSong heard{song};
        Coverage songFrames;
        const Span* best = nullptr;
        for (std::size_t r = 0; r < all.size(); ++r) {
            // A span is stored even when the song was not found, so that spans[r][song] stays the
            // right index for the pauses below. Each inner vector grows once per song, so `best`
            // stays valid until the next song resets it.
            const Span& span = spans[r].emplace_back(spanOf(all[r], song, songFrames));
            if (!span.found())
                continue;
            if (best == nullptr || span.between() < best->between())
                best = &span;
            heard.insertedFrames = std::max(heard.insertedFrames, span.between());
            heard.repeatedFrames = std::max(heard.repeatedFrames, span.repeated);
            heard.outOfOrderFrames = std::max(heard.outOfOrderFrames, span.outOfOrder);
        }
        heard.found = best != nullptr;
        if (!heard.found) {
            hearing.songs.push_back(heard);
            continue;
        }
        heard.firstFrame = best->first;
        heard.endFrame = best->end;
        if (counterSongs) {
            heard.firstSongFrame = songFrames.first();
            heard.frames = songFrames.end() - songFrames.first();
            // Judged on the pooled frames: if one recorder lacks 500 to 600 and another has them,
            // nothing is lost.
            heard.lostFrames = heard.frames - songFrames.count();
        } else {
            // Without positions the recorders cannot fill each other's gaps, so the recording with
            // the fewest foreign frames stands for the song. Its repeats are meaningless, since
            // each stretch claims to begin at song frame 0, and are cleared.
            heard.frames = best->end - best->first;
            heard.lostFrames = best->between();
            heard.insertedFrames = heard.repeatedFrames = heard.outOfOrderFrames = 0;
        }
        hearing.songs.push_back(heard);
    }
    for (int song = 1; song < songs; ++song) {
        // Stays -1 when no single recording holds both songs; positions in different recordings
        // are not comparable.
        std::int64_t pause = -1;
        for (const auto& recording : spans) {
            const Span& before = recording[static_cast<std::size_t>(song - 1)];
            const Span& after = recording[static_cast<std::size_t>(song)];
            if (before.found() && after.found() && (pause < 0 || after.first - before.end < pause))
                pause = after.first - before.end;
        }
        hearing.pauses.push_back(pause);
    }
    return hearing;
}

std::string describe(const HeardSong& song) {
    if (!song.found)
        return "song " + std::to_string(song.song) + " not heard";
    return "song " + std::to_string(song.song) + " from frame " + std::to_string(song.firstSongFrame) + ", " +
           std::to_string(song.frames) + " frames, " + std::to_string(song.lostFrames) + " lost, " +
           std::to_string(song.insertedFrames) + " inserted, " + std::to_string(song.repeatedFrames) +
           " repeated, " + std::to_string(song.outOfOrderFrames) + " out of order";
}

std::string describe(const Hearing& heard) {
    std::string text;
    for (const HeardSong& song : heard.songs)
        text += describe(song) + "; ";
    for (const std::int64_t pause : heard.pauses)
        text += "pause " + std::to_string(pause) + "; ";
    return text;
}
