// The font download stream byte for byte, the name and size rules, the chunked sending and
// the .tfd files. Expected streams are written out by hand below.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/clock.h"
#include "support/scripted_link.h"
#include "printer/font_download.h"
#include "printer/font_files.h"

namespace mst {
namespace {

namespace fs = std::filesystem;
using test::ScriptedLink;

// A recognisable font body: byte i is (31 i + 7) mod 256.
Bytes fontBody(std::size_t size)
{
    Bytes b(size);
    // The cast keeps the low eight bits: i = 8 gives 255 and i = 9 gives 286 - 256 = 30. The
    // pattern repeats after 256 bytes, so data moved by a multiple of 256 would look unchanged.
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(31 * i + 7);
    return b;
}

// The head for font 3 "Gothic", 10,000 font bytes: N = 10032 = 0x2730.
Bytes gothicHead(char target)
{
    // The head is 16 text bytes followed by a 32-byte binary header with its numbers low byte
    // first. N counts the binary header and the font but not the text: 32 + 10000 = 10032, stored
    // as 30 27 00 00. The damaged files further down rely on these offsets: target letter at 8,
    // magic at 16, font number at 18, N at 40.
    return {0x1D, '{', 'W', ',', '3', ',', 'A', ',', static_cast<uint8_t>(target), ',', '1', '0', '0', '3', '2', ',',
            // FontDownloadHeader
            0x04, 0x20,                                                   // 0x2004
            0x03, 0x00,                                                   // font number
            'G', 'o', 't', 'h', 'i', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // name, 16 bytes
            0x00, 0x01, 0x00, 0x00,                                       // bytes 20..23
            0x30, 0x27, 0x00, 0x00,                                       // N
            0x20, 0x00, 0x00, 0x00};                                      // 32
}

Bytes gothicStream(char target = 'F')
{
    Bytes s = gothicHead(target);
    const Bytes body = fontBody(10000);
    s.insert(s.end(), body.begin(), body.end());
    // The closing brace lies outside N, so the whole stream is 16 + 10032 + 1 = 10049 bytes.
    s.push_back('}');
    return s;
}

// Gives a test its own folder and removes it with its contents when the object goes out of scope,
// also when an ASSERT leaves the test early.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the six X in place, so it needs this writable string. The path is
        // stored on success alone; an empty one means that no folder exists.
        std::string t = ::testing::TempDir() + "mst-fonts-XXXXXX";
        if (::mkdtemp(t.data())) m_path = t;
    }
    ~TempDir()
    {
        // The overload with an error code keeps remove_all from throwing file system errors out of
        // the destructor.
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void writeFile(const std::string& path, ByteView bytes)
{
    // Opening truncates an existing file, so a shorter content leaves no tail of the earlier one.
    // The stream is flushed and closed on return, before the code under test opens the path.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators deliver raw bytes, including the blanks and line ends that formatted
    // input would skip. A file that cannot be opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads a source whole after rewinding it, so the result does not depend on what was read before.
// The buffer has exactly size() bytes and one read must fill it; a source that announces more than
// it delivers fails here.
Bytes drain(FontStreamSource& source)
{
    Bytes all(static_cast<std::size_t>(source.size()));
    EXPECT_TRUE(source.rewind());
    const auto got = source.read(all);
    EXPECT_EQ(got, std::optional<std::size_t>(all.size()));
    return all;
}

TEST(FontStream, ByteExactForFontThreeInFlash)
{
    // The stream is made from the font size alone. The body comes later, in build, which has to
    // hold it against the announced size.
    const auto stream = FontDownloadStream::make(3, FontTarget::Flash, fontNameFromFileName("Gothic.ttf"), 10000);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->declaredLength(), 10032u);
    EXPECT_EQ(stream->textHeader(), bytesOf("\x1D{W,3,A,F,10032,"));
    EXPECT_EQ(stream->size(), 16u + 10032u + 1u);
    EXPECT_EQ(stream->build(fontBody(10000)), std::optional<Bytes>(gothicStream('F')));
    EXPECT_FALSE(stream->build(fontBody(9999))) << "a body of another size than announced";

    // Flash and RAM streams differ in the target letter and nowhere else.
    const auto ram = FontDownloadStream::make(3, FontTarget::Ram, "Gothic", 10000);
    ASSERT_TRUE(ram);
    EXPECT_EQ(ram->build(fontBody(10000)), std::optional<Bytes>(gothicStream('R')));
}

TEST(FontStream, FromTheFileAndToATfdTheSameBytes)
{
    TempDir dir;
    writeFile(dir.file("Gothic.ttf"), fontBody(10000));
    FontFileOpen font = openFontFile(dir.file("Gothic.ttf"), 3, FontTarget::Flash);
    ASSERT_EQ(font.status, FontFileStatus::Ok) << font.detail;
    EXPECT_EQ(font.stream->fontName(), "Gothic");
    EXPECT_EQ(font.stream->fontSize(), 10000u);
    EXPECT_EQ(drain(*font.stream), gothicStream());

    // Reading in odd pieces crosses the head, body and tail boundaries.
    ASSERT_TRUE(font.stream->rewind());
    Bytes pieces;
    // At 37 bytes a read, the second piece holds bytes 37 to 73 and so crosses the end of the
    // 48-byte head. After 271 full pieces, 10027 bytes, the last one holds 21 font bytes and the
    // brace.
    uint8_t buf[37];
    for (;;) {
        const auto n = font.stream->read(buf);
        // A missing value is a read error and zero is the end of the stream. The two must stay
        // apart, or a broken source would pass as a short but complete one.
        ASSERT_TRUE(n);
        if (*n == 0) break;
        pieces.insert(pieces.end(), buf, buf + *n);
    }
    EXPECT_EQ(pieces, gothicStream());

    // The source stands at its end after the loop above. The file still has to hold the whole
    // stream, so the writer must start from the beginning by itself.
    const FontFileWrite w = writeFontStreamFile(*font.stream, dir.file("out.tfd"));
    ASSERT_EQ(w.status, FontFileStatus::Ok) << w.detail;
    EXPECT_EQ(readFile(dir.file("out.tfd")), gothicStream());
    // Nothing else is left in the folder (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 2);
}

TEST(FontStream, NameRule)
{
    // The extension goes first, then the rest is cut to 16 characters, with blanks turned into
    // '_'. "Name With Blanks Beyond 16.ttf" loses ".ttf", keeps "Name With Blanks" and becomes
    // "Name_With_Blanks". A name may end up empty, as ".ttf" does.
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {
        {"Gothic.ttf", "Gothic"},
        {"MyFont.TTF", "MyFont"},
        {"Arial.Ttf", "Arial"},                       // neither form: the first dot
        {"a.b.ttf", "a.b"},                           // ".ttf" wins over an earlier dot
        {"x.TTF.ttf", "x.TTF"},                       // ".ttf" wins over an earlier ".TTF"
        {"NoDotAtAllInThisName", "NoDotAtAllInThis"}, // 16 characters
        {"VeryLongFontNameHere.ttf", "VeryLongFontName"},
        {".ttf", ""},
        {"Short", "Short"},
        {"Sample Font.ttf", "Sample_Font"},           // blanks become '_'
        {" a  b .TTF", "_a__b_"},
        {"Name With Blanks Beyond 16.ttf", "Name_With_Blanks"},
    };
    for (const auto& c : cases) EXPECT_EQ(fontNameFromFileName(c.file), c.name) << c.file;
}

TEST(FontStream, SixteenCharacterNameFillsTheField)
{
    FontDownloadHeader h;
    h.fontNumber = 9;
    // A full name leaves no room for a terminating zero: 'P' is followed directly by the fixed
    // bytes 00 01 00 00. A reader of the field must stop after 16 bytes and not look for a zero.
    h.name = "ABCDEFGHIJKLMNOPQRS"; // 19: only 16 are stored
    // 257 is 0x0101, encoded as 01 01 00 00.
    h.length = 257;
    const auto bytes = h.encode();
    const Bytes expected = {0x04, 0x20, 0x09, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L',
                            'M',  'N',  'O',  'P',  0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x20, 0x00,
                            0x00, 0x00};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
}

TEST(FontStream, SizeLimits)
{
    // The limits apply to N, which is 32 more than the font size. 225 + 32 = 257 is the smallest N
    // and 4,194,272 + 32 = 4,194,304, exactly 4 MiB, the largest. One byte less or more is
    // refused.
    struct Case {
        uint64_t size;
        FontFileSize check;
        FontFileStatus open;
        // The text header grows with the digits of N: 14 bytes for "257" and 18 for "4194304". The
        // size of the stream therefore cannot be had by adding a constant to the font size.
        uint64_t streamSize; // text header + N + brace
    } cases[] = {
        {0, FontFileSize::TooSmall, FontFileStatus::TooSmall, 0},
        {224, FontFileSize::TooSmall, FontFileStatus::TooSmall, 0},
        {225, FontFileSize::Ok, FontFileStatus::Ok, 14 + 257 + 1},                   // "\x1D{W,1,A,F,257,"
        {4'194'272, FontFileSize::Ok, FontFileStatus::Ok, 18 + 4'194'304 + 1},       // "\x1D{W,1,A,F,4194304,"
        {4'194'273, FontFileSize::TooLarge, FontFileStatus::TooLarge, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(checkFontFileSize(c.size), c.check) << c.size;
        // The size check, the stream factory and the file opener must agree on the limits; each
        // row asks all three.
        EXPECT_EQ(FontDownloadStream::make(1, FontTarget::Flash, "F", c.size).has_value(), c.check == FontFileSize::Ok)
            << c.size;
        // The real file, made sparse so the large ones cost nothing.
        const std::string path = dir.file("f" + std::to_string(c.size) + ".ttf");
        { std::ofstream touch(path); }
        // The file has to exist before it can be resized, and the inner block above has closed it
        // by now.
        fs::resize_file(path, c.size);
        const FontFileOpen f = openFontFile(path, 1, FontTarget::Flash);
        EXPECT_EQ(f.status, c.open) << c.size;
        // A refused file has no stream to look into.
        if (c.open == FontFileStatus::Ok) {
            EXPECT_EQ(f.stream->size(), c.streamSize);
        }
    }
}

TEST(FontStream, FontNumberOutsideOneToNineIsRefused)
{
    // The font number is a single digit. 0 and 10 are the nearest values on either side of the
    // range.
    for (int n : {0, 10, -1}) EXPECT_FALSE(FontDownloadStream::make(n, FontTarget::Flash, "F", 1000)) << n;
    for (int n : {1, 9}) EXPECT_TRUE(FontDownloadStream::make(n, FontTarget::Flash, "F", 1000)) << n;
}

TEST(FontStream, TfdNameRule)
{
    // ".tfd" is looked for anywhere in the path, in lower case. "a.tfd.bak" and even "dir.tfd/f"
    // stay as they are because they contain it, while "a.TFD" gets a second extension.
    struct Case {
        const char* chosen;
        const char* saved;
    } cases[] = {{"myfont", "myfont.tfd"},   {"a.tfd", "a.tfd"},       {"a.tfd.bak", "a.tfd.bak"},
                 {"a.TFD", "a.TFD.tfd"},     {"/tmp/x/f", "/tmp/x/f.tfd"}, {"dir.tfd/f", "dir.tfd/f"}};
    for (const auto& c : cases) EXPECT_EQ(tfdFileName(c.chosen), c.saved) << c.chosen;
}

TEST(FontSend, ChunksOfATenthWithProgress)
{
    // 5005 does not divide by ten, so the integer division leaves a remainder: ten chunks of 500
    // bytes and one of 5.
    const Bytes stream = fontBody(5005);
    MemoryFontStream source(stream);
    ScriptedLink link(PortKind::Serial);
    ManualClock clock;
    std::vector<int> progress;
    const FontSendResult r = sendFontStream(link, clock, source, [&](int p) { progress.push_back(p); });
    EXPECT_EQ(r.status, FontSend::Sent);
    EXPECT_EQ(r.sentBytes, 5005u);
    std::vector<std::size_t> sizes;
    Bytes joined;
    for (const Bytes& w : link.writes) {
        sizes.push_back(w.size());
        joined.insert(joined.end(), w.begin(), w.end());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 5}));
    // Percentages are rounded down after each chunk: 500 of 5005 is 9.99 and reports 9, 5000 of
    // 5005 is 99.9 and reports 99. The value 100 comes with the last byte and not before.
    EXPECT_EQ(progress, (std::vector<int>{9, 19, 29, 39, 49, 59, 69, 79, 89, 99, 100}));
    // The sizes alone would not reveal a repeated or swapped chunk; the joined bytes do.
    EXPECT_EQ(joined, stream);
    EXPECT_EQ(clock.sleptMs(), 0u) << "no waiting between chunks";
}

TEST(FontSend, ChunkSize)
{
    // A tenth of the total, at least 1 and at most 1024. 10239 gives 1023 and 10240 reaches the
    // cap. 9 / 10 would be 0, with which the send could never move on, so it becomes 1.
    struct Case {
        uint64_t total;
        std::size_t chunk;
    } cases[] = {{5005, 500}, {10239, 1023}, {10240, 1024}, {4'194'357, 1024}, {257, 25}, {10, 1}, {9, 1}, {1, 1}};
    for (const auto& c : cases) EXPECT_EQ(fontChunkSize(c.total), c.chunk) << c.total;
}

TEST(FontSend, StopsWhenTheLinkRefusesAChunk)
{
    for (LinkWrite refused : {LinkWrite::Failed, LinkWrite::NotOpen}) {
        const Bytes stream = fontBody(5005);
        MemoryFontStream source(stream);
        ScriptedLink link(PortKind::Serial);
        // Two chunks of 500 go through and the third is refused. The link records the refused
        // write too, hence three writes against 1000 sent bytes and two progress calls.
        link.refuseFromWrite = 3;
        link.refusedResult = refused;
        ManualClock clock;
        int calls = 0;
        const FontSendResult r = sendFontStream(link, clock, source, [&](int) { ++calls; });
        EXPECT_EQ(r.status, FontSend::LinkFailed);
        EXPECT_EQ(r.sentBytes, 1000u);
        EXPECT_EQ(link.writes.size(), 3u);
        EXPECT_EQ(calls, 2);
    }
}

TEST(FontSend, AChunkSentAfterAReconnectIsSentAndTheDownloadGoesOn)
{
    // A USB printer unplugged and plugged in again during the third chunk: that write went
    // out after the reconnect, and so do the rest.
    const Bytes stream = fontBody(5005);
    MemoryFontStream source(stream);
    ScriptedLink link(PortKind::Usb);
    link.refuseFromWrite = 3;
    // The link gives this result for the third write and all later ones. The sender must count
    // them as sent: sending such a chunk again would put its bytes into the font twice, which the
    // comparison of the joined bytes would show.
    link.refusedResult = LinkWrite::SentAfterReconnect;
    ManualClock clock;
    const FontSendResult r = sendFontStream(link, clock, source);
    EXPECT_EQ(r.status, FontSend::Sent);
    EXPECT_EQ(r.sentBytes, 5005u);
    EXPECT_TRUE(r.reconnected);
    EXPECT_EQ(link.writes.size(), 11u);
    Bytes sent;
    for (const Bytes& w : link.writes) sent.insert(sent.end(), w.begin(), w.end());
    EXPECT_EQ(sent, stream);

    // A fresh source on a link without trouble shows that the flag comes from the reconnect and is
    // not set by USB as such.
    MemoryFontStream again(stream);
    ScriptedLink plain(PortKind::Usb);
    EXPECT_FALSE(sendFontStream(plain, clock, again).reconnected);
}

TEST(FontSend, AFileThatShrinksWhileSendingStopsTheSend)
{
    TempDir dir;
    const std::string path = dir.file("F.ttf");
    writeFile(path, fontBody(20000));
    FontFileOpen font = openFontFile(path, 2, FontTarget::Flash);
    ASSERT_EQ(font.status, FontFileStatus::Ok);
    // The stream took its size when the file was opened and still announces 20000 font bytes. 5048
    // bytes are really there; four chunks take 4096, and the 952 left cannot fill a fifth.
    fs::resize_file(path, 5000);
    ScriptedLink link(PortKind::Serial);
    ManualClock clock;
    const FontSendResult r = sendFontStream(link, clock, *font.stream);
    EXPECT_EQ(r.status, FontSend::SourceFailed);
    // What is left, 48 head bytes and 5000 font bytes, fills four 1024-byte chunks; the fifth
    // cannot be read whole and is not sent.
    EXPECT_EQ(r.sentBytes, 4u * 1024u);
    EXPECT_EQ(link.writes.size(), 4u);
}

TEST(TfdFile, ReadBackAndChecked)
{
    TempDir dir;
    const Bytes good = gothicStream();
    // Returns a damaged copy, so the good stream stays intact for the rows that follow.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        // Truncated means that the bytes fit the format as far as they go but end too early.
        // NotFontStream means that something contradicts it. An empty file counts as the second,
        // although a file cut after 20 bytes is the first.
        FontFileStatus status;
    } cases[] = {
        {"as written", good, FontFileStatus::Ok},
        {"RAM target", gothicStream('R'), FontFileStatus::Ok},
        {"cut in the body", Bytes(good.begin(), good.end() - 10), FontFileStatus::Truncated},
        {"brace missing", Bytes(good.begin(), good.end() - 1), FontFileStatus::Truncated},
        {"cut in the head", Bytes(good.begin(), good.begin() + 20), FontFileStatus::Truncated},
        {"a byte too many", with([](Bytes& b) { b.push_back('}'); }), FontFileStatus::NotFontStream},
        {"last byte not a brace", with([](Bytes& b) { b.back() = ']'; }), FontFileStatus::NotFontStream},
        {"empty", {}, FontFileStatus::NotFontStream},
        {"a TrueType file", fontBody(10000), FontFileStatus::NotFontStream},
        {"header magic", with([](Bytes& b) { b[16] = 0x05; }), FontFileStatus::NotFontStream},
        {"header number differs", with([](Bytes& b) { b[18] = 0x04; }), FontFileStatus::NotFontStream},
        {"header N differs", with([](Bytes& b) { b[40] = 0x31; }), FontFileStatus::NotFontStream},
        {"header length not 32", with([](Bytes& b) { b[44] = 0x21; }), FontFileStatus::NotFontStream},
        {"byte 21 not 1", with([](Bytes& b) { b[37] = 0x00; }), FontFileStatus::NotFontStream},
        {"target letter", with([](Bytes& b) { b[8] = 'X'; }), FontFileStatus::NotFontStream},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("t.tfd");
        writeFile(path, c.bytes);
        FontFileOpen t = openTfdFile(path);
        EXPECT_EQ(t.status, c.status) << c.what;
        // A stream is handed out with Ok and with no other status, so callers can test either.
        EXPECT_EQ(t.stream.has_value(), c.status == FontFileStatus::Ok) << c.what;
        if (t.stream) {
            EXPECT_EQ(t.stream->fontNumber(), 3);
            EXPECT_EQ(t.stream->fontName(), "Gothic");
            EXPECT_EQ(t.stream->fontSize(), 10000u);
            // The opened file must read back byte for byte, head and brace included. The RAM row
            // also shows that the target letter is kept and not reset to flash.
            EXPECT_EQ(drain(*t.stream), c.bytes) << c.what;
        }
    }
}

TEST(TfdFile, MissingAndUnreadable)
{
    TempDir dir;
    EXPECT_EQ(openTfdFile(dir.file("none.tfd")).status, FontFileStatus::NotFound);
    EXPECT_EQ(openFontFile(dir.file("none.ttf"), 1, FontTarget::Flash).status, FontFileStatus::NotFound);
    // A folder exists, so it is not NotFound, but it cannot be read as a font. The detail text has
    // to say why.
    const FontFileOpen folder = openFontFile(dir.path().string(), 1, FontTarget::Flash);
    EXPECT_EQ(folder.status, FontFileStatus::Unreadable);
    EXPECT_FALSE(folder.detail.empty());
    // Root may read a file whatever its permission bits say, so this part would fail when the
    // tests run as root.
    if (::geteuid() != 0) {
        const std::string path = dir.file("locked.ttf");
        writeFile(path, fontBody(1000));
        ::chmod(path.c_str(), 0);
        const FontFileOpen locked = openFontFile(path, 1, FontTarget::Flash);
        EXPECT_EQ(locked.status, FontFileStatus::Unreadable);
        EXPECT_NE(locked.detail.find("Permission denied"), std::string::npos) << locked.detail;
    }
}

// A source that gives out after some bytes, as a file on a failing disk.
class FailingSource final : public FontStreamSource {
public:
    uint64_t size() const override { return 100000; }
    std::optional<std::size_t> read(std::span<uint8_t> out) override
    {
        // A request that would pass byte 70000 fails whole instead of returning a short count. The
        // position does not move, so asking again for the same amount fails again.
        if (m_at + out.size() > 70000) return std::nullopt;
        std::fill(out.begin(), out.end(), uint8_t{0x55});
        m_at += out.size();
        return out.size();
    }
    bool rewind() override
    {
        m_at = 0;
        return true;
    }

private:
    uint64_t m_at = 0;
};

TEST(TfdFile, AFailedWriteLeavesNothingBehind)
{
    TempDir dir;
    const std::string existing = dir.file("kept.tfd");
    writeFile(existing, bytesOf("earlier"));
    // The source announces 100000 bytes and breaks off on the way, after part of the output may
    // already have been written.
    FailingSource failing;
    const FontFileWrite w = writeFontStreamFile(failing, existing);
    EXPECT_EQ(w.status, FontFileStatus::WriteFailed);
    // The earlier content must survive, so the target may not be opened for writing until the
    // stream is complete.
    EXPECT_EQ(readFile(existing), bytesOf("earlier"));
    // One entry is left, kept.tfd: an unfinished temporary file has to be removed on failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);

    const Bytes stream = gothicStream();
    MemoryFontStream source(stream);
    const FontFileWrite noFolder = writeFontStreamFile(source, dir.file("missing/x.tfd"));
    EXPECT_EQ(noFolder.status, FontFileStatus::WriteFailed);
    EXPECT_NE(noFolder.detail.find("No such file or directory"), std::string::npos) << noFolder.detail;

    // Replacing an existing file once the stream is complete.
    ASSERT_EQ(writeFontStreamFile(source, existing).status, FontFileStatus::Ok);
    EXPECT_EQ(readFile(existing), stream);
}

TEST(FontStreamHead, EveryPrefixNeedsMoreAndBrokenFieldsAreInvalid)
{
    const Bytes head = gothicHead('F');
    // The bound excludes the full head, so lengths 0 to 47 are tried. A reader may thus feed bytes
    // as they arrive and ask again until the answer is no longer NeedMore.
    for (std::size_t n = 0; n < head.size(); ++n)
        EXPECT_EQ(parseFontStreamHead(ByteView(head).first(n)).status, FontStreamCheck::NeedMore) << n;
    const FontStreamHead h = parseFontStreamHead(head);
    ASSERT_EQ(h.status, FontStreamCheck::Valid);
    EXPECT_EQ(h.headSize, head.size());
    EXPECT_EQ(h.length, 10032u);
    EXPECT_EQ(h.streamSize(), 16u + 10032u + 1u);

    struct Case {
        const char* what;
        // These texts end before any binary header. Invalid therefore has to be decided from the
        // text fields alone, without waiting for 32 more bytes.
        std::string text;
    } cases[] = {
        {"font number 0", "\x1D{W,0,A,F,10032,"}, {"font number 10", "\x1D{W,10,A,F,10032,"},
        {"no number", "\x1D{W,,A,F,10032,"},     {"N under 257", "\x1D{W,3,A,F,256,"},
        {"N over 4 MiB", "\x1D{W,3,A,F,4194305,"}, {"N with a sign", "\x1D{W,3,A,F,+10032,"},
        {"N with a leading zero", "\x1D{W,3,A,F,010032,"},
        {"not A", "\x1D{W,3,B,F,10032,"},        {"no GS", "{W,3,A,F,10032,"},
        {"list command", "\x1D{W,0,H,F}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFontStreamHead(bytesOf(c.text)).status, FontStreamCheck::Invalid) << c.what;
    // The limits themselves are valid text headers (the binary header is still to come).
    EXPECT_EQ(parseFontStreamHead(bytesOf("\x1D{W,3,A,F,257,")).status, FontStreamCheck::NeedMore);
    // 4194304 is the largest N; one more is Invalid in the table above.
    EXPECT_EQ(parseFontStreamHead(bytesOf("\x1D{W,3,A,F,4194304,")).status, FontStreamCheck::NeedMore);
}

} // namespace
} // namespace mst
