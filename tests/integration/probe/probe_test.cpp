// mst probe against the virtual printer on every transport: what it prints, what it
// sends, and how it fails when the printer misbehaves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "core/bytes.h"

#include "sim_fixture.h"

namespace mst::test {
namespace {

// The challenge frame as each transport sends it, its drawn bytes masked (maskChallenges):
// serial with the wake-up before it.
std::string challengeFrame(Via via)
{
    return via == Via::Serial ? "0000" "1C5E3F??????????00" : "1B5E3F??????????0D0A";
}
std::string transportName(Via via) { return via == Via::Serial ? "serial" : via == Via::Tcp ? "tcp" : "usb"; }

class ProbeEachTransport : public testing::TestWithParam<Via> {};

TEST_P(ProbeEachTransport, ReportsEmulationAndModel)
{
    const Via via = GetParam();
    SimPrinter sim;
    ASSERT_TRUE(sim.start(via, {"--emulation", "cpcl", "--model", "RX-D4"}));
    RunResult r = sim.mst({"--json", "probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["port"], sim.portArgs()[1]);
    EXPECT_EQ(j["emulation"], "CPCL");
    EXPECT_EQ(j["model"], "RX-D4");
    EXPECT_EQ(j["modelIndex"], 3);

    // On the wire: this transport's challenge form, the emulation query, CPCL's model query.
    EXPECT_EQ(maskChallenges(sim.receivedHex(transportName(via))), challengeFrame(via) + "1C4543" "1B76");
}

TEST_P(ProbeEachTransport, ReadsTheWholeModelWhenRepliesComeInPieces)
{
    // Every reply in one-byte pieces 20 ms apart: the model text must be read whole, not
    // taken from its first piece ("R" names no model and reads as RX-A1).
    SimPrinter sim;
    ASSERT_TRUE(sim.start(GetParam(), {"--split", "1", "--emulation", "zpl", "--model", "RX-C3"}));
    RunResult r = sim.mst({"--json", "probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["emulation"], "ZPL");
    EXPECT_EQ(j["model"], "RX-C3");
    EXPECT_EQ(j["modelIndex"], 2);
}

TEST(Probe, AModelReplyThatNamesNoModelOfTheListIsReportedAsItCame)
{
    // Index 0 stays for the rules, but no list name is reported for a printer that named
    // none: the model is null and the reply is shown.
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--emulation", "cpcl", "--model", "QL-320"}));
    for (const char* command : {"probe", "model"}) {
        SCOPED_TRACE(command);
        RunResult r = sim.mst({"--json", command});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto j = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        EXPECT_TRUE(j["model"].is_null()) << r.out;
        EXPECT_EQ(j["modelIndex"], 0);
        EXPECT_EQ(j["modelReply"], "QL-320");
        RunResult text = sim.mst({command});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_NE(text.out.find("model: not recognised, the printer answered \"QL-320\" (index 0 for the rules)"),
                  std::string::npos)
            << text.out;
    }
    // A recognised name has no "modelReply".
    SimPrinter named;
    ASSERT_TRUE(named.start(Via::Tcp, {"--emulation", "cpcl", "--model", "RX-E5"}));
    RunResult r = named.mst({"--json", "model"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["model"], "RX-E5");
    EXPECT_FALSE(j.contains("modelReply"));
}

TEST(ProbeTrace, Level2DumpsTheQueriesButNeverTheChallenge)
{
    // MST_TRACE=2 promises hex dumps of the frames that hold no secret: the emulation query
    // (0x1C "EC") and its reply are dumped; the challenge frame is traced by kind only.
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--emulation", "zpl"}));
    const RunResult r = sim.mst({"probe"}, "", {{"MST_TRACE", "2"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("tcp sent [3] 1C 45 43"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tcp received [1] "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("challenge sent"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("1B 5E 3F"), std::string::npos) << "the challenge frame was dumped: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(Transports, ProbeEachTransport, testing::Values(Via::Serial, Via::Tcp, Via::Usb),
                         [](const testing::TestParamInfo<Via>& i) { return std::string(viaName(i.param)); });

struct EmulationCase {
    const char* option;
    const char* name;
    const char* modelQueryHex; // nullptr: this emulation has no model query
};

void PrintTo(const EmulationCase& c, std::ostream* os) { *os << c.option; }

class ProbeEachEmulation : public testing::TestWithParam<EmulationCase> {};

TEST_P(ProbeEachEmulation, JsonOverTcp)
{
    const EmulationCase& c = GetParam();
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--emulation", c.option, "--model", "RX-C3"}));
    RunResult r = sim.mst({"--json", "probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["emulation"], c.name);
    const std::string hex = maskChallenges(sim.receivedHex("tcp"));
    if (c.modelQueryHex) {
        EXPECT_EQ(j["model"], "RX-C3");
        EXPECT_EQ(j["modelIndex"], 2);
        EXPECT_EQ(hex, challengeFrame(Via::Tcp) + "1C4543" + c.modelQueryHex);
    } else {
        EXPECT_TRUE(j["model"].is_null()) << r.out;
        EXPECT_TRUE(j["modelIndex"].is_null()) << r.out;
        EXPECT_EQ(hex, challengeFrame(Via::Tcp) + "1C4543") << "no model query in this emulation";
    }
}

INSTANTIATE_TEST_SUITE_P(Emulations, ProbeEachEmulation,
                         testing::Values(EmulationCase{"escpos", "ESC/POS", "1D4943"},
                                         EmulationCase{"cpcl", "CPCL", "1B76"},
                                         EmulationCase{"mpcl", "MPCL", nullptr},
                                         EmulationCase{"zpl", "ZPL", "1B76"},
                                         EmulationCase{"epl", "EPL", nullptr},
                                         EmulationCase{"dpl", "DPL", nullptr}),
                         [](const testing::TestParamInfo<EmulationCase>& i) { return std::string(i.param.option); });

TEST(Probe, TextOutputNamesEmulationAndModel)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--emulation", "zpl", "--model", "RX-F6"}));
    RunResult r = sim.mst({"probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ZPL"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("RX-F6"), std::string::npos) << r.out;
}

// A plain client of the simulator's TCP port, for sending raw bytes; -1 when it cannot connect.
static int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

TEST(Probe, OnePrinterBehindEveryDoor)
{
    // An emulation switched over TCP is what the serial side reports next.
    SimPrinter sim;
    ASSERT_TRUE(sim.startWith({"--tcp", "127.0.0.1:0", "--pty-link", sim.ptyLink(), "--log", sim.logPath()}));
    const int fd = connectLoopback(sim.tcpPort());
    ASSERT_GE(fd, 0);
    const uint8_t setZpl[] = {0x1C, 'E', 'S', 0x03};
    ASSERT_EQ(::send(fd, setZpl, sizeof setZpl, 0), 4);
    ::close(fd);
    // The switch is applied when the simulator reads it; the log line shows it was read.
    for (int i = 0; i < 200 && sim.receivedHex("tcp") != "1C455303"; ++i) ::usleep(10000);
    ASSERT_EQ(sim.receivedHex("tcp"), "1C455303");
    RunResult r = sim.mst({"--json", "probe"}, Via::Serial);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["emulation"], "ZPL");
}

TEST(Probe, SerialPortClosedAndReopened)
{
    // Programs open and close the port for every command; the printer must stay reachable.
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--emulation", "epl"}));
    for (int i = 0; i < 3; ++i) {
        RunResult r = sim.mst({"--json", "probe"});
        ASSERT_EQ(r.exitCode, 0) << "run " << i << ": " << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out)["emulation"], "EPL");
    }
}

TEST(Probe, TcpClientsOneAfterAnotherAndDroppedOnes)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--model", "RX-B2"}));
    // A client that connects, sends half a command and vanishes must not stop the printer.
    const int fd = connectLoopback(sim.tcpPort());
    ASSERT_GE(fd, 0);
    const uint8_t half[] = {0x1B, '^', '?', 0x05};
    ASSERT_EQ(::send(fd, half, sizeof half, 0), 4);
    ::close(fd);
    for (int i = 0; i < 2; ++i) {
        RunResult r = sim.mst({"--json", "probe"});
        ASSERT_EQ(r.exitCode, 0) << "run " << i << ": " << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out)["model"], "RX-B2");
    }
}

struct AnswerFormCase {
    const char* name;
    Via via;
    std::vector<std::string> simOptions;
    const char* emulation;  // what mst probe reports
    int challenges;         // challenge frames sent (a wrong answer on USB and TCP is retried once)
};

void PrintTo(const AnswerFormCase& c, std::ostream* os) { *os << c.name; }

class ProbeAcceptsAnswerForm : public testing::TestWithParam<AnswerFormCase> {};

TEST_P(ProbeAcceptsAnswerForm, AndSendsWhatTheProtocolSays)
{
    const AnswerFormCase& c = GetParam();
    SimPrinter sim;
    ASSERT_TRUE(sim.start(c.via, c.simOptions));
    RunResult r = sim.mst({"--json", "probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["emulation"], c.emulation);
    std::string challenges;
    for (int i = 0; i < c.challenges; ++i) challenges += challengeFrame(c.via);
    const std::string modelQuery = std::string(c.emulation) == "ESC/POS" ? "1D4943" : std::string(c.emulation) == "DPL" ? "" : "1B76";
    EXPECT_EQ(maskChallenges(sim.receivedHex(transportName(c.via))), challenges + "1C4543" + modelQuery);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ProbeAcceptsAnswerForm,
    testing::Values(
        AnswerFormCase{"TcpWrongThenCorrect", Via::Tcp, {"--challenge-replies", "wrong,correct"}, "ESC/POS", 2},
        AnswerFormCase{"UsbWrongThenCorrect", Via::Usb, {"--challenge-replies", "wrong,correct"}, "ESC/POS", 2},
        AnswerFormCase{"TcpCorrectFromTheStart", Via::Tcp, {"--challenge-replies", "correct,wrong"}, "ESC/POS", 1},
        AnswerFormCase{"TcpAnswerOfFiveBytes", Via::Tcp, {"--tcp-answer-form", "5", "--emulation", "zpl"}, "ZPL", 1},
        AnswerFormCase{"TcpAnswerOfSixBytes", Via::Tcp, {"--tcp-answer-form", "6", "--emulation", "zpl"}, "ZPL", 1},
        AnswerFormCase{"TcpAnswerOfSevenBytes", Via::Tcp, {"--tcp-answer-form", "7", "--emulation", "zpl"}, "ZPL", 1},
        AnswerFormCase{"TcpSixBytesInPieces", Via::Tcp, {"--tcp-answer-form", "6", "--split", "1"}, "ESC/POS", 1},
        AnswerFormCase{"SerialEmulationByte", Via::Serial, {"--emulation-form", "byte", "--emulation", "cpcl"}, "CPCL", 1},
        AnswerFormCase{"UsbEmulationByte", Via::Usb, {"--emulation-form", "byte"}, "ESC/POS", 1},
        AnswerFormCase{"TcpEmulationByte", Via::Tcp, {"--emulation-form", "byte", "--emulation", "dpl"}, "DPL", 1},
        AnswerFormCase{"TcpEmulationAscii", Via::Tcp, {"--emulation-form", "ascii", "--emulation", "dpl"}, "DPL", 1}),
    [](const testing::TestParamInfo<AnswerFormCase>& i) { return std::string(i.param.name); });

TEST(Probe, WrongTwiceOrWrongOnSerialIsNoPrinterOfOurs)
{
    // USB and TCP retry the check once; the serial open checks once.
    struct Row {
        Via via;
        const char* replies;
        const char* message;
        int challenges;
    } rows[] = {
        {Via::Tcp, "wrong,wrong,correct", "Wi-Fi Port Open Failed", 2},
        {Via::Usb, "wrong,wrong,correct", "USB Port Open Failed", 2},
        {Via::Serial, "wrong,correct", "Serial Port Open Failed", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(viaName(row.via));
        SimPrinter sim;
        ASSERT_TRUE(sim.start(row.via, {"--challenge-replies", row.replies}));
        RunResult r = sim.mst({"probe"});
        EXPECT_EQ(r.exitCode, 4) << r.err;
        EXPECT_NE(r.err.find(std::string(row.message) + "\nThe printer answered wrongly."), std::string::npos) << r.err;
        std::string expected;
        for (int i = 0; i < row.challenges; ++i) expected += challengeFrame(row.via);
        EXPECT_EQ(maskChallenges(sim.receivedHex(transportName(row.via))), expected);
    }
}

// Opens the simulator's pseudo-terminal as a raw serial line; -1 when it cannot.
static int openRawSerial(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) return fd;
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

TEST(Simulator, FlagsEachFrameThatDepartsFromTheProtocolOnItsLogLine)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.startWith({"--tcp", "127.0.0.1:0", "--pty-link", sim.ptyLink(), "--log", sim.logPath()}));
    sim.expectProblems({"challenge byte out of range", "emulation code in the wrong form", "unknown bytes",
                        "challenge without wake-up"});
    // TCP: a challenge byte of 101, the switch to CPCL by its digit, then two bytes of nothing.
    const int fd = connectLoopback(sim.tcpPort());
    ASSERT_GE(fd, 0);
    const uint8_t tcpFrames[][10] = {{0x1B, '^', '?', 2, 50, 101, 7, 9, 0x0D, 0x0A}, {0x1C, 'E', 'S', '0'}, {0xEE, 0xEF}};
    const std::size_t sizes[] = {10, 4, 2};
    std::string expectedHex;
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(::send(fd, tcpFrames[i], sizes[i], 0), static_cast<ssize_t>(sizes[i]));
        expectedHex += toHex(ByteView(tcpFrames[i], sizes[i]));
        // One frame per read: wait until the simulator has logged it.
        for (int w = 0; w < 200 && sim.receivedHex("tcp") != expectedHex; ++w) ::usleep(10000);
    }
    ::close(fd);
    // Serial: a challenge without the two wake-up bytes before it.
    const int serial = openRawSerial(sim.ptyLink());
    ASSERT_GE(serial, 0);
    const uint8_t challenge[] = {0x1C, '^', '?', 2, 3, 4, 5, 6, 0x00};
    ASSERT_EQ(::write(serial, challenge, sizeof challenge), static_cast<ssize_t>(sizeof challenge));
    for (int w = 0; w < 200 && sim.receivedHex("serial").empty(); ++w) ::usleep(10000);
    ::close(serial);
    ASSERT_EQ(sim.receivedHex("tcp"), expectedHex);
    ASSERT_EQ(sim.receivedHex("serial"), "1C5E3F020304050600");
    // Each problem rides on its own frame's line, with a detail that names no byte's value.
    std::vector<std::string> lines;
    std::istringstream log(sim.logText());
    for (std::string line; std::getline(log, line);) {
        auto j = nlohmann::json::parse(line);
        lines.push_back(j["hex"].get<std::string>() + " " + (j.contains("problems") ? j["problems"].dump() : "-"));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(1B5E3F02326507090D0A [{"detail":"byte 3 of 5 is outside 2..100","name":"challenge byte out of range"}])",
                         R"(1C455330 [{"detail":"the digit '0' where the byte 0 belongs","name":"emulation code in the wrong form"}])",
                         R"(EEEF [{"detail":"2 byte(s) that begin no command","name":"unknown bytes"}])",
                         R"(1C5E3F020304050600 [{"detail":"0 of the 2 wake-up bytes came before it","name":"challenge without wake-up"}])",
                     }));
    // The digit did not switch the printer.
    RunResult r = sim.mst({"--json", "probe"}, Via::Serial);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["emulation"], "ESC/POS");
}

constexpr const char* kWrong = "The printer answered wrongly.";
constexpr const char* kNoAnswer = "The printer did not answer.";

struct FailureCase {
    const char* name;
    Via via;
    std::vector<std::string> simOptions;
    const char* message;
    int exitCode;
    const char* cause; // the start of the English detail line, as the window words it
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ProbeFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ProbeFailure, MessageAndExitCode)
{
    const FailureCase& c = GetParam();
    SimPrinter sim;
    ASSERT_TRUE(sim.start(c.via, c.simOptions));
    RunResult r = sim.mst({"probe"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("\n") + c.cause), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("emulation:"), std::string::npos) << r.out;
    // Every failure is bounded: the longest is the emulation query's 201 polls (about 2 s)
    // after an open; the slack is generous, this is no timing test.
    EXPECT_LT(r.wallSeconds, 20.0);
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaviours, ProbeFailure,
    testing::Values(
        FailureCase{"WrongChallengeSerial", Via::Serial, {"--wrong-challenge"}, "Serial Port Open Failed", 4, kWrong},
        FailureCase{"WrongChallengeTcp", Via::Tcp, {"--wrong-challenge"}, "Wi-Fi Port Open Failed", 4, kWrong},
        FailureCase{"WrongChallengeUsb", Via::Usb, {"--wrong-challenge"}, "USB Port Open Failed", 4, kWrong},
        FailureCase{"MuteSerial", Via::Serial, {"--mute"}, "Serial Port Open Failed", 4, kNoAnswer},
        FailureCase{"MuteTcp", Via::Tcp, {"--mute"}, "Wi-Fi Port Open Failed", 4, kNoAnswer},
        FailureCase{"SilentSerial", Via::Serial, {"--silent"}, "No Response in printer", 5, kNoAnswer},
        FailureCase{"SilentTcp", Via::Tcp, {"--silent"}, "No Response in printer", 5, kNoAnswer},
        FailureCase{"SilentUsb", Via::Usb, {"--silent"}, "No Response in printer", 5, kNoAnswer},
        FailureCase{"GarbageSerial", Via::Serial, {"--garbage"}, "Failed to read emulation", 6, kWrong},
        FailureCase{"GarbageTcp", Via::Tcp, {"--garbage"}, "Failed to read emulation", 6, kWrong},
        // A printer that hangs up is said to have done so, at once (exit 3: no printer is
        // there any more), not found silent after the emulation query's polls.
        FailureCase{"DroppedMidExchangeTcp", Via::Tcp, {"--drop"}, "closed the connection", 3,
                    "the printer closed the connection"}),
    [](const testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST(Probe, NoPrinterThere)
{
    // USB: a tree with no printer in it. TCP: a port on 127.0.0.1 where nothing listens.
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/sys/class/usbmisc");
    std::filesystem::create_directories(dir.path() + "/dev/usb");
    RunResult usb = run(mstPath(), {"--port", "USB", "probe"}, {{"MST_USB_ROOT", dir.path()}, {"LC_ALL", "C"}});
    EXPECT_EQ(usb.exitCode, 3) << usb.err;
    EXPECT_NE(usb.err.find("USB Port Open Failed\nNo USB printer is attached (id 12ee:9485 or 0525:a702)."),
              std::string::npos)
        << usb.err;

    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd); // the port is now free and nobody listens on it
    RunResult tcp = run(mstPath(), {"--port", "tcp:127.0.0.1:" + std::to_string(ntohs(sa.sin_port)), "probe"},
                        {{"LC_ALL", "C"}});
    EXPECT_EQ(tcp.exitCode, 3) << tcp.err;
    EXPECT_NE(tcp.err.find("Wi-Fi Port Open Failed\nNo connection to 127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) +
                           ". Check the printer's IP address"),
              std::string::npos)
        << tcp.err;
}

TEST(Probe, SplitRepliesStillReadTheEmulation)
{
    // The challenge answer and the reply come in one-byte pieces 20 ms apart.
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--split", "1", "--emulation", "dpl"}));
    RunResult r = sim.mst({"--json", "probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["emulation"], "DPL");
}

TEST(Probe, WaitingForASilentPrinterUsesNoCpu)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--silent"}));
    RunResult r = sim.mst({"probe"});
    ASSERT_EQ(r.exitCode, 5) << r.err;
    // About two seconds of polling; a loop that spins would burn most of them. What mst spends
    // to start and end (much more under the sanitizers, on a busy machine) is measured apart:
    // a probe of a port that refuses at once.
    EXPECT_GT(r.wallSeconds, 1.5);
    const RunResult refused = run(mstPath(), {"--port", "tcp:127.0.0.1:1", "probe"}, {{"LC_ALL", "C"}}, 30000);
    EXPECT_LT(r.cpuSeconds - refused.cpuSeconds, 0.5)
        << "mst used " << r.cpuSeconds << " s of CPU in " << r.wallSeconds << " s, " << refused.cpuSeconds
        << " s of it to start and end";
}

// A listener on 127.0.0.1 whose accept queue is full: the kernel drops further SYNs, so a
// connection attempt hangs exactly as towards an address where no device answers, and
// nothing leaves this machine.
class FullListener {
public:
    FullListener()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_listen, 0) != 0) return;
        socklen_t len = sizeof sa;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        // Fill the queue: connect until one attempt no longer completes (bounded).
        for (int i = 0; i < 16; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            m_clients.push_back(fd);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) continue;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0) {
                hangs = true;
                return;
            }
        }
    }
    ~FullListener()
    {
        for (int fd : m_clients) ::close(fd);
        ::close(m_listen);
    }
    int port = 0;
    bool hangs = false; // a further connect really does not complete

private:
    int m_listen = -1;
    std::vector<int> m_clients;
};

TEST(Probe, TcpConnectGivesUpAfterThreeSeconds)
{
    FullListener listener;
    if (!listener.hangs) GTEST_SKIP() << "this kernel completes connections beyond a full accept queue";
    RunResult r = run(mstPath(), {"--port", "tcp:127.0.0.1:" + std::to_string(listener.port), "probe"},
                      {{"LC_ALL", "C"}}, 30000);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("Wi-Fi Port Open Failed"), std::string::npos) << r.err;
    // It waited for the connection (not refused at once) and gave up on its own.
    EXPECT_GT(r.wallSeconds, 2.5);
    EXPECT_LT(r.wallSeconds, 15.0);
}

struct SimStartCase {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* message;
};

void PrintTo(const SimStartCase& c, std::ostream* os) { *os << c.name; }

class SimulatorRefusesToStart : public testing::TestWithParam<SimStartCase> {};

TEST_P(SimulatorRefusesToStart, WithAClearMessage)
{
    const SimStartCase& c = GetParam();
    RunResult r = run(simPath(), c.args, c.env, 10000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("listening"), std::string::npos) << "reported ready: " << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, SimulatorRefusesToStart,
    testing::Values(
        SimStartCase{"NoProtocolSettings", {"--tcp", "127.0.0.1:0"},
                     {{"MST_PROTOCOL_SETTINGS", "/nonexistent/protocol.conf"}}, "/nonexistent/protocol.conf"},
        SimStartCase{"BadTcpAddress", {"--tcp", "localhost:x"}, {}, "--tcp takes an IPv4 address and a port"},
        SimStartCase{"BadUsbId", {"--usb-root", "/nonexistent/usb", "--usb-id", "12EE:9485"}, {}, "--usb-id takes"},
        SimStartCase{"LogInMissingFolder", {"--tcp", "127.0.0.1:0", "--log", "/nonexistent/frames.jsonl"}, {},
                     "/nonexistent/frames.jsonl"},
        SimStartCase{"UnknownEmulation", {"--emulation", "postscript"}, {}, "--emulation"}),
    [](const testing::TestParamInfo<SimStartCase>& i) { return std::string(i.param.name); });

TEST(Simulator, PortInUseIsAClearError)
{
    SimPrinter first;
    ASSERT_TRUE(first.start(Via::Tcp, {}));
    const std::string address = "127.0.0.1:" + std::to_string(first.tcpPort());
    RunResult r = run(simPath(), {"--tcp", address}, {}, 10000);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("cannot listen on " + address), std::string::npos) << r.err;
}

} // namespace
} // namespace mst::test
