#pragma once
// The fonts held by the printer: the list and memory requests of CPCL and ZPL printers, the
// parsers of their replies, the delete commands and the reply collection.
//
//   CPCL  list     0x1D "{W,0,H,F}"   reply: "Directory", then "<name> <size>" pairs, then
//                                     the free memory, separated by blanks and line ends
//         delete   "! U1 DEL <name>\r\n"
//   ZPL   memory   0x1D "{W,0,M,F}"   reply: "{W,0,M,F|<free>,<used>}"
//         list     0x1D "{W,0,H,Z}"   reply: "{W,0,H,Z|<number>,<name>,<size>|...}"
//         delete   0x1D "{W,<number>,C,F}"
//
// A reply is collected by polling every 100 ms into a buffer of 2047 bytes; it is complete
// after 21 empty polls in a row once data came, or when the buffer is full (a longer reply is
// cut there), and missing when 41 polls bring nothing. Replies are text: a zero byte ends
// them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/collect.h"
#include "link/printer_link.h"
#include "printer/emulation.h"

namespace mst {

inline constexpr std::size_t kMaxPrinterFonts = 100;      // rows of the printer font table
inline constexpr std::size_t kPrinterFontNameLength = 19; // characters of a name kept
inline constexpr std::size_t kFlashRecordLength = 63;     // characters of a ZPL list record kept
inline constexpr std::size_t kFontReplyLimit = 2047;      // bytes of a reply kept

// How a reply is collected: a read every 100 ms (the first 100 ms after the request), 41
// reads without data and no reply, 21 in a row after data and the reply is whole, and a reply
// that fills the 2047 bytes is cut there. A printer that never falls silent is bounded in
// any case: the reply is taken as it stands after 600 reads (a minute).
inline constexpr CollectSchedule fontReplyScheduleWithReads(std::size_t readSize)
{
    CollectSchedule s;
    s.firstWaitMs = 100;
    s.readSize = readSize;
    s.emptyWaitMs = 100;
    s.dataWaitMs = 100;
    s.silentPolls = 41;
    s.quietPolls = 21;
    s.maxPolls = 600;
    s.capacity = kFontReplyLimit;
    return s;
}
// Reads of 256 bytes, but 64 on USB, and 64 on TCP for the two ZPL requests.
inline constexpr PerTransport<CollectSchedule> kCpclListReplySchedules{fontReplyScheduleWithReads(256),
                                                                       fontReplyScheduleWithReads(64),
                                                                       fontReplyScheduleWithReads(256)};
inline constexpr PerTransport<CollectSchedule> kZplReplySchedules{fontReplyScheduleWithReads(256),
                                                                  fontReplyScheduleWithReads(64),
                                                                  fontReplyScheduleWithReads(64)};

// One row of the printer font table.
struct PrinterFontEntry {
    int32_t number = 0; // font number as a ZPL printer reports it; 0 for CPCL
    std::string name;   // at most 19 characters
    int64_t size = 0;   // bytes

    bool operator==(const PrinterFontEntry&) const = default;
};

// The printer's memory figures as a reply gives them; nothing where it gives none.
struct FontMemory {
    std::optional<int64_t> freeBytes;
    std::optional<int64_t> usedBytes;

    bool operator==(const FontMemory&) const = default;
};

enum class FontReplyParse {
    Valid = 0,         // the reply had the expected start; the fields were read
    InvalidSyntax = 1, // no "Directory" (CPCL) or echo letters (ZPL) at the start: the printer's
                       // reply is not one of these (shown as "Invalid Syntax ???")
};

struct PrinterFontList {
    FontReplyParse status = FontReplyParse::InvalidSyntax;
    std::vector<PrinterFontEntry> fonts; // at most 100
    FontMemory memory;
};

// CPCL list reply. Tokens are split at blanks, CR and LF; the first token must begin with
// "Directory", or the second when the first is one character. Then a token made only of
// digits where a name would begin is the free memory and ends the list (free and used = the
// sum of the sizes are set); any other token begins a name, which runs on over the tokens
// that are not numbers ("Sample Font 5000" is the font "Sample Font", joined with single
// blanks), and the number after it is its size. The list also ends when the tokens
// run out (a name without a size is dropped) or at 100 entries; `memory` then stays empty and
// the window keeps its previous figures.
PrinterFontList parseCpclFontList(ByteView reply);

// The echo that a ZPL reply must begin with: '{' 'W' '0' and the two letters at positions 0,
// 2, 4, 6 and 8 (the bytes between are not examined), or the echo itself, "{W,0,M,F" or
// "{W,0,H,Z", which is how the printer's replies begin ("{W,0,M,F|3000000,120000}").
//
// ZPL memory reply: the echo of M and F. Split at '|' and LF, the first piece (the echo)
// skipped, the last later piece of at least 5 characters is the record: its first comma field
// is the free memory, the last field at an even position the used memory. Numbers are read
// as leading integers ("120000}" is 120000). Without a record both figures are empty (the
// window shows 0); without an even field the used figure is.
struct ZplMemoryReply {
    FontReplyParse status = FontReplyParse::InvalidSyntax;
    FontMemory memory;
};
ZplMemoryReply parseZplMemory(ByteView reply);

// ZPL list reply: the echo of H and Z; every piece after the echo of at least 5 characters is
// a record (at most 100, each cut to 63 characters) of number, name and size. A record of more than three fields is read in groups of three, each later
// complete group replacing name and size; missing fields give an empty name or size 0.
PrinterFontList parseZplFontList(ByteView reply);

Bytes cpclFontListCommand(); // 0x1D "{W,0,H,F}"
Bytes zplMemoryCommand();    // 0x1D "{W,0,M,F}"
Bytes zplFontListCommand();  // 0x1D "{W,0,H,Z}"
Bytes zplDeleteCommand(int32_t number);
// "! U1 DEL <name>\r\n". Nothing for a name that is empty, begins or ends with a blank or holds
// a control character: such a name names no listed font and would change what the command
// line says. Blanks inside a name are kept: a printer lists "Sample Font" as such.
std::optional<Bytes> cpclDeleteCommand(std::string_view name);

// A row of the printer font list as the window shows it: "%3d %16s %10d".
std::string printerFontLine(const PrinterFontEntry& entry);

enum class FontRequest { CpclList, ZplMemory, ZplList };
// The schedule of `request` on a link of `kind`.
const CollectSchedule& fontReplySchedule(PortKind kind, FontRequest request);

enum class FontReplyWait {
    Complete = 0,   // data came and then 21 empty polls, or 2047 bytes (or the minute's bound)
    NoResponse = 1, // 41 polls brought nothing: the printer does not answer
};
struct CollectedFontReply {
    FontReplyWait status = FontReplyWait::NoResponse;
    Bytes bytes; // at most 2047
};
// Collects the reply to the request just written, by `schedule`.
CollectedFontReply collectFontReply(PrinterLink& link, Clock& clock, const CollectSchedule& schedule);

enum class FontRead {
    Ok = 0,            // `fonts` and `memory` hold what the printer reported
    NotSupported = 1,  // the emulation is neither CPCL nor ZPL: nothing was sent (caller's fault)
    SendFailed = 2,    // a request could not be written ("Sending ERROR")
    NoResponse = 3,    // a request was not answered within 41 polls ("Printer is no response")
    InvalidSyntax = 4, // a reply did not have the expected start ("Invalid Syntax ???")
};
struct PrinterFontRead {
    FontRead status = FontRead::NotSupported;
    std::vector<PrinterFontEntry> fonts;
    // ZPL: set from the memory reply even when the list request then fails.
    FontMemory memory;
    // ZPL: the memory reply came and had its echo, so `memory` holds its figures (an empty
    // one stands for 0) whatever happened to the list request after it.
    bool memoryAnswered = false;
};
// CPCL: the list request. ZPL: the memory request, then the list request.
PrinterFontRead readPrinterFonts(PrinterLink& link, Clock& clock, EmulationKind emulation);

enum class FontDelete {
    Sent = 0,         // the delete command was written; the printer sends no reply
    NotSupported = 1, // the emulation is neither CPCL nor ZPL: nothing sent (caller's fault)
    InvalidName = 2,  // CPCL: the name cannot be put into the command (see cpclDeleteCommand)
    SendFailed = 3,   // the command could not be written ("Sending ERROR")
};
// CPCL deletes by name, ZPL by number.
FontDelete deletePrinterFont(PrinterLink& link, EmulationKind emulation, const PrinterFontEntry& entry);

} // namespace mst
