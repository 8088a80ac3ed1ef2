#pragma once
// The texts of the font operations, shared by the windows and mst: the messages of the font
// download and of the printer font manager, and which one each result shows. "%s" places are
// filled by the caller (a path or a font name).
#include <optional>

#include "core/text.h"
#include "printer/font_download.h"
#include "printer/font_files.h"
#include "printer/printer_fonts.h"

namespace mst::fonttext {

// Download.
inline constexpr Text kCheckFileSize{"Please, check the file size", "파일 크기가 너무 큽니다."};
inline constexpr Text kWriteOpenFailed{"Write Open Failed", ""};
inline constexpr Text kDownloadQuestion{"Download font to printer ?", "프린터로 폰트를 다운로드 하시겠습니까 ?"};
inline constexpr Text kDownloadTitle{"Download Font", "폰트 다운로드"};
inline constexpr Text kFileNotExist{"%s file is not exist", ""};
inline constexpr Text kReadFileSizeError{"Read file size error", "파일 크기 에러"};
inline constexpr Text kUpperErrorTitle{"ERROR", "에러"};
inline constexpr Text kErrorTitle{"Error", ""};

// Stopping a download, and what the printer holds after one.
inline constexpr Text kSendingFont{"Sending the font %s to the printer...", "%s 폰트를 프린터로 보내는 중입니다..."};
inline constexpr Text kStopDownloadQuestion{"Stop the font download? The printer will hold an incomplete font.",
                                            "폰트 다운로드를 중지하시겠습니까? 프린터에 완전하지 않은 폰트가 남습니다."};
inline constexpr Text kDownloadStopped{
    "The font download was stopped. The printer holds an incomplete font: download it again or delete it.",
    "폰트 다운로드가 중지되었습니다. 프린터에 완전하지 않은 폰트가 남아 있으니 다시 다운로드하거나 삭제하십시오."};
inline constexpr Text kDownloadStoppedBeforeSending{"The font download was stopped before anything was sent.",
                                                    "폰트를 보내기 전에 다운로드가 중지되었습니다."};
inline constexpr Text kFontNotStored{"The printer does not hold the font %s that was sent. Download it again.",
                                     "보낸 %s 폰트가 프린터에 저장되지 않았습니다. 다시 다운로드하십시오."};
inline constexpr Text kFontListedOtherSize{"The printer lists %s with %s bytes; %s bytes were sent.",
                                           "프린터는 %s 폰트를 %s 바이트로 보여 주지만 보낸 크기는 %s 바이트입니다."};
inline constexpr Text kFontNotListed{
    "The printer's font list holds no font %s. A printer switched off or unplugged on the way loses the start of "
    "the font.",
    "프린터의 폰트 목록에 %s 폰트가 없습니다. 다운로드 중에 꺼지거나 분리된 프린터는 폰트의 앞부분을 잃습니다."};
inline constexpr Text kFontNotChecked{"The font was sent, but the printer's font list could not be read to check it.",
                                      "폰트를 보냈지만 프린터의 폰트 목록을 읽을 수 없어 저장 여부를 확인하지 못했습니다."};

// Printer font manager.
inline constexpr Text kSendingError{"Sending ERROR", "전송 에러"};
inline constexpr Text kNoResponse{"Printer is no response", "Printer가 응답이 없습니다."};
inline constexpr Text kTimeoutTitle{"Timeout Error", "Timeout 에러"};
inline constexpr Text kInvalidSyntax{"Invalid Syntax ???", "Invalid Syntax ???"};
inline constexpr Text kReceiveErrorTitle{"Receive Error", "수신 에러"};
inline constexpr Text kReadingSuccess{"Reading success", "읽어오기 완료"};
inline constexpr Text kDeleteSuccess{"Delete success", "삭제 완료"};

// Cases the windows never meet but files and the command line do.
inline constexpr Text kCannotRead{"Cannot read %s", "%s 파일을 읽을 수 없습니다."};
inline constexpr Text kNotFontStream{"%s is not a font download file", "%s 파일은 폰트 다운로드 파일이 아닙니다."};
inline constexpr Text kTruncatedStream{"%s is shorter than its header says", "%s 파일이 헤더에 적힌 크기보다 짧습니다."};
inline constexpr Text kFontsNotSupported{"Printer fonts are managed in CPCL and ZPL only",
                                         "프린터 폰트는 CPCL과 ZPL에서만 관리할 수 있습니다."};
inline constexpr Text kInvalidFontName{"%s cannot be a printer font name", "%s 은(는) 프린터 폰트 이름이 될 수 없습니다."};

// A message box's text and title. A title with no text means the application's own title.
struct FontMessage {
    Text text;
    Text title;
};

// Ok gives "Reading success".
FontMessage fontReadMessage(FontRead status);
// Sent gives "Delete success". The text of InvalidName holds "%s" for the name.
FontMessage fontDeleteMessage(FontDelete status);
// Nothing for Ok. Texts with "%s" take the file's path.
std::optional<FontMessage> fontFileMessage(FontFileStatus status);
// Nothing for Sent (the window then shows its information box).
std::optional<FontMessage> fontSendMessage(FontSend status);

} // namespace mst::fonttext
