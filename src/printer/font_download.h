#pragma once
// The TrueType font download stream: what the printer receives to store a font, and what a
// .tfd file holds. Byte for byte:
//
//   0x1D "{W,<number>,A,<F|R>,<N>,"   text header, no line end
//   FontDownloadHeader                 32 bytes, little-endian fields
//   the font file's bytes, unchanged
//   "}"
//
// where N = 32 + font file size counts exactly the bytes between the text header and the
// closing brace. The stream is sent in chunks of a tenth of its length (at most 1024 bytes)
// with a progress report after each; no reply is read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/printer_link.h"

namespace mst {

// Where the printer keeps the font: 'F' or 'R' in the text header.
enum class FontTarget { Flash, Ram };

inline constexpr int kMinFontNumber = 1;
inline constexpr int kMaxFontNumber = 9;
inline constexpr std::size_t kFontDownloadHeaderSize = 32;
inline constexpr std::size_t kFontNameLength = 16; // header bytes 4..19
// The font file size S must satisfy 257 <= S + 32 <= 4 MiB.
inline constexpr uint64_t kMinFontFileSize = 225;
inline constexpr uint64_t kMaxFontFileSize = 4'194'272;
inline constexpr std::size_t kMaxFontChunk = 1024;

// A font file's size against the limits above.
enum class FontFileSize {
    Ok = 0,
    TooSmall = 1, // under 225 bytes: not a font the printer can take (the operator's file)
    TooLarge = 2, // over 4,194,272 bytes: the stream would pass 4 MiB (the operator's file)
};
FontFileSize checkFontFileSize(uint64_t size);

// The font name stored in the header, from the font's file name (no folder): cut at the
// first ".ttf", else at the first ".TTF", else at the first "."; then at most 16 characters,
// each blank replaced by '_'. "Gothic.ttf" gives "Gothic", "Arial.Ttf" gives "Arial",
// "Sample Font.ttf" gives "Sample_Font".
std::string fontNameFromFileName(std::string_view fileName);

// The name a .tfd is saved under: unchanged when it contains ".tfd" anywhere (case matters),
// otherwise with ".tfd" appended ("a.TFD" becomes "a.TFD.tfd").
std::string tfdFileName(std::string_view chosen);

// The 32-byte binary header that follows the text header.
struct FontDownloadHeader {
    int fontNumber = 1;   // its low 16 bits are stored
    std::string name;     // at most 16 bytes are stored, zero-filled after a shorter name
    uint32_t length = 0;  // N: 32 + font file size

    std::array<uint8_t, kFontDownloadHeaderSize> encode() const;
};

// The stream for one font, without the font's bytes: the head (text header and binary
// header) and the closing brace. The font's bytes go between them, from memory or a file.
class FontDownloadStream {
public:
    // Nothing when the number is outside 1..9 or checkFontFileSize(fontSize) is not Ok.
    static std::optional<FontDownloadStream> make(int fontNumber, FontTarget target, std::string_view fontName,
                                                  uint64_t fontSize);

    int fontNumber() const { return m_header.fontNumber; }
    FontTarget target() const { return m_target; }
    const std::string& fontName() const { return m_header.name; }
    uint64_t fontSize() const { return m_header.length - kFontDownloadHeaderSize; }
    // N of the text header and of header bytes 24..27.
    uint32_t declaredLength() const { return m_header.length; }

    // 0x1D "{W,n,A,F,N," or 0x1D "{W,n,A,R,N,".
    Bytes textHeader() const;
    // The text header followed by the 32-byte header.
    Bytes head() const;
    static constexpr uint8_t kTail = '}';
    // Every byte of the stream: head, font, tail.
    uint64_t size() const;
    // The whole stream in memory (`font` must be fontSize() bytes; otherwise nothing).
    std::optional<Bytes> build(ByteView font) const;

private:
    FontDownloadStream(FontDownloadHeader header, FontTarget target) : m_header(std::move(header)), m_target(target) {}
    FontDownloadHeader m_header;
    FontTarget m_target;
};

// Reading back the head of a stream (a .tfd file's first bytes).
enum class FontStreamCheck {
    Valid = 0,    // a well-formed head: the fields below are set
    NeedMore = 1, // every byte so far fits, but the head is not complete yet
    Invalid = 2,  // not a font download stream (or one this system would never have written)
};
struct FontStreamHead {
    FontStreamCheck status = FontStreamCheck::Invalid;
    int fontNumber = 0;
    FontTarget target = FontTarget::Flash;
    uint32_t length = 0;       // N
    std::string name;          // header bytes 4..19 up to the first zero
    std::size_t headSize = 0;  // text header + 32
    // The whole stream's size: head, N - 32 font bytes and the brace.
    uint64_t streamSize() const { return headSize + (length - kFontDownloadHeaderSize) + 1; }
};
// Checks the text header (number 1..9, target F or R, N within the size limits) and the
// binary header (its constant bytes, the same number and the same N). Looks at no byte past
// the head.
FontStreamHead parseFontStreamHead(ByteView bytes);

// Chunk size for a stream of `total` bytes: a tenth of it, at most 1024, at least 1 (a
// stream under ten bytes would otherwise never advance).
std::size_t fontChunkSize(uint64_t total);

// Where the bytes of a stream come from while it is sent or written to a file.
class FontStreamSource {
public:
    virtual ~FontStreamSource() = default;
    virtual uint64_t size() const = 0;
    // Copies the next bytes into `out`: out.size() of them unless the stream ends first.
    // Nothing when the bytes cannot be read (a file changed or vanished meanwhile).
    virtual std::optional<std::size_t> read(std::span<uint8_t> out) = 0;
    // Back to the first byte; false when that is not possible.
    virtual bool rewind() = 0;
};

// A stream held in memory (one that was just built, or a test's bytes). The bytes must
// outlive the source.
class MemoryFontStream final : public FontStreamSource {
public:
    explicit MemoryFontStream(ByteView bytes) : m_bytes(bytes) {}
    uint64_t size() const override { return m_bytes.size(); }
    std::optional<std::size_t> read(std::span<uint8_t> out) override;
    bool rewind() override
    {
        m_at = 0;
        return true;
    }

private:
    ByteView m_bytes;
    std::size_t m_at = 0;
};

enum class FontSend {
    Sent = 0,         // every chunk was taken by the link
    LinkFailed = 1,   // the link refused a chunk (printer gone, cable pulled): the printer holds
                      // part of a stream; `sentBytes` says how much
    SourceFailed = 2, // the stream's bytes could not be read to the end (the file changed or
                      // vanished while sending): the printer holds part of a stream
    Empty = 3,        // nothing to send (an empty source); nothing written
    Stopped = 4,      // the operator stopped it between two chunks: nothing more was sent; the
                      // printer holds part of a stream when `sentBytes` is not 0
};
struct FontSendResult {
    FontSend status = FontSend::Empty;
    uint64_t sentBytes = 0;
    // A chunk went out only after the printer came back (a USB printer unplugged and plugged
    // in again): a printer that was switched off meanwhile lost the start of the stream.
    bool reconnected = false;
};

// Sends a stream one chunk at a time, for a caller that does other work between chunks (a
// window that keeps taking input, so that the operator can stop the download).
class FontStreamSender {
public:
    // `progress` (when set) gets offset * 100 / total after each chunk; after a chunk that
    // moved the percentage, a zero-length sleep on `clock` lets a front end repaint.
    FontStreamSender(PrinterLink& link, Clock& clock, FontStreamSource& source,
                     std::function<void(int percent)> progress = {});

    // Sends the next chunk (the first call starts from the source's first byte). False once
    // the stream has ended, whichever way: result() says how.
    bool sendNext();
    // Ends the stream here: nothing more is sent (Stopped, unless it had already ended).
    void stop();
    bool ended() const { return m_ended; }
    const FontSendResult& result() const { return m_result; }
    uint64_t total() const { return m_total; }

private:
    bool finish(FontSend status);

    PrinterLink& m_link;
    Clock& m_clock;
    FontStreamSource& m_source;
    std::function<void(int)> m_progress;
    uint64_t m_total = 0;
    std::size_t m_chunk = 0;
    Bytes m_buffer;
    bool m_started = false;
    bool m_ended = false;
    int m_shown = -1;
    FontSendResult m_result;
};

// Sends `source` from its first byte in chunks of fontChunkSize(size()): each chunk is
// one link write, with the progress of FontStreamSender. Stops at the first chunk the link
// refuses, and before any chunk for which `stopRequested` (when set) says true; a chunk that
// went out after a reconnect is a chunk sent.
FontSendResult sendFontStream(PrinterLink& link, Clock& clock, FontStreamSource& source,
                              const std::function<void(int percent)>& progress = {},
                              const std::function<bool()>& stopRequested = {});

} // namespace mst
