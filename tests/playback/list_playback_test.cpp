/*
 * Plays song lists through the form's buttons and checks which row comes next, what the controls
 * show and how long the pause between songs lasts. Sound and clock move only when a test or the
 * wait moves them, so positions and pauses can be compared to the millisecond. A song's end
 * reaches the form as a notice, whose handler waits for the interval and then plays the next row.
 * Two row numbers matter throughout: the selected row, from which Next and Play go on, and
 * CurrentSong, from which the end of a song goes on.
 */
#include "playback/playback_fixture.h"
#include "support/scoped_current_directory.h"
#include "toolkit/list_box.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

using Action = std::function<void(PlaybackFixture&)>;

// This and the other plain functions have the signature of Action, so a table can list them by
// name; select and advance need an argument and return a closure that holds it.
void play(PlaybackFixture& f) {
    f.form->ButtonPlay->click();
}
void pause(PlaybackFixture& f) {
    f.form->ButtonPause->click();
}
void stop(PlaybackFixture& f) {
    f.form->ButtonStop->click();
}
void next(PlaybackFixture& f) {
    f.form->ButtonNext->click();
}
void end(PlaybackFixture& f) {
    f.playToEnd();
}
Action select(int row) {
    return [row](PlaybackFixture& f) { f.select(row); };
}
Action advance(std::int64_t ms) {
    return [ms](PlaybackFixture& f) { f.advance(ms); };
}
void tick(PlaybackFixture& f) {
    f.tick();
}

// As the program starts: the window built and its creation handler run (in a directory with no settings).
TEST(ListPlayback, StartsIdle) {
    TempDir dir;
    const ScopedCurrentDirectory started(dir.path());
    FormFixture f;
    f.form->Create();
    EXPECT_EQ(controlsOf(*f.form), state::startUp);
}

// Each case runs its actions through the real buttons on a list of five songs of three seconds.
TEST(ListPlayback, TransitionsOfThePlaybackTable) {
    struct Case {
        const char* name;
        std::vector<Action> actions;
        Controls state;
        int currentSong;
        int selected;
        int songOpen; // the row whose song MediaPlayer2 names; -1: none
        // Compared only where songOpen names a row, as is the file name.
        std::int32_t position;
        const char* label;
    };
    // The cases about a row clicked during play tell the two row numbers apart. Row 0 plays and
    // row 3 is clicked: Next goes to 3 + 1 = 4, while the end of the song goes to 0 + 1 = 1. In
    // the pause cases, time that passes while paused does not count: 300 ms played, 500 ms paused
    // and 200 ms played give position 500.
    const Case cases[] = {
        {"Play with no row selected starts at row 0", {play}, state::playing, 0, 0, 0, 0, "0:0"},
        {"Play starts at the selected row", {select(2), play}, state::playing, 2, 2, 2, 0, "0:0"},
        {"Pause pauses where the song is",
         {play, advance(300), pause, advance(500)},
         state::paused,
         0,
         0,
         0,
         300,
         "0:0"},
        {"Pause twice goes on from the same point",
         {play, advance(300), pause, advance(500), pause, advance(200)},
         state::playing,
         0,
         0,
         0,
         500,
         "0:0"},
        {"The end of a song plays the next row", {play, end}, state::playing, 1, 1, 1, 0, "0:0"},
        {"A resumed song still moves the list on",
         {play, pause, pause, end},
         state::playing,
         1,
         1,
         1,
         0,
         "0:0"},
        {"The end of the last row ends the list",
         {select(4), play, end},
         state::afterLastSong,
         4,
         4,
         -1,
         0,
         "0:0"},
        {"The whole list plays through once",
         {play, end, end, end, end, end},
         state::afterLastSong,
         4,
         4,
         -1,
         0,
         "0:0"},
        {"Next plays the row after the selected one", {play, next}, state::playing, 1, 1, 1, 0, "0:0"},
        {"Next while paused plays with the caption Pause",
         {play, pause, next},
         state::playing,
         1,
         1,
         1,
         0,
         "0:0"},
        {"Next goes on from a row clicked during play",
         {play, select(3), next},
         state::playing,
         4,
         4,
         4,
         0,
         "0:0"},
        {"The list goes on from the row last given, not the clicked one",
         {play, select(3), end},
         state::playing,
         1,
         1,
         1,
         0,
         "0:0"},
        {"Next on the last row ends", {select(4), play, next}, state::afterNextOnLastRow, 4, 4, -1, 0, "0:0"},
        {"Stop returns to idle", {play, advance(1600), tick, stop}, state::afterStop, 0, 0, -1, 0, "0:0"},
        {"Stop while paused", {play, pause, stop}, state::afterStop, 0, 0, -1, 0, "0:0"},
        {"Play during play starts the selected row over",
         {play, advance(600), select(2), play},
         state::playing,
         2,
         2,
         2,
         0,
         "0:0"},
        {"Play during a pause starts over with the caption Pause",
         {play, advance(600), pause, play},
         state::playing,
         0,
         0,
         0,
         0,
         "0:0"},
        {"Notices of cut songs change nothing",
         {play, next, stop, advance(5000)},
         state::afterStop,
         1,
         1,
         -1,
         0,
         "0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackFixture f;
        for (const Action& action : c.actions)
            action(f);
        // Handles notices still queued, such as those of songs cut short by Next or Stop, so that
        // a late one that moved the list would show in the checks below.
        f.processEvents();
        EXPECT_EQ(controlsOf(*f.form), c.state);
        EXPECT_EQ(f.form->CurrentSong, c.currentSong);
        EXPECT_EQ(f.form->ListSong->ItemIndex(), c.selected);
        EXPECT_EQ(f.form->ListTime->ItemIndex(), -1) << "no lengths were counted";
        if (c.songOpen >= 0) {
            EXPECT_EQ(f.form->MediaPlayer2.FileName, f.song(c.songOpen));
            EXPECT_EQ(f.form->MediaPlayer2.Position(), c.position);
        }
        EXPECT_EQ(f.form->LabelPosition->text().toStdString(), c.label);
        EXPECT_TRUE(f.boxes.calls.empty());
    }
}

// The tick at 2500 ms shows 0:2, and Next on the last row leaves it there. Stop differs: in the
// table it sets the label back to 0:0 after a tick at 1600 ms.
TEST(ListPlayback, ALabelShownBeforeNextOnTheLastRowStays) {
    PlaybackFixture f({1000, 5000});
    f.select(1);
    play(f);
    f.advance(2500);
    f.tick();
    next(f);
    EXPECT_EQ(controlsOf(*f.form), state::afterNextOnLastRow);
    EXPECT_EQ(f.form->LabelPosition->text(), "0:2");
}

TEST(ListPlayback, NextWithOneRowAndNoneSelectedEndsThePlayback) {
    PlaybackFixture f({1000});
    play(f);
    // The row after -1 would be row 0, which exists, yet Next ends the playback and does not play
    // that song again.
    f.select(-1);
    next(f);
    EXPECT_EQ(controlsOf(*f.form), state::afterNextOnLastRow);
    EXPECT_EQ(f.form->CurrentSong, 0);
}

TEST(ListPlayback, RowsDeletedDuringPlayDecideWhereTheListGoes) {
    PlaybackFixture f;
    f.select(3);
    play(f);
    // The higher row goes first, since deleting row 3 would move row 4 down to its place. Rows 0
    // to 2 remain, so there is no row 4 to go on to, and CurrentSong keeps 3 although that row is
    // gone.
    f.form->ListSong->Delete(4);
    f.form->ListSong->Delete(3);
    f.playToEnd();
    EXPECT_EQ(controlsOf(*f.form), state::afterLastSong);
    EXPECT_EQ(f.form->CurrentSong, 3);
}

TEST(ListPlayback, TheLengthListFollowsTheSelectionWhereItHasTheRow) {
    PlaybackFixture f;
    // Two lengths against five songs: row 1 exists in both lists, row 2 only in the song list. The
    // missing row must clear the selection without an error box.
    f.form->ListTime->Append("0:1");
    f.form->ListTime->Append("0:1");
    play(f);
    f.playToEnd();
    EXPECT_EQ(f.form->ListTime->ItemIndex(), 1);
    next(f); // ListTime has no row 2
    EXPECT_EQ(f.form->ListSong->ItemIndex(), 2);
    EXPECT_EQ(f.form->ListTime->ItemIndex(), -1);
    EXPECT_TRUE(f.boxes.calls.empty());
}

// The list may hold more rows than a 16-bit row number counts.
TEST(ListPlayback, RowsBeyondSixteenBitsPlayAndMoveOn) {
    PlaybackFixture f({3000, 3000});
    f.form->ListSong->BeginUpdate();
    // Rows 2 to 40,001 name the same two files in turn, so the long list needs no more songs on
    // disk.
    for (int row = 2; row < 40'002; ++row)
        f.form->ListSong->Append(f.song(row % 2));
    f.form->ListSong->EndUpdate();
    // A signed 16-bit number ends at 32,767 and would turn 40,000 into -25,536. Row 40,001 is the
    // last, so one move on is still possible.
    f.select(40'000);
    play(f);
    EXPECT_EQ(f.form->CurrentSong, 40'000);
    f.playToEnd();
    EXPECT_EQ(f.form->CurrentSong, 40'001);
    EXPECT_EQ(f.form->ListSong->ItemIndex(), 40'001);
    EXPECT_EQ(controlsOf(*f.form), state::playing);
    EXPECT_TRUE(f.boxes.calls.empty());
}

// Clicks made while the wait between two songs goes on are handled after it, in their order: Pause pauses
// song 1, which the handler opened and played, then Stop stops it; handled during the wait, Pause would find
// no song. The program's clock runs the event loop while it sleeps; one case's clock does so, the other's
// only queues the clicks. During the wait the next song is named, the device is closed and the position
// label keeps what it last showed.
TEST(ListPlayback, ClicksDuringTheWaitRunAfterItWithTheNextSongNamedAndTheDeviceClosed) {
    struct Case {
        const char* name;
        bool eventLoopRunsWhileSleeping;
    };
    for (const Case& c : {Case{"clicks queued during the wait", false},
                          Case{"clicks handled by the event loop during the wait", true}}) {
        SCOPED_TRACE(c.name);
        PlaybackFixture f({2500, 1000});
        f.setInterval("2000");
        play(f);
        f.advance(1600);
        f.tick();
        ASSERT_EQ(f.form->LabelPosition->text(), "0:1");
        ASSERT_TRUE(f.form->MediaPlayer2.IsOpen());
        // One entry for each time the clock sleeps, compared after the wait, since the hook may
        // run more than once.
        std::vector<Controls> seen;
        std::vector<bool> deviceOpen;
        bool clicked = false;
        f.clock.whileSleeping = [&] {
            seen.push_back(controlsOf(*f.form));
            deviceOpen.push_back(f.form->MediaPlayer2.IsOpen());
            EXPECT_EQ(f.form->MediaPlayer2.FileName, f.song(1));
            EXPECT_EQ(f.form->LabelPosition->text(), "0:1"); // the last shown
            // The exchange returns the old value, so the clicks are posted in the first sleep
            // only, however often the hook runs.
            if (!std::exchange(clicked, true)) {
                // A queued call is posted to the event loop and does not run here; posted events
                // keep their order, so Pause comes before Stop.
                QMetaObject::invokeMethod(f.form->ButtonPause, "click", Qt::QueuedConnection);
                QMetaObject::invokeMethod(f.form->ButtonStop, "click", Qt::QueuedConnection);
            }
            if (c.eventLoopRunsWhileSleeping)
                QCoreApplication::processEvents();
        };
        const std::int64_t before = f.clock.now;
        f.playToEnd();
        // Where the hook never ran the event loop, this makes sure that the clicks are delivered
        // before the checks.
        f.processEvents(); // clicks that were only queued
        ASSERT_FALSE(seen.empty()) << "no wait";
        // The expected vector takes its length from what was seen, so every snapshot must match
        // while their number stays free; the check above rules out an empty one.
        EXPECT_EQ(seen, std::vector<Controls>(seen.size(), state::waiting));
        EXPECT_EQ(deviceOpen, std::vector<bool>(deviceOpen.size(), false));
        EXPECT_GT(f.clock.now - before, 2000);
        EXPECT_LE(f.clock.now - before, 2001);
        // Stop ran last, and with no error box Pause must have found song 1 open.
        EXPECT_EQ(controlsOf(*f.form), state::afterStop);
        EXPECT_EQ(f.form->MediaPlayer2.FileName, f.song(1));
        EXPECT_EQ(f.form->CurrentSong, 1);
        EXPECT_TRUE(f.boxes.calls.empty());
    }
}

TEST(ListPlayback, TheIntervalIsReadWhenTheSongEndsAndBroughtIntoRange) {
    struct Case {
        const char* text;
        std::int64_t waitMs;
    };
    // Values above 10000 count as 10000 and negative ones as 0, also where the number does not fit
    // 32 bits. Text that is not a whole number, such as 1.5, a lone minus sign or nothing, counts
    // as 0.
    const Case cases[] = {{"0", 0},
                          {"500", 500},
                          {"2000", 2000},
                          {"10000", 10000},
                          {"12000", 10000},
                          {"99999999999", 10000},
                          {"-99999999999", 0},
                          {"-5", 0},
                          {"", 0},
                          {"1.5", 0},
                          {"-", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlaybackFixture f;
        // 777 is none of the expected waits, so an interval read when Play was clicked, and not at
        // the song's end, would fail the checks.
        f.setInterval("777");
        play(f);
        f.setInterval(c.text);
        const std::int64_t before = f.clock.now;
        f.playToEnd();
        // The pause lasted until the clock read later than the start plus the interval, and no longer; on
        // this clock, which moves only when slept on, a wait that spun would never end.
        EXPECT_GT(f.clock.now - before, c.waitMs);
        // Together with the check above this leaves exactly one value in whole milliseconds: the
        // text 12000 gives 10001, and 0 still gives 1.
        EXPECT_LE(f.clock.now - before, c.waitMs + 1);
        EXPECT_EQ(f.form->CurrentSong, 1);
        // The next song really sounds after the wait, and the one that ended no longer does.
        EXPECT_EQ(f.audio.sounding(), 1);
    }
}

} // namespace
