#pragma once

#include <SDL2/SDL_audio.h>
#include <string>
#include <thread>
#include <vector>

// Opens and closes SDL audio devices on worker threads. SDL's open can wait for ever (its PipeWire driver
// does when the server has no sink or no session manager), so it is waited for a limited time; its close
// waits for SDL's audio thread to finish its last write (two buffers with the PulseAudio driver), so it is
// not waited for at all. Event thread only.
class SdlDevices {
public:
    SdlDevices() = default;
    // Waits for the closes still running.
    ~SdlDevices();
    SdlDevices(const SdlDevices&) = delete;
    SdlDevices& operator=(const SdlDevices&) = delete;

    // The default output device for `wanted`, exactly as asked; 0 with `failure` set to SDL's text, or to
    // what happened when SDL did not answer in time (that open is then given up: a device it opens late
    // is closed again).
    SDL_AudioDeviceID open(const SDL_AudioSpec& wanted, std::string& failure);
    // Closes `device`, whose callback must no longer touch anything of the caller's.
    void close(SDL_AudioDeviceID device);
    // Waits for the closes still running.
    void finishCloses();

private:
    std::vector<std::thread> m_closing;
};
