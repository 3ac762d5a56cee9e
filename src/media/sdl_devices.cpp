#include "media/sdl_devices.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Far longer than any open takes (up to 50 ms on PipeWire here), short enough not to pass for a hang.
constexpr auto OpenTimeout = std::chrono::seconds(2);

// What an open on its worker thread hands back, unless the caller has given up on it.
struct Opening {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    SDL_AudioDeviceID device = 0;
    std::string failure;
};

} // namespace

SdlDevices::~SdlDevices() {
    finishCloses();
}

SDL_AudioDeviceID SdlDevices::open(const SDL_AudioSpec& wanted, std::string& failure) {
    // The dummy driver has one device only: the last one must be gone before the next opens.
    finishCloses();
    auto opening = std::make_shared<Opening>();
    std::thread([opening, wanted] {
        SDL_AudioSpec obtained{};
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        // SDL keeps its error text per thread.
        const std::string failure = device == 0 ? SDL_GetError() : "";
        std::unique_lock lock(opening->mutex);
        if (opening->abandoned) {
            lock.unlock();
            if (device != 0)
                SDL_CloseAudioDevice(device);
            return;
        }
        opening->device = device;
        opening->failure = failure;
        opening->done = true;
        opening->finished.notify_one();
    }).detach();
    std::unique_lock lock(opening->mutex);
    if (!opening->finished.wait_for(lock, OpenTimeout, [&] { return opening->done; })) {
        opening->abandoned = true;
        failure = "the sound server does not answer";
        return 0;
    }
    failure = opening->failure;
    return opening->device;
}

void SdlDevices::close(SDL_AudioDeviceID device) {
    m_closing.emplace_back([device] { SDL_CloseAudioDevice(device); });
}

void SdlDevices::finishCloses() {
    for (std::thread& closing : m_closing)
        closing.join();
    m_closing.clear();
}
