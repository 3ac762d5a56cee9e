#pragma once

#include "support/form_fixture.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// A form whose song list holds generated songs, added through the browser's AddAll; sound passes only when
// the test lets it.
struct PlaybackFixture : FormFixture {
    explicit PlaybackFixture(std::vector<std::int64_t> lengthsMs = {3000, 3000, 3000, 3000, 3000});

    std::string song(int row) const { return dir.file("song" + std::to_string(row) + ".wav"); }
    void select(int row);
    // Lets the current sound end and handles the notices that follow.
    void playToEnd();
    void advance(std::int64_t milliseconds);
    // One tick of the position timer.
    void tick();
    void setInterval(const std::string& text);

    TempDir dir;
};

// The playback controls, compared as a whole against the states of the playback table.
struct Controls {
    bool play, pause;
    std::string pauseCaption;
    bool stop, next, minus, plus, testPlay, newList, openList, timer;
    MediaMode mode;
    bool operator==(const Controls&) const = default;
};
Controls controlsOf(const TFormMain& form);
void PrintTo(const Controls& controls, std::ostream* out);

namespace state {
extern const Controls startUp, playing, paused, waiting, afterStop, afterLastSong, afterNextOnLastRow;
}
