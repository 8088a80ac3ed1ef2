#pragma once
// The names the main window lists for the printer's code page, density, power save mode and
// sensor position; the information window shows the entry of a saved index.
#include <span>
#include <string_view>

namespace mst::ui {

// ESC/POS code pages: the index is the code sent to the printer.
std::span<const std::string_view> escPosCodePages();
// EPL code pages: the code is the index + 1.
std::span<const std::string_view> eplCodePages();
std::span<const std::string_view> densityNames();
std::span<const std::string_view> powerSaveModeNames();
std::span<const std::string_view> sensorPositionNames();

// The entry at `index`, or an empty text when the index is outside the list.
std::string_view listEntry(std::span<const std::string_view> list, int index);

} // namespace mst::ui
