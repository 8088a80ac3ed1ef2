// Passphrase-to-PSK: the published IEEE 802.11i test vectors (also what wpa_passphrase
// prints for them) and the fixed input areas. The references for inputs that
// wpa_passphrase refuses (64 characters, empty SSID) were computed with Python's
// hashlib.pbkdf2_hmac('sha1', ..., 4096, 32).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytes.h"
#include "wifi/wpa_psk.h"

using namespace mst;
using namespace mst::wifi;

namespace {

std::string psk(const Bytes& pass, const Bytes& ssid)
{
    WpaPsk r{};
    DeriveWpaPsk(r, pass, ssid);
    return toHex(r);
}

Bytes area(std::string_view text, std::size_t size)
{
    Bytes b(size, 0);
    std::copy(text.begin(), text.end(), b.begin());
    return b;
}

struct Vector {
    const char* passphrase;
    const char* ssid;
    const char* psk;
};

TEST(WpaPsk, PublishedVectors)
{
    const Vector vectors[] = {
        {"password", "IEEE", "F42C6FC52DF0EBEF9EBB4B90B38A5F902E83FE1B135A70E23AED762E9710A12E"},
        {"ThisIsAPassword", "ThisIsASSID", "0DC0D6EB90555ED6419756B9A15EC3E3209B63DF707DD508D14581F8982721AF"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ",
         "BECB93866BB8C3832CB777C2F559807C8C59AFCB6EAE734885001300A981CC62"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.ssid);
        // As the callers hand them over: fixed 64- and 32-byte areas, zero-filled.
        EXPECT_EQ(psk(area(v.passphrase, 64), area(v.ssid, 32)), v.psk);
    }
}

TEST(WpaPsk, FixedAreasBoundTheInputs)
{
    const std::string a64(64, 'a');
    const char* ref64 = "9BAB8C7E2FDC77D03BFC1E53B24BFB05481A59CB3DB6D1515947B6546C9E26D1";
    // A full 64-byte area is used whole; anything beyond it is ignored.
    EXPECT_EQ(psk(area(a64, 64), area("ssid", 32)), ref64);
    EXPECT_EQ(psk(bytesOf(a64 + "bbbbbbbbbbbbbbbb"), area("ssid", 32)), ref64);
    // Bytes after the first zero are not part of the text.
    EXPECT_EQ(psk(bytesOf(std::string("password\0junk", 13)), bytesOf(std::string("IEEE\0XX", 7))),
              "F42C6FC52DF0EBEF9EBB4B90B38A5F902E83FE1B135A70E23AED762E9710A12E");
    // An SSID area of more than 32 non-zero bytes uses the first 32.
    EXPECT_EQ(psk(area("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 64), bytesOf(std::string(40, 'Z'))),
              "BECB93866BB8C3832CB777C2F559807C8C59AFCB6EAE734885001300A981CC62");
    // An empty SSID is a salt of length 0.
    EXPECT_EQ(psk(area("password", 64), area("", 32)),
              "546878F250C3BAF85D44FBF77435A03828811DFB84CB1D129AE3567795158ECF");
}

} // namespace
