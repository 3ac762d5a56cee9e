#pragma once

#include "media/decode/length_reader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reads the lengths of songs on worker threads ahead of the event thread, so that counting a long list
// waits for the disk and the header parsing of many files at once instead of one file after another.
//
// Workers read the files in row order, at most ReadAheadRows beyond the row the caller takes, and keep the
// length only. A file that a worker cannot open is reported without a reason: the caller opens it again
// itself, so that its failure is the song list player's own.
//
// Nothing here ever waits for a worker to end. A read can hang for as long as the disk does (a network
// mount gone away, a drive spinning up); the workers are detached, share their state with this object,
// and end on their own once their read returns. So that such reads cannot pile up, there are at most
// MaxThreads workers in the whole program; while they all hang, the caller reads every file itself.
class LengthLookahead {
public:
    // What keeps the disk busy is reads in flight, not cores: a fixed number, whatever the machine.
    static constexpr std::size_t MaxThreads = 16;
    // Wide enough that workers seldom wait for the caller: they are woken again only once half of it is
    // free, and with a narrow window the wake-ups cost more than the reads.
    static constexpr std::size_t ReadAheadRows = 256;
    // The workers a list of `files` gets, when none hang: fewer for a short list, as starting a thread
    // costs about as much as reading a few dozen headers.
    static std::size_t threadsFor(std::size_t files);

    LengthLookahead(std::vector<std::string> fileNames, DeviceType type, LengthReader read);
    // Stops the workers; does not wait for them.
    ~LengthLookahead();
    LengthLookahead(const LengthLookahead&) = delete;
    LengthLookahead& operator=(const LengthLookahead&) = delete;

    // The length in milliseconds of file `row`, waiting until a worker has read it; nullopt when the file
    // could not be opened, or no worker reads it (none could start, or they are stopped). Rows are taken
    // once each, in increasing order.
    std::optional<std::int32_t> take(std::size_t row);
    // Workers start no further read. Reads under way are given a few milliseconds to end, never more: a
    // failed open keeps its reason in process-wide state of the sound file library, which a concurrent
    // failing open would overwrite before the caller's own open reads it.
    void stop();

private:
    // What the caller and its workers share; the workers keep it alive for as long as they run.
    struct Batch;
    std::shared_ptr<Batch> m_batch;
};
