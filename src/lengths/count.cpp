#include "app/form_main.h"

#include "toolkit/busy_cursor.h"
#include "media/decode/length_lookahead.h"
#include "toolkit/clock.h"
#include "toolkit/list_box.h"
#include "toolkit/message_boxes.h"
#include "toolkit/suspended_redraw.h"
#include "toolkit/text.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Opens the player on its file name (a failure ends the count here), reads the length and closes.
std::int32_t measureOn(MediaDevice& player) {
    player.Open();
    const std::int32_t length = player.Length();
    player.Close();
    return length;
}

std::vector<std::string> rowsOf(const ListBox& list) {
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(list.Row(i));
    return rows;
}

// A long count keeps the window alive: once a frame it lets the event loop paint and answer the desktop,
// while the events meant for the program wait for the count to end.
class FrameBreaks {
public:
    explicit FrameBreaks(Clock& clock) : m_clock(clock), m_last(clock.NowMs()) {}
    void take() {
        const std::int64_t now = m_clock.NowMs();
        if (now - m_last < FrameMs)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_last = m_clock.NowMs();
    }

private:
    static constexpr std::int64_t FrameMs = 16;
    Clock& m_clock;
    std::int64_t m_last;
};

} // namespace

// The lengths are read ahead on worker threads; the rows are still appended in order, and the first song
// that cannot be opened is opened by MediaPlayer2 itself, so its failure ends the count with the player's
// own text and the player closed, exactly as if every song had been opened by the player in turn.
//
// A song that opens but does not tell its length counts as 0 ms and reads "0:0": the count completes, and
// the row shows that nothing was measured. The total is held in 64 bits, so no list can overflow it.
void TFormMain::ButtonCountClick(QObject*) {
    if (ListSong->Count() == 0) {
        services().boxes.InfoBox("Nothing to count.");
        return;
    }
    const BusyCursor busy;
    std::int64_t total = 0;
    ButtonTestPlay->setEnabled(false);
    ListTime->Clear();
    ButtonCount->setText("Count");
    for (QPushButton* button : {ButtonPlay, ButtonMinus, ButtonPlus, ButtonPause, ButtonStop, ButtonNext})
        button->setEnabled(false);
    TimerPositionDisplay->stop();
    LabelPosition->setText("0:0");
    MediaPlayer2.Close();

    const int songs = ListSong->Count();
    LengthLookahead lookahead(rowsOf(*ListSong), MediaPlayer2.Type(), services().readLength);
    const SuspendedRedraw redraw(*ListTime);
    const auto held = holdEvents();
    FrameBreaks breaks(services().clock);
    for (int i = 0; i < songs; ++i) {
        breaks.take();
        MediaPlayer2.FileName = ListSong->Row(i);
        std::optional<std::int32_t> length = lookahead.take(static_cast<std::size_t>(i));
        if (!length) {
            lookahead.stop();
            length = measureOn(MediaPlayer2);
        }
        total += *length;
        ListTime->Append(MinSec(*length));
    }
    ButtonCount->setText(QString::fromStdString(MinSec(total)));
    ButtonPlay->setEnabled(true);
    ButtonTestPlay->setEnabled(true);
}
