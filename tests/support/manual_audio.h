#pragma once

#include "media/timeline/audio_output.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LaneTimeline;

// An ideal sound device that the test drives: sound passes only when advance() is called, on the calling
// thread, and what is rendered is heard at once, so playback tests never wait for time to pass (only,
// briefly, for a source's decoder). It checks its callers as a real device cannot: a lane still open when
// the output goes, or a pause of a play the lane does not hold, fails the running test at once.
class ManualAudio : public AudioOutput {
public:
    ManualAudio();
    ~ManualAudio() override;

    std::unique_ptr<AudioLane> openLane(const std::string& name, AudioLane::Listener& listener) override;

    // Lets `milliseconds` of sound pass on every lane, at the lane's rate; a play that is heard to its end
    // ends (its notice then comes through the event loop).
    void advance(std::int64_t milliseconds);
    // Lets sound pass a millisecond at a time until some play is heard to its end (or nothing sounds).
    void advanceToAnEnd();
    // Lanes on which something sounds or is about to.
    int sounding() const;
    // The left channel of everything a lane has sounded, by its name.
    std::vector<float> heard(const std::string& lane) const;
    // Not empty: play() fails with this text, as when there is no sound output.
    std::string failure;
    // The sound device goes away: every lane is told, from the event loop, as a real output tells them.
    void lose(const std::string& reason);
    // Set before the first lane opens: each lane renders this far ahead of what is heard, as a sound server
    // holds a deep buffer. A cut (play, stop, pause, resume) takes back what it held, as PulseAudio
    // rewinds; a queued play is placed without one.
    std::int64_t aheadMs = 0;

private:
    class Lane;
    friend class Lane;

    std::vector<Lane*> m_lanes;
    std::map<std::string, std::vector<float>> m_playPoint;
};
