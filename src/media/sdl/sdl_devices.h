#pragma once

#include <SDL2/SDL_audio.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Opens and closes SDL audio devices on worker threads, so that the event thread never waits on the sound
// server: SDL's open can wait for ever (its PipeWire driver does when the server has no sink or no session
// manager, its PulseAudio driver when the server is stopped), and so can its close, which waits for SDL's
// audio thread to finish its last write. At most one open runs at a time; a close is joined once it has
// finished, by the next open or close. Event thread only.
class SdlDevices {
public:
    SdlDevices() = default;
    ~SdlDevices() { finish(); }
    SdlDevices(const SdlDevices&) = delete;
    SdlDevices& operator=(const SdlDevices&) = delete;

    struct Answer {
        enum class State { Opening, Opened, Failed } state;
        SDL_AudioDeviceID device = 0;
        std::string failure;
    };

    // Starts opening the default output device for `wanted`, exactly as asked, once the closes still
    // running have finished (the dummy and disk drivers have one device only), and waits at most `wait`
    // for the answer. Failed at once when an open given up on earlier still runs.
    Answer open(const SDL_AudioSpec& wanted, std::chrono::milliseconds wait);
    // The answer to the open in progress, without waiting.
    Answer answer();
    // The open in progress is given up: a device it opens late is closed again.
    void abandon();
    // Closes `device`, whose callback must no longer touch anything of the caller's.
    void close(SDL_AudioDeviceID device);
    // Waits a short while for the opens and closes still running; the ones that go on are left to end by
    // themselves (see settle()).
    void finish();

    // Waits at most `timeout` for the closes and opens of every SdlDevices that has gone, which the next
    // output needs finished before it starts SDL again; returns whether they all have.
    static bool settle(std::chrono::milliseconds timeout);

    struct Task;

private:
    void reap();

    std::vector<std::shared_ptr<Task>> m_closes;
    std::shared_ptr<Task> m_open;
};
