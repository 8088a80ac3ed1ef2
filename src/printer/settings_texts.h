#pragma once
// The texts of the printer settings that the main window, the advanced options window and
// mst all show: error messages with their titles, and the confirmations of power save,
// code page and density. Used as they stand, misspellings included.
#include <string>

#include "core/text.h"
#include "printer/emulation.h"

namespace mst {

// The usual title of an error box.
inline constexpr Text kErrorTitle{"Error", "에러"};

// The emulation query that precedes most settings failed: kNoResponseInPrinter and
// kFailedToReadEmulation in printer/emulation.h.

// No complete "R" reply (shown with the program's title).
inline constexpr Text kSettingsTimeout{"Timeout error.\r\nPrinter is no response.",
                                       "Timeout 에러.\r\n프린터 응답이 없습니다."};
// An "R" reply too short to hold the options it must carry.
inline constexpr Text kSettingsBlockTooShort{"The printer's settings reply is too short.",
                                             "프린터 설정 응답이 너무 짧습니다."};

// Serial line: 7 data bits without parity is kSevenBitsNoParity of link/serial_line.h.

// Bluetooth (title kErrorTitle). The PIN message speaks of the device name: that is its text.
inline constexpr Text kBtPinTooLong{"Bluetooth device name is up to 8 characters. !!!",
                                    "블루투스 장치 이름이 최대 8문자 입니다. !!!"};
inline constexpr Text kBtNameTooLong{"Bluetooth device name is up to 18 characters. !!!",
                                     "블루투스 장치 이름이 최대 18문자 입니다. !!!"};
// Shown in place of a name the module does not let us change.
inline constexpr Text kBtUnsupportedName{"Unsupported !!!", "지원 안 됨"};
// "Get Bluetooth Information" reached its bound on a reply wait.
inline constexpr Text kBtNoReply{"The printer's Bluetooth module did not answer.",
                                 "프린터의 블루투스 모듈이 응답하지 않습니다."};
// A Bluetooth reply came without its field's form: an address that is not six octets, a name
// cut in the middle.
inline constexpr Text kBtUnreadable{"The printer's Bluetooth module answered something that cannot be read.",
                                    "프린터의 블루투스 모듈이 읽을 수 없는 응답을 보냈습니다."};
// Under the PIN and name limit messages: the module's limits count bytes.
inline constexpr Text kBtLimitInBytes{
    "The module's limit counts bytes: a character outside ASCII (such as \"é\") takes 2 to 4 of them.",
    "모듈의 제한은 바이트 수입니다. ASCII 밖의 문자(예: \"é\")는 2~4바이트를 차지합니다."};

// Confirmations ("Information" box): title and message.
inline constexpr Text kPowerSaveTitle{"Power Save Mode Setting Information", "파워 저장 모드 설정 정보"};
inline constexpr Text kCodePageTitle{"Code Page Setting Information", "코드 페이지 설정 정보"};
inline constexpr Text kDensityTitle{"Printer Density Setting Information", "프린터 인쇄 농도 설정 정보"};

// Mode 0: the printer does not save power; 1 and 2 name the minutes ("minute" stays
// singular); another mode gives an empty message.
std::string powerSaveMessage(UiLanguage language, int mode, int minutes);
// The entry of the code page list at `index` ("" outside the list); `epl` picks the second list.
std::string codePageMessage(UiLanguage language, bool epl, int index);
// The entry of the density list at `index` ("" outside the list).
std::string densityMessage(UiLanguage language, int index);

} // namespace mst
