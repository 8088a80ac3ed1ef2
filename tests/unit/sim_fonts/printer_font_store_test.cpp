// The printer's font storage against hand-built frames: the replies of each emulation, the
// deletes, the downloads whole and in pieces, and every way a frame can depart from the
// protocol.
#include <gtest/gtest.h>

#include "sim/printer_font_store.h"

namespace mst::sim {
namespace {

using Fonts = std::vector<StoredFont>;

// 2,017,000 bytes of flash with 17,000 used: free 2,000,000.
PrinterFontStore twoFonts() { return PrinterFontStore(2'017'000, {{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}}); }

// Font 3 "Gothic", 300 font bytes to flash: N = 332 = 0x014C.
Bytes gothicHead(char target = 'F')
{
    // A 14-byte text header, then a 32-byte binary header starting at offset 14. The binary part
    // has the font number at 16, the zero-padded name at 18 to 33, N at 38 (4C 01 00 00,
    // little-endian 332) and its own size, 32, at 42. DownloadsThatAreNotStored patches bytes by
    // these offsets, so a change of layout here has to be carried over to its table.
    return {0x1D, '{', 'W', ',', '3', ',', 'A', ',', static_cast<uint8_t>(target), ',', '3', '3', '2', ',',
            0x04, 0x20, 0x03, 0x00, 'G', 'o', 't', 'h', 'i', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0x00, 0x01, 0x00, 0x00, 0x4C, 0x01, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00};
}

Bytes gothicStream(char target = 'F')
{
    Bytes s = gothicHead(target);
    // The product wraps at 256, so the data runs through many byte values, the closing brace among
    // them: at i = 91, 637 mod 256 is 125, which is '}'. A reader that searched for the brace
    // instead of counting N would stop there.
    for (int i = 0; i < 300; ++i) s.push_back(static_cast<uint8_t>(i * 7));
    // The brace lies outside N: 332 covers the 32-byte binary header and the 300 font bytes only.
    s.push_back('}');
    return s; // 46 + 300 + 1 = 347 bytes
}

// A command of another emulation, or one that is no font command, comes back as Unknown with
// nothing used and no problem set, so its bytes stay with the caller. Only a command the reader
// understood is taken, 10 bytes for each query here.
TEST(FontStore, RepliesPerEmulation)
{
    struct Case {
        const char* what;
        EmulationKind emulation;
        // The literal "\x1C" "EC" in the table is split because E and C are hex digits and would
        // otherwise be read as part of the escape.
        std::string command;
        FontFeedStatus status;
        std::size_t used;
        std::string reply;
    } cases[] = {
        {"CPCL list", EmulationKind::Cpcl, "\x1D{W,0,H,F}", FontFeedStatus::Answered, 10,
         "Directory\r\nGOTHIC 12000\r\nMYFONT 5000\r\n2000000\r\n"},
        {"ZPL memory", EmulationKind::Zpl, "\x1D{W,0,M,F}", FontFeedStatus::Answered, 10, "{W,0,M,F|2000000,17000}"},
        {"ZPL list", EmulationKind::Zpl, "\x1D{W,0,H,Z}", FontFeedStatus::Answered, 10,
         "{W,0,H,Z|1,GOTHIC,12000|2,MYFONT,5000}"},
        {"only the command is taken", EmulationKind::Zpl, "\x1D{W,0,M,F}\x1C" "EC", FontFeedStatus::Answered, 10,
         "{W,0,M,F|2000000,17000}"},
        {"ZPL memory on a CPCL printer", EmulationKind::Cpcl, "\x1D{W,0,M,F}", FontFeedStatus::Unknown, 0, ""},
        {"ZPL list on a CPCL printer", EmulationKind::Cpcl, "\x1D{W,0,H,Z}", FontFeedStatus::Unknown, 0, ""},
        {"CPCL list on a ZPL printer", EmulationKind::Zpl, "\x1D{W,0,H,F}", FontFeedStatus::Unknown, 0, ""},
        {"CPCL delete on a ZPL printer", EmulationKind::Zpl, "! U1 DEL GOTHIC\r\n", FontFeedStatus::Unknown, 0, ""},
        {"ESC/POS knows no font command", EmulationKind::EscPos, "\x1D{W,0,H,F}", FontFeedStatus::Unknown, 0, ""},
        {"EPL knows no font command", EmulationKind::Epl, "\x1D{W,0,M,F}", FontFeedStatus::Unknown, 0, ""},
        {"another GS command", EmulationKind::Cpcl, "\x1DIC", FontFeedStatus::Unknown, 0, ""},
        {"another U1 command", EmulationKind::Cpcl, "! U1 setvar \"a\" \"b\"\r\n", FontFeedStatus::Unknown, 0, ""},
        {"an unknown letter", EmulationKind::Zpl, "\x1D{W,0,Q,F}", FontFeedStatus::Unknown, 0, ""},
    };
    for (const auto& c : cases) {
        PrinterFontStore store = twoFonts();
        FontCommandReader reader;
        const FontFeed f = reader.feed(bytesOf(c.command), c.emulation, store);
        EXPECT_EQ(f.status, c.status) << c.what;
        EXPECT_EQ(f.used, c.used) << c.what;
        EXPECT_EQ(f.problem, FontProblem::None) << c.what;
        if (c.reply.empty()) {
            EXPECT_TRUE(f.replies.empty()) << c.what;
        } else {
            ASSERT_EQ(f.replies.size(), 1u) << c.what;
            EXPECT_EQ(textOf(f.replies[0]), c.reply) << c.what;
        }
    }
}

// A cut command must take nothing and leave no trace in the reader: the same reader gets ever
// longer prefixes, each from the first byte again, so a byte it had kept would be counted twice.
// The last row is only the text header of a download, which must be whole before any of it is
// used.
TEST(FontStore, EveryPrefixOfACommandNeedsMore)
{
    struct Case {
        EmulationKind emulation;
        Bytes command;
    } cases[] = {
        {EmulationKind::Cpcl, bytesOf("\x1D{W,0,H,F}")},  {EmulationKind::Zpl, bytesOf("\x1D{W,0,M,F}")},
        {EmulationKind::Zpl, bytesOf("\x1D{W,0,H,Z}")},   {EmulationKind::Zpl, bytesOf("\x1D{W,12,C,F}")},
        {EmulationKind::Cpcl, bytesOf("! U1 DEL A\r\n")}, {EmulationKind::Cpcl, bytesOf("\x1D{W,3,A,F,332,")},
    };
    for (const auto& c : cases) {
        PrinterFontStore store = twoFonts();
        FontCommandReader reader;
        for (std::size_t n = 1; n < c.command.size(); ++n) {
            const FontFeed f = reader.feed(ByteView(c.command).first(n), c.emulation, store);
            EXPECT_EQ(f.status, FontFeedStatus::NeedMore) << textOf(c.command) << " cut at " << n;
            EXPECT_EQ(f.used, 0u);
        }
    }
}

// A delete that finds no font is still Applied and sends no reply, so the status cannot tell a hit
// from a miss; only the fonts that are left can. The name has to match in full: MYFON does not
// remove MYFONT.
TEST(FontStore, DeletesByNameOrNumber)
{
    struct Case {
        const char* what;
        EmulationKind emulation;
        std::string command;
        Fonts left;
    } cases[] = {
        {"CPCL by name", EmulationKind::Cpcl, "! U1 DEL MYFONT\r\n", {{1, "GOTHIC", 12000}}},
        {"ZPL by number", EmulationKind::Zpl, "\x1D{W,1,C,F}", {{2, "MYFONT", 5000}}},
        {"no such name", EmulationKind::Cpcl, "! U1 DEL NOFONT\r\n", {{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}}},
        {"names are matched whole", EmulationKind::Cpcl, "! U1 DEL MYFON\r\n",
         {{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}}},
        {"no such number", EmulationKind::Zpl, "\x1D{W,7,C,F}", {{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}}},
    };
    for (const auto& c : cases) {
        PrinterFontStore store = twoFonts();
        FontCommandReader reader;
        const Bytes command = bytesOf(c.command);
        const FontFeed f = reader.feed(command, c.emulation, store);
        EXPECT_EQ(f.status, FontFeedStatus::Applied) << c.what;
        EXPECT_EQ(f.used, command.size()) << c.what;
        EXPECT_TRUE(f.replies.empty()) << c.what;
        EXPECT_EQ(store.flashFonts(), c.left) << c.what;
    }
    // The figures follow.
    PrinterFontStore store = twoFonts();
    FontCommandReader reader;
    // Removing GOTHIC gives its 12,000 bytes back: 2,017,000 - 5,000 leaves the 2,012,000 free
    // shown in the list.
    reader.feed(bytesOf("! U1 DEL GOTHIC\r\n"), EmulationKind::Cpcl, store);
    EXPECT_EQ(textOf(reader.feed(bytesOf("\x1D{W,0,H,F}"), EmulationKind::Cpcl, store).replies.at(0)),
              "Directory\r\nMYFONT 5000\r\n2012000\r\n");
}

// A frame that goes wrong at one byte is consumed up to that byte, which stays for the next feed;
// a well-formed one with a forbidden value is consumed whole. With six digits, 4 bytes of prefix
// and 5 digits make 9, while download number 10 takes its full 15-byte text header. For the same
// reason an N of eight digits is Malformed at the eighth, but 4194305 is read to its comma and
// then refused as BadLength.
TEST(FontStore, FramesThatDepartFromTheProtocol)
{
    // 9 + 70 = 79 bytes without a line end. The reader gives up after 75 of them and reports
    // LineTooLong instead of asking for more.
    const std::string tooLong = "! U1 DEL " + std::string(70, 'A');
    struct Case {
        const char* what;
        EmulationKind emulation;
        std::string bytes;
        FontProblem problem;
        std::size_t used;
    } cases[] = {
        {"number not a number", EmulationKind::Zpl, "\x1D{W,x,H,Z}", FontProblem::Malformed, 4},
        {"six digits", EmulationKind::Zpl, "\x1D{W,123456,C,F}", FontProblem::Malformed, 9},
        {"no closing brace", EmulationKind::Cpcl, "\x1D{W,0,H,F]", FontProblem::Malformed, 9},
        {"no comma between the letters", EmulationKind::Zpl, "\x1D{W,0,M.F}", FontProblem::Malformed, 7},
        {"a query with a number", EmulationKind::Cpcl, "\x1D{W,1,H,F}", FontProblem::Malformed, 10},
        {"memory with a number", EmulationKind::Zpl, "\x1D{W,5,M,F}", FontProblem::Malformed, 10},
        {"empty delete name", EmulationKind::Cpcl, "! U1 DEL \r\n", FontProblem::Malformed, 11},
        {"delete without a line end", EmulationKind::Cpcl, tooLong, FontProblem::LineTooLong, 75},
        {"download target X", EmulationKind::Zpl, "\x1D{W,3,A,X,332,", FontProblem::Malformed, 8},
        {"download number 0", EmulationKind::Cpcl, "\x1D{W,0,A,F,332,", FontProblem::Malformed, 14},
        {"download number 10", EmulationKind::Cpcl, "\x1D{W,10,A,F,332,", FontProblem::Malformed, 15},
        {"download N not a number", EmulationKind::Cpcl, "\x1D{W,3,A,F,33x,", FontProblem::Malformed, 12},
        {"download N 256", EmulationKind::Zpl, "\x1D{W,3,A,F,256,", FontProblem::BadLength, 14},
        {"download N over 4 MiB", EmulationKind::Cpcl, "\x1D{W,3,A,F,4194305,", FontProblem::BadLength, 18},
        {"download N of eight digits", EmulationKind::Cpcl, "\x1D{W,3,A,F,12345678,", FontProblem::Malformed, 17},
    };
    for (const auto& c : cases) {
        PrinterFontStore store = twoFonts();
        FontCommandReader reader;
        const FontFeed f = reader.feed(bytesOf(c.bytes), c.emulation, store);
        EXPECT_EQ(f.status, FontFeedStatus::Problem) << c.what;
        EXPECT_EQ(f.problem, c.problem) << c.what << ": " << fontProblemName(f.problem);
        EXPECT_EQ(f.used, c.used) << c.what;
        // A refused header must not open a download, or the bytes after it would be swallowed as
        // font data.
        EXPECT_FALSE(reader.inDownload()) << c.what;
        EXPECT_EQ(store.flashFonts().size(), 2u) << c.what;
    }
}

TEST(FontStore, DownloadWholeAndInPieces)
{
    const Bytes stream = gothicStream();
    ASSERT_EQ(stream.size(), 347u);
    // 347 is the whole stream and 1 cuts it at each possible place. 7 cuts inside the text header
    // and then exactly at its end, 46 falls on the border between headers and font data, and 64
    // cuts within the data.
    for (std::size_t piece : {std::size_t{347}, std::size_t{1}, std::size_t{7}, std::size_t{46}, std::size_t{64}}) {
        PrinterFontStore store = twoFonts();
        FontCommandReader reader;
        // The first call must hold the whole text header (a caller keeps a command's bytes until
        // it is complete); after that every piece is taken as it comes.
        std::size_t at = 0;
        FontFeed f;
        // Holds what the reader has not used yet. Until the 14 bytes of the text header are
        // together a feed uses nothing, so the next piece is appended and all of it is offered
        // again.
        std::vector<uint8_t> pending;
        while (at < stream.size()) {
            const std::size_t n = std::min(piece, stream.size() - at);
            pending.insert(pending.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                           stream.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
            f = reader.feed(pending, EmulationKind::Zpl, store);
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(f.used));
            if (at < stream.size()) {
                // The brace is the last byte, so each feed before it has to ask for more, even
                // when all 300 font bytes are in.
                ASSERT_EQ(f.status, FontFeedStatus::NeedMore) << "piece " << piece << " at " << at;
            }
        }
        EXPECT_EQ(f.status, FontFeedStatus::Applied) << piece;
        EXPECT_TRUE(pending.empty()) << piece;
        EXPECT_FALSE(reader.inDownload());
        EXPECT_EQ(store.flashFonts(), (Fonts{{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}, {3, "Gothic", 300}})) << piece;
        EXPECT_EQ(textOf(reader.feed(bytesOf("\x1D{W,0,H,Z}"), EmulationKind::Zpl, store).replies.at(0)),
                  "{W,0,H,Z|1,GOTHIC,12000|2,MYFONT,5000|3,Gothic,300}");
        // The font costs its 300 data bytes, not N: 17,000 + 300 = 17,300 used, and 2,017,000 -
        // 17,300 = 1,999,700 free.
        EXPECT_EQ(textOf(reader.feed(bytesOf("\x1D{W,0,M,F}"), EmulationKind::Zpl, store).replies.at(0)),
                  "{W,0,M,F|1999700,17300}");
    }
}

// A feed handles one command at most: it stops behind the brace although ten more bytes are
// waiting, and the caller passes the rest again from f.used on.
TEST(FontStore, DownloadFollowedByACommandInTheSameRead)
{
    PrinterFontStore store = twoFonts();
    FontCommandReader reader;
    Bytes bytes = gothicStream();
    const Bytes list = bytesOf("\x1D{W,0,H,F}");
    bytes.insert(bytes.end(), list.begin(), list.end());
    FontFeed f = reader.feed(bytes, EmulationKind::Cpcl, store);
    EXPECT_EQ(f.status, FontFeedStatus::Applied);
    EXPECT_EQ(f.used, 347u);
    f = reader.feed(ByteView(bytes).subspan(f.used), EmulationKind::Cpcl, store);
    ASSERT_EQ(f.status, FontFeedStatus::Answered);
    EXPECT_EQ(textOf(f.replies.at(0)), "Directory\r\nGOTHIC 12000\r\nMYFONT 5000\r\nGothic 300\r\n1999700\r\n");
}

// A download with a wrong binary header, or one that does not fit, is still consumed to its brace,
// so that its font data is not read as commands afterwards. When another byte stands in place of
// the brace, 346 bytes are taken and that byte is left for the next feed.
TEST(FontStore, DownloadsThatAreNotStored)
{
    auto with = [](auto change) {
        Bytes b = gothicStream();
        change(b);
        return b;
    };
    // Offsets count from the start of the stream; less 14 they give the place in the binary
    // header, so b[35] is its byte 21. b[38] turns 332 into 333, which no longer agrees with the
    // text header. In the last row 17,000 + 300 is one byte more than the flash holds.
    struct Case {
        const char* what;
        Bytes stream;
        uint64_t flashBytes;
        FontProblem problem;
        std::size_t used;
    } cases[] = {
        {"header N differs", with([](Bytes& b) { b[38] = 0x4D; }), 2'017'000, FontProblem::HeaderMismatch, 347},
        {"header number differs", with([](Bytes& b) { b[16] = 0x04; }), 2'017'000, FontProblem::HeaderMismatch, 347},
        {"header magic", with([](Bytes& b) { b[14] = 0x05; }), 2'017'000, FontProblem::HeaderMismatch, 347},
        {"header length 31", with([](Bytes& b) { b[42] = 0x1F; }), 2'017'000, FontProblem::HeaderMismatch, 347},
        {"byte 21 not 1", with([](Bytes& b) { b[35] = 0x00; }), 2'017'000, FontProblem::HeaderMismatch, 347},
        {"no closing brace", with([](Bytes& b) { b.back() = 'X'; }), 2'017'000, FontProblem::MissingBrace, 346},
        {"flash too small", gothicStream(), 17'299, FontProblem::NoRoom, 347},
    };
    for (const auto& c : cases) {
        PrinterFontStore store(c.flashBytes, {{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}});
        FontCommandReader reader;
        const FontFeed f = reader.feed(c.stream, EmulationKind::Zpl, store);
        EXPECT_EQ(f.status, FontFeedStatus::Problem) << c.what;
        EXPECT_EQ(f.problem, c.problem) << c.what << ": " << fontProblemName(f.problem);
        EXPECT_EQ(f.used, c.used) << c.what;
        EXPECT_FALSE(reader.inDownload()) << c.what;
        EXPECT_EQ(store.flashFonts().size(), 2u) << c.what;
    }
    // Exactly enough room.
    PrinterFontStore store(17'300, {{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}});
    FontCommandReader reader;
    // 17,000 + 300 fills the 17,300 bytes exactly, so the room check has to accept equality.
    EXPECT_EQ(reader.feed(gothicStream(), EmulationKind::Zpl, store).status, FontFeedStatus::Applied);
    EXPECT_EQ(store.freeBytes(), 0u);
}

TEST(FontStore, RamFontsAreKeptButNotListed)
{
    PrinterFontStore store = twoFonts();
    FontCommandReader reader;
    // Target 'R' puts the font in a list of its own, which does not count against flash.
    EXPECT_EQ(reader.feed(gothicStream('R'), EmulationKind::Cpcl, store).status, FontFeedStatus::Applied);
    EXPECT_EQ(store.ramFonts(), (Fonts{{3, "Gothic", 300}}));
    EXPECT_EQ(store.flashFonts().size(), 2u);
    EXPECT_EQ(store.usedBytes(), 17000u);
}

// One download can remove two fonts: it shares its number with OLD and its name with font 4, so
// both go. The new font is added at the end, which is why OTHER now comes first.
TEST(FontStore, ADownloadReplacesTheFontOfTheSameNumberOrName)
{
    PrinterFontStore store(2'017'000, {{3, "OLD", 1000}, {4, "Gothic", 2000}, {5, "OTHER", 3000}});
    FontCommandReader reader;
    EXPECT_EQ(reader.feed(gothicStream(), EmulationKind::Zpl, store).status, FontFeedStatus::Applied);
    EXPECT_EQ(store.flashFonts(), (Fonts{{5, "OTHER", 3000}, {3, "Gothic", 300}}));
}

// Spaces, commas, bars, braces and the control bytes 01 and 7F each become an underscore, and runs
// are not merged. The list replies use space, comma and bar as separators, so a raw one in a name
// would split an entry. The UTF-8 bytes of the last row stay as they are, and an empty name
// becomes FONT with the number.
TEST(FontStore, NamesAsTheFileSystemKeepsThem)
{
    struct Case {
        std::string header;
        int number;
        std::string stored;
    } cases[] = {
        {"My Font,1", 3, "My Font_1"}, {" a  b ", 3, "_a__b_"}, {"a|b{c}", 3, "a_b_c_"}, {std::string("x\x01y\x7F", 4), 3, "x_y_"},
        {"", 3, "FONT3"},             {"Gothic", 3, "Gothic"},  {"\xED\x8F\xB0\xED\x8A\xB8", 3, "\xED\x8F\xB0\xED\x8A\xB8"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrinterFontStore::fileSystemName(c.header, c.number), c.stored) << c.header;
}

TEST(FontStore, AFourMebibyteStreamInPiecesIsCountedNotHeld)
{
    // N = 4,194,304 = 0x00400000; font 9 "Big".
    const Bytes head = {0x1D, '{', 'W', ',', '9', ',', 'A', ',', 'F', ',', '4', '1', '9', '4', '3', '0', '4', ',',
                        0x04, 0x20, 0x09, 0x00, 'B', 'i', 'g', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x20, 0x00, 0x00, 0x00};
    PrinterFontStore store(kDefaultFlashBytes);
    FontCommandReader reader;
    FontFeed f = reader.feed(head, EmulationKind::Cpcl, store);
    ASSERT_EQ(f.status, FontFeedStatus::NeedMore);
    // 50 bytes: N has seven digits, so the text header is 18 long, and the binary header adds 32.
    // This N is the largest accepted; one more is refused above.
    EXPECT_EQ(f.used, head.size());
    const Bytes piece(65536, 0xA5);
    // N less the 32-byte binary header. It goes in as 63 pieces of 65,536 and a last one of
    // 65,504.
    uint64_t left = 4'194'272;
    while (left > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, piece.size()));
        f = reader.feed(ByteView(piece).first(n), EmulationKind::Cpcl, store);
        ASSERT_EQ(f.status, FontFeedStatus::NeedMore);
        ASSERT_EQ(f.used, n);
        left -= n;
    }
    EXPECT_EQ(reader.downloadBytesTaken(), 4'194'272u);
    f = reader.feed(bytesOf("}"), EmulationKind::Cpcl, store);
    EXPECT_EQ(f.status, FontFeedStatus::Applied);
    EXPECT_EQ(store.flashFonts(), (Fonts{{9, "Big", 4'194'272}}));
}

// The first 100 bytes hold 46 of headers and 54 of font data. reset ends the download and reports
// CutOff for it, so a second call has nothing left to report. The part that arrived never reaches
// the store.
TEST(FontStore, AStreamCutOffInADownload)
{
    PrinterFontStore store = twoFonts();
    FontCommandReader reader;
    const Bytes stream = gothicStream();
    const FontFeed f = reader.feed(ByteView(stream).first(100), EmulationKind::Zpl, store);
    EXPECT_EQ(f.status, FontFeedStatus::NeedMore);
    EXPECT_EQ(f.used, 100u);
    EXPECT_TRUE(reader.inDownload());
    EXPECT_EQ(reader.downloadBytesTaken(), 100u - 46u);
    EXPECT_EQ(reader.reset(), FontProblem::CutOff);
    EXPECT_FALSE(reader.inDownload());
    EXPECT_EQ(reader.reset(), FontProblem::None);
    // The next client starts afresh.
    EXPECT_EQ(reader.feed(bytesOf("\x1D{W,0,M,F}"), EmulationKind::Zpl, store).status, FontFeedStatus::Answered);
    EXPECT_EQ(store.flashFonts().size(), 2u);
}

} // namespace
} // namespace mst::sim
