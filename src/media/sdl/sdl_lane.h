#pragma once

#include "media/sdl/sdl_lane_host.h"
#include "media/timeline/audio_lane.h"
#include "media/timeline/lane_timeline.h"

#include <optional>

// One lane of the SDL output: its plays on a timeline of their own, mixed into the output's one device
// stream. The timeline outlives the device: a paused play keeps its place while the device is closed and
// goes on from there when the device opens again. Event thread only; the commands take the device lock.
class SdlLane : public AudioLane {
public:
    SdlLane(SdlLaneHost& output, Listener& listener);
    ~SdlLane() override;
    SdlLane(const SdlLane&) = delete;
    SdlLane& operator=(const SdlLane&) = delete;

    // The output's device runs at one rate; the file source converts to it.
    int rateFor(int fileRate, bool queued) const override;
    void play(AudioSource& source, std::uint64_t id, bool fadeIn) override;
    bool queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) override;
    bool move(std::uint64_t id, std::int64_t gapFrames) override;
    void stop(std::uint64_t id) override;
    void setPaused(std::uint64_t id, bool paused) override;
    std::int64_t framesHeard(std::uint64_t id) const override;

protected:
    // The device lock for the change's length: the audio thread mixes nothing meanwhile.
    void beginChange() override;
    void endChange() override;

private:
    SdlLaneHost& m_output;
    std::optional<SdlLaneHost::Guard> m_change;
    // Shared with the audio callback under the device lock.
    LaneTimeline m_timeline;
};
