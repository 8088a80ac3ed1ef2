// The main window's font group: "Open File" chooses a TrueType file (font selection window)
// and its font number and target memory (font number window); "Download" turns the file into
// a font download stream, saves it as a .tfd when asked, and sends it to the printer in chunks
// while the progress bar moves. The font file is read chunk by chunk while it is sent, never
// held in memory.
#include <optional>
#include <string>

#include "core/trace.h"
#include "link/failure_cause.h"
#include "printer/font_check.h"
#include "printer/font_download.h"
#include "printer/font_files.h"
#include "printer/font_texts.h"
#include "ui/font_download_dlg.h"
#include "ui/font_message_box.h"
#include "ui/font_selection_dlg.h"
#include "ui/information_dlg.h"
#include "ui/main_dlg.h"
#include "ui/wait_cursor.h"

namespace mst::ui {

namespace {

using C = CR27SerialSetDlg;

// The save-file dialog's filter: the description and its patterns (*.tfd and *.doc).
constexpr Text kTfdFilter{"Font File(*.tfd) (*.tfd *.doc)", "폰트 파일(*.tfd) (*.tfd *.doc)"};

// A font file that cannot be taken. A file outside the size limits gets the size question
// (its answer changes nothing); a missing or unreadable one says so with its path, where the
// size message would send the operator looking at the wrong thing.
void reportFontFile(Host& host, UiLanguage language, FontFileStatus status, const std::string& path)
{
    const std::optional<fonttext::FontMessage> message = fonttext::fontFileMessage(status);
    if (!message) return;
    const bool size = status == FontFileStatus::TooSmall || status == FontFileStatus::TooLarge;
    showFontMessage(host, language, *message, path, size ? MessageButtons::YesNo : MessageButtons::Ok,
                    size ? MessageIcon::Question : MessageIcon::Error);
}

} // namespace

void CR27SerialSetDlg::onOpenFile()
{
    CFontSelectionDlg selection(host(), activeLink(), m_emulation, m_language);
    selection.setPortWhere(m_portWhere);
    if (host().runModal(selection, this) != IDOK) {
        view().setEnabled(kDownload, false);
        return;
    }
    m_fontIdDlg.setAskedBefore(m_fontSelection.askedBefore);
    const int answer = host().runModal(m_fontIdDlg, this);
    m_fontSelection.askedBefore = true;
    // Cancelled: a font chosen before stays ready to download.
    if (answer != IDOK) return;
    view().setEnabled(kDownload, true);
    m_fontSelection.fontPath = selection.folder() + selection.chosenFile();
    m_fontSelection.fileName = selection.chosenFile();
    m_fontSelection.fontNumber = m_fontIdDlg.fontNumber();
    m_fontSelection.toFlash = m_fontIdDlg.toFlash();
}

void CR27SerialSetDlg::onDownload()
{
    auto& v = view();
    const UiLanguage lang = m_language;
    const FontSelection& font = m_fontSelection;

    // Cancelling the save dialog downloads without writing a .tfd.
    std::optional<std::string> tfdPath;
    if (const auto chosen = host().saveFileDialog("", "", kTfdFilter.in(lang)); chosen && !chosen->empty())
        tfdPath = tfdFileName(*chosen);

    FontFileOpen opened =
        openFontFile(font.fontPath, font.fontNumber, font.toFlash ? FontTarget::Flash : FontTarget::Ram);
    if (opened.status != FontFileStatus::Ok) {
        trace::line("fonts: " + font.fontPath + " cannot be downloaded: " + opened.detail);
        reportFontFile(host(), lang, opened.status, font.fontPath);
        return;
    }
    FontFileStream& stream = *opened.stream;

    bool tfdWritten = false;
    if (tfdPath) {
        const FontFileWrite written = writeFontStreamFile(stream, *tfdPath);
        tfdWritten = written.status == FontFileStatus::Ok;
        if (!tfdWritten) {
            // The download still goes ahead, from the font file itself: a .tfd of that name
            // from before (left unchanged by the failed write) must not be sent in its place.
            trace::line("fonts: " + written.detail);
            reportFontFile(host(), lang, FontFileStatus::WriteFailed, *tfdPath);
        }
    }

    if (host().messageBox(fonttext::kDownloadQuestion.in(lang), fonttext::kDownloadTitle.in(lang),
                          MessageButtons::YesNo, MessageIcon::Question) != Answer::Yes)
        return; // a .tfd written above stays on disk

    enableAll({kOpenFile, kDownload}, false);
    v.setProgressRange(kFontProgress, 0, 100);
    v.setProgress(kFontProgress, 0);
    v.setVisible(kFontProgress, true);
    v.repaint();

    // Every way out hides the progress bar at 0 and, once the operator has read the last
    // box, leaves "Open File" ready for the next font and "Download" waiting for it.
    auto hideProgress = [&] {
        v.setVisible(kFontProgress, false);
        v.setProgress(kFontProgress, 0);
        v.repaint();
    };
    auto readyForNextFont = [&] {
        v.setEnabled(kOpenFile, true);
        v.setEnabled(kDownload, false);
    };

    // What is sent is what the .tfd holds, read back from the disk.
    std::optional<FontFileStream> tfd;
    if (tfdWritten) {
        FontFileOpen reread = openTfdFile(*tfdPath);
        if (reread.status != FontFileStatus::Ok) {
            trace::line("fonts: " + *tfdPath + " cannot be read back: " + reread.detail);
            hideProgress();
            // Sending zeros for bytes that could not be read would store a broken font: stop.
            const fonttext::FontMessage message =
                reread.status == FontFileStatus::NotFound
                    ? fonttext::FontMessage{fonttext::kFileNotExist, fonttext::kErrorTitle}
                    : fonttext::FontMessage{fonttext::kReadFileSizeError, fonttext::kUpperErrorTitle};
            showFontMessage(host(), lang, message, *tfdPath, MessageButtons::Ok, MessageIcon::Error);
            readyForNextFont();
            return;
        }
        tfd = std::move(reread.stream);
    }
    FontStreamSource& source = tfd ? static_cast<FontStreamSource&>(*tfd) : stream;

    const FontFileStream& sending = tfd ? *tfd : stream;
    const SentFont sentFont{sending.fontNumber(), sending.target(), sending.fontName(), sending.fontSize()};

    // The progress window sends the stream while it takes input: its Cancel, the Escape key
    // and its close box ask, and a yes stops the download before the next chunk.
    FontSendResult sent;
    {
        int shown = 0;
        CFontDownloadDlg progress(host(), activeLink(), source, sentFont.name, lang, [&](int percent) {
            if (percent == shown) return;
            shown = percent;
            v.setProgress(kFontProgress, percent);
            v.repaint();
        });
        host().runModal(progress, this);
        sent = progress.sent();
    }

    if (sent.status == FontSend::Stopped) {
        trace::line("fonts: download stopped by the operator after " + std::to_string(sent.sentBytes) + " of " +
                    std::to_string(source.size()) + " bytes");
        hideProgress();
        // Stopped before the first chunk: the printer received nothing and holds nothing.
        if (sent.sentBytes > 0)
            host().messageBox(fonttext::kDownloadStopped.in(lang), fonttext::kDownloadTitle.in(lang),
                              MessageButtons::Ok, MessageIcon::Warning);
        readyForNextFont();
        return;
    }
    if (const auto failure = fonttext::fontSendMessage(sent.status)) {
        // A printer that went away part of the way holds an incomplete font; the operator is
        // told why and can download again once it is back.
        trace::line("fonts: download stopped after " + std::to_string(sent.sentBytes) + " of " +
                    std::to_string(source.size()) + " bytes: " + activeLink().lastError());
        hideProgress();
        std::string detail = lostPrinterDetail();
        if (detail.empty() && sent.status == FontSend::LinkFailed) detail = failureDetail(activeLink(), m_portWhere, lang);
        host().messageBox(fillText(failure->text.in(lang), {}),
                          failure->title.en.empty() ? kFontProgramTitle : failure->title.in(lang), MessageButtons::Ok,
                          MessageIcon::Error, detail);
        readyForNextFont();
        return;
    }
    v.setProgress(kFontProgress, 100);
    v.repaint();

    // The printer answers no download: its font list says whether it stored what was sent
    // (one switched off or unplugged on the way lost the start of the stream).
    FontCheckResult check;
    {
        WaitCursor wait(host());
        check = checkSentFont(activeLink(), host().clock(), m_emulation, sentFont);
    }
    hideProgress();
    if (check.status == FontCheck::NotStored || check.status == FontCheck::ReadFailed) {
        trace::line("fonts: " + fontCheckDetail(check, sentFont, UiLanguage::English));
        const fonttext::FontMessage message =
            check.status == FontCheck::NotStored ? fonttext::FontMessage{fonttext::kFontNotStored, fonttext::kDownloadTitle}
                                                 : fonttext::fontReadMessage(check.read);
        host().messageBox(fillText(message.text.in(lang), {sentFont.name}),
                          message.title.en.empty() ? kFontProgramTitle : message.title.in(lang), MessageButtons::Ok,
                          MessageIcon::Error, fontCheckDetail(check, sentFont, lang));
        readyForNextFont();
        return;
    }
    CInformationDlg info(host(), lang);
    info.setKind(CInformationDlg::FontDownload);
    host().runModal(info, this);
    readyForNextFont();
}

} // namespace mst::ui
