#pragma once

#include <cstdint>
#include <string>

// The bytes of an open sound file, as its decoder reads them: a file descriptor in the program; tests put
// in one whose reads stall or fail part-way.
//
// Threads: one thread at a time (the one that opens the file, then the one that decodes it).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size in bytes.
    virtual std::int64_t size() = 0;
    // Reads up to `size` bytes at `offset`; fewer only at the end of the bytes. -1 when the bytes cannot be
    // read, with `reason` set to a text for the user.
    virtual std::int64_t readAt(void* bytes, std::int64_t size, std::int64_t offset, std::string& reason) = 0;
};

// The bytes of a file descriptor, which it closes.
class DescriptorBytes : public ByteSource {
public:
    explicit DescriptorBytes(int descriptor) : m_descriptor(descriptor) {}
    ~DescriptorBytes() override;
    DescriptorBytes(const DescriptorBytes&) = delete;
    DescriptorBytes& operator=(const DescriptorBytes&) = delete;

    int descriptor() const { return m_descriptor; }
    std::int64_t size() override;
    std::int64_t readAt(void* bytes, std::int64_t size, std::int64_t offset, std::string& reason) override;

private:
    int m_descriptor;
};
