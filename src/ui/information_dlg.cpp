#include "ui/information_dlg.h"

#include <string>

#include "ui/printer_lists.h"
#include "ui/text_format.h"

namespace mst::ui {

namespace {
constexpr Text kPowerTitle{"Power Save Mode Setting Information", "파워 저장 모드 설정 정보"};
constexpr Text kPowerOff{"Printer does not support the power save mode.", "프린터 파워 저장 기능을 사용하지 않습니다."};
constexpr Text kPowerOffAfter{"The printer power will be off after %d minute.", "%d분 후에 프린터 전원이 자동으로 끄집니다."};
constexpr Text kPowerSaveAfter{"The printer goes into power save mode after %d minute.",
                               "%d분 후에 프린터가 자동으로 파워 절약 모드가 됩니다."};
constexpr Text kCodePageTitle{"Code Page Setting Information", "코드 페이지 설정 정보"};
constexpr Text kCodePageMsg{"Code Page changed to %s.", "코드 페이지가 %s로 변경되었습니다."};
constexpr Text kResetTitle{"Factory settting completed", "프린터 초기화 완료"};
constexpr Text kResetMsg{"Printer is reset to factory settings.", "프린터의 와이파이 값이 초기화 되었습니다."};
constexpr Text kDensityTitle{"Printer Density Setting Information", "프린터 인쇄 농도 설정 정보"};
constexpr Text kDensityMsg{"Printer Density changed to %s.", "프린터의 인쇄 농도가 %s로 변경되었습니다."};
constexpr Text kFontTitle{"Font download Information", "프린터 폰트 저장 정보"};
constexpr Text kFontMsg{"Font download is success.", "프린터로 폰트 저장이 완료되었습니다."};
constexpr Text kOk{"OK", "확인"};
} // namespace

const DialogTemplate& CInformationDlg::resource()
{
    static const DialogTemplate kTemplate{
        144,
        {"Information", ""},
        420,
        150,
        0,
        {
            {kMessage, ControlKind::Label, {"Static", ""}, 0, StyleCentre | StyleMultiLine, {16, 20, 388, 56}},
            {IDOK, ControlKind::Button, {"OK", ""}, 145, StyleDefault, {150, 88, 120, 44}},
        }};
    return kTemplate;
}

CInformationDlg::CInformationDlg(Host& host, UiLanguage language) : Dialog(host, resource()), m_language(language) {}

int CInformationDlg::setKind(int kind)
{
    m_kind = kind;
    return 1;
}

int CInformationDlg::setPowerSave(int mode, int minutes)
{
    m_powerMode = mode;
    m_minutes = minutes;
    return 1;
}

int CInformationDlg::setCodePage(int index)
{
    m_codePage = index;
    return 1;
}

int CInformationDlg::setDensity(int index)
{
    m_density = index;
    return 1;
}

bool CInformationDlg::handle(int, Event)
{
    return false; // OK ends the window (the default)
}

void CInformationDlg::onInit()
{
    auto& v = view();
    const UiLanguage lang = m_language;
    v.setIcon(IDOK, 145);

    std::string title;
    std::string message;
    switch (m_kind) {
    case PowerSave: {
        title = kPowerTitle.in(lang);
        const std::string minutes = std::to_string(m_minutes);
        if (m_powerMode == 0) message = kPowerOff.in(lang);
        else if (m_powerMode == 1) message = fillText(kPowerOffAfter.in(lang), {minutes});
        else if (m_powerMode == 2) message = fillText(kPowerSaveAfter.in(lang), {minutes});
        // Any other mode: the title and an empty message.
        break;
    }
    case CodePage:
    case EplCodePage: {
        title = kCodePageTitle.in(lang);
        const auto list = m_kind == CodePage ? escPosCodePages() : eplCodePages();
        message = fillText(kCodePageMsg.in(lang), {listEntry(list, m_codePage)});
        break;
    }
    case FactoryReset:
        title = kResetTitle.in(lang);
        message = kResetMsg.in(lang);
        break;
    case Density:
        title = kDensityTitle.in(lang);
        message = fillText(kDensityMsg.in(lang), {listEntry(densityNames(), m_density)});
        break;
    case FontDownload:
        title = kFontTitle.in(lang);
        message = kFontMsg.in(lang);
        break;
    default:
        return; // unknown kind: the resource title, label and button stay
    }
    v.setCaption(title);
    v.setText(kMessage, message);
    v.setText(IDOK, std::string(kOk.in(lang)));
}

} // namespace mst::ui
