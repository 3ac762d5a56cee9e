/*
 * Serves a real file through pread and applies the fault to reads that pass its offset: one stall
 * per object, then the failure, if a reason is given.
 */
#include "support/faulty_bytes.h"

#include "media/decode/sound_file.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

FaultyBytes::FaultyBytes(const std::string& fileName, Fault fault)
    : m_descriptor(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)), m_fault(std::move(fault)) {
    if (m_descriptor < 0)
        throw std::runtime_error("cannot open fixture " + fileName);
}

FaultyBytes::~FaultyBytes() {
    ::close(m_descriptor);
}

std::int64_t FaultyBytes::size() {
    struct stat info {};
    return ::fstat(m_descriptor, &info) == 0 ? info.st_size : 0;
}

std::int64_t FaultyBytes::readAt(void* bytes, std::int64_t size, std::int64_t offset, std::string& reason) {
    // The end of the read decides: with fromByte 100, 50 bytes at offset 50 pass untouched, while
    // 51 bytes there meet the fault.
    if (offset + size > m_fault.fromByte) {
        if (!m_stalled) {
            ++*m_fault.stalling;
            std::this_thread::sleep_for(m_fault.stall);
            --*m_fault.stalling;
        }
        m_stalled = true;
        // As a disk does, a read that reaches the bad spot from before gives the bytes before it.
        if (!m_fault.failure.empty() && offset < m_fault.fromByte)
            return ::pread(m_descriptor, bytes, static_cast<std::size_t>(m_fault.fromByte - offset), offset);
        // Reached with a reason only when the read starts at or past fromByte; without one, the
        // full read below follows.
        if (!m_fault.failure.empty()) {
            reason = m_fault.failure;
            return -1;
        }
    }
    return ::pread(m_descriptor, bytes, static_cast<std::size_t>(size), offset);
}

MediaDevice::FileOpener openWithFault(Fault fault) {
    // Each opened file stalls on its own, but the copies of the fault share one `stalling`
    // counter.
    return [fault](const std::string& fileName, DeviceType type) {
        return std::make_unique<SoundFile>(fileName, type, std::make_unique<FaultyBytes>(fileName, fault));
    };
}
