/*
 * Keeps a printer's downloaded fonts and runs the byte commands that list, measure, delete and
 * download them. A per-stream reader parses the front of the bytes and tells its caller how many
 * it took; commands are parsed anew from their first byte until complete, while a download, once
 * its text header is accepted, becomes a state machine that continues from one read to the next. A
 * finished download ends in the store, which cleans the name, checks the room and replaces fonts
 * that clash. The store is passed into each feed call, so several readers can share one, and what
 * one reader stores or deletes shows in the replies given to the others. The reader must be reset
 * when its stream ends, or the next stream's first bytes would count as part of the old download.
 */
#include "sim/printer_font_store.h"

#include <algorithm>
#include <numeric>

#include "core/trace.h"

namespace mst::sim {
namespace {

constexpr uint32_t kMinLength = 32 + 225;       // N of the smallest font
constexpr uint32_t kMaxLength = 4 * 1024 * 1024; // N of the largest
// The digit limits keep every parsed value inside 32 bits: at most 99,999 for a number and
// 9,999,999 for a length, and the largest N, 4,194,304, just fits in seven digits.
constexpr std::size_t kMaxNumberDigits = 5;
constexpr std::size_t kMaxLengthDigits = 7;

FontFeed outcome(FontFeedStatus status, std::size_t used, FontProblem problem = FontProblem::None)
{
    FontFeed f;
    f.status = status;
    f.used = used;
    f.problem = problem;
    return f;
}

FontFeed needMore(std::size_t used = 0) { return outcome(FontFeedStatus::NeedMore, used); }
FontFeed unknown() { return outcome(FontFeedStatus::Unknown, 0); }
FontFeed problem(FontProblem p, std::size_t used) { return outcome(FontFeedStatus::Problem, used, p); }

FontFeed answer(std::size_t used, Bytes reply)
{
    FontFeed f = outcome(FontFeedStatus::Answered, used);
    f.replies.push_back(std::move(reply));
    return f;
}

// A decimal field ending in ',' at `at`: Done with the value and the index after the comma,
// NeedMore when the bytes end inside it, Broken at the index of the first byte that does not
// fit.
struct Field {
    enum { Done, NeedMore, Broken } state;
    uint32_t value;
    std::size_t at;
};
// The comma is tested before the digit limit, so a field of exactly maxDigits digits is accepted
// and one more digit is Broken. An empty field is Broken at its comma. For "12," starting at index
// 4 the result is value 12 and index 7.
Field decimalField(ByteView b, std::size_t at, std::size_t maxDigits)
{
    uint32_t value = 0;
    for (std::size_t digits = 0;; ++at, ++digits) {
        if (at >= b.size()) return {Field::NeedMore, 0, at};
        const uint8_t c = b[at];
        if (c == ',' && digits > 0) return {Field::Done, value, at + 1};
        if (c < '0' || c > '9' || digits == maxDigits) return {Field::Broken, 0, at};
        value = value * 10 + (c - '0');
    }
}

uint32_t le32(const std::array<uint8_t, 32>& h, std::size_t at)
{
    // The top byte is made unsigned before its shift, since shifting a promoted int by 24 could
    // reach the sign bit.
    return static_cast<uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | static_cast<uint32_t>(h[at + 3]) << 24);
}

std::string decimal(uint64_t v) { return std::to_string(v); }

} // namespace

std::string_view fontProblemName(FontProblem problem)
{
    switch (problem) {
    case FontProblem::None: return "none";
    case FontProblem::Malformed: return "malformed";
    case FontProblem::LineTooLong: return "line-too-long";
    case FontProblem::BadLength: return "bad-length";
    case FontProblem::HeaderMismatch: return "header-mismatch";
    case FontProblem::MissingBrace: return "missing-brace";
    case FontProblem::NoRoom: return "no-room";
    case FontProblem::CutOff: return "cut-off";
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return "?";
}

// ---------------------------------------------------------------------------------------------
// The store

PrinterFontStore::PrinterFontStore(uint64_t flashBytes, std::vector<StoredFont> flash)
    : m_flashBytes(flashBytes), m_flash(std::move(flash))
{
    // Fonts given at the start get the same name cleaning as downloaded ones, so list replies and
    // deletes work alike on both. Their total size is not held against flashBytes here.
    for (StoredFont& f : m_flash) f.name = fileSystemName(f.name, f.number);
}

uint64_t PrinterFontStore::usedBytes() const
{
    // The 64-bit start value makes the whole sum 64-bit; a plain 0 would add the sizes up in an
    // int.
    return std::accumulate(m_flash.begin(), m_flash.end(), uint64_t{0},
                           [](uint64_t sum, const StoredFont& f) { return sum + f.size; });
}

uint64_t PrinterFontStore::freeBytes() const
{
    const uint64_t used = usedBytes();
    // The starting fonts may exceed the flash size, and the unsigned difference would then wrap to
    // a huge figure, so free memory stops at 0.
    return used >= m_flashBytes ? 0 : m_flashBytes - used;
}

Bytes PrinterFontStore::cpclDirectoryReply() const
{
    std::string r = "Directory\r\n";
    for (const StoredFont& f : m_flash) r += f.name + " " + decimal(f.size) + "\r\n";
    // The free figure stands alone on the last line, without a name; with no fonts it directly
    // follows the "Directory" line.
    r += decimal(freeBytes()) + "\r\n";
    return bytesOf(r);
}

Bytes PrinterFontStore::zplMemoryReply() const
{
    // With 8,388,608 bytes of flash and one font of 1,000 bytes this gives
    // "{W,0,M,F|8387608,1000}".
    return bytesOf("{W,0,M,F|" + decimal(freeBytes()) + "," + decimal(usedBytes()) + "}");
}

Bytes PrinterFontStore::zplListReply() const
{
    std::string r = "{W,0,H,Z";
    // Each font brings its own leading '|', so an empty flash gives just "{W,0,H,Z}".
    for (const StoredFont& f : m_flash) r += "|" + decimal(static_cast<uint64_t>(f.number)) + "," + f.name + "," + decimal(f.size);
    r += "}";
    return bytesOf(r);
}

bool PrinterFontStore::deleteByName(std::string_view name)
{
    // The match is exact and against the cleaned name, so a font must be deleted by the name the
    // listing shows. RAM fonts are not touched.
    return std::erase_if(m_flash, [&](const StoredFont& f) { return f.name == name; }) > 0;
}

bool PrinterFontStore::deleteByNumber(int number)
{
    return std::erase_if(m_flash, [&](const StoredFont& f) { return f.number == number; }) > 0;
}

std::string PrinterFontStore::fileSystemName(std::string_view name, int number)
{
    // The list replies separate their fields with these; a name holding one would read as two
    // fields. A single blank inside a name is kept, as printers keep "Sample Font": the CPCL
    // listing shows it between the name's words and the delete line takes it. Blanks at either
    // end or next to another blank would not survive the listing, so they become '_' too.
    static constexpr std::string_view kSeparators = "\r\n,|{}";
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // replaced as control characters; they are kept.
        const auto u = static_cast<unsigned char>(out[i]);
        // The neighbours are read from the untouched name, not from out. In "A  B" both blanks see
        // a blank beside them and give "A__B"; read from out, the second would see the new '_' and
        // stay.
        const bool loneInnerBlank = out[i] == ' ' && i > 0 && i + 1 < out.size() && name[i - 1] != ' ' &&
                                    name[i + 1] != ' ';
        if (u < 0x20 || u == 0x7F || kSeparators.find(out[i]) != std::string_view::npos ||
            (out[i] == ' ' && !loneInnerBlank))
            out[i] = '_';
    }
    if (out.empty()) out = "FONT" + std::to_string(number);
    return out;
}

PrinterFontStore::Store PrinterFontStore::store(FontPlace place, int number, std::string_view name, uint32_t size)
{
    StoredFont font{number, fileSystemName(name, number), size};
    std::vector<StoredFont>& list = place == FontPlace::Flash ? m_flash : m_ram;
    // A new font can displace two old ones, one that has its number and another that has its name,
    // which keeps both unique among the fonts stored here.
    auto same = [&](const StoredFont& f) { return f.number == font.number || f.name == font.name; };
    if (place == FontPlace::Flash) {
        uint64_t replaced = 0;
        for (const StoredFont& f : list)
            if (same(f)) replaced += f.size;
        // The space of the fonts to be replaced counts as free. With 1,000 bytes of flash holding
        // fonts of 400 and 500, replacing the first by one of 450 needs 900 - 400 + 450 = 950 and
        // fits. The test comes before the erase, so a refused font leaves the old ones in place.
        // RAM has no limit.
        if (usedBytes() - replaced + size > m_flashBytes) return Store::NoRoom;
    }
    // The erase must come before the move below, because same reads the new font's number and name
    // through a reference.
    std::erase_if(list, same);
    list.push_back(std::move(font));
    return Store::Stored;
}

// ---------------------------------------------------------------------------------------------
// One stream's commands

FontProblem FontCommandReader::reset()
{
    if (m_state == State::Idle) return FontProblem::None;
    trace::line("sim fonts: download of font " + std::to_string(m_number) + " cut off after " +
                std::to_string(m_taken) + " font bytes");
    // Returning to Idle is enough to drop the download, because the next one sets the remaining
    // fields afresh when it starts.
    m_state = State::Idle;
    m_taken = 0;
    return FontProblem::CutOff;
}

FontFeed FontCommandReader::feed(ByteView data, EmulationKind emulation, PrinterFontStore& store)
{
    // A running download comes before the emulation test, so a change of emulation in the middle
    // neither stops it nor lets its bytes be read as commands.
    if (m_state != State::Idle) return continueDownload(data, 0, store);
    if (emulation != EmulationKind::Cpcl && emulation != EmulationKind::Zpl) return unknown();
    if (data.empty()) return needMore();
    return parseCommand(data, emulation, store);
}

FontFeed FontCommandReader::parseCommand(ByteView data, EmulationKind emulation, PrinterFontStore& store)
{
    const bool cpcl = emulation == EmulationKind::Cpcl;

    if (data[0] == '!') {
        if (!cpcl) return unknown();
        static constexpr std::string_view kDelete = "! U1 DEL ";
        // A partial match waits for more bytes, while the first differing byte gives Unknown with
        // nothing taken, which leaves other commands starting with '!' to the caller.
        for (std::size_t i = 0; i < kDelete.size(); ++i) {
            if (i >= data.size()) return needMore();
            if (data[i] != static_cast<uint8_t>(kDelete[i])) return unknown();
        }
        // The CR LF must lie wholly within the first 75 bytes, which leaves room for a name of
        // exactly 64. A CR that is the last byte so far is not judged until the next one arrives.
        for (std::size_t i = kDelete.size(); i + 1 < std::min(data.size(), kMaxDeleteLine); ++i) {
            if (data[i] != '\r' || data[i + 1] != '\n') continue;
            const std::size_t used = i + 2;
            if (i == kDelete.size()) return problem(FontProblem::Malformed, used);
            const std::string name(data.begin() + static_cast<std::ptrdiff_t>(kDelete.size()),
                                   data.begin() + static_cast<std::ptrdiff_t>(i));
            const bool found = store.deleteByName(name);
            trace::line("sim fonts: delete " + name + (found ? "" : " (no such font)"));
            // Deleting a font that is not there also counts as applied; only the trace tells the
            // difference.
            return outcome(FontFeedStatus::Applied, used);
        }
        if (data.size() >= kMaxDeleteLine) return problem(FontProblem::LineTooLong, kMaxDeleteLine);
        return needMore();
    }

    if (data[0] != 0x1D) return unknown();
    static constexpr uint8_t kStart[] = {0x1D, '{', 'W', ','};
    for (std::size_t i = 0; i < sizeof kStart; ++i) {
        if (i >= data.size()) return needMore();
        if (data[i] != kStart[i]) return unknown();
    }
    const Field number = decimalField(data, sizeof kStart, kMaxNumberDigits);
    if (number.state == Field::NeedMore) return needMore();
    // The bytes before the offending one are dropped and that byte itself is left, as it may begin
    // the next command. At least the four start bytes are taken, so the caller always moves
    // forward.
    if (number.state == Field::Broken) return problem(FontProblem::Malformed, number.at);
    std::size_t at = number.at;
    // Kind, comma and target are awaited together, because the target is needed to tell which
    // command this is before its punctuation is judged.
    if (at + 3 > data.size()) return needMore();
    const uint8_t kind = data[at];
    const uint8_t target = data[at + 2];

    if (kind == 'A') {
        if (data[at + 1] != ',') return problem(FontProblem::Malformed, at + 1);
        if (target != 'F' && target != 'R') return problem(FontProblem::Malformed, at + 2);
        if (at + 4 > data.size()) return needMore();
        if (data[at + 3] != ',') return problem(FontProblem::Malformed, at + 3);
        const Field length = decimalField(data, at + 4, kMaxLengthDigits);
        if (length.state == Field::NeedMore) return needMore();
        if (length.state == Field::Broken) return problem(FontProblem::Malformed, length.at);
        const std::size_t textHeader = length.at;
        // The number's range is judged only once the length field is complete, so the whole text
        // header is dropped rather than leaving its tail to be read as commands.
        if (number.value < 1 || number.value > 9) return problem(FontProblem::Malformed, textHeader);
        // The lower bound also keeps the later N - 32 from wrapping and gives each download at
        // least 225 font bytes.
        if (length.value < kMinLength || length.value > kMaxLength) {
            trace::line("sim fonts: download with N = " + std::to_string(length.value) + " refused");
            return problem(FontProblem::BadLength, textHeader);
        }
        // From here the stream is in a download, and every field left over from an earlier one is
        // set again. For 0x1D "{W,3,A,F,300," the text header ends at index 14, 268 font bytes are
        // due after the 32 header bytes, and the closing brace is expected at index 314.
        m_state = State::Header;
        m_number = static_cast<int>(number.value);
        m_place = target == 'F' ? FontPlace::Flash : FontPlace::Ram;
        m_length = length.value;
        m_headerGot = 0;
        m_bodyLeft = m_length - 32;
        m_taken = 0;
        m_headerProblem = FontProblem::None;
        trace::line("sim fonts: download of font " + std::to_string(m_number) + ", N = " + std::to_string(m_length));
        // Font bytes that came in the same read are consumed at once. Passing textHeader as the
        // start makes the returned count include the text header.
        return continueDownload(data, textHeader, store);
    }

    // The queries and the ZPL delete: <kind> "," <letter> "}".
    enum class Query { CpclList, ZplMemory, ZplList, ZplDelete, None };
    Query q = Query::None;
    if (kind == 'H' && target == 'F' && cpcl) q = Query::CpclList;
    if (kind == 'H' && target == 'Z' && !cpcl) q = Query::ZplList;
    if (kind == 'M' && target == 'F' && !cpcl) q = Query::ZplMemory;
    if (kind == 'C' && target == 'F' && !cpcl) q = Query::ZplDelete;
    // A command of the other emulation is Unknown, not Malformed, and this is settled before the
    // punctuation is checked, so nothing of it is taken.
    if (q == Query::None) return unknown();
    if (data[at + 1] != ',') return problem(FontProblem::Malformed, at + 1);
    if (at + 4 > data.size()) return needMore();
    if (data[at + 3] != '}') return problem(FontProblem::Malformed, at + 3);
    const std::size_t used = at + 4;
    // Only the ZPL delete uses the number. The test follows the brace so that a refused query is
    // dropped whole.
    if (q != Query::ZplDelete && number.value != 0) return problem(FontProblem::Malformed, used);
    switch (q) {
    case Query::CpclList: return answer(used, store.cpclDirectoryReply());
    case Query::ZplMemory: return answer(used, store.zplMemoryReply());
    case Query::ZplList: return answer(used, store.zplListReply());
    case Query::ZplDelete: {
        const bool found = store.deleteByNumber(static_cast<int>(number.value));
        trace::line("sim fonts: delete font " + std::to_string(number.value) + (found ? "" : " (no such font)"));
        return outcome(FontFeedStatus::Applied, used);
    }
    case Query::None: break;
    }
    return unknown();
}

FontFeed FontCommandReader::continueDownload(ByteView data, std::size_t used, PrinterFontStore& store)
{
    // One read may hold several stages or end inside any of them, so the loop goes on through the
    // states until the bytes run out or the brace stage returns.
    while (used < data.size()) {
        switch (m_state) {
        case State::Idle: return needMore(used);
        case State::Header: {
            // Takes only what the header still lacks: if 20 bytes came earlier, the next read
            // gives it 12 and the rest goes to the body.
            const std::size_t n = std::min(m_header.size() - m_headerGot, data.size() - used);
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(used), n, m_header.begin() + static_cast<std::ptrdiff_t>(m_headerGot));
            m_headerGot += n;
            used += n;
            if (m_headerGot == m_header.size()) {
                // A wrong header is only remembered here and reported after the brace. Stopping
                // now would leave the font bytes to be read as commands.
                checkHeader();
                m_state = State::Body;
            }
            break;
        }
        case State::Body: {
            // The font bytes are counted and dropped; with 268 left and 100 in this read, 168
            // remain for later reads.
            const auto n = static_cast<std::size_t>(std::min<uint64_t>(m_bodyLeft, data.size() - used));
            m_bodyLeft -= n;
            m_taken += n;
            used += n;
            if (m_bodyLeft == 0) m_state = State::Brace;
            break;
        }
        case State::Brace: {
            // Idle is set before any of the returns below, so whatever the result, the next feed
            // looks for a new command.
            m_state = State::Idle;
            if (data[used] != '}') {
                trace::line("sim fonts: download of font " + std::to_string(m_number) + " not closed by a brace");
                // The missing brace outranks a header mismatch. If the wrong byte is the first of
                // this read, used is 0, so the caller must accept a Problem that takes nothing;
                // the next feed then reads that byte as the start of a command.
                return problem(FontProblem::MissingBrace, used);
            }
            ++used;
            if (m_headerProblem != FontProblem::None) {
                trace::line("sim fonts: download of font " + std::to_string(m_number) + " has a wrong header");
                return problem(m_headerProblem, used);
            }
            // The name occupies header bytes 4 to 19 and ends at the first zero byte, or fills all
            // 16 when there is none. An empty name is given a replacement by the store.
            const auto nameField = std::span(m_header).subspan(4, 16);
            const auto end = std::find(nameField.begin(), nameField.end(), uint8_t{0});
            const std::string name(nameField.begin(), end);
            const uint32_t size = m_length - 32;
            if (store.store(m_place, m_number, name, size) == PrinterFontStore::Store::NoRoom) {
                trace::line("sim fonts: no room in flash for " + std::to_string(size) + " bytes");
                return problem(FontProblem::NoRoom, used);
            }
            trace::line("sim fonts: stored font " + std::to_string(m_number) + " (" + std::to_string(size) + " bytes) in " +
                        (m_place == FontPlace::Flash ? "flash" : "RAM"));
            return outcome(FontFeedStatus::Applied, used);
        }
        }
    }
    return needMore(used);
}

// Compares the binary header with the text header already parsed, low byte first: for font 3 with
// N = 300, bytes 2 and 3 must be 03 00 and bytes 24 to 27 must be 2C 01 00 00. Only a mismatch is
// recorded, so the field must have been cleared when the download began. The name bytes are not
// checked.
void FontCommandReader::checkHeader()
{
    const auto& h = m_header;
    const bool ok = h[0] == 0x04 && h[1] == 0x20 && (h[2] | h[3] << 8) == m_number && h[20] == 0 && h[21] == 1 &&
                    h[22] == 0 && h[23] == 0 && le32(h, 24) == m_length && le32(h, 28) == 32;
    if (!ok) m_headerProblem = FontProblem::HeaderMismatch;
}

} // namespace mst::sim
