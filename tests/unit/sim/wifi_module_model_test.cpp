// The Wi-Fi module model against hand-built frames: what each kind answers, what it keeps,
// and the named problem for every frame that departs from the module protocol. Element
// CRCs were worked out with a separate CRC-16/AUG-CCITT.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/wifi_module_model.h"

namespace mst::sim {
namespace {

// Each guard word has its own value, so a model that checked a command against the wrong guard
// would fail. The tests send these words as hex text: "u 1111 2222" unlocks and "f 4444" writes
// flash, while "l 3333" carries the load guard. Changing a value here means changing those strings
// too.
ProtocolSettings guards()
{
    ProtocolSettings s;
    s.unlockGuard = {0x1111, 0x2222};
    s.loadGuard = 0x3333;
    s.flashWriteGuard = 0x4444;
    return s;
}

// The fourth byte selects the state: 0x01 enters pass-through and 0x00 leaves it. A model starts
// outside pass-through, so nearly every test sends kOn before any command.
const Bytes kOn = {0x1B, '[', 'M', 0x01};
const Bytes kOff = {0x1B, '[', 'M', 0x00};

// Wraps command text as ESC '[' 'D', one length byte, then the text. "r 03 00\r" has 8 characters,
// so its fourth byte is 0x08. The length must fit that single byte: text over 255 characters would
// be announced with a truncated length. The closing CR belongs to the text and is counted, so
// callers must supply it.
Bytes frame(const std::string& text)
{
    Bytes b(4 + text.size());
    b[0] = 0x1B;
    b[1] = '[';
    b[2] = 'D';
    b[3] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), b.begin() + 4);
    return b;
}

// Joins all replies to one input into a single string, which hides where one reply ends and the
// next begins. Tests that care about those boundaries call receive() themselves. Some callers
// ignore the result and use this only to move the model into the state they need.
std::string answers(WifiModuleModel& m, const Bytes& in)
{
    std::string all;
    for (const Bytes& r : m.receive(in)) all += textOf(r);
    return all;
}

WifiModuleOptions kindOf(WifiModuleKind k)
{
    WifiModuleOptions o;
    o.kind = k;
    return o;
}

const std::string kIpWrite = "w 03 00 03 00 0C 00 0A 00 00 07 00 00 13 27\r";

TEST(WifiModuleModel, IdentifiesItselfOnlyWhenSwitchedToPassThrough)
{
    const struct {
        WifiModuleKind kind;
        const char* text;
    } cases[] = {
        {WifiModuleKind::Element, "Sollae Systems WLAN module\r\n"},
        {WifiModuleKind::Quatech, "QUATECH Airborne WLAN module\r\n"},
        {WifiModuleKind::Inc, "INC WLAN module\r\n"},
        {WifiModuleKind::Other, "WLAN module ready\r\n"},
    };
    for (const auto& c : cases) {
        WifiModuleModel m(guards(), kindOf(c.kind));
        EXPECT_EQ(answers(m, frame("c 0\r")), ""); // the printer's business, not the module's
        EXPECT_FALSE(m.passThrough());
        EXPECT_EQ(answers(m, kOn), c.text);
        EXPECT_TRUE(m.passThrough());
        EXPECT_EQ(answers(m, kOff), "");
        EXPECT_FALSE(m.passThrough());
        EXPECT_TRUE(m.problems().empty());
    }
}

// parseOne() judges only the bytes it is given and leaves buffering to its caller: the lone "A"
// after an incomplete frame is Unknown, not a continuation of it. The order of calls matters,
// because the same "c 0" frame is Unknown before kOn and recognised after it.
TEST(WifiModuleModel, ParseOneSaysHowACommandWasTaken)
{
    WifiModuleModel m(guards());
    std::vector<Bytes> replies;
    std::size_t used = 0;
    EXPECT_EQ(m.parseOne(frame("c 0\r"), used, replies), WifiModuleModel::Parse::Unknown);
    EXPECT_EQ(m.parseOne(Bytes{0x1B, '['}, used, replies), WifiModuleModel::Parse::NeedMore);
    EXPECT_EQ(m.parseOne(kOn, used, replies), WifiModuleModel::Parse::Answered);
    EXPECT_EQ(used, 4u);
    const Bytes info = frame("c 0\r");
    // The full frame is 8 bytes. The first 6 hold the header, which announces 4 characters, and
    // only 2 of them, so the parser has to wait.
    EXPECT_EQ(m.parseOne(ByteView(info).first(6), used, replies), WifiModuleModel::Parse::NeedMore);
    EXPECT_EQ(m.parseOne(bytesOf("A"), used, replies), WifiModuleModel::Parse::Unknown);
    // ESC '[' 'D' 'S' is the start of an 83-character frame for an element module.
    EXPECT_EQ(m.parseOne(Bytes{0x1B, '[', 'D', 'S'}, used, replies), WifiModuleModel::Parse::NeedMore);
    // Applied rather than Answered: leaving pass-through changes state but produces no reply.
    EXPECT_EQ(m.parseOne(kOff, used, replies), WifiModuleModel::Parse::Applied);
}

TEST(WifiModuleModel, ElementAnswersAreFramedHexText)
{
    WifiModuleModel m(guards());
    answers(m, kOn);
    // A read answers 701, the element as hex text, then an empty line and OK. The data bytes C0 A8
    // 00 32 are the address 192.168.0.50.
    EXPECT_EQ(answers(m, frame("r 03 00\r")), "701\r\n03 00 0C 00 C0 A8 00 32 00 00 3D 19\r\n\r\nOK\r\n");
    EXPECT_EQ(answers(m, frame("c 0\r")), "701\r\n01 00 01 06 00 00 00 00 02 00 00 4D 53 54\r\n\r\nOK\r\n");
    // Several commands in one frame are answered together.
    EXPECT_EQ(answers(m, frame("u 1111 2222\re 4\r")), "701\r\n701\r\n");
    EXPECT_TRUE(m.problems().empty());
}

TEST(WifiModuleModel, WritesNeedTheUnlockAndReachFlashOnlyByFlashWrite)
{
    WifiModuleModel m(guards());
    answers(m, kOn);
    EXPECT_EQ(answers(m, frame(kIpWrite)), "703\r\n");
    ASSERT_EQ(m.problems().size(), 1u);
    EXPECT_EQ(m.problems()[0].problem, ModuleProblem::Locked);
    m.clearProblems();

    EXPECT_EQ(answers(m, frame("u 1111 2222\r")), "701\r\n");
    EXPECT_EQ(answers(m, frame(kIpWrite)), "701\r\n");
    EXPECT_EQ(*m.element(0x03, 0x00), (Bytes{10, 0, 0, 7}));
    EXPECT_EQ(m.flash().at({0x03, 0x00}), (Bytes{192, 168, 0, 50}));
    EXPECT_EQ(answers(m, frame("f 4444\r")), "701\r\n");
    EXPECT_EQ(m.flash().at({0x03, 0x00}), (Bytes{10, 0, 0, 7}));
    EXPECT_EQ(m.flashWrites(), 1u);

    // Leaving pass-through locks the module again.
    answers(m, kOff);
    answers(m, kOn);
    EXPECT_EQ(answers(m, frame(kIpWrite)), "703\r\n");
}

// The status codes follow the kind of fault: 704 for a wrong guard or malformed command text, 702
// for an element that is unknown or whose content does not hold together, and no answer at all for
// a frame meant for another module family. Where a case unlocks first, the leading 701 belongs to
// that unlock, and the second code is the one under test.
TEST(WifiModuleModel, FramesThatDepartFromTheProtocolAreNamed)
{
    const std::string unlock = "u 1111 2222\r";
    const struct {
        const char* name;
        WifiModuleKind kind;
        Bytes in;
        const char* answer;
        ModuleProblem problem;
    } cases[] = {
        {"wrong unlock guard", WifiModuleKind::Element, frame("u 1111 2223\r"), "704\r\n", ModuleProblem::BadGuard},
        {"wrong flash guard", WifiModuleKind::Element, frame(unlock + "f 4445\r"), "701\r\n704\r\n", ModuleProblem::BadGuard},
        {"unknown letter", WifiModuleKind::Element, frame("x\r"), "704\r\n", ModuleProblem::UnknownCommand},
        {"short read", WifiModuleKind::Element, frame("r 3 00\r"), "704\r\n", ModuleProblem::BadCommand},
        {"lower-case read", WifiModuleKind::Element, frame("r 0a 00\r"), "704\r\n", ModuleProblem::BadCommand},
        {"no CR", WifiModuleKind::Element, frame("r 03 00"), "704\r\n", ModuleProblem::BadCommand},
        {"load without erase", WifiModuleKind::Element, frame(unlock + "l 3333\r"), "701\r\n704\r\n", ModuleProblem::BadCommand},
        {"unknown element", WifiModuleKind::Element, frame("r 07 00\r"), "702\r\n", ModuleProblem::UnknownElement},
        {"lower-case element text", WifiModuleKind::Element,
         frame(unlock + "w 03 00 03 00 0c 00 0a 00 00 07 00 00 13 27\r"), "701\r\n704\r\n", ModuleProblem::BadElementText},
        {"no space between bytes", WifiModuleKind::Element, frame(unlock + "w 03 00 0300 0C 00 0A 00 00 07 00 00 13 27\r"),
         "701\r\n704\r\n", ModuleProblem::BadElementText},
        {"wrong CRC", WifiModuleKind::Element, frame(unlock + "w 03 00 03 00 0C 00 0A 00 00 07 00 00 13 28\r"),
         "701\r\n702\r\n", ModuleProblem::BadElement},
        {"element of another address", WifiModuleKind::Element,
         frame(unlock + "w 03 00 03 01 0C 00 0A 00 00 07 00 00 30 CC\r"), "701\r\n702\r\n", ModuleProblem::BadElement},
        {"element of the wrong size", WifiModuleKind::Element,
         frame(unlock + "w 03 00 03 00 10 00 0A 00 00 07 01 02 03 04 00 00 43 1B\r"), "701\r\n702\r\n",
         ModuleProblem::BadElement},
        {"module frame to a record module", WifiModuleKind::Quatech, frame("c 0\r"), "", ModuleProblem::WrongFamily},
        {"WPS to an element module", WifiModuleKind::Element, Bytes{0x1B, '[', 'W', 'P'}, "", ModuleProblem::WrongFamily},
        {"reset to an other module", WifiModuleKind::Other, Bytes{0x1B, '[', 'D', 'S'}, "", ModuleProblem::WrongFamily},
    };
    // A fresh model per case keeps the lock state and the problem list from carrying over, so
    // exactly one problem must come from this input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WifiModuleModel m(guards(), kindOf(c.kind));
        answers(m, kOn);
        EXPECT_EQ(answers(m, c.in), c.answer);
        ASSERT_EQ(m.problems().size(), 1u);
        EXPECT_EQ(m.problems()[0].problem, c.problem);
        // The problem text must not reveal guard words, neither one that was sent (1111 in the
        // wrong unlock) nor the one that was expected (4444 when 4445 was sent).
        EXPECT_EQ(m.problems()[0].detail.find("1111"), std::string::npos);
        EXPECT_EQ(m.problems()[0].detail.find("4444"), std::string::npos);
    }
}

// The same 702 that names an UnknownElement problem for "r 07 00" is here a legitimate refusal:
// the frame is correct and the module merely lacks the feature. Element 09 04 stays readable, so
// only the PSK element is withheld.
TEST(WifiModuleModel, ModuleWithoutWpaRefusesThePskWithoutAProblem)
{
    WifiModuleOptions o;
    o.withoutWpa = true;
    WifiModuleModel m(guards(), o);
    answers(m, kOn);
    EXPECT_EQ(answers(m, frame("r 09 05\r")), "702\r\n");
    EXPECT_EQ(answers(m, frame("r 09 04\r")).substr(0, 5), "701\r\n");
    EXPECT_TRUE(m.problems().empty());
}

TEST(WifiModuleModel, APskThatDoesNotBelongToThePassphraseIsNamed)
{
    WifiModuleModel m(guards());
    answers(m, kOn);
    answers(m, frame("u 1111 2222\r"));
    // The element as the module holds it (32 zero bytes, framed with its CRC) written back.
    const std::string read = answers(m, frame("r 09 05\r"));
    // Strips the 5 characters of "701\r\n" in front and the 8 of "\r\n\r\nOK\r\n" behind, leaving
    // the bare hex text that a write expects.
    const std::string hex = read.substr(5, read.size() - 5 - 8);
    // The module still answers 701. The mismatch shows up only in the problem list, so a test
    // looking at the answer alone would miss it.
    EXPECT_EQ(answers(m, frame("w 09 05 " + hex + "\r")), "701\r\n");
    ASSERT_EQ(m.problems().size(), 1u); // 32 zero bytes are not the PSK of "" and "MST-SIM"
    EXPECT_EQ(m.problems()[0].problem, ModuleProblem::BadElement);
}

// Feeding one byte per call proves that receive() keeps an unfinished frame until the rest
// arrives. On the way out no piece may exceed 4 bytes, so even the 5 characters of "701\r\n" need
// more than one piece, and joining the pieces must restore the exact text.
TEST(WifiModuleModel, CommandsSplitAcrossReadsAndAnswersSplitIntoPieces)
{
    WifiModuleOptions o;
    o.splitBytes = 4;
    WifiModuleModel m(guards(), o);
    std::vector<Bytes> pieces;
    Bytes in = kOn;
    const Bytes read = frame("r 03 00\r");
    in.insert(in.end(), read.begin(), read.end());
    for (uint8_t b : in) {
        auto got = m.receive(Bytes{b});
        pieces.insert(pieces.end(), got.begin(), got.end());
    }
    std::string all;
    for (const Bytes& p : pieces) {
        EXPECT_LE(p.size(), 4u);
        all += textOf(p);
    }
    EXPECT_EQ(all, "Sollae Systems WLAN module\r\n701\r\n03 00 0C 00 C0 A8 00 32 00 00 3D 19\r\n\r\nOK\r\n");
}

// Builds a 1026-byte request: a 10-byte head (ESC '[' STX, five mode digits, CR LF), 1013 bytes of
// body and a 3-byte end. Mode "11111" reads and "00000" writes. A null record leaves the body as
// spaces, which is what a proper read carries.
Bytes recordFrame(const char* mode, const wifi::WifiSettings* record)
{
    Bytes f(1026, ' ');
    const std::string head = std::string("\x1b[\x02") + mode + "\r\n";
    std::copy(head.begin(), head.end(), f.begin());
    if (record) std::copy(record->bytes().begin(), record->bytes().end(), f.begin() + 10);
    f[1023] = '\r';
    f[1024] = '\n';
    f[1025] = 0x03;
    return f;
}

TEST(WifiModuleModel, RecordExchangeAnswersWithTheRecordHeld)
{
    WifiModuleModel m(guards(), kindOf(WifiModuleKind::Quatech));
    answers(m, kOn);
    std::vector<Bytes> reply = m.receive(recordFrame("11111", nullptr));
    ASSERT_EQ(reply.size(), 1u);
    ASSERT_EQ(reply[0].size(), 1024u);
    // The literal is split because a \x escape takes every hex digit that follows, so "\x0211111"
    // would not be STX followed by the mode. The reply lacks the request's ESC '[', which makes
    // its head 8 bytes and its total 1024.
    EXPECT_EQ(textOf(ByteView(reply[0]).first(8)), "\x02" "11111\r\n");
    EXPECT_TRUE(std::equal(m.record().bytes().begin(), m.record().bytes().end(), reply[0].begin() + 8));
    EXPECT_EQ(textOf(ByteView(reply[0]).last(3)), "\r\n\x03");

    wifi::WifiSettings changed = m.record();
    changed.setSsid("written");
    auto bytes = changed.bytes();
    bytes[0] = '9'; // the module keeps its own version
    changed = *wifi::WifiSettings::fromBytes(bytes);
    reply = m.receive(recordFrame("00000", &changed));
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(textOf(ByteView(reply[0]).first(8)), "\x02" "00000\r\n");
    EXPECT_EQ(m.record().ssid(), "written");
    EXPECT_EQ(m.record().version(), "03");
    // lastWritten() keeps the record as it was sent, with the '9' in its version, while the record
    // held still reports "03".
    EXPECT_EQ(m.lastWritten()->version(), "9" + std::string(1, static_cast<char>(changed.bytes()[1])));
    EXPECT_TRUE(m.problems().empty());

    // A read whose body is not spaces is still answered; a frame with a wrong end is not.
    EXPECT_EQ(m.receive(recordFrame("11111", &changed)).size(), 1u);
    Bytes bad = recordFrame("11111", nullptr);
    bad.back() = 0x04;
    EXPECT_TRUE(m.receive(bad).empty());
    ASSERT_EQ(m.problems().size(), 2u);
    EXPECT_EQ(m.problems()[0].problem, ModuleProblem::BadRecordFrame);
    EXPECT_EQ(m.problems()[1].problem, ModuleProblem::BadRecordFrame);

    // ESC '[' 'D' 'S' restores the factory record.
    EXPECT_TRUE(m.receive(Bytes{0x1B, '[', 'D', 'S'}).empty());
    EXPECT_EQ(m.record().ssid(), "MST-SIM");
    EXPECT_EQ(m.resets(), 1u);
}

// mute suppresses replies but not state changes, so pass-through is still entered. With
// silentAfterCommands at 1, the first command is answered and the second is not; switching on does
// not use up that allowance.
TEST(WifiModuleModel, MisbehavioursShapeTheAnswers)
{
    WifiModuleOptions mute;
    mute.mute = true;
    WifiModuleModel m1(guards(), mute);
    EXPECT_EQ(answers(m1, kOn), "");
    EXPECT_TRUE(m1.passThrough());

    WifiModuleOptions silent;
    silent.silentAfterCommands = 1;
    WifiModuleModel m2(guards(), silent);
    answers(m2, kOn);
    EXPECT_NE(answers(m2, frame("c 0\r")), "");
    EXPECT_EQ(answers(m2, frame("c 0\r")), "");

    WifiModuleOptions cut;
    cut.cutReplies = true;
    WifiModuleModel m3(guards(), cut);
    answers(m3, kOn);
    // The full answer has 48 characters and 24 of them arrive, so the text stops in the middle of
    // a hex pair.
    EXPECT_EQ(answers(m3, frame("r 03 00\r")), "701\r\n03 00 0C 00 C0 A8 0");

    WifiModuleOptions named;
    named.identification = "QUATECH INC Sollae\r\n";
    WifiModuleModel m4(guards(), named);
    EXPECT_EQ(answers(m4, kOn), "QUATECH INC Sollae\r\n");
}

// Each kind must survive the trip to its name and back, and a name that belongs to no kind must
// yield no value rather than a default.
TEST(WifiModuleModel, KindNames)
{
    for (auto k : {WifiModuleKind::Element, WifiModuleKind::Quatech, WifiModuleKind::Inc, WifiModuleKind::Other})
        EXPECT_EQ(wifiModuleKindFromName(wifiModuleKindName(k)), k);
    EXPECT_FALSE(wifiModuleKindFromName("sollae"));
}

} // namespace
} // namespace mst::sim
