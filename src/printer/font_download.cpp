/*
 * Builds the download stream of a font, reads the head of such a stream back, and sends a stream
 * to the printer in chunks. FontDownloadStream::make checks the limits, after which head, build
 * and size derive everything from the one stored header. parseFontStreamHead is the counterpart of
 * head and must change along with it. For sending, FontStreamSender pulls each chunk from a
 * FontStreamSource and writes it to the link, with its byte count serving as the position;
 * sendFontStream is the loop around it.
 */
#include "printer/font_download.h"

#include <algorithm>
#include <cstring>

#include "core/trace.h"

namespace mst {
namespace {

// Low byte first: 1032 (0x408) is written as 08 04 00 00. The span must hold four bytes from `at`
// on.
void writeLe32(std::span<uint8_t> b, std::size_t at, uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t readLe32(ByteView b, std::size_t at)
{
    uint32_t v = 0;
    // The cast comes before the shift because a byte would otherwise promote to signed int, and a
    // shift by 24 reaches its sign bit.
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

constexpr uint16_t kHeaderMagic = 0x2004;

// Reads an unsigned decimal field of at most `maxDigits` digits, without a leading zero, that
// ends at `terminator`, starting at `at`. NeedMore while the input ends inside the field.
struct DecimalField {
    FontStreamCheck status;
    uint64_t value;
    std::size_t next; // index after the terminator
};
DecimalField readDecimal(ByteView b, std::size_t at, std::size_t maxDigits, uint8_t terminator)
{
    uint64_t value = 0;
    std::size_t digits = 0;
    for (std::size_t i = at;; ++i) {
        // Running out of input is tested before the byte is read, so "12" without its terminator
        // gives NeedMore, not Invalid.
        if (i >= b.size()) return {FontStreamCheck::NeedMore, 0, 0};
        const uint8_t c = b[i];
        if (c == terminator) {
            if (digits == 0) return {FontStreamCheck::Invalid, 0, 0};
            return {FontStreamCheck::Valid, value, i + 1};
        }
        // The digit is counted only once the character is known to be one. The limit also keeps
        // `value` from overflowing, since the callers allow seven digits at most.
        if (c < '0' || c > '9' || ++digits > maxDigits) return {FontStreamCheck::Invalid, 0, 0};
        // "%d" never writes a leading zero.
        if (digits == 2 && value == 0) return {FontStreamCheck::Invalid, 0, 0};
        // Until this line `value` lacks the current digit, so the zero check above sees the first
        // digit alone: "05" fails there, while a single "0" passes and is left to the caller's
        // range check.
        value = value * 10 + (c - '0');
    }
}

} // namespace

FontFileSize checkFontFileSize(uint64_t size)
{
    if (size < kMinFontFileSize) return FontFileSize::TooSmall;
    if (size > kMaxFontFileSize) return FontFileSize::TooLarge;
    return FontFileSize::Ok;
}

std::string fontNameFromFileName(std::string_view fileName)
{
    std::size_t cut = fileName.find(".ttf");
    if (cut == std::string_view::npos) cut = fileName.find(".TTF");
    // The plain dot is only the last resort: "Font.v2.ttf" gives "Font.v2", but "Font.v2.otf"
    // gives "Font". With no dot at all `cut` stays npos and substr takes the whole name.
    if (cut == std::string_view::npos) cut = fileName.find('.');
    std::string name(fileName.substr(0, cut).substr(0, kFontNameLength));
    // A printer lists its fonts separated by blanks and its delete command ends the name at
    // one: "Sample Font.ttf" is stored as "Sample_Font", which it can list and delete.
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

std::string tfdFileName(std::string_view chosen)
{
    std::string name(chosen);
    if (name.find(".tfd") == std::string::npos) name += ".tfd";
    return name;
}

std::array<uint8_t, kFontDownloadHeaderSize> FontDownloadHeader::encode() const
{
    // Starting from zeros fills the rest of a short name and bytes 22 and 23, which
    // parseFontStreamHead requires to be zero.
    std::array<uint8_t, kFontDownloadHeaderSize> h{};
    writeLe16(h, 0, kHeaderMagic);
    writeLe16(h, 2, static_cast<uint16_t>(fontNumber));
    // A name of 16 bytes fills the field to byte 19 without a terminator, so readers must stop at
    // the field's end as well as at a zero.
    std::memcpy(h.data() + 4, name.data(), std::min(name.size(), kFontNameLength));
    h[20] = 0;
    h[21] = 1;
    writeLe32(h, 24, length);
    writeLe32(h, 28, static_cast<uint32_t>(kFontDownloadHeaderSize));
    return h;
}

std::optional<FontDownloadStream> FontDownloadStream::make(int fontNumber, FontTarget target,
                                                           std::string_view fontName, uint64_t fontSize)
{
    if (fontNumber < kMinFontNumber || fontNumber > kMaxFontNumber) return std::nullopt;
    if (checkFontFileSize(fontSize) != FontFileSize::Ok) return std::nullopt;
    FontDownloadHeader header;
    header.fontNumber = fontNumber;
    header.name = std::string(fontName.substr(0, kFontNameLength));
    // The size check above makes this cast lossless: the largest sum is 4,194,304. The constructor
    // is private, so a stream cannot be built around these checks.
    header.length = static_cast<uint32_t>(kFontDownloadHeaderSize + fontSize);
    return FontDownloadStream(std::move(header), target);
}

Bytes FontDownloadStream::textHeader() const
{
    return bytesOf("\x1D{W," + std::to_string(m_header.fontNumber) + ",A," +
                   (m_target == FontTarget::Flash ? "F" : "R") + "," + std::to_string(m_header.length) + ",");
}

Bytes FontDownloadStream::head() const
{
    Bytes out = textHeader();
    const auto h = m_header.encode();
    out.insert(out.end(), h.begin(), h.end());
    return out;
}

uint64_t FontDownloadStream::size() const
{
    // The text header's length varies with the digits of N. Font 3 of 1000 bytes has N = 1032 and
    // a text header of 15 bytes, so the stream is 15 + 1032 + 1 = 1048 bytes.
    return textHeader().size() + m_header.length + 1;
}

std::optional<Bytes> FontDownloadStream::build(ByteView font) const
{
    // Any other size would put the closing brace somewhere other than N bytes after the text
    // header.
    if (font.size() != fontSize()) return std::nullopt;
    Bytes out = head();
    out.reserve(out.size() + font.size() + 1);
    out.insert(out.end(), font.begin(), font.end());
    out.push_back(kTail);
    return out;
}

FontStreamHead parseFontStreamHead(ByteView b)
{
    FontStreamHead head;
    // A failed head carries only its status; the other fields keep their defaults, as they are set
    // after the last check has passed.
    auto fail = [&](FontStreamCheck s) {
        head.status = s;
        return head;
    };
    // The fixed start: 0x1D "{W,".
    static constexpr uint8_t kStart[] = {0x1D, '{', 'W', ','};
    for (std::size_t i = 0; i < sizeof kStart; ++i) {
        if (i >= b.size()) return fail(FontStreamCheck::NeedMore);
        if (b[i] != kStart[i]) return fail(FontStreamCheck::Invalid);
    }
    // One digit is allowed, so "10" fails inside readDecimal, while "0" gets through it and is
    // caught by the range check below.
    const DecimalField number = readDecimal(b, sizeof kStart, 1, ',');
    if (number.status != FontStreamCheck::Valid) return fail(number.status);
    if (number.value < kMinFontNumber || number.value > kMaxFontNumber) return fail(FontStreamCheck::Invalid);
    std::size_t at = number.next;
    // "A," then the target letter and a comma.
    for (uint8_t expected : {uint8_t('A'), uint8_t(',')}) {
        if (at >= b.size()) return fail(FontStreamCheck::NeedMore);
        if (b[at++] != expected) return fail(FontStreamCheck::Invalid);
    }
    if (at >= b.size()) return fail(FontStreamCheck::NeedMore);
    const uint8_t letter = b[at++];
    if (letter != 'F' && letter != 'R') return fail(FontStreamCheck::Invalid);
    if (at >= b.size()) return fail(FontStreamCheck::NeedMore);
    if (b[at++] != ',') return fail(FontStreamCheck::Invalid);
    // Seven digits are enough for the largest N, 4194304.
    const DecimalField length = readDecimal(b, at, 7, ',');
    if (length.status != FontStreamCheck::Valid) return fail(length.status);
    if (length.value < kFontDownloadHeaderSize + kMinFontFileSize ||
        length.value > kFontDownloadHeaderSize + kMaxFontFileSize)
        return fail(FontStreamCheck::Invalid);
    at = length.next;
    if (b.size() < at + kFontDownloadHeaderSize) return fail(FontStreamCheck::NeedMore);
    const ByteView h = b.subspan(at, kFontDownloadHeaderSize);
    const auto n = static_cast<uint32_t>(length.value);
    // The number and N each appear twice in the head, as text and as binary, and both copies must
    // agree.
    if (readLe16(h, 0) != kHeaderMagic || readLe16(h, 2) != number.value || h[20] != 0 || h[21] != 1 ||
        h[22] != 0 || h[23] != 0 || readLe32(h, 24) != n || readLe32(h, 28) != kFontDownloadHeaderSize)
        return fail(FontStreamCheck::Invalid);
    head.status = FontStreamCheck::Valid;
    head.fontNumber = static_cast<int>(number.value);
    head.target = letter == 'F' ? FontTarget::Flash : FontTarget::Ram;
    head.length = n;
    const ByteView nameField = h.subspan(4, kFontNameLength);
    // When no zero is found, `end` is the field's end and the name has all 16 bytes.
    const auto end = std::find(nameField.begin(), nameField.end(), uint8_t{0});
    head.name.assign(nameField.begin(), end);
    head.headSize = at + kFontDownloadHeaderSize;
    return head;
}

std::size_t fontChunkSize(uint64_t total)
{
    // A stream of 5000 bytes gives chunks of 500, one of 50000 is held to 1024, and one of 5 is
    // raised from 0 to 1.
    return static_cast<std::size_t>(std::clamp<uint64_t>(total / 10, 1, kMaxFontChunk));
}

std::optional<std::size_t> MemoryFontStream::read(std::span<uint8_t> out)
{
    // m_at never passes the size, so the subtraction cannot wrap. At the end the result is 0
    // bytes, which is not the same as an empty optional.
    const std::size_t n = std::min(out.size(), m_bytes.size() - m_at);
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), n, out.begin());
    m_at += n;
    return n;
}

// The total is taken once here, and chunks and percentages rest on it. Link, clock and source are
// held by reference and must outlive the sender.
FontStreamSender::FontStreamSender(PrinterLink& link, Clock& clock, FontStreamSource& source,
                                   std::function<void(int)> progress)
    : m_link(link), m_clock(clock), m_source(source), m_progress(std::move(progress)), m_total(source.size())
{
}

// Returns false so that sendNext can end the stream and report it in one statement.
bool FontStreamSender::finish(FontSend status)
{
    m_ended = true;
    m_result.status = status;
    return false;
}

void FontStreamSender::stop()
{
    // Keeps the first outcome: a stop after the last chunk leaves Sent in place.
    if (m_ended) return;
    trace::line("font: stopped after " + std::to_string(m_result.sentBytes) + " of " + std::to_string(m_total) +
                " bytes");
    finish(FontSend::Stopped);
}

bool FontStreamSender::sendNext()
{
    if (m_ended) return false;
    if (!m_started) {
        m_started = true;
        if (m_total == 0) return finish(FontSend::Empty);
        if (!m_source.rewind()) return finish(FontSend::SourceFailed);
        m_chunk = fontChunkSize(m_total);
        // Allocated once at the largest size needed, because later chunks can only get smaller.
        m_buffer.assign(m_chunk, 0);
        trace::line("font: sending " + std::to_string(m_total) + " bytes in chunks of " + std::to_string(m_chunk));
    }
    const uint64_t offset = m_result.sentBytes;
    const std::span<uint8_t> piece(m_buffer.data(), m_chunk);
    const auto got = m_source.read(piece);
    // m_chunk never exceeds what remains of the total, so a short read means that the source holds
    // less than it announced.
    if (!got || *got != m_chunk) {
        trace::line("font: the stream could not be read past byte " + std::to_string(offset));
        return finish(FontSend::SourceFailed);
    }
    const LinkWrite written = m_link.write(piece);
    const bool accepted = writeSucceeded(written);
    if (written == LinkWrite::SentAfterReconnect) {
        trace::line("font: the chunk at byte " + std::to_string(offset) + " went out after a reconnect");
        m_result.reconnected = true;
    }
    // Stopped while the write waited (a window asked the operator meanwhile): the chunk went
    // out, nothing after it will.
    if (m_ended) {
        // A chunk the link took still counts. The status stays Stopped, even if this was the last
        // chunk, and no progress is reported.
        if (accepted) m_result.sentBytes = offset + m_chunk;
        return false;
    }
    if (!accepted) {
        trace::line("font: the link refused the chunk at byte " + std::to_string(offset));
        return finish(FontSend::LinkFailed);
    }
    m_result.sentBytes = offset + m_chunk;
    // Shrinks the last chunk to what is left, or its short read would pass for a source failure. A
    // stream of 1048 bytes goes out as ten chunks of 104 and one of 8.
    if (m_total - m_result.sentBytes < m_chunk) m_chunk = static_cast<std::size_t>(m_total - m_result.sentBytes);
    // Rounds down, so 100 appears only with the last byte: 1040 of 1048 gives 99.
    const int percent = static_cast<int>(m_result.sentBytes * 100 / m_total);
    if (m_progress) m_progress(percent);
    // m_shown starts at -1, so a first report of 0 percent counts as a change too. In a 4 MiB
    // stream one percent spans about 41 chunks, which then share one sleep.
    if (percent != m_shown) {
        m_shown = percent;
        m_clock.sleepMs(0);
    }
    if (m_result.sentBytes >= m_total) return finish(FontSend::Sent);
    return true;
}

FontSendResult sendFontStream(PrinterLink& link, Clock& clock, FontStreamSource& source,
                              const std::function<void(int)>& progress, const std::function<bool()>& stopRequested)
{
    FontStreamSender sender(link, clock, source, progress);
    for (;;) {
        // After a stop, sendNext sees the ended state and returns false, which leaves the loop. A
        // request before the first chunk thus gives Stopped with 0 bytes, and once the last chunk
        // is sent it is not asked again.
        if (stopRequested && stopRequested()) sender.stop();
        if (!sender.sendNext()) break;
    }
    return sender.result();
}

} // namespace mst
