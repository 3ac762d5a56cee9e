/*
 * Loads the library in the constructor, so a failed load throws before any function can be looked
 * up.
 */
#include "toolkit/library_functions.h"

#include "toolkit/failure.h"

#include <utility>

LibraryFunctions::LibraryFunctions(const char* name, int version, std::string failure)
    : m_library(name, version), m_failure(std::move(failure)) {
    if (!m_library.load())
        fail();
}

void LibraryFunctions::fail() const {
    throw MediaFailure(m_failure + ": " + m_library.errorString().toStdString());
}
