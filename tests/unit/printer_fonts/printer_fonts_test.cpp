// The printer font manager's protocol: the CPCL and ZPL reply parsers, the commands, the
// reply collection on virtual time and the read and delete operations against a fake link.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "support/scripted_link.h"
#include "printer/printer_fonts.h"

namespace mst {
namespace {

using test::ScriptedLink;
using Fonts = std::vector<PrinterFontEntry>;

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// "Directory" followed by `count` fonts "F<i> 1" and the free memory 999.
std::string cpclReplyWithFonts(int count)
{
    // A font is a name followed by a size. The free memory is a number standing where the next
    // name would be, which is how the parser knows that the list is over.
    std::string r = "Directory\r\n";
    for (int i = 0; i < count; ++i) r += "F" + std::to_string(i) + " 1\r\n";
    return r + "999\r\n";
}

TEST(CpclFontList, Replies)
{
    // After the first word, words are collected into a name until one is a plain number, which
    // becomes the size. "A 12abc B x 3" thus gives the name "A 12abc B x" with size 3. A number
    // where a name should begin is the free memory and ends the list: in "Directory 12345 100 999"
    // it is 12345 and the rest is ignored.
    struct Case {
        const char* what;
        Bytes reply;
        FontReplyParse status;
        // CPCL lists carry no font numbers, so these entries have number 0. Names are joined with
        // one blank and cut to 19 characters. "ABCDEFGHIJKLMNOPQR STUV" would be cut right after
        // its blank, which is dropped, leaving 18.
        Fonts fonts;
        // Free memory first, then used memory, which is the sum of the listed sizes: 12000 + 5000
        // = 17000. Without a free figure both stay empty, even when sizes were read.
        FontMemory memory;
    } cases[] = {
        {"two fonts and the free memory", bytesOf("Directory\r\nGOTHIC.FNT 12000\r\nMYFONT 5000\r\n2000000\r\n"),
         FontReplyParse::Valid, {{0, "GOTHIC.FNT", 12000}, {0, "MYFONT", 5000}}, {2000000, 17000}},
        {"one character before Directory", bytesOf("! Directory A 1 500"), FontReplyParse::Valid, {{0, "A", 1}},
         {500, 1}},
        {"another first word", bytesOf("Fonts Directory A 1 500"), FontReplyParse::InvalidSyntax, {}, {}},
        {"two characters before Directory", bytesOf("!! Directory A 1 500"), FontReplyParse::InvalidSyntax, {}, {}},
        {"Directory only begins the token", bytesOf("Directory: A 1 500"), FontReplyParse::Valid, {{0, "A", 1}},
         {500, 1}},
        {"Director", bytesOf("Director A 1 500"), FontReplyParse::InvalidSyntax, {}, {}},
        {"a name of digits is the free memory", bytesOf("Directory 12345 100 999"), FontReplyParse::Valid, {},
         {12345, 0}},
        {"a name without a size ends the list", bytesOf("Directory FONT1 100 FONT2"), FontReplyParse::Valid,
         {{0, "FONT1", 100}}, {}},
        {"no free figure", bytesOf("Directory\nA 10\nB 20\n"), FontReplyParse::Valid, {{0, "A", 10}, {0, "B", 20}}, {}},
        {"Directory alone", bytesOf("Directory"), FontReplyParse::Valid, {}, {}},
        {"names keep 19 characters", bytesOf("Directory ABCDEFGHIJKLMNOPQRSTUVWXYZ 7 0"), FontReplyParse::Valid,
         {{0, "ABCDEFGHIJKLMNOPQRS", 7}}, {0, 7}},
        {"names with blanks", bytesOf("Directory\r\nSample Font 5000\r\nA B  C 7\r\nGOTHIC.FNT 12000\r\n99\r\n"),
         FontReplyParse::Valid, {{0, "Sample Font", 5000}, {0, "A B C", 7}, {0, "GOTHIC.FNT", 12000}}, {99, 17007}},
        {"a joined name keeps 19 characters", bytesOf("Directory Very Long Font Name Here 8 0"),
         FontReplyParse::Valid, {{0, "Very Long Font Name", 8}}, {0, 8}},
        {"a joined name is not cut after a blank", bytesOf("Directory ABCDEFGHIJKLMNOPQR STUV 8 0"),
         FontReplyParse::Valid, {{0, "ABCDEFGHIJKLMNOPQR", 8}}, {0, 8}},
        {"a size that is no number joins the name", bytesOf("Directory A 12abc B x 3"), FontReplyParse::Valid,
         {{0, "A 12abc B x", 3}}, {}},
        {"a zero byte ends the reply", cat({bytesOf("Directory A 1"), Bytes{0}, bytesOf(" B 2 9")}),
         FontReplyParse::Valid, {{0, "A", 1}}, {}},
        {"blank runs and CR LF", bytesOf("  Directory  \r\n\r\n  A   5 \r\n 77 "), FontReplyParse::Valid, {{0, "A", 5}},
         {77, 5}},
        {"empty", {}, FontReplyParse::InvalidSyntax, {}, {}},
        {"one character only", bytesOf("D"), FontReplyParse::InvalidSyntax, {}, {}},
    };
    for (const auto& c : cases) {
        const PrinterFontList list = parseCpclFontList(c.reply);
        EXPECT_EQ(list.status, c.status) << c.what;
        EXPECT_EQ(list.fonts, c.fonts) << c.what;
        EXPECT_EQ(list.memory, c.memory) << c.what;
    }
}

TEST(CpclFontList, HundredEntriesAtMost)
{
    // 100 fonts: the table is full before the free figure is read, so it is not taken.
    PrinterFontList list = parseCpclFontList(bytesOf(cpclReplyWithFonts(100)));
    // Stops here on a wrong count, since fonts[99] is read next.
    ASSERT_EQ(list.fonts.size(), 100u);
    EXPECT_EQ(list.fonts[99], (PrinterFontEntry{0, "F99", 1}));
    EXPECT_EQ(list.memory, FontMemory{});
    // 99 fonts fit with the figure ("F0 1\r\n" ... : 11 + 6 * 10 + 7 * 89 + 5 = 699 bytes).
    list = parseCpclFontList(bytesOf(cpclReplyWithFonts(99)));
    EXPECT_EQ(list.fonts.size(), 99u);
    EXPECT_EQ(list.memory, (FontMemory{999, 99}));
    // This reply has 946 bytes, well under the 2047-byte limit, so it is the limit of 100 entries
    // that cuts it.
    list = parseCpclFontList(bytesOf(cpclReplyWithFonts(130)));
    EXPECT_EQ(list.fonts.size(), 100u);
}

TEST(CpclFontList, CutAt2047Bytes)
{
    // 2040 bytes, then a ten-digit figure: only its first seven digits are inside the limit.
    const std::string head = "Directory A 5 " + repeat(' ', 2040 - 14);
    const PrinterFontList list = parseCpclFontList(bytesOf(head + "1234567890"));
    EXPECT_EQ(list.fonts, (Fonts{{0, "A", 5}}));
    EXPECT_EQ(list.memory, (FontMemory{1234567, 5}));
}

// Pieces are split at '|' and line feeds, and short ones such as "12" are ignored. In a record the
// first field is the free memory and the second the used; a later even field replaces the used
// figure. "100,1,2,3" thus gives 100 free and 3 used, while "100,1,2" keeps 1.
TEST(ZplMemory, Replies)
{
    struct Case {
        const char* what;
        std::string reply;
        FontReplyParse status;
        // Either figure may be missing in a valid reply. "{W,0,M,F}" is Valid with both empty, so
        // a valid status does not promise numbers.
        FontMemory memory;
    } cases[] = {
        {"free and used", "{W,0,M,F|3000000,120000}", FontReplyParse::Valid, {3000000, 120000}},
        {"odd positions are not examined", "{-W-0-M-F|5000,10}", FontReplyParse::Valid, {5000, 10}},
        {"the echo with its GS byte first", "\x1D{W,0,M,F}|5000,10", FontReplyParse::InvalidSyntax, {}},
        {"the last record counts", "{W,0,M,F|1,2|3000000,120000}", FontReplyParse::Valid, {3000000, 120000}},
        {"short pieces are not records", "{W,0,M,F|3000000,120000|12}", FontReplyParse::Valid, {3000000, 120000}},
        {"line feeds separate too", "{W,0,M,F\n3000000,120000\n", FontReplyParse::Valid, {3000000, 120000}},
        {"free only", "{W,0,M,F|3000000}", FontReplyParse::Valid, {3000000, std::nullopt}},
        {"used is the last even field", "{W,0,M,F|100,1,2,3}", FontReplyParse::Valid, {100, 3}},
        {"three fields", "{W,0,M,F|100,1,2}", FontReplyParse::Valid, {100, 1}},
        {"no record", "{W,0,M,F}", FontReplyParse::Valid, {}},
        {"empty fields are skipped", "{W,0,M,F|,,700,,80}", FontReplyParse::Valid, {700, 80}},
        {"wrong letter", "{W,0,M,X|3000000,120000}", FontReplyParse::InvalidSyntax, {}},
        {"the list echo", "{W,0,H,Z|1,A,100}", FontReplyParse::InvalidSyntax, {}},
        {"not 0", "{W,1,M,F|3000000,120000}", FontReplyParse::InvalidSyntax, {}},
        {"too short", "{W,0,M,", FontReplyParse::InvalidSyntax, {}},
        {"empty", "", FontReplyParse::InvalidSyntax, {}},
    };
    for (const auto& c : cases) {
        const ZplMemoryReply r = parseZplMemory(bytesOf(c.reply));
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.memory, c.memory) << c.what;
    }
}

TEST(ZplFontList, Replies)
{
    // 58 letters make the record "3," + name + "," 61 characters long. Two digits of the size fit
    // within 63, so 123456 becomes 12. The name is cut to 19 characters only after the record has
    // been split.
    const std::string longName = repeat('N', 58);
    struct Case {
        const char* what;
        std::string reply;
        FontReplyParse status;
        // The first field is the number, the second the name and the third the size; a missing
        // size is 0. With six fields the second group overwrites name and size but not the number:
        // "1,A,10,2,B,20" gives font 1, "B", 20.
        Fonts fonts;
    } cases[] = {
        {"two fonts", "{W,0,H,Z|1,GOTHIC,12000|2,MYFONT,5000}", FontReplyParse::Valid,
         {{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}}},
        {"short pieces are skipped; five characters are a record", "{W,0,H,Z|1,A,5|x|2,B,60}",
         FontReplyParse::Valid, {{1, "A", 5}, {2, "B", 60}}},
        {"line feeds separate records", "{W,0,H,Z\n4,C,700\r\n", FontReplyParse::Valid, {{4, "C", 700}}},
        {"six fields: the second group replaces name and size", "{W,0,H,Z|1,A,10,2,B,20}", FontReplyParse::Valid,
         {{1, "B", 20}}},
        {"two fields", "{W,0,H,Z|7,NAMEONLY\n", FontReplyParse::Valid, {{7, "NAMEONLY", 0}}},
        {"names keep 19 characters", "{W,0,H,Z|3,ABCDEFGHIJKLMNOPQRSTUVWXYZ,9}", FontReplyParse::Valid,
         {{3, "ABCDEFGHIJKLMNOPQRS", 9}}},
        {"records keep 63 characters", "{W,0,H,Z|3," + longName + ",123456}", FontReplyParse::Valid,
         {{3, repeat('N', 19), 12}}},
        {"no fonts", "{W,0,H,Z}", FontReplyParse::Valid, {}},
        {"memory echo", "{W,0,M,F|1,A,5}", FontReplyParse::InvalidSyntax, {}},
        {"CPCL reply", "Directory A 1 500", FontReplyParse::InvalidSyntax, {}},
    };
    for (const auto& c : cases) {
        const PrinterFontList list = parseZplFontList(bytesOf(c.reply));
        EXPECT_EQ(list.status, c.status) << c.what;
        EXPECT_EQ(list.fonts, c.fonts) << c.what;
        // The list reply carries no memory figures. They come from a separate ZPL request, so the
        // parser must leave them empty.
        EXPECT_EQ(list.memory, FontMemory{}) << c.what;
    }
}

TEST(ZplFontList, HundredEntriesAndTheCutAt2047Bytes)
{
    std::string reply = "{W,0,H,Z";
    // 120 records make 1101 bytes, so here too the entry limit acts and not the byte limit. The
    // first 100 are kept.
    for (int i = 1; i <= 120; ++i) reply += "|" + std::to_string(i) + ",F,100";
    reply += "}";
    PrinterFontList list = parseZplFontList(bytesOf(reply));
    ASSERT_EQ(list.fonts.size(), 100u);
    EXPECT_EQ(list.fonts.front(), (PrinterFontEntry{1, "F", 100}));
    EXPECT_EQ(list.fonts.back(), (PrinterFontEntry{100, "F", 100}));

    // A record that straddles byte 2047 keeps what lies before it.
    const std::string pad = "{W,0,H,Z|" + repeat('-', 2047 - 9 - 1 - 8) + "|";
    ASSERT_EQ(pad.size(), 2039u);
    list = parseZplFontList(bytesOf(pad + "5,AB,12345678"));
    ASSERT_EQ(list.fonts.size(), 2u); // the dashes are a record of their own
    EXPECT_EQ(list.fonts[1], (PrinterFontEntry{5, "AB", 123}));
}

TEST(FontCommands, Bytes)
{
    EXPECT_EQ(cpclFontListCommand(), (Bytes{0x1D, '{', 'W', ',', '0', ',', 'H', ',', 'F', '}'}));
    EXPECT_EQ(zplMemoryCommand(), (Bytes{0x1D, '{', 'W', ',', '0', ',', 'M', ',', 'F', '}'}));
    EXPECT_EQ(zplFontListCommand(), (Bytes{0x1D, '{', 'W', ',', '0', ',', 'H', ',', 'Z', '}'}));
    EXPECT_EQ(zplDeleteCommand(2), (Bytes{0x1D, '{', 'W', ',', '2', ',', 'C', ',', 'F', '}'}));
    // The number is written in decimal without padding, so a two-digit font makes the command one
    // byte longer.
    EXPECT_EQ(zplDeleteCommand(17), (Bytes{0x1D, '{', 'W', ',', '1', '7', ',', 'C', ',', 'F', '}'}));
    EXPECT_EQ(cpclDeleteCommand("GOTHIC.FNT"),
              (Bytes{'!', ' ', 'U', '1', ' ', 'D', 'E', 'L', ' ', 'G', 'O', 'T', 'H', 'I', 'C', '.', 'F', 'N', 'T', '\r', '\n'}));
    // The name goes into the command line unquoted. A line break in it would end the command and
    // start another, so control characters are refused, as are empty names and blanks at either
    // end.
    for (const char* bad : {"", " A", "A ", " ", "A\r\n! U1 setvar", "A\tB", "\x7F", "A\nB"})
        EXPECT_FALSE(cpclDeleteCommand(bad)) << bad;
    EXPECT_EQ(cpclDeleteCommand("Sample Font"), bytesOf("! U1 DEL Sample Font\r\n")) << "a listed name with a blank";
    // The bytes are UTF-8 text. Where char is signed they are negative, so a plain comparison with
    // the blank would take them for control characters.
    EXPECT_TRUE(cpclDeleteCommand("\xED\x8F\xB0\xED\x8A\xB8")) << "bytes above 0x7F are name characters";

    EXPECT_EQ(printerFontLine({1, "GOTHIC", 12000}), "  1           GOTHIC      12000");
    // A name of 19 characters, the longest that the parsers store, is shown whole.
    EXPECT_EQ(printerFontLine({0, "ABCDEFGHIJKLMNOPQRS", 7}), "  0 ABCDEFGHIJKLMNOPQRS          7");
}

TEST(FontCommands, ReadCapacityPerTransport)
{
    // USB reads 64 bytes and serial 256 in these rows, whatever is asked. On TCP the request
    // decides: 256 for the CPCL list and 64 for both ZPL requests.
    struct Case {
        PortKind kind;
        FontRequest request;
        std::size_t capacity;
    } cases[] = {
        {PortKind::Serial, FontRequest::CpclList, 256}, {PortKind::Serial, FontRequest::ZplList, 256},
        {PortKind::Usb, FontRequest::CpclList, 64},     {PortKind::Usb, FontRequest::ZplMemory, 64},
        {PortKind::Tcp, FontRequest::CpclList, 256},    {PortKind::Tcp, FontRequest::ZplMemory, 64},
        {PortKind::Tcp, FontRequest::ZplList, 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fontReplySchedule(c.kind, c.request).readSize, c.capacity) << static_cast<int>(c.kind);
}

TEST(FontReplyCollection, PollsOnVirtualTime)
{
    // Two limits apply in turn. Until the first byte arrives, 41 empty polls end the wait with
    // NoResponse. After that, 21 empty polls in a row end it with Complete, and new data starts
    // that count again: the last piece at read 30 gives 30 + 21 = 51 reads.
    struct Case {
        const char* what;
        std::map<int, Bytes> byRead;
        FontReplyWait status;
        std::string bytes;
        int reads;
    } cases[] = {
        {"nothing: 41 polls", {}, FontReplyWait::NoResponse, "", 41},
        {"first data on the last poll", {{41, bytesOf("A")}}, FontReplyWait::Complete, "A", 62},
        {"too late", {{42, bytesOf("A")}}, FontReplyWait::NoResponse, "", 41},
        {"data at once, then 21 empty polls", {{1, bytesOf("AB")}}, FontReplyWait::Complete, "AB", 22},
        {"pieces 20 empty polls apart are joined", {{1, bytesOf("A")}, {22, bytesOf("B")}}, FontReplyWait::Complete,
         "AB", 43},
        {"a piece after 21 empty polls is not read", {{1, bytesOf("A")}, {23, bytesOf("B")}},
         FontReplyWait::Complete, "A", 22},
        {"silence resets with each piece", {{3, bytesOf("x")}, {10, bytesOf("y")}, {30, bytesOf("z")}},
         FontReplyWait::Complete, "xyz", 51},
    };
    for (const auto& c : cases) {
        ScriptedLink link(PortKind::Serial);
        link.replies = c.byRead;
        ManualClock clock;
        const CollectedFontReply r = collectFontReply(link, clock, fontReplyScheduleWithReads(256));
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(textOf(r.bytes), c.bytes) << c.what;
        EXPECT_EQ(link.reads(), c.reads) << c.what;
        // A wait of 100 ms belongs to every read, the last one included, so 41 reads take 4100 ms.
        EXPECT_EQ(clock.sleptMs(), 100u * static_cast<unsigned>(c.reads)) << c.what;
    }
}

TEST(FontReplyCollection, AReplyIsCutAtItsStatedSizeAndCollectionEndsThere)
{
    // 12 reads' worth: the first 2047 bytes are the reply, nothing more is waited for.
    ScriptedLink link(PortKind::Serial);
    // Each read is filled with its own letter, 'b' for the first and 'i' for the eighth, so a kept
    // byte shows which read it came from.
    for (int i = 1; i <= 12; ++i) link.replies[i] = Bytes(256, static_cast<uint8_t>('a' + i));
    ManualClock clock;
    const CollectedFontReply r = collectFontReply(link, clock, fontReplyScheduleWithReads(256));
    EXPECT_EQ(r.status, FontReplyWait::Complete);
    ASSERT_EQ(r.bytes.size(), 2047u);
    EXPECT_EQ(r.bytes[0], 'b');
    // Seven reads give 1792 bytes, so 255 of the eighth read's 256 are kept.
    EXPECT_EQ(r.bytes[2046], 'i'); // the eighth read's last kept byte
    EXPECT_EQ(link.reads(), 8);
    for (std::size_t c : link.readSizes) EXPECT_EQ(c, 256u);
}

TEST(FontReplyCollection, APrinterThatNeverFallsSilentIsHeldNoLongerThanItsReply)
{
    ScriptedLink link(PortKind::Serial);
    // No poll is ever empty here, so silence cannot end the collection; the size limit has to. 31
    // reads give 1984 bytes and the 32nd passes 2047.
    link.flood = Bytes(64, 'x');
    ManualClock clock;
    const CollectedFontReply r = collectFontReply(link, clock, fontReplyScheduleWithReads(64));
    EXPECT_EQ(r.status, FontReplyWait::Complete);
    EXPECT_EQ(r.bytes.size(), 2047u);
    EXPECT_EQ(link.reads(), 32);
    EXPECT_EQ(clock.sleptMs(), 32u * 100);

    // The ZPL list: a reply that never ends still parses as far as it came.
    ScriptedLink zpl(PortKind::Tcp);
    Bytes list = bytesOf("{W,0,H,Z|1,GOTHIC,12000|");
    // The list grows past the 2047-byte cut, yet its 100th record ends at byte 1099. The parser's
    // table is therefore full before the cut matters.
    for (int i = 2; list.size() < 3000; ++i) {
        const std::string record = std::to_string(i) + ",F" + std::to_string(i) + ",100|";
        list.insert(list.end(), record.begin(), record.end());
    }
    // The memory request needs a valid answer, or the read would stop before it asks for the list.
    zpl.replyTo[zplMemoryCommand()] = bytesOf("{W,0,M,F|3000000,120000}");
    zpl.replyTo[zplFontListCommand()] = list;
    const PrinterFontRead read = readPrinterFonts(zpl, clock, EmulationKind::Zpl);
    EXPECT_EQ(read.status, FontRead::Ok);
    EXPECT_EQ(read.fonts.front(), (PrinterFontEntry{1, "GOTHIC", 12000}));
    EXPECT_EQ(read.fonts.size(), kMaxPrinterFonts);
}

TEST(PrinterFontRead, Cpcl)
{
    ScriptedLink link(PortKind::Usb);
    // The reply becomes readable once this exact command has been written, so a wrong command
    // would end in NoResponse.
    link.replyTo[cpclFontListCommand()] = bytesOf("Directory\r\nGOTHIC.FNT 12000\r\nMYFONT 5000\r\n2000000\r\n");
    ManualClock clock;
    const PrinterFontRead r = readPrinterFonts(link, clock, EmulationKind::Cpcl);
    EXPECT_EQ(r.status, FontRead::Ok);
    EXPECT_EQ(r.fonts, (Fonts{{0, "GOTHIC.FNT", 12000}, {0, "MYFONT", 5000}}));
    EXPECT_EQ(r.memory, (FontMemory{2000000, 17000}));
    // One request is enough for CPCL, since fonts and free memory come in the same reply.
    EXPECT_EQ(link.writes, (std::vector<Bytes>{cpclFontListCommand()}));
    // 51 bytes in 64-byte reads: one read of data, then 21 quiet polls.
    EXPECT_EQ(link.reads(), 22);
    EXPECT_EQ(link.readSizes.front(), 64u);
}

TEST(PrinterFontRead, ZplAsksForMemoryThenTheList)
{
    ScriptedLink link(PortKind::Tcp);
    link.replyTo[zplMemoryCommand()] = bytesOf("{W,0,M,F|3000000,120000}");
    link.replyTo[zplFontListCommand()] = bytesOf("{W,0,H,Z|1,GOTHIC,12000|2,MYFONT,5000}");
    ManualClock clock;
    const PrinterFontRead r = readPrinterFonts(link, clock, EmulationKind::Zpl);
    EXPECT_EQ(r.status, FontRead::Ok);
    EXPECT_EQ(r.fonts, (Fonts{{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}}));
    EXPECT_EQ(r.memory, (FontMemory{3000000, 120000}));
    // The order matters: the memory reply is checked first, and the list is not requested if that
    // reply is wrong.
    EXPECT_EQ(link.writes, (std::vector<Bytes>{zplMemoryCommand(), zplFontListCommand()}));
    for (std::size_t c : link.readSizes) EXPECT_EQ(c, 64u);
}

TEST(PrinterFontRead, Failures)
{
    // A failure ends the operation at the step where it happens and later commands are not sent.
    // What was learned before it is kept: when the list fails, the result still holds the figures
    // 300 and 200 from the memory reply.
    struct Case {
        const char* what;
        EmulationKind emulation;
        std::map<Bytes, Bytes> replies;
        std::optional<int> refuseFromWrite;
        FontRead status;
        // Counts attempts, refused ones included. A refused first write therefore counts 1, while
        // an unsupported emulation counts 0 because nothing is tried.
        std::size_t writes;
        FontMemory memory;
    } cases[] = {
        {"CPCL send fails", EmulationKind::Cpcl, {}, 1, FontRead::SendFailed, 1, {}},
        {"CPCL silent", EmulationKind::Cpcl, {}, std::nullopt, FontRead::NoResponse, 1, {}},
        {"CPCL wrong start", EmulationKind::Cpcl, {{cpclFontListCommand(), bytesOf("Files A 1 2")}}, std::nullopt,
         FontRead::InvalidSyntax, 1, {}},
        {"ZPL memory reply wrong: no list request", EmulationKind::Zpl,
         {{zplMemoryCommand(), bytesOf("{W,0,H,Z|1,A,2}")}}, std::nullopt, FontRead::InvalidSyntax, 1, {}},
        {"ZPL list unanswered keeps the memory figures", EmulationKind::Zpl,
         {{zplMemoryCommand(), bytesOf("{W,0,M,F|300,200}")}}, std::nullopt, FontRead::NoResponse, 2, {300, 200}},
        {"ZPL memory reply without figures, list unanswered", EmulationKind::Zpl,
         {{zplMemoryCommand(), bytesOf("{W,0,M,F}")}}, std::nullopt, FontRead::NoResponse, 2, {}},
        {"ZPL list request refused", EmulationKind::Zpl, {{zplMemoryCommand(), bytesOf("{W,0,M,F|300,200}")}}, 2,
         FontRead::SendFailed, 2, {300, 200}},
        {"ZPL list with the wrong echo", EmulationKind::Zpl,
         {{zplMemoryCommand(), bytesOf("{W,0,M,F|300,200}")}, {zplFontListCommand(), bytesOf("{W,0,M,F|1,A,2}")}},
         std::nullopt, FontRead::InvalidSyntax, 2, {300, 200}},
        {"ESC/POS has no font commands", EmulationKind::EscPos, {}, std::nullopt, FontRead::NotSupported, 0, {}},
        {"EPL has no font commands", EmulationKind::Epl, {}, std::nullopt, FontRead::NotSupported, 0, {}},
    };
    for (const auto& c : cases) {
        ScriptedLink link(PortKind::Serial);
        link.replyTo = c.replies;
        link.refuseFromWrite = c.refuseFromWrite;
        ManualClock clock;
        const PrinterFontRead r = readPrinterFonts(link, clock, c.emulation);
        EXPECT_EQ(r.status, c.status) << c.what;
        // A failed read never hands out a partial list.
        EXPECT_TRUE(r.fonts.empty()) << c.what;
        EXPECT_EQ(link.writes.size(), c.writes) << c.what;
        EXPECT_EQ(r.memory, c.memory) << c.what;
        // The window shows the memory figures exactly when the memory reply was read.
        EXPECT_EQ(r.memoryAnswered, c.emulation == EmulationKind::Zpl && c.writes == 2) << c.what;
        // The window shows the memory figures exactly when the memory reply was read.
        EXPECT_EQ(r.memoryAnswered, c.emulation == EmulationKind::Zpl && c.writes == 2) << c.what;
    }
}

TEST(PrinterFontDelete, ByNameOrNumber)
{
    // The entry has both a name and a number, so the written bytes show which of them was used:
    // the name for CPCL, the number for ZPL.
    const PrinterFontEntry second{2, "MYFONT", 5000};
    struct Case {
        const char* what;
        EmulationKind emulation;
        PrinterFontEntry entry;
        std::optional<int> refuseFromWrite;
        FontDelete status;
        // A refused write is recorded as well. InvalidName and NotSupported must leave this empty,
        // as both are decided before anything reaches the link.
        std::vector<Bytes> writes;
    } cases[] = {
        {"CPCL by name", EmulationKind::Cpcl, second, std::nullopt, FontDelete::Sent, {bytesOf("! U1 DEL MYFONT\r\n")}},
        {"ZPL by number", EmulationKind::Zpl, second, std::nullopt, FontDelete::Sent,
         {{0x1D, '{', 'W', ',', '2', ',', 'C', ',', 'F', '}'}}},
        {"refused write", EmulationKind::Zpl, second, 1, FontDelete::SendFailed,
         {{0x1D, '{', 'W', ',', '2', ',', 'C', ',', 'F', '}'}}},
        {"a name that would change the command", EmulationKind::Cpcl, {0, "X\r\n! U1 setvar", 1}, std::nullopt,
         FontDelete::InvalidName, {}},
        {"ESC/POS", EmulationKind::EscPos, second, std::nullopt, FontDelete::NotSupported, {}},
    };
    for (const auto& c : cases) {
        ScriptedLink link(PortKind::Serial);
        link.refuseFromWrite = c.refuseFromWrite;
        EXPECT_EQ(deletePrinterFont(link, c.emulation, c.entry), c.status) << c.what;
        EXPECT_EQ(link.writes, c.writes) << c.what;
        // Sent means that the link accepted the command, not that the printer removed the font.
        // Reading the list again is the way to find out.
        EXPECT_EQ(link.reads(), 0) << c.what << ": a delete reads no reply";
    }
}

} // namespace
} // namespace mst
