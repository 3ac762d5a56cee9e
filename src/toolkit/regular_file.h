#pragma once

#include <cstdint>
#include <string>

// Opens `path` for reading if it is a regular file (or a link to one). The open itself never blocks, so a
// FIFO or a device named like a file is refused instead of waited on. Returns the descriptor, or -1 with
// `reason` set to a text for the user (a directory: "Is a directory"). The descriptor keeps O_NONBLOCK,
// which reads of a regular file do not heed. `size`, when given, receives the file's size in bytes.
int openRegularFile(const std::string& path, std::string& reason, std::int64_t* size = nullptr);
