#pragma once
// The number an edit of the printer settings holds, read the way the settings have always
// been read: the leading integer of the text, 0 when there is none.
#include <string_view>

namespace mst {

// Reads at most the first 31 characters: blanks, an optional sign, then digits. "12ab" is
// 12, "ab" and "" are 0, "-5" is -5. A value beyond the range of int is held at its limit.
int leadingInteger(std::string_view text);

} // namespace mst
