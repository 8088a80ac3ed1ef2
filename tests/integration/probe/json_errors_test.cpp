// Every mst command, failing under --json: one error object {"error","detail","code"} on
// standard output, nothing else there, and the documented exit code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim_fixture.h"
#include "support/loopback.h"

namespace mst::test {
namespace {

struct JsonErrorCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::optional<std::string> input;          // standard input (empty when not given)
    std::map<std::string, std::string> env;    // added to the C locale
};

void PrintTo(const JsonErrorCase& c, std::ostream* os) { *os << c.name; }

// The one object a failing command prints under --json.
void expectErrorObject(const RunResult& r, int exitCode)
{
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, exitCode) << r.out << r.err;
    ASSERT_FALSE(r.out.empty()) << "nothing on standard output; stderr: " << r.err;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j.size(), 3u) << r.out;
    ASSERT_TRUE(j.contains("error") && j["error"].is_string()) << r.out;
    EXPECT_FALSE(j["error"].get<std::string>().empty()) << r.out;
    ASSERT_TRUE(j.contains("detail") && j["detail"].is_string()) << r.out;
    ASSERT_TRUE(j.contains("code") && j["code"].is_number_integer()) << r.out;
    EXPECT_EQ(j["code"], exitCode) << r.out;
}

class JsonError : public testing::TestWithParam<JsonErrorCase> {};

TEST_P(JsonError, OneObjectAndTheDocumentedCode)
{
    const JsonErrorCase& c = GetParam();
    TempDir dir;
    dir.write("short.bin", Bytes(20, 0x2A));
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a.rfind("DIR", 0) == 0 ? dir.path() + a.substr(3) : a);
    std::map<std::string, std::string> env = {{"LC_ALL", "C"}, {"LANG", "C"}, {"MST_PORT_MAP", ""}};
    env.insert(c.env.begin(), c.env.end());
    ChildProcess mst;
    // Standard input is always a pipe (empty unless the case gives bytes): never the test's.
    ASSERT_TRUE(mst.start(programPath("mst"), args, env, c.input.value_or("")));
    expectErrorObject(mst.finish(30000), c.exitCode);
}

const std::vector<std::string> kNoTty = {"--json", "--port", "COM1", "--map", "COM1=/nonexistent/mst-tty"};

std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, JsonError,
    testing::Values(
        JsonErrorCase{"ProbeOpenFailed", with(kNoTty, {"probe"}), 3, {}, {}},
        JsonErrorCase{"EmulationGetOpenFailed", with(kNoTty, {"emulation", "get"}), 3, {}, {}},
        JsonErrorCase{"EmulationSetOpenFailed", with(kNoTty, {"emulation", "set", "cpcl"}), 3, {}, {}},
        JsonErrorCase{"ProbeUnknownPort", {"--json", "--port", "LPT1", "probe"}, 2, {}, {}},
        JsonErrorCase{"ProbeBadMap", {"--json", "--map", "COM1=tty", "probe"}, 2, {}, {}},
        JsonErrorCase{"ProbeNoProtocolSettings", with(kNoTty, {"probe"}), 9, {},
                      {{"MST_PROTOCOL_SETTINGS", "/nonexistent/protocol.conf"}}},
        JsonErrorCase{"EmulationSetUnknownName", {"--json", "emulation", "set", "postscript"}, 2, {}, {}},
        JsonErrorCase{"EmulationWithoutGetOrSet", {"--json", "emulation"}, 2, {}, {}},
        JsonErrorCase{"PskShortPassphrase", {"--json", "psk", "--ssid", "Net"}, 2, std::string("short\n"), {}},
        JsonErrorCase{"PskUnreadableFile", {"--json", "psk", "--ssid", "Net", "--passphrase-file", "DIR/none"}, 7, {}, {}},
        JsonErrorCase{"PskWithoutSsid", {"psk", "--json"}, 2, std::string("long enough\n"), {}},
        JsonErrorCase{"NetcfgDecodeMissingFile", {"--json", "netcfg", "decode", "/nonexistent/reply.bin"}, 7, {}, {}},
        JsonErrorCase{"NetcfgDecodeNotADatagram", {"--json", "netcfg", "decode", "DIR/short.bin"}, 6, {}, {}},
        JsonErrorCase{"NetcfgDecodeNoProtocolSettings", {"--json", "netcfg", "decode", "DIR/short.bin"}, 9, {},
                      {{"MST_PROTOCOL_SETTINGS", "/nonexistent/protocol.conf"}}},
        // A baud rate the serial line does not have is refused before any device is opened.
        JsonErrorCase{"ProbeBadBaud", with(kNoTty, {"--baud", "300", "probe"}), 2, {}, {}},
        // A folder named as an input file is a file that cannot be read.
        JsonErrorCase{"PskFolderAsFile", {"--json", "psk", "--ssid", "Net", "--passphrase-file", "DIR"}, 7, {}, {}},
        JsonErrorCase{"NetcfgDecodeFolder", {"--json", "netcfg", "decode", "DIR"}, 7, {}, {}},
        JsonErrorCase{"BtPinFolder", with(kNoTty, {"bt", "pin", "--pin-file", "DIR"}), 7, {}, {}},
        JsonErrorCase{"WifiSetSecretsFolder", with(kNoTty, {"wifi", "set", "--secrets-file", "DIR"}), 7, {}, {}},
        JsonErrorCase{"WifiSetFromJsonFolder", with(kNoTty, {"wifi", "set", "--from-json", "DIR"}), 7, {}, {}},
        JsonErrorCase{"NetSaveSecretsFolder",
                      {"--json", "net", "save", "--mac", "00:30:F9:00:00:01", "--secrets-file", "DIR"}, 7, {}, {}},
        JsonErrorCase{"FontBuildFolder", {"--json", "font", "build", "DIR", "--number", "1", "-o", "DIR/out.tfd"}, 7, {}, {}},
        // IEEE 802.11i passphrases are printable ASCII (32 to 126).
        JsonErrorCase{"PskTab", {"--json", "psk", "--ssid", "Net"}, 2, std::string("pass\tphrase\n"), {}},
        JsonErrorCase{"PskEscape", {"--json", "psk", "--ssid", "Net"}, 2, std::string("pass\x1B" "phrase\n"), {}},
        JsonErrorCase{"PskNotAscii", {"--json", "psk", "--ssid", "Net"}, 2, std::string("caf\xC3\xA9" "caf\xC3\xA9" "\n"), {}},
        JsonErrorCase{"UnknownCommand", {"--json", "print"}, 2, {}, {}},
        JsonErrorCase{"NoCommand", {"--json"}, 2, {}, {}}),
    [](const testing::TestParamInfo<JsonErrorCase>& i) { return std::string(i.param.name); });

// The printer's own failures, from the virtual printer on a pseudo-terminal.
TEST(JsonErrorFromThePrinter, ChallengeNoResponseAndBadReply)
{
    struct Case {
        const char* what;
        std::vector<std::string> simOptions;
        std::vector<std::string> command;
        int exitCode;
    } cases[] = {
        {"wrong challenge answer", {"--wrong-challenge"}, {"probe"}, 4},
        {"silent printer", {"--silent"}, {"emulation", "get"}, 5},
        {"unknown emulation code", {"--garbage"}, {"emulation", "get"}, 6},
        {"unknown emulation code before a switch", {"--garbage"}, {"emulation", "set", "zpl"}, 6},
        {"a switch out of the family", {"--emulation", "mpcl"}, {"emulation", "set", "cpcl"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimPrinter sim;
        ASSERT_TRUE(sim.start(Via::Serial, c.simOptions));
        expectErrorObject(sim.mst(with({"--json"}, c.command)), c.exitCode);
    }
}

// Text from the command line is bytes too: a port name that is not UTF-8 is reported, not
// a crash, with those bytes escaped as \u00XX and valid UTF-8 left as it is.
TEST(JsonErrorOfAnyBytes, PortNameThatIsNotUtf8)
{
    const RunResult r = run(programPath("mst"), {"--json", "--port", "\xFF\xFE\xC3\xA9", "probe"},
                            {{"LC_ALL", "C"}, {"LANG", "C"}, {"MST_PORT_MAP", ""}});
    expectErrorObject(r, 2);
    EXPECT_NE(r.out.find("\\u00ff\\u00fe\xC3\xA9"), std::string::npos) << r.out;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object());
    EXPECT_NE(j["error"].get<std::string>().find("\u00ff\u00fe\u00e9"), std::string::npos) << r.out;
}

TEST(JsonErrorFromThePrinter, RefusedTcpConnection)
{
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    expectErrorObject(run(programPath("mst"), {"--json", "--port", "tcp:127.0.0.1:" + std::to_string(refusing.port()), "probe"},
                          {{"LC_ALL", "C"}}),
                      3);
}

} // namespace
} // namespace mst::test
