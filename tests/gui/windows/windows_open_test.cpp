// Every window opens on real widgets under the offscreen platform, with the texts and icons
// its logic set, and ends through its OK button.
#include <gtest/gtest.h>

#include <QTimer>

#include "gui_test_main.h"
#include "qt/icon_button.h"
#include "qt/qt_dialog_view.h"
#include "qt/qt_host.h"
#include "ui/about_dlg.h"
#include "ui/information_dlg.h"
#include "ui/progress_notice_dlg.h"

namespace mst::qt {
namespace {

// Runs `dialog` modally; while it is shown, `check` looks at its view, then OK is clicked.
int runAndCheck(QtHost& host, ui::Dialog& dialog, std::function<void(QtDialogView&)> check)
{
    // Stays false when the callback leaves early: an ASSERT_* inside a lambda returns from that
    // lambda alone, so the EXPECT after runModal is what tells the test that the look at the
    // window took place.
    bool checked = false;
    // Queued before runModal because that call blocks until the dialog ends. The zero delay fires
    // as soon as the modal loop handles events, when the view already exists. Capturing by
    // reference works because these locals outlive the modal run.
    QTimer::singleShot(0, [&] {
        QtDialogView* view = host.viewOf(dialog);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isWindowVisible());
        check(*view);
        checked = true;
        // The cast is needed for click(), which emits the button's clicked signal as a press by
        // the user would, so the dialog ends by its normal OK path.
        auto* ok = qobject_cast<QAbstractButton*>(view->widget(ui::IDOK));
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    const int r = host.runModal(dialog, nullptr);
    EXPECT_TRUE(checked);
    return r;
}

TEST(WindowsOpen, AboutBox)
{
    testApp();
    QtHost host;
    ui::CAboutDlg about(host);
    const int r = runAndCheck(host, about, [](QtDialogView& v) {
        EXPECT_EQ(v.windowTitle(), QStringLiteral("About MobileSetupTool"));
        EXPECT_EQ(v.text(ui::CAboutDlg::kVersion), "MobileSetupTool Version 2.76");
    });
    EXPECT_EQ(r, ui::IDOK);
}

TEST(WindowsOpen, InformationEveryKindBothLanguages)
{
    testApp();
    QtHost host;
    // Two languages times kinds 0 to 5 give twelve dialogs, each built afresh so that no text
    // carries over from the one before.
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        for (int kind = 0; kind <= 5; ++kind) {
            SCOPED_TRACE(kind);
            ui::CInformationDlg dlg(host, lang);
            dlg.setKind(kind);
            // The values are set for every kind and before the dialog is shown, so the loop needs
            // no knowledge of which kind uses which.
            dlg.setPowerSave(2, 15);
            dlg.setCodePage(3);
            dlg.setDensity(1);
            const int r = runAndCheck(host, dlg, [&](QtDialogView& v) {
                EXPECT_FALSE(v.text(ui::CInformationDlg::kMessage).empty());
                // A label still reading "Static" would pass the check for empty text, so it is
                // ruled out separately.
                EXPECT_NE(v.text(ui::CInformationDlg::kMessage), "Static");
                EXPECT_EQ(v.text(ui::IDOK), lang == UiLanguage::Korean ? "확인" : "OK");
                auto* ok = dynamic_cast<CIconButton*>(v.widget(ui::IDOK));
                // If this fails, only the inner lambda returns. runAndCheck still clicks OK, so
                // the modal loop ends and the remaining kinds are tried.
                ASSERT_NE(ok, nullptr);
                EXPECT_EQ(ok->iconNumber(), 145);
                EXPECT_FALSE(ok->isFlatLook());
            });
            EXPECT_EQ(r, ui::IDOK);
        }
    }
}

TEST(WindowsOpen, ProgressNoticesEveryPurpose)
{
    testApp();
    QtHost host;
    auto status = SharedStatus::processPrivate();
    // The numbers are cast straight to NoticePurpose, and SCOPED_TRACE puts the number into a
    // failure message, since all rounds share the same lines.
    for (int p : {101, 102, 103, 104, 105}) {
        SCOPED_TRACE(p);
        ui::CProgressNoticeDlg dlg(host, *status, UiLanguage::Korean);
        dlg.setPurpose(static_cast<ui::NoticePurpose>(p));
        EXPECT_EQ(runAndCheck(host, dlg,
                              [](QtDialogView& v) {
                                  EXPECT_FALSE(v.windowTitle().isEmpty());
                                  // These purposes offer OK as soon as they open, which lets
                                  // runAndCheck close them at once. The Save notice hides it at
                                  // first and so needs a test of its own.
                                  EXPECT_TRUE(v.isVisible(ui::IDOK));
                                  EXPECT_EQ(v.text(ui::IDOK), "확인");
                              }),
                  ui::IDOK);
        EXPECT_FALSE(host.waitCursor());
    }
}

TEST(WindowsOpen, SaveNoticeRunsItsTimerOnRealTime)
{
    testApp();
    QtHost host;
    auto status = SharedStatus::processPrivate();
    // Set ahead of the dialog, so the outcome does not depend on a race between this test and the
    // dialog's timer.
    status->set(SharedStatus::SaveResult, 1); // confirmed before the first tick
    ui::CProgressNoticeDlg dlg(host, *status, UiLanguage::English);
    dlg.setPurpose(ui::NoticePurpose::Save);
    // This look comes before the timer's first tick: the notice must still be waiting, with OK
    // hidden, its timer running and the wait cursor on, although the result is already in the
    // status.
    QTimer::singleShot(0, [&] {
        QtDialogView* v = host.viewOf(dlg);
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->isVisible(ui::IDOK));
        EXPECT_TRUE(v->windowTimerRunning(ui::CProgressNoticeDlg::kTimer));
        EXPECT_TRUE(host.waitCursor());
    });
    // The first real tick, a second later, shows the result; then OK closes the window. The
    // watch gives up after 10 s so that a broken timer fails instead of hanging.
    QTimer watch;
    // Counts the polls that found no result. At 100 ms each, polls 1 to 99 return and the 100th
    // goes on to the checks, which makes the limit of 10 s.
    int looks = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QtDialogView* v = host.viewOf(dlg);
        // There is nothing to look at while the dialog has no view.
        if (!v) return;
        const bool done = v->text(ui::CProgressNoticeDlg::kMessage) == "Save Completed !!!";
        if (!done && ++looks < 100) return;
        EXPECT_TRUE(done);
        EXPECT_TRUE(v->isVisible(ui::IDOK));
        EXPECT_FALSE(v->windowTimerRunning(ui::CProgressNoticeDlg::kTimer));
        // Stopped before the click, so that no later poll looks at a dialog that is closing.
        watch.stop();
        qobject_cast<QAbstractButton*>(v->widget(ui::IDOK))->click();
    });
    // Has to be started before runModal, which blocks; the polls then run inside the modal loop.
    watch.start(100);
    EXPECT_EQ(host.runModal(dlg, nullptr), ui::IDOK);
}

TEST(WindowsOpen, SearchNoticeIsModelessAndClosesWhenSomethingWasFound)
{
    testApp();
    QtHost host;
    auto status = SharedStatus::processPrivate();
    auto owned = std::make_unique<ui::CProgressNoticeDlg>(host, *status, UiLanguage::English);
    owned->setPurpose(ui::NoticePurpose::Search);
    // Ownership moves to the host here; the test keeps just a plain pointer for looking up the
    // view.
    ui::Dialog* dlg = host.showModeless(std::move(owned), nullptr);
    ASSERT_NE(dlg, nullptr);
    QtDialogView* view = host.viewOf(*dlg);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isWindowVisible());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Wi-Fi Printer Searching..."));
    // The search finished 2 s ago with one module.
    status->set(SharedStatus::ModuleCount, 1);
    // The start time is put in the past so that the search already counts as 2 s old at the first
    // tick, without the test having to wait for it.
    status->markSearchStart(SystemClock::instance().nowMs() - 2000);
    status->set(SharedStatus::SearchDone, 1);
    QEventLoop loop;
    // A modeless dialog has no loop of its own to wait in, so this one runs until the view reports
    // that it finished. The timeout ends it in the same way, and the lookup after exec tells the
    // two apart.
    QObject::connect(view, &QDialog::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit); // bound: the tick comes after 1 s
    loop.exec();
    EXPECT_EQ(host.viewOf(*dlg), nullptr); // ended and gone
    EXPECT_EQ(status->foundTotal(), 1);
    EXPECT_FALSE(host.waitCursor());
}

} // namespace
} // namespace mst::qt
