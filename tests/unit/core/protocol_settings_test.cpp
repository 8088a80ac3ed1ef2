#include <gtest/gtest.h>

#include "core/protocol_settings.h"
#include "support/programs.h"

using namespace mst;

namespace {
const char* kGood = R"(# comment
challenge_mask = 01 02 03 04 05
unlock_guard = 1234 ABCD
load_guard = 00ff
flash_write_guard = FFFF
rc4_key_constant = 000102030405060708090A0B0C0D
wifi_extra_default = ABCDEFGHIJKLMN
module_password = 31 32 33 34 35 36 37 38 39 30
)";
}

TEST(ProtocolSettings, ParsesEveryKey)
{
    auto r = parseProtocolSettings(kGood);
    ASSERT_TRUE(r.settings) << r.error;
    EXPECT_EQ(r.settings->challengeMask, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.settings->unlockGuard[1], 0xABCD);
    EXPECT_EQ(r.settings->loadGuard, 0x00FF);
    EXPECT_EQ(r.settings->rc4KeyConstant[13], 0x0D);
    EXPECT_EQ(r.settings->wifiExtraDefault[13], 'N');
    EXPECT_EQ(r.settings->modulePassword[9], '0');
}

TEST(ProtocolSettings, ErrorsNameTheKeyButNeverTheValue)
{
    std::string text = kGood;
    struct Case {
        std::string from, to, key;
    } cases[] = {
        {"challenge_mask = 01 02 03 04 05", "challenge_mask = 01 02 03 04 05 06", "challenge_mask"},
        {"challenge_mask = 01 02 03 04 05", "", "challenge_mask"},
        {"load_guard = 00ff", "load_guard = 0ff", "load_guard"},
        {"unlock_guard = 1234 ABCD", "unlock_guard = 1234", "unlock_guard"},
        {"wifi_extra_default = ABCDEFGHIJKLMN", "wifi_extra_default = SHORT", "wifi_extra_default"},
    };
    for (const auto& c : cases) {
        std::string t = text;
        t.replace(t.find(c.from), c.from.size(), c.to);
        auto r = parseProtocolSettings(t);
        EXPECT_FALSE(r.settings) << c.to;
        EXPECT_NE(r.error.find(c.key), std::string::npos) << r.error;
        if (!c.to.empty()) {
            auto value = c.to.substr(c.to.find('=') + 2);
            EXPECT_EQ(r.error.find(value), std::string::npos) << "error leaks the value: " << r.error;
        }
    }
    EXPECT_FALSE(parseProtocolSettings(std::string(kGood) + "load_guard = 0000\n").settings);
}

TEST(ProtocolSettings, ShippedFileLoads)
{
    auto r = loadProtocolSettingsFile(test::sourcePath("data/protocol.conf"));
    EXPECT_TRUE(r.settings) << r.error;
}
