#include "lengths/length_lookahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t FilesPerThread = 32;
constexpr auto GraceForReadsUnderWay = std::chrono::milliseconds(20);

// Workers alive in the whole program, hanging ones included.
std::atomic<std::size_t> liveWorkers{0};

// Takes up to `wanted` places among MaxThreads; returns how many it got.
std::size_t reserveWorkers(std::size_t wanted) {
    std::size_t live = liveWorkers.load();
    std::size_t granted = 0;
    do
        granted = std::min(wanted, LengthLookahead::MaxThreads - std::min(live, LengthLookahead::MaxThreads));
    while (granted > 0 && !liveWorkers.compare_exchange_weak(live, live + granted));
    return granted;
}

enum class SlotState { Pending, Reading, Measured, Unopened };

} // namespace

// Shared by the caller and its workers; every field below `mutex` is guarded by it.
struct LengthLookahead::Batch {
    Batch(std::vector<std::string> names, DeviceType deviceType, LengthReader reader)
        : fileNames(std::move(names)), type(deviceType), read(std::move(reader)),
          states(fileNames.size(), SlotState::Pending), lengths(fileNames.size(), 0) {}

    void work();

    const std::vector<std::string> fileNames;
    const DeviceType type;
    const LengthReader read;

    // Waking a thread costs about as much as reading a header from the cache, so each side is woken only
    // when it waits: the caller when a read ends, the workers once half the window is free again.
    std::mutex mutex;
    std::condition_variable rowDone;     // the caller waits on it
    std::condition_variable windowMoved; // workers wait on it
    std::vector<SlotState> states;
    std::vector<std::int32_t> lengths;
    std::size_t nextRow = 0; // the next row a worker reads
    std::size_t taken = 0;   // rows the caller has taken
    std::size_t workers = 0;
    std::size_t workersWaiting = 0;
    std::size_t readsUnderWay = 0;
    bool callerWaits = false;
    bool stopping = false;
};

void LengthLookahead::Batch::work() {
    std::unique_lock lock(mutex);
    for (;;) {
        ++workersWaiting;
        windowMoved.wait(
            lock, [&] { return stopping || nextRow >= fileNames.size() || nextRow < taken + ReadAheadRows; });
        --workersWaiting;
        if (stopping || nextRow >= fileNames.size())
            break;
        const std::size_t row = nextRow++;
        states[row] = SlotState::Reading;
        ++readsUnderWay;
        lock.unlock();
        SlotState outcome = SlotState::Unopened;
        std::int32_t length = 0;
        try {
            length = read(fileNames[row], type);
            outcome = SlotState::Measured;
        } catch (...) {
            // The caller opens this file again and reports its failure.
        }
        lock.lock();
        --readsUnderWay;
        states[row] = outcome;
        lengths[row] = length;
        if (callerWaits)
            rowDone.notify_one();
    }
    --workers;
    liveWorkers.fetch_sub(1);
}

std::size_t LengthLookahead::threadsFor(std::size_t files) {
    return std::min(MaxThreads, (files + FilesPerThread - 1) / FilesPerThread);
}

LengthLookahead::LengthLookahead(std::vector<std::string> fileNames, DeviceType type, LengthReader read)
    : m_batch(std::make_shared<Batch>(std::move(fileNames), type, std::move(read))) {
    const std::size_t granted = reserveWorkers(threadsFor(m_batch->fileNames.size()));
    for (std::size_t i = 0; i < granted; ++i) {
        {
            const std::lock_guard lock(m_batch->mutex);
            ++m_batch->workers; // before it runs, so that it cannot end before it is counted
        }
        try {
            std::thread([batch = m_batch] { batch->work(); }).detach();
        } catch (const std::system_error&) {
            // The workers that started go on; with none, take() hands every file back to the caller.
            const std::lock_guard lock(m_batch->mutex);
            --m_batch->workers;
            liveWorkers.fetch_sub(granted - i);
            break;
        }
    }
}

LengthLookahead::~LengthLookahead() {
    stop();
}

std::optional<std::int32_t> LengthLookahead::take(std::size_t row) {
    Batch& batch = *m_batch;
    std::unique_lock lock(batch.mutex);
    batch.taken = std::max(batch.taken, row + 1);
    if (batch.workersWaiting > 0 && batch.taken + ReadAheadRows >= batch.nextRow + ReadAheadRows / 2)
        batch.windowMoved.notify_all();
    // A pending row lies in the window, and workers read in row order, so while one runs it reaches it.
    batch.callerWaits = true;
    batch.rowDone.wait(lock, [&] {
        const SlotState state = batch.states[row];
        return batch.workers == 0 || batch.stopping ||
               (state != SlotState::Pending && state != SlotState::Reading);
    });
    batch.callerWaits = false;
    if (batch.states[row] != SlotState::Measured)
        return std::nullopt;
    return batch.lengths[row];
}

void LengthLookahead::stop() {
    Batch& batch = *m_batch;
    std::unique_lock lock(batch.mutex);
    if (batch.stopping)
        return;
    batch.stopping = true;
    batch.windowMoved.notify_all();
    batch.callerWaits = true;
    batch.rowDone.wait_for(lock, GraceForReadsUnderWay, [&] { return batch.readsUnderWay == 0; });
    batch.callerWaits = false;
}
