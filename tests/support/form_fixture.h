#pragma once

#include "app/form_main.h"
#include "support/manual_audio.h"
#include "support/manual_clock.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"

#include <memory>

// A main window on scripted services, shown on the offscreen platform. Create() is not run, so a test
// decides whether the creation handler runs.
struct FormFixture {
    // `readLength` stands in for Count's reading of lengths ahead, where a test needs it to.
    explicit FormFixture(LengthReader readLength = readSongLength);
    ~FormFixture();

    ScriptedBoxes boxes;
    ScriptedDialogs dialogs;
    ManualAudio audio;
    ManualClock clock;
    std::unique_ptr<TFormMain> form;

    // Handles the events queued so far (queued notices among them).
    static void processEvents();
};
