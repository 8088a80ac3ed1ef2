#pragma once
// The notice shown while a write waits for an unplugged USB printer to come back: the
// operator sees in words what the program waits for and for how long, instead of a busy
// cursor alone. The main window shows it without blocking and ends it when the wait is over.
#include <cstdint>

#include "core/text.h"
#include "ui/dialog.h"

namespace mst::ui {

class CUsbWaitDlg final : public Dialog {
public:
    static constexpr int kMessage = 1177;

    explicit CUsbWaitDlg(Host& host, UiLanguage language = processUiLanguage());
    static const DialogTemplate& resource();

    // Shows the seconds waited so far out of the most the wait takes.
    void showWaited(uint64_t waitedMs, uint64_t limitMs);

    // The notice cannot be dismissed: the wait ends it.
    void onCancel() override {}
    void onOk() override {}

protected:
    void onInit() override;
    bool handle(int, Event) override { return false; }

private:
    UiLanguage m_language;
};

} // namespace mst::ui
