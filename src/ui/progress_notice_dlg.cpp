/*
 * Runs one window that is either a finished message or a progress display that turns into its own
 * result. onInit picks the texts by purpose, so setPurpose has to come before the window opens.
 * For a search or a printer save a timer then polls the shared status, which other code fills in,
 * and the tick handlers swap the text, stop the timer and bring up the OK button. The wait cursor
 * is switched on at the start and taken away by the result or by closing the window.
 */
#include "ui/progress_notice_dlg.h"

#include <string>

#include "netcfg/net_texts.h"
#include "netcfg/network_session.h"

namespace mst::ui {

namespace {
constexpr Text kOk{"OK", "확인"};

struct PurposeTexts {
    NoticePurpose purpose;
    Text message;
    Text caption;
};
constexpr PurposeTexts kPurposes[] = {
    {NoticePurpose::Search, {"Now searching printers...", "빈타테크 프린터를 검색 중입니다..."},
     {"Wi-Fi Printer Searching...", "빈타테크 Wi-Fi 프린터 검색 중..."}},
    {NoticePurpose::Save, {"Now saving....", "프린터에 설정 값을 저장 중입니다..."},
     {"Printer Saving...", "빈타테크 Wi-Fi 프린터 저장 중..."}},
    {NoticePurpose::ModuleSaved, {"Save Completed !!!", "프린터에 저장이 완료되었습니다."},
     {"Printer Settings Saved", "빈타테크 Wi-Fi 프린터 정보 저장"}},
    {NoticePurpose::WifiRead, {"Read Completed !!!", "프린터에서 읽어오기가 완료되었습니다."},
     {"Read Wi-Fi information", "빈타테크 Wi-Fi 프린터 정보 읽어오기"}},
    {NoticePurpose::WifiSaved, {"Save Completed !!!", "프린터에 저장이 완료되었습니다."},
     {"Save Wi-Fi information", "빈타테크 Wi-Fi 정보 저장"}},
    {NoticePurpose::WifiSaving, {"Now Saving......", "프린터에 저장 중입니다......"},
     {"Now Saving printer settings...", "빈타테크 Wi-Fi 정보 저장 중..."}},
    {NoticePurpose::AdvancedOptionsSaved, {"Save Completed !!!", "프린터에 저장이 완료되었습니다."},
     {"Save Advanced options settings", "빈타테크 고급 옵션 정보 저장"}},
};

// The results are the network operations' own texts (`mst net` reports them too).
using netcfg::kSearchSettleMs;
using netcfg::texts::kNothingFound;
using netcfg::texts::kNothingFoundCaption;
using netcfg::texts::kSaved;
using netcfg::texts::kSavedCaption;
using netcfg::texts::kSaveError;
using netcfg::texts::kSaveErrorCaption;
using netcfg::texts::kSearchDone;
using netcfg::texts::kSearchDoneCaption;

// A printer save waits this many ticks for its confirmation.
constexpr int kSaveTicks = 6;
} // namespace

const DialogTemplate& CProgressNoticeDlg::resource()
{
    static const DialogTemplate kTemplate{
        106,
        {"", ""},
        460,
        160,
        0,
        {
            {kMessage, ControlKind::Label, {"", ""}, 0, StyleCentre | StyleMultiLine, {16, 20, 428, 60}},
            {IDOK, ControlKind::Button, {"OK", ""}, 145, StyleDefault, {170, 96, 120, 44}},
        }};
    return kTemplate;
}

// resource() is static, so it can be called here before the object's own members exist.
CProgressNoticeDlg::CProgressNoticeDlg(Host& host, SharedStatus& status, UiLanguage language)
    : Dialog(host, resource()), m_status(status), m_language(language)
{
}

bool CProgressNoticeDlg::handle(int, Event)
{
    return false; // OK and the close box end the window (the defaults)
}

void CProgressNoticeDlg::show(const Text& message, const Text& caption)
{
    view().setText(kMessage, std::string(message.in(m_language)));
    view().setCaption(std::string(caption.in(m_language)));
}

void CProgressNoticeDlg::showOk()
{
    view().setText(IDOK, std::string(kOk.in(m_language)));
    view().setVisible(IDOK, true);
}

void CProgressNoticeDlg::onInit()
{
    auto& v = view();
    v.setIcon(IDOK, 145);
    v.setFocus(IDOK);
    m_ticks = 0;
    m_resultShown = false;

    for (const auto& p : kPurposes) {
        if (p.purpose != m_purpose) continue;
        show(p.message, p.caption);
        // These two have no result yet, so OK stays hidden until a tick handler calls showOk; the
        // other purposes open with their final text.
        if (m_purpose == NoticePurpose::Search || m_purpose == NoticePurpose::Save) {
            v.setVisible(IDOK, false);
            host().startTimer(*this, kTimer, kTimerPeriodMs);
            if (m_purpose == NoticePurpose::Search) v.repaint();
        } else {
            showOk();
        }
    }
    // Set for the plain notices too; onOk and onCancel both clear it, so an override that skips
    // them would leave it on.
    host().setWaitCursor(true);
}

void CProgressNoticeDlg::onOk()
{
    host().setWaitCursor(false);
    endDialog(IDOK);
}

void CProgressNoticeDlg::onCancel()
{
    host().setWaitCursor(false);
    endDialog(IDCANCEL);
}

void CProgressNoticeDlg::onTimer(int timerId)
{
    // A tick can still arrive after the window has ended; it must not change the texts or end the
    // window twice.
    if (timerId != kTimer || hasEnded()) return;
    if (m_purpose == NoticePurpose::Search) searchTick();
    else if (m_purpose == NoticePurpose::Save) saveTick();
}

void CProgressNoticeDlg::searchTick()
{
    const uint64_t now = host().clock().nowMs();
    // Both conditions must hold: the search is marked done, and more than the settle time has
    // passed since it started, which leaves late answers time to be listed.
    if (m_status.searchDone() != 0 && m_status.msSinceSearchStart(now) > kSearchSettleMs) {
        show(kSearchDone, kSearchDoneCaption);
        host().stopTimer(*this, kTimer);
        host().setWaitCursor(false);
        const int32_t total = m_status.listedCount();
        m_status.set(SharedStatus::FoundTotal, total);
        const std::optional<std::string> note = m_completionNote ? m_completionNote() : std::nullopt;
        if (note) {
            view().setText(kMessage, std::string(kSearchDone.in(m_language)) + "\n" + *note);
            showOk();
            return;
        }
        // With printers listed and no note there is nothing to read, so the window closes itself
        // as if OK had been pressed.
        if (total > 0) {
            onOk();
            return;
        }
        show(kNothingFound, kNothingFoundCaption);
        showOk();
        return;
    }
    host().setWaitCursor(true);
    view().repaint();
}

void CProgressNoticeDlg::saveTick()
{
    if (m_status.saveResult() != 0) {
        show(kSaved, kSavedCaption);
        host().stopTimer(*this, kTimer);
        host().setWaitCursor(false);
        showOk();
        m_resultShown = true;
    } else {
        host().setWaitCursor(true);
    }
    // The count goes up after the result check, so a confirmation seen on the seventh tick still
    // wins: m_resultShown is then already true. Without one, ticks 1 to 6 keep waiting and tick 7,
    // about seven seconds in, shows the error.
    ++m_ticks;
    if (m_ticks > kSaveTicks && !m_resultShown) {
        show(kSaveError, kSaveErrorCaption);
        showOk();
        host().stopTimer(*this, kTimer);
        host().setWaitCursor(false);
        m_resultShown = true;
    }
}

} // namespace mst::ui
