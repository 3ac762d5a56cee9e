#pragma once

#include "toolkit/line_list.h"

// Suspends a list's redrawing for one scope of bulk changes; the list shows them in one go when the guard
// goes, after a failure too, so that the rows changed before it are shown.
class SuspendedRedraw {
public:
    explicit SuspendedRedraw(LineList& list) : m_list(list) { m_list.BeginUpdate(); }
    ~SuspendedRedraw() { m_list.EndUpdate(); }
    SuspendedRedraw(const SuspendedRedraw&) = delete;
    SuspendedRedraw& operator=(const SuspendedRedraw&) = delete;

private:
    LineList& m_list;
};
