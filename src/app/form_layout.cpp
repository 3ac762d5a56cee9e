/*
 * Builds the main window's controls, menu and dialog defaults, then fits the window to its outer
 * size once a frame exists. The window font is set first, because the scale for each place is
 * measured from it and passed to the small helpers that create, name and place a control. Some
 * controls are built from others, so the order of creation matters. Showing the window makes the
 * first attempt at the size and later moves repeat it until one succeeds; two flags shared by the
 * event handlers keep track of this.
 */
#include "app/form_main.h"

#include "app/app_icon.h"
#include "app/client_area.h"
#include "media/decode/device_type.h"
#include "media/timeline/pause_limit.h"
#include "toolkit/deferred_icon.h"
#include "toolkit/directory_list_box.h"
#include "toolkit/drive_combo_box.h"
#include "toolkit/file_list_box.h"
#include "toolkit/filter_combo_box.h"
#include "toolkit/list_box.h"
#include "toolkit/spin_edit.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <cmath>

namespace {

// Places are given for a font whose text is 18 pixels high and scaled to the actual one.
class Placer {
public:
    explicit Placer(const QFont& font) : m_scale(QFontMetrics(font).height() / 18.0) {}

    // Hands back the control in its own type, so one expression can create it, place it and store
    // it in a member. Ownership stays with the parent given to its constructor.
    template <typename Control>
    Control* place(Control* control, const char* name, int left, int top, int width, int height) const {
        control->setObjectName(name);
        control->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
        return control;
    }

private:
    // Rounds to the nearest pixel: text 27 high gives a scale of 1.5, and a width of 65 becomes
    // 97.5, then 98. Each edge is rounded by itself, so gaps between neighbours can differ by a
    // pixel.
    int scaled(int pixels) const { return static_cast<int>(std::lround(pixels * m_scale)); }
    double m_scale;
};

QPushButton* button(QWidget* area, const Placer& placer, const char* name, const char* caption, int left,
                    int top, int width = 65, int height = 33) {
    return placer.place(new QPushButton(caption, area), name, left, top, width, height);
}

QLabel* label(QWidget* area, const Placer& placer, const char* name, const char* caption, int left, int top,
              int width, int height, bool autoSize) {
    auto* control = placer.place(new QLabel(caption, area), name, left, top, width, height);
    // A label either follows its text on one line or keeps its box and wraps inside it, never
    // both.
    control->setWordWrap(!autoSize);
    if (autoSize)
        ClientArea::setAutoSize(control);
    return control;
}

// The first filter, the one the browser keeps, lists every song the song list plays.
std::string songFilter() {
    // With the extensions wav and flac the masks become "*.wav;*.flac", which then stand twice in
    // the first entry: once in its visible name and once as the pattern.
    std::string masks;
    for (const std::string& extension : songExtensions())
        masks += (masks.empty() ? "*." : ";*.") + extension;
    return "Sound files (" + masks + ")|" + masks + "|All files (*.*)|*.*";
}

// The counterpart of the font the layout was drawn with: text 18 pixels high, and narrow enough for each
// caption to fit its box. Where this face is missing the nearest one stands in, and the layout follows
// its height.
QFont windowFont() {
    QFont font("DejaVu Sans");
    font.setStretch(QFont::SemiCondensed);
    // Set in pixels rather than points, so the screen's resolution does not change it. The height
    // the places are scaled by is larger than this, as it spans ascent and descent.
    font.setPixelSize(15);
    return font;
}

QAction* menuItem(QMenu* menu, const char* name, const char* caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

} // namespace

void TFormMain::buildLayout() {
    setObjectName("FormMain");
    setWindowTitle("Tunedeck by the Tunedeck developers, 1997");
    // The minimised window reads the program's name, whatever file the caption names later.
    setWindowIconText("Tunedeck");
    // Drawn when a platform or a box first shows it; many never do.
    setWindowIcon(deferredIcon([] { return QIcon(QPixmap::fromImage(drawAppIcon())); }));
    setFont(windowFont());

    auto* area = new ClientArea(this);
    setCentralWidget(area);
    // Measures the font set above; made any earlier, it would scale the places to the default
    // font.
    const Placer placer(font());

    LabelCandidate = label(area, placer, "LabelCandidate", "Candidates", 8, 8, 75, 20, true);
    DirectoryList = placer.place(new DirectoryListBox(area), "DirectoryList", 8, 64, 169, 113);
    // Stands above the directory list but is created after it, because its constructor takes that
    // list.
    DriveList = placer.place(new DriveComboBox(DirectoryList, area), "DriveList", 8, 32, 169, 24);
    FileList = placer.place(new FileListBox(area), "FileList", 8, 184, 169, 233);
    // The signal reports only later changes, so the starting directory is passed by hand.
    FileList->SetDirectory(DirectoryList->Directory());
    connect(DirectoryList, &DirectoryListBox::DirectoryChanged, FileList, &FileListBox::SetDirectory);

    ButtonTestPlay = button(area, placer, "ButtonTestPlay", "Play", 184, 40);
    ButtonAdd = button(area, placer, "ButtonAdd", "Add", 184, 80);
    AddAll = button(area, placer, "AddAll", "AddAll", 184, 120);
    ButtonDelete = button(area, placer, "ButtonDelete", "Delete", 184, 160);
    ButtonUp = button(area, placer, "ButtonUp", "Up", 184, 200);
    ButtonDown = button(area, placer, "ButtonDown", "Down", 184, 240);

    LabelSongList = label(area, placer, "LabelSongList", "SongList includes ", 256, 8, 122, 20, true);
    // Keeps a fixed box so that right alignment has room to work: digits grow leftwards from 393,
    // away from the word that starts at 400.
    LabelSongCount = label(area, placer, "LabelSongCount", "0", 368, 8, 25, 20, false);
    LabelSongCount->setAlignment(Qt::AlignRight | Qt::AlignTop);
    LabelSong = label(area, placer, "LabelSong", "song(s).", 400, 8, 56, 20, true);
    LabelPositionCaption =
        label(area, placer, "LabelPositionCaption", "Current Position=", 472, 8, 120, 20, true);
    LabelPosition = label(area, placer, "LabelPosition", "0:0", 592, 8, 22, 20, true);
    ListSong = placer.place(new ListBox(area), "ListSong", 256, 32, 289, 385);
    // The song list ends at 256 + 289 = 545, so the two lists overlap by one pixel and show no
    // gap.
    ListTime = placer.place(new ListBox(area), "ListTime", 544, 32, 73, 385);

    ButtonPlay = button(area, placer, "ButtonPlay", "Play", 624, 40);
    ButtonMinus = button(area, placer, "ButtonMinus", "-3", 624, 80, 33, 25);
    // Ends at 656 + 33 = 689, level with the 65 wide buttons that start at 624.
    ButtonPlus = button(area, placer, "ButtonPlus", "+3", 656, 80, 33, 25);
    ButtonPause = button(area, placer, "ButtonPause", "Pause", 624, 112);
    ButtonStop = button(area, placer, "ButtonStop", "Stop", 624, 152);
    ButtonNext = button(area, placer, "ButtonNext", "Next", 624, 192);
    ButtonCount = button(area, placer, "ButtonCount", "Count", 624, 232);
    LabelInterval = label(area, placer, "LabelInterval", "Interval  (msec)", 632, 272, 57, 41, false);
    SpinInterval = placer.place(new SpinEdit(0, LongestPauseMs, 500, area), "SpinInterval", 624, 312, 65, 33);
    SpinInterval->SetValue(2000);
    // With no song playing yet these have nothing to act on. Count and the preview's Play stay
    // enabled.
    for (QWidget* disabled : {static_cast<QWidget*>(ButtonPlay), static_cast<QWidget*>(ButtonMinus),
                              static_cast<QWidget*>(ButtonPlus), static_cast<QWidget*>(ButtonPause),
                              static_cast<QWidget*>(ButtonStop), static_cast<QWidget*>(ButtonNext)})
        disabled->setEnabled(false);

    // Hidden, and placed below the window's outer height of 491, but still needed: it is built on
    // the file list and carries the filter for it.
    Filter = placer.place(new FilterComboBox(songFilter(), FileList, area), "Filter", 272, 512, 185, 26);
    Filter->setVisible(false);
    Filter->setFocusPolicy(Qt::NoFocus);
    MediaPlayer1.setObjectName("MediaPlayer1");
    MediaPlayer2.setObjectName("MediaPlayer2");

    TimerPositionDisplay = new QTimer(this);
    TimerPositionDisplay->setObjectName("TimerPositionDisplay");
    // Two ticks a second once started; the timer is not started here.
    TimerPositionDisplay->setInterval(500);

    menuBar()->setObjectName("MainMenu1");
    MenuFile = menuBar()->addMenu("File(&F)");
    MenuFile->setObjectName("MenuFile");
    MenuFile->setAccessibleName("File(F)"); // the open menu's name; its items are named by their captions
    MenuFileNewSongList = menuItem(MenuFile, "MenuFileNewSongList", "New SongList(&N)");
    MenuFileOpenSongList = menuItem(MenuFile, "MenuFileOpenSongList", "Open SongList(&O)");
    MenuFileSaveSongList = menuItem(MenuFile, "MenuFileSaveSongList", "Save SongList(&S)");
    MenuFile->addSeparator()->setObjectName("MenuFileSep1");
    MenuFileVersion = menuItem(MenuFile, "MenuFileVersion", "Version(&V)");
    MenuFile->addSeparator()->setObjectName("MenuFileSep2");
    MenuFileExit = menuItem(MenuFile, "MenuFileExit", "Exit(&X)");

    OpenDialog.FileName = "*.slt";
    OpenDialog.Filter = "SongList files (*.slt)|*.slt|All files (*.*)|*.*";
    SaveDialog.FileName = "*.slt";
    // Copied from the other dialog, whose filter must be set before this line.
    SaveDialog.Filter = OpenDialog.Filter;
    SaveDialog.DefaultExt = "slt";

    // Controls without a caption are named for assistive technology.
    DriveList->setAccessibleName("Drive");
    DirectoryList->setAccessibleName("Directory");
    FileList->setAccessibleName("Candidates");
    ListSong->setAccessibleName("Song list");
    ListTime->setAccessibleName("Song lengths");
    SpinInterval->setAccessibleName("Interval (msec)");

    // Finds the labels that exist at this moment, so it has to come after the last one is created.
    for (QLabel* caption : area->findChildren<QLabel*>())
        caption->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget*> tabOrder = {DriveList,    DirectoryList, FileList,    ButtonTestPlay, ButtonAdd,
                                      AddAll,       ButtonDelete,  ButtonUp,    ButtonDown,     ListSong,
                                      ListTime,     ButtonPlay,    ButtonPause, ButtonStop,     ButtonCount,
                                      SpinInterval, ButtonNext,    ButtonMinus, ButtonPlus};
    // Links neighbours in pairs: 19 controls take 18 calls. A control left out of the list gets no
    // defined place in the order.
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    move(249, 109);
    // This sets the size without the frame, so a framed window is too large until fitOuterSize
    // takes the frame off.
    resize(OuterWidth, OuterHeight);
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Later show events stop here, so showing the window again neither resizes it nor takes the
    // focus from where the user left it.
    if (m_shown)
        return;
    m_shown = true;
    fitOuterSize();
    DriveList->setFocus(Qt::OtherFocusReason);
}

// A window manager frames the window only after it is shown; the first move after that tells the frame.
bool TFormMain::event(QEvent* event) {
    // Moves before the first show are ignored, such as the one in buildLayout. After the fit they
    // are ignored too, so a size the user chooses stays.
    if (event->type() == QEvent::Move && m_shown && !m_outerSizeFitted)
        fitOuterSize();
    return QMainWindow::event(event);
}

// The stored size is the outer size, frame included. Until the window is framed, the client area takes it
// all.
void TFormMain::fitOuterSize() {
    const QSize outerSize(OuterWidth, OuterHeight);
    // With a frame adding 2 pixels across and 30 down, the window is resized to 709 x 461. A zero
    // difference means no frame yet: the flag stays false and the next move tries again.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isNull())
        return;
    // Set before the resize, so that a move event it causes does not start another fit.
    m_outerSizeFitted = true;
    resize(outerSize - frame);
}
