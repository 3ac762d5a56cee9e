/*
 * Row access that checks its index first: one outside 0..Count()-1 throws ListIndexFailure before
 * the vector is read.
 */
#include "toolkit/string_list.h"

#include "toolkit/failure.h"

const std::string& StringList::Row(int i) const {
    if (i < 0 || i >= Count())
        throw ListIndexFailure(i);
    return m_rows[static_cast<std::size_t>(i)];
}
