/*
 * Reads 32-bit numbers from text, writes numbers and times as text, takes paths apart and joins
 * them, and lower-cases names. Both readers go through parseNumber, which throws ConversionFailure
 * with the whole text as soon as something does not fit; the settings reader first skips blanks
 * and admits hex. The platform decides which characters separate a path and whether a song path is
 * lower-cased.
 */
#include "toolkit/text.h"

#include "toolkit/failure.h"

#include <QString>
#include <limits>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads sign and digits from text[pos..]; `allowHex` admits "$" with hex digits.
std::int32_t parseNumber(const std::string& text, std::size_t pos, bool allowHex) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size())
        throw ConversionFailure(text);
    // 64 bits wide, so that a digit too many shows as a large value instead of overflowing; the
    // check after each digit stops the loop long before 64 bits run out.
    std::int64_t value = 0;
    if (allowHex && text[pos] == '$') {
        ++pos;
        if (pos >= text.size())
            throw ConversionFailure(text);
        for (; pos < text.size(); ++pos) {
            const int digit = hexValue(text[pos]);
            if (digit < 0)
                throw ConversionFailure(text);
            value = value * 16 + digit;
            if (value > 0xFFFFFFFFLL)
                throw ConversionFailure(text);
        }
        // Hex digits are a bit pattern, so $FFFFFFFF gives -1. The sign is applied in unsigned
        // arithmetic, where wrapping is defined: -$80000000 yields the lowest number again.
        const auto pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(pattern)) : pattern;
    }
    for (; pos < text.size(); ++pos) {
        if (!isDigit(text[pos]))
            throw ConversionFailure(text);
        value = value * 10 + (text[pos] - '0');
        // Lets 2147483648 through because the sign is applied only after the loop: with a minus it
        // is the lowest valid number, without one the last check refuses it.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            throw ConversionFailure(text);
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        throw ConversionFailure(text);
    return static_cast<std::int32_t>(value);
}

} // namespace

std::int32_t decimalToInt(const std::string& text) {
    return parseNumber(text, 0, false);
}

std::int32_t settingsTextToInt(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return parseNumber(text, pos, true);
}

std::string intToText(std::int64_t value) {
    return std::to_string(value);
}

std::string MinSec(std::int64_t milliseconds) {
    // The seconds are not padded: 65000 gives "1:5".
    return std::to_string(milliseconds / 60000) + ":" + std::to_string((milliseconds % 60000) / 1000);
}

namespace {
bool isSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == ':' || c == '/';
#else
    return c == '/';
#endif
}
} // namespace

std::string extractFileDir(const std::string& fileName) {
    // i stands one past the character looked at, so the unsigned index can count down to 0 without
    // wrapping, and substr(0, i) keeps the separator: "/a/b.wav" gives "/a/".
    for (std::size_t i = fileName.size(); i > 0; --i)
        if (isSeparator(fileName[i - 1]))
            return fileName.substr(0, i);
    return {};
}

std::string extractFileName(const std::string& fileName) {
    for (std::size_t i = fileName.size(); i > 0; --i)
        if (isSeparator(fileName[i - 1]))
            return fileName.substr(i);
    return fileName;
}

std::string joinPath(const std::string& directory, const std::string& name) {
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    if (!directory.empty() && directory.back() == separator)
        return directory + name;
    return directory + separator + name;
}

std::string lowerCase(const std::string& text) {
    const QString decoded = QString::fromUtf8(text);
    if (decoded.toUtf8().toStdString() != text)
        return text; // not valid UTF-8: keep the bytes rather than replace them
    return decoded.toLower().toUtf8().toStdString();
}

std::string songPathForm(const std::string& path) {
#ifdef _WIN32
    return lowerCase(path);
#else
    return path;
#endif
}
