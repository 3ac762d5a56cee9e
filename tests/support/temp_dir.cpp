/*
 * Builds paths in a Qt temporary directory as std::string, so that names inside it reach the file
 * system as bytes and only the directory's own path passes through QString.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory");
}

TempDir::~TempDir() {
    // With an error code remove_all reports file errors without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir.path().toStdString(), ignored);
}

std::string TempDir::path() const {
    // Canonical, so it equals what getcwd reports even when the temporary folder lies behind a
    // symbolic link.
    return QDir(m_dir.path()).canonicalPath().toStdString();
}

std::string TempDir::file(const std::string& name) const {
    return path() + "/" + name;
}

// A subdirectory in `name` must exist already; unlike mkdir(), this creates none.
std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    const std::string fileName = file(name);
    std::ofstream out(fileName, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return fileName;
}

// By the name's bytes: a name that is not UTF-8 stays the name asked for.
std::string TempDir::mkdir(const std::string& name) const {
    std::filesystem::create_directories(file(name));
    return file(name);
}

std::string readBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
