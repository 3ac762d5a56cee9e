#pragma once

#include <string>

// A list of byte-string rows: what the line file reader fills and the writer reads.
// Implemented by ListBox (a visible list) and StringList (a temporary list).
class LineList {
public:
    virtual ~LineList() = default;
    virtual int Count() const = 0;
    // Row i; ListIndexFailure when the list has no row i.
    virtual const std::string& Row(int i) const = 0;
    virtual void Append(std::string row) = 0;
    virtual void Clear() = 0;
    // Bulk appends between these two calls may defer any redrawing until EndUpdate.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};
