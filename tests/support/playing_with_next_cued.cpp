/*
 * Brings the device to a playing state with a follower cued; the second song is written after
 * Play, while the first already runs.
 */
#include "support/playing_with_next_cued.h"

#include "support/song_formats.h"
#include "support/temp_dir.h"

PlayingWithNextCued::PlayingWithNextCued(const TempDir& dir, const std::string& name) {
    device.FileName = writeToneSong(dir.file(name + "-playing"), songFormat("wav"), 30000);
    device.Open();
    device.Play();
    device.Cue(writeToneSong(dir.file(name + "-next"), songFormat("wav"), 3000), 2000);
}
