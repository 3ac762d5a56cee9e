#pragma once

// The two lines of the version text, separated by CR LF: File > Version shows them, `tunedeck --version`
// prints them.
inline constexpr const char* VersionText = "Tunedeck 16bit Version 0.04 (1997/01/25)\r\n"
                                           "A song list player for rehearsals, classes and shows.";
