#pragma once

#include "media/decode/length_reader.h"

class MessageBoxes;
class FileDialogRunner;
class AudioOutput;
class Clock;

// What the main window needs of the desktop: the program passes the Qt and SDL ones, tests scripted ones.
struct Services {
    MessageBoxes& boxes;
    FileDialogRunner& dialogs;
    AudioOutput& audio;
    Clock& clock;
    // How Count reads lengths ahead of the song list player.
    LengthReader readLength = readSongLength;
};
