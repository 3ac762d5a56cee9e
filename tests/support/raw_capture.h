#pragma once

#include <string>
#include <vector>

// The samples SDL's disk driver wrote: raw 32-bit floats as the device took them.
std::vector<float> readRawFloats(const std::string& fileName);
