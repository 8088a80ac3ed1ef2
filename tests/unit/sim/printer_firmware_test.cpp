// The firmware model against hand-built frames: what a printer answers to each command,
// whatever way the bytes are cut into reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/pin_mask.h"
#include "sim/printer_firmware.h"

namespace mst::sim {
namespace {

// A mask of our own, not the shipped one, so the expected answers below are worked out by
// hand: challenge 64 02 33 50 21 XOR mask 01 02 04 08 10 = 65 00 37 58 31.
ProtocolSettings testSettings()
{
    ProtocolSettings s;
    s.challengeMask = {0x01, 0x02, 0x04, 0x08, 0x10};
    return s;
}

const Bytes kSerialChallenge = {0x1C, '^', '?', 0x64, 0x02, 0x33, 0x50, 0x21, 0x00};
const Bytes kEscChallenge = {0x1B, '^', '?', 0x64, 0x02, 0x33, 0x50, 0x21, 0x0D, 0x0A};
const Bytes kAnswer = {0x65, 0x00, 0x37, 0x58, 0x31};
const Bytes kWrongAnswer = {0x9A, 0xFF, 0xC8, 0xA7, 0xCE};
const Bytes kWakeUp = {0x00, 0x00};
const Bytes kWokenChallenge = cat({kWakeUp, kSerialChallenge});
// 0x12 XOR 0x01 is XOFF: a byte the serial drawing rule excludes.
const Bytes kXoffChallenge = {0x1C, '^', '?', 0x12, 0x02, 0x33, 0x50, 0x21, 0x00};
const Bytes kXoffEscChallenge = {0x1B, '^', '?', 0x12, 0x02, 0x33, 0x50, 0x21, 0x0D, 0x0A};
// 0x01 and 0xFC are outside 2..100; 0xFC XOR 0x10 = 0xEC, whose inverse would be XOFF.
const Bytes kOutOfRangeChallenge = {0x1B, '^', '?', 0x01, 0x02, 0x33, 0x50, 0xFC, 0x0D, 0x0A};

Bytes framed(Bytes answer)
{
    answer.insert(answer.begin(), 0x02);
    answer.push_back(0x03);
    return answer;
}

Bytes join(const std::vector<Bytes>& chunks)
{
    Bytes all;
    for (auto& c : chunks) all.insert(all.end(), c.begin(), c.end());
    return all;
}

struct Case {
    const char* name;
    Transport transport;
    std::vector<Bytes> reads; // one entry per read()
    Bytes expected;           // every reply, concatenated
    FirmwareOptions options{};
    std::vector<std::string> problems{}; // the names flagged, in order
};

FirmwareOptions with(void (*f)(FirmwareOptions&))
{
    FirmwareOptions o;
    f(o);
    return o;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FirmwareCase : public testing::TestWithParam<Case> {};

TEST_P(FirmwareCase, RepliesAsThePrinterDoes)
{
    const Case& c = GetParam();
    PrinterFirmware fw(testSettings(), c.options);
    std::vector<Bytes> replies;
    for (auto& r : c.reads) {
        auto got = fw.receive(r, c.transport);
        replies.insert(replies.end(), got.begin(), got.end());
    }
    EXPECT_EQ(toHex(join(replies), " "), toHex(c.expected, " "));
    std::vector<std::string> names;
    for (const FrameProblem& p : fw.takeProblems()) names.push_back(p.name);
    EXPECT_EQ(names, c.problems);
    EXPECT_EQ(fw.problemCount(), c.problems.size());
}

const Bytes EC = {0x1C, 'E', 'C'};

INSTANTIATE_TEST_SUITE_P(
    Frames, FirmwareCase,
    testing::Values(
        Case{"SerialChallengeAfterWakeUp", Transport::Serial, {kWokenChallenge}, kAnswer},
        Case{"SerialChallengeWithoutWakeUp", Transport::Serial, {kSerialChallenge}, kAnswer, {},
             {"challenge without wake-up"}},
        Case{"SerialChallengeAfterOneZero", Transport::Serial, {{0x00}, kSerialChallenge}, kAnswer, {},
             {"challenge without wake-up"}},
        Case{"UsbChallenge", Transport::Usb, {kEscChallenge}, kAnswer},
        Case{"TcpChallengeBetweenStxEtx", Transport::Tcp, {kEscChallenge}, framed(kAnswer)},
        Case{"TcpChallengeFiveBytes", Transport::Tcp, {kEscChallenge}, kAnswer,
             with([](FirmwareOptions& o) { o.tcpAnswerForm = TcpAnswerForm::Bare; })},
        Case{"TcpChallengeSixBytes", Transport::Tcp, {kEscChallenge}, cat({kAnswer, Bytes{0x03}}),
             with([](FirmwareOptions& o) { o.tcpAnswerForm = TcpAnswerForm::Trailed; })},
        Case{"TcpFormLeavesUsbAlone", Transport::Usb, {kEscChallenge}, kAnswer,
             with([](FirmwareOptions& o) { o.tcpAnswerForm = TcpAnswerForm::Bare; })},
        Case{"WrongChallengeSerial", Transport::Serial, {kWokenChallenge}, kWrongAnswer,
             with([](FirmwareOptions& o) { o.challengeReplies = {ChallengeReply::Wrong}; })},
        Case{"WrongChallengeTcp", Transport::Tcp, {kEscChallenge}, framed(kWrongAnswer),
             with([](FirmwareOptions& o) { o.challengeReplies = {ChallengeReply::Wrong}; })},
        Case{"WrongThenCorrectThenCorrect", Transport::Usb, {kEscChallenge, kEscChallenge, kEscChallenge},
             cat({kWrongAnswer, kAnswer, kAnswer}),
             with([](FirmwareOptions& o) { o.challengeReplies = {ChallengeReply::Wrong, ChallengeReply::Correct}; })},
        // Bytes outside 2..100 are flagged and answered; a wrong answer never inverts to XOFF.
        Case{"ChallengeByteOutOfRange", Transport::Usb, {kOutOfRangeChallenge}, {0x00, 0x00, 0x37, 0x58, 0xEC}, {},
             {"challenge byte out of range"}},
        Case{"WrongAnswerAvoidsXoff", Transport::Usb, {kOutOfRangeChallenge}, {0xFF, 0xFF, 0xC8, 0xA7, 0x12},
             with([](FirmwareOptions& o) { o.challengeReplies = {ChallengeReply::Wrong}; }),
             {"challenge byte out of range"}},
        // A serial answer holding XOFF is never sent; on USB the rule does not apply.
        Case{"SerialAnswerWouldHoldXoff", Transport::Serial, {cat({kWakeUp, kXoffChallenge})}, {}, {},
             {"challenge answer would hold XOFF"}},
        Case{"UsbAnswerMayHoldXoff", Transport::Usb, {kXoffEscChallenge}, {0x13, 0x00, 0x37, 0x58, 0x31}},
        // Each transport speaks its own challenge form; the other form is not understood.
        Case{"EscFormOnSerialIgnored", Transport::Serial, {kEscChallenge}, {}, {}, {"unknown bytes"}},
        Case{"SerialFormOnTcpIgnored", Transport::Tcp, {kSerialChallenge}, {}, {}, {"unknown bytes"}},
        Case{"SerialChallengeBadTrailer", Transport::Serial,
             {{0x1C, '^', '?', 0x64, 0x02, 0x33, 0x50, 0x21, 0x01}}, {}, {}, {"unknown bytes"}},
        Case{"ChallengeOneByteAtATime", Transport::Usb,
             {{0x1B}, {'^'}, {'?'}, {0x64}, {0x02}, {0x33}, {0x50}, {0x21}, {0x0D}, {0x0A}}, kAnswer},
        Case{"EmulationQueryEscPos", Transport::Serial, {cat({Bytes{0, 0}, EC})}, bytesOf("1")},
        Case{"EmulationQueryDpl", Transport::Tcp, {EC}, bytesOf("5"),
             with([](FirmwareOptions& o) { o.emulation = PrinterCode::Dpl; })},
        Case{"EmulationQueryAsByte", Transport::Usb, {EC}, {0x01},
             with([](FirmwareOptions& o) { o.emulationForm = EmulationForm::Byte; })},
        Case{"EmulationQueryCpclAsByte", Transport::Tcp, {EC}, {0x00}, with([](FirmwareOptions& o) {
                 o.emulationForm = EmulationForm::Byte;
                 o.emulation = PrinterCode::Cpcl;
             })},
        Case{"ModelQueryGs", Transport::Usb, {{0x1D, 'I', 'C'}}, cat({bytesOf("RX-A1"), Bytes{0}})},
        Case{"ModelQueryEscV", Transport::Tcp, {{0x1B, 'v'}}, cat({bytesOf("RX-E5"), Bytes{0}}),
             with([](FirmwareOptions& o) { o.model = "RX-E5"; })},
        // Several commands in one read, and one command cut across reads.
        Case{"BatchedInOneRead", Transport::Tcp, {cat({kEscChallenge, EC, Bytes{0x1D, 'I', 'C'}})},
             cat({framed(kAnswer), bytesOf("1RX-A1"), Bytes{0}})},
        Case{"SplitAcrossReads", Transport::Serial, {{0x1C}, {'E'}, {'C', 0x1D, 'I'}, {'C'}},
             cat({bytesOf("1RX-A1"), Bytes{0}})},
        // Garbage before, between and inside: skipped without losing the next command.
        // Garbage before, between and inside: skipped without losing the next command, and
        // flagged once per read that held some.
        Case{"GarbageAround", Transport::Tcp,
             {{0xFF, 0x1C, 0x1C, 'E', 'X', 0x1B, 0x1B, 'v', 0x1D, 'I'}, {0x00, 0x1C, 'E', 'C', 0x7E}},
             cat({bytesOf("RX-A1"), Bytes{0}, bytesOf("1")}), {}, {"unknown bytes", "unknown bytes"}},
        // Emulation switch: by byte value only; the digit form and unknown codes change nothing.
        Case{"SwitchByByte", Transport::Serial, {{0x1C, 'E', 'S', 0x03}, EC}, bytesOf("3")},
        Case{"SwitchByDigit", Transport::Tcp, {{0x1C, 'E', 'S', '0'}, EC}, bytesOf("1"), {},
             {"emulation code in the wrong form"}},
        Case{"SwitchUnknownCode", Transport::Tcp, {{0x1C, 'E', 'S', 0x09}, EC}, bytesOf("1"), {},
             {"unknown emulation code"}},
        // Misbehaviours.
        Case{"SilentAnswersOnlyChallenge", Transport::Usb, {cat({kEscChallenge, EC, Bytes{0x1D, 'I', 'C'}})},
             kAnswer, with([](FirmwareOptions& o) { o.silent = true; })},
        Case{"MuteAnswersNothing", Transport::Serial, {cat({kWokenChallenge, EC})}, {},
             with([](FirmwareOptions& o) { o.mute = true; })},
        Case{"GarbageReplies", Transport::Tcp, {cat({kEscChallenge, EC})},
             cat({framed(kAnswer), Bytes{0xA5, 0x3F, 0xEE, 0x7F, 0xC3}}),
             with([](FirmwareOptions& o) { o.garbage = true; })}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(PrinterFirmware, SwitchIsSeenOnEveryTransport)
{
    // One printer behind all doors: switched over TCP, asked over serial.
    PrinterFirmware fw(testSettings());
    EXPECT_TRUE(fw.receive(Bytes{0x1C, 'E', 'S', 0x04}, Transport::Tcp).empty());
    EXPECT_EQ(join(fw.receive(Bytes{0, 0, 0x1C, 'E', 'C'}, Transport::Serial)), bytesOf("4"));
    EXPECT_EQ(fw.emulation(), PrinterCode::Epl);
}

TEST(PrinterFirmware, TransportsKeepTheirOwnPartialCommand)
{
    PrinterFirmware fw(testSettings());
    EXPECT_TRUE(fw.receive(Bytes{0x1C, 'E'}, Transport::Tcp).empty());
    // A different stream's bytes do not complete the TCP command...
    EXPECT_TRUE(fw.receive(Bytes{'C'}, Transport::Usb).empty());
    // ...and a dropped client's half command is forgotten.
    fw.resetStream(Transport::Tcp);
    EXPECT_TRUE(fw.receive(Bytes{'C'}, Transport::Tcp).empty());
    EXPECT_EQ(join(fw.receive(Bytes{0x1C, 'E', 'C'}, Transport::Tcp)), bytesOf("1"));
}

TEST(PrinterFirmware, SplitCutsEveryReplyIntoPieces)
{
    FirmwareOptions o;
    o.splitBytes = 2;
    PrinterFirmware fw(testSettings(), o);
    auto replies = fw.receive(cat({kEscChallenge, Bytes{0x1B, 'v'}}), Transport::Tcp);
    std::vector<Bytes> expected = {{0x02, 0x65}, {0x00, 0x37}, {0x58, 0x31}, {0x03},
                                   bytesOf("RX"), bytesOf("-A"), {'1', 0x00}};
    EXPECT_EQ(replies, expected);
}

TEST(PrinterFirmware, LongNoiseNeitherAnswersNorGrows)
{
    // A font download's worth of bytes that form no command: nothing is answered, each
    // byte is skipped, and the command after it is still understood.
    PrinterFirmware fw(testSettings());
    Bytes noise(100000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>('A' + i % 26);
    EXPECT_TRUE(fw.receive(noise, Transport::Usb).empty());
    EXPECT_EQ(fw.ignoredBytes(), noise.size());
    EXPECT_EQ(join(fw.receive(EC, Transport::Usb)), bytesOf("1"));
}

// ---- The printer's settings behind the firmware ------------------------------------------

// ESC '#' "vinta" L letter data, written out by hand.
Bytes packet(char letter, Bytes data)
{
    const Bytes head = {0x1B, '#', 'v', 'i', 'n', 't', 'a', static_cast<uint8_t>(data.size() + 1),
                        static_cast<uint8_t>(letter)};
    return cat({head, data});
}

TEST(PrinterFirmware, SettingsAreAnsweredAndWritesApplied)
{
    FirmwareOptions o;
    o.emulation = PrinterCode::Zpl;
    o.settings.block = {1, 0, 1, 0x84, 0, 0, 7, 7, 0x81, 'I'};
    PrinterFirmware fw(testSettings(), o);
    // "R" is answered with the block; a margin write and the address read come in one read.
    EXPECT_EQ(join(fw.receive(packet('R', {0}), Transport::Tcp)),
              packet('R', {1, 0, 1, 0x84, 0, 0, 7, 7, 0x81, 'I'}));
    const Bytes both = cat({packet('M', {0x05, 0x80, 0x00}), Bytes{0x1B, 'b', 't', 0x01, 0x0E}});
    EXPECT_EQ(join(fw.receive(both, Transport::Serial)), bytesOf("00:19:01:AB:CD:EF"));
    EXPECT_EQ(fw.settings().block, (Bytes{1, 0, 1, 0x05, 0x80, 0x00, 7, 7, 0x81, 'I'}));
    // The emulation and model queries still reach their own commands.
    EXPECT_EQ(join(fw.receive(EC, Transport::Tcp)), bytesOf("3"));
    EXPECT_EQ(fw.problemCount(), 0u);
}

TEST(PrinterFirmware, RefusedSettingsFramesAreCountedAndChangeNothing)
{
    PrinterFirmware fw(testSettings()); // ESC/POS
    const Bytes before = fw.settings().block;
    // A 'w' block (ZPL only), a language index outside the list, then a good density write.
    EXPECT_TRUE(fw.receive(packet('w', Bytes(12, 0)), Transport::Usb).empty());
    EXPECT_TRUE(fw.receive(packet('L', {9}), Transport::Usb).empty());
    EXPECT_TRUE(fw.receive(cat({Bytes{0x1C, '#', '#'}, bytesOf("DENSITY"), Bytes{0x05}}), Transport::Usb).empty());
    EXPECT_EQ(fw.problemCount(), 2u);
    EXPECT_EQ(fw.settings().block, before);
    EXPECT_EQ(fw.settings().densityLevel, 5);
}

TEST(PrinterFirmware, MisbehavioursShapeTheSettingsAnswers)
{
    const Bytes read = packet('R', {0});
    const Bytes reply = packet('R', {0, 0, 0, 0, 0, 0, 0, 0, 0, 'N', 0, 0});
    struct Row {
        const char* name;
        void (*set)(FirmwareOptions&);
        std::vector<Bytes> expected;
    } rows[] = {
        {"silent", [](FirmwareOptions& o) { o.silent = true; }, {}},
        {"mute", [](FirmwareOptions& o) { o.mute = true; }, {}},
        {"garbage", [](FirmwareOptions& o) { o.garbage = true; }, {{0xA5, 0x3F, 0xEE, 0x7F, 0xC3}}},
        {"split 8", [](FirmwareOptions& o) { o.splitBytes = 8; },
         {Bytes(reply.begin(), reply.begin() + 8), Bytes(reply.begin() + 8, reply.begin() + 16),
          Bytes(reply.begin() + 16, reply.end())}},
    };
    for (const Row& r : rows) {
        PrinterFirmware fw(testSettings(), with(r.set));
        EXPECT_EQ(fw.receive(read, Transport::Tcp), r.expected) << r.name;
        // Writes are applied all the same: the printer only keeps quiet.
        fw.receive(packet('T', {0x85}), Transport::Tcp);
        EXPECT_EQ(fw.settings().block[8], 0x85) << r.name;
    }
}

// A printer that goes silent on the way answers so many queries, of any kind, then none; it
// still answers the challenge and takes writes.
TEST(PrinterFirmware, SilentAfterQueriesAnswersThatManyThenNone)
{
    PrinterFirmware fw(testSettings(), with([](FirmwareOptions& o) { o.silentAfterQueries = 2; }));
    const Bytes emulation = {0x1C, 'E', 'C'};
    EXPECT_EQ(fw.receive(emulation, Transport::Tcp), std::vector<Bytes>{Bytes{'1'}});
    EXPECT_EQ(fw.receive(packet('R', {0}), Transport::Tcp).size(), 1u);
    EXPECT_TRUE(fw.receive(emulation, Transport::Tcp).empty());
    EXPECT_TRUE(fw.receive(Bytes{0x1B, 'b', 't', 0x01, 0x80}, Transport::Tcp).empty());
    fw.receive(packet('T', {0x85}), Transport::Tcp);
    EXPECT_EQ(fw.settings().block[8], 0x85);
    EXPECT_EQ(fw.problemCount(), 0u);
}

TEST(PinMask, HidesThePinCharactersOnlyWhereverTheReadsCut)
{
    // ESC bt 05 90 "1234", then a name frame that stays as it is.
    const Bytes stream = cat({Bytes{0x1B, 'b', 't', 0x05, 0x90}, bytesOf("1234"), Bytes{0x1B, 'b', 't', 0x03, 0x81},
                              bytesOf("AB")});
    const std::string expected = "1B62740590" "2A2A2A2A" "1B6274038141" "42";
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        PinMask mask;
        const Bytes a = mask.apply(ByteView(stream).first(cut));
        const Bytes b = mask.apply(ByteView(stream).subspan(cut));
        EXPECT_EQ(toHex(cat({a, b})), expected) << "cut at " << cut;
    }
    PinMask mask;
    // An empty PIN has nothing to hide; ESC ESC b t still starts a frame; other codes pass.
    EXPECT_EQ(toHex(mask.apply(Bytes{0x1B, 'b', 't', 0x01, 0x90, 'Z'})), "1B6274019" "05A");
    EXPECT_EQ(toHex(mask.apply(Bytes{0x1B, 0x1B, 'b', 't', 0x02, 0x90, '9'})), "1B1B627402902A");
    EXPECT_EQ(toHex(mask.apply(Bytes{0x1B, 'b', 't', 0x02, 0x0C, 0x01})), "1B6274020C01");
    // A stream that went away in the middle of a PIN starts afresh.
    mask.apply(Bytes{0x1B, 'b', 't', 0x09, 0x90, '1'});
    mask.reset();
    EXPECT_EQ(toHex(mask.apply(bytesOf("12"))), "3132");
}

// ---- The Wi-Fi module behind the printer

const Bytes kPassThroughOn = {0x1B, '[', 'M', 0x01};
const Bytes kPassThroughOff = {0x1B, '[', 'M', 0x00};

// ESC '[' 'D', the count, the command text.
Bytes moduleFrame(const std::string& text)
{
    Bytes b(4 + text.size());
    b[0] = 0x1B;
    b[1] = '[';
    b[2] = 'D';
    b[3] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), b.begin() + 4);
    return b;
}

ProtocolSettings moduleSettings()
{
    ProtocolSettings s = testSettings();
    s.unlockGuard = {0x1111, 0x2222};
    s.loadGuard = 0x3333;
    s.flashWriteGuard = 0x4444;
    return s;
}

TEST(PrinterFirmware, SerialAndUsbPassThroughToTheModuleAndBack)
{
    for (Transport t : {Transport::Serial, Transport::Usb}) {
        SCOPED_TRACE(transportName(t));
        PrinterFirmware fw(moduleSettings());
        EXPECT_EQ(join(fw.receive(kPassThroughOn, t)), bytesOf("Sollae Systems WLAN module\r\n"));
        // In pass-through the printer's own commands are the module's bytes: not answered,
        // and flagged as bytes the module does not know.
        EXPECT_TRUE(fw.receive(EC, t).empty());
        ASSERT_EQ(fw.takeProblems(), (std::vector<FrameProblem>{{"unknown bytes", "3 byte(s) that begin no command"}}));
        EXPECT_EQ(join(fw.receive(moduleFrame("c 0\r"), t)),
                  bytesOf("701\r\n01 00 01 06 00 00 00 00 02 00 00 4D 53 54\r\n\r\nOK\r\n"));
        EXPECT_TRUE(fw.receive(kPassThroughOff, t).empty());
        EXPECT_EQ(join(fw.receive(EC, t)), bytesOf("1"));
        // The printer's ESC commands still reach the printer outside pass-through.
        EXPECT_EQ(join(fw.receive(Bytes{0x1B, 'v'}, t)), cat({bytesOf("RX-A1"), Bytes{0}}));
        EXPECT_TRUE(fw.takeProblems().empty());
    }
}

TEST(PrinterFirmware, TheModuleIsNotReachedOverTcp)
{
    PrinterFirmware fw(moduleSettings());
    EXPECT_TRUE(fw.receive(kPassThroughOn, Transport::Tcp).empty());
    EXPECT_FALSE(fw.wifiModule().passThrough());
    EXPECT_EQ(join(fw.receive(EC, Transport::Tcp)), bytesOf("1"));
}

TEST(PrinterFirmware, RecordFrameInPiecesReachesARecordModule)
{
    FirmwareOptions o;
    o.wifiModule.kind = WifiModuleKind::Inc;
    PrinterFirmware fw(moduleSettings(), o);
    ASSERT_EQ(join(fw.receive(kPassThroughOn, Transport::Usb)), bytesOf("INC WLAN module\r\n"));
    // The read request: ESC '[' STX "11111" CR LF, 1013 spaces, CR LF ETX, in 64-byte writes.
    Bytes request(1026, ' ');
    const std::string head = "\x1B[\x02" "11111\r\n";
    std::copy(head.begin(), head.end(), request.begin());
    request[1023] = '\r';
    request[1024] = '\n';
    request[1025] = 0x03;
    ASSERT_EQ(request.size(), PrinterFirmware::kMaxCommand);
    Bytes reply;
    for (std::size_t at = 0; at < request.size(); at += 64) {
        const Bytes r = join(fw.receive(ByteView(request).subspan(at, std::min<std::size_t>(64, request.size() - at)),
                                        Transport::Usb));
        if (at + 64 < request.size()) {
            EXPECT_TRUE(r.empty()) << "answered before the frame was whole";
        }
        reply.insert(reply.end(), r.begin(), r.end());
    }
    ASSERT_EQ(reply.size(), 8u + 1013u + 3u);
    EXPECT_EQ(textOf(ByteView(reply).first(8)), "\x02" "11111\r\n");
    EXPECT_EQ(textOf(ByteView(reply).subspan(8 + 14, 7)), "MST-SIM"); // the SSID field
    EXPECT_EQ(textOf(ByteView(reply).last(3)), "\r\n\x03");
}

TEST(PrinterFirmware, ModuleProblemsAreTheFirmwaresAndTakenOnce)
{
    PrinterFirmware fw(moduleSettings());
    fw.receive(kPassThroughOn, Transport::Serial);
    fw.receive(moduleFrame("u 0000 0000\r"), Transport::Serial);
    const auto problems = fw.takeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].name, "wrong guard word");
    EXPECT_EQ(problems[0].detail.find("0000"), std::string::npos) << problems[0].detail;
    EXPECT_EQ(fw.problemCount(), 1u);
    EXPECT_TRUE(fw.takeProblems().empty());
}

TEST(PrinterFirmware, SerialChallengeWantsTheWakeUpPause)
{
    // The wake-up arrives at 1000 ms; the challenge at the times below.
    struct Row {
        std::optional<uint64_t> challengeAtMs;
        std::vector<std::string> problems;
    } rows[] = {
        {1350, {}},
        {1250, {}}, // read late on a loaded machine: still a pause
        {1100, {"challenge without wake-up pause"}},
        {1000, {"challenge without wake-up pause"}},
        {std::nullopt, {}}, // no time given: the pause is not checked
    };
    for (const Row& r : rows) {
        PrinterFirmware fw(testSettings());
        fw.receive(kWakeUp, Transport::Serial, r.challengeAtMs ? std::optional<uint64_t>(1000) : std::nullopt);
        EXPECT_EQ(join(fw.receive(kSerialChallenge, Transport::Serial, r.challengeAtMs)), kAnswer);
        std::vector<std::string> names;
        for (const FrameProblem& p : fw.takeProblems()) names.push_back(p.name);
        EXPECT_EQ(names, r.problems) << (r.challengeAtMs ? std::to_string(*r.challengeAtMs) : "no time");
    }
    // The pause counts from the last zero byte: zeros that came long before do not help.
    PrinterFirmware fw(testSettings());
    fw.receive(Bytes{0x00}, Transport::Serial, 0);
    fw.receive(Bytes{0x00}, Transport::Serial, 1000);
    fw.receive(kSerialChallenge, Transport::Serial, 1010);
    ASSERT_EQ(fw.problemCount(), 1u);
    // A command between the wake-up and the challenge breaks it.
    fw.receive(cat({kWakeUp, EC}), Transport::Serial, 2000);
    fw.receive(kSerialChallenge, Transport::Serial, 2400);
    EXPECT_EQ(fw.problemCount(), 2u);
    EXPECT_EQ(fw.takeProblems().back().name, "challenge without wake-up");
}

TEST(PrinterFirmware, EmulationNames)
{
    struct {
        const char* name;
        PrinterCode code;
    } table[] = {{"escpos", PrinterCode::EscPos}, {"cpcl", PrinterCode::Cpcl}, {"mpcl", PrinterCode::Mpcl},
                 {"zpl", PrinterCode::Zpl},       {"epl", PrinterCode::Epl},   {"dpl", PrinterCode::Dpl}};
    for (auto& row : table) {
        EXPECT_EQ(printerCodeFromName(row.name), row.code) << row.name;
        EXPECT_EQ(printerCodeName(row.code), row.name);
    }
    EXPECT_FALSE(printerCodeFromName("ESC/POS"));
    EXPECT_FALSE(printerCodeFromName(""));
}

} // namespace
} // namespace mst::sim
