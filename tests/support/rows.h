#pragma once

#include "toolkit/line_list.h"

#include <string>
#include <vector>

// Every row of a list, in order.
inline std::vector<std::string> rowsOf(const LineList& list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(list.Row(i));
    return rows;
}
