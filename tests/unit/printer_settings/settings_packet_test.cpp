// The settings packet: its frames byte for byte, the signed option bytes, the "R" reply
// reassembly on virtual time, and the advanced options decoding and change list. Every
// expected frame below is written out by hand from the frame layout
// (1B 23 76 69 6E 74 61 = ESC '#' "vinta", then L, the letter, the data).
#include <gtest/gtest.h>

#include "printer/advanced_options.h"
#include "printer/number_text.h"
#include "printer/settings_packet.h"
#include "support/hex.h"
#include "support/scripted_link.h"

using namespace mst;
using mst::test::hex;
using mst::test::ScriptedLink;

namespace {

// The trailing space keeps the byte pairs apart when more hex text is joined on.
const char* const kHead = "1B 23 76 69 6E 74 61 ";

// L is part of the text passed in and is not computed, so a test can also build frames whose L is
// wrong or whose data is cut short. L counts the letter and the data but not itself: "02 52 00" is
// one letter and one data byte, and the whole frame is 7 + 1 + 2 = 10 bytes.
Bytes frame(std::string_view rest) { return hex(std::string(kHead) + std::string(rest)); }

} // namespace

// Each expected text carries an L written by hand as one more than the data size: three margin
// bytes give 04, and the twelve bytes of a block write give 0D. The data bytes must come through
// unchanged, so values such as 0x84 are already in their wire form when they enter the packet.
TEST(SettingsPacket, FramesOfEveryLetter)
{
    struct Case {
        SettingsPacket packet;
        std::string_view expected; // after the introducer
    } cases[] = {
        {{SettingsLetter::Read, {0}}, "02 52 00"},
        {{SettingsLetter::AutoErrorClear, {1}}, "02 45 01"},
        {{SettingsLetter::Language, {255}}, "02 4C FF"},
        {{SettingsLetter::Peeler, {0}}, "02 50 00"},
        {{SettingsLetter::Margins, {0x84, 0x00, 0x0A}}, "04 4D 84 00 0A"},
        {{SettingsLetter::Tone, {0x80}}, "02 54 80"},
        {{SettingsLetter::Ble, {1}}, "02 42 01"},
        {{SettingsLetter::Ble, {0}}, "02 42 00"},
        {{SettingsLetter::WriteBlock, {1, 2, 3, 4, 5, 6, 7, 8, 9, 'N', 11, 12}},
         "0D 77 01 02 03 04 05 06 07 08 09 4E 0B 0C"},
    };
    for (const auto& c : cases) {
        const auto got = encodeSettingsPacket(c.packet);
        // The encoder returns an optional, so the case has to stop here before the next line
        // dereferences it.
        ASSERT_TRUE(got) << c.expected;
        EXPECT_EQ(toHex(*got, " "), toHex(frame(c.expected), " "));
    }
}

// The limit comes from L being one byte that also counts the letter. 254 data bytes give L = 255,
// which still fits, while 255 would need 256. Index 7 is L, directly after the seven introducer
// bytes.
TEST(SettingsPacket, DataMustFitTheLengthByte)
{
    EXPECT_TRUE(encodeSettingsPacket({SettingsLetter::WriteBlock, Bytes(254, 0)}));
    EXPECT_EQ(encodeSettingsPacket({SettingsLetter::WriteBlock, Bytes(254, 0)})->at(7), 0xFF);
    EXPECT_FALSE(encodeSettingsPacket({SettingsLetter::WriteBlock, Bytes(255, 0)}));

    ScriptedLink link;
    // Data that is too long must be refused before the link is touched: a frame written in part
    // would leave the printer waiting for bytes that never come. The empty write list proves it,
    // and the next send shows that the same link still works.
    EXPECT_EQ(sendSettingsPacket(link, {SettingsLetter::WriteBlock, Bytes(255, 0)}), SettingsSend::DataTooLong);
    EXPECT_TRUE(link.writes.empty());
    EXPECT_EQ(sendSettingsPacket(link, {SettingsLetter::Ble, {1}}), SettingsSend::Sent);
    ASSERT_EQ(link.writes.size(), 1u);
    EXPECT_EQ(link.writes[0], frame("02 42 01"));
}

// A complete frame uses 8 + L bytes, so "04 4D 01 02 03" uses 12 and leaves the following command
// alone. NeedMore means that the bytes so far agree with a frame, and it uses nothing, so the
// caller can try again with more. Invalid also uses nothing. With L = 0 there is no letter to
// take: the introducer and L are used, 8 bytes, and the 52 after them stays unread.
TEST(SettingsPacket, ParsesFramesAtTheFront)
{
    struct Case {
        const char* what;
        Bytes bytes;
        SettingsFrameParse result;
        std::size_t used;
        uint8_t letter;
        Bytes data;
    } cases[] = {
        {"whole R request", frame("02 52 00"), SettingsFrameParse::Complete, 10, 'R', {0}},
        {"followed by more", cat({frame("04 4D 01 02 03"), hex("1C 45 43")}), SettingsFrameParse::Complete, 12, 'M',
         {1, 2, 3}},
        {"unknown letter still framed", frame("03 5A 09 08"), SettingsFrameParse::Complete, 11, 'Z', {9, 8}},
        {"introducer cut short", hex("1B 23 76"), SettingsFrameParse::NeedMore, 0, 0, {}},
        {"data cut short", hex("1B 23 76 69 6E 74 61 04 4D 01"), SettingsFrameParse::NeedMore, 0, 0, {}},
        {"no letter", frame("00 52"), SettingsFrameParse::NoLetter, 8, 0, {}},
        {"not the introducer", hex("1B 23 76 69 6E 74 62 02 52 00"), SettingsFrameParse::Invalid, 0, 0, {}},
        {"another command", hex("1C 45 43"), SettingsFrameParse::Invalid, 0, 0, {}},
        {"nothing yet", {}, SettingsFrameParse::NeedMore, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const SettingsFrame f = parseSettingsFrame(c.bytes);
        EXPECT_EQ(f.result, c.result) << c.what;
        EXPECT_EQ(f.used, c.used) << c.what;
        // Letter and data are compared just for complete frames; the zeros in the other cases are
        // fillers and not expectations.
        if (c.result == SettingsFrameParse::Complete) {
            EXPECT_EQ(f.letter, c.letter) << c.what;
            EXPECT_EQ(f.data, c.data) << c.what;
        }
    }
}

// The option byte is not two's complement: a negative value v goes out as 127 - v, so -1 is 128
// and -5 is 132 (0x84). Values from 0 up keep their own byte, which makes 200 and -73 share 0xC8.
// In two's complement -73 is 0xB7 instead, so mixing up the two encoders changes every negative
// value from -1 to -128 in this table except where the bytes happen to meet.
TEST(SignedOption, BothWays)
{
    struct Encode {
        int value;
        uint8_t signedOption;
        uint8_t twosComplement;
    } encodes[] = {{0, 0x00, 0x00},    {1, 0x01, 0x01},    {127, 0x7F, 0x7F}, {-1, 0x80, 0xFF},
                   {-5, 0x84, 0xFB},   {-127, 0xFE, 0x81}, {-128, 0xFF, 0x80}, {200, 0xC8, 0xC8},
                   {-73, 0xC8, 0xB7}};
    for (const auto& e : encodes) {
        EXPECT_EQ(encodeSignedOption(e.value), e.signedOption) << e.value;
        EXPECT_EQ(twosComplementByte(e.value), e.twosComplement) << e.value;
    }
    // Decoding has to choose one meaning for the shared bytes: from 128 up a byte b is read as 127
    // - b. So 200 sent comes back as -73, and the round trip holds for -128 to 127 but not above.
    struct Decode {
        uint8_t b;
        int value;
    } decodes[] = {{0, 0}, {127, 127}, {128, -1}, {132, -5}, {200, -73}, {254, -127}, {255, -128}};
    for (const auto& d : decodes) EXPECT_EQ(decodeSignedOption(d.b), d.value) << int{d.b};
}

// ---- "R" reassembly ----------------------------------------------------------------------

namespace {

// A whole reply with L = 4: the letter and three data bytes.
const Bytes kReply = frame("04 52 11 22 33");

// A read number missing from the replies is an empty read. The number of reads and the time slept
// are both checked, since the same result could also be reached with the wrong pacing.
struct ReadCase {
    const char* what;
    EmulationKind emulation;
    std::map<int, Bytes> replies;
    SettingsRead result;
    Bytes block;
    int reads;         // how many reads were made
    uint64_t sleptMs;  // 100 first, then 50 after each empty read but the last
};

} // namespace

// The time limit is a count of 62 polls, whether or not a poll brings bytes. With nothing
// received, 61 of the 62 empty reads are followed by a sleep, giving 100 + 61 * 50 = 3150 ms. A
// read that brings bytes costs no sleep: two pieces that never make a reply leave 60 empty reads,
// 59 of them with a sleep, so 3050 ms.
TEST(SettingsReply, ReassemblesTheReadReply)
{
    // Nine bytes are the introducer, L and the letter, so the split falls exactly before the first
    // data byte.
    const Bytes head9 = Bytes(kReply.begin(), kReply.begin() + 9);
    const Bytes tail3 = Bytes(kReply.begin() + 9, kReply.end());
    const ReadCase cases[] = {
        {"one read of exactly 8 + L bytes", EmulationKind::EscPos, {{1, kReply}}, SettingsRead::Complete,
         {0x11, 0x22, 0x33}, 1, 100},
        {"5 then 7 bytes", EmulationKind::Cpcl,
         {{1, Bytes(kReply.begin(), kReply.begin() + 5)}, {2, Bytes(kReply.begin() + 5, kReply.end())}},
         SettingsRead::Complete, {0x11, 0x22, 0x33}, 2, 100},
        {"pieces with empty reads between", EmulationKind::Zpl,
         {{2, Bytes(kReply.begin(), kReply.begin() + 3)}, {5, Bytes(kReply.begin() + 3, kReply.end())}},
         SettingsRead::Complete, {0x11, 0x22, 0x33}, 5, 100 + 3 * 50},
        {"a 9-byte first piece is held until its length is reached", EmulationKind::EscPos,
         {{1, head9}, {2, tail3}}, SettingsRead::Complete, {0x11, 0x22, 0x33}, 2, 100},
        {"L = 1: no data", EmulationKind::EscPos, {{1, frame("01 52")}}, SettingsRead::Complete, {}, 1, 100},
        {"completes on the 62nd poll", EmulationKind::EscPos, {{62, kReply}}, SettingsRead::Complete,
         {0x11, 0x22, 0x33}, 62, 100 + 61 * 50},
        {"too late on the 63rd", EmulationKind::EscPos, {{63, kReply}}, SettingsRead::TimedOut, {}, 62,
         100 + 61 * 50},
        {"nothing at all", EmulationKind::EscPos, {}, SettingsRead::TimedOut, {}, 62, 100 + 61 * 50},
        {"a 9-byte first read whose letter is not R never completes", EmulationKind::EscPos,
         {{1, frame("04 58")}, {2, hex("11 22 33")}}, SettingsRead::TimedOut, {}, 62, 100 + 59 * 50},
        {"stray bytes before a reply", EmulationKind::EscPos, {{1, hex("00")}, {2, kReply}}, SettingsRead::TimedOut,
         {}, 62, 100 + 59 * 50},
        {"a reply longer than its length byte", EmulationKind::EscPos, {{1, cat({kReply, hex("44")})}},
         SettingsRead::TimedOut, {}, 62, 100 + 60 * 50},
        {"a letter other than R in a whole frame", EmulationKind::EscPos, {{1, frame("04 57 11 22 33")}},
         SettingsRead::TimedOut, {}, 62, 100 + 60 * 50},
        {"EPL: nothing is asked, the wait ends in the time-out", EmulationKind::Epl, {}, SettingsRead::TimedOut, {},
         62, 100 + 61 * 50},
        {"MPCL: a reply is still taken when it comes", EmulationKind::Mpcl, {{1, kReply}}, SettingsRead::Complete,
         {0x11, 0x22, 0x33}, 1, 100},
    };
    for (const auto& c : cases) {
        // Link and clock are new for each case because both add up: the read count picks the
        // scripted reply, and the slept time is compared as a total.
        ScriptedLink link;
        link.replies = c.replies;
        ManualClock clock;
        const SettingsReply r = readSettingsBlock(link, clock, c.emulation);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.block, c.block) << c.what;
        if (c.result == SettingsRead::Complete) {
            // Nine bytes is the shortest complete reply, with L = 1 and no data. Checking it first
            // keeps the index 7 and the iterator at 9 below within the reply.
            ASSERT_GE(r.reply.size(), 9u) << c.what;
            EXPECT_EQ(r.reply.size(), r.reply[7] + 8u) << c.what;
            EXPECT_EQ(Bytes(r.reply.begin() + 9, r.reply.end()), c.block) << c.what;
        }
        EXPECT_EQ(link.reads(), c.reads) << c.what;
        EXPECT_EQ(clock.sleptMs(), c.sleptMs) << c.what;
        for (std::size_t cap : link.readSizes) EXPECT_EQ(cap, 256u) << c.what;
        // The emulation decides whether the request is written, not whether the link is read: both
        // of these still go through the polling, and MPCL can even complete.
        if (c.emulation == EmulationKind::Epl || c.emulation == EmulationKind::Mpcl) {
            EXPECT_TRUE(link.writes.empty()) << c.what;
        } else {
            ASSERT_EQ(link.writes.size(), 1u) << c.what;
            EXPECT_EQ(link.writes[0], hex("1B 23 76 69 6E 74 61 02 52 00")) << c.what;
        }
    }
}

TEST(SettingsReply, NeverOverrunsTheAccumulator)
{
    // 256 + 200 bytes are held; the third read would overflow the 512-byte accumulator, and
    // the exchange ends there as a time-out.
    ScriptedLink link;
    // After two reads 456 bytes are held, and 256 more would make 712. The good reply scripted for
    // the fourth read must stay unread, which the count of 3 shows: an overflow ends the exchange
    // and does not start the collection afresh.
    link.replies = {{1, Bytes(256, 0xAA)}, {2, Bytes(200, 0xBB)}, {3, Bytes(256, 0xCC)}, {4, kReply}};
    ManualClock clock;
    const SettingsReply r = readSettingsBlock(link, clock, EmulationKind::EscPos);
    EXPECT_EQ(r.result, SettingsRead::TimedOut);
    EXPECT_TRUE(r.reply.empty());
    EXPECT_EQ(link.reads(), 3);

    // Filled exactly: no reply is that long (at most 263 bytes), so it can no longer complete
    // and nothing more is waited for.
    ScriptedLink full;
    // Here 256 + 256 fills the 512 bytes without exceeding them. The good reply on the third read
    // shows that the exchange stops by itself and not for lack of input.
    full.replies = {{1, Bytes(256, 0xAA)}, {2, Bytes(256, 0xBB)}, {3, kReply}};
    const SettingsReply f = readSettingsBlock(full, clock, EmulationKind::EscPos);
    EXPECT_EQ(f.result, SettingsRead::TimedOut);
    EXPECT_EQ(full.reads(), 2);
}

TEST(SettingsReply, InputLeftFromAnEarlierCommandIsDroppedFirst)
{
    // A late answer to an earlier command waits on the link when "R" is sent; taken for the
    // start of the reply, it would make the exchange end in the time-out.
    ManualClock clock;
    ScriptedLink link(PortKind::Tcp, clock);
    link.reply(bytesOf("late"));
    link.write(bytesOf("earlier command"));
    link.replyTo[hex("1B 23 76 69 6E 74 61 02 52 00")] = kReply;
    const SettingsReply r = readSettingsBlock(link, clock, EmulationKind::Cpcl);
    EXPECT_EQ(r.result, SettingsRead::Complete);
    EXPECT_EQ(r.block, (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(textOf(link.discarded), "late");
}

TEST(SettingsReply, AssemblerSteps)
{
    using Step = SettingsReplyAssembler::Step;
    SettingsReplyAssembler a;
    EXPECT_EQ(a.feed({}), Step::NeedMore);
    EXPECT_EQ(a.count(), 0u);
    // Eight bytes end with L, so the assembler knows the full length of 12 but must still wait.
    // Until then reply() stays empty, and a caller cannot take a partial reply for a whole one.
    EXPECT_EQ(a.feed(ByteView(kReply).first(8)), Step::NeedMore);
    EXPECT_TRUE(a.reply().empty());
    EXPECT_EQ(a.feed(ByteView(kReply).subspan(8)), Step::Complete);
    EXPECT_EQ(toHex(a.reply()), toHex(kReply));
    // Later pieces change nothing.
    EXPECT_EQ(a.feed(hex("99")), Step::Complete);
    EXPECT_EQ(a.count(), kReply.size());

    SettingsReplyAssembler big;
    // One byte over the capacity is refused as a whole: nothing of the piece is stored, so the
    // count stays 0. Overflow is final as well, and even a perfect reply fed afterwards does not
    // clear it.
    EXPECT_EQ(big.feed(Bytes(513, 0)), Step::Overflow);
    EXPECT_EQ(big.count(), 0u);
    EXPECT_EQ(big.feed(kReply), Step::Overflow);
}

// ---- Advanced options --------------------------------------------------------------------

TEST(AdvancedOptions, DecodesTheBlock)
{
    // language 7 (outside the list), error clear 1, peeler 0, margins 200 / 128 / 127, two
    // bytes not used, tone 0x84, direction 'X', one byte more.
    const Bytes block = hex("07 01 00 C8 80 7F 11 22 84 58 33");
    // The decoder keeps what it cannot name: language 7 stays 7, and an unknown direction keeps
    // its raw byte beside the Unknown value. The signed bytes follow the option rule, so 200
    // becomes -73, 0x80 becomes -1 and 0x84 becomes -5. The whole block is kept too, unused bytes
    // included, because a later block write sends them back.
    const DecodedOptions zpl = decodeAdvancedOptions(block, EmulationKind::Zpl);
    ASSERT_EQ(zpl.result, OptionsDecode::Ok);
    const AdvancedOptions expected{7, 1, 0, -73, -1, 127, -5, PrintDirection::Unknown};
    EXPECT_EQ(zpl.block.values, expected);
    EXPECT_EQ(zpl.block.directionByte, 'X');
    EXPECT_EQ(zpl.block.data, block);

    // Outside ZPL the direction byte has no meaning, so the same 'X' gives Normal and not Unknown.
    const DecodedOptions cpcl = decodeAdvancedOptions(block, EmulationKind::Cpcl);
    ASSERT_EQ(cpcl.result, OptionsDecode::Ok);
    EXPECT_EQ(cpcl.block.values.direction, PrintDirection::Normal);
    EXPECT_EQ(cpcl.block.values.tone, -5);

    struct Dir {
        uint8_t b;
        PrintDirection d;
    } dirs[] = {{'N', PrintDirection::Normal}, {'I', PrintDirection::Inverted}, {'n', PrintDirection::Unknown},
                {0, PrintDirection::Unknown}};
    for (const auto& d : dirs) {
        Bytes b = block;
        b[9] = d.b;
        EXPECT_EQ(decodeAdvancedOptions(b, EmulationKind::Zpl).block.values.direction, d.d) << int{d.b};
    }
}

// Tone sits at index 8, so nine bytes are enough outside ZPL. ZPL also needs the direction at
// index 9, hence ten.
TEST(AdvancedOptions, ShortBlocksAreRefused)
{
    struct Case {
        std::size_t size;
        EmulationKind emulation;
        OptionsDecode result;
    } cases[] = {{8, EmulationKind::EscPos, OptionsDecode::TooShort}, {9, EmulationKind::EscPos, OptionsDecode::Ok},
                 {9, EmulationKind::Zpl, OptionsDecode::TooShort},    {10, EmulationKind::Zpl, OptionsDecode::Ok},
                 {0, EmulationKind::Cpcl, OptionsDecode::TooShort}};
    for (const auto& c : cases)
        EXPECT_EQ(decodeAdvancedOptions(Bytes(c.size, 'N'), c.emulation).result, c.result) << c.size;
}

namespace {

// The block as a ZPL printer reports it: language 0, error clear 1, peeler 0, margins 0,
// -1 (0x80), 10, bytes 6 and 7 = 0xA6 0xA7, tone 3, direction 'N', two more bytes.
const Bytes kZplBlock = hex("00 01 00 00 80 0A A6 A7 03 4E B0 B1");

// A function that returns a value cannot use ASSERT, so a failed decode is recorded here and the
// block is returned all the same.
AdvancedOptionsBlock readBlock(const Bytes& data, EmulationKind e)
{
    const DecodedOptions d = decodeAdvancedOptions(data, e);
    EXPECT_EQ(d.result, OptionsDecode::Ok);
    return d.block;
}

// The packets must be encodable, since the optional is dereferenced without a check. Comparing
// text makes a failing list readable as frames.
std::vector<std::string> frames(const std::vector<SettingsPacket>& packets)
{
    std::vector<std::string> out;
    for (const auto& p : packets) out.push_back(toHex(*encodeSettingsPacket(p), " "));
    return out;
}

std::vector<std::string> expectFrames(std::initializer_list<std::string_view> rests)
{
    std::vector<std::string> out;
    for (auto r : rests) out.push_back(toHex(frame(r), " "));
    return out;
}

} // namespace

TEST(AdvancedOptions, ChangeListInTheWindowsOrder)
{
    const AdvancedOptionsBlock zpl = readBlock(kZplBlock, EmulationKind::Zpl);
    const AdvancedOptions was = zpl.values;
    ASSERT_EQ(was, (AdvancedOptions{0, 1, 0, 0, -1, 10, 3, PrintDirection::Normal}));

    struct Case {
        const char* what;
        EmulationKind emulation;
        AdvancedOptions wanted;
        std::vector<std::string> expected;
    };
    // Works on a copy of the values read, so a case differs from them just in what its lambda
    // changes.
    const auto with = [&](auto change) {
        AdvancedOptions w = was;
        change(w);
        return w;
    };
    // The two encodings meet here. M and T use the option bytes, while w carries two's complement:
    // the -1 read as 0x80 goes out as 80 in M but as FF in w, and -5 as 84 or FB. Language is a
    // plain index, so -1 becomes FF and not 80. The w frame starts from the block as read, which
    // is how A6 A7 and B0 B1 survive, and then takes the wanted values.
    const Case cases[] = {
        {"nothing changed", EmulationKind::Zpl, was, {}},
        {"only the top margin: one M with all three", EmulationKind::Zpl, with([](auto& w) { w.topMargin = 11; }),
         expectFrames({"04 4D 00 80 0B"})},
        {"left margin -5 goes out as 0x84", EmulationKind::Cpcl, with([](auto& w) { w.leftMargin = -5; }),
         expectFrames({"04 4D 84 80 0A"})},
        {"200 typed is sent as 200", EmulationKind::EscPos, with([](auto& w) { w.leftMargin = 200; }),
         expectFrames({"04 4D C8 80 0A"})},
        {"tone", EmulationKind::Zpl, with([](auto& w) { w.tone = -127; }), expectFrames({"02 54 FE"})},
        {"no entry selected goes out as 255", EmulationKind::EscPos, with([](auto& w) { w.language = -1; }),
         expectFrames({"02 4C FF"})},
        {"every option, in the order E L P M T w; w repeats E L P, not the old bytes", EmulationKind::Zpl,
         AdvancedOptions{2, 0, 1, -5, 4, -2, -3, PrintDirection::Inverted},
         expectFrames({"02 45 00", "02 4C 02", "02 50 01", "04 4D 84 04 81", "02 54 82",
                       "0D 77 02 00 01 FB 04 FE A6 A7 FD 49 B0 B1"})},
        {"direction alone: w carries the block as read", EmulationKind::Zpl,
         with([](auto& w) { w.direction = PrintDirection::Inverted; }),
         expectFrames({"0D 77 00 01 00 00 FF 0A A6 A7 03 49 B0 B1"})},
        {"the direction is ZPL's only", EmulationKind::Cpcl,
         with([](auto& w) { w.direction = PrintDirection::Inverted; }), {}},
        {"EPL writes nothing", EmulationKind::Epl, AdvancedOptions{2, 0, 1, -5, 4, -2, -3, PrintDirection::Inverted},
         {}},
        {"MPCL writes nothing", EmulationKind::Mpcl, with([](auto& w) { w.tone = 1; }), {}},
        {"DPL writes nothing", EmulationKind::Dpl, with([](auto& w) { w.language = 1; }), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frames(advancedOptionsChanges(zpl, c.wanted, c.emulation)), c.expected) << c.what;
        // For EPL, MPCL and DPL the list is empty even though the wanted values differ, so an
        // empty list there says nothing about a change. Just for the three writable emulations
        // must both functions agree.
        const bool writable = c.emulation == EmulationKind::EscPos || c.emulation == EmulationKind::Cpcl ||
                              c.emulation == EmulationKind::Zpl;
        if (writable) {
            EXPECT_EQ(advancedOptionsChanged(was, c.wanted, c.emulation), !c.expected.empty()) << c.what;
        }
    }
}

TEST(AdvancedOptions, UnknownDirection)
{
    Bytes data = kZplBlock;
    data[9] = 'X';
    const AdvancedOptionsBlock read = readBlock(data, EmulationKind::Zpl);
    ASSERT_EQ(read.values.direction, PrintDirection::Unknown);

    // Saving with "Unknown" still selected sends nothing for the direction.
    AdvancedOptions same = read.values;
    // Unknown has no byte of its own to send, so it must count as no change, both in the list and
    // in the yes or no answer.
    EXPECT_TRUE(advancedOptionsChanges(read, same, EmulationKind::Zpl).empty());
    EXPECT_FALSE(advancedOptionsChanged(read.values, same, EmulationKind::Zpl));

    // Choosing "Normal" sends w with 'N'; a margin changed at once travels in M and in w.
    AdvancedOptions normal = read.values;
    normal.direction = PrintDirection::Normal;
    normal.leftMargin = -5;
    EXPECT_EQ(frames(advancedOptionsChanges(read, normal, EmulationKind::Zpl)),
              expectFrames({"04 4D 84 80 0A", "0D 77 00 01 00 FB FF 0A A6 A7 03 4E B0 B1"}));
}

TEST(NumberText, LeadingInteger)
{
    // Reading stops at the first character that does not continue the number, and text without a
    // leading number gives 0, so 0 does not tell a typed zero from bad input. Of the 32-character
    // text the first 31 are thirty zeros and a 1, hence 1 and not 12. Values beyond int stop at
    // its limits. The lowest one is written as a subtraction because 2147483648 itself does not
    // fit an int.
    struct Case {
        std::string_view text;
        int value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"12ab", 12},
        {"-5", -5},
        {"  -5", -5},
        {"+7", 7},
        {"200", 200},
        {"-", 0},
        {"- 5", 0},
        {"0000000000000000000000000000001", 1},   // 31 characters: all read
        {"00000000000000000000000000000012", 1},  // 32: the last is not read
        {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(leadingInteger(c.text), c.value) << c.text;
}
