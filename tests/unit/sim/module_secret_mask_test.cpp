// The simulator's frame log and mst-sim's module options: the module's secrets are masked in
// the log however the frames are cut, and a configuration file's faults never show a value.
#include <gtest/gtest.h>

#include <string>

#include "sim/module_config.h"
#include "sim/module_secret_mask.h"

using namespace mst;
using namespace mst::sim;

namespace {

// The count is a single byte, so `text` may hold at most 255 characters. Expected frames built
// from masked text carry the original count only because a mask keeps the length.
std::string frame(const std::string& text)
{
    return std::string("\x1B[D") + static_cast<char>(text.size()) + text;
}

// The explicit length 4 matters for kOff: built from a plain C string it would stop before its
// 0x00 byte.
const std::string kOn("\x1B[M\x01", 4);
const std::string kOff("\x1B[M\x00", 4);

// `stream` through a fresh mask in reads of `piece` bytes.
std::string logged(const std::string& stream, std::size_t piece)
{
    // One mask serves the whole stream, since it has to remember across reads where in a frame the
    // last one stopped.
    ModuleSecretMask mask;
    std::string out;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::string part = stream.substr(at, piece);
        const Bytes shown = mask.apply(bytesOf(part));
        out.append(shown.begin(), shown.end());
    }
    return out;
}

TEST(ModuleSecretMask, GuardWordsAndKeyElementsAreMaskedWhereverTheReadsAreCut)
{
    const std::string sequence = frame("u 1A2B 3C4D\re 4\rl 5E6F\rf 7081\r");
    const std::string key = frame("w 09 02 09 02 20 00 31 32 33 34 35 00 AB CD\r");
    const std::string ssid = frame("w 09 01 09 01 24 00 4C 61 62 00 EF 01\r");
    const std::string read = frame("r 09 04\r");
    // The space between the two guard words is masked too, hence nine stars. In the key write the
    // element number stays and the 12 byte pairs after it become 12 * 2 + 11 = 35 stars. The
    // sequence after kOff stays readable, as it is no longer the module's.
    const std::string want = kOn + frame("u *********\re 4\rl ****\rf ****\r") +
                             frame("w 09 02 " + std::string(35, '*') + "\r") + ssid + read + kOff + sequence;
    // From every byte in its own read up to the whole stream in one.
    for (std::size_t piece : {1u, 3u, 7u, 1000u})
        EXPECT_EQ(logged(kOn + sequence + key + ssid + read + kOff + sequence, piece), want) << piece;
}

TEST(ModuleSecretMask, ARecordWriteKeepsAllButItsSecrets)
{
    std::string record(1013, ' ');
    record.replace(14, 4, "Dock");
    record.replace(87, 5, "12345");                 // KEY1
    record.replace(193, 8, "Passwor!");             // WPAKEY
    record.replace(201, 56, std::string(56, '\0')); // its zero filler
    // The literal is split after \x02 because a hex escape would swallow the zeros that follow.
    // Three bytes plus "00000\r\n" put the record at offset 10, hence the `10 +` below.
    const std::string write = std::string("\x1B[\x02") + "00000\r\n" + record + "\r\n\x03";
    const std::string shown = logged(kOn + write, 64).substr(kOn.size());
    EXPECT_EQ(shown.substr(0, 10 + 18), write.substr(0, 10 + 18));
    // All 26 characters are starred, the 21 spaces after "12345" included, so the log does not
    // give away the key's length.
    EXPECT_EQ(shown.substr(10 + 87, 26), std::string(26, '*'));
    EXPECT_EQ(shown.substr(10 + 193, 8), std::string(8, '*'));
    // Zero filler, unlike spaces, is shown as it is.
    EXPECT_EQ(shown.substr(10 + 201, 56), std::string(56, '\0'));
    EXPECT_EQ(shown.substr(10 + 369, 64), std::string(64, '*')); // EAPPASSWORD (spaces here)
    EXPECT_EQ(shown.substr(10 + 433), write.substr(10 + 433));
    // Outside pass-through the same bytes are printer data, logged as sent.
    EXPECT_EQ(logged(write, 64), write);
}

TEST(ModuleConfig, FaultsNameTheLineAndAKnownKeyNeverAValue)
{
    struct Case {
        std::string text, fault;
    } cases[] = {
        {"ssid = Yard\nip = 10.1.0.300\n", "line 2: bad value for 'ip'"},
        {"Never-Logged-Passphrase\n", "line 1: not a key = value line"},
        {"Never-Logged = Passphrase\n", "line 1: unknown setting"},
        {"wpa_passphrase = " + std::string(40, 'x') + "\n", "line 1: bad value for 'wpa_passphrase'"},
        {"port1_mode = -1\n", "line 1: bad value for 'port1_mode'"},
        {"# only a comment\n\n", ""},
    };
    for (const auto& c : cases) {
        netcfg::DeviceConfig config;
        const auto fault = parseModuleConfig(c.text, config);
        // No fault compares as the empty string, which is what the comment-only text expects.
        EXPECT_EQ(fault.value_or(""), c.fault) << c.text;
    }
    netcfg::DeviceConfig config;
    ASSERT_EQ(parseModuleConfig("product = 0x15\nip = 10.1.0.9\nport0_local_port = 1470\n", config), std::nullopt);
    EXPECT_EQ(config.productCode, 0x15);
    EXPECT_EQ(config.localIp, 0x0A010009u);
    EXPECT_EQ(config.ports[0].localPort(), 1470);
    // Setting the local port alone is enough to mark the port present.
    EXPECT_TRUE(config.ports[0].present);
}

} // namespace
