#pragma once
// The printer's command language (emulation): the query, the reply decoding and the switch
// command.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/bytes.h"
#include "core/clock.h"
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

inline constexpr uint32_t kEmulationPolls = 201;
inline constexpr uint32_t kEmulationPollIntervalMs = 10;
inline constexpr std::size_t kEmulationReadCapacity = 256;

// 0x1C 'E' 'C'.
Bytes emulationQueryCommand();
// 0x1C 'E' 'S' code (the code as a byte value).
Bytes setEmulationCommand(EmulationKind kind);

// Writes the query and polls up to 201 reads of 256 bytes, 10 ms apart; the first
// non-empty read is the reply. 0 with `kind` set, -1 no reply, -2 an unknown code (`kind`
// unchanged).
int queryEmulation(PrinterLink& link, Clock& clock, EmulationKind& kind);

} // namespace mst
