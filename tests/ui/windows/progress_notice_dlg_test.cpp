// The progress window: its plain notices, and the search and save outcomes it reads from the
// shared status at its one-second ticks.
#include <gtest/gtest.h>

#include "ui/progress_notice_dlg.h"
#include "support/scripted_host.h"

namespace mst::ui {
namespace {

// Drives the progress window through its plain notices and through its two waiting purposes,
// search and save. Tests stand in for the search and save code by writing results into the shared
// status, then advance the manual clock so that the dialog's timer reads them at its next tick.
// Search windows are opened modeless and owned by the host, while the other notices run modally
// with a queued driver that checks them from inside. What is verified is the tick at which a
// window closes or changes its text, and that the timer and wait cursor stop with the outcome.
class ProgressNoticeTest : public testing::Test {
protected:
    ManualClock clock;
    ScriptedHost host{clock};
    std::unique_ptr<SharedStatus> status = SharedStatus::processPrivate();

    // Opens a search notice modeless, as the search does, and returns its view.
    std::pair<Dialog*, MemoryDialogView*> openSearch(UiLanguage language)
    {
        auto dlg = std::make_unique<CProgressNoticeDlg>(host, *status, language);
        dlg->setPurpose(NoticePurpose::Search);
        // Ownership moves to the host here, so the returned pointer is good only as long as the
        // host keeps the dialog.
        Dialog* d = host.showModeless(std::move(dlg), nullptr);
        // The view belongs to the host's window record, which lets tests ask closed() even after
        // the dialog has left openModeless().
        return {d, host.windows.back().view.get()};
    }
    // The search handler finishing: counts, done flag and the time taken again.
    void finishSearch(int printers, int modules)
    {
        status->set(SharedStatus::PrinterCount, printers);
        status->set(SharedStatus::ModuleCount, modules);
        status->markSearchStart(clock.nowMs());
        // Set last, so that whoever sees the flag finds the counts and the time already in place.
        status->set(SharedStatus::SearchDone, 1);
    }
};

TEST_F(ProgressNoticeTest, SearchThatFoundAModuleClosesAtFirstTickPastSettleTime)
{
    auto [dlg, view] = openSearch(UiLanguage::English);
    EXPECT_EQ(view->text(CProgressNoticeDlg::kMessage), "Now searching printers...");
    EXPECT_EQ(view->caption(), "Wi-Fi Printer Searching...");
    // OK stays hidden while the search runs; it appears only when there is a result to
    // acknowledge.
    EXPECT_FALSE(view->isVisible(IDOK));
    EXPECT_TRUE(host.waitCursor);
    EXPECT_GE(view->repaints(), 1); // repainted at once

    host.advance(200);
    finishSearch(0, 1);
    host.advance(800); // tick at 1000: only 800 ms since the handler ended
    // The result is already there, but 800 ms is short of the settle time of more than 1500 ms, so
    // this tick must leave the window open.
    EXPECT_EQ(host.openModeless().size(), 1u);
    EXPECT_FALSE(view->closed());
    host.advance(1000); // tick at 2000: 1800 ms
    EXPECT_TRUE(view->closed());
    EXPECT_EQ(view->closeResult(), IDOK);
    // A successful search needs no click: the dialog ends itself and the host lets it go.
    EXPECT_TRUE(host.openModeless().empty());
    EXPECT_EQ(status->foundTotal(), 1);
    EXPECT_FALSE(host.waitCursor);
    (void)dlg;
}

TEST_F(ProgressNoticeTest, SearchThatFoundNothingStaysOpenWithFirewallMessage)
{
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        SCOPED_TRACE(lang == UiLanguage::Korean ? "Korean" : "English");
        // The previous language left the flag set; without this reset the second window would open
        // on a search that is already done.
        status->set(SharedStatus::SearchDone, 0);
        auto [dlg, view] = openSearch(lang);
        finishSearch(0, 0);
        // The first tick is still within the settle time, so the result appears at the second.
        host.advance(2000); // tick 1: 1000 ms since the handler ended, tick 2: 2000 ms
        ASSERT_FALSE(view->closed());
        const bool ko = lang == UiLanguage::Korean;
        EXPECT_EQ(view->text(CProgressNoticeDlg::kMessage),
                  ko ? "빈타테크 프린터를 찾을 수가 없습니다.\n방화벽이 설정되어 있는 지 확인 바랍니다..."
                     : "Cannot search the Wi-Fi printer.\nPlease check the firewall...");
        EXPECT_EQ(view->caption(), ko ? "빈타테크 Wi-Fi 프린터 검색 결과..." : "Wi-Fi Printer Searching Results...");
        EXPECT_TRUE(view->isVisible(IDOK));
        EXPECT_EQ(view->text(IDOK), ko ? "확인" : "OK");
        EXPECT_EQ(status->foundTotal(), 0);
        // The timer stops as soon as the result is shown, although the window is still open.
        EXPECT_FALSE(host.timerRunning(*dlg, CProgressNoticeDlg::kTimer));
        EXPECT_FALSE(host.waitCursor);
        EXPECT_TRUE(view->click(IDOK));
        // Moves no time; it gives the host a turn to drop the ended window before the list is
        // checked.
        host.advance(0);
        EXPECT_TRUE(host.openModeless().empty());
    }
}

// In the wrap case the handler ends 1100 ms before the 32-bit limit. Tick 1 comes 900 ms later,
// still too early; tick 2 comes 1900 ms later, past the wrap. Only a difference that survives the
// wrap gives 1900 there and closes the window at tick 2.
TEST_F(ProgressNoticeTest, SearchSettleTimeIsStrictlyMoreThan1500MsAndSurvivesTickWrap)
{
    struct Case {
        uint64_t start;     // virtual clock when the window opens
        uint64_t doneAfter; // ms after opening that the handler ends
        int closesAtTick;
    };
    // Ticks fall at 1000, 2000, 3000 ... after opening.
    const Case cases[] = {
        {1'000'000, 500, 3},            // 1500 ms at tick 2 is not more than 1500
        {1'000'000, 499, 2},            // 1501 ms at tick 2
        {0xFFFF'FFFFull - 1200, 100, 2}, // the 32-bit tick wraps between start and tick
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // Each case needs its own starting time, so it gets its own clock, host and status instead
        // of the fixture's.
        ManualClock clk(c.start);
        ScriptedHost h(clk);
        auto st = SharedStatus::processPrivate();
        auto owned = std::make_unique<CProgressNoticeDlg>(h, *st, UiLanguage::English);
        owned->setPurpose(NoticePurpose::Search);
        h.showModeless(std::move(owned), nullptr);
        auto view = h.windows.back().view;
        h.advance(c.doneAfter);
        st->set(SharedStatus::ModuleCount, 1);
        st->markSearchStart(clk.nowMs());
        st->set(SharedStatus::SearchDone, 1);
        // Stays 0 if no tick closes the window, which matches no expected value and so fails the
        // case.
        int closedAt = 0;
        for (int tick = 1; tick <= 5 && !closedAt; ++tick) {
            // Advances to an absolute tick time, because the handler's end already used part of
            // the first second: with doneAfter 500 the first step is 500 ms, and later ones are
            // 1000.
            h.advance(c.start + static_cast<uint64_t>(tick) * 1000 - clk.nowMs());
            if (view->closed()) closedAt = tick;
        }
        EXPECT_EQ(closedAt, c.closesAtTick);
    }
}

TEST_F(ProgressNoticeTest, CountsLeftByAnotherInstanceNeverOverflow)
{
    // Another running instance (or any process of the user) may leave any numbers in the
    // shared counts: a negative count is none, and the total stops at the largest value.
    struct Case {
        // The rows cover a sum one past the limit, both counts at the limit, a negative count
        // beside a real one (INT32_MIN and 3 give 3), and a negative count alone, which counts as
        // nothing found.
        int32_t printers, modules;
        bool found;
        int32_t total;
    } cases[] = {
        {INT32_MAX, 1, true, INT32_MAX},
        {INT32_MAX, INT32_MAX, true, INT32_MAX},
        {INT32_MIN, 3, true, 3},
        {-5, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.printers) + " printers, " + std::to_string(c.modules) + " modules");
        status->set(SharedStatus::SearchDone, 0);
        auto [dlg, view] = openSearch(UiLanguage::English);
        finishSearch(c.printers, c.modules);
        // The handler ended at the moment of opening, so tick 2 sees 2000 ms and the outcome is
        // settled in every row.
        host.advance(2000);
        EXPECT_EQ(view->closed(), c.found);
        EXPECT_EQ(status->foundTotal(), c.total);
        // Only the row that found nothing leaves its window open; it is closed here so that the
        // next row starts with none.
        if (!view->closed()) {
            EXPECT_TRUE(view->click(IDOK));
            host.advance(0);
        }
        EXPECT_TRUE(host.openModeless().empty());
        (void)dlg;
    }
}

TEST_F(ProgressNoticeTest, SaveConfirmedAtThirdTickNeverShowsError)
{
    CProgressNoticeDlg dlg(host, *status, UiLanguage::English);
    dlg.setPurpose(NoticePurpose::Save);
    // The driver runs inside runModal and moves the clock itself, so the dialog's ticks happen
    // while its window is open.
    host.modalDrivers.push_back([&](Dialog&, MemoryDialogView& v) {
        EXPECT_EQ(v.text(CProgressNoticeDlg::kMessage), "Now saving....");
        EXPECT_EQ(v.caption(), "Printer Saving...");
        EXPECT_FALSE(v.isVisible(IDOK));
        // Two ticks without a result change nothing.
        host.advance(2000);
        EXPECT_EQ(v.text(CProgressNoticeDlg::kMessage), "Now saving....");
        EXPECT_TRUE(host.waitCursor);
        status->set(SharedStatus::SaveResult, 1); // the printer's reply arrives between ticks
        // The reply is noticed only at a tick, here the third.
        host.advance(1000);
        EXPECT_EQ(v.text(CProgressNoticeDlg::kMessage), "Save Completed !!!");
        EXPECT_EQ(v.caption(), "Printer Settings Saved");
        EXPECT_TRUE(v.isVisible(IDOK));
        EXPECT_FALSE(host.waitCursor);
        host.advance(10'000);
        EXPECT_EQ(v.text(CProgressNoticeDlg::kMessage), "Save Completed !!!");
        // Ten more seconds added no ticks, so the timer stopped once the save was confirmed.
        EXPECT_EQ(dlg.ticks(), 3);
        EXPECT_TRUE(v.click(IDOK));
    });
    EXPECT_EQ(host.runModal(dlg, nullptr), IDOK);
}

TEST_F(ProgressNoticeTest, SaveWithoutConfirmationFailsAtSeventhTick)
{
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        SCOPED_TRACE(lang == UiLanguage::Korean ? "Korean" : "English");
        const bool ko = lang == UiLanguage::Korean;
        // The pass before ends with a late confirmation of 1 in the status; left there, the next
        // window would report success at its first tick.
        status->set(SharedStatus::SaveResult, 0);
        CProgressNoticeDlg dlg(host, *status, lang);
        dlg.setPurpose(NoticePurpose::Save);
        host.modalDrivers.push_back([&](Dialog&, MemoryDialogView& v) {
            // Six ticks without a confirmation still count as waiting; the seventh, below, turns
            // the wait into an error.
            host.advance(6000);
            EXPECT_EQ(v.text(CProgressNoticeDlg::kMessage), ko ? "프린터에 설정 값을 저장 중입니다..." : "Now saving....");
            EXPECT_FALSE(v.isVisible(IDOK));
            host.advance(1000);
            EXPECT_EQ(v.text(CProgressNoticeDlg::kMessage), ko ? "프린터에 저장 시 에러가 발생했습니다." : "Save Error !!!");
            EXPECT_EQ(v.caption(), ko ? "빈타테크 Wi-Fi 프린터 저장 결과" : "Save Result");
            EXPECT_TRUE(v.isVisible(IDOK));
            EXPECT_EQ(v.text(IDOK), ko ? "확인" : "OK");
            EXPECT_FALSE(host.timerRunning(dlg, CProgressNoticeDlg::kTimer));
            EXPECT_FALSE(host.waitCursor);
            // A late confirmation no longer changes the result.
            status->set(SharedStatus::SaveResult, 1);
            host.advance(5000);
            // Still 7 after five more seconds: the late confirmation was never read because no
            // tick followed the error.
            EXPECT_EQ(dlg.ticks(), 7);
            EXPECT_TRUE(v.click(IDOK));
        });
        EXPECT_EQ(host.runModal(dlg, nullptr), IDOK);
    }
}

TEST_F(ProgressNoticeTest, PlainNoticesShowOkAndRunNoTimer)
{
    struct Case {
        NoticePurpose purpose;
        UiLanguage lang;
        const char* message;
        const char* caption;
        const char* ok;
    };
    const Case cases[] = {
        {NoticePurpose::ModuleSaved, UiLanguage::English, "Save Completed !!!", "Printer Settings Saved", "OK"},
        {NoticePurpose::WifiRead, UiLanguage::English, "Read Completed !!!", "Read Wi-Fi information", "OK"},
        {NoticePurpose::WifiSaved, UiLanguage::English, "Save Completed !!!", "Save Wi-Fi information", "OK"},
        {NoticePurpose::WifiSaving, UiLanguage::English, "Now Saving......", "Now Saving printer settings...", "OK"},
        {NoticePurpose::AdvancedOptionsSaved, UiLanguage::English, "Save Completed !!!",
         "Save Advanced options settings", "OK"},
        {NoticePurpose::ModuleSaved, UiLanguage::Korean, "프린터에 저장이 완료되었습니다.", "빈타테크 Wi-Fi 프린터 정보 저장",
         "확인"},
        {NoticePurpose::WifiRead, UiLanguage::Korean, "프린터에서 읽어오기가 완료되었습니다.",
         "빈타테크 Wi-Fi 프린터 정보 읽어오기", "확인"},
        {NoticePurpose::WifiSaved, UiLanguage::Korean, "프린터에 저장이 완료되었습니다.", "빈타테크 Wi-Fi 정보 저장", "확인"},
        {NoticePurpose::WifiSaving, UiLanguage::Korean, "프린터에 저장 중입니다......", "빈타테크 Wi-Fi 정보 저장 중...",
         "확인"},
        {NoticePurpose::AdvancedOptionsSaved, UiLanguage::Korean, "프린터에 저장이 완료되었습니다.",
         "빈타테크 고급 옵션 정보 저장", "확인"},
    };
    for (const auto& c : cases) {
        // Several rows share the same message, so the caption is what tells a failing row apart.
        SCOPED_TRACE(c.caption);
        CProgressNoticeDlg dlg(host, *status, c.lang);
        dlg.setPurpose(c.purpose);
        host.modalDrivers.push_back([&](Dialog&, MemoryDialogView& v) {
            EXPECT_EQ(v.text(CProgressNoticeDlg::kMessage), c.message);
            EXPECT_EQ(v.caption(), c.caption);
            // Unlike search and save, these notices offer OK from the start, even WifiSaving,
            // whose text speaks of work in progress.
            EXPECT_TRUE(v.isVisible(IDOK));
            EXPECT_EQ(v.text(IDOK), c.ok);
            EXPECT_EQ(v.icon(IDOK), 145);
            // Nothing is polled for these purposes, so the texts checked above are final and the
            // clock need not move.
            EXPECT_FALSE(host.timerRunning(dlg, CProgressNoticeDlg::kTimer));
            EXPECT_TRUE(v.click(IDOK));
        });
        EXPECT_EQ(host.runModal(dlg, nullptr), IDOK);
        EXPECT_FALSE(host.waitCursor); // the wait cursor ends with the window
    }
}

TEST_F(ProgressNoticeTest, SearchAndSaveCaptionsInKorean)
{
    CProgressNoticeDlg dlg(host, *status, UiLanguage::Korean);
    dlg.setPurpose(NoticePurpose::Save);
    host.modalDrivers.push_back([&](Dialog&, MemoryDialogView& v) {
        EXPECT_EQ(v.text(CProgressNoticeDlg::kMessage), "프린터에 설정 값을 저장 중입니다...");
        EXPECT_EQ(v.caption(), "빈타테크 Wi-Fi 프린터 저장 중...");
        // Confirmed before the first tick, so one second is enough to reach the completed text.
        status->set(SharedStatus::SaveResult, 1);
        host.advance(1000);
        EXPECT_EQ(v.text(CProgressNoticeDlg::kMessage), "프린터에 저장이 완료되었습니다.");
        EXPECT_EQ(v.caption(), "빈타테크 Wi-Fi 프린터 정보 저장");
        EXPECT_EQ(v.text(IDOK), "확인");
    });
    // The driver presses nothing, so the result says nothing about the operator and is not
    // checked.
    host.runModal(dlg, nullptr);

    // Only the opening texts matter here, so the search is never finished and no time passes.
    auto [search, view] = openSearch(UiLanguage::Korean);
    EXPECT_EQ(view->text(CProgressNoticeDlg::kMessage), "빈타테크 프린터를 검색 중입니다...");
    EXPECT_EQ(view->caption(), "빈타테크 Wi-Fi 프린터 검색 중...");
    (void)search;
}

} // namespace
} // namespace mst::ui
