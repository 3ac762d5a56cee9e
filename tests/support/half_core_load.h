#pragma once

#include "support/child_process.h"

#include <memory>
#include <vector>

// Busy programs on half of the cores, as a build or a browser would be, while the object lives.
class HalfCoreLoad {
public:
    HalfCoreLoad();

private:
    std::vector<std::unique_ptr<ChildProcess>> m_spinners;
};
