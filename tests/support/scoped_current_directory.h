#pragma once

#include "toolkit/current_directory.h"

#include <stdexcept>
#include <string>
#include <unistd.h>

// Enters a directory for one scope, as a program started there; the directory current before is current
// again afterwards, wherever the code under test has browsed to meanwhile.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& directory) : m_previous(currentDirectory()) {
        if (chdir(directory.c_str()) != 0)
            throw std::runtime_error("cannot enter " + directory);
    }
    ~ScopedCurrentDirectory() {
        if (chdir(m_previous.c_str()) != 0)
            std::terminate();
    }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::string m_previous;
};
