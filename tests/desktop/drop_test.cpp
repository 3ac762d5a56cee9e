/*
 * Checks that dropping files on the song list has the same result as adding them through the
 * browser. Synthetic drag events go to one form while a second form gets the same paths by
 * selection and button clicks, and both are reduced to an Outcome and compared. The browser's own
 * behaviour is thus the expected value, so a change to Add or AddAll has to reach drops as well.
 * The remaining tests cover when a drop is refused, and what a preview or a failure does to one.
 */
#include "desktop/song_drop.h"
#include "support/form_fixture.h"
#include "support/rows.h"
#include "support/temp_dir.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Percent-encodes the path byte by byte, leaving the slashes, so "caf\xe9.wav" becomes
// "caf%E9.wav". Going through a QString would need the name to have a known encoding.
QUrl fileUrl(const std::string& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// Drags the data onto the song list and drops it there, as a file manager does; whether the list took the
// drag. The adding follows from the event loop.
bool drop(TFormMain& form, const QMimeData& data) {
    // An item view receives drag and drop events on its viewport, not on the view itself.
    QWidget* target = form.ListSong->viewport();
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Sent even when the enter event was refused, which a real drag would not do. A refusal at
    // either step makes the result false.
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    // Runs the adding that the drop left to the event loop; without it the callers would look at
    // the list too early.
    QCoreApplication::processEvents();
    return enter.isAccepted() && dropped.isAccepted();
}

bool drop(TFormMain& form, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    return drop(form, data);
}

// A window that can take drops.
struct DropFixture : FormFixture {
    // The base class is built first, so the form exists when songDrop is given it, and songDrop is
    // destroyed before the form.
    DropFixture() : songDrop(*form) {}
    SongDrop songDrop;
};

// What the user sees after adding: the rows, the count, Play, the total, and every box shown.
struct Outcome {
    std::vector<std::string> rows;
    std::string count;
    bool play;
    std::string total;
    std::vector<std::string> boxes;
    // Defaulted, so a field added to Outcome is compared without further work.
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const FormFixture& f) {
    std::vector<std::string> boxes;
    // Kind and text are joined as "info: ...", the same shape in which the drop test appends the
    // notice it expects.
    for (const ScriptedBoxes::Call& call : f.boxes.calls)
        boxes.push_back(call.kind + ": " + call.text);
    return {rowsOf(*f.form->ListSong), f.form->LabelSongCount->text().toStdString(),
            f.form->ButtonPlay->isEnabled(), f.form->ButtonCount->text().toStdString(), boxes};
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Outcome. It
// makes a failed comparison print the fields in readable form.
void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "rows {";
    for (const std::string& row : o.rows)
        *out << row << "; ";
    *out << "} count " << o.count << ", play " << o.play << ", total " << o.total << ", boxes {";
    for (const std::string& box : o.boxes)
        *out << box << "; ";
    *out << "}";
}

// Chooses one file, or a whole directory, in the browser and presses Add or AddAll, as a user would.
void addThroughTheBrowser(FormFixture& f, const std::string& path) {
    struct stat info {};
    // A path that stat cannot read is treated as a file, like one that is not a directory.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        f.form->FileList->SetDirectory(path);
        f.form->AddAll->click();
        return;
    }
    // The path must contain a slash: "/music/a.wav" splits into the directory "/music" and the row
    // "a.wav".
    const std::size_t slash = path.rfind('/');
    f.form->FileList->SetDirectory(path.substr(0, slash));
    // The name has to be among the rows. When it is not, no row is chosen here, and Add works with
    // whatever selection there is.
    for (int i = 0; i < f.form->FileList->Count(); ++i)
        if (f.form->FileList->Row(i) == path.substr(slash + 1))
            f.form->FileList->setCurrentRow(i);
    f.form->ButtonAdd->click();
}

// A drop must leave the window exactly as choosing each song or directory in the browser, in the drop's
// order, and pressing Add or AddAll would; the other files only add the one notice.
TEST(Drop, AddsEachFileAsAddAndEachDirectoryAsAddAll) {
    TempDir dir;
    const std::string a = dir.write("a.wav", "RIFF");
    const std::string upper = dir.write("B.WAV", "RIFF");
    const std::string text = dir.write("notes.txt", "x");
    const std::string sub = dir.mkdir("sub");
    dir.write("sub/y.wav", "RIFF");
    dir.write("sub/x.Wav", "RIFF");
    dir.write("sub/readme.txt", "x");
    // A directory whose name ends like a song's, to show that the extension alone does not make a
    // song.
    dir.mkdir("sub/deeper.wav");
    // A named pipe with a song's extension; opening it for reading would block until something
    // writes to it.
    const std::string fifo = dir.file("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = dir.file("gone.wav");
    const std::string notUtf8 = dir.write("caf\xe9.wav", "RIFF");
    std::vector<std::string> songs;
    for (const char* name : {"c.flac", "d.Ogg", "e.oga", "f.opus", "g.MP3"})
        songs.push_back(dir.write(name, "RIFF"));
    const std::string cover = dir.write("cover.jpg", "x");
    const std::string cue = dir.write("album.cue", "x");
    const std::string noExtension = dir.write("noext", "x");
    dir.write("sub/z.opus", "RIFF");
    dir.write("sub/folder.jpg", "x");

    const struct {
        const char* name;
        std::vector<std::string> before; // added through the browser first
        const char* count;               // then shown as the song count; null: as Add left it
        std::deque<AlertResult> answers;
        std::vector<std::string> dropped;
        std::vector<std::string> others; // dropped too, not songs
        const char* notice;
    } cases[] = {
        {"wave files in any case", {}, nullptr, {}, {a, upper}, {}, nullptr},
        {"songs of every format", {}, nullptr, {}, songs, {}, nullptr},
        {"a song of another format listed already, answered Cancel",
         {songs[4]},
         nullptr,
         {AlertResult::Cancel},
         {songs[4], songs[0]},
         {},
         nullptr},
        {"a name that is not UTF-8", {}, nullptr, {}, {notUtf8}, {}, nullptr},
        {"a file listed already, answered Cancel",
         {a},
         nullptr,
         {AlertResult::Cancel},
         {a, upper},
         {},
         nullptr},
        {"a file listed already, answered OK", {a}, nullptr, {AlertResult::Ok}, {upper, a}, {}, nullptr},
        {"the same file twice", {}, nullptr, {AlertResult::Cancel}, {a, a, a}, {}, nullptr},
        {"a count with a leading zero, Cancel", {a}, "01", {AlertResult::Cancel}, {a}, {}, nullptr},
        {"a count below the rows compares fewer rows", {a, upper}, "1", {}, {upper}, {}, nullptr},
        {"a count past the rows fails at the file not found", {a}, "3", {}, {a, upper}, {}, nullptr},
        {"a directory", {}, nullptr, {}, {sub}, {}, nullptr},
        {"a directory whose songs are listed", {sub}, nullptr, {}, {sub}, {}, nullptr},
        {"files and directory mixed", {}, nullptr, {}, {upper, sub, a}, {}, nullptr},
        {"other files",
         {},
         nullptr,
         {},
         {a},
         {text, fifo, missing, cover, cue, noExtension},
         "6 of the files are not songs and were not added."},
        {"one other file", {}, nullptr, {}, {}, {text}, "1 of the files is not a song and was not added."},
    };
    for (const auto& c : cases) {
        // Both forms are new for each case, so no rows, answers or boxes carry over from the case
        // before.
        DropFixture dropping;
        FormFixture choosing;
        // The cast gives both pointers one type, which the braced list needs for its element type
        // to be deduced.
        for (FormFixture* f : {static_cast<FormFixture*>(&dropping), &choosing}) {
            for (const std::string& path : c.before)
                addThroughTheBrowser(*f, path);
            // Set after the earlier songs are in, because adding them writes the label itself.
            if (c.count)
                f->form->LabelSongCount->setText(c.count);
            // Boxes shown during the preparation do not count, and the answers are handed out only
            // now so that the preparation cannot use them up.
            f->boxes.calls.clear();
            f->boxes.answers = c.answers;
        }
        QList<QUrl> urls;
        for (const std::string& path : c.dropped)
            urls.append(fileUrl(path));
        for (const std::string& path : c.others)
            urls.append(fileUrl(path));
        // The drop carries all paths in one event, while the other form is given the songs and
        // directories one by one in the same order.
        EXPECT_TRUE(drop(*dropping.form, urls)) << c.name;
        for (const std::string& path : c.dropped)
            addThroughTheBrowser(choosing, path);
        Outcome expected = outcomeOf(choosing);
        // The other files are not offered to the browser's form, so their notice is added by hand.
        // It comes after the boxes of the adding and appears once: six such files give one box
        // that says 6.
        if (c.notice)
            expected.boxes.push_back(std::string("info: ") + c.notice);
        EXPECT_EQ(outcomeOf(dropping), expected) << c.name;
    }
}

TEST(Drop, KeepsAddsRuleForPlayWhileAPreviewRuns) {
    TempDir dir;
    const std::string a = dir.write("a.wav", "RIFF");
    DropFixture f;
    // Nothing is playing here: the caption alone stands for a running preview. The song is still
    // added, but Play stays disabled.
    f.form->ButtonTestPlay->setText("Stop");
    ASSERT_TRUE(drop(*f.form, {fileUrl(a)}));
    EXPECT_EQ(rowsOf(*f.form->ListSong), std::vector<std::string>{a});
    EXPECT_FALSE(f.form->ButtonPlay->isEnabled());
}

TEST(Drop, NotTakenWhileAddIsDisabledNorWithoutFiles) {
    TempDir dir;
    const std::string a = dir.write("a.wav", "RIFF");
    DropFixture f;
    f.form->ButtonAdd->setEnabled(false);
    EXPECT_FALSE(drop(*f.form, {fileUrl(a)}));
    f.form->ButtonAdd->setEnabled(true);
    // The text is the path of a real song, so the refusal comes from the kind of data and not from
    // the file.
    QMimeData text;
    text.setText(QString::fromStdString(a));
    EXPECT_FALSE(drop(*f.form, text)) << "a drag of text, not of files";
    EXPECT_EQ(f.form->ListSong->Count(), 0);
    EXPECT_TRUE(f.boxes.calls.empty());
    // The same file is taken once Add is enabled again, which shows that the refusals above came
    // from their conditions and not from the setup.
    EXPECT_TRUE(drop(*f.form, {fileUrl(a)}));
    EXPECT_EQ(f.form->ListSong->Count(), 1);
}

// The count label is what Add reads: when it is not a number, the drop ends at the first file, with the
// error box, exactly as Add would.
TEST(Drop, FailureEndsTheDropAtThatFile) {
    TempDir dir;
    const std::string a = dir.write("a.wav", "RIFF");
    const std::string b = dir.write("b.wav", "RIFF");
    DropFixture f;
    f.form->LabelSongCount->setText("many");
    // The drop itself is accepted, since the label is read when the adding runs from the event
    // loop.
    ASSERT_TRUE(drop(*f.form, {fileUrl(a), fileUrl(b)}));
    EXPECT_EQ(f.form->ListSong->Count(), 0);
    // One error box for two files shows that b.wav was not tried after a.wav failed.
    EXPECT_EQ(f.boxes.texts("error").size(), 1u);
}

} // namespace
