/*
 * Shows how long a wait has lasted and its limit, as a text the waiting code refreshes through
 * showWaited. The window has no timer or button of its own, so the count moves only when that call
 * is made.
 */
#include "ui/usb_wait_dlg.h"

#include <string>

namespace mst::ui {

namespace {
constexpr Text kWaiting{"Waiting for the printer to be plugged in again... %s s of %s s",
                        "프린터가 다시 연결되기를 기다리는 중입니다... %s초 / %s초"};
} // namespace

const DialogTemplate& CUsbWaitDlg::resource()
{
    using K = ControlKind;
    static const DialogTemplate kTemplate{
        162,
        {"USB Printer", "USB 프린터"},
        420,
        80,
        0,
        {
            {kMessage, K::Label, {"", ""}, 0, StyleMultiLine | StyleCentre, {16, 16, 388, 48}},
        }};
    return kTemplate;
}

CUsbWaitDlg::CUsbWaitDlg(Host& host, UiLanguage language) : Dialog(host, resource()), m_language(language) {}

void CUsbWaitDlg::onInit()
{
    applyTemplateTexts(m_language);
    showWaited(0, 0);
}

void CUsbWaitDlg::showWaited(uint64_t waitedMs, uint64_t limitMs)
{
    // A call before the window is attached has no controls to write to and is dropped.
    if (!isAttached()) return;
    // Whole seconds, rounded down: 2999 ms shows as 2.
    view().setText(kMessage,
                   fillText(kWaiting.in(m_language), {std::to_string(waitedMs / 1000), std::to_string(limitMs / 1000)}));
    view().repaint();
}

} // namespace mst::ui
