/*
 * Reads a leading decimal integer in one pass, collecting it in 64 bits and limiting it to int at
 * the end.
 */
#include "printer/number_text.h"

#include <climits>
#include <cstdint>

namespace mst {

int leadingInteger(std::string_view text)
{
    text = text.substr(0, 31);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that "-2147483648" still comes out as INT_MIN, while the
        // same digits without the sign give INT_MAX.
        if (value > int64_t{INT_MAX} + 1) value = int64_t{INT_MAX} + 1; // stays clear of overflow
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace mst
