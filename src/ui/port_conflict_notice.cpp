/*
 * Turns the result of a printer port check into at most one modal error box, and returns true only
 * when a conflict was reported.
 */
#include "ui/port_conflict_notice.h"

#include "ui/text_format.h"

namespace mst::ui {

namespace {
// English has three %s (port, printer, port again) and Korean two, so each needs its own argument
// list in the same order.
constexpr Text kOccupied{
    "The port(%s) is already occupied in windows printer driver(%s).\n\nSo, please change your printer driver port "
    "from %s to other port\n\nand execute again.",
    "포트(%s)가 프린터 드라이버(%s)에서 사용 중입니다.\n\n프린터 드라이버의 포트를 다른 포트로 변경 후\n\n유틸리티를 다시 "
    "실행해 주세요."};
constexpr Text kOccupiedTitle{"ERROR", "에러"};
} // namespace

bool reportPortConflict(Host& host, UiLanguage language, const PortConflict& result)
{
    switch (result.status) {
    case PortConflict::Status::None:
        return false;
    // The operator is told, yet the caller gets the same false as for no conflict.
    case PortConflict::Status::EnumFailed:
        host.messageBox("EnumPrinters() failed", "EnumPrinters() Error", MessageButtons::Ok, MessageIcon::Error);
        return false;
    case PortConflict::Status::Conflict:
        break;
    }
    // The port shown is the queue's own name for it (its device URI).
    const std::string text =
        language == UiLanguage::Korean
            ? fillText(kOccupied.ko, {result.portName, result.printerName})
            : fillText(kOccupied.en, {result.portName, result.printerName, result.portName});
    host.messageBox(text, kOccupiedTitle.in(language), MessageButtons::Ok, MessageIcon::Error);
    return true;
}

} // namespace mst::ui
