#include "desktop/sleep_inhibitor.h"
#include "portal_recorder.h"
#include "remote_fixture.h"
#include "support/event_loop.h"
#include "toolkit/file_list_box.h"

#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// In the recorder's format: an empty window between the quotes, the flags, then the reason.
const std::string Inhibit = "Inhibit '' 4 Playing a song list";

struct InhibitFixture : RemoteFixture {
    explicit InhibitFixture(bool silentPortal = false)
        : portal(bus, silentPortal), inhibitor(std::make_unique<SleepInhibitor>(*form, connection)) {}

    // Handles events until the portal has seen `count` calls (two seconds at most), then QuietMs longer or
    // until one more call comes, so that a call too many shows as well as one missing, also after a step
    // that is to make no call.
    std::vector<std::string> callsOnceSettled(std::size_t count) {
        waitFor([&] { return portal.calls.size() >= count; });
        runEventLoopUntil([&] { return portal.calls.size() > count; }, QuietMs);
        return portal.calls;
    }

    static constexpr int QuietMs = 300;

    // Declared before the inhibitor and so destroyed after it: the portal is still there when the
    // inhibitor goes.
    PortalRecorder portal;
    std::unique_ptr<SleepInhibitor> inhibitor;
};

using Step = std::function<void(InhibitFixture&)>;

Step press(QPushButton* TFormMain::*button) {
    return [button](InhibitFixture& f) { ((*f.form).*button)->click(); };
}
// Only the sound that plays ends: the cued next song sounds in a later step.
void endOfSong(InhibitFixture& f) {
    f.playToEnd();
}
Step previewFirstCandidate() {
    return [](InhibitFixture& f) {
        f.form->FileList->setCurrentRow(0);
        f.form->ButtonTestPlay->click();
    };
}
void loseOutput(InhibitFixture& f) {
    f.audio.lose("the sound server went away");
}
void exitProgram(InhibitFixture& f) {
    f.inhibitor.reset();
}

// Each case plays through the real buttons; after each step the portal has seen the calls given and no
// more, and after the last step no call follows.
TEST(SleepInhibit, HeldWhileSoundPlaysAndClosedWhenItEnds) {
    struct Case {
        const char* name;
        std::vector<std::pair<Step, std::vector<std::string>>> steps;
    };
    const Case cases[] = {
        {"Play, then Stop",
         {{press(&TFormMain::ButtonPlay), {Inhibit}}, {press(&TFormMain::ButtonStop), {Inhibit, "Close 1"}}}},
        {"the list plays to its end, the waits between songs included",
         {{press(&TFormMain::ButtonPlay), {Inhibit}},
          {endOfSong, {Inhibit}},
          {endOfSong, {Inhibit}},
          {endOfSong, {Inhibit, "Close 1"}}}},
        {"Next on the last row",
         {{press(&TFormMain::ButtonPlay), {Inhibit}},
          {press(&TFormMain::ButtonNext), {Inhibit}},
          {press(&TFormMain::ButtonNext), {Inhibit}},
          {press(&TFormMain::ButtonNext), {Inhibit, "Close 1"}}}},
        {"paused, then resumed",
         {{press(&TFormMain::ButtonPlay), {Inhibit}},
          {press(&TFormMain::ButtonPause), {Inhibit, "Close 1"}},
          {press(&TFormMain::ButtonPause), {Inhibit, "Close 1", Inhibit}}}},
        {"the sound output fails",
         {{press(&TFormMain::ButtonPlay), {Inhibit}}, {loseOutput, {Inhibit, "Close 1"}}}},
        {"the program exits while it plays",
         {{press(&TFormMain::ButtonPlay), {Inhibit}}, {exitProgram, {Inhibit, "Close 1"}}}},
        {"a preview plays to its end",
         {{previewFirstCandidate(), {Inhibit}}, {endOfSong, {Inhibit, "Close 1"}}}},
        {"a preview is stopped",
         {{previewFirstCandidate(), {Inhibit}}, {previewFirstCandidate(), {Inhibit, "Close 1"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InhibitFixture f;
        for (const auto& [step, calls] : c.steps) {
            step(f);
            EXPECT_EQ(f.callsOnceSettled(calls.size()), calls);
        }
    }
}

// A portal that is slow to answer holds nothing up, and its request is closed before its answer comes.
TEST(SleepInhibit, ARequestNotAnsweredYetIsClosedWhenTheSoundEnds) {
    InhibitFixture f(true);
    f.form->ButtonPlay->click();
    EXPECT_EQ(f.callsOnceSettled(1), std::vector<std::string>{Inhibit});
    f.form->ButtonStop->click();
    EXPECT_FALSE(f.form->ButtonStop->isEnabled());
    EXPECT_EQ(f.callsOnceSettled(2), (std::vector<std::string>{Inhibit, "Close 1"}));
}

// Without a portal on the bus the list plays and stops as before, and nothing is shown.
TEST(SleepInhibit, WithoutAPortalNothingFails) {
    RemoteFixture f;
    SleepInhibitor inhibitor(*f.form, f.connection);
    f.form->ButtonPlay->click();
    f.advance(1000);
    f.form->ButtonStop->click();
    // Moves no sound, but handles the events still pending after the Stop.
    f.advance(0);
    EXPECT_FALSE(f.form->ButtonStop->isEnabled());
    EXPECT_TRUE(f.boxes.calls.empty());
}

} // namespace
