/*
 * Words a confirmation window from values set beforehand. The setters just store a kind and its
 * parameters; onInit later picks the title and message for that kind. They therefore have to be
 * called before the window is shown, and parameters that belong to another kind are ignored.
 */
#include "ui/information_dlg.h"

#include <string>

#include "printer/settings_texts.h"
#include "wifi/module_texts.h"

namespace mst::ui {

namespace {
// The other confirmations take their texts from their subjects (printer settings, the Wi-Fi
// module); the font download's stay here.
constexpr Text kFontTitle{"Font download Information", "프린터 폰트 저장 정보"};
constexpr Text kFontMsg{"Font download is success.", "프린터로 폰트 저장이 완료되었습니다."};
constexpr Text kOk{"OK", "확인"};
} // namespace

const DialogTemplate& CInformationDlg::resource()
{
    // The texts here are placeholders that onInit replaces; they stay visible when the kind is
    // unknown.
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

// The value is not checked here. A number outside the Kind values, such as the initial -1, ends in
// the default branch of onInit.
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
    case PowerSave:
        // Any mode but 0..2 gives the title and an empty message.
        title = kPowerSaveTitle.in(lang);
        message = powerSaveMessage(lang, m_powerMode, m_minutes);
        break;
    case CodePage:
    case EplCodePage:
        title = kCodePageTitle.in(lang);
        // Both code page kinds share one title and m_codePage; the flag tells which list of names
        // the index refers to, so the same index can name different pages.
        message = codePageMessage(lang, m_kind == EplCodePage, m_codePage);
        break;
    case FactoryReset:
        title = wifi::texts::kFactoryDoneTitle.in(lang);
        message = wifi::texts::kFactoryDone.in(lang);
        break;
    case Density:
        title = kDensityTitle.in(lang);
        message = densityMessage(lang, m_density);
        break;
    case FontDownload:
        title = kFontTitle.in(lang);
        message = kFontMsg.in(lang);
        break;
    default:
        return; // unknown kind: the resource title, label and button stay
    }
    // Reached for known kinds, since the default branch returns before any text is replaced.
    v.setCaption(title);
    v.setText(kMessage, message);
    v.setText(IDOK, std::string(kOk.in(lang)));
}

} // namespace mst::ui
