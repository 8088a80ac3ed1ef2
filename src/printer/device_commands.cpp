/*
 * Builds the byte commands for power save, code pages, density and media sensing. Most of the
 * functions only return bytes or look up a list; printCodePage and sendMediaSetting are the ones
 * that write to the link. Where an index or emulation may have no command the result is an
 * optional, which a caller must test before sending.
 */
#include "printer/device_commands.h"

#include <algorithm>
#include <string>

#include "core/trace.h"
#include "printer/number_text.h"

namespace mst {

Bytes powerSaveCommand(PowerSaveMode mode, uint8_t minutes)
{
    return {0x1D, 'S', 'P', static_cast<uint8_t>(mode), minutes};
}

uint8_t powerSaveMinutesFromText(std::string_view text)
{
    // The clamp comes before the cast: 300 becomes 99, where the cast alone would give 44.
    return static_cast<uint8_t>(std::clamp(leadingInteger(text), 0, kPowerSaveMaxMinutes));
}

bool hasCodePages(EmulationKind emulation)
{
    return emulation == EmulationKind::EscPos || emulation == EmulationKind::Epl;
}

// The span points at constant arrays that live as long as the program, so it may be kept. An
// emulation without code pages still gets the ESC/POS list; hasCodePages has to be asked first.
std::span<const std::string_view> codePageList(EmulationKind emulation)
{
    if (emulation == EmulationKind::Epl) return kEplCodePages;
    return kEscPosCodePages;
}

std::optional<uint8_t> codePageCode(EmulationKind emulation, int index)
{
    // The negative test must come first, because the cast would turn -1 into a huge size.
    if (index < 0 || static_cast<std::size_t>(index) >= codePageList(emulation).size()) return std::nullopt;
    return static_cast<uint8_t>(emulation == EmulationKind::Epl ? index + 1 : index);
}

// The position holds for this emulation only: CP_1252 is position 6 and code 6 for ESC/POS, but
// position 14 and code 15 for EPL.
std::optional<int> codePageIndexByName(EmulationKind emulation, std::string_view name)
{
    const auto list = codePageList(emulation);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> codePageIndexByCode(EmulationKind emulation, int code)
{
    const int index = emulation == EmulationKind::Epl ? code - 1 : code;
    // codePageCode does the range check. For EPL, code 0 gives position -1 and is refused, while
    // code 20 gives 19, the last entry.
    if (!codePageCode(emulation, index)) return std::nullopt;
    return index;
}

Bytes codePageCommand(uint8_t code) { return {0x1C, 'E', 'P', code}; }

Bytes codePageCentringCommand() { return {0x1B, 'a', 0x01}; }

Bytes codePageTable()
{
    Bytes table = {0x0D, 0x0A, 0x0D, 0x0A};
    for (int high = 0x8; high <= 0xF; ++high) {
        table.push_back(' ');
        // The high half-byte is shifted up and the low one fills the rest: 8 and 3 give 0x83. Each
        // row takes 22 bytes, so 8 rows and the 4 leading bytes make 180.
        for (int low = 0; low <= 0xF; ++low) table.push_back(static_cast<uint8_t>(high << 4 | low));
        table.insert(table.end(), {' ', 0x0D, 0x0A, 0x0D, 0x0A});
    }
    return table;
}

// The centring command goes first so that it is in force when the table's lines arrive.
void printCodePage(PrinterLink& link)
{
    link.write(codePageCentringCommand());
    link.write(codePageTable());
}

std::optional<Bytes> densityCommand(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= kDensityNames.size()) return std::nullopt;
    Bytes out = {0x1C, '#', '#'};
    const Bytes word = bytesOf("DENSITY");
    out.insert(out.end(), word.begin(), word.end());
    // Levels start at 1, so "DENSITY [-1]" at position 0 is sent as 1 and "DENSITY [+3]" at
    // position 4 as 5.
    out.push_back(static_cast<uint8_t>(index + 1));
    return out;
}

// The sensor matters only for black mark paper. A mode outside the enum leaves the inner switch
// and ends in nullopt, like an emulation without a media command.
std::optional<Bytes> mediaCommand(EmulationKind emulation, MediaMode mode, SensorPosition sensor)
{
    const bool upper = sensor == SensorPosition::Upper;
    switch (emulation) {
    case EmulationKind::Cpcl:
        switch (mode) {
        case MediaMode::Gap: return bytesOf("! U1 setvar \"media.sense_mode\" \"gap\"\r\n");
        case MediaMode::BlackMark:
            // CPCL needs two settings for black marks, the sensing mode and the sensor's position,
            // sent together as one text.
            return bytesOf(std::string("! U1 setvar \"media.sense_mode\" \"bar\"\r\n"
                                       "! U1 setvar \"media.BM_sense_pos\" \"") +
                           (upper ? "upper" : "lower") + "\"\r\n");
        case MediaMode::Continuous: return bytesOf("! U1 setvar \"media.type\" \"journal\"\r\n");
        }
        break;
    case EmulationKind::Mpcl:
    case EmulationKind::Zpl:
    case EmulationKind::Epl:
        switch (mode) {
        case MediaMode::Gap: return Bytes{0x1C, 'G'};
        case MediaMode::BlackMark: return Bytes{0x1C, static_cast<uint8_t>(upper ? 'U' : 'L')};
        case MediaMode::Continuous:
            if (emulation == EmulationKind::Mpcl) return bytesOf("{,I,B,3,0,0,0|}");
            if (emulation == EmulationKind::Zpl) return bytesOf("^MNZ");
            return Bytes{0x1C, 'J'};
        }
        break;
    case EmulationKind::EscPos:
    case EmulationKind::Dpl: break;
    }
    return std::nullopt;
}

MediaSend sendMediaSetting(PrinterLink& link, EmulationKind emulation, MediaMode mode, SensorPosition sensor)
{
    const auto command = mediaCommand(emulation, mode, sensor);
    if (!command) return MediaSend::NotApplicable;
    // Tracing before the write leaves the command in the trace even if the write fails.
    trace::frame("media command", *command);
    link.write(*command);
    return MediaSend::Sent;
}

} // namespace mst
