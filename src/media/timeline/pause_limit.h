#pragma once

// The longest pause between two songs. An output stays open across it and closes once nothing has sounded
// for longer.
inline constexpr int LongestPauseMs = 10000;
