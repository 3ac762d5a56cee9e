/*
 * Lists the entries of one kind in a directory and puts names into the desktop's order.
 * directoryEntries filters by name, asks the file system for the kind of what remains and passes
 * the result to sortInDesktopOrder. When the directory cannot be opened, the list is empty.
 */
#include "toolkit/directory_entries.h"

#include "toolkit/text.h"

#include <QString>
#include <algorithm>
#include <dirent.h>
#include <numeric>
#include <sys/stat.h>

namespace {

bool isOfKind(const std::string& path, EntryKind kind) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false; // a link to nothing, or an entry gone meanwhile
    return kind == EntryKind::Directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

} // namespace

std::vector<std::string> directoryEntries(const std::string& directory, EntryKind kind,
                                          const std::function<bool(const std::string&)>& accept) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // This also drops "." and "..", and it comes before isOfKind so that a rejected name
            // costs no stat call.
            if (name.front() == '.' || (accept && !accept(name)))
                continue;
            if (isOfKind(joinPath(directory, name), kind))
                names.push_back(name);
        }
        closedir(dir);
    }
    sortInDesktopOrder(names);
    return names;
}

// Each name is folded once; names that are not UTF-8 fold as far as they decode.
void sortInDesktopOrder(std::vector<std::string>& names) {
    std::vector<QString> folded;
    folded.reserve(names.size());
    for (const std::string& name : names)
        folded.push_back(QString::fromUtf8(name).toCaseFolded());
    // Indexes are sorted in place of the names, so that each folded key stays paired with its
    // name: "b", "A", "a" give the order 1, 2, 0.
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byCase = folded[a].compare(folded[b]);
        // The byte comparison settles names that differ in case alone, "A" before "a", so the
        // order does not depend on how readdir returned them.
        return byCase != 0 ? byCase < 0 : names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    // Each index occurs once, so no name is moved from twice.
    for (std::size_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}
