/*
 * Tells whether a path of a batch already stands in the counted rows without comparing it with
 * each of them. The constructor links equal paths to the first of them and looks up its first
 * present row. appended records rows as the batch grows, and contains decides by row numbers.
 */
#include "songlist/listed_songs.h"

#include "toolkit/list_box.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

ListedSongs::ListedSongs(const ListBox& list, const std::vector<std::string>& paths)
    : m_list(list), m_present(list.Count()), m_first(paths.size()), m_presentRow(paths.size(), INT_MAX),
      m_appendedRow(paths.size(), INT_MAX) {
    std::unordered_map<std::string_view, std::size_t> firstOf;
    firstOf.reserve(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k)
        m_first[k] = firstOf.emplace(paths[k], k).first->second;
    for (int row = 0; row < m_present && !firstOf.empty(); ++row) {
        const auto found = firstOf.find(list.Row(row));
        if (found == firstOf.end())
            continue;
        m_presentRow[found->second] = row;
        // Erasing keeps the first row found and ends the loop early once each path has one.
        firstOf.erase(found);
    }
}

bool ListedSongs::contains(std::size_t k, int songs) const {
    const std::size_t first = m_first[k];
    // INT_MAX marks a path without a row; being below no count, it cannot match.
    if (m_presentRow[first] < std::min(songs, m_present) || m_appendedRow[first] < songs)
        return true;
    if (songs > m_list.Count())
        m_list.Row(m_list.Count());
    return false;
}

void ListedSongs::appended(std::size_t k) {
    int& row = m_appendedRow[m_first[k]];
    row = std::min(row, m_list.Count() - 1);
}
