/*
 * Loads a file as raw floats in the machine's own format; 10 bytes give 2 samples, the incomplete
 * rest being dropped.
 */
#include "support/raw_capture.h"

#include "support/temp_dir.h"

#include <cstring>

std::vector<float> readRawFloats(const std::string& fileName) {
    const std::string bytes = readBytes(fileName);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}
