#include "lengths/length_lookahead.h"

#include <algorithm>
#include <system_error>

namespace {

// Up to one worker a core, to keep the cores parsing and the disk busy when the headers are not cached;
// a short list gets fewer, as starting a thread costs about as much as reading a few dozen headers.
std::size_t workerCount(std::size_t files) {
    constexpr std::size_t filesPerWorker = 32;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cores, (files + filesPerWorker - 1) / filesPerWorker);
}

} // namespace

LengthLookahead::LengthLookahead(std::vector<std::string> fileNames, DeviceType type, LengthReader read)
    : m_fileNames(std::move(fileNames)), m_type(type), m_read(std::move(read)),
      m_slots(std::make_unique<Slot[]>(m_fileNames.size())) {
    const std::size_t workers = workerCount(m_fileNames.size());
    m_workers.reserve(workers);
    try {
        for (std::size_t i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // The workers that started go on; with none, take() hands every file back to the caller.
    }
}

LengthLookahead::~LengthLookahead() {
    stop();
}

void LengthLookahead::work() {
    while (!m_stopping.load(std::memory_order_relaxed)) {
        const std::size_t row = m_nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= m_fileNames.size())
            return;
        Slot& slot = m_slots[row];
        int state = Unopened;
        try {
            slot.length = m_read(m_fileNames[row], m_type);
            state = Measured;
        } catch (...) {
            // The caller opens this file again and reports its failure.
        }
        slot.state.store(state, std::memory_order_release);
        slot.state.notify_one();
    }
}

std::optional<std::int32_t> LengthLookahead::take(std::size_t row) {
    if (m_workers.empty())
        return std::nullopt;
    // Every row below the end is taken by some worker while none is stopped, so this wait ends.
    Slot& slot = m_slots[row];
    int state = slot.state.load(std::memory_order_acquire);
    while (state == Pending) {
        slot.state.wait(Pending, std::memory_order_acquire);
        state = slot.state.load(std::memory_order_acquire);
    }
    if (state != Measured)
        return std::nullopt;
    return slot.length;
}

void LengthLookahead::stop() {
    m_stopping.store(true, std::memory_order_relaxed);
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}
