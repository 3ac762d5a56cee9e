#pragma once

// Where a media device stands with its play. Every change goes through after(), so the whole machine is
// the one table there.
enum class PlayState {
    // No play runs.
    Stopped,
    // Open took the cued play, whose sound is placed already; the next Play adopts it.
    Taken,
    // A play runs, its notice pending.
    Playing,
    Paused,
    // A play runs that sends no notice (Notify was false for its Play).
    PlayingUnnoticed,
    PausedUnnoticed,
    // The last play was heard to its end: Close keeps the cue, and Open of the cued file takes it.
    EndedWhole,
};

enum class PlayEvent {
    // Open of a file, or of the cued one.
    Opened,
    OpenedCue,
    // Play with the notice wanted or not.
    Played,
    PlayedUnnoticed,
    // Pause: a playing play pauses, a paused one goes on.
    PauseToggled,
    // Stop, a Position write, a Close: the play ends where it is heard.
    Cut,
    Closed,
    // The play was heard to its end, or could not go on (its file failed, the output was lost).
    HeardWhole,
    EndedShort,
};

PlayState after(PlayState state, PlayEvent event);

// A play runs (playing or paused), as opposed to one taken from the cue and not yet adopted.
bool running(PlayState state);
bool paused(PlayState state);
// Ending the play now owes its notice.
bool noticeOwed(PlayState state);
