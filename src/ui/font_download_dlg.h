#pragma once
// The font download's progress window: it sends the stream one chunk at a time while it keeps
// taking input, so that the operator can stop a download that would take half an hour on a
// slow serial line. "Cancel", the Escape key and the close box all ask first (a stopped
// download leaves the printer holding an incomplete font); a yes stops before the next chunk.
#include <functional>
#include <optional>
#include <string>

#include "core/text.h"
#include "link/printer_link.h"
#include "printer/font_download.h"
#include "ui/dialog.h"

namespace mst::ui {

class CFontDownloadDlg final : public Dialog {
public:
    static constexpr int kMessage = 1175;
    static constexpr int kProgress = 1176;
    static constexpr int kCancel = IDCANCEL;
    // One chunk per tick, at every pass of the event loop.
    static constexpr int kSendTimer = 1;
    // The window's results besides IDOK (every chunk sent) and IDCANCEL (stopped by the operator).
    static constexpr int kFailed = 3;

    // `progress` (when set) hears the percentage after each chunk, for the main window's bar.
    CFontDownloadDlg(Host& host, PrinterLink& link, FontStreamSource& source, std::string fontName,
                     UiLanguage language, std::function<void(int percent)> progress = {});

    static const DialogTemplate& resource();

    // What went out; Stopped when the window ended before the stream did.
    FontSendResult sent() const;

    void onTimer(int timerId) override;
    // "Cancel", Escape and the close box: the question first.
    void onCancel() override;
    // Enter ends nothing: the window ends when the stream does or the operator stops it.
    void onOk() override {}

protected:
    void onInit() override;
    bool handle(int, Event) override { return false; }

private:
    void stop();
    void showProgress(int percent);

    FontStreamSender m_sender;
    std::string m_fontName;
    UiLanguage m_language;
    std::function<void(int)> m_progress;
    bool m_asking = false;
};

} // namespace mst::ui
