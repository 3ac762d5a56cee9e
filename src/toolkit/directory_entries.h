#pragma once

#include <functional>
#include <string>
#include <vector>

// What the browser lists of a directory, as desktop file browsers show it: no hidden entries (a name that
// starts with "."), names in the desktop's order.

enum class EntryKind { Directory, RegularFile };

// The names of the entries of `directory` that are of `kind`, a link counting as what it points to, and
// that `accept` takes (asked before anything else is looked up), in desktop order. A directory that
// cannot be read has none.
std::vector<std::string> directoryEntries(const std::string& directory, EntryKind kind,
                                          const std::function<bool(const std::string&)>& accept = {});

// Without regard to case; names equal so by their bytes.
void sortInDesktopOrder(std::vector<std::string>& names);
