/*
 * Composes each failure's message in the constructor and hands it up to the base class, so what()
 * returns the finished text. Names and reasons go in byte for byte.
 */
#include "toolkit/failure.h"

ConversionFailure::ConversionFailure(const std::string& text)
    : Failure("'" + text + "' is not a valid integer value") {}

ListIndexFailure::ListIndexFailure(long index)
    : Failure("List index out of bounds (" + std::to_string(index) + ")") {}

// Action "open", name "a.slt" and reason "Is a directory" give: Cannot open file "a.slt": Is a
// directory
FileFailure::FileFailure(const char* action, const std::string& fileName, const std::string& reason)
    : Failure(std::string("Cannot ") + action + " file \"" + fileName + "\": " + reason) {}

DirectoryFailure::DirectoryFailure(const std::string& directory, const std::string& reason)
    : Failure("Cannot change to directory \"" + directory + "\": " + reason) {}

LineTooLongFailure::LineTooLongFailure(const std::string& fileName)
    : Failure("Line too long in file \"" + fileName + "\"") {}

DeviceNotOpenFailure::DeviceNotOpenFailure() : MediaFailure("The device is not open") {}
