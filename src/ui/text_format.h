#pragma once
// Fills the %d and %s places of a fixed message text, in order. The patterns are our own
// constants; values never act as patterns, so a value holding '%' is shown as it is.
#include <initializer_list>
#include <string>
#include <string_view>

namespace mst::ui {

inline std::string fillText(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'd' || pattern[i + 1] == 's') &&
            next != values.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace mst::ui
