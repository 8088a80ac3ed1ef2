#include "printer/emulation.h"

namespace mst {

std::string_view emulationName(EmulationKind kind)
{
    switch (kind) {
    case EmulationKind::EscPos: return "ESC/POS";
    case EmulationKind::Cpcl: return "CPCL";
    case EmulationKind::Mpcl: return "MPCL";
    case EmulationKind::Zpl: return "ZPL";
    case EmulationKind::Epl: return "EPL";
    case EmulationKind::Dpl: return "DPL";
    }
    return "";
}

uint8_t emulationCode(EmulationKind kind)
{
    switch (kind) {
    case EmulationKind::EscPos: return 1;
    case EmulationKind::Cpcl: return 0;
    default: return static_cast<uint8_t>(kind);
    }
}

std::optional<EmulationKind> emulationFromCode(uint8_t code)
{
    if (code >= '0' && code <= '5') code = static_cast<uint8_t>(code - '0');
    for (EmulationKind k : kAllEmulations)
        if (emulationCode(k) == code) return k;
    return std::nullopt;
}

std::optional<EmulationKind> decodeEmulationReply(ByteView reply)
{
    if (reply.empty()) return std::nullopt;
    return emulationFromCode(reply.back());
}

Bytes emulationQueryCommand() { return {0x1C, 'E', 'C'}; }

Bytes setEmulationCommand(EmulationKind kind) { return {0x1C, 'E', 'S', emulationCode(kind)}; }

int queryEmulation(PrinterLink& link, Clock& clock, EmulationKind& kind)
{
    link.write(emulationQueryCommand());
    uint8_t buffer[kEmulationReadCapacity];
    for (uint32_t i = 0; i < kEmulationPolls; ++i) {
        if (i > 0) clock.sleepMs(kEmulationPollIntervalMs);
        const int n = link.read(buffer);
        if (n <= 0) continue;
        const auto decoded = decodeEmulationReply(ByteView(buffer, static_cast<std::size_t>(n)));
        if (!decoded) return -2;
        kind = *decoded;
        return 0;
    }
    return -1;
}

} // namespace mst
