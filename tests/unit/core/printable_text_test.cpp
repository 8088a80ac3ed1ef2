// Device texts shown on a terminal: nothing in them can act on the terminal, and letters stay
// letters.
#include <gtest/gtest.h>

#include <string>

#include "core/printable_text.h"

using namespace mst;

TEST(PrintableText, ControlsAndBrokenUtf8AreEscapedLettersAreKept)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Warehouse-5G", "Warehouse-5G"},
        {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},                      // a terminal title
        {"Dock\nprinter  00:1B:0A:00:00:01", "Dock\\x0Aprinter  00:1B:0A:00:00:01"}, // a fake line
        {"a\rb\tc\x7F", "a\\x0Db\\x09c\\x7F"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"back\\slash", "back\\\\slash"},
        {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},                                // C1 CSI in UTF-8
        {"\x9B" "31m", "\\x9B31m"},                                         // a lone 8-bit CSI
        {"\xC0\xAF", "\\xC0\\xAF"},                                         // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                                // a surrogate
        {"\xE2\x82", "\\xE2\\x82"},                                         // cut short
        {"빈타테크 \xC3\xA9t\xC3\xA9 \xF0\x9F\x96\xA8", "빈타테크 \xC3\xA9t\xC3\xA9 \xF0\x9F\x96\xA8"},
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
    };
    for (const auto& c : cases) EXPECT_EQ(printableText(c.in), c.out) << c.in;
}
