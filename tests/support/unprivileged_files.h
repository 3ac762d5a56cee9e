#pragma once

#include <string>

// For one scope, this thread meets file permissions as an ordinary user would: where the tests run as
// root, its file-system identity becomes "nobody", which takes root's power to ignore permissions away
// from this thread alone. Directories a test uses must then let others in (chmod 0755).
class UnprivilegedFiles {
public:
    UnprivilegedFiles();
    ~UnprivilegedFiles();
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

private:
    bool m_switched = false;
};
