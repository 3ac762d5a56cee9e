/*
 * Checks what a screen reader is told about the window. collectNames walks the accessibility tree
 * down from the form and maps object names to accessible names, and the test compares that map
 * with a table. The comparison starts from the table, so further objects in the tree do not fail
 * it.
 */
#include "support/form_fixture.h"

#include <QAccessible>
#include <gtest/gtest.h>
#include <map>

namespace {

// The accessible name of every object reachable from the window, by object name.
void collectNames(QAccessibleInterface* node, std::map<std::string, std::string>& names, int depth = 0) {
    // A fatal assertion returns from this call only: a branch 16 levels deep fails the test and
    // ends there, while the walk goes on with its siblings.
    ASSERT_LT(depth, 16);
    // An object without a name is left out, but its children are still visited. emplace keeps the
    // first entry, so of two nodes with the same object name the one met first counts.
    if (QObject* object = node->object(); object && !object->objectName().isEmpty())
        names.emplace(object->objectName().toStdString(), node->text(QAccessible::Name).toStdString());
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* child = node->child(i))
            collectNames(child, names, depth + 1);
}

TEST(Accessibility, EveryControlIsReachableByItsNameAndNamedForScreenReaders) {
    FormFixture f;
    std::map<std::string, std::string> names;
    collectNames(QAccessible::queryAccessibleInterface(f.form.get()), names);

    const std::map<std::string, std::string> expected = {
        {"LabelCandidate", "Candidates"},
        {"DriveList", "Drive"},
        {"DirectoryList", "Directory"},
        {"FileList", "Candidates"},
        {"ButtonTestPlay", "Play"},
        {"ButtonAdd", "Add"},
        {"AddAll", "AddAll"},
        {"ButtonDelete", "Delete"},
        {"ButtonUp", "Up"},
        {"ButtonDown", "Down"},
        {"LabelSongList", "SongList includes "},
        {"LabelSongCount", "0"},
        {"LabelSong", "song(s)."},
        {"LabelPositionCaption", "Current Position="},
        {"LabelPosition", "0:0"},
        {"ListSong", "Song list"},
        {"ListTime", "Song lengths"},
        {"ButtonPlay", "Play"},
        {"ButtonMinus", "-3"},
        {"ButtonPlus", "+3"},
        {"ButtonPause", "Pause"},
        {"ButtonStop", "Stop"},
        {"ButtonNext", "Next"},
        {"ButtonCount", "Count"},
        {"LabelInterval", "Interval  (msec)"},
        {"SpinInterval", "Interval (msec)"},
        {"MenuFile", "File(F)"},
        {"MenuFileNewSongList", "New SongList(N)"},
        {"MenuFileOpenSongList", "Open SongList(O)"},
        {"MenuFileSaveSongList", "Save SongList(S)"},
        {"MenuFileVersion", "Version(V)"},
        {"MenuFileExit", "Exit(X)"},
    };
    for (const auto& [control, name] : expected) {
        SCOPED_TRACE(control);
        // Ends the test at a missing control, since at() would throw; a wrong name is recorded and
        // the loop goes on.
        ASSERT_TRUE(names.count(control));
        EXPECT_EQ(names.at(control), name);
    }
}

} // namespace
