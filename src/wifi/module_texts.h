#pragma once
// Messages of the Wi-Fi module operations, shared by the settings window and `mst`. Texts
// are the system's own, misspellings included; those with no Korean form stay English.
// The per-step messages of the element read and write flows live in their step tables
// (module_read_flow.h, module_write_flow.h).
#include <cstddef>

#include "core/text.h"

namespace mst::wifi::texts {

// Title of the module operation errors.
inline constexpr Text kErrorTitle{"ERROR", "에러"};

// Opening the window's own link.
inline constexpr Text kOpenPortFailed{"Open Port Failed !!!", "시리얼 포트 열기 실패 !!!"};
inline constexpr Text kOpenUsbFailed{"Open USB Failed !!!", "USB 포트 열기 실패 !!!"};
// No answer to the pass-through request.
inline constexpr Text kIspModeSetFailed{"ISP Mode Set Failed", {}};

// Record modules.
inline constexpr Text kReadingError{"Reading Error!!!", "읽어오기 실패!!!"};
inline constexpr Text kSyntaxError{"Syntex Error!!!", "데이터 구조 에러!!!"};
inline constexpr Text kSavingError{"Saving Error!!!", {}};

// Element modules: the module refused to store its settings in flash.
inline constexpr Text kFlashWriteError{"Flash Write Error", {}};

// Factory reset.
inline constexpr Text kFactoryFailed{"Fail to factory settings", {}};
inline constexpr Text kFactoryDone{"Printer is reset to factory settings.", "프린터의 와이파이 값이 초기화 되었습니다."};
inline constexpr Text kFactoryDoneTitle{"Factory settting completed", "프린터 초기화 완료"};

// The checks before a save (English only, title "Error"), and the lengths they hold to.
inline constexpr std::size_t kMaxSsid = 32;
inline constexpr std::size_t kMaxLpdQueue = 34;
inline constexpr std::size_t kMaxWpaKey = 64;
inline constexpr std::size_t kMinWpaPassphrase = 8;
inline constexpr Text kSsidTooLong{"SSID Key length should be less than 32", {}};
inline constexpr Text kLpdQueueTooLong{"LPD Queue Name is too long", {}};
inline constexpr Text kKeyTooLong{"Key Length is too long", {}};
inline constexpr Text kKeyNotMatched{"Key Length is not matched", {}};
inline constexpr Text kWpaKeyTooLong{"WPA Key Length is too long", {}};

// The WPA key note (1127): record modules on the printer link, network mode, element modules;
// a save refuses a WPA key outside the note's range with the note itself.
inline constexpr Text kWpaNotePrinter{"WPA Key is a write-only. The input range is 8 to 63 ASCII or 64 hex characters",
                                      "WPA 키는 8 ~ 64 문자입니다."};
inline constexpr Text kWpaNoteNetwork{"WPA Key is characters of 8 ~ 32 length.", "WPA 키는 8 ~ 32 문자입니다."};
inline constexpr Text kWpaNoteElement{"WPA Key is a read/writable. WPA Key is 8 to 64 ASCII characters.",
                                      "WPA 키는 읽기/쓰기 가능하고, 8 ~ 64 길이의 아스키 문자입니다."};

// Values that cannot be stored in the module's fields (checks of this program's own; the
// edit boxes normally keep such values out).
inline constexpr Text kTcpPortOutOfRange{"TCP Port should be 0 to 65535", {}};
inline constexpr Text kValueTooLong{"The value does not fit the module's settings", {}};

} // namespace mst::wifi::texts
