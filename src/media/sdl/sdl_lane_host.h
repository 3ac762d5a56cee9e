#pragma once

#include "media/timeline/audio_lane.h"

#include <cstdint>

class LaneTimeline;

// What a lane of the SDL output needs of it, and no more: the device opened and started around a command
// that needs sound, the device lock under which the audio thread mixes, and a strip of the mixer for the
// lane's timeline. Event thread only.
class SdlLaneHost {
public:
    // The device lock for one scope, while a device runs.
    class Guard {
    public:
        explicit Guard(const SdlLaneHost& host) : m_host(host), m_device(host.lockMixing()) {}
        ~Guard() { m_host.unlockMixing(m_device); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const SdlLaneHost& m_host;
        std::uint32_t m_device;
    };

    // Opens the device unless it is open or opening, without starting it yet; MediaFailure with SDL's
    // text when it cannot.
    virtual void needSound() = 0;
    // Starts the device opened by needSound(), once the command that needed it has taken effect, so that
    // its first buffer holds the command's sound.
    virtual void run() = 0;
    // A lane's timeline and whom it tells of its ends, mixed until taken off.
    virtual void addStrip(LaneTimeline& timeline, AudioLane::Listener& listener) = 0;
    virtual void removeStrip(const LaneTimeline& timeline) = 0;

protected:
    ~SdlLaneHost() = default;

private:
    // Locks the device that runs, if any, and returns it for the unlock (0: none).
    virtual std::uint32_t lockMixing() const = 0;
    virtual void unlockMixing(std::uint32_t device) const = 0;
};
