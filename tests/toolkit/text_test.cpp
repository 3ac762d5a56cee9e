/*
 * Checks the text helpers with literal inputs: integer parsing, time formatting, path splitting
 * and joining, and lowercasing. The two parsing tests walk tables in which an empty optional means
 * the text must raise ConversionFailure. Settings text has its own shared table, separate from the
 * strict decimal cases here.
 */
#include "support/settings_text_cases.h"
#include "toolkit/failure.h"
#include "toolkit/text.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(Text, DecimalConversion) {
    // Accepts an optional sign and digits within the int32 range; 2147483648 is one past the
    // maximum and must throw. Surrounding spaces and $-prefixed text are rejected too.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"0", 0},
        {"2000", 2000},
        {"-500", -500},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 1500", std::nullopt},
        {"   -3", std::nullopt},
        {"1500 ", std::nullopt},
        {"12a", std::nullopt},
        {"$5DC", std::nullopt},
        {"$5dc", std::nullopt},
        {"$FFFFFFFF", std::nullopt},
        {"$100000000", std::nullopt},
        {"-$10", std::nullopt},
        {"$", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        if (value)
            EXPECT_EQ(decimalToInt(text), *value);
        else
            EXPECT_THROW(decimalToInt(text), ConversionFailure);
    }
}

TEST(Text, SettingsConversion) {
    for (const SettingsTextCase& c : settingsTextCases()) {
        // The quotes keep leading or trailing spaces visible in a failure trace.
        SCOPED_TRACE("'" + c.text + "'");
        if (c.value)
            EXPECT_EQ(settingsTextToInt(c.text), *c.value);
        else
            EXPECT_THROW(settingsTextToInt(c.text), ConversionFailure);
    }
}

TEST(Text, ConversionFailureNamesTheText) {
    try {
        decimalToInt("abc");
        // Reached only if no exception was thrown; without it the test would pass silently.
        FAIL();
    } catch (const ConversionFailure& failure) {
        EXPECT_STREQ(failure.what(), "'abc' is not a valid integer value");
    }
}

TEST(Text, MinSecTruncatesAndDoesNotCarryIntoHours) {
    // Leftover milliseconds are dropped and seconds are not zero-padded: 185900 ms is 185 s,
    // giving 3:5. The last input exceeds 32 bits.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0:0"},        {999, "0:0"},    {59999, "0:59"},   {61500, "1:1"},
        {3600000, "60:0"}, {185900, "3:5"}, {3725000, "62:5"}, {5000000000LL, "83333:20"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(MinSec(ms), text) << ms;
}

TEST(Text, DirectoryAndNameParts) {
    // The directory keeps its trailing slash, so directory plus name rebuilds the path.
    EXPECT_EQ(extractFileDir("/lists/rock.slt"), "/lists/");
    EXPECT_EQ(extractFileName("/lists/rock.slt"), "rock.slt");
    EXPECT_EQ(extractFileDir("rock.slt"), "");
    EXPECT_EQ(extractFileName("rock.slt"), "rock.slt");
    EXPECT_EQ(extractFileDir("/rock.slt"), "/");
    EXPECT_EQ(joinPath("/sounds", "WAVE1.WAV"), "/sounds/WAVE1.WAV");
    // No second slash is added when the directory already ends in one.
    EXPECT_EQ(joinPath("/", "WAVE1.WAV"), "/WAVE1.WAV");
}

TEST(Text, LowerCaseKeepsBytesThatAreNotUtf8) {
    EXPECT_EQ(lowerCase("C:\\SOUNDS\\WAVE1.WAV"), "c:\\sounds\\wave1.wav");
    EXPECT_EQ(lowerCase("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    // One invalid byte leaves the whole string unchanged, including the ASCII A.
    EXPECT_EQ(lowerCase("A\xFF"), "A\xFF");
}

} // namespace
