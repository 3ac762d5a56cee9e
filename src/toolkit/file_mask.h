#pragma once

#include <string>
#include <vector>

// A file list's mask: one pattern or several separated by ";" ("*.wav;*.flac"), a name matching when one
// of them matches it without regard to the case of its letters. "*.*" matches every name, also one without
// an extension, as on the desktop the masks come from.
class FileMask {
public:
    explicit FileMask(const std::string& text = "*.*");

    bool Matches(const std::string& name) const;

private:
    std::vector<std::string> m_patterns;
};
