#include "media/decode/length_lookahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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

enum SlotState : int { Pending, Measured, Unopened };

// With the files in the cache a worker reads a header in microseconds: the caller spins this many rounds
// before it sleeps, and mostly finds its row done, sparing the sleep and the wake-up (a thread switch each).
constexpr int SpinRounds = 200;

} // namespace

// Shared by the caller and its workers. Without a lock: sixteen threads handing rows over through one
// mutex spend more time switching than reading.
struct LengthLookahead::Batch {
    Batch(std::vector<std::string> names, DeviceType deviceType, LengthReader reader)
        : fileNames(std::move(names)), type(deviceType), read(std::move(reader)), slots(fileNames.size()) {}

    void work();
    // A row a worker has claimed is published: its length first, then its state, which wakes the caller
    // if it waits for the row.
    void publish(std::size_t row, SlotState state, std::int32_t length);

    const std::vector<std::string> fileNames;
    const DeviceType type;
    const LengthReader read;

    struct Slot {
        std::atomic<int> state{Pending};
        std::int32_t length = 0;
    };
    std::vector<Slot> slots;
    // Rows are claimed by workers in order; a worker waits on `taken` while its row lies beyond the window.
    std::atomic<std::size_t> nextRow{0};
    std::atomic<std::size_t> taken{0};
    std::atomic<std::size_t> workers{0};
    std::atomic<std::size_t> readsUnderWay{0};
    std::atomic<bool> stopping{false};
};

void LengthLookahead::Batch::publish(std::size_t row, SlotState state, std::int32_t length) {
    Slot& slot = slots[row];
    slot.length = length;
    slot.state.store(state, std::memory_order_release);
    slot.state.notify_one();
}

void LengthLookahead::Batch::work() {
    for (;;) {
        const std::size_t row = nextRow.fetch_add(1);
        if (row >= fileNames.size())
            break;
        for (std::size_t seen = taken.load(); row >= seen + ReadAheadRows && !stopping.load();
             seen = taken.load())
            taken.wait(seen);
        if (stopping.load()) {
            publish(row, Unopened, 0);
            break;
        }
        ++readsUnderWay;
        SlotState outcome = Unopened;
        std::int32_t length = 0;
        try {
            length = read(fileNames[row], type);
            outcome = Measured;
        } catch (...) {
            // The caller opens this file again and reports its failure.
        }
        --readsUnderWay;
        publish(row, outcome, length);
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
        ++m_batch->workers; // before it runs, so that it cannot end before it is counted
        try {
            std::thread([batch = m_batch] { batch->work(); }).detach();
        } catch (const std::system_error&) {
            // The workers that started go on; with none, take() hands every file back to the caller.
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
    batch.taken.store(std::max(batch.taken.load(), row + 1));
    // Workers waiting for the window are woken once half of it is free again.
    if (row % (ReadAheadRows / 2) == 0)
        batch.taken.notify_all();
    // Every row is claimed by a worker while one runs, in row order and within the window, and a claimed
    // row is always published: so while workers run, the row's state changes.
    std::atomic<int>& state = batch.slots[row].state;
    const auto ready = [&] {
        return state.load(std::memory_order_acquire) != Pending || batch.workers.load() == 0 ||
               batch.stopping.load();
    };
    for (int round = 0; round < SpinRounds && !ready(); ++round)
        std::this_thread::yield();
    if (!ready()) {
        batch.taken.notify_all();
        while (!ready())
            state.wait(Pending, std::memory_order_acquire);
    }
    if (state.load(std::memory_order_acquire) != Measured)
        return std::nullopt;
    return batch.slots[row].length;
}

void LengthLookahead::stop() {
    Batch& batch = *m_batch;
    if (batch.stopping.exchange(true))
        return;
    batch.taken.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + GraceForReadsUnderWay;
    while (batch.readsUnderWay.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}
