#pragma once

#include "app/form_main.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "toolkit/clock.h"

#include <memory>
#include <string>
#include <vector>

class AudioOutput;

// The main window as the program runs it: the program's own sound output (the one it chooses, unless a
// benchmark names one) and the steady clock, its song list the .wav files of a directory (added through
// AddAll, so in the order of their names). Only the message boxes and the file dialogs are scripted.
struct RealPlayer {
    explicit RealPlayer(const std::string& songDirectory);
    RealPlayer(const std::string& songDirectory, std::unique_ptr<AudioOutput> output);
    ~RealPlayer();

    // Plays the list from row 0 until it ends by itself; false when it did not within the time given, or
    // a box was shown. The event loop runs as the program's does, waking for each notice as it comes.
    bool playThrough(int timeoutMs);
    // The same, with `pausesMs[k]` typed into the interval while song k sounds (before Play for song 0), so
    // that pause k follows song k. Each song must sound for more than a second after it starts, for the
    // interval to be read before its end.
    bool playThroughWithPauses(const std::vector<int>& pausesMs, int timeoutMs);

    ScriptedBoxes boxes;
    ScriptedDialogs dialogs;
    std::unique_ptr<AudioOutput> output;
    SteadyClock clock;
    std::unique_ptr<TFormMain> form;
};
