/*
 * Sends a font to the printer from a timer, one step per tick, so the window can show progress and
 * take input in between. onInit starts the timer, and onTimer drives the sender until it has no
 * more to do, then ends the window with IDOK or kFailed. onCancel pauses the timer around its
 * question and either resumes it or stops the sender. Afterwards sent tells the caller how far the
 * stream got.
 */
#include "ui/font_download_dlg.h"

#include "printer/font_texts.h"
#include "ui/text_format.h"

namespace mst::ui {

namespace {
constexpr Text kCancelText{"Cancel", "취소"};
} // namespace

const DialogTemplate& CFontDownloadDlg::resource()
{
    using K = ControlKind;
    static const DialogTemplate kTemplate{
        161,
        {"Download Font", "폰트 다운로드"},
        380,
        150,
        0,
        {
            {kMessage, K::Label, {"", ""}, 0, StyleMultiLine, {16, 12, 348, 40}},
            {kProgress, K::Progress, {"", ""}, 0, StyleNone, {16, 58, 348, 18}},
            {kCancel, K::Button, {"Cancel", "취소"}, 132, StyleNone, {130, 90, 120, 48}},
        }};
    return kTemplate;
}

CFontDownloadDlg::CFontDownloadDlg(Host& host, PrinterLink& link, FontStreamSource& source, std::string fontName,
                                   UiLanguage language, std::function<void(int)> progress)
    : Dialog(host, resource()),
      m_sender(link, host.clock(), source, [this](int percent) { showProgress(percent); }),
      m_fontName(std::move(fontName)),
      m_language(language),
      m_progress(std::move(progress))
{
}


void CFontDownloadDlg::onInit()
{
    auto& v = view();
    applyTemplateTexts(m_language);
    v.setText(kCancel, std::string(kCancelText.in(m_language)));
    v.setIcon(kCancel, 132);
    v.setText(kMessage, fillText(fonttext::kSendingFont.in(m_language), {m_fontName}));
    v.setProgressRange(kProgress, 0, 100);
    v.setProgress(kProgress, 0);
    // Started last, so the message and the bar are ready before the first tick.
    host().startTimer(*this, kSendTimer, 0);
}

void CFontDownloadDlg::showProgress(int percent)
{
    // view() terminates the program when no view is attached, hence the test. The outside listener
    // hears the percentage either way.
    if (isAttached()) view().setProgress(kProgress, percent);
    if (m_progress) m_progress(percent);
}

void CFontDownloadDlg::onTimer(int timerId)
{
    // A tick that still arrives while the question is open or after the end must not send a chunk.
    if (timerId != kSendTimer || m_asking || hasEnded()) return;
    if (m_sender.sendNext()) return;
    host().stopTimer(*this, kSendTimer);
    // sendNext returning false says that the stream is over, not that it succeeded; the status
    // tells which.
    endDialog(m_sender.result().status == FontSend::Sent ? IDOK : kFailed);
}

void CFontDownloadDlg::stop()
{
    host().stopTimer(*this, kSendTimer);
    m_sender.stop();
    endDialog(IDCANCEL);
}

void CFontDownloadDlg::onCancel()
{
    if (hasEnded() || m_asking) return;
    // Nothing goes out while the operator is asked (and the timer does not spin meanwhile).
    m_asking = true;
    host().stopTimer(*this, kSendTimer);
    const Answer answer = host().messageBox(fonttext::kStopDownloadQuestion.in(m_language),
                                            fonttext::kDownloadTitle.in(m_language), MessageButtons::YesNo,
                                            MessageIcon::Question);
    m_asking = false;
    // The window may have been ended while the question was open. Its result then stands, and the
    // timer must not start again.
    if (hasEnded()) return;
    if (answer == Answer::Yes) stop();
    else host().startTimer(*this, kSendTimer, 0);
}

FontSendResult CFontDownloadDlg::sent() const
{
    // A local copy, so the status set below leaves the sender's own result as it was.
    FontSendResult result = m_sender.result();
    // Ended from outside before the stream did (the window was taken down): nothing more
    // went out after the chunks counted.
    if (!m_sender.ended()) result.status = FontSend::Stopped;
    return result;
}

} // namespace mst::ui
