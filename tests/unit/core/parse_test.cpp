/*
 * Checks that the text parsers take an input whole or reject it, with an empty optional for
 * failure and no partial value. Most cases sit in tables, and SCOPED_TRACE adds the input to a
 * failure message because the loops share one expectation.
 */
#include "core/parse.h"

#include <gtest/gtest.h>

namespace mst {
namespace {

TEST(Parse, TrimDropsBlanksAtBothEndsOnly)
{
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim(""), "");
}

TEST(Parse, UnsignedTakesTheWholeTextOrNothing)
{
    struct Case {
        std::string_view text;
        uint64_t max;
        int base;
        std::optional<uint64_t> value;
    };
    // The maximum is inclusive: with 65535 as the limit, 65535 passes and 65536 does not. Base 0
    // goes by the prefix, so "0x1F" is 31 and "017" is 17. "12" would be a valid octal 10 below
    // the limit, so its rejection shows that base 8 itself is refused.
    const Case cases[] = {
        {"0", 10, 10, 0},
        {"65535", 65535, 10, 65535},
        {"65536", 65535, 10, std::nullopt},
        {"18446744073709551615", UINT64_MAX, 10, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, 10, std::nullopt}, // would wrap
        {"", 10, 10, std::nullopt},
        {"+1", 10, 10, std::nullopt},
        {"-1", 10, 10, std::nullopt},
        {" 1", 10, 10, std::nullopt},
        {"1 ", 10, 10, std::nullopt},
        {"1a", 100, 10, std::nullopt},
        {"fF", 255, 16, 255},
        {"0x1F", 255, 16, std::nullopt}, // base 16 is digits only
        {"0x1F", 255, 0, 31},
        {"0x", 255, 0, std::nullopt},
        {"017", 255, 0, 17}, // never octal
        {"12", 255, 8, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(parseUnsigned(c.text, c.max, c.base), c.value);
    }
}

TEST(Parse, Ipv4IsFourPlainDecimalParts)
{
    EXPECT_EQ(parseIpv4Octets("192.168.0.254"), (Ipv4Octets{192, 168, 0, 254}));
    EXPECT_EQ(parseIpv4Octets("0.0.0.0"), (Ipv4Octets{0, 0, 0, 0}));
    // The first part lands in the top byte: 10, 1, 2, 3 become 0A, 01, 02, 03.
    EXPECT_EQ(parseIpv4Number("10.1.2.3"), 0x0A010203u);
    for (std::string_view bad : {"010.0.0.1", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1.2..3", "1.2.3.4 ", " 1.2.3.4", "",
                                 "1.2.3.-4", "1.2.3.0x4", "1234.1.1.1", "1.2.3.4."}) {
        SCOPED_TRACE(std::string(bad));
        EXPECT_FALSE(parseIpv4Octets(bad));
    }
}

TEST(Parse, HostPort)
{
    const auto hp = parseHostPort("127.0.0.1:9100");
    ASSERT_TRUE(hp);
    EXPECT_EQ(hp->host, 0x7F000001u);
    EXPECT_EQ(hp->port, 9100);
    // The default port stands in only when the colon is missing too. A colon with nothing after it
    // is rejected below even though a default is given.
    EXPECT_EQ(parseHostPort("127.0.0.1", {.defaultPort = 9100, .portZero = false})->port, 9100);
    // Without options a port is required and zero is refused; portZero lifts the second rule.
    EXPECT_FALSE(parseHostPort("127.0.0.1"));
    EXPECT_FALSE(parseHostPort("127.0.0.1:0"));
    EXPECT_EQ(parseHostPort("127.0.0.1:0", {.defaultPort = std::nullopt, .portZero = true})->port, 0);
    for (std::string_view bad : {"127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:+80", "localhost:80", ":80", "127.0.0.1:80:1",
                                 "127.0.0.1: 80"}) {
        SCOPED_TRACE(std::string(bad));
        EXPECT_FALSE(parseHostPort(bad, {.defaultPort = 9100, .portZero = false}));
    }
}

} // namespace
} // namespace mst
