// The firmware model's font storage behind its transports: lists and memory figures in the
// CPCL and ZPL forms, deletes, downloads checked and stored (then listed), a download's body
// passing a whole read at a time, downloads cut off by a dropped stream, and the problems
// named when a frame departs from the protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/printer_firmware.h"

namespace mst::sim {
namespace {

ProtocolSettings testSettings()
{
    ProtocolSettings s;
    s.challengeMask = {0x01, 0x02, 0x04, 0x08, 0x10};
    return s;
}

FirmwareOptions printer(PrinterCode emulation, std::vector<StoredFont> fonts = {}, uint64_t flash = 1'000'000)
{
    FirmwareOptions o;
    o.emulation = emulation;
    o.flashFonts = std::move(fonts);
    o.flashBytes = flash;
    return o;
}

std::string text(const std::vector<Bytes>& chunks)
{
    std::string all;
    for (const Bytes& c : chunks) all.append(c.begin(), c.end());
    return all;
}

Bytes gs(const std::string& command)
{
    return bytesOf("\x1D" + command);
}

// A download stream written out by hand: the text header, the 32-byte header (magic 04 20,
// number, name, 00 01 00 00, N and 32, little-endian), `fontSize` font bytes and the brace.
Bytes download(int number, char target, const std::string& name, std::size_t fontSize)
{
    const uint32_t n = static_cast<uint32_t>(32 + fontSize);
    Bytes s = bytesOf("\x1D{W," + std::to_string(number) + ",A," + target + "," + std::to_string(n) + ",");
    Bytes header(32, 0);
    header[0] = 0x04;
    header[1] = 0x20;
    header[2] = static_cast<uint8_t>(number);
    for (std::size_t i = 0; i < name.size() && i < 16; ++i) header[4 + i] = static_cast<uint8_t>(name[i]);
    header[21] = 1;
    for (int i = 0; i < 4; ++i) header[24 + i] = static_cast<uint8_t>(n >> (8 * i));
    header[28] = 32;
    s.insert(s.end(), header.begin(), header.end());
    for (std::size_t i = 0; i < fontSize; ++i) s.push_back(static_cast<uint8_t>(i * 7 + 1));
    s.push_back('}');
    return s;
}

// Feeds `bytes` in reads of `piece` bytes and gives every reply.
std::string feed(PrinterFirmware& fw, const Bytes& bytes, Transport t, std::size_t piece)
{
    std::string replies;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const ByteView read = ByteView(bytes).subspan(at, std::min(piece, bytes.size() - at));
        replies += text(fw.receive(read, t));
    }
    return replies;
}

TEST(FirmwareFonts, CpclListsDownloadsAndDeletes)
{
    PrinterFirmware fw(testSettings(), printer(PrinterCode::Cpcl, {{0, "GOTHIC.FNT", 12000}}));
    EXPECT_EQ(text(fw.receive(gs("{W,0,H,F}"), Transport::Serial)), "Directory\r\nGOTHIC.FNT 12000\r\n988000\r\n");

    // A download cut into reads of every size from one byte up, on each transport in turn: the
    // font is then listed, and the command after it in the same read is still answered.
    std::size_t piece = 1;
    for (Transport t : {Transport::Serial, Transport::Usb, Transport::Tcp}) {
        PrinterFirmware each(testSettings(), printer(PrinterCode::Cpcl));
        Bytes bytes = download(3, 'F', "MyFont", 500);
        const Bytes list = gs("{W,0,H,F}");
        bytes.insert(bytes.end(), list.begin(), list.end());
        EXPECT_EQ(feed(each, bytes, t, piece), "Directory\r\nMyFont 500\r\n999500\r\n") << piece;
        EXPECT_EQ(each.ignoredBytes(), 0u);
        EXPECT_TRUE(each.fontProblems().empty());
        piece = piece * 7 + 2;
    }

    EXPECT_TRUE(fw.receive(download(1, 'F', "MyFont", 300), Transport::Tcp).empty());
    EXPECT_EQ(text(fw.receive(gs("{W,0,H,F}"), Transport::Usb)),
              "Directory\r\nGOTHIC.FNT 12000\r\nMyFont 300\r\n987700\r\n");
    EXPECT_TRUE(fw.receive(bytesOf("! U1 DEL GOTHIC.FNT\r\n"), Transport::Usb).empty());
    EXPECT_EQ(text(fw.receive(gs("{W,0,H,F}"), Transport::Usb)), "Directory\r\nMyFont 300\r\n999700\r\n");
    // ZPL's forms are not CPCL's: nothing answers them.
    EXPECT_TRUE(fw.receive(gs("{W,0,M,F}"), Transport::Usb).empty());
}

TEST(FirmwareFonts, ZplMemoryListAndDeleteByNumber)
{
    PrinterFirmware fw(testSettings(), printer(PrinterCode::Zpl, {{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}}, 3'017'000));
    EXPECT_EQ(text(fw.receive(gs("{W,0,M,F}"), Transport::Tcp)), "{W,0,M,F|3000000,17000}");
    EXPECT_EQ(text(fw.receive(gs("{W,0,H,Z}"), Transport::Tcp)), "{W,0,H,Z|1,GOTHIC,12000|2,MYFONT,5000}");
    EXPECT_TRUE(fw.receive(gs("{W,1,C,F}"), Transport::Tcp).empty());
    EXPECT_TRUE(fw.receive(download(7, 'F', "Serif.ttf", 1000), Transport::Tcp).empty());
    EXPECT_EQ(text(fw.receive(gs("{W,0,H,Z}"), Transport::Tcp)), "{W,0,H,Z|2,MYFONT,5000|7,Serif.ttf,1000}");
    EXPECT_EQ(text(fw.receive(gs("{W,0,M,F}"), Transport::Tcp)), "{W,0,M,F|3011000,6000}");
    // A font in RAM is kept but neither listed nor counted.
    EXPECT_TRUE(fw.receive(download(8, 'R', "Ram", 400), Transport::Tcp).empty());
    EXPECT_EQ(text(fw.receive(gs("{W,0,M,F}"), Transport::Tcp)), "{W,0,M,F|3011000,6000}");
    ASSERT_EQ(fw.fonts().ramFonts().size(), 1u);
    EXPECT_EQ(fw.fonts().ramFonts()[0].name, "Ram");
}

TEST(FirmwareFonts, OtherEmulationsHaveNoFontCommands)
{
    PrinterFirmware fw(testSettings(), printer(PrinterCode::EscPos));
    EXPECT_TRUE(fw.receive(gs("{W,0,H,F}"), Transport::Tcp).empty());
    // The emulation query after it is still found.
    EXPECT_EQ(text(fw.receive(Bytes{0x1C, 'E', 'C'}, Transport::Tcp)), "1");
    // Switched to ZPL over another door, the same printer answers ZPL's font requests.
    fw.receive(Bytes{0x1C, 'E', 'S', 0x03}, Transport::Serial);
    EXPECT_EQ(text(fw.receive(gs("{W,0,M,F}"), Transport::Tcp)), "{W,0,M,F|1000000,0}");
}

TEST(FirmwareFonts, MisbehavioursApplyToFontReplies)
{
    FirmwareOptions silent = printer(PrinterCode::Zpl, {{1, "GOTHIC", 12000}});
    silent.silent = true;
    PrinterFirmware quiet(testSettings(), silent);
    EXPECT_TRUE(quiet.receive(gs("{W,0,H,Z}"), Transport::Tcp).empty());

    FirmwareOptions split = printer(PrinterCode::Zpl);
    split.splitBytes = 4;
    PrinterFirmware pieces(testSettings(), split);
    const std::vector<Bytes> replies = pieces.receive(gs("{W,0,M,F}"), Transport::Tcp);
    EXPECT_EQ(replies.size(), 5u); // "{W,0,M,F|1000000,0}" is 19 bytes
    EXPECT_EQ(text(replies), "{W,0,M,F|1000000,0}");
}

TEST(FirmwareFonts, ADroppedStreamCutsItsDownloadOff)
{
    PrinterFirmware fw(testSettings(), printer(PrinterCode::Cpcl));
    const Bytes stream = download(2, 'F', "Half", 2000);
    fw.receive(ByteView(stream).first(1000), Transport::Tcp);
    // Another door's commands are answered meanwhile.
    EXPECT_EQ(text(fw.receive(gs("{W,0,H,F}"), Transport::Serial)), "Directory\r\n1000000\r\n");
    fw.resetStream(Transport::Tcp);
    EXPECT_EQ(fw.fontProblems(), std::vector<std::string>{"cut-off"});
    // The rest of the old stream is noise now; nothing was stored.
    fw.receive(ByteView(stream).subspan(1000), Transport::Tcp);
    EXPECT_TRUE(fw.fonts().flashFonts().empty());
    EXPECT_EQ(text(fw.receive(gs("{W,0,H,F}"), Transport::Tcp)), "Directory\r\n1000000\r\n");
}

TEST(FirmwareFonts, FramesThatDepartFromTheProtocolAreNamed)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> problems;
    };
    Bytes noBrace = download(4, 'F', "NoBrace", 300);
    noBrace.back() = 'X';
    Bytes wrongHeader = download(4, 'F', "Wrong", 300);
    wrongHeader.at(wrongHeader.size() - 301 - 32 + 2) = 5; // the header's number is not the text header's
    const std::vector<Case> cases = {
        {"missing brace", noBrace, {"missing-brace"}},
        {"header mismatch", wrongHeader, {"header-mismatch"}},
        {"no room", download(5, 'F', "Big", 200'000), {"no-room"}},
        {"length out of range", bytesOf("\x1D{W,1,A,F,100,"), {"bad-length"}},
        {"query with a number", gs("{W,3,H,F}"), {"malformed"}},
    };
    for (const Case& c : cases) {
        PrinterFirmware fw(testSettings(), printer(PrinterCode::Cpcl, {}, 100'000));
        Bytes bytes = c.bytes;
        const Bytes list = gs("{W,0,H,F}");
        bytes.insert(bytes.end(), list.begin(), list.end());
        // Nothing stored, and the list request after the bad frame is still answered.
        EXPECT_EQ(text(fw.receive(bytes, Transport::Usb)), "Directory\r\n100000\r\n") << c.name;
        EXPECT_EQ(fw.fontProblems(), c.problems) << c.name;
    }
}

TEST(FirmwareFonts, LargeDownloadPassesAReadAtATime)
{
    // 4 MiB in reads of 64 KiB: stored whole, nothing skipped as noise.
    PrinterFirmware fw(testSettings(), printer(PrinterCode::Zpl, {}, 8 * 1024 * 1024));
    const Bytes stream = download(9, 'F', "Big", 4'194'272);
    EXPECT_EQ(feed(fw, stream, Transport::Tcp, 65536), "");
    EXPECT_EQ(fw.ignoredBytes(), 0u);
    EXPECT_TRUE(fw.fontProblems().empty());
    EXPECT_EQ(text(fw.receive(gs("{W,0,H,Z}"), Transport::Tcp)), "{W,0,H,Z|9,Big,4194272}");
}

} // namespace
} // namespace mst::sim
