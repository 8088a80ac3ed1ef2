// The printer settings end to end: the real mst against the real mst-sim over TCP on
// 127.0.0.1 and over a pseudo-terminal. Every setting is written and, where the printer
// answers, read back through mst; what the printer received is compared frame for frame
// with bytes written out by hand (the challenge frame that opens every run aside).
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "sim_fixture.h"

namespace mst::test {
namespace {

using nlohmann::json;

const std::string kEc = "1C4543";
const std::string kRead = "1B2376696E746102" "52" "00"; // ESC # vinta 02 'R' 00

std::string transportOf(Via via) { return via == Via::Serial ? "serial" : via == Via::Tcp ? "tcp" : "usb"; }

// The bytes of a text line as hex, for the printer's text commands.
std::string hexText(std::string_view text)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
    return out;
}

// A simulator and the commands run against it; each run's received bytes are kept apart.
class Printer {
public:
    Printer(Via via, std::vector<std::string> options) : m_via(via)
    {
        m_started = m_sim.start(via, std::move(options));
    }
    bool started() const { return m_started; }

    // Runs mst, with `input` on its standard input when given; what the printer received
    // during the run is kept for sentByLastRun().
    RunResult mst(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt)
    {
        const std::size_t before = m_sim.receivedHex(transportOf(m_via)).size();
        std::vector<std::string> all = m_sim.portArgs();
        all.insert(all.end(), args.begin(), args.end());
        ChildProcess p;
        std::map<std::string, std::string> env = {{"MST_PORT_MAP", ""}, {"LC_ALL", "C"}, {"LANG", "C"}};
        if (m_traced) env["MST_TRACE"] = "2";
        EXPECT_TRUE(p.start(mstPath(), all, env, input));
        RunResult r = p.finish(60000);
        EXPECT_FALSE(r.timedOut) << r.err;
        // The simulator logs what it reads; the run's last frame may still be on its way:
        // the log counts once it has not grown for 60 ms (a second at most).
        std::string hex = m_sim.receivedHex(transportOf(m_via));
        for (int quiet = 0, i = 0; quiet < 3 && i < 50; ++i) {
            ::usleep(20000);
            const std::string now = m_sim.receivedHex(transportOf(m_via));
            quiet = now.size() == hex.size() ? quiet + 1 : 0;
            hex = now;
        }
        m_lastRun = hex.substr(before);
        return r;
    }
    json mstJson(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt)
    {
        std::vector<std::string> all = {"--json"};
        all.insert(all.end(), args.begin(), args.end());
        const RunResult r = mst(all, input);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        const json j = json::parse(r.out, nullptr, false);
        EXPECT_TRUE(j.is_object()) << r.out;
        return j;
    }

    // The frames of the last run after its challenge frame, as one hex text. A serial open
    // wakes the printer with zero bytes before the challenge.
    std::string sentByLastRun() const
    {
        const std::string intro = m_via == Via::Serial ? "1C5E3F" : "1B5E3F";
        const std::size_t frame = 2 * (m_via == Via::Serial ? 9 : 10);
        std::size_t at = 0;
        while (m_via == Via::Serial && m_lastRun.compare(at, 2, "00") == 0) at += 2;
        if (m_lastRun.compare(at, intro.size(), intro) != 0) {
            ADD_FAILURE() << "the run did not begin with the challenge: " << m_lastRun;
            return m_lastRun;
        }
        return m_lastRun.substr(at + frame);
    }
    std::string port() const { return m_sim.portArgs()[1]; }
    SimPrinter& sim() { return m_sim; }
    // The next runs write every trace line and frame dump to standard error.
    void traceRuns(bool on) { m_traced = on; }

private:
    SimPrinter m_sim;
    Via m_via;
    bool m_started = false;
    bool m_traced = false;
    std::string m_lastRun;
};

std::string settingsPacket(const std::string& lengthAndLetterAndData) { return "1B2376696E7461" + lengthAndLetterAndData; }

class EachTransport : public testing::TestWithParam<Via> {};

TEST_P(EachTransport, AdvancedOptionsWrittenAndReadBack)
{
    // A ZPL printer: language 1, error clear 0, peeler 1, margins 0x84 0 0, tone 2, direction
    // 'X' (one the program does not know), two bytes of its own.
    Printer p(GetParam(), {"--emulation", "zpl", "--model", "RX-D4", "--settings-block", "0100018400000A0B0258CCDD"});
    ASSERT_TRUE(p.started());
    json j = p.mstJson({"options", "get"});
    EXPECT_EQ(j, json::parse(R"({"port":")" + p.port() + R"(","language":1,"autoErrorClear":0,"peeler":1,)"
                             R"("leftMargin":-5,"tofMargin":0,"topMargin":0,"density":2,"direction":"0x58"})"));
    EXPECT_EQ(p.sentByLastRun(), kEc + kRead);

    // A ZPL printer has no language option (refused elsewhere): margins, density, direction.
    j = p.mstJson({"options", "set", "--top-margin", "7", "--density=-3", "--direction", "I"});
    EXPECT_EQ(j["sent"], json::parse(R"(["M","T","w"])"));
    EXPECT_EQ(j["language"], 1);
    EXPECT_EQ(j["topMargin"], 7);
    EXPECT_EQ(j["density"], -3);
    EXPECT_EQ(j["direction"], "I");
    EXPECT_EQ(j["leftMargin"], -5);
    // The emulation, the model (margins are asked for), the block, then only what changed:
    // M with left -5 (0x84), TOF 0, top 7; T -3 (0x82); the whole block back with the margins
    // and tone as two's complement bytes (-5 = FB, -3 = FD) and 'I'; the block again.
    EXPECT_EQ(p.sentByLastRun(), kEc + "1B76" + kRead + settingsPacket("044D840007") + settingsPacket("025482") +
                                     settingsPacket("0D77" "010001FB0007" "0A0B" "FD" "49" "CCDD") + kRead);

    j = p.mstJson({"options", "get"});
    EXPECT_EQ(j["language"], 1);
    EXPECT_EQ(j["peeler"], 1);
    EXPECT_EQ(j["leftMargin"], -5);
    EXPECT_EQ(j["topMargin"], 7);
    EXPECT_EQ(j["density"], -3);
    EXPECT_EQ(j["direction"], "I");

    // Asking for what the printer already holds sends nothing.
    j = p.mstJson({"options", "set", "--peeler", "1"});
    EXPECT_EQ(j["sent"], json::array());
    EXPECT_EQ(p.sentByLastRun(), kEc + kRead);
}

TEST_P(EachTransport, BluetoothWrittenAndReadBack)
{
    Printer p(GetParam(), {"--emulation", "escpos", "--bt-address", "00:11:22:AA:BB:CC", "--bt-name", "SHOP-1"});
    ASSERT_TRUE(p.started());
    json j = p.mstJson({"bt", "get"});
    EXPECT_EQ(j, json::parse(R"({"port":")" + p.port() +
                             R"(","address":"00:11:22:AA:BB:CC","discoverable":true,"name":"SHOP-1"})"));
    EXPECT_EQ(p.sentByLastRun(), kEc + "1B6274010E" + "1B62740156" + "1B62740180");

    j = p.mstJson({"bt", "name", "COUNTER-7"});
    EXPECT_EQ(j["name"], "COUNTER-7");
    // The current name is read first: a module that reports KELDA cannot be renamed.
    EXPECT_EQ(p.sentByLastRun(), kEc + "1B62740180" + "1B62740A81" + "434F554E5445522D37");
    j = p.mstJson({"bt", "discoverable", "off"});
    EXPECT_EQ(p.sentByLastRun(), kEc + "1B62740106");
    j = p.mstJson({"bt", "get"});
    EXPECT_EQ(j["name"], "COUNTER-7");
    EXPECT_EQ(j["discoverable"], false);

    // The PIN: from standard input, never in the clear in the simulator's log.
    j = p.mstJson({"bt", "pin"}, std::string("4321\n"));
    EXPECT_EQ(j["pin"], "sent");
    EXPECT_EQ(p.sentByLastRun(), kEc + "1B627405902A2A2A2A");
    EXPECT_FALSE(holdsBytes(p.sim().receivedHex(transportOf(GetParam())), "34333231"));
    // Nor in mst's own traces, frame dumps included, on success or refusal.
    p.traceRuns(true);
    for (const std::string pin : {"7Qz9\n", "7Qz9xxxxx\n"}) {
        const RunResult traced = p.mst({"bt", "pin"}, pin);
        EXPECT_EQ(traced.exitCode, pin.size() == 5 ? 0 : 2) << traced.err;
        if (pin.size() == 5) {
            EXPECT_NE(traced.err.find("PIN sent"), std::string::npos) << traced.err; // the trace ran
        }
        for (const char* secret : {"7Qz9", "37517A39", "37 51 7A 39", "37517a39", "37 51 7a 39"})
            EXPECT_EQ(traced.err.find(secret), std::string::npos) << secret << " in " << traced.err;
    }
    p.traceRuns(false);

    // The toggles: auto connection after the emulation query, BLE and numeric comparison without.
    p.mstJson({"bt", "ios-auto", "on"});
    EXPECT_EQ(p.sentByLastRun(), kEc + "1B6274020C01");
    j = p.mstJson({"bt", "ble", "on"});
    EXPECT_EQ(j["ble"], true);
    EXPECT_EQ(p.sentByLastRun(), settingsPacket("024201"));
    p.mstJson({"bt", "numeric-comparison", "off"});
    EXPECT_EQ(p.sentByLastRun(), "1B6274029A4E");
}

TEST_P(EachTransport, DeviceSettingsAsTheyGoOut)
{
    struct Row {
        const char* emulation;
        std::vector<std::string> args;
        std::string sent; // after the challenge
        const char* key;  // a field of the JSON answer
        json value;
    };
    const Row rows[] = {
        {"cpcl", {"power-save", "power-off", "15"}, kEc + "1D5350010F", "message",
         "The printer power will be off after 15 minute."},
        {"escpos", {"power-save", "off"}, kEc + "1D53500000", "message", "Printer does not support the power save mode."},
        {"escpos", {"codepage", "set", "CP_850"}, kEc + "1C455002", "code", 2},
        {"epl", {"codepage", "set", "cp_850"}, kEc + "1C455002", "message", "Code Page changed to CP_850."},
        {"epl", {"codepage", "set", "20"}, kEc + "1C455014", "codePage", "CP_1255"},
        {"escpos", {"density", "+3"}, kEc + "1C232344454E5349545905", "level", 5},
        {"escpos", {"density", "-1"}, kEc + "1C232344454E5349545901", "message", "Printer Density changed to DENSITY [-1]."},
        {"cpcl", {"media", "gap"}, kEc + hexText("! U1 setvar \"media.sense_mode\" \"gap\"\r\n"), "media", "gap"},
        {"zpl", {"media", "black-mark", "upper"}, kEc + "1B76" + "1C55", "sensor", "upper"},
        {"zpl", {"media", "continuous"}, kEc + "1B76" + "5E4D4E5A", "media", "continuous"},
        {"epl", {"media", "continuous"}, kEc + "1C4A", "media", "continuous"},
        {"mpcl", {"media", "black-mark", "lower"}, kEc + "1C4C", "emulation", "MPCL"},
        {"escpos", {"serial-line", "set", "115200", "8E2", "xon-xoff"}, kEc + "1D53430134313233 32", "baud", 115200},
        {"cpcl", {"serial-line", "set", "9600", "8O1", "dtr-dsr"},
         kEc + hexText("! U1 setvar \"comm.baud\" \"9600\"\r\n") + hexText("! U1 setvar \"comm.parity\" \"o\"\r\n") +
             hexText("! U1 setvar \"comm.stop_bits\" \"1\"\r\n") + hexText("! U1 do \"comm.comm_apply\"\r\n"),
         "format", "8O1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args[0] + " " + r.args[1] + " (" + r.emulation + ")");
        Printer p(GetParam(), {"--emulation", r.emulation, "--model", "RX-E5"});
        ASSERT_TRUE(p.started());
        std::vector<std::string> args = r.args;
        const json j = p.mstJson(args);
        EXPECT_EQ(j["port"], p.port());
        EXPECT_EQ(j[r.key], r.value) << j.dump();
        std::string expected = r.sent;
        std::erase(expected, ' ');
        EXPECT_EQ(p.sentByLastRun(), expected);
    }
}

TEST_P(EachTransport, CodePageListAndPrint)
{
    Printer p(GetParam(), {"--emulation", "epl"});
    ASSERT_TRUE(p.started());
    json j = p.mstJson({"codepage", "list"});
    ASSERT_EQ(j["codePages"].size(), 20u);
    EXPECT_EQ(j["codePages"][0], json::parse(R"({"name":"CP_437","code":1})"));
    EXPECT_EQ(j["codePages"][19], json::parse(R"({"name":"CP_1255","code":20})"));
    EXPECT_EQ(p.sentByLastRun(), kEc);
    const RunResult r = p.mst({"codepage", "print"}); // ESC/POS only
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(p.sentByLastRun(), kEc);

    Printer escpos(GetParam(), {"--emulation", "escpos"});
    ASSERT_TRUE(escpos.started());
    j = escpos.mstJson({"codepage", "print"});
    EXPECT_EQ(j["printed"], true);
    const std::string sent = escpos.sentByLastRun();
    ASSERT_EQ(sent.size(), 2 * (3 + 3 + 180)) << sent;
    EXPECT_EQ(sent.substr(0, 12), kEc + "1B6101");
    EXPECT_EQ(sent.substr(sent.size() - 16), "FDFEFF200D0A0D0A");
}

TEST_P(EachTransport, ModelOfEachEmulation)
{
    Printer p(GetParam(), {"--emulation", "cpcl", "--model", "RX-C3"});
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.mstJson({"model"}), json::parse(R"({"port":")" + p.port() + R"(","model":"RX-C3","modelIndex":2})"));
    EXPECT_EQ(p.sentByLastRun(), kEc + "1B76");
}

TEST_P(EachTransport, SplitRepliesAreReassembled)
{
    // Every reply in 5-byte pieces 20 ms apart: the block, the address and the emulation.
    Printer p(GetParam(), {"--emulation", "escpos", "--split", "5", "--settings-block", "0001000000000000FE4E"});
    ASSERT_TRUE(p.started());
    const json j = p.mstJson({"options", "get"});
    EXPECT_EQ(j["autoErrorClear"], 1);
    EXPECT_EQ(j["density"], -127);
    EXPECT_TRUE(j["direction"].is_null());
}

INSTANTIATE_TEST_SUITE_P(Transports, EachTransport, testing::Values(Via::Serial, Via::Tcp),
                         [](const testing::TestParamInfo<Via>& i) { return std::string(viaName(i.param)); });

struct RefusalCase {
    const char* name;
    std::vector<std::string> sim;
    std::vector<std::string> args;
    std::optional<std::string> input;
    int exitCode;
    const char* message;
    std::string sent; // after the challenge; "-": mst opened nothing
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, MessageExitCodeAndNothingSentThatWasNotAskedFor)
{
    const RefusalCase& c = GetParam();
    Printer p(Via::Tcp, c.sim);
    ASSERT_TRUE(p.started());
    const RunResult r = p.mst(c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    if (c.sent == "-") {
        EXPECT_EQ(p.sim().receivedHex("tcp"), "");
    } else {
        EXPECT_EQ(p.sentByLastRun(), c.sent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, Refusal,
    testing::Values(
        // Values out of range are refused before the printer is reached.
        RefusalCase{"DensityOutOfRange", {}, {"options", "set", "--density", "300"}, {}, 2, "not in range", "-"},
        RefusalCase{"LanguageOutOfList", {}, {"options", "set", "--language", "5"}, {}, 2, "not in range", "-"},
        RefusalCase{"NothingToSet", {}, {"options", "set"}, {}, 2, "nothing to set", "-"},
        RefusalCase{"SevenBitsNoParity", {}, {"serial-line", "set", "9600", "7N1", "dtr-dsr"}, {}, 2,
                    "Data Bits=7, Parity=NONE is not supported", "-"},
        RefusalCase{"NoSuchFormat", {}, {"serial-line", "set", "9600", "9X3", "dtr-dsr"}, {}, 2, "not a line format", "-"},
        RefusalCase{"NoSuchBaud", {}, {"serial-line", "set", "14400", "8N1", "dtr-dsr"}, {}, 2, "14400", "-"},
        RefusalCase{"PinTooLong", {}, {"bt", "pin"}, std::string("123456789\n"), 2,
                    "Bluetooth device name is up to 8 characters. !!!", "-"},
        // The module's limits count bytes: five e-acute are ten.
        RefusalCase{"PinTooManyBytes", {}, {"bt", "pin"}, std::string("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n"), 2,
                    "Bluetooth device name is up to 8 characters. !!!\nthe PIN has more than 8 bytes", "-"},
        RefusalCase{"PinEmpty", {}, {"bt", "pin"}, std::string(""), 2, "one line of 1 to 8 bytes", "-"},
        RefusalCase{"PinFileMissing", {}, {"bt", "pin", "--pin-file", "/nonexistent/pin"}, {}, 7, "cannot read", "-"},
        RefusalCase{"NameTooLong", {}, {"bt", "name", "ABCDEFGHIJKLMNOPQRS"}, {}, 2,
                    "Bluetooth device name is up to 18 characters. !!!", "-"},
        RefusalCase{"NameTooManyBytes", {}, {"bt", "name", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
                    {}, 2, "Bluetooth device name is up to 18 characters. !!!\nthe name has 20 bytes", "-"},
        // The windows refuse 7 data bits without parity as it is chosen; so does every command.
        RefusalCase{"SevenBitsNoParityLine", {}, {"--data-bits", "7", "probe"}, {}, 2,
                    "Data Bits=7, Parity=NONE is not supported", "-"},
        RefusalCase{"MinutesOutOfRange", {}, {"power-save", "power-save", "100"}, {}, 2, "out of range", "-"},
        RefusalCase{"NegativeMinutes", {}, {"power-save", "power-off", "-5"}, {}, 2, "out of range", "-"},
        RefusalCase{"MinutesMissing", {}, {"power-save", "power-off"}, {}, 2, "needs MINUTES", "-"},
        RefusalCase{"NoSuchDensity", {}, {"density", "+4"}, {}, 2, "not a density", "-"},
        // The printer's emulation has no such setting: the emulation query and nothing more.
        RefusalCase{"BlackMarkOnEscPos", {"--emulation", "escpos"}, {"media", "black-mark", "lower"}, {}, 2,
                    "Label media sensing: not available in ESC/POS", kEc},
        RefusalCase{"GapOnDpl", {"--emulation", "dpl"}, {"media", "gap"}, {}, 2, "not available in DPL", kEc},
        RefusalCase{"OptionsOnEpl", {"--emulation", "epl"}, {"options", "get"}, {}, 2, "not available in EPL", kEc},
        RefusalCase{"DirectionOnCpcl", {"--emulation", "cpcl"}, {"options", "set", "--direction", "I"}, {}, 2,
                    "not available in CPCL", kEc},
        RefusalCase{"LanguageOnZpl", {"--emulation", "zpl"}, {"options", "set", "--language", "2"}, {}, 2,
                    "The language: not available in ZPL", kEc},
        RefusalCase{"DensityOnZpl", {"--emulation", "zpl"}, {"density", "0"}, {}, 2, "not available in ZPL", kEc},
        RefusalCase{"CodePageOnCpcl", {"--emulation", "cpcl"}, {"codepage", "set", "CP_437"}, {}, 2,
                    "not available in CPCL", kEc},
        RefusalCase{"UnknownCodePage", {"--emulation", "escpos"}, {"codepage", "set", "CP_999"}, {}, 2,
                    "is not a code page", kEc},
        RefusalCase{"SerialLineOnMpcl", {"--emulation", "mpcl"}, {"serial-line", "set", "9600", "8N1", "dtr-dsr"}, {},
                    2, "not available in MPCL", kEc},
        RefusalCase{"ModelOnEpl", {"--emulation", "epl"}, {"model"}, {}, 2, "not available in EPL", kEc},
        // The model rules.
        RefusalCase{"ContinuousOnRxB2", {"--emulation", "cpcl", "--model", "RX-B2"}, {"media", "continuous"}, {}, 2,
                    "An RX-B2 printer has no continuous media", kEc + "1B76"},
        RefusalCase{"MarginsOnRxF6", {"--emulation", "zpl", "--model", "RX-F6"},
                    {"options", "set", "--left-margin", "3"}, {}, 2, "RX-F6", kEc + "1B76"},
        RefusalCase{"KeldaCannotBeRenamed", {"--bt-name", "KELDA"}, {"bt", "name", "SHOP"}, {}, 8, "Unsupported !!!",
                    kEc + "1B62740180"},
        // A printer that does not answer, or answers what no reply can be.
        RefusalCase{"SilentPrinter", {"--silent"}, {"options", "get"}, {}, 5, "No Response in printer", kEc},
        RefusalCase{"AddressNotSixOctets", {"--bt-address", "00:11:22"}, {"bt", "get"}, {}, 6,
                    "The printer's Bluetooth module answered something that cannot be read.", kEc + "1B6274010E"},
        RefusalCase{"ShortBlock", {"--emulation", "zpl", "--settings-block", "000000000000000000"}, {"options", "get"},
                    {}, 6, "The printer's settings reply is too short.", kEc + kRead}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST(PrinterSettings, AnIndexOutsideItsListGoesOutAs255AsTheWindowSendsIt)
{
    // The printer holds language 7: the window's list shows no entry, which counts as changed,
    // and its save sends 255; mst does the same with any change.
    Printer p(Via::Tcp, {"--emulation", "cpcl", "--settings-block", "070000000000000000"});
    ASSERT_TRUE(p.started());
    // The printer refuses 255 as a language (and keeps 7): the simulator says so.
    p.sim().expectProblems({"value out of range"});
    const json j = p.mstJson({"options", "set", "--peeler", "1"});
    EXPECT_EQ(j["sent"], json::parse(R"(["L","P"])"));
    EXPECT_EQ(p.sentByLastRun(), kEc + kRead + settingsPacket("024CFF") + settingsPacket("025001") + kRead);
    EXPECT_EQ(j["peeler"], 1);
}

TEST(PrinterSettings, MarginsReadBackInEitherFormAfterABlockWrite)
{
    // After a "w" write this printer keeps -5 as the block carried it (0xFB, which reads back
    // as -124); one that converts it reads back -5. Either way the printer took it.
    for (const bool asSent : {true, false}) {
        SCOPED_TRACE(asSent ? "kept as sent" : "converted");
        std::vector<std::string> options = {"--emulation", "zpl", "--settings-block", "000000000000000000004E"};
        if (asSent) options.push_back("--keep-block-as-sent");
        Printer p(Via::Tcp, options);
        ASSERT_TRUE(p.started());
        const RunResult r = p.mst({"--json", "options", "set", "--left-margin=-5", "--density=-3", "--direction", "I"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const json j = json::parse(r.out);
        EXPECT_EQ(j["sent"], json::parse(R"(["M","T","w"])"));
        EXPECT_EQ(j["leftMargin"], asSent ? -124 : -5);
        EXPECT_EQ(j["density"], asSent ? -126 : -3);
    }
}

TEST(PrinterSettings, ABlockTooLateEndsInTheTimeOut)
{
    // The longest block there is, coming one byte every 20 ms: the 62 polls run out first.
    Printer p(Via::Tcp, {"--emulation", "escpos", "--split", "1", "--settings-block", std::string(254 * 2, '0')});
    ASSERT_TRUE(p.started());
    const RunResult r = p.mst({"options", "get"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("Timeout error."), std::string::npos) << r.err;
    EXPECT_EQ(p.sentByLastRun(), kEc + kRead);
}

TEST(PrinterSettings, EveryCommandFailsWithOneJsonObject)
{
    // A port whose device is missing, and arguments refused before any port is opened.
    const std::vector<std::string> noTty = {"--json", "--port", "COM1", "--map", "COM1=/nonexistent/mst-tty"};
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"options", "get"}, 3},
        {{"options", "set", "--peeler", "1"}, 3},
        {{"serial-line", "set", "9600", "8N1", "dtr-dsr"}, 3},
        {{"bt", "get"}, 3},
        {{"bt", "name", "SHOP"}, 3},
        {{"bt", "ble", "off"}, 3},
        {{"power-save", "off"}, 3},
        {{"codepage", "list"}, 3},
        {{"density", "0"}, 3},
        {{"media", "gap"}, 3},
        {{"model"}, 3},
        {{"options", "set", "--left-margin", "200"}, 2},
        {{"bt", "discoverable", "maybe"}, 2},
        {{"media", "black-mark"}, 2},
        {{"codepage"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = noTty;
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess p;
        ASSERT_TRUE(p.start(mstPath(), args, {{"LC_ALL", "C"}, {"LANG", "C"}, {"MST_PORT_MAP", ""}}, std::string()));
        const RunResult r = p.finish(30000);
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
        const json j = json::parse(r.out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << r.out;
        EXPECT_EQ(j.size(), 3u) << r.out;
        EXPECT_EQ(j["code"], c.exitCode) << r.out;
        EXPECT_TRUE(j["error"].is_string() && !j["error"].get<std::string>().empty()) << r.out;
    }
}

} // namespace
} // namespace mst::test
