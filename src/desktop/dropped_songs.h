#pragma once

#include <QList>
#include <QUrl>

class TFormMain;

// Adds the files and directories that the URLs name as if each had been chosen in the browser, in their
// order: a song (a file whose name the browser's mask takes) through Add's steps, a directory through
// AddAll's steps on its candidates. Anything else is left out, and one notice at the end says how many were
// not songs. A failure ends it at that file. Only while Add is enabled.
//
// A local URL's percent-encoding is undone byte for byte, so a name that is not UTF-8 stays the same file.
void addDroppedSongs(TFormMain& form, const QList<QUrl>& urls);
