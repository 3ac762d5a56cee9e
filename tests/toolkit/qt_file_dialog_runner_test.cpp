#include "support/temp_dir.h"
#include "toolkit/qt_file_dialog_runner.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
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

TEST_F(DialogCase, OpenStartsAtTheMaskAndAcceptsANameThatDoesNotExist) {
    Shown shown;
    EXPECT_TRUE(runAnswered(
        open, [](QFileDialog&, QLineEdit& name) { type(name, "missing.slt"); }, shown));
    EXPECT_EQ(shown.directory.toStdString(), dir.path());
    EXPECT_EQ(shown.nameField, "");
    EXPECT_EQ(shown.filters, (QStringList{"SongList files (*.slt)", "All files (*.*)"}));
    EXPECT_EQ(shown.filter, "SongList files (*.slt)");
    EXPECT_EQ(open.FileName, dir.file("missing.slt"));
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
