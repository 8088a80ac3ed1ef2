#pragma once
// Hexadecimal text to bytes, for frames written out by hand in tests ("1B 62 74 01 0E").
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace mst::test {

inline Bytes hex(std::string_view text)
{
    auto b = fromHex(text);
    if (!b) throw std::invalid_argument("bad hex in a test: " + std::string(text));
    return *b;
}

} // namespace mst::test
