#pragma once

class TFormMain;

// The control states of list playback and of the preview, one function each. A handler calls one at the
// step where it sets that state, after the media commands before it have succeeded, so that a failing
// command leaves the controls as they were. Each sets exactly the controls that its state names and leaves
// every other one alone. Waiting between songs has no function: the controls stay as they were playing.

// Playing, entered by Play: Pause (captioned "Pause"), -3, +3, Stop and Next enabled; the preview, New
// SongList and Open SongList disabled; the position timer running.
void showPlaying(TFormMain& form);
// Playing a song that Next started: -3, +3 and Pause (captioned "Pause") enabled, the timer running; the
// rest is as playing left it.
void showNextSongPlaying(TFormMain& form);
// Paused or playing again: the caption of Pause, "Resume" while paused.
void showPaused(TFormMain& form, bool paused);
// Idle after Stop: the timer off and the position at "0:0"; -3, +3, Pause ("Pause"), Next and Stop
// disabled; the preview, New SongList and Open SongList enabled.
void showAfterStop(TFormMain& form);
// Idle after the list ended by itself: as after Stop, but the preview stays disabled.
void showAfterLastSong(TFormMain& form);
// Idle after Next on the last row: as after the last song, but the position keeps the last one shown.
void showAfterNextOnLastRow(TFormMain& form);
// Previewing: the preview button captioned "Stop"; Play and Stop disabled.
void showPreviewing(TFormMain& form);
// The preview stopped with its button: captioned "Play"; Play enabled when the song list has songs.
void showPreviewStopped(TFormMain& form);
// The preview ended by itself: captioned "Play", nothing else.
void showPreviewEnded(TFormMain& form);
