/*
 * Lets the user choose a TrueType file from a folder and shows, reads and deletes the fonts held
 * by the printer. The left side works on m_folder and the file list, and ends in onOk, which
 * stores the chosen name. The right side works on m_fonts, whose order matches the rows of the
 * printer list, so a row index is also a table index. Reading or deleting changes the table and
 * the memory figures first, then showPrinterFonts and showFigures bring the view up to date, in
 * that order.
 */
#include "ui/font_selection_dlg.h"

#include <limits>
#include <string>

#include "link/failure_cause.h"
#include "platform/font_folders.h"
#include "printer/font_texts.h"
#include "ui/font_message_box.h"
#include "ui/wait_cursor.h"

namespace mst::ui {

namespace {

using C = CFontSelectionDlg;

constexpr Text kSelectFont{"Select font ?", "폰트 선택 ?"};
constexpr std::string_view kFolderBrowserTitle = "Choose a folder containing TTF fonts";

// Memory figures come from the printer: a sum that would overflow stays at the limit.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    // Overflow needs two operands of the same sign, so the sign of b tells which limit was passed:
    // the maximum plus 1 stays at the maximum, and the minimum plus -1 stays at the minimum.
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Takes the English text from the text argument and just the Korean half of translated, which is
// why the callers leave the English half empty. A label without a translation gets an empty Korean
// text.
ControlTemplate label(int id, const char* text, Geometry g, Text translated = {})
{
    return {id, ControlKind::Label, {text, translated.ko}, 0, StyleNone, g};
}

constexpr Text kLinkRefused{"The printer's port took no data: the printer may have been switched off or unplugged.",
                            "프린터 포트로 데이터를 보낼 수 없습니다. 프린터가 꺼졌거나 분리되었을 수 있습니다."};

} // namespace

const DialogTemplate& CFontSelectionDlg::resource()
{
    using K = ControlKind;
    // Two columns: the TrueType files on the left, the printer's fonts on the right.
    static const DialogTemplate kTemplate{
        157,
        {"Download Font Selection Dialog", "다운로드 폰트 선택"},
        700,
        440,
        0,
        {
            label(kFolderLabel, "Directory for True-Type Font :  ", {12, 10, 330, 22},
                  {"", "True-Type 폰트 디렉토리 : "}),
            {kFolder, K::Edit, {"", ""}, 0, StyleReadOnly | StyleDisabled, {12, 34, 330, 24}},
            {kOpenFolder, K::Button, {"Open Folder...", "폴더 열기..."}, 155, StyleNone, {12, 64, 330, 40}},
            label(kFontListLabel, "True-Type Font List", {12, 112, 330, 22}, {"", "True-Type 폰트 리스트"}),
            {kFontFiles, K::ListBox, {"", ""}, 0, StyleNone, {12, 136, 330, 230}},
            {kSelect, K::Button, {"&Select to download", "파일 선택"}, 145, StyleDefault, {12, 380, 162, 48}},
            {kCancel, K::Button, {"&Cancel", "종료"}, 132, StyleNone, {180, 380, 162, 48}},

            label(kPrinterFontsLabel, "Font files in printer", {358, 10, 330, 22}),
            {kReadFonts, K::Button, {"Read font from printer", "폰트 읽어오기"}, 175, StyleNone, {358, 34, 162, 48}},
            {kDeleteFont, K::Button, {"Delete font in printer", "폰트 삭제"}, 176, StyleNone, {526, 34, 162, 48}},
            // The heading and the rows ("%3d %16s %10d") in a fixed-pitch font, so that the
            // columns line up.
            {kPrinterFontsHeading, K::Label, {"Font #         Name        Size(Bytes)", ""}, 0, StyleFixedPitch,
             {358, 90, 330, 22}},
            {kPrinterFonts, K::ListBox, {"", ""}, 0, StyleFixedPitch, {358, 114, 330, 210}},
            label(kFileSizeLabel, "File size : ", {358, 334, 90, 24}),
            {kFileSize, K::Edit, {"", ""}, 0, StyleReadOnly | StyleDisabled, {450, 334, 150, 24}},
            label(kFileSizeUnit, "- bytes", {606, 334, 82, 24}),
            label(kFreeLabel, "Free : ", {358, 364, 90, 24}),
            {kFree, K::Edit, {"", ""}, 0, StyleReadOnly | StyleDisabled, {450, 364, 150, 24}},
            label(kFreeUnit, "- bytes", {606, 364, 82, 24}),
            label(kUsedLabel, "Used : ", {358, 394, 90, 24}),
            {kUsed, K::Edit, {"", ""}, 0, StyleReadOnly | StyleDisabled, {450, 394, 150, 24}},
            label(kUsedUnit, "- bytes", {606, 394, 82, 24}),
        }};
    return kTemplate;
}

CFontSelectionDlg::CFontSelectionDlg(Host& host, PrinterLink& link, EmulationKind emulation, UiLanguage language)
    : Dialog(host, resource()), m_link(link), m_emulation(emulation), m_language(language)
{
}

bool CFontSelectionDlg::handle(int id, Event event)
{
    static constexpr Handler<CFontSelectionDlg> kTable[] = {
        {kOpenFolder, Event::Clicked, &CFontSelectionDlg::onOpenFolder},
        {kFontFiles, Event::SelectionChanged, &CFontSelectionDlg::onFileSelectionChanged},
        {kReadFonts, Event::Clicked, &CFontSelectionDlg::onReadFonts},
        {kDeleteFont, Event::Clicked, &CFontSelectionDlg::onDeleteFont},
        {kPrinterFonts, Event::SelectionChanged, &CFontSelectionDlg::onPrinterFontSelectionChanged},
    };
    return dispatchTable<CFontSelectionDlg>(this, kTable, id, event);
}

void CFontSelectionDlg::onInit()
{
    auto& v = view();
    m_folder = userFontFolder();
    v.setText(kFolder, m_folder);
    listFolder();
    applyTemplateTexts(m_language);
    for (const auto& c : resource().controls)
        if (c.icon) v.setIcon(c.id, c.icon);
    // Both buttons act on a selected row, and nothing is selected yet. The selection handlers and
    // showPrinterFonts turn them on later.
    v.setEnabled(kDeleteFont, false);
    v.setEnabled(kSelect, false);
    m_fileSize = m_free = m_used = 0;
    showFigures();
}

void CFontSelectionDlg::listFolder()
{
    view().setItems(kFontFiles, listTrueTypeFiles(m_folder));
}

void CFontSelectionDlg::onOpenFolder()
{
    auto& v = view();
    if (const auto chosen = host().folderDialog(kFolderBrowserTitle); chosen && !chosen->empty()) {
        m_folder = *chosen;
        // The folder and the file name are joined without a separator, so "/home/fonts" has to
        // become "/home/fonts/". Calling back() needs a non-empty string, which the condition
        // above ensures.
        if (m_folder.back() != '/') m_folder += '/';
    }
    // Cancelling the browser lists the current folder again.
    if (!m_folder.empty()) {
        v.setText(kFolder, m_folder);
        listFolder();
    }
    // The name belonged to the list shown before, so it must not be paired with a new folder.
    m_chosenFile.clear();
    if (v.items(kFontFiles).empty()) v.setEnabled(kSelect, false);
}

void CFontSelectionDlg::onFileSelectionChanged()
{
    view().setEnabled(kSelect, view().selection(kFontFiles) >= 0);
}

void CFontSelectionDlg::onOk()
{
    auto& v = view();
    const int index = v.selection(kFontFiles);
    const std::vector<std::string> files = v.items(kFontFiles);
    // The default button can be reached without a valid row, for instance after the list was
    // filled again. The window then stays open, and m_chosenFile is left as it was.
    if (index < 0 || index >= static_cast<int>(files.size())) {
        host().messageBox(kSelectFont.in(m_language), kFontProgramTitle, MessageButtons::Ok, MessageIcon::None);
        return;
    }
    m_chosenFile = files[static_cast<std::size_t>(index)];
    endDialog(IDOK);
}

void CFontSelectionDlg::onReadFonts()
{
    auto& v = view();
    // The old rows and table go before the request is sent, so a failed read cannot leave fonts on
    // show that may no longer match the printer. Delete is off for the same reason until
    // showPrinterFonts finds entries.
    v.setItems(kPrinterFonts, {});
    v.setEnabled(kDeleteFont, false);
    m_fonts.clear();
    PrinterFontRead read;
    {
        // The inner block ends the wait cursor before a message box opens.
        WaitCursor wait(host());
        read = readPrinterFonts(m_link, host().clock(), m_emulation);
    }
    // A ZPL printer's memory figures stand once its memory reply came, whatever the list
    // request after it brings.
    if (read.memoryAnswered) {
        // This comes before the status check so that the figures are shown even when the font list
        // then fails. A figure that is absent from the reply counts as 0.
        m_free = read.memory.freeBytes.value_or(0);
        m_used = read.memory.usedBytes.value_or(0);
        showFigures();
    }
    if (read.status != FontRead::Ok) {
        showFontMessage(host(), m_language, fonttext::fontReadMessage(read.status), {}, MessageButtons::Ok,
                        MessageIcon::Error, read.status == FontRead::SendFailed ? sendFailureDetail() : std::string());
        return;
    }
    // A CPCL listing gives its figures only when it ends with the free memory.
    if (m_emulation == EmulationKind::Cpcl && read.memory.freeBytes) {
        m_free = *read.memory.freeBytes;
        m_used = read.memory.usedBytes.value_or(0);
    }
    m_fonts = std::move(read.fonts);
    // Must run before showFigures, because it sets m_fileSize to the size of the first font and
    // leaves writing it to the view to the caller.
    showPrinterFonts();
    showFigures();
    showFontMessage(host(), m_language, fonttext::fontReadMessage(FontRead::Ok));
}

std::string CFontSelectionDlg::sendFailureDetail() const
{
    // Why the link took no command: the transport's cause, or its own words.
    std::string detail = failureDetail(m_link, m_portWhere, m_language);
    // The link may have no cause to report; the general text then keeps the error box from
    // appearing without a reason.
    if (detail.empty()) detail = std::string(kLinkRefused.in(m_language));
    return detail;
}

void CFontSelectionDlg::onDeleteFont()
{
    const int index = view().selection(kPrinterFonts);
    // With no row selected, or a row beyond the table, nothing is sent to the printer.
    if (index < 0 || index >= static_cast<int>(m_fonts.size())) return;
    const PrinterFontEntry entry = m_fonts[static_cast<std::size_t>(index)];
    FontDelete deleted = FontDelete::SendFailed;
    {
        WaitCursor wait(host());
        deleted = deletePrinterFont(m_link, m_emulation, entry);
    }
    if (deleted != FontDelete::Sent) {
        showFontMessage(host(), m_language, fonttext::fontDeleteMessage(deleted), entry.name, MessageButtons::Ok,
                        MessageIcon::Error, deleted == FontDelete::SendFailed ? sendFailureDetail() : std::string());
        return;
    }
    // The figures are worked out here instead of being read again: deleting a 20000-byte font
    // turns 100000 free and 50000 used into 120000 free and 30000 used.
    m_free = saturatingAdd(m_free, entry.size);
    // The smallest int64_t has no positive counterpart, so negating it would overflow. Such a size
    // leaves the used figure unchanged.
    m_used = saturatingAdd(m_used, entry.size == std::numeric_limits<int64_t>::min() ? 0 : -entry.size);
    // Erased after a successful send, so a failed delete keeps the table and the rows as they
    // were.
    m_fonts.erase(m_fonts.begin() + index);
    showPrinterFonts();
    showFigures();
    showFontMessage(host(), m_language, fonttext::fontDeleteMessage(FontDelete::Sent));
}

void CFontSelectionDlg::onPrinterFontSelectionChanged()
{
    const int index = view().selection(kPrinterFonts);
    // An index without a table entry shows 0 instead of reading outside the vector.
    m_fileSize = index >= 0 && index < static_cast<int>(m_fonts.size()) ? m_fonts[static_cast<std::size_t>(index)].size : 0;
    showFigures();
}

void CFontSelectionDlg::showPrinterFonts()
{
    auto& v = view();
    std::vector<std::string> lines;
    lines.reserve(m_fonts.size());
    for (const PrinterFontEntry& f : m_fonts) lines.push_back(printerFontLine(f));
    v.setItems(kPrinterFonts, lines);
    const bool any = !m_fonts.empty();
    if (any) v.setSelection(kPrinterFonts, 0);
    // An empty table turns the button off again, as happens after the last font is deleted.
    v.setEnabled(kDeleteFont, any);
    m_fileSize = any ? m_fonts.front().size : 0;
}

void CFontSelectionDlg::showFigures()
{
    auto& v = view();
    v.setText(kFileSize, std::to_string(m_fileSize));
    v.setText(kFree, std::to_string(m_free));
    v.setText(kUsed, std::to_string(m_used));
}

} // namespace mst::ui
