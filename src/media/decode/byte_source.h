#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The bytes of a file descriptor of `size` bytes, which it closes. A decoder reads a header in many small
// pieces, here and at the file's end: a small read is served from a block read once around it, so that
// opening a file costs a read or two rather than dozens.
class DescriptorBytes : public ByteSource {
public:
    // Asks the disk for the file's last page at once: a decoder reads the header and then the chunks or
    // pages at the end (a WAV's tags, an Ogg file's last page for its length), and with the two reads in
    // flight together opening a file waits for the disk once, not twice (a small file is asked for whole).
    DescriptorBytes(int descriptor, std::int64_t size);
    ~DescriptorBytes() override;
    DescriptorBytes(const DescriptorBytes&) = delete;
    DescriptorBytes& operator=(const DescriptorBytes&) = delete;

    int descriptor() const { return m_descriptor; }
    std::int64_t size() override { return m_size; }
    std::int64_t readAt(void* bytes, std::int64_t size, std::int64_t offset, std::string& reason) override;

private:
    std::int64_t readDirect(char* bytes, std::int64_t size, std::int64_t offset, std::string& reason);

    int m_descriptor;
    const std::int64_t m_size;
    struct Block {
        std::int64_t offset = 0;
        std::vector<char> bytes;
        std::int64_t end() const { return offset + static_cast<std::int64_t>(bytes.size()); }
    };
    // The file's first page, and the last other one read.
    Block m_blocks[2];
};
