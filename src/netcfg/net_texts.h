#pragma once
// Messages and fixed trace texts of the network search and remote save, shared by the Wi-Fi
// settings window and `mst`. Texts are the system's own, misspellings included; those with no
// Korean form stay English. Texts with a "%d" are completed by the functions that report them
// (the number is the errno of the socket call that failed).
#include <string>
#include <string_view>

#include "core/text.h"
#include "wifi/module_texts.h"

namespace mst::netcfg::texts {

inline constexpr Text kErrorTitle{"Error", {}};

// `text` in `language` with its "%d" replaced by `number`.
inline std::string withNumber(const Text& text, UiLanguage language, long number)
{
    std::string s(text.in(language));
    if (auto at = s.find("%d"); at != std::string::npos) s.replace(at, 2, std::to_string(number));
    return s;
}

// ---- The printer broadcast socket (creation, guards, sending)
inline constexpr Text kAllocateFailed{"Fail to allocate UDP socket! Close and restart app.", {}};
inline constexpr Text kCreateFailed{"Fail to create UDP socket: GetLastError=%d\n Close and restart app.", {}};
inline constexpr Text kSetBroadcastFailed{"SetSockOpt failed to set SO_BROADCAST: %d", {}};
inline constexpr Text kGetBroadcastFailed{"GetSockOpt failed to get SO_BROADCAST: %d", {}};
inline constexpr Text kCreateSocketFirst{"Please create socket first.", {}};
inline constexpr Text kTypeString{"Please Type the String to Send", {}};
inline constexpr Text kTypeRemoteAddress{"Please type the remote address to Send to", {}};
inline constexpr Text kSendFailed{"Sever Socket failed to send: %d", {}};
// The broadcast address setting is not a dotted IPv4 address (a check of this program's own).
inline constexpr Text kBadRemoteAddress{"The remote address is not an IPv4 address", {}};

// ---- Device list and address fields
inline constexpr Text kSelectPrinter{"Select Printer before execute this function.", {}};
inline constexpr Text kWrongLocalIp{"Wrong Local IP address.", {}};

// ---- Results of a search and of a printer save (also the progress window's)
inline constexpr Text kSearchDone{"Searching Completed !!!", "프린터 검색이 완료되었습니다."};
inline constexpr Text kSearchDoneCaption{"Wi-Fi Printer Searching", "빈타테크 Wi-Fi 프린터 검색"};
inline constexpr Text kNothingFound{"Cannot search the Wi-Fi printer.\nPlease check the firewall...",
                                    "빈타테크 프린터를 찾을 수가 없습니다.\n방화벽이 설정되어 있는 지 확인 바랍니다..."};
inline constexpr Text kNothingFoundCaption{"Wi-Fi Printer Searching Results...", "빈타테크 Wi-Fi 프린터 검색 결과..."};
inline constexpr Text kSaved{"Save Completed !!!", "프린터에 저장이 완료되었습니다."};
inline constexpr Text kSavedCaption{"Printer Settings Saved", "빈타테크 Wi-Fi 프린터 정보 저장"};
inline constexpr Text kSaveError{"Save Error !!!", "프린터에 저장 시 에러가 발생했습니다."};
inline constexpr Text kSaveErrorCaption{"Save Result", "빈타테크 Wi-Fi 프린터 저장 결과"};
// Devices that answered a search past what the list holds (a text of this program's own).
inline constexpr Text kMoreAnswered{"%d more devices answered than the list holds.",
                                    "목록에 담을 수 있는 것보다 %d개의 장치가 더 응답했습니다."};

// ---- Result codes of a module write (module_write.h gives the codes)
inline constexpr Text kPasswordMismatch{"Password mismatch error occured.", "Password가 일기하지 않는 에러 발생."};
inline constexpr Text kNoResponse{"No response from selected ezTCP.", "프린터에서 응답이 없습니다."};
inline constexpr Text kLocalIpError{"Local IP Address Error", "Local IP 주소 에러"};
inline constexpr Text kMacroSyntax{"Macro Syntax Error", "Macro 형식 에러."};
inline constexpr Text kIoAddress{"I/O Port Address Error", "I/O 포트 주소 에러."};
inline constexpr Text kLocalPort{"Local Port Number Error", "Local 포트 넘버 에러."};
inline constexpr Text kPort23{"Port Number 23 is not available", "포트 넘버 23이 사용 가능하지 않습니다."};
inline constexpr Text kModbusPort{"Local and Modbus/TCP Port numbers are duplicated.", {}};
inline constexpr Text kPort80{"The port number 80 is not available for Local Port.",
                              "포트 넘버 80이 로컬 포트에서 사용 가능하지 않습니다."};
inline constexpr Text kPort50005{"The port number 50005 is not available for Local Port.",
                                 "포트 넘버 50005이 로컬 포트에서 사용 가능하지 않습니다."};
inline constexpr Text kPort50006{"The port number 50006 is not available for Local Port.",
                                 "포트 넘버 50006이 로컬 포트에서 사용 가능하지 않습니다."};
inline constexpr Text kProductMismatch{"Product ID Mismatch", "제품 아이디 불일치 에러."};
inline constexpr Text kUnknownError{"Unknown Error", "알 수 없는 에러."};
inline constexpr Text kNothingToWrite{"There is no available information to write.",
                                      "저장하기 위한 정보가 사용 가능하지 않습니다."};
// The record, patched into the module's stored stream, does not fit one datagram (a check of
// this program's own).
inline constexpr Text kTooLarge{"The settings do not fit in one datagram of the module.", {}};
inline constexpr Text kInvalidCode{"Invalid Error Code [%d]", "Invalid 에러 코드 [%d]"};

// ---- Key checks of a printer save (title "Error")
inline constexpr Text kKeyNotMatched[4] = {
    {"Key1 Length is not matched", {}}, {"Key2 Length is not matched", {}},
    {"Key3 Length is not matched", {}}, {"Key4 Length is not matched", {}}};
inline constexpr Text kKeyTooLong[4] = {
    {"Key1 Length is too long", {}}, {"Key2 Length is too long", {}},
    {"Key3 Length is too long", {}}, {"Key4 Length is too long", {}}};
inline constexpr Text kWpaKeyNotLong{"WPA Key Length is not long", {}};
inline constexpr const Text& kSsidTooLong = wifi::texts::kSsidTooLong;

// ---- Settings file (title "Error") and result log
inline constexpr const Text& kIniKeyTooLong = wifi::texts::kKeyTooLong;
inline constexpr const Text& kIniKeyNotMatched = wifi::texts::kKeyNotMatched;
inline constexpr Text kResultNotCreated{".\\result.out is not created !", {}};
inline constexpr Text kResultNotOpened{".\\result.out is not opened !", {}};

} // namespace mst::netcfg::texts

// The trace lines of the printer broadcast socket and the network save, written as they stand
// (support scripts search for them). None carries a key, passphrase or password.
namespace mst::netcfg::traces {

inline constexpr std::string_view kReceiveError = "OnReceive bytes: %d[SOCKET_ERROR]";
inline constexpr std::string_view kReceiveErrno = "OnReceive error: %d";
inline constexpr std::string_view kReceiveEmpty = "OnReceive bytes[0]: %d";
inline constexpr std::string_view kOwnSearchStart = "Receive the Search Command[시작].";
inline constexpr std::string_view kOwnSearchEnd = "Receive the Search Command[끄읕].";
inline constexpr std::string_view kSearchReplyStart = "검색에 대한 응답 시작입니다.";
inline constexpr std::string_view kSearchReplyEnd = "검색에 대한 응답 끝입니다.";
inline constexpr std::string_view kOwnSaveStart = "Receive the Save Command[시작].";
inline constexpr std::string_view kOwnSaveEnd = "Receive the Save Command[끄읕].";
inline constexpr std::string_view kSaveReplyStart = "*****Result the Save Command[시작].";
inline constexpr std::string_view kSaveReplyEnd = "*****Result the Save Command[끄읕].";
inline constexpr std::string_view kSaveComplete = "Save Complete-!!!!!";
inline constexpr std::string_view kSaveFailed = "Save Failed-?????";
inline constexpr std::string_view kAdhoc = "*****Ad-hoc";
inline constexpr std::string_view kInfrastructure = "*****Infrastructure";
inline constexpr std::string_view kUnknownSetting = "Unknown Setting";
inline constexpr std::string_view kDhcpYes = "DHCP YES";
inline constexpr std::string_view kDhcpNo = "DHCP NO";

} // namespace mst::netcfg::traces
