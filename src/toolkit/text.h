#pragma once

#include <cstdint>
#include <string>

// Text operations on byte strings (UTF-8 on this platform).

// An optional sign and decimal digits, nothing else, within signed 32 bits; ConversionFailure otherwise.
std::int32_t decimalToInt(const std::string& text);

// The settings file's rule: leading blanks, an optional sign, then decimal digits within signed 32 bits
// or "$" and hex digits taken as a 32-bit pattern; nothing after. ConversionFailure otherwise.
std::int32_t settingsTextToInt(const std::string& text);

std::string intToText(std::int64_t value);

// m div 60000, a colon, (m mod 60000) div 1000, with truncating division.
std::string MinSec(std::int64_t milliseconds);

// Everything up to and including the last separator; empty when there is none.
std::string extractFileDir(const std::string& fileName);
// Everything after the last separator; the whole text when there is none.
std::string extractFileName(const std::string& fileName);

// A directory joined with a name, with one separator between them ("/" + "a" gives "/a").
std::string joinPath(const std::string& directory, const std::string& name);

// The form in which a song path is stored: lower case where file names ignore case; unchanged where they
// do not, since lower-casing there would name another file.
std::string songPathForm(const std::string& path);

// Lower-cases the whole text (Unicode-aware for valid UTF-8; other bytes are kept).
std::string lowerCase(const std::string& text);
