#pragma once
// Font download streams from and to files: a TrueType file turned into a stream, a .tfd file
// (a stream written earlier) checked and read back, and a stream written to a .tfd. A font of
// 4 MiB is never held in memory: the file stays open and is read chunk by chunk.
#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/unique_fd.h"
#include "printer/font_download.h"

namespace mst {

enum class FontFileStatus {
    Ok = 0,
    NotFound = 1,      // no file at the path (the operator's path)
    Unreadable = 2,    // it exists but cannot be opened or read: no permission, a folder, an I/O
                       // error; `detail` says which
    TooSmall = 3,      // a font file under 225 bytes
    TooLarge = 4,      // a font file over 4,194,272 bytes
    NotFontStream = 5, // a .tfd that does not begin with a font download stream, or whose last
                       // byte is not the closing brace where its header puts it
    Truncated = 6,     // a .tfd shorter than its header says
    WriteFailed = 7,   // the .tfd could not be created or written (`detail` says why); no file
                       // was left behind and an existing one is unchanged
};

struct FontFileOpen;

// A font download stream whose font bytes (or, for a .tfd, every byte) come from an open
// file. Movable, not copyable; the file is closed with the object.
class FontFileStream final : public FontStreamSource {
public:
    FontFileStream(FontFileStream&& other) noexcept = default;
    FontFileStream& operator=(FontFileStream&& other) noexcept = default;
    FontFileStream(const FontFileStream&) = delete;
    FontFileStream& operator=(const FontFileStream&) = delete;
    ~FontFileStream() override = default;

    uint64_t size() const override;
    std::optional<std::size_t> read(std::span<uint8_t> out) override;
    bool rewind() override;

    // What the stream says about the font (from the arguments for a TrueType file, from the
    // header for a .tfd).
    int fontNumber() const { return m_fontNumber; }
    FontTarget target() const { return m_target; }
    const std::string& fontName() const { return m_fontName; }
    uint64_t fontSize() const { return m_fontSize; }

private:
    friend FontFileOpen openFontFile(const std::string&, int, FontTarget);
    friend FontFileOpen openTfdFile(const std::string&);
    FontFileStream() = default;

    UniqueFd m_fd;
    Bytes m_head;          // bytes before the file's (a TrueType file's stream head; none for a .tfd)
    uint64_t m_fileBytes = 0;
    bool m_tail = false;   // a closing brace after the file's bytes
    uint64_t m_at = 0;
    int m_fontNumber = 0;
    FontTarget m_target = FontTarget::Flash;
    std::string m_fontName;
    uint64_t m_fontSize = 0;
};

struct FontFileOpen {
    FontFileStatus status = FontFileStatus::Unreadable;
    std::string detail;                  // the system's reason for Unreadable / WriteFailed
    std::optional<FontFileStream> stream; // set exactly when status is Ok
};

// A TrueType font file as the stream that downloads it under `fontNumber` (1..9) to
// `target`; the font name comes from the path's file name. TooSmall / TooLarge by the size
// limits. A font number outside 1..9 is the caller's fault and gives Unreadable.
FontFileOpen openFontFile(const std::string& path, int fontNumber, FontTarget target);

// A .tfd file, after checking that it holds exactly one font download stream: its head as
// parseFontStreamHead accepts it, the file's length as the head says and "}" at its end.
FontFileOpen openTfdFile(const std::string& path);

struct FontFileWrite {
    FontFileStatus status = FontFileStatus::WriteFailed; // Ok or WriteFailed
    std::string detail;
};
// Writes every byte of `source` to `path`, replacing a file of that name only once the whole
// stream is on disk (it is written beside it under a temporary name, then renamed), so a
// failure leaves no partial .tfd behind.
FontFileWrite writeFontStreamFile(FontStreamSource& source, const std::string& path);

} // namespace mst
