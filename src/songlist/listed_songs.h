#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

class ListBox;

// For a batch of paths added one after another, which of them Add's row by row comparison finds among rows
// 0 to songs - 1: the rows present when the batch begins, then the paths of the batch appended since. One
// pass over the present rows with a table of the batch's own paths finds where each first stands, so many
// paths cost linear time and memory in the batch, not in the list. The list must change only by the
// batch's appends while this lives.
class ListedSongs {
public:
    ListedSongs(const ListBox& list, const std::vector<std::string>& paths);

    // Whether path k equals one of rows 0 to songs - 1. When the count names rows the list does not have and
    // no row before them is equal, reading the first missing row fails with ListIndexFailure, as Add's
    // comparison does.
    bool contains(std::size_t k, int songs) const;
    // Path k has just been appended as the list's last row.
    void appended(std::size_t k);

private:
    const ListBox& m_list;
    int m_present;
    // For each path, the first path of the batch equal to it; the rows below are kept for that one.
    std::vector<std::size_t> m_first;
    // The first row that holds the path among the present rows, and among those the batch appended.
    std::vector<int> m_presentRow;
    std::vector<int> m_appendedRow;
};
