#pragma once
// The printer's command language (emulation): the query, the reply decoding, the switch
// command and the family rule of the switch, with the texts the main window and mst show.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/text.h"
#include "link/exchange.h"
#include "link/printer_link.h"

namespace mst {

// Values are fixed: they are handed between windows and stored as integers.
enum class EmulationKind : int { EscPos = 0, Cpcl = 1, Mpcl = 2, Zpl = 3, Epl = 4, Dpl = 5 };

inline constexpr std::array<EmulationKind, 6> kAllEmulations = {
    EmulationKind::EscPos, EmulationKind::Cpcl, EmulationKind::Mpcl,
    EmulationKind::Zpl,    EmulationKind::Epl,  EmulationKind::Dpl};

// "ESC/POS", "CPCL", "MPCL", "ZPL", "EPL", "DPL".
std::string_view emulationName(EmulationKind kind);
// The code the printer uses in replies and in the set command (ESC/POS 1, CPCL 0, others
// their own value).
uint8_t emulationCode(EmulationKind kind);
// A code as a byte value (0..5) or its ASCII digit ("0".."5").
std::optional<EmulationKind> emulationFromCode(uint8_t code);
// A reply is decoded by its last byte only; an empty reply or an unknown code gives nothing.
std::optional<EmulationKind> decodeEmulationReply(ByteView reply);

// The emulation query: at most 201 reads of 256 bytes, 10 ms apart; the first read that
// returns data is the reply, its last byte the code. A tty read returns what has come, so on a
// serial line a read whose last byte is no code is gathered with what follows until the line
// is quiet for the gap between two bytes (as one read of the serial line would have).
inline constexpr uint32_t kEmulationPolls = 201;
inline constexpr PerTransport<CollectSchedule> kEmulationSchedules{
    [] {
        CollectSchedule s = firstReadSchedule(kEmulationPolls, 10, 256);
        s.quietGapMs = kTextReplyQuietGapMs;
        s.maxPolls = 2 * kEmulationPolls;
        return s;
    }(),
    firstReadSchedule(kEmulationPolls, 10, 256),
    firstReadSchedule(kEmulationPolls, 10, 256),
};

// 0x1C 'E' 'C'.
Bytes emulationQueryCommand();
// 0x1C 'E' 'S' code (the code as a byte value).
Bytes setEmulationCommand(EmulationKind kind);

// The emulation query's result.
enum class EmulationQuery : int {
    Ok = 0,           // the reply named an emulation
    NoReply = -1,     // nothing came within the polls: the printer is silent or gone
    UnknownCode = -2, // the reply's last byte is no emulation code: the printer's fault
};

// Writes the query (after dropping stale input) and collects its reply; nothing when none
// came. Neither frame holds a secret: both are dumped at MST_TRACE=2.
std::optional<Bytes> askEmulation(PrinterLink& link, Clock& clock);
// askEmulation() and the decoding of its reply. `kind` is set only with Ok.
EmulationQuery queryEmulation(PrinterLink& link, Clock& clock, EmulationKind& kind);

// The two switch buttons of the main window (and mst emulation set): the first gives CPCL,
// or ZPL for a printer in ZPL or EPL; the second ESC/POS, or EPL for a printer in ZPL or EPL.
enum class SwitchButton { First, Second };
// True for ZPL and EPL, whose printers switch between those two.
bool inZplFamily(EmulationKind kind);
// The emulation a button switches a printer in `current` to.
EmulationKind switchTarget(EmulationKind current, SwitchButton button);
// Whether a printer in `from` can be switched to `to`: CPCL and ESC/POS printers switch
// between those two, ZPL and EPL printers between those two; MPCL and DPL printers cannot be
// switched.
bool canSwitch(EmulationKind from, EmulationKind to);

// Texts shown when the emulation cannot be had.
inline constexpr Text kNoResponseInPrinter{"No Response in printer", "프린터 응답이 없습니다. !!!"};
inline constexpr Text kFailedToReadEmulation{"Failed to read emulation", "Emulation 읽기 실패 !!!"};
// The emulation text for a code the printer answered but no emulation has (spelt so).
inline constexpr std::string_view kUnknownEmulationText = "Unkonwn Emulation";

} // namespace mst
