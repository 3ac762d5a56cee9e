#include "support/form_fixture.h"
#include "support/settings_text_cases.h"
#include "support/temp_dir.h"
#include "toolkit/current_directory.h"
#include "toolkit/directory_list_box.h"
#include "toolkit/failure.h"
#include "toolkit/spin_edit.h"
#include "toolkit/text.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// Starts the program in a fresh start-up directory holding a "music" directory; the browser changes the
// current directory, so the test's own is restored afterwards.
struct SettingsFile : ::testing::Test {
    SettingsFile() : previous(currentDirectory()), start(dir.path()), music(dir.mkdir("music")) {
        enter(start);
    }
    ~SettingsFile() override { enter(previous); }

    static void enter(const std::string& directory) {
        if (chdir(directory.c_str()) != 0)
            throw std::runtime_error("cannot enter " + directory);
    }
    std::string settingsName() const { return dir.file("tunedeck.ini"); }

    const std::string previous;
    TempDir dir;
    const std::string start;
    const std::string music;
};

struct StartCase {
    const char* name;
    std::optional<std::string> content; // nullopt: no settings file
    bool inMusic;                       // else the browser stays on the start-up directory
    int interval;
    bool error;
};

TEST_F(SettingsFile, StartUpReadsWhatItCanAndReportsTheRest) {
    const std::string m = music;
    const StartCase cases[] = {
        {"first start, no file", std::nullopt, false, 2000, true},
        {"no lines", "", false, 2000, true},
        {"one line", "workdirectory=" + m + "\r\n", true, 2000, true},
        {"directory cannot be entered", "workdirectory=" + start + "/gone\r\ninterval=500\r\n", false, 2000,
         true},
        {"interval is no integer", "workdirectory=" + m + "\r\ninterval=15x\r\n", true, 2000, true},
        {"blank after the interval", "workdirectory=" + m + "\r\ninterval=1500 \r\n", true, 2000, true},
        {"line too long", std::string(5000, 'w') + "\r\ninterval=500\r\n", false, 2000, true},
        {"swapped lines", "interval=1500\r\nworkdirectory=" + m + "\r\n", false, 2000, true},
        {"NUL ends the text", "workdirectory=" + m + "\r\n\0interval=700\r\n"s, true, 2000, true},
        {"interval clamped high", "workdirectory=" + m + "\r\ninterval=20000\r\n", true, 10000, false},
        {"interval clamped low", "workdirectory=" + m + "\r\ninterval=-500\r\n", true, 0, false},
        {"empty directory text", "workdirectory=\r\ninterval=1500\r\n", false, 1500, false},
        {"any key, LF ends, hex", "WORKDIRECTORY=" + m + "\ninterval=$5DC\n", true, 1500, false},
        {"CR ends, blank before, extra lines", "WorkDirectory:" + m + "\rINTERVAL= 1500\rmore\r", true, 1500,
         false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(settingsName()));
        if (c.content)
            dir.write("tunedeck.ini", *c.content);
        enter(start);
        FormFixture f;
        f.form->Create();
        EXPECT_EQ(f.form->StartDir, start);
        EXPECT_EQ(f.form->DirectoryList->Directory(), c.inMusic ? music : start);
        EXPECT_EQ(f.form->SpinInterval->Value(), c.interval);
        EXPECT_EQ(f.boxes.texts("error").size(), c.error ? 1u : 0u);
    }
}

TEST_F(SettingsFile, SettingsFileThatIsADirectory) {
    dir.mkdir("tunedeck.ini");
    FormFixture f;
    f.form->Create();
    ASSERT_EQ(f.boxes.texts("error").size(), 1u);
    EXPECT_NE(f.boxes.texts("error")[0].find("tunedeck.ini"), std::string::npos);
    EXPECT_EQ(f.form->DirectoryList->Directory(), start);
    EXPECT_EQ(f.form->SpinInterval->Value(), 2000);

    f.form->MenuFileExit->trigger();
    EXPECT_EQ(f.boxes.texts("error").size(), 2u);
    EXPECT_TRUE(f.form->isVisible());
    EXPECT_TRUE(QDir(QString::fromStdString(settingsName())).exists());
}

struct RoundTrip {
    const char* name;
    std::string startIn;
    std::string browseTo;
    int interval;
};

// File > Exit writes the two lines into the start-up directory, wherever the browser went; the next start
// there reads them back. Paths are bytes, and whole: a long one is not cut, one that is not UTF-8 still
// names its directory.
TEST_F(SettingsFile, ExitWritesTwoLinesIntoStartDirAndNextStartReadsThem) {
    std::string cjk;
    for (int i = 0; i < 60; ++i)
        cjk += "\xE6\xAD\x8C"; // 歌, three bytes
    const std::string deep = dir.mkdir(cjk + "/" + cjk);
    const std::string strange = dir.mkdir("caf\xe9");
    const RoundTrip cases[] = {
        {"a directory beside the start", start, music, 1500},
        {"a directory past 255 bytes", start, deep, 700},
        {"a start-up directory whose name is not UTF-8", strange, strange, 900},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string settings = c.startIn + "/tunedeck.ini";
        enter(c.startIn);
        {
            FormFixture f;
            f.form->Create();
            EXPECT_EQ(f.form->StartDir, c.startIn);
            f.form->DirectoryList->SetDirectory(c.browseTo);
            f.form->SpinInterval->SetValue(c.interval);
            f.boxes.calls.clear();
            f.form->MenuFileExit->trigger();
            EXPECT_EQ(f.boxes.texts("error"), std::vector<std::string>{});
            EXPECT_FALSE(f.form->isVisible());
        }
        const std::string expected =
            "workdirectory=" + c.browseTo + "\r\ninterval=" + std::to_string(c.interval) + "\r\n";
        const std::string written = readBytes(settings);
        EXPECT_EQ(written, expected);
        // The directory line holds the whole name, however long: the line ends where the name does.
        EXPECT_EQ(written.find("\r\n"), std::string("workdirectory=").size() + c.browseTo.size());
        if (c.browseTo != c.startIn) {
            EXPECT_FALSE(std::filesystem::exists(c.browseTo + "/tunedeck.ini"));
        }

        enter(c.startIn);
        FormFixture again;
        again.form->Create();
        EXPECT_TRUE(again.boxes.calls.empty());
        EXPECT_EQ(again.form->DirectoryList->Directory(), c.browseTo);
        EXPECT_EQ(again.form->SpinInterval->Value(), c.interval);
    }
}

TEST_F(SettingsFile, ExitAtTheRootDirectory) {
    FormFixture f;
    f.form->DirectoryList->SetDirectory("/");
    f.form->StartDir = start;
    f.form->MenuFileExit->trigger();
    EXPECT_EQ(readBytes(settingsName()), "workdirectory=/\r\ninterval=2000\r\n");
}

// The field is read as typed, unclamped, while the focus is still in it; an empty field reads 0.
TEST_F(SettingsFile, ExitWritesTheTypedInterval) {
    for (const auto& [typed, line] :
         {std::pair{"12000"s, "interval=12000"s}, std::pair{""s, "interval=0"s}}) {
        FormFixture f;
        f.form->StartDir = start;
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(f.form->SpinInterval, Qt::Key_Backspace);
        QTest::keyClicks(f.form->SpinInterval, QString::fromStdString(typed));
        f.form->MenuFileExit->trigger();
        EXPECT_NE(readBytes(settingsName()).find("\r\n" + line + "\r\n"), std::string::npos)
            << readBytes(settingsName());
    }
}

// File > Exit through the real menu, opened with the mouse or with Alt+F: opening the menu takes the
// focus from the field, and must not clamp what was typed there.
TEST_F(SettingsFile, ExitThroughTheMenuWritesTheTypedInterval) {
    for (const bool byKeyboard : {false, true}) {
        SCOPED_TRACE(byKeyboard ? "Alt+F, X" : "mouse");
        QFile::remove(QString::fromStdString(settingsName()));
        FormFixture f;
        TFormMain& w = *f.form;
        w.StartDir = start;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.SpinInterval->setFocus();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(w.SpinInterval, Qt::Key_Backspace);
        QTest::keyClicks(w.SpinInterval, "12000");
        QMenuBar* bar = w.menuBar();
        if (byKeyboard)
            QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
        else
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(w.MenuFile->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.MenuFile->isVisible(); }, 2000));
        if (byKeyboard)
            QTest::keyClick(w.MenuFile, Qt::Key_X);
        else
            QTest::mouseClick(w.MenuFile, Qt::LeftButton, {},
                              w.MenuFile->actionGeometry(w.MenuFileExit).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));
        EXPECT_EQ(readBytes(settingsName()), "workdirectory=" + start + "\r\ninterval=12000\r\n");
        EXPECT_TRUE(f.boxes.calls.empty());
    }
}

TEST_F(SettingsFile, WriteFailureKeepsTheWindowOpen) {
    FormFixture f;
    f.form->show();
    f.form->StartDir = start + "/gone";
    f.form->MenuFileExit->trigger();
    EXPECT_EQ(f.boxes.texts("error").size(), 1u);
    EXPECT_TRUE(f.form->isVisible());
}

TEST_F(SettingsFile, ClosingTheWindowWritesNothing) {
    FormFixture f;
    f.form->StartDir = start;
    f.form->close();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(settingsName())));
}

// The interval line is read by the settings rule for integers, then clamped to the field's range; a text the
// rule refuses leaves the default and is told. A text holding a line end cannot stand on one line.
TEST_F(SettingsFile, TheIntervalLineIsReadByTheSettingsRule) {
    for (const SettingsTextCase& c : settingsTextCases()) {
        if (c.text.find_first_of("\r\n") != std::string::npos)
            continue;
        SCOPED_TRACE("'" + c.text + "'");
        dir.write("tunedeck.ini", "workdirectory=" + music + "\r\ninterval=" + c.text + "\r\n");
        enter(start);
        FormFixture f;
        f.form->Create();
        EXPECT_EQ(f.form->SpinInterval->Value(), c.value ? std::clamp(*c.value, 0, 10000) : 2000);
        EXPECT_EQ(f.boxes.texts("error").size(), c.value ? 0u : 1u);
    }
}

} // namespace
