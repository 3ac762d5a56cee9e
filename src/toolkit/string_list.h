#pragma once

#include "toolkit/line_list.h"

#include <vector>

// A temporary list of rows, as the settings file code uses.
class StringList : public LineList {
public:
    int Count() const override { return static_cast<int>(m_rows.size()); }
    const std::string& Row(int i) const override;
    void Append(std::string row) override { m_rows.push_back(std::move(row)); }
    void Clear() override { m_rows.clear(); }

private:
    std::vector<std::string> m_rows;
};
