#pragma once
// The printer model list and the model query. The list is not shown anywhere; it only
// interprets the query's reply, and the resulting index switches off settings a model lacks.
#include <array>
#include <optional>
#include <string_view>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/printer_link.h"
#include "printer/emulation.h"

namespace mst {

inline constexpr std::array<std::string_view, 6> kModelNames = {"RX-A1", "RX-B2", "RX-C3",
                                                                "RX-D4", "RX-E5", "RX-F6"};

inline constexpr uint32_t kModelPolls = 201;
inline constexpr uint32_t kModelPollIntervalMs = 10;
inline constexpr std::size_t kModelReadCapacity = 256;

// ESC/POS: 0x1D 'I' 'C'; CPCL and ZPL: ESC 'v'; the other emulations have no model query.
std::optional<Bytes> modelQueryCommand(EmulationKind kind);

// The reply is text up to its first zero byte; the index of the first list entry (in list
// order) that occurs anywhere in it, else 0.
int modelIndexFromReply(ByteView reply);

// Sends the model query of `kind` and polls up to 201 reads of 256 bytes, 10 ms apart.
// 0 with `modelIndex` set; -1 when no reply came or `kind` has no model query (nothing is
// sent then); `modelIndex` is unchanged on failure.
int queryModel(PrinterLink& link, Clock& clock, EmulationKind kind, int& modelIndex);

} // namespace mst
