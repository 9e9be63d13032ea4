#pragma once

// What the clipboard keeper reads on its standard input: the X server time
// with which it claims the clipboard, in decimal, on a line of its own, then
// the text in UTF-8. Plain C++, for the keeper builds on xcb alone.

#include <cstdint>
#include <string>

namespace keeperinput {

inline std::string header(std::uint32_t time)
{
    return std::to_string(time) + '\n';
}

// Splits the input into the time and the text; false where it is of any
// other form (no line, not a number, 0, which X reads as "now", or more
// than 32 bits).
inline bool read(const std::string &input, std::uint32_t *time, std::string *text)
{
    const std::string::size_type end = input.find('\n');
    if (end == std::string::npos || end == 0 || end > 10)
        return false;
    std::uint64_t value = 0;
    for (std::string::size_type i = 0; i < end; ++i) {
        if (input[i] < '0' || input[i] > '9')
            return false;
        value = value * 10 + std::uint64_t(input[i] - '0');
    }
    if (value == 0 || value > 0xffffffffu)
        return false;
    *time = std::uint32_t(value);
    *text = input.substr(end + 1);
    return true;
}

} // namespace keeperinput
