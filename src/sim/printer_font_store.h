#pragma once
// The printer's font storage as the far side of the font commands sees it: fonts in flash
// (listed, counted in the memory figures) and in RAM (kept, never listed), the list, memory
// and delete commands of CPCL and ZPL printers, and the download stream
//
//   0x1D "{W,<number>,A,<F|R>,<N>," + 32-byte header + N - 32 font bytes + "}"
//
// which it checks and stores. Like the firmware model it is a pure byte machine: bytes in,
// reply chunks out, no I/O, no waiting. A download of 4 MiB passes through without being
// held: only its 32-byte header is kept while the font bytes are counted.
//
//   CPCL  0x1D "{W,0,H,F}"           -> "Directory\r\n<name> <size>\r\n...<free>\r\n"
//         "! U1 DEL <name>\r\n"       no reply
//   ZPL   0x1D "{W,0,M,F}"           -> "{W,0,M,F|<free>,<used>}"
//         0x1D "{W,0,H,Z}"           -> "{W,0,H,Z|<number>,<name>,<size>|...}"
//         0x1D "{W,<number>,C,F}"    no reply
//   both  the download stream        no reply
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "printer/emulation.h"

namespace mst::sim {

enum class FontPlace { Flash, Ram };

struct StoredFont {
    int number = 0;   // the font number it was downloaded under (ZPL lists and deletes by it)
    std::string name; // as the file system keeps it: no line ends, ',', '|', braces, control
                      // characters or blanks other than single ones inside the name (each
                      // becomes '_'), never empty
    uint32_t size = 0; // the font's bytes (the stream's N - 32)

    bool operator==(const StoredFont&) const = default;
};

inline constexpr uint64_t kDefaultFlashBytes = 8 * 1024 * 1024;

// The fonts of one printer, shared by every transport.
class PrinterFontStore {
public:
    explicit PrinterFontStore(uint64_t flashBytes = kDefaultFlashBytes, std::vector<StoredFont> flash = {});

    const std::vector<StoredFont>& flashFonts() const { return m_flash; }
    const std::vector<StoredFont>& ramFonts() const { return m_ram; }
    uint64_t flashBytes() const { return m_flashBytes; }
    uint64_t usedBytes() const;
    uint64_t freeBytes() const;

    // The replies, in the forms the header comment shows.
    Bytes cpclDirectoryReply() const;
    Bytes zplMemoryReply() const;
    Bytes zplListReply() const;

    // Whether a flash font of that name (CPCL) or number (ZPL) was there to delete.
    bool deleteByName(std::string_view name);
    bool deleteByNumber(int number);

    enum class Store {
        Stored = 0, // kept; a font of the same number or name in the same place was replaced
        NoRoom = 1, // flash: larger than the free memory (counting what it would replace)
    };
    // `name` is taken as the header gives it and made a file system name (see StoredFont).
    Store store(FontPlace place, int number, std::string_view name, uint32_t size);

    // The file system's form of a name from a download header.
    static std::string fileSystemName(std::string_view name, int number);

private:
    uint64_t m_flashBytes;
    std::vector<StoredFont> m_flash;
    std::vector<StoredFont> m_ram;
};

// What the bytes at the front of a stream did.
enum class FontFeedStatus {
    Answered = 0, // a query: `replies` hold the answer; `used` bytes were taken
    Applied = 1,  // a delete or a complete download was carried out; `used` bytes were taken
    NeedMore = 2, // the bytes begin a font command that is not complete yet. With `used` 0 they
                  // must come again with more after them; inside a download `used` bytes were
                  // taken and the download goes on
    Unknown = 3,  // the front bytes begin no font command of this emulation: nothing taken
    Problem = 4,  // a frame that departs from the protocol: `problem` names it; `used` bytes
                  // were taken and dropped
};

enum class FontProblem {
    None = 0,
    Malformed = 1,       // a 0x1D "{W," command whose fields break its form: a field that is not
                         // a number, a missing comma or brace, a query whose number is not 0, a
                         // download number outside 1..9 or target other than F or R, an empty
                         // delete name. Taken up to the first byte that breaks the form
    LineTooLong = 2,     // "! U1 DEL " without CR LF within kMaxDeleteLine bytes
    BadLength = 3,       // a download whose N is outside 257..4,194,304: its text header is
                         // taken, the bytes after it are left to be read as commands
    HeaderMismatch = 4,  // the 32-byte header disagrees with the text header (0x2004, the number,
                         // bytes 20..23 = 00 01 00 00, N, 32): the stream is taken, nothing stored
    MissingBrace = 5,    // the byte after the N bytes is not "}": nothing stored; that byte is
                         // not taken
    NoRoom = 6,          // a complete flash download larger than the free flash: nothing stored
    CutOff = 7,          // the stream ended in the middle of a download (reset)
};
std::string_view fontProblemName(FontProblem problem); // "malformed", "line-too-long", ...

struct FontFeed {
    FontFeedStatus status = FontFeedStatus::Unknown;
    std::size_t used = 0;
    std::vector<Bytes> replies; // one chunk per reply
    FontProblem problem = FontProblem::None;
};

// The font commands of one stream (one transport's connection): keeps the state of a download
// in progress between reads.
class FontCommandReader {
public:
    // The longest font command (a delete line); a caller that keeps a stream's unparsed bytes
    // must keep this many before a font command can be told from others.
    static constexpr std::size_t kMaxDeleteName = 64;
    static constexpr std::size_t kMaxDeleteLine = 9 + kMaxDeleteName + 2;
    static constexpr std::size_t kLongestCommand = kMaxDeleteLine;

    // Reads one font command (or as much of a download as `data` holds) at the front of
    // `data`, which begins where the previous call's `used` bytes ended. The emulation decides
    // which commands exist: CPCL lists and deletes by name, ZPL reports memory, lists and
    // deletes by number, both take downloads; other emulations know none of them.
    FontFeed feed(ByteView data, EmulationKind emulation, PrinterFontStore& store);

    bool inDownload() const { return m_state != State::Idle; }
    // Font bytes of the download in progress taken so far (0 when none is in progress).
    uint64_t downloadBytesTaken() const { return inDownload() ? m_taken : 0; }

    // The stream ended (client gone, device unplugged): a download in progress is dropped.
    // CutOff when there was one, None otherwise.
    FontProblem reset();

private:
    enum class State { Idle, Header, Body, Brace };
    FontFeed parseCommand(ByteView data, EmulationKind emulation, PrinterFontStore& store);
    FontFeed continueDownload(ByteView data, std::size_t used, PrinterFontStore& store);
    void checkHeader();

    State m_state = State::Idle;
    // The download in progress.
    int m_number = 0;
    FontPlace m_place = FontPlace::Flash;
    uint32_t m_length = 0; // N
    std::array<uint8_t, 32> m_header{};
    std::size_t m_headerGot = 0;
    uint64_t m_bodyLeft = 0;
    uint64_t m_taken = 0;
    FontProblem m_headerProblem = FontProblem::None;
};

} // namespace mst::sim
