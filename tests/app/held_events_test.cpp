#include "support/form_fixture.h"
#include "toolkit/list_box.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A handler that holds the event thread, with the events that arrive meanwhile: they run after it, in
// their order, each seeing what the handlers before it left; a failing one shows its message and the
// rest still run.
TEST(HeldEvents, HandlersArrivingWhileOneHoldsTheThreadRunAfterItInOrder) {
    FormFixture f;
    std::vector<std::string> steps;
    f.form->Dispatch([&] {
        const auto held = f.form->holdEvents();
        f.form->Dispatch([&] { steps.push_back("click sees " + std::to_string(steps.size())); });
        f.form->Dispatch([&] { f.form->ListSong->Row(7); }); // fails: the list has no row 7
        f.form->whenFree([&] { steps.push_back("remote command"); });
        f.form->Dispatch([&] { steps.push_back("notice"); });
        steps.push_back("wait over");
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"wait over", "click sees 1", "remote command", "notice"}));
    EXPECT_EQ(f.boxes.texts("error"), std::vector<std::string>{"List index out of bounds (7)"});
}

// A held handler that itself holds the thread holds what comes meanwhile behind the ones already held.
TEST(HeldEvents, AReplayedHandlerThatHoldsKeepsTheOrder) {
    FormFixture f;
    std::vector<std::string> steps;
    f.form->Dispatch([&] {
        const auto held = f.form->holdEvents();
        f.form->Dispatch([&] {
            const auto heldAgain = f.form->holdEvents();
            f.form->Dispatch([&] { steps.push_back("third"); });
            steps.push_back("first");
        });
        f.form->Dispatch([&] { steps.push_back("second"); });
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"first", "second", "third"}));
}

// The ticks of a timer do not pile up behind a long handler: the held one stands for the later ones.
TEST(HeldEvents, HeldTicksOfOneTimerRunOnce) {
    FormFixture f;
    std::vector<std::string> steps;
    const int timer = 0;
    const int otherTimer = 0;
    f.form->Dispatch([&] {
        const auto held = f.form->holdEvents();
        for (int tick = 0; tick < 3; ++tick) {
            f.form->Dispatch([&, tick] { steps.push_back("tick " + std::to_string(tick)); }, &timer);
            f.form->Dispatch([&, tick] { steps.push_back("other " + std::to_string(tick)); }, &otherTimer);
        }
        f.form->Dispatch([&] { steps.push_back("click"); });
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"tick 0", "other 0", "click"}));
}

// Without a handler that holds the thread, everything runs at once, also inside another handler (a tick
// while a box is open).
TEST(HeldEvents, NothingIsHeldWhileNoHandlerHoldsTheThread) {
    FormFixture f;
    std::vector<std::string> steps;
    f.form->Dispatch([&] {
        f.form->Dispatch([&] { steps.push_back("inner"); });
        f.form->whenFree([&] { steps.push_back("command"); });
        steps.push_back("outer");
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"inner", "command", "outer"}));
}

} // namespace
