/*
 * Holds the rules of a play's life as plain functions without stored state: after() gives the next
 * state for an event, and the predicates sort states for the caller. The caller must store the
 * result itself, and read noticeOwed() before applying an event that ends the play.
 */
#include "media/play_state.h"

PlayState after(PlayState state, PlayEvent event) {
    switch (event) {
    case PlayEvent::Opened:
    case PlayEvent::Cut:
    case PlayEvent::EndedShort:
        return PlayState::Stopped;
    case PlayEvent::OpenedCue:
        return PlayState::Taken;
    case PlayEvent::Played:
        return PlayState::Playing;
    case PlayEvent::PlayedUnnoticed:
        return PlayState::PlayingUnnoticed;
    case PlayEvent::PauseToggled:
        // The pause keeps whether a notice is owed; a state that is not running stays as it is.
        switch (state) {
        case PlayState::Playing:
            return PlayState::Paused;
        case PlayState::Paused:
            return PlayState::Playing;
        case PlayState::PlayingUnnoticed:
            return PlayState::PausedUnnoticed;
        case PlayState::PausedUnnoticed:
            return PlayState::PlayingUnnoticed;
        default:
            return state;
        }
    case PlayEvent::Closed:
        // What ended whole stays so across the Close between the end and the Open of the cued file.
        return state == PlayState::EndedWhole ? state : PlayState::Stopped;
    case PlayEvent::HeardWhole:
        return PlayState::EndedWhole;
    }
    return state;
}

// Taken does not count as running: a play taken from the cue must first get Played or
// PlayedUnnoticed.
bool running(PlayState state) {
    return state == PlayState::Playing || state == PlayState::Paused ||
           state == PlayState::PlayingUnnoticed || state == PlayState::PausedUnnoticed;
}

bool paused(PlayState state) {
    return state == PlayState::Paused || state == PlayState::PausedUnnoticed;
}

bool noticeOwed(PlayState state) {
    return state == PlayState::Playing || state == PlayState::Paused;
}
