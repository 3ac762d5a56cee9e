#include "program_on_x.h"
#include "side_by_side.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

// The built program on Xvfb plays a list of two songs with a wait of 8 s between them. While the first song
// plays, the user opens File > Save SongList from the keyboard; the song ends with the dialog open, and 2 s
// into the wait the user presses Escape on it. The keys are real X input (XTEST), as a keyboard gives it.
// The figure is the time from the key to the dialog unmapped; an answer held until the wait ends shows as
// its true time. Beside it, the same dialog answered the same way once the list has ended.
namespace {

using namespace program_on_x;

constexpr ProgramOnX::Setup List{1500, 300, 8000};
constexpr int AnswerIntoTheWaitMs = 2000;
// Keysyms of the keys pressed.
constexpr xcb_keysym_t AltKey = 0xffe9, EscapeKey = 0xff1b, FKey = 0x66, SKey = 0x73;

xcb_keycode_t keycodeOf(xcb_connection_t* x, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(x);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        x, xcb_get_keyboard_mapping(x, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    if (mapping == nullptr)
        fail("no keyboard mapping");
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perKeycode = mapping->keysyms_per_keycode;
    int found = -1;
    for (int i = 0; i < count * perKeycode && found < 0; ++i)
        if (keysyms[i] == keysym)
            found = setup->min_keycode + i / perKeycode;
    std::free(mapping);
    if (found < 0)
        fail("no key gives keysym " + std::to_string(keysym));
    return static_cast<xcb_keycode_t>(found);
}

void key(xcb_connection_t* x, xcb_keysym_t keysym, std::uint8_t type) {
    xcb_test_fake_input(x, type, keycodeOf(x, keysym), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
}

// Presses and releases a key, with Alt held when asked.
void typeKey(xcb_connection_t* x, xcb_keysym_t keysym, bool withAlt = false) {
    if (withAlt)
        key(x, AltKey, XCB_KEY_PRESS);
    key(x, keysym, XCB_KEY_PRESS);
    key(x, keysym, XCB_KEY_RELEASE);
    if (withAlt)
        key(x, AltKey, XCB_KEY_RELEASE);
    xcb_flush(x);
}

// Gives a window the keyboard, as a window manager does when it maps one.
void focus(xcb_connection_t* x, xcb_window_t window) {
    xcb_set_input_focus(x, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(x);
}

// Opens File > Save SongList through the menu's mnemonics; the dialog's window once it is mapped.
xcb_window_t openSaveDialog(ProgramOnX& program) {
    focus(program.x, program.window);
    typeKey(program.x, FKey, true);
    typeKey(program.x, SKey);
    xcb_window_t dialog = XCB_WINDOW_NONE;
    if (!waitUntil(5000, [&] {
            for (const TopLevel& top : viewableTopLevelsOf(program.x, program.root, program.pid()))
                if (!top.overrideRedirect && top.window != program.window)
                    dialog = top.window;
            return dialog != XCB_WINDOW_NONE;
        }))
        fail("the save dialog did not open");
    focus(program.x, dialog);
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(program.x, dialog, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(program.x);
    return dialog;
}

// Presses Escape on the dialog; the time until it is unmapped, in ms.
double cancelAndTime(xcb_connection_t* x, xcb_window_t dialog) {
    const auto pressed = Stopwatch::now();
    typeKey(x, EscapeKey);
    if (!awaitEvent(x, AnswerLimitMs, [&](const xcb_generic_event_t& event) {
            return (event.response_type & 0x7f) == XCB_UNMAP_NOTIFY &&
                   reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == dialog;
        }))
        fail("the dialog did not close");
    return msSince(pressed);
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    ProgramOnX program(List);

    const auto played = program.play();
    const xcb_window_t dialog = openSaveDialog(program);
    if (msSince(played) >= List.firstSongMs || !program.song().endsWith("/first.wav"))
        fail("the dialog opened only after the first song had ended");
    // The row after the wait is selected as the wait begins.
    if (!waitUntil(List.firstSongMs + 5000, [&] { return program.song().endsWith("/second.wav"); }))
        fail("the first song did not end");
    const auto waitBegan = Stopwatch::now();
    std::this_thread::sleep_until(waitBegan + std::chrono::milliseconds(AnswerIntoTheWaitMs));
    const double duringMs = cancelAndTime(program.x, dialog);
    if (!waitUntil(AnswerLimitMs, [&] { return program.status() == "Stopped"; }))
        fail("the list did not end");
    const double endedMs = msSince(waitBegan);
    if (endedMs < List.intervalMs)
        fail("the list ended " + std::to_string(endedMs) +
             " ms after the first song, inside the interval: " + "there was no wait");

    const xcb_window_t again = openSaveDialog(program);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double outsideMs = cancelAndTime(program.x, again);

    printFigure("box_answer_during_wait_ms", duringMs, "ms");
    printFigure("box_answer_outside_wait_ms", outsideMs, "ms");
    printFigure("box_answer_during_wait_vs_outside", duringMs / outsideMs, "ratio");
    return 0;
}
