#pragma once

#include <string>

class LineList;

// Line files: plain text, one row per line. Song list files and the settings file are line files.

// Opens fileName, empties target and appends each line to it as it is read; target's redrawing is
// suspended meanwhile and resumed also after a failure. Lines end at CR LF, LF or CR (LF CR is two line
// ends); the text ends at the end of the file or at the first NUL or Ctrl-Z; each row is the whole line,
// its bytes unchanged: a path that were cut would name another file.
// FileOpenFailure, with target untouched, when the file cannot be opened (a directory cannot);
// LineTooLongFailure for a line of more than 4095 bytes and FileReadFailure for a read error part-way,
// both leaving in target the rows read before.
void LoadLines(const std::string& fileName, LineList& target);

// Writes each row's bytes followed by CR LF, replacing any file of that name (a link: the file it names).
// The rows go to a temporary file in the same directory that is flushed, synced and renamed into place, so a
// failed save leaves an old file of that name as it was; a writable file in a directory that takes no new
// file is written in place. The name is taken by its bytes.
// FileCreateFailure when the file cannot be created (or an existing one may not be written),
// FileWriteFailure when writing it fails.
void SaveLines(const std::string& fileName, const LineList& rows);
