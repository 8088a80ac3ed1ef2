/*
 * Keeps the fixed name tables behind the printer settings and hands them out as read-only spans
 * over static storage, so a span stays valid for the whole run. A name's position is its identity,
 * and listEntry turns a saved index back into a name.
 */
#include "ui/printer_lists.h"

#include <array>

namespace mst::ui {

namespace {
// The position is the code sent: CP_860 is code 3. Inserting or sorting names would shift the
// codes after that point.
constexpr std::array<std::string_view, 29> kEscPos = {
    "CP_437",       "CP_KATAKANA",   "CP_850",      "CP_860",      "CP_863",      "CP_865",
    "CP_1252",      "CP_866",        "CP_852",      "CP_858",      "CP_1253",     "CP_737",
    "CP_857",       "ISO_8859_9",    "CP_864",      "CP_862MD",    "ISO_8859_2",  "MOZOVIA",
    "CP_1250",      "WINDOWS_1254",  "WINDOWS_1251", "THAI TIS-14", "THAI TIS-17", "THAI TIS-11",
    "CP_1257",      "CP_1258",       "ISO_8859_7",  "CP_1256",     "ISO_8859_1"};
// CP_437 at index 0 is code 1 and CP_1255 at index 19 is code 20.
constexpr std::array<std::string_view, 20> kEpl = {
    "CP_437", "CP_850", "CP_852", "CP_860",  "CP_863",  "CP_865",  "CP_857",  "CP_861",  "CP_862",  "CP_855",
    "CP_866", "CP_737", "CP_851", "CP_869", "CP_1252", "CP_1250", "CP_1251", "CP_1253", "CP_1254", "CP_1255"};
constexpr std::array<std::string_view, 5> kDensity = {"DENSITY [-1]", "DENSITY [0]", "DENSITY [+1]", "DENSITY [+2]",
                                                      "DENSITY [+3]"};
constexpr std::array<std::string_view, 3> kPowerSave = {"Power Save Off", "Power Off Mode", "Power Save Mode"};
constexpr std::array<std::string_view, 2> kSensor = {"Lower", "Upper"};
} // namespace

std::span<const std::string_view> escPosCodePages() { return kEscPos; }
std::span<const std::string_view> eplCodePages() { return kEpl; }
std::span<const std::string_view> densityNames() { return kDensity; }
std::span<const std::string_view> powerSaveModeNames() { return kPowerSave; }
std::span<const std::string_view> sensorPositionNames() { return kSensor; }

std::string_view listEntry(std::span<const std::string_view> list, int index)
{
    // For the five densities, index 4 gives "DENSITY [+3]", while 5 and -1 give an empty view.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return {};
    return list[static_cast<size_t>(index)];
}

} // namespace mst::ui
