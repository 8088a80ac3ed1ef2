/*
 * Runs a read, edit and save cycle for a printer's settings block over a link passed in by
 * reference. A read decodes the block into m_read, the baseline, and m_edited, the working copy;
 * control events update the working copy, and comparing the two decides whether saving is offered
 * and which packets go out. Saving locks the value controls and leaves the baseline as it was, so
 * another read has to come before more editing. Emulation and model decide which groups are
 * visible.
 */
#include "ui/advanced_options_dlg.h"

#include <string>
#include <vector>

#include "core/trace.h"
#include "printer/model.h"
#include "printer/number_text.h"
#include "printer/settings_packet.h"
#include "printer/settings_texts.h"
#include "ui/progress_notice_dlg.h"
#include "ui/wait_cursor.h"

namespace mst::ui {

namespace {

using C = CAdvancedOptionsDlg;

// The title of the program's own message boxes.
constexpr const char* kProgramTitle = "MobileSetupTool";
constexpr uint32_t kGroupCaptionColour = 0xE78C10;

// List positions double as option values: a selection is stored in m_edited as its position, so
// choosing "Japanese" stores 2. Reordering the entries would change both what a value read is
// shown as and what is saved.
const std::vector<std::string> kLanguages = {"English", "Korean", "Japanese", "GB2312", "BIG5"};
const std::vector<std::string> kErrorClear = {"OFF", "ON"};
const std::vector<std::string> kPeelers = {"Using the peeler", "Not using the peeler"};
const std::vector<std::string> kDirections = {"Normal", "Inverted"};
// Joins the direction list only after a read that returned an unknown direction; it then takes
// position 2, after "Normal" at 0 and "Inverted" at 1.
constexpr const char* kUnknownDirection = "Unknown";

constexpr int kValueControls[] = {C::kLeftMargin, C::kTopMargin, C::kTofMargin, C::kLanguage,
                                  C::kAutoErrorClear, C::kPeeler, C::kTone, C::kDirection};
constexpr int kGroups[] = {C::kGroupOptions, C::kGroupLanguage, C::kGroupMargins, C::kGroupTone,
                           C::kGroupDirection, C::kGroupErrorClear, C::kGroupPeeler};

ControlTemplate label(int id, Text text, Geometry g, uint32_t style = StyleNone)
{
    return {id, ControlKind::Label, text, 0, style, g};
}

} // namespace

const DialogTemplate& CAdvancedOptionsDlg::resource()
{
    using K = ControlKind;
    constexpr Text kMarginRange{"Range : [ -127 ~ 127 dot ] [8-dot = 1mm]", ""};
    // Hiding is what keeps these groups from the operator. The disabled style does not last for
    // the two lists, because a successful read enables every entry of kValueControls, these lists
    // among them.
    constexpr uint32_t kHiddenOff = StyleHidden | StyleDisabled;
    static const DialogTemplate kTemplate{
        172,
        {"Advanced Options", "고급 옵션 설정"},
        600,
        346,
        0,
        {
            {kGroupOptions, K::GroupBox, {"Options", "옵션"}, 0, StyleNone, {8, 4, 584, 280}},
            // Language (not for ZPL) or, in its place, print direction (ZPL only).
            {kGroupLanguage, K::GroupBox, {"Language option", "언어 옵션"}, 0, StyleNone, {20, 26, 560, 62}},
            label(kLanguageLabel, {"Language setting : ", "언어 설정 : "}, {30, 52, 160, 24}),
            {kLanguage, K::ComboBox, {"", ""}, 0, StyleNone, {192, 52, 150, 24}},
            {kGroupDirection, K::GroupBox, {"Print direction option", "인쇄 방향 설정"}, 0, StyleHidden, {20, 26, 560, 62}},
            label(kDirectionLabel, {"Print direction setting : ", "인쇄 방향 : "}, {30, 52, 160, 24}, StyleHidden),
            {kDirection, K::ComboBox, {"", ""}, 0, StyleHidden, {192, 52, 150, 24}},
            // Carried in the block, never shown.
            {kGroupErrorClear, K::GroupBox, {"Error clear option", ""}, 0, kHiddenOff, {20, 26, 270, 62}},
            label(kErrorClearLabel, {"Auto error clear : ", ""}, {30, 52, 128, 24}, kHiddenOff),
            {kAutoErrorClear, K::ComboBox, {"", ""}, 0, kHiddenOff, {160, 52, 120, 24}},
            {kGroupPeeler, K::GroupBox, {"Peeler option", ""}, 0, kHiddenOff, {302, 26, 278, 62}},
            label(kPeelerLabel, {"Peeler setting : ", ""}, {312, 52, 100, 24}, kHiddenOff),
            {kPeeler, K::ComboBox, {"", ""}, 0, kHiddenOff, {414, 52, 156, 24}},

            {kGroupMargins, K::GroupBox, {"Margin options", "마진 설정"}, 0, StyleNone, {20, 96, 560, 108}},
            label(kLeftMarginLabel, {"Left margin : ", "좌즉 마진 : "}, {30, 120, 128, 24}),
            {kLeftMargin, K::Edit, {"", ""}, 0, StyleNone, {160, 120, 70, 24}},
            label(kLeftRange, kMarginRange, {240, 120, 332, 24}),
            label(kTopMarginLabel, {"Top margin : ", "탑 마진 : "}, {30, 148, 128, 24}),
            {kTopMargin, K::Edit, {"", ""}, 0, StyleNone, {160, 148, 70, 24}},
            label(kTopRange, kMarginRange, {240, 148, 332, 24}),
            label(kTofMarginLabel, {"TOF margin : ", "TOF 마진 : "}, {30, 176, 128, 24}),
            {kTofMargin, K::Edit, {"", ""}, 0, StyleNone, {160, 176, 70, 24}},
            label(kTofRange, kMarginRange, {240, 176, 332, 24}),

            {kGroupTone, K::GroupBox, {"Density(Tone) option", "인쇄 농도(톤) 설정"}, 0, StyleNone, {20, 212, 560, 62}},
            label(kToneLabel, {"Density(Tone) : ", "농도(톤) : "}, {30, 238, 128, 24}),
            {kTone, K::Edit, {"", ""}, 0, StyleNone, {160, 238, 70, 24}},
            label(kToneRange, {"Range : [ -127 ~ 127 ]", ""}, {240, 238, 332, 24}),

            {kGetInformation, K::Button, {"Get Information", "읽어오기"}, 173, StyleNone, {8, 292, 190, 46}},
            {kSaveInformation, K::Button, {"Save Information", "저장하기"}, 174, StyleNone, {205, 292, 190, 46}},
            {kExit, K::Button, {"Options exit", "옵션 종료"}, 132, StyleDefault, {402, 292, 190, 46}},
        }};
    return kTemplate;
}

CAdvancedOptionsDlg::CAdvancedOptionsDlg(Host& host, PrinterLink& link, PortKind portKind, EmulationKind emulation,
                                         int modelIndex, UiLanguage language)
    : Dialog(host, resource()),
      m_link(link),
      m_portKind(portKind),
      m_emulation(emulation),
      m_modelIndex(modelIndex),
      m_language(language)
{
}

bool CAdvancedOptionsDlg::handle(int id, Event event)
{
    // The exit button has no row here, so its click is left to the base dialog. The four lists
    // share one handler because changeCheck() rereads them together, while each edit needs its own
    // to name the field it fills.
    static constexpr Handler<C> kTable[] = {
        {kGetInformation, Event::Clicked, &C::onGetInformation},
        {kSaveInformation, Event::Clicked, &C::onSaveInformation},
        {kLanguage, Event::SelectionChanged, &C::onComboChanged},
        {kAutoErrorClear, Event::SelectionChanged, &C::onComboChanged},
        {kPeeler, Event::SelectionChanged, &C::onComboChanged},
        {kDirection, Event::SelectionChanged, &C::onComboChanged},
        {kLeftMargin, Event::TextChanged, &C::onLeftMarginChanged},
        {kTopMargin, Event::TextChanged, &C::onTopMarginChanged},
        {kTofMargin, Event::TextChanged, &C::onTofMarginChanged},
        {kTone, Event::TextChanged, &C::onToneChanged},
    };
    return dispatchTable<C>(this, kTable, id, event);
}

void CAdvancedOptionsDlg::onInit()
{
    auto& v = view();
    v.setItems(kAutoErrorClear, kErrorClear);
    v.setItems(kLanguage, kLanguages);
    v.setItems(kPeeler, kPeelers);

    for (const auto& c : resource().controls)
        if (c.icon) v.setIcon(c.id, c.icon);
    for (int id : kGroups) v.setGroupBoxLook(id, {kGroupCaptionColour, true, id == kGroupOptions ? 1 : 0});

    v.setEnabled(kGetInformation, true);
    v.setEnabled(kSaveInformation, false);
    enableValueControls(false);

    applyTemplateTexts(m_language);

    // The printer's options (advanced_options.h). The window also opens on printers that take
    // no settings packets: those show the groups of a printer that is not in ZPL.
    const bool zpl = m_emulation == EmulationKind::Zpl;
    const OfferedOptions offered = offeredAdvancedOptions(zpl ? EmulationKind::Zpl : EmulationKind::EscPos, m_modelIndex);
    for (int id : {kGroupLanguage, kLanguageLabel, kLanguage}) v.setVisible(id, offered.language);
    for (int id : {kGroupDirection, kDirectionLabel, kDirection}) v.setVisible(id, offered.direction);
    // Must follow the two loops above: without margins the direction group is hidden too, even if
    // it has just been shown. The language group is not in this list and keeps the visibility it
    // was given.
    if (!offered.margins)
        for (int id : {kLeftMargin, kTopMargin, kTofMargin, kTone, kDirection, kGroupMargins, kLeftMarginLabel,
                       kTopMarginLabel, kTofMarginLabel, kGroupTone, kToneLabel, kGroupDirection, kDirectionLabel,
                       kLeftRange, kTopRange, kTofRange, kToneRange})
            v.setVisible(id, false);
}

void CAdvancedOptionsDlg::enableValueControls(bool enabled)
{
    for (int id : kValueControls) view().setEnabled(id, enabled);
}

void CAdvancedOptionsDlg::onGetInformation()
{
    SettingsReply reply;
    {
        WaitCursor wait(host());
        trace::line("advanced options: reading the settings block over " + std::string(portKindName(m_portKind)));
        reply = readSettingsBlock(m_link, host().clock(), m_emulation);
    }
    // Nothing read: the window stays as it was.
    if (reply.result != SettingsRead::Complete) {
        host().messageBox(kSettingsTimeout.in(m_language), kProgramTitle, MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    // Decoded into a local first, so a block that is too short leaves m_read, m_edited and the
    // controls untouched.
    DecodedOptions decoded = decodeAdvancedOptions(reply.block, m_emulation);
    if (decoded.result != OptionsDecode::Ok) {
        trace::line("advanced options: a settings block of " + std::to_string(reply.block.size()) + " byte(s)");
        host().messageBox(kSettingsBlockTooShort.in(m_language), kProgramTitle, MessageButtons::Ok, MessageIcon::Error);
        return;
    }

    m_read = std::move(decoded.block);
    m_edited = optionsAsListed(m_read.values);
    if (m_emulation == EmulationKind::Zpl) {
        // A fresh copy for each read keeps kDirections at two entries, so "Unknown" disappears
        // once a later read returns a known direction. The items must be in place before
        // showValues() selects one of them.
        std::vector<std::string> directions = kDirections;
        if (m_read.values.direction == PrintDirection::Unknown) directions.emplace_back(kUnknownDirection);
        view().setItems(kDirection, directions);
    }
    showValues();
    // Off until a save turns it back on, so a second read cannot overwrite edits in progress.
    view().setEnabled(kGetInformation, false);
    enableValueControls(true);
}

void CAdvancedOptionsDlg::showValues()
{
    auto& v = view();
    v.setSelection(kLanguage, m_edited.language);
    v.setSelection(kAutoErrorClear, m_edited.autoErrorClear);
    v.setSelection(kPeeler, m_edited.peeler);
    // The enum value serves directly as the list position, so PrintDirection has to number its
    // values in list order.
    if (m_emulation == EmulationKind::Zpl) v.setSelection(kDirection, static_cast<int>(m_edited.direction));
    v.setText(kLeftMargin, std::to_string(m_edited.leftMargin));
    v.setText(kTopMargin, std::to_string(m_edited.topMargin));
    v.setText(kTofMargin, std::to_string(m_edited.tofMargin));
    v.setText(kTone, std::to_string(m_edited.tone));
}

void CAdvancedOptionsDlg::takeSelections()
{
    auto& v = view();
    // No entry selected stays -1, which differs from every value read and goes out as 255.
    m_edited.language = v.selection(kLanguage);
    m_edited.autoErrorClear = v.selection(kAutoErrorClear);
    m_edited.peeler = v.selection(kPeeler);
    // Unlike the other lists, no selection here keeps the previous direction, so -1 is never cast
    // to the enum. Other emulations leave the field as the read set it.
    if (m_emulation == EmulationKind::Zpl && v.selection(kDirection) >= 0)
        m_edited.direction = static_cast<PrintDirection>(v.selection(kDirection));
}

// Selections are taken first so that the comparison sees the current lists. Undoing an edit counts
// as no change: a left margin read as 5 enables saving when set to 6 and disables it again when
// set back to 5, if nothing else differs.
void CAdvancedOptionsDlg::changeCheck()
{
    takeSelections();
    view().setEnabled(kSaveInformation, advancedOptionsChanged(m_read.values, m_edited, m_emulation));
}

// `field` must be the member of m_edited that belongs to `edit`, since changeCheck() compares
// m_edited straight after the assignment. An empty edit returns before it, so the field keeps its
// last number: replacing 12 with nothing in one step leaves 12 stored.
void CAdvancedOptionsDlg::marginOrToneChanged(int edit, int& field)
{
    auto& v = view();
    const std::string text = v.text(edit);
    // An empty edit holds no value: neither saving nor leaving until it holds one again.
    if (text.empty()) {
        v.setEnabled(kSaveInformation, false);
        v.setEnabled(kExit, false);
        return;
    }
    // Only provisional: changeCheck() below sets this button again from the comparison. It does
    // not touch the exit button, so this branch is what releases that one after an empty edit.
    v.setEnabled(kSaveInformation, true);
    v.setEnabled(kExit, true);
    // The leading integer, 0 when there is none; no range check (200 goes out as 200).
    field = leadingInteger(text);
    changeCheck();
    v.setFocus(edit);
}

void CAdvancedOptionsDlg::onSaveInformation()
{
    takeSelections();
    // Packets come from the difference between baseline and working copy, so unchanged options
    // send nothing; with only the tone edited, one packet goes out.
    const std::vector<SettingsPacket> packets = advancedOptionsChanges(m_read, m_edited, m_emulation);
    {
        WaitCursor wait(host());
        // One after the other, nothing awaited in between; a lost write is not detected.
        for (const SettingsPacket& p : packets) sendSettingsPacket(m_link, p);
    }
    auto& v = view();
    // Returns the buttons to their state before a read. m_read still holds the values from before
    // the save, so a fresh read must supply a new baseline before editing goes on.
    v.setEnabled(kGetInformation, true);
    v.setEnabled(kSaveInformation, false);
    enableValueControls(false);

    // Created at the first save and reused by later ones; as a member it outlives the notice that
    // works on it.
    if (!m_noticeStatus) m_noticeStatus = SharedStatus::processPrivate();
    CProgressNoticeDlg notice(host(), *m_noticeStatus, m_language);
    notice.setPurpose(NoticePurpose::AdvancedOptionsSaved);
    host().runModal(notice, this);
}

} // namespace mst::ui
