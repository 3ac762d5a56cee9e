#pragma once

#include <stdexcept>
#include <string>

// The program's failures. what() is the message that the error box shows (UTF-8 bytes).
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// Text that is not an integer where one is needed.
class ConversionFailure : public Failure {
public:
    explicit ConversionFailure(const std::string& text);
};

// A row index that a list does not have.
class ListIndexFailure : public Failure {
public:
    explicit ListIndexFailure(long index);
};

// Files: the ways a file operation fails. The song list commands catch these by kind.
class FileFailure : public Failure {
public:
    using Failure::Failure;
};
class FileOpenFailure : public FileFailure {
public:
    FileOpenFailure(const std::string& fileName, const std::string& reason);
};
class FileCreateFailure : public FileFailure {
public:
    FileCreateFailure(const std::string& fileName, const std::string& reason);
};
class FileWriteFailure : public FileFailure {
public:
    FileWriteFailure(const std::string& fileName, const std::string& reason);
};
// A file that was opened but could not be read to its end.
class FileReadFailure : public FileFailure {
public:
    FileReadFailure(const std::string& fileName, const std::string& reason);
};

// A directory that the browser cannot enter.
class DirectoryFailure : public Failure {
public:
    DirectoryFailure(const std::string& directory, const std::string& reason);
};

// A line of a line file longer than the reader takes.
class LineTooLongFailure : public Failure {
public:
    explicit LineTooLongFailure(const std::string& fileName);
};

// The media system's failures; the message is its own text.
class MediaFailure : public Failure {
public:
    using Failure::Failure;
};
class DeviceNotOpenFailure : public MediaFailure {
public:
    DeviceNotOpenFailure();
};
