#pragma once
// The printer's one-shot settings: power save, code page (and its test print), print density
// and media sensing. The printer answers none of them.
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/bytes.h"
#include "link/printer_link.h"
#include "printer/emulation.h"

namespace mst {

// ---- Power save --------------------------------------------------------------------------

// The values are the mode bytes on the wire and the positions in the list.
enum class PowerSaveMode : int { Off = 0, PowerOff = 1, PowerSave = 2 };
inline constexpr std::array<std::string_view, 3> kPowerSaveModeNames = {"Power Save Off", "Power Off Mode",
                                                                        "Power Save Mode"};
// 0x1D 'S' 'P', the mode, the minutes as one byte.
Bytes powerSaveCommand(PowerSaveMode mode, uint8_t minutes);
// The minutes edit holds two digits, so the delay runs from 0 to 99 minutes; mst refuses
// anything else.
inline constexpr int kPowerSaveMaxMinutes = 99;
// The minutes the window sends for the edit's text: its leading integer, 0 when it holds
// none (it shows "?" right after connecting), held within 0..kPowerSaveMaxMinutes so that no
// value wraps around in its one byte.
uint8_t powerSaveMinutesFromText(std::string_view text);

// ---- Code page ---------------------------------------------------------------------------

// ESC/POS (and every emulation but EPL): the code is the index.
inline constexpr std::array<std::string_view, 29> kEscPosCodePages = {
    "CP_437",      "CP_KATAKANA", "CP_850",      "CP_860",       "CP_863",       "CP_865",
    "CP_1252",     "CP_866",      "CP_852",      "CP_858",       "CP_1253",      "CP_737",
    "CP_857",      "ISO_8859_9",  "CP_864",      "CP_862MD",     "ISO_8859_2",   "MOZOVIA",
    "CP_1250",     "WINDOWS_1254", "WINDOWS_1251", "THAI TIS-14", "THAI TIS-17", "THAI TIS-11",
    "CP_1257",     "CP_1258",     "ISO_8859_7",  "CP_1256",      "ISO_8859_1"};
// EPL: the code is the index + 1.
inline constexpr std::array<std::string_view, 20> kEplCodePages = {
    "CP_437", "CP_850", "CP_852",  "CP_860",  "CP_863",  "CP_865",  "CP_857",  "CP_861",  "CP_862",  "CP_855",
    "CP_866", "CP_737", "CP_851",  "CP_869",  "CP_1252", "CP_1250", "CP_1251", "CP_1253", "CP_1254", "CP_1255"};

// Which emulations have a code page list at all: ESC/POS (first list) and EPL (second).
bool hasCodePages(EmulationKind emulation);
// The list the emulation uses: the second for EPL, the first otherwise.
std::span<const std::string_view> codePageList(EmulationKind emulation);
// The code sent for a list position: EPL index + 1, otherwise the index. Nothing for a
// position outside the list.
std::optional<uint8_t> codePageCode(EmulationKind emulation, int index);
// The list position of a name (exact, as listed) or of a code; nothing when it is not listed.
std::optional<int> codePageIndexByName(EmulationKind emulation, std::string_view name);
std::optional<int> codePageIndexByCode(EmulationKind emulation, int code);
// 0x1C 'E' 'P' code.
Bytes codePageCommand(uint8_t code);

// The test print: 0x1B 'a' 0x01 centres the lines, then the character table of the upper
// half: CR LF CR LF, and for each high half-byte 8 to F a blank, its 16 byte values, a blank
// and CR LF CR LF (180 bytes).
Bytes codePageCentringCommand();
Bytes codePageTable();
inline constexpr std::size_t kCodePageTableSize = 180;
// Writes the centring command, then the table (two writes).
void printCodePage(PrinterLink& link);

// ---- Density -----------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 5> kDensityNames = {"DENSITY [-1]", "DENSITY [0]", "DENSITY [+1]",
                                                                  "DENSITY [+2]", "DENSITY [+3]"};
// The list runs from -1 to +3: position = value - kDensityLowest; the printer's level is the
// position + 1 (1 .. 5).
inline constexpr int kDensityLowest = -1;
// 0x1C '#' '#' "DENSITY" and the level (position + 1): 11 bytes. Nothing for a position
// outside the list.
std::optional<Bytes> densityCommand(int index);

// ---- Media sensing -----------------------------------------------------------------------

enum class MediaMode : int { Gap = 0, BlackMark = 1, Continuous = 2 };
// The black mark sensor; the values are the positions in the list.
enum class SensorPosition : int { Lower = 0, Upper = 1 };
inline constexpr std::array<std::string_view, 2> kSensorPositionNames = {"Lower", "Upper"};

// What the emulation takes for a media mode: CPCL "! U1 setvar" text, MPCL/ZPL/EPL 0x1C
// 'G' / 'L' / 'U' and for continuous paper the MPCL text, "^MNZ" or 0x1C 'J'. Nothing for
// ESC/POS and DPL, which have no media command.
std::optional<Bytes> mediaCommand(EmulationKind emulation, MediaMode mode, SensorPosition sensor = SensorPosition::Lower);

enum class MediaSend {
    Sent,          // one write (a lost write is not detected)
    NotApplicable, // ESC/POS or DPL: nothing was sent
};
MediaSend sendMediaSetting(PrinterLink& link, EmulationKind emulation, MediaMode mode,
                           SensorPosition sensor = SensorPosition::Lower);

} // namespace mst
