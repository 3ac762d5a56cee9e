/*
 * Asks getcwd for the current directory, doubling the buffer while the path does not fit and
 * falling back to "/" on another error.
 */
#include "toolkit/current_directory.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}
