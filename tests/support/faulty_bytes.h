#pragma once

#include "media/decode/byte_source.h"
#include "media/media_device.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// The bytes of a real file that go wrong from an offset on, as a slow disk or a pulled USB stick does: a read
// that reaches the offset first stalls for a while (once), then, when a reason is given, that read and
// every later one fail with it.
struct Fault {
    std::int64_t fromByte = 0;
    std::chrono::milliseconds stall{0};
    std::string failure; // empty: the bytes go on after the stall
    // Reads inside the stall right now, for a test to see that others went on meanwhile.
    std::shared_ptr<std::atomic<int>> stalling = std::make_shared<std::atomic<int>>(0);
};

class FaultyBytes : public ByteSource {
public:
    FaultyBytes(const std::string& fileName, Fault fault);
    ~FaultyBytes() override;

    std::int64_t size() override;
    std::int64_t readAt(void* bytes, std::int64_t size, std::int64_t offset, std::string& reason) override;

private:
    int m_descriptor;
    Fault m_fault;
    bool m_stalled = false;
};

// A file opener for MediaDevice::setFileOpener that gives every file it opens this fault.
MediaDevice::FileOpener openWithFault(Fault fault);
