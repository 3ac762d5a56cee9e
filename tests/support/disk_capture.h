#pragma once

#include "support/scoped_environment.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <vector>

// SDL's disk driver writing the device stream (stereo float) into a file of the test's own. The reads wait
// until every device has closed, so that the file holds all there is.
struct DiskCapture {
    TempDir dir;
    ScopedEnvironment driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnvironment file{"SDL_DISKAUDIOFILE", dir.file("capture.raw")};

    // Interleaved, as written.
    std::vector<float> samples() const;
    // The same as 16-bit samples, as a sink recording reads them.
    std::vector<std::int16_t> shorts() const;
    // The first channel.
    std::vector<float> left() const;
};
