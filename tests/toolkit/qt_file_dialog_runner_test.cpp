#include "support/temp_dir.h"
#include "toolkit/qt_file_dialog_runner.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What the dialog showed when it came up, and whether any other box (a question) came up over it.
struct Shown {
    QString directory;
    QString nameField;
    QStringList filters; // as the filter box lists them
    QString filter;      // the one chosen
    bool otherBox = false;
};

using User = std::function<void(QFileDialog&, QLineEdit&)>;

// Runs the dialog and, once it is the modal widget, records what it shows and lets `user` act on it as
// a user would. Any other modal box is noted and closed, and a dialog left open is cancelled, so a
// failing test cannot hang.
bool runAnswered(FileDialog& dialog, const User& user, Shown& shown) {
    QTimer poll;
    poll.setInterval(10);
    int polls = 0;
    bool acted = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QFileDialog*>(modal);
        if (modal && !box) {
            shown.otherBox = true;
            modal->close();
            return;
        }
        if (box && !acted) {
            acted = true;
            auto* nameEdit = box->findChild<QLineEdit*>("fileNameEdit");
            shown.directory = box->directory().absolutePath();
            shown.nameField = nameEdit ? nameEdit->text() : QString();
            if (auto* filters = box->findChild<QComboBox*>("fileTypeCombo")) {
                for (int i = 0; i < filters->count(); ++i)
                    shown.filters << filters->itemText(i);
                shown.filter = filters->currentText();
            }
            // Acting from a fresh event lets this timer go on watching while the user's input runs.
            QTimer::singleShot(0, box, [&user, box, nameEdit] {
                if (nameEdit)
                    user(*box, *nameEdit);
            });
        } else if (box && ++polls > 500) {
            box->reject();
        }
    });
    poll.start();
    return dialog.Execute();
}

bool run(FileDialog& dialog, const User& user) {
    Shown shown;
    const bool confirmed = runAnswered(dialog, user, shown);
    EXPECT_FALSE(shown.otherBox);
    return confirmed;
}

void type(QLineEdit& field, const QString& text) {
    field.clear();
    QTest::keyClicks(&field, text);
    QTest::keyClick(&field, Qt::Key_Return);
}

struct DialogCase : ::testing::Test {
    DialogCase() : open(FileDialog::Kind::Open, runner), save(FileDialog::Kind::Save, runner) {
        for (FileDialog* dialog : {&open, &save}) {
            dialog->Filter = "SongList files (*.slt)|*.slt|All files (*.*)|*.*";
            dialog->InitialDir = dir.path();
            dialog->FileName = "*.slt";
        }
        save.DefaultExt = "slt";
    }
    TempDir dir;
    QtFileDialogRunner runner;
    FileDialog open;
    FileDialog save;
};

// The names the dialog lists in its directory, once it has read them.
using Names = std::vector<std::string>;
Names listed(QFileDialog& box) {
    auto* view = box.findChild<QListView*>("listView");
    if (!view)
        return {"no list"};
    Names names;
    const QModelIndex root = view->rootIndex();
    for (int i = 0; i < view->model()->rowCount(root); ++i)
        names.push_back(view->model()->index(i, 0, root).data().toString().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// A mask in the name field filters the list; confirming it keeps the dialog open on the filtered list.
// The first dialogs of either kind start with "*.slt" there.
TEST_F(DialogCase, MaskInTheNameFieldFiltersAndAcceptsANameThatDoesNotExist) {
    dir.write("a.slt", "");
    dir.write("b.txt", "");
    dir.write("c.TXT", "");
    for (FileDialog* dialog : {&open, &save}) {
        SCOPED_TRACE(dialog == &open ? "open" : "save");
        dialog->FileName = "*.slt";
        Shown shown;
        std::vector<Names> seen;
        EXPECT_TRUE(runAnswered(
            *dialog,
            [&seen](QFileDialog& box, QLineEdit& name) {
                const auto settled = [&box](const Names& expected) {
                    (void)QTest::qWaitFor([&] { return listed(box) == expected; }, 2000);
                    return listed(box);
                };
                seen.push_back(settled({"a.slt"}));
                QTest::keyClick(&name, Qt::Key_Return);
                seen.push_back(box.isVisible() ? settled({"a.slt"}) : Names{"closed"});
                type(name, "*.txt");
                seen.push_back(box.isVisible() ? settled({"b.txt", "c.TXT"}) : Names{"closed"});
                type(name, "missing.slt");
            },
            shown));
        EXPECT_EQ(shown.directory.toStdString(), dir.path());
        EXPECT_EQ(shown.nameField, "*.slt");
        EXPECT_EQ(shown.filters, (QStringList{"SongList files (*.slt)", "All files (*.*)"}));
        EXPECT_EQ(shown.filter, "SongList files (*.slt)");
        EXPECT_EQ(seen, (std::vector<Names>{{"a.slt"}, {"a.slt"}, {"b.txt", "c.TXT"}}));
        EXPECT_EQ(dialog->FileName, dir.file("missing.slt"));
    }
}

TEST_F(DialogCase, LaterDialogStartsAtTheFileAndCancelChangesNothing) {
    dir.write("rock.slt", "a\r\n");
    open.InitialDir = dir.path() + "/";
    open.FileName = "rock.slt";
    Shown shown;
    EXPECT_FALSE(runAnswered(
        open, [](QFileDialog& box, QLineEdit&) { box.reject(); }, shown));
    EXPECT_EQ(shown.directory.toStdString(), dir.path());
    EXPECT_EQ(shown.nameField, "rock.slt");
    EXPECT_EQ(open.FileName, "rock.slt");
}

TEST_F(DialogCase, SaveAddsTheExtensionAndReplacesWithoutAQuestion) {
    EXPECT_TRUE(run(save, [](QFileDialog&, QLineEdit& name) { type(name, "mylist"); }));
    EXPECT_EQ(save.FileName, dir.file("mylist.slt"));

    dir.write("old.slt", "old\r\n");
    save.FileName = "*.slt";
    EXPECT_TRUE(run(save, [](QFileDialog&, QLineEdit& name) { type(name, "old.slt"); }));
    EXPECT_EQ(save.FileName, dir.file("old.slt"));
}

} // namespace
