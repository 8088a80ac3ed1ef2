#pragma once
// Texts of the Wi-Fi settings window that only the window shows (the module operations'
// messages, which mst shares, are in wifi/module_texts.h).
#include "core/text.h"
#include "wifi/module_texts.h"

namespace mst::ui::wifi_window {

// Title of the window's plain message boxes.
inline constexpr const char* kProgramTitle = "MobileSetupTool";

// The WPA key note (1127): the module operations' own texts, since a save refuses with them.
inline constexpr const Text& kWpaNotePrinter = wifi::texts::kWpaNotePrinter;
inline constexpr const Text& kWpaNoteNetwork = wifi::texts::kWpaNoteNetwork;
inline constexpr const Text& kWpaNoteElement = wifi::texts::kWpaNoteElement;
// The WEP key note (1134).
inline constexpr Text kWepNotePrinter{"WEP Key is a write-only.", ""};
inline constexpr Text kWepNoteElement{"WEP Key is a read/writable.", "WEP 키는 읽기/쓰기 가능합니다"};

// The port list's last entry: network mode.
inline constexpr Text kNetworkPort{"Network", "네트워크"};

// The element modules' WPA Authentication list.
inline constexpr const char* kNoneUse = "None Use";

} // namespace mst::ui::wifi_window
