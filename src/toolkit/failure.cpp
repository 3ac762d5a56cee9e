#include "toolkit/failure.h"

ConversionFailure::ConversionFailure(const std::string& text)
    : Failure("'" + text + "' is not a valid integer value") {}

ListIndexFailure::ListIndexFailure(long index)
    : Failure("List index out of bounds (" + std::to_string(index) + ")") {}

FileOpenFailure::FileOpenFailure(const std::string& fileName, const std::string& reason)
    : FileFailure("Cannot open file \"" + fileName + "\": " + reason) {}

FileCreateFailure::FileCreateFailure(const std::string& fileName, const std::string& reason)
    : FileFailure("Cannot create file \"" + fileName + "\": " + reason) {}

FileWriteFailure::FileWriteFailure(const std::string& fileName, const std::string& reason)
    : FileFailure("Cannot write file \"" + fileName + "\": " + reason) {}

FileReadFailure::FileReadFailure(const std::string& fileName, const std::string& reason)
    : FileFailure("Cannot read file \"" + fileName + "\": " + reason) {}

DirectoryFailure::DirectoryFailure(const std::string& directory, const std::string& reason)
    : Failure("Cannot change to directory \"" + directory + "\": " + reason) {}

LineTooLongFailure::LineTooLongFailure(const std::string& fileName)
    : Failure("Line too long in file \"" + fileName + "\"") {}

DeviceNotOpenFailure::DeviceNotOpenFailure() : MediaFailure("The device is not open") {}
