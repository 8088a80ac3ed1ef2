#include "printer/model.h"

#include <algorithm>

namespace mst {

namespace {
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

int modelIndexFromReply(ByteView reply)
{
    const auto end = std::find(reply.begin(), reply.end(), uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(reply.data()), static_cast<std::size_t>(end - reply.begin()));
    for (std::size_t i = 0; i < kModelNames.size(); ++i)
        if (text.find(kModelNames[i]) != std::string_view::npos) return static_cast<int>(i);
    return 0;
}

ModelQuery queryModel(PrinterLink& link, Clock& clock, EmulationKind kind, int& modelIndex)
{
    const auto command = modelQueryCommand(kind);
    if (!command) return ModelQuery::NoQuery;
    const std::optional<Bytes> reply = query(link, clock, *command, kModelPolls);
    if (!reply) return ModelQuery::NoReply;
    modelIndex = modelIndexFromReply(*reply);
    return ModelQuery::Ok;
}

bool modelHasContinuousMedia(int modelIndex) { return modelIndex != kRxB2 && modelIndex != kRxC3; }

bool isRxF6OnCable(int modelIndex, PortKind kind)
{
    return modelIndex == kRxF6 && (kind == PortKind::Serial || kind == PortKind::Usb);
}

} // namespace mst
