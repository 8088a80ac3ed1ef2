#pragma once
// The printer model list, the model query and the rules the model index sets. The list is
// not shown anywhere; it only interprets the query's reply, and the resulting index switches
// off settings a model lacks.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/exchange.h"
#include "link/printer_link.h"
#include "printer/emulation.h"

namespace mst {

inline constexpr std::array<std::string_view, 6> kModelNames = {"RX-A1", "RX-B2", "RX-C3",
                                                                "RX-D4", "RX-E5", "RX-F6"};
// RX-F6: its advanced options have no margins, density or print direction.
inline constexpr int kRxF6ModelIndex = 5;

// The model query: at most 201 reads of 256 bytes, 10 ms apart, until the reply begins; the
// reply is a text that may come in pieces, whole at its zero byte or when the line has been
// quiet for 50 ms. Neither frame holds a secret.
inline constexpr uint32_t kModelPolls = 201;
inline constexpr CollectSchedule kModelSchedule = textReplySchedule(kModelPolls, 10, 256);

// ESC/POS: 0x1D 'I' 'C'; CPCL and ZPL: ESC 'v'; the other emulations have no model query.
std::optional<Bytes> modelQueryCommand(EmulationKind kind);

// The reply is text up to its first zero byte; the index of the first list entry (in list
// order) that occurs anywhere in it, nothing when none does.
std::optional<int> modelNameIndex(ByteView reply);
// modelNameIndex(), or 0 when the reply names no model of the list (the rules then treat the
// printer as the first model).
int modelIndexFromReply(ByteView reply);
// The reply as text: the bytes up to its first zero byte.
std::string modelReplyText(ByteView reply);

// The model query's result.
enum class ModelQuery : int {
    Ok = 0,       // the index is set from the reply
    NoReply = -1, // nothing came within the polls: the printer's side
    NoQuery = 1,  // the emulation has no model query; nothing was sent
};

struct ModelReply {
    ModelQuery result = ModelQuery::NoReply;
    int index = 0;              // with Ok: as modelIndexFromReply
    std::optional<int> nameIndex; // with Ok: the list entry the reply names, if any
    std::string text;           // with Ok: the reply as text
};
// Sends the model query of `kind` and collects its reply.
ModelReply askModel(PrinterLink& link, Clock& clock, EmulationKind kind);

// askModel() for the rules: `modelIndex` is set only with Ok and keeps its value otherwise.
ModelQuery queryModel(PrinterLink& link, Clock& clock, EmulationKind kind, int& modelIndex);

// RX-B2 and RX-C3 print on gap or black-mark labels only: no continuous media and no
// sensor position choice.
bool modelHasContinuousMedia(int modelIndex);
// RX-F6 on a cable (serial or USB) cannot be switched to CPCL and always offers its
// advanced options, but has no sensor position label.
bool isRxF6OnCable(int modelIndex, PortKind kind);

} // namespace mst
