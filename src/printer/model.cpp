/*
 * Asks the printer for its model and turns the reply into an index into kModelNames, from which
 * the rules at the end decide what the model supports. askModel does the exchange and fills in the
 * details, and queryModel reduces that to the index.
 */
#include "printer/model.h"

#include <algorithm>

namespace mst {

namespace {
// Positions in kModelNames: a change to the order of that list has to be repeated here.
constexpr int kRxB2 = 1;
constexpr int kRxC3 = 2;
constexpr int kRxF6 = 5;
} // namespace

std::optional<Bytes> modelQueryCommand(EmulationKind kind)
{
    switch (kind) {
    case EmulationKind::EscPos: return Bytes{0x1D, 'I', 'C'};
    case EmulationKind::Cpcl:
    case EmulationKind::Zpl: return Bytes{0x1B, 'v'};
    default: return std::nullopt;
    }
}

std::string modelReplyText(ByteView reply)
{
    // A reply without a zero byte is taken whole.
    const auto end = std::find(reply.begin(), reply.end(), uint8_t{0});
    return textOf(ByteView(reply.begin(), end));
}

std::optional<int> modelNameIndex(ByteView reply)
{
    const std::string text = modelReplyText(reply);
    // The name may stand anywhere in the text: "MODEL RX-C3" gives 2.
    for (std::size_t i = 0; i < kModelNames.size(); ++i)
        if (text.find(kModelNames[i]) != std::string::npos) return static_cast<int>(i);
    return std::nullopt;
}

int modelIndexFromReply(ByteView reply) { return modelNameIndex(reply).value_or(0); }

ModelReply askModel(PrinterLink& link, Clock& clock, EmulationKind kind)
{
    ModelReply out;
    const auto command = modelQueryCommand(kind);
    if (!command) {
        out.result = ModelQuery::NoQuery;
        return out;
    }
    const std::optional<Bytes> reply = query(link, clock, *command, kModelSchedule, completeAtZeroByte(), FrameDump::Bytes);
    // `out` still has its default result here, NoReply.
    if (!reply) return out;
    out.result = ModelQuery::Ok;
    out.nameIndex = modelNameIndex(*reply);
    out.index = out.nameIndex.value_or(0);
    out.text = modelReplyText(*reply);
    return out;
}

ModelQuery queryModel(PrinterLink& link, Clock& clock, EmulationKind kind, int& modelIndex)
{
    const ModelReply reply = askModel(link, clock, kind);
    if (reply.result == ModelQuery::Ok) modelIndex = reply.index;
    return reply.result;
}

bool modelHasContinuousMedia(int modelIndex) { return modelIndex != kRxB2 && modelIndex != kRxC3; }

bool isRxF6OnCable(int modelIndex, PortKind kind)
{
    return modelIndex == kRxF6 && (kind == PortKind::Serial || kind == PortKind::Usb);
}

} // namespace mst
