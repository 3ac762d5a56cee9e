/*
 * Pins down what a newly built form shows before the user does anything: captions, enabled states,
 * labels, the idle timer, the icon, the menu and the directory the browser stands in. The last
 * test calls the creation handler itself, with and without a settings file, and follows which
 * directory is recorded and which one the browser ends in.
 */
#include "app/app_icon.h"
#include "support/form_fixture.h"
#include "support/scoped_current_directory.h"
#include "support/temp_dir.h"
#include "toolkit/current_directory.h"
#include "toolkit/directory_list_box.h"
#include "toolkit/drive_combo_box.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/spin_edit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(InitialState, CaptionsAndEnabledStatesOfEveryCommand) {
    FormFixture f;
    TFormMain& w = *f.form;
    struct Row {
        QPushButton* button;
        const char* caption;
        bool enabled;
    };
    // Two buttons read "Play": ButtonTestPlay starts enabled, while ButtonPlay starts disabled
    // along with the other playback buttons. A failure trace that says "Play" can therefore mean
    // either of them.
    const Row rows[] = {
        {w.ButtonTestPlay, "Play", true}, {w.ButtonAdd, "Add", true},    {w.AddAll, "AddAll", true},
        {w.ButtonDelete, "Delete", true}, {w.ButtonUp, "Up", true},      {w.ButtonDown, "Down", true},
        {w.ButtonPlay, "Play", false},    {w.ButtonMinus, "-3", false},  {w.ButtonPlus, "+3", false},
        {w.ButtonPause, "Pause", false},  {w.ButtonStop, "Stop", false}, {w.ButtonNext, "Next", false},
        {w.ButtonCount, "Count", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(row.button->text().toStdString(), row.caption);
        EXPECT_EQ(row.button->isEnabled(), row.enabled);
    }
    EXPECT_EQ(w.LabelSongCount->text(), "0");
    EXPECT_EQ(w.LabelPosition->text(), "0:0");
    EXPECT_EQ(w.LabelSongList->text(), "SongList includes ");
    EXPECT_EQ(w.LabelInterval->text(), "Interval  (msec)");
    EXPECT_EQ(w.SpinInterval->Value(), 2000);
    // The interval is already set while the timer stands still, so starting it needs no further
    // setup.
    EXPECT_FALSE(w.TimerPositionDisplay->isActive());
    EXPECT_EQ(w.TimerPositionDisplay->interval(), 500);
    EXPECT_EQ(w.ListSong->Count(), 0);
    EXPECT_EQ(w.ListTime->Count(), 0);
    EXPECT_FALSE(w.MediaPlayer1.IsOpen());
    EXPECT_FALSE(w.MediaPlayer2.IsOpen());
    EXPECT_EQ(w.CurrentSong, 0);
    EXPECT_TRUE(w.SongListFile.empty());
    // The product name, one blank, then the credit with the year.
    EXPECT_TRUE(w.windowTitle().startsWith("Tunedeck "));
    // "Tunedeck " fills positions 0 to 8, so position 9 is the first character of the credit; a
    // blank there would mean two in a row.
    EXPECT_NE(w.windowTitle()[9], u' ');
    EXPECT_FALSE(w.windowTitle().contains("  "));
    EXPECT_TRUE(w.windowTitle().contains("1997"));
    EXPECT_EQ(w.windowIconText(), "Tunedeck") << "the label of the minimised window";
    EXPECT_EQ(w.DirectoryList->Directory(), currentDirectory());
    EXPECT_EQ(w.FileList->Directory(), currentDirectory());
}

// The window's icon, drawn only once something asks for it, is the program's drawing at every size a
// desktop asks for.
TEST(InitialState, WindowIconIsTheProgramsDrawing) {
    FormFixture f;
    // The expected side is a QIcon too, so both sides go through the same scaling by Qt, and a
    // size the drawing does not have cannot make them differ.
    const QIcon drawn(QPixmap::fromImage(drawAppIcon()));
    const QIcon shown = f.form->windowIcon();
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown.availableSizes(), drawn.availableSizes());
    // At scale 2.0 the icon is asked for twice the pixels, so a side of 64 asks for 128.
    for (const int side : {16, 32, 48, 64})
        for (const qreal scale : {1.0, 2.0})
            EXPECT_EQ(shown.pixmap(QSize(side, side), scale).toImage(),
                      drawn.pixmap(QSize(side, side), scale).toImage())
                << side << " at " << scale;
}

TEST(InitialState, MenuItemsInOrderWithMnemonics) {
    FormFixture f;
    TFormMain& w = *f.form;
    EXPECT_EQ(w.MenuFile->title(), "File(&F)");
    std::vector<std::string> items;
    // Separators have no caption to compare, so they are written as "-", which also pins down
    // their places between the items.
    for (QAction* item : w.MenuFile->actions()) {
        items.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        EXPECT_TRUE(item->isEnabled());
    }
    EXPECT_EQ(items, (std::vector<std::string>{"New SongList(&N)", "Open SongList(&O)", "Save SongList(&S)",
                                               "-", "Version(&V)", "-", "Exit(&X)"}));
}

// The creation handler records the start-up directory before it reads the settings file: when reading it
// fails, and when the file then moves the browser, the directory recorded is the one started in.
TEST(InitialState, CreationSetsStartDirFirst) {
    TempDir dir;
    const std::string music = dir.mkdir("music");
    // The pass without settings has to come first: both share one directory, and the file written
    // in the second pass stays there.
    for (const bool withSettings : {false, true}) {
        SCOPED_TRACE(withSettings ? "the settings file moves the browser" : "no settings file");
        if (withSettings)
            dir.write("tunedeck.ini", "workdirectory=" + music + "\r\ninterval=500\r\n");
        // Entered before the form is built, because a new form's browser takes up the current
        // directory.
        const ScopedCurrentDirectory started(dir.path());
        FormFixture f;
        f.form->Create();
        EXPECT_EQ(f.form->StartDir, dir.path());
        // With settings the browser ends in music while StartDir stays at the directory started
        // in. If creation recorded it after reading the file, both would be music.
        EXPECT_EQ(f.form->DirectoryList->Directory(), withSettings ? music : dir.path());
        // The missing settings file is reported in one error box; a file that can be read gives
        // none.
        EXPECT_EQ(f.boxes.texts("error").size(), withSettings ? 0u : 1u);
    }
}

} // namespace
