#pragma once

#include "lengths/length_reader.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Reads the lengths of songs on worker threads ahead of the event thread, so that counting a long list
// waits for the disk and the header parsing of many files at once instead of one file after another.
//
// Workers open the files in row order, as a device of the given type would, and keep the length only.
// A file that a worker cannot open is reported without a reason: libsndfile keeps the text of a failed
// open in process-wide state that concurrent opens overwrite, so the caller opens that file again itself
// after stop(), when no worker runs.
class LengthLookahead {
public:
    LengthLookahead(std::vector<std::string> fileNames, DeviceType type, LengthReader read);
    ~LengthLookahead();
    LengthLookahead(const LengthLookahead&) = delete;
    LengthLookahead& operator=(const LengthLookahead&) = delete;

    // The length in milliseconds of file `row`, waiting until a worker has read it; nullopt when the file
    // could not be opened or the workers are stopped. Rows are taken once each, in increasing order.
    std::optional<std::int32_t> take(std::size_t row);
    // Workers take no further file; returns when every worker has ended.
    void stop();

private:
    enum State : int { Pending, Measured, Unopened };
    // Written by the one worker that took the row, then published through `state`.
    struct Slot {
        std::atomic<int> state{Pending};
        std::int32_t length = 0;
    };

    void work();

    const std::vector<std::string> m_fileNames;
    const DeviceType m_type;
    const LengthReader m_read;
    const std::unique_ptr<Slot[]> m_slots;
    std::atomic<std::size_t> m_nextRow{0};
    std::atomic<bool> m_stopping{false};
    // Event thread only.
    std::vector<std::thread> m_workers;
};
