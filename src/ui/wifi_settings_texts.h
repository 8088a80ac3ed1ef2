#pragma once
// Texts of the Wi-Fi settings window that only the window shows (the module operations'
// messages, which mst shares, are in wifi/module_texts.h).
#include "core/text.h"

namespace mst::ui::wifi_window {

// Title of the window's plain message boxes.
inline constexpr const char* kProgramTitle = "MobileSetupTool";

// The WPA key note (1127): record modules on the printer link, network mode, element modules.
inline constexpr Text kWpaNotePrinter{"WPA Key is a write-only. The input range is 8 to 63 ASCII or 64 hex characters",
                                      "WPA 키는 8 ~ 64 문자입니다."};
inline constexpr Text kWpaNoteNetwork{"WPA Key is characters of 8 ~ 32 length.", "WPA 키는 8 ~ 32 문자입니다."};
inline constexpr Text kWpaNoteElement{"WPA Key is a read/writable. WPA Key is 8 to 64 ASCII characters.",
                                      "WPA 키는 읽기/쓰기 가능하고, 8 ~ 64 길이의 아스키 문자입니다."};
// The WEP key note (1134).
inline constexpr Text kWepNotePrinter{"WEP Key is a write-only.", ""};
inline constexpr Text kWepNoteElement{"WEP Key is a read/writable.", "WEP 키는 읽기/쓰기 가능합니다"};

// The port list's last entry: network mode.
inline constexpr Text kNetworkPort{"Network", "네트워크"};

// The element modules' WPA Authentication list.
inline constexpr const char* kNoneUse = "None Use";

} // namespace mst::ui::wifi_window
