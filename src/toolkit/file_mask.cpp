/*
 * Splits the mask text at its semicolons once, then tries the patterns on a name in turn with
 * fnmatch.
 */
#include "toolkit/file_mask.h"

#include <algorithm>
#include <fnmatch.h>

FileMask::FileMask(const std::string& text) {
    std::size_t start = 0;
    // For "a;b" start goes 0, 2, 4; 4 exceeds the size 3 and ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string pattern = text.substr(start, end - start);
        if (!pattern.empty())
            m_patterns.push_back(pattern == "*.*" ? "*" : pattern);
        start = end + 1;
    }
}

bool FileMask::Matches(const std::string& name) const {
    for (const std::string& pattern : m_patterns)
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
    return false;
}
