/*
 * Lets the user pick a font number and a target memory, and keeps both as members that the caller
 * reads after OK. onInit fills the list and shows the remembered target, handle routes list and
 * radio events to handlers that update the members at once, and onOk turns the remembered list
 * index into a font number. As the radios write straight to m_toFlash, a target clicked before a
 * cancel is also kept in the object.
 */
#include "ui/font_id_dlg.h"

#include <string>

namespace mst::ui {

namespace {
constexpr uint32_t kGroupCaptionColour = 0xE78C10;
} // namespace

const DialogTemplate& CFontIdDlg::resource()
{
    using K = ControlKind;
    static const DialogTemplate kTemplate{
        160,
        {"Select Font ID and Target Memory", "저장할 매체 및 폰트 아이디(ID) 선택"},
        340,
        200,
        0,
        {
            {kGroupFontId, K::GroupBox, {"Font ID", "폰트 아이디(ID)"}, 0, StyleNone, {12, 8, 150, 120}},
            {kFontNumber, K::ComboBox, {"", ""}, 0, StyleNone, {26, 56, 122, 26}},
            {kGroupTarget, K::GroupBox, {"Target Memory", "저장할 매체"}, 0, StyleNone, {176, 8, 152, 120}},
            // RAM is offered but cannot be chosen: every download goes to flash.
            {kRam, K::Radio, {"  RAM", ""}, 0, StyleGroupStart | StyleDisabled, {192, 40, 120, 26}},
            {kFlash, K::Radio, {"  Flash", ""}, 0, StyleNone, {192, 76, 120, 26}},
            {kOk, K::Button, {"OK", "확인"}, 145, StyleDefault, {110, 140, 120, 48}},
        }};
    return kTemplate;
}

CFontIdDlg::CFontIdDlg(Host& host, UiLanguage language) : Dialog(host, resource()), m_language(language) {}

bool CFontIdDlg::handle(int id, Event event)
{
    static constexpr Handler<CFontIdDlg> kTable[] = {
        {kFontNumber, Event::SelectionChanged, &CFontIdDlg::onNumberChanged},
        {kRam, Event::Clicked, &CFontIdDlg::onRam},
        {kFlash, Event::Clicked, &CFontIdDlg::onFlash},
    };
    return dispatchTable<CFontIdDlg>(this, kTable, id, event);
}

void CFontIdDlg::onInit()
{
    auto& v = view();
    v.setIcon(kOk, 145);
    for (int id : {kGroupFontId, kGroupTarget}) v.setGroupBoxLook(id, {kGroupCaptionColour, true, 0});

    std::vector<std::string> numbers;
    for (int n = kMinFontNumber; n <= kMaxFontNumber; ++n) numbers.push_back(std::to_string(n));
    v.setItems(kFontNumber, numbers);
    v.setSelection(kFontNumber, 0);
    // Reset together with the list, because the object may still hold the index of an earlier
    // opening.
    m_numberIndex = 0;

    if (!m_askedBefore) m_toFlash = true;
    v.setChecked(kFlash, m_toFlash);
    v.setChecked(kRam, !m_toFlash);

    applyTemplateTexts(m_language);
}

void CFontIdDlg::onNumberChanged()
{
    const int index = view().selection(kFontNumber);
    // A negative index means nothing is selected; keeping the last one stops onOk from producing
    // font number 0.
    if (index >= 0) m_numberIndex = index;
}

void CFontIdDlg::onOk()
{
    // Index 0 gives font 1 and index 8 gives font 9. The added 1 stands for the first list entry,
    // so it has to follow kMinFontNumber.
    m_fontNumber = m_numberIndex + 1;
    endDialog(IDOK);
}

} // namespace mst::ui
