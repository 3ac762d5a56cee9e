#pragma once

#include <cstddef>
#include <string>

class LineList;

// The reading rules of a line file, applied to its bytes as they arrive in pieces of any size; each line
// is appended to the target as soon as its end is seen.
class LineReader {
public:
    // The longest line, its line end not counted, that can be read.
    static constexpr std::size_t LineLimit = 4095;

    // fileName only names the file in a failure.
    LineReader(LineList& target, std::string fileName);

    // Takes the next piece. False once the text has ended at NUL or Ctrl-Z: the rest is to be ignored.
    // LineTooLongFailure when the current line grows past LineLimit.
    bool feed(const char* data, std::size_t size);
    // The end of the file: a last line without a line end becomes a row too.
    void finish();

private:
    void takeLineBytes(const char* data, std::size_t size);
    void endLine();

    LineList& m_target;
    std::string m_fileName;
    // The current line's bytes so far; a row is the whole line, never cut.
    std::string m_line;
    // A CR has just ended a line, so an LF right after it belongs to the same line end.
    bool m_afterCarriageReturn = false;
    bool m_ended = false;
};
