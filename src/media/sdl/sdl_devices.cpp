#include "media/sdl/sdl_devices.h"

#include "media/sdl/sdl_library.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// The most the destructor waits for the threads still running: a close on the dummy and disk drivers
// takes one device buffer (23 ms), File > Exit must not hang on a stopped server.
constexpr auto ExitWait = std::chrono::milliseconds(80);

} // namespace

// One open or close on a thread of its own. `finished` is set last, so a finished task's thread joins at
// once.
struct SdlDevices::Task {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    // An open's result and whether the caller has given up on it.
    bool abandoned = false;
    SDL_AudioDeviceID device = 0;
    std::string failure;
    std::thread thread;

    bool waitFor(std::chrono::steady_clock::time_point until) {
        std::unique_lock lock(mutex);
        return changed.wait_until(lock, until, [&] { return finished; });
    }
    void waitDone() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return finished; });
    }
    bool done() {
        const std::lock_guard lock(mutex);
        return finished;
    }
    void finish() {
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }
};

namespace {

using Tasks = std::vector<std::shared_ptr<SdlDevices::Task>>;

// Tasks of outputs that have gone while the tasks still ran. Event thread only.
Tasks& leftovers() {
    static Tasks tasks;
    return tasks;
}

// Joins the finished tasks and keeps the others.
void joinFinished(Tasks& tasks) {
    const auto running =
        std::partition(tasks.begin(), tasks.end(), [](const auto& task) { return !task->done(); });
    for (auto task = running; task != tasks.end(); ++task)
        (*task)->thread.join();
    tasks.erase(running, tasks.end());
}

std::shared_ptr<SdlDevices::Task> start(const std::function<void(SdlDevices::Task&)>& work) {
    auto task = std::make_shared<SdlDevices::Task>();
    task->thread = std::thread([task, work] {
        work(*task);
        task->finish();
    });
    return task;
}

} // namespace

void SdlDevices::finish() {
    abandon();
    Tasks tasks = std::move(m_closes);
    if (m_open)
        tasks.push_back(std::move(m_open));
    const auto until = std::chrono::steady_clock::now() + ExitWait;
    for (const auto& task : tasks)
        task->waitFor(until);
    joinFinished(tasks);
    for (auto& task : tasks)
        leftovers().push_back(std::move(task));
}

bool SdlDevices::settle(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (const auto& task : leftovers())
        task->waitFor(until);
    joinFinished(leftovers());
    return leftovers().empty();
}

void SdlDevices::reap() {
    joinFinished(m_closes);
    if (m_open && m_open->abandoned && m_open->done()) {
        m_open->thread.join();
        m_open.reset();
    }
}

SdlDevices::Answer SdlDevices::open(const SDL_AudioSpec& wanted, std::chrono::milliseconds wait) {
    reap();
    if (m_open)
        return {Answer::State::Failed, 0, "the sound server does not answer"};
    Tasks before = m_closes;
    m_open = start([before, wanted](Task& task) {
        for (const auto& close : before)
            close->waitDone();
        SDL_AudioSpec obtained{};
        const SDL_AudioDeviceID device = sdl().OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        // SDL keeps its error text per thread.
        const std::string failure = device == 0 ? sdl().GetError() : "";
        std::unique_lock lock(task.mutex);
        if (task.abandoned) {
            lock.unlock();
            if (device != 0)
                sdl().CloseAudioDevice(device);
            return;
        }
        task.device = device;
        task.failure = failure;
    });
    m_open->waitFor(std::chrono::steady_clock::now() + wait);
    return answer();
}

SdlDevices::Answer SdlDevices::answer() {
    if (!m_open || m_open->abandoned)
        return {Answer::State::Failed, 0, "no open is in progress"};
    if (!m_open->done())
        return {Answer::State::Opening, 0, {}};
    m_open->thread.join();
    const std::shared_ptr<Task> task = std::move(m_open);
    if (task->device == 0)
        return {Answer::State::Failed, 0, task->failure};
    return {Answer::State::Opened, task->device, {}};
}

void SdlDevices::abandon() {
    if (!m_open || m_open->abandoned)
        return;
    std::unique_lock lock(m_open->mutex);
    m_open->abandoned = true;
    if (m_open->finished && m_open->device != 0)
        m_closes.push_back(start([device = m_open->device](Task&) { sdl().CloseAudioDevice(device); }));
}

void SdlDevices::close(SDL_AudioDeviceID device) {
    reap();
    m_closes.push_back(start([device](Task&) { sdl().CloseAudioDevice(device); }));
}
