#pragma once

#include <string>

// What the program is asked to do: tunedeck [--help | --version | FILE.slt]. Read before any window or
// display exists, so that --help, --version and a misuse need none.
struct CommandLine {
    enum class Action { Run, Help, Version, Misuse };
    Action action = Action::Run;
    // Run: the song list to open after start-up, as bytes; empty when none.
    std::string songList;
    // Misuse: what was wrong, one line.
    std::string misuse;
};

CommandLine parseCommandLine(int argc, const char* const argv[]);

// The usage text, lines ending in "\n".
extern const char* const UsageText;
// The version lines as --version prints them, each ending in "\n".
std::string versionLines();
