/*
 * Splits bytes into rows with a small state machine. feed scans to the next line end or text end
 * and collects the bytes in m_line, which endLine hands to the target; the members carry an
 * unfinished line from one piece to the next. Call finish once after the last feed.
 */
#include "files/line_reader.h"

#include "toolkit/failure.h"
#include "toolkit/line_list.h"

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = '\x1A';

bool endsLineOrText(char c) {
    return c == CarriageReturn || c == LineFeed || c == '\0' || c == CtrlZ;
}

} // namespace

LineReader::LineReader(LineList& target, std::string fileName)
    : m_target(target), m_fileName(std::move(fileName)) {}

bool LineReader::feed(const char* data, std::size_t size) {
    const char* const end = data + size;
    const char* next = data;
    while (!m_ended && next < end) {
        // This works across pieces too: "a\r" followed by "\nb" gives a and b, with no empty row
        // between.
        if (m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
            if (*next == LineFeed) {
                ++next;
                continue;
            }
        }
        const char* stop = next;
        while (stop < end && !endsLineOrText(*stop))
            ++stop;
        takeLineBytes(next, static_cast<std::size_t>(stop - next));
        if (stop == end)
            break;
        next = stop + 1;
        if (*stop == CarriageReturn) {
            endLine();
            m_afterCarriageReturn = true;
        } else if (*stop == LineFeed) {
            endLine();
        } else {
            // The line so far stays in m_line, and finish makes it a row.
            m_ended = true;
        }
    }
    return !m_ended;
}

void LineReader::finish() {
    // Text ending in a line end adds no empty last row.
    if (!m_line.empty())
        endLine();
}

void LineReader::takeLineBytes(const char* data, std::size_t size) {
    // Tested before appending: 4095 bytes pass, one more throws.
    if (m_line.size() + size > LineLimit)
        throw LineTooLongFailure(m_fileName);
    m_line.append(data, size);
}

void LineReader::endLine() {
    m_target.Append(std::move(m_line));
    // A moved-from string has unspecified contents, so it is emptied explicitly.
    m_line.clear();
}
