// The other settings commands byte for byte (serial line, Bluetooth, power save, code page,
// density, media), the Bluetooth reads on virtual time, and the shared texts. Expected bytes
// are written out by hand from the command layouts.
#include <gtest/gtest.h>

#include "printer/bluetooth_commands.h"
#include "printer/device_commands.h"
#include "printer/serial_line_command.h"
#include "printer/settings_texts.h"
#include "support/hex.h"
#include "support/scripted_link.h"

using namespace mst;
using mst::test::hex;
using mst::test::ScriptedLink;

// ---- Serial line -------------------------------------------------------------------------

TEST(SerialLine, BinaryCommand)
{
    using D = DataBits;
    using P = Parity;
    using S = StopBits;
    using F = FlowControl;
    // Each row has a different baud rate, so all eight codes are covered. After the fixed head 1D
    // 53 43 01 come five ASCII digits: baud, data bits, parity, stop bits, flow control. The first
    // row reads 34 for 115200, 31 for eight bits, 32 for even, 33 for two stop bits, 32 for
    // XonXoff. The baud digits do not follow speed: 9600 to 115200 take 30 to 34, while 1200 to
    // 4800 take 35 to 37. Two stop bits are 33, not 32.
    struct Case {
        SerialLine line;
        std::string_view expected;
    } cases[] = {
        {{115200, D::Eight, P::Even, S::Two, F::XonXoff}, "1D 53 43 01 34 31 32 33 32"},
        {{57600, D::Seven, P::Odd, S::One, F::DtrDsr}, "1D 53 43 01 33 30 31 31 31"},
        {{38400, D::Eight, P::None, S::One, F::DtrDsr}, "1D 53 43 01 32 31 30 31 31"},
        {{19200, D::Eight, P::Odd, S::Two, F::DtrDsr}, "1D 53 43 01 31 31 31 33 31"},
        {{9600, D::Seven, P::Even, S::One, F::XonXoff}, "1D 53 43 01 30 30 32 31 32"},
        {{4800, D::Eight, P::None, S::One, F::XonXoff}, "1D 53 43 01 37 31 30 31 32"},
        {{2400, D::Eight, P::None, S::Two, F::DtrDsr}, "1D 53 43 01 36 31 30 33 31"},
        {{1200, D::Eight, P::Even, S::One, F::DtrDsr}, "1D 53 43 01 35 31 32 31 31"},
    };
    for (const auto& c : cases) {
        // The builder returns an optional, which is empty for a refused line. The assertion has to
        // come before the dereferences below, and a failure there ends the whole test, not just
        // this row.
        const auto command = serialLineCommand(c.line);
        ASSERT_TRUE(command) << c.expected;
        EXPECT_EQ(toHex(*command, " "), c.expected);
        // The printer's side reads the same line back.
        EXPECT_EQ(decodeSerialLineCommand(*command), c.line) << c.expected;

        ScriptedLink link;
        // Zpl stands for the emulations that take the binary command. Cpcl gets text lines
        // instead, as the next test shows. The command must arrive as one write, identical to what
        // the builder returned.
        EXPECT_EQ(sendSerialLineSettings(link, EmulationKind::Zpl, c.line), SerialLineCheck::Ok);
        ASSERT_EQ(link.writes.size(), 1u);
        EXPECT_EQ(toHex(link.writes[0], " "), c.expected);
    }
}

TEST(SerialLine, CpclTextLines)
{
    const SerialLine line{9600, DataBits::Eight, Parity::Odd, StopBits::One, FlowControl::XonXoff};
    ScriptedLink link;
    EXPECT_EQ(sendSerialLineSettings(link, EmulationKind::Cpcl, line), SerialLineCheck::Ok);
    // Order matters in this list: the three setvar lines carry the values and the comm_apply line
    // comes last, after all of them. Parity is sent as a letter, here o for odd, and each line
    // ends with CR LF.
    const std::vector<Bytes> expected = {
        bytesOf("! U1 setvar \"comm.baud\" \"9600\"\r\n"),
        bytesOf("! U1 setvar \"comm.parity\" \"o\"\r\n"),
        bytesOf("! U1 setvar \"comm.stop_bits\" \"1\"\r\n"),
        bytesOf("! U1 do \"comm.comm_apply\"\r\n"),
    };
    EXPECT_EQ(link.writes, expected); // one write per line, nothing about data bits or flow

    const SerialLine other{115200, DataBits::Seven, Parity::Even, StopBits::Two, FlowControl::DtrDsr};
    // The line builder is called directly here, without a link. Seven data bits and DtrDsr are set
    // on purpose: the count of four shows that neither adds a line, even when it differs from the
    // values used above.
    const std::vector<std::string> lines = cpclSerialLineCommands(other);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "! U1 setvar \"comm.baud\" \"115200\"\r\n");
    EXPECT_EQ(lines[1], "! U1 setvar \"comm.parity\" \"e\"\r\n");
    EXPECT_EQ(lines[2], "! U1 setvar \"comm.stop_bits\" \"2\"\r\n");
    // The copy moves to eight data bits along with no parity, because seven bits without parity is
    // a combination that checkSerialLine refuses. Only the parity line is compared, for its third
    // letter, n.
    SerialLine none = other;
    none.parity = Parity::None;
    none.dataBits = DataBits::Eight;
    EXPECT_EQ(cpclSerialLineCommands(none)[1], "! U1 setvar \"comm.parity\" \"n\"\r\n");
}

TEST(SerialLine, RefusedLinesSendNothing)
{
    // The rows cover both reasons for refusal: a pair of settings that do not go together, and a
    // baud rate without a code. Zero is refused as an unsupported rate like 14400, not treated as
    // a default.
    struct Case {
        SerialLine line;
        SerialLineCheck result;
    } cases[] = {
        {{9600, DataBits::Seven, Parity::None, StopBits::One, FlowControl::DtrDsr},
         SerialLineCheck::SevenBitsWithoutParity},
        {{14400, DataBits::Eight, Parity::None, StopBits::One, FlowControl::DtrDsr},
         SerialLineCheck::UnsupportedBaud},
        {{0, DataBits::Eight, Parity::None, StopBits::One, FlowControl::DtrDsr},
         SerialLineCheck::UnsupportedBaud},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkSerialLine(c.line), c.result);
        EXPECT_FALSE(serialLineCommand(c.line));
        // Cpcl and EscPos take the two different paths through the sender, text lines and binary
        // command. Both must run the same check before the first write, so that a refused line
        // leaves the printer with none of its settings changed.
        for (EmulationKind e : {EmulationKind::Cpcl, EmulationKind::EscPos}) {
            ScriptedLink link;
            EXPECT_EQ(sendSerialLineSettings(link, e, c.line), c.result);
            EXPECT_TRUE(link.writes.empty());
        }
    }
}

TEST(SerialLine, DecodeRefusesCodesOutsideTheTable)
{
    // Each of the first five strings is the valid command 34 31 30 31 31 with one digit moved out
    // of range, in field order: baud 38, data bits 32, parity 33, stop bits 32, flow control 30.
    // The stop bits case is a gap inside the range, since 31 and 33 are both valid, so a plain
    // minimum and maximum test would let it through. The last string is one byte short.
    for (std::string_view bad : {"1D 53 43 01 38 31 30 31 31", "1D 53 43 01 34 32 30 31 31", "1D 53 43 01 34 31 33 31 31",
                                 "1D 53 43 01 34 31 30 32 31", "1D 53 43 01 34 31 30 31 30", "1D 53 43 01 34 31 30 31"})
        EXPECT_FALSE(decodeSerialLineCommand(hex(bad))) << bad;
}

// ---- Bluetooth ---------------------------------------------------------------------------

TEST(Bluetooth, CommandForms)
{
    // In the 1B 62 74 forms the fourth byte counts what follows it, the operation byte included: a
    // PIN of 8 gives 09 and the nine characters of PRINTER01 give 0A. An empty PIN is still sent,
    // with a count of 01 and no text. The switches differ in form: discoverable has two operation
    // bytes, iOS auto connection a flag of 01 or 00, numeric comparison the letters Y (59) or N
    // (4E). The BLE switch has a longer head of its own.
    struct Case {
        const char* what;
        void (*send)(PrinterLink&);
        std::string_view expected;
    } cases[] = {
        {"PIN of 8", [](PrinterLink& l) { sendBtPin(l, "12345678"); }, "1B 62 74 09 90 31 32 33 34 35 36 37 38"},
        {"empty PIN", [](PrinterLink& l) { sendBtPin(l, ""); }, "1B 62 74 01 90"},
        {"name", [](PrinterLink& l) { sendBtName(l, "PRINTER01"); }, "1B 62 74 0A 81 50 52 49 4E 54 45 52 30 31"},
        {"discoverable on", [](PrinterLink& l) { sendBtDiscoverable(l, true); }, "1B 62 74 01 05"},
        {"discoverable off", [](PrinterLink& l) { sendBtDiscoverable(l, false); }, "1B 62 74 01 06"},
        {"iOS auto on", [](PrinterLink& l) { sendBtIosAutoConnection(l, true); }, "1B 62 74 02 0C 01"},
        {"iOS auto off", [](PrinterLink& l) { sendBtIosAutoConnection(l, false); }, "1B 62 74 02 0C 00"},
        {"numeric comparison on", [](PrinterLink& l) { sendBtNumericComparison(l, true); }, "1B 62 74 02 9A 59"},
        {"numeric comparison off", [](PrinterLink& l) { sendBtNumericComparison(l, false); }, "1B 62 74 02 9A 4E"},
        {"BLE on", [](PrinterLink& l) { sendBtLowEnergy(l, true); }, "1B 23 76 69 6E 74 61 02 42 01"},
        {"BLE off", [](PrinterLink& l) { sendBtLowEnergy(l, false); }, "1B 23 76 69 6E 74 61 02 42 00"},
    };
    for (const auto& c : cases) {
        // A new link for each row keeps the write and read counts from adding up across commands.
        ScriptedLink link;
        c.send(link);
        ASSERT_EQ(link.writes.size(), 1u) << c.what;
        EXPECT_EQ(toHex(link.writes[0], " "), c.expected) << c.what;
        EXPECT_EQ(link.reads(), 0) << c.what; // writes are not answered
    }
}

TEST(Bluetooth, LimitsCountTheBytesSent)
{
    // The module's limits are in bytes, and the texts go out as UTF-8.
    const std::string e = "\xC3\xA9"; // é, two bytes
    const auto times = [](const std::string& t, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += t;
        return out;
    };
    // The rows sit on both sides of the two limits, 8 bytes for a PIN and 18 for a name. The
    // accented and Korean rows tell bytes from characters: five e-acutes are only five characters
    // but 10 bytes, so they are too long as a PIN, while six Hangul syllables fill a name exactly
    // at 18 bytes.
    struct Case {
        const char* what;
        std::string text;
        bool pin;
        BtWrite result;
    } cases[] = {
        {"PIN of 9", "123456789", true, BtWrite::TooLong},
        {"PIN of 8", "12345678", true, BtWrite::Sent},
        {"PIN of 4 x e-acute: 8 bytes", times(e, 4), true, BtWrite::Sent},
        {"PIN of 5 x e-acute: 10 bytes", times(e, 5), true, BtWrite::TooLong},
        {"name of 19", "ABCDEFGHIJKLMNOPQRS", false, BtWrite::TooLong},
        {"name of 18", "ABCDEFGHIJKLMNOPQR", false, BtWrite::Sent},
        {"name of 9 x e-acute: 18 bytes", times(e, 9), false, BtWrite::Sent},
        {"name of 18 x e-acute: 36 bytes", times(e, 18), false, BtWrite::TooLong},
        // Hangul syllables take three bytes each.
        {"Korean name of 6: 18 bytes", "가나다라마바", false, BtWrite::Sent},
        {"Korean name of 7: 21 bytes", "가나다라마바사", false, BtWrite::TooLong},
    };
    for (const auto& c : cases) {
        ScriptedLink link;
        EXPECT_EQ(c.pin ? sendBtPin(link, c.text) : sendBtName(link, c.text), c.result) << c.what;
        // The fit check and the sender must agree on every text, so a caller that asks first never
        // gets a different answer from the send. A text that is too long is refused whole, with no
        // write at all, and is not cut to length.
        EXPECT_EQ((c.pin ? btPinFits(c.text) : btNameFits(c.text)), c.result == BtWrite::Sent) << c.what;
        EXPECT_EQ(link.writes.size(), c.result == BtWrite::Sent ? 1u : 0u) << c.what;
        if (c.result == BtWrite::Sent) {
            // Byte 3 is the count and the text starts at byte 5, after the operation byte. Four
            // e-acutes make 8 bytes, so the count must be 9; counting characters would give 5 and
            // leave half of the text outside the command.
            EXPECT_EQ(link.writes[0][3], c.text.size() + 1) << c.what;
            EXPECT_EQ(Bytes(link.writes[0].begin() + 5, link.writes[0].end()), bytesOf(c.text)) << c.what;
        }
    }
}

TEST(Bluetooth, ReplyTexts)
{
    // Each reply goes through three readers: the plain text, the text without its outer quotes,
    // and the discoverable flag. Quotes are stripped repeatedly at both ends but kept inside, so a
    // text with two quotes around A"B gives A"B. The flag is a case-sensitive search for "on"
    // anywhere in the text before the first zero, which is why Bonjour counts, ON does not, and an
    // "on" behind the zero is ignored.
    struct Case {
        const char* what;
        Bytes reply;
        std::string plain;
        std::string unquoted;
        bool on;
    } cases[] = {
        {"quoted name", bytesOf("\"PRINTER01\""), "\"PRINTER01\"", "PRINTER01", false},
        {"text ends at the first zero", cat({bytesOf("\"AB\""), Bytes{0}, bytesOf("on")}), "\"AB\"", "AB", false},
        {"every quote at both ends", bytesOf("\"\"A\"B\"\""), "\"\"A\"B\"\"", "A\"B", false},
        {"only quotes", bytesOf("\"\""), "\"\"", "", false},
        {"mode=on", bytesOf("mode=on"), "mode=on", "mode=on", true},
        {"off", bytesOf("off"), "off", "off", false},
        {"any on counts", bytesOf("Bonjour"), "Bonjour", "Bonjour", true},
        {"upper case does not", bytesOf("ON"), "ON", "ON", false},
        {"empty", {}, "", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(btReplyText(c.reply), c.plain) << c.what;
        EXPECT_EQ(btQuotedReplyText(c.reply), c.unquoted) << c.what;
        EXPECT_EQ(btDiscoverableFromReply(c.reply), c.on) << c.what;
    }
    // The match is on the whole name and its case. A longer name that merely starts the same way
    // is a supported one.
    EXPECT_TRUE(btNameUnsupported("KELDA"));
    EXPECT_FALSE(btNameUnsupported("KELDA01"));
    EXPECT_FALSE(btNameUnsupported("kelda"));
    EXPECT_FALSE(btNameUnsupported(""));
}

TEST(Bluetooth, GetInformationReadsThreeRepliesInTurn)
{
    // Each reply is text: whole at its zero byte, else once the line has been quiet for 50 ms
    // (one more read, 50 ms on).
    ScriptedLink link;
    // The keys are read numbers, counted from 1 across the whole exchange. Read 1 brings the
    // address and quiet read 2 ends it; read 3 finds nothing, read 4 brings the mode and read 5
    // ends it. Read 6 brings the name with its zero byte, so no seventh read follows, and the x
    // behind the zero is dropped.
    link.replies = {{1, bytesOf("\"00:19:01:AB:CD:EF\"")},
                    {4, bytesOf("mode=on")},
                    {6, cat({bytesOf("\"PRINTER01\""), Bytes{0, 'x'}})}};
    ManualClock clock;
    const BtInfo info = readBtInfo(link, clock);
    EXPECT_EQ(info.result, BtInfoRead::Ok);
    EXPECT_EQ(info.address, "00:19:01:AB:CD:EF");
    EXPECT_TRUE(info.discoverable);
    EXPECT_EQ(info.name, "PRINTER01");
    const std::vector<Bytes> written = {hex("1B 62 74 01 0E"), hex("1B 62 74 01 56"), hex("1B 62 74 01 80")};
    EXPECT_EQ(link.writes, written);
    // Address and discoverable mode with 256-byte reads, the name with 64.
    EXPECT_EQ(link.readSizes, (std::vector<std::size_t>{256, 256, 256, 256, 256, 64}));
    // The three pauses fall between reads 1 and 2, 3 and 4, and 4 and 5. Moving on to the next
    // question costs no pause, and neither does a reply that ends at its zero byte.
    EXPECT_EQ(clock.sleptMs(), 3u * 50);
}

TEST(Bluetooth, RepliesInPiecesAreReadWhole)
{
    // A module behind a slow line answers in pieces; the next reply must not take the tail of
    // the one before.
    ManualClock clock;
    // The link and the reader share one clock, so the pauses the reader makes are also the time
    // that passes for the link.
    ScriptedLink link(PortKind::Tcp, clock);
    // The last byte of a command tells the three questions apart: 0E asks for the address, V (56)
    // for the discoverable mode, 80 for the name. No piece holds a zero byte, so only a quiet line
    // can end a reply.
    link.responder = [](ByteView written) -> std::vector<Bytes> {
        switch (written.back()) {
        case 0x0E: return {bytesOf("00:19:01"), bytesOf(":AB:CD:EF")};
        case 'V': return {bytesOf("mode=o"), bytesOf("n")};
        case 0x80: return {bytesOf("\"RX-PRI"), bytesOf("NTER\"")};
        default: return {};
        }
    };
    link.piecesApart = true;
    link.everyOtherReadQuiet = true;
    const BtInfo info = readBtInfo(link, clock);
    EXPECT_EQ(info.result, BtInfoRead::Ok);
    EXPECT_EQ(info.address, "00:19:01:AB:CD:EF");
    EXPECT_TRUE(info.discoverable);
    EXPECT_EQ(info.name, "RX-PRINTER");
    EXPECT_TRUE(link.drained());

    ScriptedLink name(PortKind::Tcp, clock);
    name.responder = link.responder;
    name.piecesApart = true;
    // The name can also be read alone, with its own result type. It must join the pieces just as
    // the full read does, and return the text without its quotes.
    const BtTextReply current = readBtName(name, clock);
    EXPECT_EQ(current.result, BtRead::Ok);
    EXPECT_EQ(current.text, "RX-PRINTER");
}

TEST(Bluetooth, AReplyWithoutItsFieldsFormIsUnreadable)
{
    // An address needs six pairs of hexadecimal digits, separated by colons throughout, by dashes
    // throughout, or not at all; case and outer quotes do not matter. A name may come without
    // quotes, but an opening quote needs its closing one. Sixty-four N bytes fill the name's
    // 64-byte read with no zero byte, so there is no telling whether the name went on, and it is
    // refused.
    struct Case {
        const char* what;
        Bytes address;
        Bytes name;
        BtInfoRead result;
    } cases[] = {
        {"colons", bytesOf("00:19:01:AB:CD:EF"), bytesOf("\"P1\""), BtInfoRead::Ok},
        {"dashes, lower case, quoted", bytesOf("\"00-19-01-ab-cd-ef\""), bytesOf("P1"), BtInfoRead::Ok},
        {"twelve digits", bytesOf("001901ABCDEF"), bytesOf("P1"), BtInfoRead::Ok},
        {"five octets", bytesOf("00:19:01:AB:CD"), bytesOf("P1"), BtInfoRead::UnreadableAddress},
        {"not hexadecimal", bytesOf("00:19:01:AB:CD:EG"), bytesOf("P1"), BtInfoRead::UnreadableAddress},
        {"mixed separators", bytesOf("00:19-01:AB:CD:EF"), bytesOf("P1"), BtInfoRead::UnreadableAddress},
        {"seven octets", bytesOf("00:19:01:AB:CD:EF:01"), bytesOf("P1"), BtInfoRead::UnreadableAddress},
        {"a name cut before its closing quote", bytesOf("00:19:01:AB:CD:EF"), bytesOf("\"RX-PRI"),
         BtInfoRead::UnreadableName},
        {"a name that fills the read without an end", bytesOf("00:19:01:AB:CD:EF"), Bytes(64, 'N'),
         BtInfoRead::UnreadableName},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        ScriptedLink link(PortKind::Usb, clock);
        // Capturing the row by reference is fine here, because the link is destroyed at the end of
        // the same loop pass.
        link.responder = [&c](ByteView written) -> std::vector<Bytes> {
            switch (written.back()) {
            case 0x0E: return {c.address};
            case 'V': return {bytesOf("on")};
            case 0x80: return {c.name};
            default: return {};
            }
        };
        const BtInfo info = readBtInfo(link, clock);
        EXPECT_EQ(info.result, c.result) << c.what;
        EXPECT_EQ(btInfoUnreadable(info.result), c.result != BtInfoRead::Ok) << c.what;
        // After an unreadable address nothing more is asked.
        EXPECT_EQ(link.writes.size(), c.result == BtInfoRead::UnreadableAddress ? 1u : 3u) << c.what;
    }
}

TEST(Bluetooth, EachReplyWaitIsBounded)
{
    const Bytes address = bytesOf("001901ABCDEF");
    // Each wait gets up to 60 reads, while the keys go on counting across the whole exchange. With
    // no name, the address takes reads 1 and 2 and the mode reads 3 to 5, then 60 empty ones
    // follow: 65 in all. In the last row the address arrives on read 60, and read 61 is still made
    // to see the line go quiet. An "off" is an answer like any other, not a missing reply.
    struct Case {
        const char* what;
        std::map<int, Bytes> replies;
        BtInfoRead result;
        std::size_t writes;
        int reads;
    } cases[] = {
        {"no address", {}, BtInfoRead::NoAddressReply, 1, 60},
        {"no discoverable mode", {{1, address}}, BtInfoRead::NoDiscoverableReply, 2, 2 + 60},
        {"no name", {{1, address}, {4, bytesOf("off")}}, BtInfoRead::NoNameReply, 3, 5 + 60},
        {"the address on its last read", {{60, address}, {62, bytesOf("on")}, {64, bytesOf("N")}}, BtInfoRead::Ok, 3,
         65},
    };
    for (const auto& c : cases) {
        ScriptedLink link;
        link.replies = c.replies;
        ManualClock clock;
        const BtInfo info = readBtInfo(link, clock);
        EXPECT_EQ(info.result, c.result) << c.what;
        EXPECT_EQ(link.writes.size(), c.writes) << c.what;
        EXPECT_EQ(link.reads(), c.reads) << c.what;
    }
    ScriptedLink silent;
    ManualClock clock;
    EXPECT_EQ(readBtName(silent, clock).result, BtRead::NoReply);
    // Sixty reads have 59 pauses between them, 2950 ms in total. There is no pause after the last
    // read.
    EXPECT_EQ(clock.sleptMs(), 59u * 50);
}

// ---- Power save, code page, density, media ----------------------------------------------

TEST(DeviceCommands, PowerSave)
{
    // The last two bytes are the mode (00 off, 01 power off, 02 power save) and the minutes. The
    // third check uses 255 to show that the command passes the full byte on; the limit of 99
    // belongs to the text conversion tested next.
    EXPECT_EQ(toHex(powerSaveCommand(PowerSaveMode::PowerOff, 15), " "), "1D 53 50 01 0F");
    EXPECT_EQ(toHex(powerSaveCommand(PowerSaveMode::Off, 0), " "), "1D 53 50 00 00");
    EXPECT_EQ(toHex(powerSaveCommand(PowerSaveMode::PowerSave, 255), " "), "1D 53 50 02 FF");
}

TEST(DeviceCommands, PowerSaveMinutesOfTheEditsText)
{
    // "?" is what the edit shows after connecting; no text ever wraps around in the byte.
    const std::pair<const char*, int> cases[] = {{"15", 15}, {"0", 0}, {"99", 99}, {"?", 0}, {"", 0},
                                                 {"7x", 7},  {"300", 99}, {"-5", 0}, {"99999999999", 99}};
    for (const auto& [text, minutes] : cases) EXPECT_EQ(powerSaveMinutesFromText(text), minutes) << text;
}

TEST(DeviceCommands, CodePage)
{
    // The index is a position in the emulation's list, the code is what the printer receives. For
    // EscPos they are equal; for Epl the code is the index plus one. The Epl list has no
    // CP_KATAKANA, so CP_850 is index 2 in one list and 1 in the other, yet its code is 2 in both.
    // The rows without a code lie just outside the lists.
    struct Case {
        EmulationKind emulation;
        int index;
        std::optional<uint8_t> code;
        std::string_view name;
    } cases[] = {
        {EmulationKind::EscPos, 2, 2, "CP_850"},      {EmulationKind::Epl, 1, 2, "CP_850"},
        {EmulationKind::EscPos, 0, 0, "CP_437"},      {EmulationKind::Epl, 0, 1, "CP_437"},
        {EmulationKind::EscPos, 28, 28, "ISO_8859_1"}, {EmulationKind::Epl, 19, 20, "CP_1255"},
        {EmulationKind::EscPos, 1, 1, "CP_KATAKANA"}, {EmulationKind::EscPos, 29, std::nullopt, ""},
        {EmulationKind::Epl, 20, std::nullopt, ""},   {EmulationKind::EscPos, -1, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codePageCode(c.emulation, c.index), c.code) << c.index;
        // Rows without a code stop here, since their index must not reach the list: -1 cast to
        // size_t would become a huge position.
        if (!c.code) continue;
        EXPECT_EQ(codePageList(c.emulation)[static_cast<std::size_t>(c.index)], c.name);
        EXPECT_EQ(codePageIndexByName(c.emulation, c.name), c.index);
        EXPECT_EQ(codePageIndexByCode(c.emulation, *c.code), c.index);
    }
    EXPECT_EQ(toHex(codePageCommand(2), " "), "1C 45 50 02");
    EXPECT_EQ(toHex(codePageCommand(28), " "), "1C 45 50 1C");
    EXPECT_EQ(codePageList(EmulationKind::EscPos).size(), 29u);
    EXPECT_EQ(codePageList(EmulationKind::Epl).size(), 20u);
    EXPECT_FALSE(codePageIndexByName(EmulationKind::Epl, "CP_KATAKANA"));
    EXPECT_FALSE(codePageIndexByName(EmulationKind::EscPos, "cp_437"));
    // Epl codes start at 1, so 0 finds nothing, although it is CP_437 for EscPos.
    EXPECT_FALSE(codePageIndexByCode(EmulationKind::Epl, 0));
    EXPECT_TRUE(hasCodePages(EmulationKind::EscPos));
    EXPECT_TRUE(hasCodePages(EmulationKind::Epl));
    for (EmulationKind e : {EmulationKind::Cpcl, EmulationKind::Mpcl, EmulationKind::Zpl, EmulationKind::Dpl})
        EXPECT_FALSE(hasCodePages(e));
}

TEST(DeviceCommands, CodePageTestPrint)
{
    ScriptedLink link;
    printCodePage(link);
    ASSERT_EQ(link.writes.size(), 2u);
    // This is the ESC/POS command for centred text. It goes out as a write of its own, ahead of
    // the table.
    EXPECT_EQ(toHex(link.writes[0], " "), "1B 61 01");
    const Bytes expected = hex("0D 0A 0D 0A"
                               "20 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F 20 0D 0A 0D 0A"
                               "20 90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F 20 0D 0A 0D 0A"
                               "20 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF 20 0D 0A 0D 0A"
                               "20 B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF 20 0D 0A 0D 0A"
                               "20 C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF 20 0D 0A 0D 0A"
                               "20 D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF 20 0D 0A 0D 0A"
                               "20 E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF 20 0D 0A 0D 0A"
                               "20 F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF 20 0D 0A 0D 0A");
    // This guards the table typed above, not the printer code: 4 bytes of leading line ends plus 8
    // rows of 22, each row being a space, 16 characters, a space and two line ends, make 180.
    ASSERT_EQ(expected.size(), 180u);
    EXPECT_EQ(toHex(link.writes[1], " "), toHex(expected, " "));
    EXPECT_EQ(toHex(ByteView(link.writes[1]).last(8), " "), "FD FE FF 20 0D 0A 0D 0A");
}

TEST(DeviceCommands, Density)
{
    const char* const head = "1C 23 23 44 45 4E 53 49 54 59 ";
    for (int index = 0; index < 5; ++index) {
        const auto command = densityCommand(index);
        ASSERT_TRUE(command);
        // The level byte is the index plus one as a binary value, so index 0 ends in 01 and index
        // 4 in 05. The digit added here is hex text for that byte, not an ASCII digit in the
        // command.
        EXPECT_EQ(toHex(*command, " "), std::string(head) + "0" + std::to_string(index + 1));
    }
    EXPECT_EQ(kDensityNames[4], "DENSITY [+3]");
    EXPECT_FALSE(densityCommand(5));
    EXPECT_FALSE(densityCommand(-1));
}

TEST(DeviceCommands, MediaPerEmulation)
{
    using E = EmulationKind;
    using M = MediaMode;
    using S = SensorPosition;
    // An empty expected value means the emulation has no such command. The sensor only changes the
    // black mark commands, where 1C 4C is the lower and 1C 55 the upper one; a gap with the upper
    // sensor still gives 1C 47. Continuous paper has a different command in each of the four
    // emulations that support it.
    struct Case {
        E emulation;
        M mode;
        S sensor;
        std::optional<Bytes> expected;
    } cases[] = {
        {E::Cpcl, M::Gap, S::Lower, bytesOf("! U1 setvar \"media.sense_mode\" \"gap\"\r\n")},
        {E::Cpcl, M::BlackMark, S::Lower,
         bytesOf("! U1 setvar \"media.sense_mode\" \"bar\"\r\n! U1 setvar \"media.BM_sense_pos\" \"lower\"\r\n")},
        {E::Cpcl, M::BlackMark, S::Upper,
         bytesOf("! U1 setvar \"media.sense_mode\" \"bar\"\r\n! U1 setvar \"media.BM_sense_pos\" \"upper\"\r\n")},
        {E::Cpcl, M::Continuous, S::Lower, bytesOf("! U1 setvar \"media.type\" \"journal\"\r\n")},
        {E::Mpcl, M::Gap, S::Lower, hex("1C 47")},
        {E::Zpl, M::Gap, S::Upper, hex("1C 47")},
        {E::Epl, M::Gap, S::Lower, hex("1C 47")},
        {E::Mpcl, M::BlackMark, S::Lower, hex("1C 4C")},
        {E::Zpl, M::BlackMark, S::Upper, hex("1C 55")},
        {E::Epl, M::BlackMark, S::Upper, hex("1C 55")},
        {E::Mpcl, M::Continuous, S::Lower, hex("7B 2C 49 2C 42 2C 33 2C 30 2C 30 2C 30 7C 7D")},
        {E::Zpl, M::Continuous, S::Lower, hex("5E 4D 4E 5A")},
        {E::Epl, M::Continuous, S::Lower, hex("1C 4A")},
        {E::EscPos, M::Gap, S::Lower, std::nullopt},
        {E::EscPos, M::BlackMark, S::Upper, std::nullopt},
        {E::Dpl, M::Continuous, S::Lower, std::nullopt},
        {E::Dpl, M::Gap, S::Lower, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(emulationName(c.emulation)) + " mode " +
                                 std::to_string(static_cast<int>(c.mode)) + " sensor " +
                                 std::to_string(static_cast<int>(c.sensor));
        EXPECT_EQ(mediaCommand(c.emulation, c.mode, c.sensor), c.expected) << what;
        ScriptedLink link;
        const MediaSend r = sendMediaSetting(link, c.emulation, c.mode, c.sensor);
        if (c.expected) {
            EXPECT_EQ(r, MediaSend::Sent) << what;
            ASSERT_EQ(link.writes.size(), 1u) << what; // the two CPCL black mark lines go in one write
            EXPECT_EQ(link.writes[0], *c.expected) << what;
        } else {
            // An emulation without a media command gets its own result and no write, so the caller
            // can tell this apart from a setting that was sent.
            EXPECT_EQ(r, MediaSend::NotApplicable) << what;
            EXPECT_TRUE(link.writes.empty()) << what;
        }
    }
}

// ---- Texts -------------------------------------------------------------------------------

TEST(SettingsTexts, Confirmations)
{
    // The second argument of the power save text is the mode: mode 0 ignores the minutes, and an
    // unknown mode such as 3 gives an empty text. In the code page text the flag selects the list,
    // so index 1 is CP_KATAKANA without it and CP_850 with it. Index 29 is one past the longer
    // list and leaves the name empty instead of failing.
    struct Case {
        std::string got;
        std::string expected;
    } cases[] = {
        {powerSaveMessage(UiLanguage::English, 0, 9), "Printer does not support the power save mode."},
        {powerSaveMessage(UiLanguage::English, 1, 30), "The printer power will be off after 30 minute."},
        {powerSaveMessage(UiLanguage::English, 2, 5), "The printer goes into power save mode after 5 minute."},
        {powerSaveMessage(UiLanguage::Korean, 1, 30), "30분 후에 프린터 전원이 자동으로 끄집니다."},
        {powerSaveMessage(UiLanguage::Korean, 2, 15), "15분 후에 프린터가 자동으로 파워 절약 모드가 됩니다."},
        {powerSaveMessage(UiLanguage::English, 3, 5), ""},
        {codePageMessage(UiLanguage::English, false, 1), "Code Page changed to CP_KATAKANA."},
        {codePageMessage(UiLanguage::English, true, 1), "Code Page changed to CP_850."},
        {codePageMessage(UiLanguage::Korean, false, 2), "코드 페이지가 CP_850로 변경되었습니다."},
        {codePageMessage(UiLanguage::English, false, 29), "Code Page changed to ."},
        {densityMessage(UiLanguage::English, 0), "Printer Density changed to DENSITY [-1]."},
        {densityMessage(UiLanguage::Korean, 4), "프린터의 인쇄 농도가 DENSITY [+3]로 변경되었습니다."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
    // Texts given in English only stay English.
    EXPECT_EQ(kSevenBitsNoParity.in(UiLanguage::Korean), "Data Bits=7, Parity=NONE is not supported");
    EXPECT_EQ(kSevenBitsNoParityTitle.in(UiLanguage::Korean), "ERROR");
    // This text does have a Korean version, so it shows that the fallback to English above applies
    // only where no translation was given.
    EXPECT_EQ(kSettingsTimeout.in(UiLanguage::Korean), "Timeout 에러.\r\n프린터 응답이 없습니다.");
}
