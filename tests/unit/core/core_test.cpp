/*
 * Exercises the hex helpers, the manual clock, the choice of interface language, the settings
 * parser and the trace switch. The parser tests share the text kGood, and the error cases alter it
 * one line at a time so that a rejection has a single cause. The language test works on the
 * process environment and the trace test on a global sink and level, so the order of calls inside
 * those two matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/protocol_settings.h"
#include "core/text.h"
#include "core/trace.h"

using namespace mst;

TEST(Hex, RoundTripAndRejects)
{
    EXPECT_EQ(toHex(Bytes{0x1C, 0x45, 0x0a}), "1C450A");
    EXPECT_EQ(toHex(Bytes{0x1C, 0xff}, " "), "1C FF");
    // Digits of either case are taken, and a space may stand between whole bytes. Empty text is a
    // success holding no bytes, not a failure.
    EXPECT_EQ(fromHex("1c45 0A"), (Bytes{0x1C, 0x45, 0x0A}));
    EXPECT_EQ(fromHex(""), Bytes{});
    // An odd digit count, a space that splits the two digits of one byte, a non-hex letter and a
    // dash as separator each reject the whole text.
    for (const char* bad : {"1", "1C4", "1 C", "zz", "1C-45"}) EXPECT_FALSE(fromHex(bad)) << bad;
}

TEST(ManualClock, SleepAdvancesAndNotifies)
{
    ManualClock clock(500);
    uint64_t seen = 0;
    // The callback receives the new absolute time, not the step: the last call passes 900, not 50.
    clock.setOnAdvance([&](uint64_t now) { seen = now; });
    clock.sleepMs(350);
    clock.advance(50);
    // 500 + 350 + 50 = 900, while sleptMs counts the sleep alone, so time spent waiting can be
    // told from time moved by advance.
    EXPECT_EQ(clock.nowMs(), 900u);
    EXPECT_EQ(seen, 900u);
    EXPECT_EQ(clock.sleptMs(), 350u);
}

TEST(UiLanguage, KoreanOnlyForKoreanLocales)
{
    struct Case {
        const char* locale;
        UiLanguage expected;
    } cases[] = {{"ko_KR.UTF-8", UiLanguage::Korean}, {"ko", UiLanguage::Korean},
                 {"en_US.UTF-8", UiLanguage::English}, {"ja_JP.eucJP", UiLanguage::English},
                 {"C", UiLanguage::English}, {"", UiLanguage::English}};
    for (auto c : cases) EXPECT_EQ(uiLanguageFromLocaleName(c.locale), c.expected) << c.locale;
}

TEST(UiLanguage, EnvironmentPrecedence)
{
    // The final 1 makes setenv overwrite a value inherited from the shell. LC_ALL outranks
    // LC_MESSAGES, which outranks LANG, and the steps below uncover them one by one.
    setenv("LANG", "ko_KR.UTF-8", 1);
    setenv("LC_MESSAGES", "en_GB.UTF-8", 1);
    unsetenv("LC_ALL");
    EXPECT_EQ(uiLanguageFromEnvironment(), UiLanguage::English);
    setenv("LC_ALL", "ko_KR.UTF-8", 1);
    EXPECT_EQ(uiLanguageFromEnvironment(), UiLanguage::Korean);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(uiLanguageFromEnvironment(), UiLanguage::Korean);
    Text t{"Error", "에러"};
    EXPECT_EQ(t.in(UiLanguage::Korean), "에러");
    // An empty Korean text falls back to the English one.
    EXPECT_EQ((Text{"English only", ""}).in(UiLanguage::Korean), "English only");
}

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
    // A guard is read as one 16-bit number with the high digits first, so ABCD is 0xABCD.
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
        // Each `from` must occur in kGood letter for letter: otherwise find gives npos and replace
        // throws std::out_of_range.
        t.replace(t.find(c.from), c.from.size(), c.to);
        auto r = parseProtocolSettings(t);
        EXPECT_FALSE(r.settings) << c.to;
        EXPECT_NE(r.error.find(c.key), std::string::npos) << r.error;
        if (!c.to.empty()) {
            // Skips the equals sign and the blank after it: "load_guard = 0ff" gives "0ff". The
            // case that deletes its line has no value to look for.
            auto value = c.to.substr(c.to.find('=') + 2);
            EXPECT_EQ(r.error.find(value), std::string::npos) << "error leaks the value: " << r.error;
        }
    }
    // The base text is complete, so only the repeated key can cause this rejection.
    EXPECT_FALSE(parseProtocolSettings(std::string(kGood) + "load_guard = 0000\n").settings);
}

TEST(ProtocolSettings, ShippedFileLoads)
{
    auto r = loadProtocolSettingsFile(MST_SOURCE_DIR "/data/protocol.conf");
    EXPECT_TRUE(r.settings) << r.error;
}

TEST(Trace, OffByDefaultAndFramesOnlyAtLevelTwo)
{
    std::vector<std::string> out;
    // The sink refers to the local `out`, so it has to be detached before the test returns.
    trace::setSink([&](std::string_view s) { out.emplace_back(s); });
    trace::setLevel(trace::Off);
    trace::line("hidden");
    trace::setLevel(trace::Lines);
    trace::line("shown");
    trace::frame("tx", Bytes{1, 2});
    trace::setLevel(trace::Frames);
    trace::frame("tx", Bytes{0x1C, 0x45});
    trace::setSink({});
    trace::setLevel(trace::Off);
    // "hidden" is dropped at Off and the first frame at Lines, which leaves two entries.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "shown");
    EXPECT_EQ(out[1], "tx [2] 1C 45");
}
