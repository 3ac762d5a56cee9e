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
    // "Cannot <action> file "<name>": <reason>"
    FileFailure(const char* action, const std::string& fileName, const std::string& reason);
};
enum class FileAction { Open, Create, Write, Read };
template <FileAction Action> class FileActionFailure : public FileFailure {
public:
    FileActionFailure(const std::string& fileName, const std::string& reason)
        : FileFailure(verb(), fileName, reason) {}

private:
    static constexpr const char* verb() {
        switch (Action) {
        case FileAction::Open:
            return "open";
        case FileAction::Create:
            return "create";
        case FileAction::Write:
            return "write";
        case FileAction::Read:
            break;
        }
        return "read";
    }
};
using FileOpenFailure = FileActionFailure<FileAction::Open>;
using FileCreateFailure = FileActionFailure<FileAction::Create>;
using FileWriteFailure = FileActionFailure<FileAction::Write>;
// A file that was opened but could not be read to its end.
using FileReadFailure = FileActionFailure<FileAction::Read>;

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
