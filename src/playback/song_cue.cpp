#include "app/form_main.h"

#include "playback/interval_wait.h"
#include "toolkit/list_box.h"

// The song list player is told ahead which song follows the playing one, row CurrentSong + 1 with the
// pause the wait would read now, so that the song starts exactly that pause after the last frame of the
// one before, however far ahead the output buffers. The handlers' own steps stay as they are: the Open
// and Play after the wait take up the cued song.
void TFormMain::cueNextSong() {
    const int next = CurrentSong + 1;
    if (next >= ListSong->Count()) {
        MediaPlayer2.Uncue();
        return;
    }
    MediaPlayer2.Cue(ListSong->Row(next), pauseBetweenSongsMs(*SpinInterval));
}
