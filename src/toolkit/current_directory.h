#pragma once

#include <string>

// The program's current directory as the file system reports it.
std::string currentDirectory();
