#pragma once

#include <QObject>

class TFormMain;

// Files and directories dropped onto the song list are added as Add and AddAll add them (see
// addDroppedSongs), whenever Add is enabled. The adding runs once the drop itself has ended, so that a
// question it asks never holds up the program the files came from.
class SongDrop : public QObject {
    Q_OBJECT
public:
    explicit SongDrop(TFormMain& form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFormMain& m_form;
};
