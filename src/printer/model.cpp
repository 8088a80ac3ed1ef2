#include "printer/model.h"

#include <algorithm>

namespace mst {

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

int queryModel(PrinterLink& link, Clock& clock, EmulationKind kind, int& modelIndex)
{
    const auto command = modelQueryCommand(kind);
    if (!command) return -1;
    link.write(*command);
    uint8_t buffer[kModelReadCapacity];
    for (uint32_t i = 0; i < kModelPolls; ++i) {
        if (i > 0) clock.sleepMs(kModelPollIntervalMs);
        const int n = link.read(buffer);
        if (n <= 0) continue;
        modelIndex = modelIndexFromReply(ByteView(buffer, static_cast<std::size_t>(n)));
        return 0;
    }
    return -1;
}

} // namespace mst
