/*
 * Starts one endless shell loop for every two hardware threads; destroying the ChildProcess
 * objects ends them.
 */
#include "support/half_core_load.h"

#include <algorithm>
#include <string>
#include <thread>

HalfCoreLoad::HalfCoreLoad() {
    // hardware_concurrency() may return 0, so at least one loop runs; 8 threads give 4.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency() / 2);
    for (unsigned core = 0; core < cores; ++core)
        m_spinners.push_back(
            std::make_unique<ChildProcess>(std::vector<std::string>{"sh", "-c", "while :; do :; done"},
                                           std::vector<std::string>{}, "/dev/null"));
}
