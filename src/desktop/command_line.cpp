/*
 * Turns the arguments into one CommandLine and supplies the usage and version texts. Reading goes
 * left to right and ends at the first misuse; --help and --version let it go on, so a mistake
 * after them still counts.
 */
#include "desktop/command_line.h"

#include "app/version.h"

#include <string_view>

const char* const UsageText =
    "Usage: tunedeck [FILE.slt]\n"
    "Plays a song list of WAV, FLAC, Ogg, Opus or MP3 files one after another, with a pause\n"
    "between songs.\n"
    "\n"
    "  FILE.slt   open this song list after start-up\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

CommandLine parseCommandLine(int argc, const char* const argv[]) {
    CommandLine line;
    bool optionsEnded = false;
    const auto misuse = [&](std::string why) {
        line.action = CommandLine::Action::Misuse;
        line.misuse = std::move(why);
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--" a name such as "-a.slt" is taken as a file. A lone "-" is too short to be an
        // option and is a file name too.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--help" || argument == "--version") {
                // The first of --help and --version wins.
                if (line.action == CommandLine::Action::Run)
                    line.action =
                        argument == "--help" ? CommandLine::Action::Help : CommandLine::Action::Version;
            } else {
                return misuse("unknown option " + std::string(argument));
            }
        } else if (line.songList.empty()) {
            // An empty songList means none was given yet, so an empty name cannot be stored.
            if (argument.empty())
                return misuse("an empty file name");
            line.songList = argument;
        } else {
            return misuse("only one song list can be opened");
        }
    }
    return line;
}

std::string versionLines() {
    const std::string_view text = VersionText;
    const std::size_t lineEnd = text.find("\r\n");
    // The + 2 steps over CR LF, which VersionText must contain.
    return std::string(text.substr(0, lineEnd)) + "\n" + std::string(text.substr(lineEnd + 2)) + "\n";
}
