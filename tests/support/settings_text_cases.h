#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Texts read by the settings file's rule for integers, and what each reads as.
struct SettingsTextCase {
    std::string text;
    std::optional<std::int32_t> value; // nullopt: a conversion failure
};

const std::vector<SettingsTextCase>& settingsTextCases();
