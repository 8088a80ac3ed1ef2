/*
 * Checks RC4 against known keystream: applying the cipher in place to zero bytes leaves the bare
 * keystream, of which 16 bytes are compared.
 */
#include <gtest/gtest.h>

#include "netcfg/rc4.h"

using namespace mst;
using namespace mst::netcfg;

TEST(Rc4, Rfc6229Vectors)
{
    struct Case {
        const char* key;
        std::size_t offset;
        const char* keystream;
    };
    const Case cases[] = {
        {"0102030405", 0, "B2396305F03DC027CCC3524A0A1118A8"},
        {"0102030405", 16, "6982944F18FC82D589C403A47A0D0919"},
        {"0102030405060708090A0B0C0D0E0F10", 0, "9AC7CC9A609D1EF7B2932899CDE41B97"},
    };
    for (const auto& c : cases) {
        Rc4 rc4(*fromHex(c.key));
        // The buffer includes the bytes before the offset, since the keystream must be run through
        // from its start.
        Bytes ks(c.offset + 16, 0);
        rc4.apply(ks);
        EXPECT_EQ(toHex(ByteView(ks).subspan(c.offset)), c.keystream) << c.key << " @" << c.offset;
    }
}
