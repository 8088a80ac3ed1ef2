/*
 * Translates between emulation kinds, their names and the printer's codes, asks a printer which
 * one it runs, and decides which switches are allowed. A query goes from queryEmulation to
 * askEmulation, which sends the command and gathers the bytes, and then through
 * decodeEmulationReply to emulationFromCode. No state is kept between calls.
 */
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
    // Reached only by a value outside the six, such as an integer cast to the type.
    return "";
}

uint8_t emulationCode(EmulationKind kind)
{
    // The enum values of ESC/POS (0) and CPCL (1) are the reverse of their printer codes, so a
    // plain cast would exchange the two.
    switch (kind) {
    case EmulationKind::EscPos: return 1;
    case EmulationKind::Cpcl: return 0;
    default: return static_cast<uint8_t>(kind);
    }
}

std::optional<EmulationKind> emulationFromCode(uint8_t code)
{
    // Digits and byte values cannot collide: '3' (0x33) becomes 3 and gives ZPL, while '6' stays
    // 0x36 and matches nothing.
    if (code >= '0' && code <= '5') code = static_cast<uint8_t>(code - '0');
    // Searching through emulationCode keeps both directions in step: code 0 finds CPCL, not the
    // kind whose enum value is 0.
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

std::optional<Bytes> askEmulation(PrinterLink& link, Clock& clock)
{
    const PortKind transport = link.kind();
    CompletionTest complete = completeAtFirstData();
    // A serial reply is whole at a byte that is a code; anything else may be its beginning.
    if (kEmulationSchedules.of(transport).quietGapMs)
        complete = [](ByteView, ByteView piece) {
            return emulationFromCode(piece.back()) ? ReplyCheck::Complete : ReplyCheck::Incomplete;
        };
    return query(link, clock, emulationQueryCommand(), kEmulationSchedules.of(transport), complete, FrameDump::Bytes);
}

EmulationQuery queryEmulation(PrinterLink& link, Clock& clock, EmulationKind& kind)
{
    const std::optional<Bytes> reply = askEmulation(link, clock);
    if (!reply) return EmulationQuery::NoReply;
    const auto decoded = decodeEmulationReply(*reply);
    if (!decoded) return EmulationQuery::UnknownCode;
    kind = *decoded;
    return EmulationQuery::Ok;
}

bool inZplFamily(EmulationKind kind) { return kind == EmulationKind::Zpl || kind == EmulationKind::Epl; }

EmulationKind switchTarget(EmulationKind current, SwitchButton button)
{
    const bool zpl = inZplFamily(current);
    if (button == SwitchButton::First) return zpl ? EmulationKind::Zpl : EmulationKind::Cpcl;
    return zpl ? EmulationKind::Epl : EmulationKind::EscPos;
}

bool canSwitch(EmulationKind from, EmulationKind to)
{
    // Without this line switchTarget would treat both as outside the ZPL family and allow CPCL and
    // ESC/POS.
    if (from == EmulationKind::Mpcl || from == EmulationKind::Dpl) return false;
    // The current emulation counts as a target too: from ZPL the buttons give ZPL and EPL, so both
    // pass and CPCL fails.
    return to == switchTarget(from, SwitchButton::First) || to == switchTarget(from, SwitchButton::Second);
}

} // namespace mst
