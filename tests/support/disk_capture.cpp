/*
 * Reads back the sound that SDL's disk driver wrote, with shorts() and left() both built on
 * samples(), which waits for the devices to close first.
 */
#include "support/disk_capture.h"

#include "media/sdl/sdl_devices.h"
#include "support/raw_capture.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

constexpr std::chrono::seconds CloseTimeout{5};

} // namespace

std::vector<float> DiskCapture::samples() const {
    // A timeout fails the test without stopping it, so the file is still read.
    EXPECT_TRUE(SdlDevices::settle(CloseTimeout)) << "a device did not close";
    return readRawFloats(dir.file("capture.raw"));
}

std::vector<std::int16_t> DiskCapture::shorts() const {
    std::vector<std::int16_t> result;
    // The cast cuts toward zero: 0.5 becomes 16384.
    for (const float sample : samples())
        result.push_back(static_cast<std::int16_t>(sample * 32768.0f));
    return result;
}

std::vector<float> DiskCapture::left() const {
    const std::vector<float> all = samples();
    std::vector<float> channel;
    for (std::size_t i = 0; i < all.size(); i += 2)
        channel.push_back(all[i]);
    return channel;
}
