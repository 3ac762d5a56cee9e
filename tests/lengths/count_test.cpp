#include "lengths/count_fixture.h"
#include "toolkit/file_list_box.h"
#include "toolkit/text.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;

TEST(Count, EmptyListOnlyTellsSo) {
    CountFixture f;
    TFormMain& w = *f.form;
    w.ListTime->Append("1:0");
    w.ButtonCount->setText("1:0");
    // These values differ from what a count leaves behind ("0:0" and a disabled Stop), so they
    // show that an empty list returns before anything is reset.
    w.LabelPosition->setText("0:7");
    w.ButtonStop->setEnabled(true);
    f.count();
    EXPECT_EQ(f.boxes.texts("info"), Rows{"Nothing to count."});
    EXPECT_EQ(f.lengths(), Rows{"1:0"});
    EXPECT_EQ(f.total(), "1:0");
    EXPECT_EQ(w.LabelPosition->text(), "0:7");
    EXPECT_TRUE(w.ButtonStop->isEnabled());
    EXPECT_TRUE(w.ButtonTestPlay->isEnabled());
}

// The total is the sum of the exact lengths, formatted once: it may exceed the sum of the rows.
TEST(Count, RowsAndTotalFromExactMilliseconds) {
    struct Case {
        std::vector<std::int64_t> milliseconds;
        Rows rows;
        std::string total;
    };
    // In the second case 1500 + 1500 = 3000 ms gives "0:3", though the rows add up to 0:2. In the
    // third, 59999 + 61500 + 0 = 121499 ms gives "2:1".
    const Case cases[] = {
        {{185900}, {"3:5"}, "3:5"},
        {{1500, 1500}, {"0:1", "0:1"}, "0:3"},
        {{59999, 61500, 0}, {"0:59", "1:1", "0:0"}, "2:1"},
        {{1862500, 1862500}, {"31:2", "31:2"}, "62:5"}, // minutes are not carried into hours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        CountFixture f;
        for (std::size_t i = 0; i < c.milliseconds.size(); ++i)
            f.addSong("song" + std::to_string(i) + ".wav", c.milliseconds[i]);
        f.count();
        EXPECT_TRUE(f.boxes.calls.empty());
        EXPECT_EQ(f.lengths(), c.rows);
        EXPECT_EQ(f.total(), c.total);
    }
}

// A folder of songs in every format the list plays, encoded by libsndfile, added through the browser
// beside a cover and a cue sheet: each row is its song's length and the total their sum.
TEST(Count, MeasuresSongsOfEveryFormatAddedFromTheBrowser) {
    const struct {
        const char* name;
        std::int64_t milliseconds;
        WavSpec format;
    } songs[] = {
        {"a.flac", 1500, {44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}},
        {"b.Ogg", 2500, {44100, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS}},
        {"c.oga", 3500, {22050, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS}},
        {"d.opus", 4500, {48000, 2, SF_FORMAT_OGG | SF_FORMAT_OPUS}},
        {"e.MP3", 5500, {44100, 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}},
        {"f.wav", 6500, compactWav},
    };
    CountFixture f;
    for (const auto& song : songs)
        writeTone(f.dir.file(song.name), song.milliseconds, song.format);
    f.dir.write("cover.jpg", "\xff\xd8\xff");
    f.dir.write("album.cue", "FILE \"a.flac\" WAVE\n");
    f.form->FileList->SetDirectory(f.dir.path());
    f.form->AddAll->click();
    ASSERT_EQ(f.songs().size(), std::size(songs));
    f.count();
    EXPECT_TRUE(f.boxes.calls.empty());
    EXPECT_EQ(f.lengths(), (Rows{"0:1", "0:2", "0:3", "0:4", "0:5", "0:6"}));
    EXPECT_EQ(f.total(), "0:24");
}

// Beyond 2 147 483 647 ms a signed 32-bit total would wrap to a negative length.
TEST(Count, TotalBeyondSigned32Bits) {
    CountFixture f;
    // At one byte a second, 1 200 000 000 ms takes only 1 200 000 bytes of sound. The two songs
    // make 2 400 000 000 ms, which is 40 000 minutes.
    const WavSpec oneFrameASecond{1, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8};
    f.addSong("a.wav", 1'200'000'000, oneFrameASecond);
    f.addSong("b.wav", 1'200'000'000, oneFrameASecond);
    f.count();
    EXPECT_TRUE(f.boxes.calls.empty());
    EXPECT_EQ(f.lengths(), (Rows{"20000:0", "20000:0"}));
    EXPECT_EQ(f.total(), "40000:0");
}

TEST(Count, StateAfterACompleteCount) {
    CountFixture f;
    TFormMain& w = *f.form;
    for (int i = 0; i < 40; ++i)
        f.addSong("song" + std::to_string(i) + ".wav", 1000 * i);
    // As a paused playback with a preview running leaves them.
    w.ListSong->SetItemIndex(30);
    w.ListSong->SetTopIndex(25);
    // Read back instead of assumed to be 25, since the check is only that the count does not
    // scroll the list.
    const int songTop = w.ListSong->TopIndex();
    w.ListTime->Append("9:9");
    w.ListTime->SetItemIndex(0);
    w.CurrentSong = 30;
    w.ButtonTestPlay->setText("Stop");
    w.ButtonPause->setText("Resume");
    for (QPushButton* b : {w.ButtonMinus, w.ButtonPlus, w.ButtonPause, w.ButtonStop, w.ButtonNext})
        b->setEnabled(true);
    w.MenuFileNewSongList->setEnabled(false);
    w.MenuFileOpenSongList->setEnabled(false);
    w.TimerPositionDisplay->start();
    w.LabelPosition->setText("0:12");
    const Rows songs = f.songs();

    f.count();

    EXPECT_TRUE(f.boxes.calls.empty());
    ASSERT_EQ(w.ListTime->Count(), 40);
    EXPECT_EQ(w.ListTime->Row(39), "0:39");
    EXPECT_EQ(w.ListTime->ItemIndex(), -1);
    EXPECT_EQ(w.ListTime->TopIndex(), 0);
    // The seconds 0 to 39 add up to 780, which is 13 minutes.
    EXPECT_EQ(f.total(), "13:0");
    EXPECT_TRUE(w.ButtonCount->isEnabled());
    EXPECT_TRUE(w.ButtonPlay->isEnabled());
    EXPECT_TRUE(w.ButtonTestPlay->isEnabled());
    EXPECT_EQ(w.ButtonTestPlay->text(), "Stop");
    for (QPushButton* b : {w.ButtonMinus, w.ButtonPlus, w.ButtonPause, w.ButtonStop, w.ButtonNext})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_EQ(w.ButtonPause->text(), "Resume");
    EXPECT_FALSE(w.TimerPositionDisplay->isActive());
    EXPECT_EQ(w.LabelPosition->text(), "0:0");
    EXPECT_FALSE(w.MediaPlayer2.IsOpen());
    // Count does not touch the two menu items, so they stay disabled as set above.
    EXPECT_FALSE(w.MenuFileNewSongList->isEnabled());
    EXPECT_FALSE(w.MenuFileOpenSongList->isEnabled());
    EXPECT_EQ(f.songs(), songs);
    EXPECT_EQ(w.ListSong->ItemIndex(), 30);
    EXPECT_EQ(w.ListSong->TopIndex(), songTop);
    EXPECT_EQ(w.CurrentSong, 30);
}

TEST(Count, CountingTwiceGivesTheSameRows) {
    CountFixture f;
    f.addSong("a.wav", 2500);
    f.addSong("b.wav", 61000);
    f.count();
    // The second count must replace the rows, not append to them: 2500 + 61000 = 63500 ms is still
    // "1:3".
    f.count();
    EXPECT_EQ(f.lengths(), (Rows{"0:2", "1:1"}));
    EXPECT_EQ(f.total(), "1:3");
}

TEST(Count, StopsAtTheFirstSongThatCannotBeOpened) {
    CountFixture f;
    TFormMain& w = *f.form;
    f.addSong("1.wav", 1000);
    f.addSong("2.wav", 2000);
    const std::string missing = f.dir.file("3.wav");
    f.addRow(missing);
    f.addSong("4.wav", 4000);
    // A second missing file further on: it must not be reported, because the count never gets that
    // far.
    f.addRow(missing + ".too");
    w.ButtonCount->setText("9:9");
    w.ButtonStop->setEnabled(true);
    w.TimerPositionDisplay->start();

    f.count();

    EXPECT_EQ(f.boxes.texts("error"), Rows{f.playerFailure(missing)});
    EXPECT_NE(f.boxes.texts("error")[0].find(missing), std::string::npos);
    EXPECT_EQ(f.lengths(), (Rows{"0:1", "0:2"}));
    EXPECT_EQ(f.total(), "Count");
    // The preview button is in this list, unlike after a complete count, which enables it again as
    // its last step.
    for (QPushButton* b : {w.ButtonTestPlay, w.ButtonPlay, w.ButtonMinus, w.ButtonPlus, w.ButtonPause,
                           w.ButtonStop, w.ButtonNext})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_FALSE(w.TimerPositionDisplay->isActive());
    EXPECT_EQ(w.LabelPosition->text(), "0:0");
    EXPECT_FALSE(w.MediaPlayer2.IsOpen());
    // The player is closed but still holds the name of the song it failed on.
    EXPECT_EQ(w.MediaPlayer2.FileName, missing);
}

// Many songs in several formats, so that the lengths are read ahead on several threads: the rows are the
// lengths the songs were written with, in song order, and a failure late in the list still stops at that
// song.
TEST(Count, LongListMatchesThePlayerRowForRow) {
    const WavSpec specs[] = {
        compactWav,
        {44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {22050, 2, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
        {8000, 1, SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
        {8000, 1, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
        {16000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    };
    CountFixture f;
    Rows expected;
    const int songs = 300, failing = 257;
    for (int i = 0; i < songs; ++i) {
        // The formats take turns, so neighbouring songs differ in rate, channels and encoding. A
        // length stored in the wrong place would show as a wrong row.
        const WavSpec& wav = specs[i % std::size(specs)];
        const std::string name =
            std::to_string(i) + ((wav.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? ".flac" : ".wav");
        if (i == failing) {
            f.addRow(f.dir.write(name, "RIFF\x24\0\0\0WAVE"));
            continue;
        }
        // IMA ADPCM at 8 kHz is stored in blocks of 505 frames, the last one padded: its songs are whole
        // blocks long, so that the file holds exactly what was written.
        const bool adpcm = (wav.format & SF_FORMAT_SUBMASK) == SF_FORMAT_IMA_ADPCM;
        // A multiple of 505 ms at 8 kHz is a multiple of 4040 frames, which is exactly 8 blocks.
        // The other formats get lengths that grow with i, for instance 371 ms at i = 10.
        const std::int64_t milliseconds = adpcm ? 505 * (i % 13) : 37 * i + i % 3;
        f.addSong(name, milliseconds, wav);
        // The whole frames written, in whole milliseconds.
        const std::int64_t frames = wav.sampleRate * milliseconds / 1000;
        // Both divisions round down. At 22 050 Hz, 111 ms gives 2447 whole frames, and these last
        // 110 whole milliseconds. Songs after the failing one get no expected row.
        if (i < failing)
            expected.push_back(MinSec(frames * 1000 / wav.sampleRate));
    }
    f.count();
    EXPECT_EQ(f.lengths(), expected);
    EXPECT_EQ(f.boxes.texts("error"), Rows{f.playerFailure(f.songs()[failing])});
    EXPECT_EQ(f.form->MediaPlayer2.FileName, f.songs()[failing]);
    EXPECT_EQ(f.total(), "Count");
}

// Records the override cursor whenever the preview button is enabled or disabled, which Count does first
// and last.
class CursorAtEnableChange : public QObject {
public:
    std::vector<Qt::CursorShape> shapes;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            // Qt returns null when no override cursor is set; that is recorded as the arrow, so a
            // missing wait cursor shows as a wrong shape.
            const QCursor* cursor = QApplication::overrideCursor();
            shapes.push_back(cursor == nullptr ? Qt::ArrowCursor : cursor->shape());
        }
        // Returning false passes the event on, so the button still handles its own change.
        return false;
    }
};

TEST(Count, WaitCursorWhileCountingAlsoWhenAFailureEndsIt) {
    CountFixture f;
    CursorAtEnableChange recorder;
    f.form->ButtonTestPlay->installEventFilter(&recorder);
    f.addSong("a.wav", 1000);
    f.count();
    // One entry for disabling the button and one for enabling it: the wait cursor must be set
    // before the first and removed after the second.
    EXPECT_EQ(recorder.shapes, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    recorder.shapes.clear();
    f.addRow(f.dir.file("missing.wav"));
    f.count();
    EXPECT_EQ(f.boxes.texts("error").size(), 1u);
    // A single entry, since a failure leaves the button disabled. The cursor must be restored on
    // this path too.
    EXPECT_EQ(recorder.shapes, std::vector<Qt::CursorShape>{Qt::WaitCursor});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
