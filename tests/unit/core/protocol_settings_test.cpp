/*
 * Checks the settings parser on text in memory and the file loader on real paths. Parser errors
 * must help the user find the faulty line without repeating what was written there, since it may
 * be secret. The loader has to refuse anything but a regular file of limited size, and those loads
 * run in a child process so that a hang or crash becomes a failed expectation instead of stopping
 * the test program.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/protocol_settings.h"
#include "support/child_process.h"
#include "support/programs.h"
#include "support/temp_dir.h"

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
    // Index 13 is the last of 14 bytes, so this also shows that the value was read to its end.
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
        // Swaps one line of the valid text, which must contain `from` exactly: replace throws if
        // find returned npos.
        t.replace(t.find(c.from), c.from.size(), c.to);
        auto r = parseProtocolSettings(t);
        EXPECT_FALSE(r.settings) << c.to;
        EXPECT_NE(r.error.find(c.key), std::string::npos) << r.error;
        if (!c.to.empty()) {
            // The value starts two characters after the equals sign. Deleting the line leaves no
            // value, hence the check for empty text.
            auto value = c.to.substr(c.to.find('=') + 2);
            EXPECT_EQ(r.error.find(value), std::string::npos) << "error leaks the value: " << r.error;
        }
    }
}

TEST(ProtocolSettings, DuplicatedKeyIsNamedOnlyWhenItIsAKnownName)
{
    // A key side that is no setting's name may be a secret pasted into the wrong place:
    // the message points at its line instead. A value is never repeated.
    struct Case {
        std::string extra, named, hidden;
    } cases[] = {
        {"load_guard = 0000\n", "\"load_guard\"", "0000"},
        {"module_password = 31 32 33 34 35 36 37 38 39 30\n", "\"module_password\"", "31 32"},
        {"A1B2C3D4E5 = 1\nA1B2C3D4E5 = 2\n", "line 10", "A1B2C3D4E5"},
        {"my secret phrase\t= x\nmy secret phrase = y\n", "line 10", "secret"},
    };
    for (const auto& c : cases) {
        auto r = parseProtocolSettings(std::string(kGood) + c.extra);
        EXPECT_FALSE(r.settings) << c.extra;
        EXPECT_NE(r.error.find("twice"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find(c.hidden), std::string::npos) << "error echoes a secret: " << r.error;
    }
}

TEST(ProtocolSettings, OnlyARegularFileOfBoundedSizeIsRead)
{
    // Each load runs in a copy of this program with bounded time and memory: before the
    // bound, a FIFO hung every program at start and /dev/zero ate all memory.
    test::TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A valid file made larger than any settings file by comment lines.
    std::string big = kGood;
    while (big.size() <= 70 * 1024) big += "# " + std::string(78, '-') + "\n";
    // `says` is the part of the message that tells the causes apart, so a file refused for the
    // wrong reason fails too.
    struct Case {
        std::string what, path, says;
    } cases[] = {
        {"FIFO", fifo, "not a regular file"},
        {"device", "/dev/zero", "not a regular file"},
        {"directory", dir.path(), "not a regular file"},
        {"too large", dir.write("big.conf", big), "larger than"},
        {"missing", dir.path() + "/none.conf", "cannot read"},
    };
    for (const auto& c : cases) {
        test::RunResult r = test::runInChild(
            [&] {
                // Both outcomes become text, because the parent judges the load by the child's
                // output and not by the object loaded there.
                auto load = loadProtocolSettingsFile(c.path);
                return load.settings ? std::string("loaded") : load.error;
            },
            5000, 512u << 20);
        // A hang, a crash and a wrong message are checked apart, so the failure tells which of
        // them happened.
        EXPECT_FALSE(r.timedOut) << c.what << ": the load hangs";
        EXPECT_EQ(r.exitCode, 0) << c.what << ": the load crashed";
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << ": " << r.out;
        // Unlike a value, the path belongs in the message: the user needs it to find the file.
        EXPECT_NE(r.out.find(c.path), std::string::npos) << c.what << ": " << r.out;
    }
    // The counterpart to the refusals: a small regular file written by the same helper loads.
    EXPECT_TRUE(loadProtocolSettingsFile(dir.write("good.conf", kGood)).settings);
}

TEST(ProtocolSettings, ShippedFileLoads)
{
    auto r = loadProtocolSettingsFile(test::sourcePath("data/protocol.conf"));
    EXPECT_TRUE(r.settings) << r.error;
}
