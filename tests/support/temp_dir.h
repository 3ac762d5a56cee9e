#pragma once

#include <QTemporaryDir>
#include <string>

// A temporary directory for one test, removed afterwards.
class TempDir {
public:
    TempDir();
    // Removes the directory with everything in it, also names that are not UTF-8.
    ~TempDir();
    // The directory's path, without a final separator.
    std::string path() const;
    // path() + "/" + name.
    std::string file(const std::string& name) const;
    // Writes bytes to a file in the directory; returns its full name.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string mkdir(const std::string& name) const;

private:
    QTemporaryDir m_dir;
};

// The bytes of a file; empty when it cannot be read.
std::string readBytes(const std::string& fileName);
