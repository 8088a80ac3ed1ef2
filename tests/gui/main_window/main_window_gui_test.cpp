// The main window on real widgets under the offscreen platform: it opens with its controls,
// its system menu item runs the About box, E&xit ends it, a silent printer's emulation poll
// keeps it repainting on real time, and the automation hold works over a private D-Bus bus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "font_rig.h"
#include "gui_test_main.h"
#include "link/usb_link.h"
#include "main_window_rig.h"
#include "qt/automation_proxy.h"
#include "qt/icon_button.h"
#include "qt/qt_dialog_view.h"
#include "qt/qt_host.h"
#include "qt/sleep_pump.h"
#include "qt/xp_group_box.h"
#include "support/fake_usb_tree.h"
#include "support/pty_peer.h"
#include "ui/font_download_dlg.h"
#include "ui/font_selection_dlg.h"

namespace mst::qt {
namespace {

using ui::CR27SerialSetDlg;
using C = CR27SerialSetDlg;

// The window over firmware links on real time.
struct GuiRig {
    explicit GuiRig(sim::FirmwareOptions options)
        : settings(ui::testing::protocolSettings()),
          firmware(settings, std::move(options)),
          links(firmware, SystemClock::instance(), settings.challengeMask),
          dlg(host, links, [](std::string_view) { return PortConflict{}; }, {}, UiLanguage::English)
    {
    }
    QtHost host;
    ProtocolSettings settings;
    sim::PrinterFirmware firmware;
    ui::testing::FirmwarePortLinks links;
    CR27SerialSetDlg dlg;
};

QAbstractButton* buttonOf(QtDialogView& v, int id)
{
    return qobject_cast<QAbstractButton*>(v.widget(id));
}

TEST(MainWindowGui, OpensOnRealWidgetsAndExitEndsIt)
{
    testApp();
    GuiRig rig(ui::testing::firmwareOptions(sim::PrinterCode::EscPos));
    bool checked = false;
    QTimer::singleShot(0, [&] {
        QtDialogView* v = rig.host.viewOf(rig.dlg);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->isWindowVisible());
        EXPECT_EQ(v->windowTitle(), QStringLiteral("VINTA TECH Mobile Label Printer Utiltiy 2.76"));
        // An application window that can be minimised (not a dialog box), and blocks nothing.
        EXPECT_EQ(v->windowType(), Qt::Window);
        EXPECT_TRUE(v->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(v->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(v->windowModality(), Qt::NonModal);
        auto* open = dynamic_cast<CIconButton*>(v->widget(C::kOpenPort));
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->iconNumber(), 130);
        EXPECT_NE(dynamic_cast<CXPGroupBox*>(v->widget(C::kGroupBluetooth)), nullptr);
        auto* ports = qobject_cast<QComboBox*>(v->widget(C::kPort));
        ASSERT_NE(ports, nullptr);
        EXPECT_EQ(ports->count(), 11);
        EXPECT_FALSE(v->widget(C::kClosePort)->isEnabled());
        EXPECT_TRUE(v->widget(C::kAdvancedOptions)->isHidden());
        // Choosing Wi-Fi through the real list runs the window's port rule.
        ports->setCurrentIndex(C::kWifiIndex);
        EXPECT_FALSE(v->widget(C::kIpAddress)->isHidden());
        EXPECT_TRUE(v->widget(C::kBaudRate)->isHidden());
        EXPECT_EQ(dynamic_cast<CIconButton*>(v->widget(C::kOpenPort))->iconNumber(), 182);
        checked = true;
        buttonOf(*v, C::kExit)->click();
    });
    EXPECT_EQ(rig.host.runModal(rig.dlg, nullptr), ui::IDOK);
    EXPECT_TRUE(checked);
}

// Connected, the printer's emulation stands in a field that takes no input but is there to be
// read: its text keeps the normal colour.
TEST(MainWindowGui, TheEmulationNameIsDrawnToBeRead)
{
    testApp();
    GuiRig rig(ui::testing::firmwareOptions(sim::PrinterCode::Zpl));
    QTimer::singleShot(0, [&] {
        QtDialogView* v = rig.host.viewOf(rig.dlg);
        ASSERT_NE(v, nullptr);
        buttonOf(*v, C::kOpenPort)->click();
        QWidget* field = v->widget(C::kEmulationText);
        EXPECT_EQ(v->text(C::kEmulationText), "ZPL");
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(field->palette().color(QPalette::Disabled, QPalette::Text),
                  field->palette().color(QPalette::Active, QPalette::Text));
        buttonOf(*v, C::kClosePort)->click();
        rig.dlg.endDialog(ui::IDCANCEL);
    });
    rig.host.runModal(rig.dlg, nullptr);
    EXPECT_FALSE(rig.links.anyOpen());
}

TEST(MainWindowGui, HeldWindowHidesOnExitAndEndsWhenReleased)
{
    testApp();
    GuiRig rig(ui::testing::firmwareOptions(sim::PrinterCode::EscPos));
    rig.dlg.attachProxy();
    bool hidden = false;
    QTimer::singleShot(0, [&] {
        QtDialogView* v = rig.host.viewOf(rig.dlg);
        ASSERT_NE(v, nullptr);
        buttonOf(*v, C::kExit)->click();
        v->QDialog::close(); // the close box as well
        hidden = !v->isWindowVisible() && !rig.dlg.hasEnded();
        // Some time later the client lets go; only then does the window end.
        QTimer::singleShot(100, [&] { rig.dlg.detachProxy(); });
    });
    // A guard so that a broken rule fails instead of hanging.
    QTimer::singleShot(5000, [&] { rig.dlg.endDialog(-1); });
    EXPECT_EQ(rig.host.runModal(rig.dlg, nullptr), ui::IDCANCEL);
    EXPECT_TRUE(hidden);
}

TEST(MainWindowGui, SystemMenuItemRunsTheAboutBox)
{
    testApp();
    GuiRig rig(ui::testing::firmwareOptions(sim::PrinterCode::EscPos));
    QString aboutTitle;
    QTimer::singleShot(0, [&] {
        QtDialogView* v = rig.host.viewOf(rig.dlg);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->contextMenuPolicy(), Qt::ActionsContextMenu);
        QAction* about = v->findChild<QAction*>(QStringLiteral("systemCommand16"));
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->text(), QStringLiteral("&About VINTA TECH Mobile Label Setup Utiltiy..."));
        // While the About box runs modally, look at it and close it with its OK button.
        QTimer::singleShot(0, [&] {
            auto* box = dynamic_cast<QtDialogView*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            aboutTitle = box->windowTitle();
            buttonOf(*box, ui::IDOK)->click();
        });
        about->trigger();
        rig.dlg.endDialog(ui::IDCANCEL);
    });
    rig.host.runModal(rig.dlg, nullptr);
    EXPECT_EQ(aboutTitle, QStringLiteral("About MobileSetupTool"));
}

// A printer that answers the challenge and then nothing: the connect waits out the 201
// emulation polls (2 s on real time). Meanwhile the window keeps painting and timers keep
// running, because the sleeps pump everything but input, and the wait cursor is over the
// program. The error box shows the cause under its text, and the cursor is the arrow again.
TEST(MainWindowGui, RepaintsDuringASilentPrintersEmulationPoll)
{
    testApp();
    installSleepPump();
    auto options = ui::testing::firmwareOptions(sim::PrinterCode::EscPos);
    options.silent = true;
    GuiRig rig(options);

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    int ticks = 0;
    int paintsWhileWaiting = 0;
    int ticksWhileWaiting = 0;
    int ticksWithWaitCursor = 0;
    QString message;
    QString detail;
    QTimer animate;
    QObject::connect(&animate, &QTimer::timeout, [&] {
        ++ticks;
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor) ++ticksWithWaitCursor;
        if (QtDialogView* v = rig.host.viewOf(rig.dlg)) v->widget(C::kEmulationText)->update();
    });
    QTimer::singleShot(0, [&] {
        QtDialogView* v = rig.host.viewOf(rig.dlg);
        ASSERT_NE(v, nullptr);
        v->widget(C::kEmulationText)->installEventFilter(&counter);
        // The error box ends the wait: note what happened until then, and answer it.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (message.isEmpty()) {
                message = box->text();
                detail = box->informativeText();
                paintsWhileWaiting = counter.paints;
                ticksWhileWaiting = ticks;
            }
            box->accept();
        });
        answer.start(20);
        animate.start(50);
        buttonOf(*v, C::kOpenPort)->click(); // returns after the poll and the message
        animate.stop();
        EXPECT_FALSE(rig.links.anyOpen());
        EXPECT_TRUE(v->widget(C::kOpenPort)->isEnabled());
        EXPECT_FALSE(rig.host.waitCursor());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        rig.dlg.endDialog(ui::IDCANCEL);
    });
    rig.host.runModal(rig.dlg, nullptr);
    EXPECT_EQ(message, QStringLiteral("No Response in printer"));
    EXPECT_EQ(detail, QStringLiteral("The printer did not answer. Check that it is switched on and not asleep, and on a "
                                     "serial port that the baud rate and the other line settings are the printer's."));
    EXPECT_GE(ticksWithWaitCursor, 20);
    // 2 s of waiting at 50 ms a tick: about 40 ticks; far fewer would mean a frozen window.
    EXPECT_GE(ticksWhileWaiting, 20);
    EXPECT_GE(paintsWhileWaiting, 10);
}

// A USB printer that stops taking data in the middle of a write, is unplugged and is plugged
// in again: the window thread's write waits for the device to take the piece, then for the
// printer to come back. Every one of those waits goes through the repaint pump: the window
// keeps painting and its timers keep running all along.
TEST(MainWindowGui, RepaintsWhileAUsbWriteWaitsAndReconnects)
{
    testApp();
    installSleepPump();
    test::FakeUsbTree tree;
    auto printer = std::make_unique<test::PtyPeer>();
    ASSERT_TRUE(printer->ok());
    tree.addPrinter(0, "12ee", "9485", printer->slaveName());
    UsbLink link(SystemClock::instance(), {}, tree.roots());
    ASSERT_EQ(link.open(), UsbOpen::Ok) << link.lastError();
    // The printer takes nothing: fill the way to it so the link's next piece must wait.
    ::fcntl(printer->slaveFd(), F_SETFL, ::fcntl(printer->slaveFd(), F_GETFL) | O_NONBLOCK);
    // The kernel moves bytes on between its buffers for a moment after a write is refused:
    // fill again until a refusal holds.
    const Bytes filler(4096, 'F');
    for (int round = 0; round < 50; ++round) {
        int accepted = 0;
        while (accepted < 1024 && ::write(printer->slaveFd(), filler.data(), filler.size()) > 0) ++accepted;
        if (round > 0 && accepted == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    GuiRig rig(ui::testing::firmwareOptions(sim::PrinterCode::EscPos));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    int ticks = 0;
    QTimer animate;
    QObject::connect(&animate, &QTimer::timeout, [&] {
        ++ticks;
        if (QtDialogView* v = rig.host.viewOf(rig.dlg)) v->widget(C::kEmulationText)->update();
    });
    struct Phase {
        double atSeconds = 0;
        int ticks = 0;
        int paints = 0;
    } stalled, unplugged;
    std::unique_ptr<test::PtyPeer> replugged;
    LinkWrite written = LinkWrite::NotOpen;
    QTimer::singleShot(0, [&] {
        QtDialogView* v = rig.host.viewOf(rig.dlg);
        ASSERT_NE(v, nullptr);
        v->widget(C::kEmulationText)->installEventFilter(&counter);
        const auto start = std::chrono::steady_clock::now();
        auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
        // While the piece waits: pull the plug after 1.5 s, plug in again 1 s later.
        QTimer::singleShot(1500, [&] {
            stalled = {seconds(), ticks, counter.paints};
            tree.unplug(0);
            printer.reset();
            QTimer::singleShot(1000, [&] {
                unplugged = {seconds(), ticks - stalled.ticks, counter.paints - stalled.paints};
                replugged = std::make_unique<test::PtyPeer>();
                tree.plug(0, replugged->slaveName());
            });
        });
        animate.start(50);
        // Three pieces: what the printer that comes back takes without reading.
        written = link.write(Bytes(3 * 1024, 'D')); // returns once the printer is back
        animate.stop();
        rig.dlg.endDialog(ui::IDCANCEL);
    });
    rig.host.runModal(rig.dlg, nullptr);

    // The unplug came on time (the wait for the device did not hold the timers back) ...
    EXPECT_LT(stalled.atSeconds, 2.5);
    // ... and 1.5 s waiting for the device at 50 ms a tick, then 1 s of looking for the
    // printer, each kept the window painting; a frozen wait would leave them near zero.
    EXPECT_GE(stalled.ticks, 15);
    EXPECT_GE(stalled.paints, 8);
    EXPECT_GE(unplugged.ticks, 10);
    EXPECT_GE(unplugged.paints, 5);
    // The write finished on the printer that came back, after the reconnect.
    EXPECT_EQ(written, LinkWrite::SentAfterReconnect);
    EXPECT_TRUE(link.isOpen());
    ASSERT_NE(replugged, nullptr);
    EXPECT_EQ(replugged->drain(), Bytes(3 * 1024, 'D'));
}

// "Open File" and "Download" on real widgets and real time: the font windows, the save dialog
// (cancelled) and the confirmation are answered as an operator would; while the stream goes
// out the window repaints and the progress bar is painted at one value after another.
TEST(MainWindowGui, DownloadRepaintsAndMovesTheProgressBar)
{
    testApp();
    installSleepPump();
    ui::testing::FontFolder folder;
    folder.add("Moving.ttf", 3'000'000);
    GuiRig rig(ui::testing::firmwareOptions(sim::PrinterCode::Zpl));

    struct BarWatch : QObject {
        std::vector<int> painted;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) painted.push_back(static_cast<QProgressBar*>(o)->value());
            return false;
        }
    } watch;
    QStringList seen;
    // The operator: answers whatever window or box is up.
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(w)) {
            seen << QStringLiteral("save dialog");
            files->reject();
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            seen << box->text();
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            else box->accept();
        } else if (auto* view = dynamic_cast<QtDialogView*>(w)) {
            // The progress window is left to send.
            if (seen.isEmpty() || seen.back() != view->windowTitle()) seen << view->windowTitle();
            if (view->dialog().dialogTemplate().id == ui::CFontDownloadDlg::resource().id) return;
            if (auto* list = qobject_cast<QListWidget*>(view->widget(ui::CFontSelectionDlg::kFontFiles)))
                list->setCurrentRow(0);
            buttonOf(*view, ui::IDOK)->click();
        }
    });
    QTimer::singleShot(0, [&] {
        QtDialogView* v = rig.host.viewOf(rig.dlg);
        ASSERT_NE(v, nullptr);
        buttonOf(*v, C::kOpenPort)->click();
        ASSERT_TRUE(v->widget(C::kOpenFile)->isVisible());
        v->widget(C::kFontProgress)->installEventFilter(&watch);
        operatorHand.start(20);
        buttonOf(*v, C::kOpenFile)->click();
        EXPECT_TRUE(v->widget(C::kDownload)->isEnabled());
        buttonOf(*v, C::kDownload)->click();
        operatorHand.stop();
        EXPECT_TRUE(v->widget(C::kFontProgress)->isHidden());
        EXPECT_FALSE(v->widget(C::kDownload)->isEnabled());
        buttonOf(*v, C::kClosePort)->click();
        rig.dlg.endDialog(ui::IDCANCEL);
    });
    // A guard so that a window nobody answers fails instead of hanging.
    QTimer::singleShot(30000, [&] { rig.dlg.endDialog(-1); });
    rig.host.runModal(rig.dlg, nullptr);

    EXPECT_EQ(seen, (QStringList{QStringLiteral("Download Font Selection Dialog"),
                                 QStringLiteral("Select Font ID and Target Memory"), QStringLiteral("save dialog"),
                                 QStringLiteral("Download font to printer ?"), QStringLiteral("Download Font"),
                                 QStringLiteral("Font download Information")}));
    ASSERT_EQ(rig.firmware.fonts().flashFonts().size(), 1u);
    EXPECT_EQ(rig.firmware.fonts().flashFonts()[0].name, "Moving");
    // The bar was painted at many values on its way from 0 to 100, in order.
    std::vector<int> between;
    for (int value : watch.painted)
        if (value > 0 && value < 100 && (between.empty() || between.back() != value)) between.push_back(value);
    EXPECT_GE(between.size(), 10u);
    EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
}

TEST(MainWindowGui, CancelInTheProgressWindowStopsTheDownloadAndThePortStaysOpen)
{
    testApp();
    installSleepPump();
    ui::testing::FontFolder folder;
    folder.add("Long.ttf", 4'000'000);
    GuiRig rig(ui::testing::firmwareOptions(sim::PrinterCode::Cpcl));
    QStringList seen;
    bool cancelled = false;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(w)) {
            files->reject();
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            seen << box->text();
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            else box->accept();
        } else if (auto* view = dynamic_cast<QtDialogView*>(w)) {
            if (view->dialog().dialogTemplate().id == ui::CFontDownloadDlg::resource().id) {
                // Some chunks out first, then the operator stops it.
                auto* bar = qobject_cast<QProgressBar*>(view->widget(ui::CFontDownloadDlg::kProgress));
                if (cancelled || !bar || bar->value() < 5) return;
                cancelled = true;
                // Clicked from the event loop, as a person's click arrives: the question it
                // opens is answered by this same hand.
                QTimer::singleShot(0, buttonOf(*view, ui::CFontDownloadDlg::kCancel), &QAbstractButton::click);
                return;
            }
            if (auto* list = qobject_cast<QListWidget*>(view->widget(ui::CFontSelectionDlg::kFontFiles)))
                list->setCurrentRow(0);
            buttonOf(*view, ui::IDOK)->click();
        }
    });
    bool connectedAfter = false;
    QTimer::singleShot(0, [&] {
        QtDialogView* v = rig.host.viewOf(rig.dlg);
        ASSERT_NE(v, nullptr);
        buttonOf(*v, C::kOpenPort)->click();
        operatorHand.start(20);
        buttonOf(*v, C::kOpenFile)->click();
        buttonOf(*v, C::kDownload)->click();
        operatorHand.stop();
        connectedAfter = v->widget(C::kClosePort)->isEnabled() && rig.links.serial.isOpen();
        EXPECT_TRUE(v->widget(C::kFontProgress)->isHidden());
        EXPECT_TRUE(v->widget(C::kOpenFile)->isEnabled());
        buttonOf(*v, C::kClosePort)->click();
        rig.dlg.endDialog(ui::IDCANCEL);
    });
    QTimer::singleShot(60000, [&] { rig.dlg.endDialog(-1); });
    rig.host.runModal(rig.dlg, nullptr);

    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(connectedAfter);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Download font to printer ?"),
                                 QStringLiteral("Stop the font download? The printer will hold an incomplete font."),
                                 QStringLiteral("The font download was stopped. The printer holds an incomplete font: "
                                                "download it again or delete it.")}));
    EXPECT_TRUE(rig.firmware.fonts().flashFonts().empty());
}

TEST(MainWindowGui, EnterInAnEditBoxEndsNothing)
{
    testApp();
    GuiRig rig(ui::testing::firmwareOptions(sim::PrinterCode::EscPos));
    bool endedByEnter = true;
    QTimer::singleShot(0, [&] {
        QtDialogView* v = rig.host.viewOf(rig.dlg);
        ASSERT_NE(v, nullptr);
        qobject_cast<QComboBox*>(v->widget(C::kPort))->setCurrentIndex(C::kWifiIndex);
        auto* box = qobject_cast<QLineEdit*>(v->widget(C::kTcpPort));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &release);
        // A default button pressed by Enter clicks itself a moment later: wait past that.
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
        endedByEnter = rig.dlg.hasEnded();
        rig.dlg.endDialog(ui::IDCANCEL);
    });
    QTimer::singleShot(10000, [&] { rig.dlg.endDialog(-1); });
    rig.host.runModal(rig.dlg, nullptr);
    EXPECT_FALSE(endedByEnter);
    EXPECT_EQ(rig.dlg.result(), ui::IDCANCEL);
}

// A private bus daemon for the automation test, ended with the test.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000)) return;
        for (int i = 0; i < 50 && !m_daemon.canReadLine(); ++i) m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// Waits (bounded) until `done` holds, running the event loop.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

bool callProxy(QDBusConnection& client, const char* method)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(AutomationProxy::kServiceName),
                                       QString::fromLatin1(AutomationProxy::kObjectPath),
                                       QString::fromLatin1(AutomationProxy::kInterface), QString::fromLatin1(method));
    QDBusPendingCall pending = client.asyncCall(call, 5000);
    return waitFor([&] { return pending.isFinished(); }) && !pending.isError();
}

TEST(MainWindowGui, AutomationHoldOverDBus)
{
    testApp();
    int attached = 0;
    int detached = 0;
    {
        // No bus: nothing is offered.
        AutomationProxy proxy([&] { ++attached; }, [&] { ++detached; });
        EXPECT_FALSE(proxy.registerOn(QDBusConnection(QStringLiteral("no such bus"))));
    }
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("mst-server"));
    ASSERT_TRUE(server.isConnected());
    {
        AutomationProxy proxy([&] { ++attached; }, [&] { ++detached; });
        ASSERT_TRUE(proxy.registerOn(server));
        // A second instance cannot take the name.
        AutomationProxy second([] {}, [] {});
        EXPECT_FALSE(second.registerOn(server));

        {
            QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("mst-client"));
            ASSERT_TRUE(client.isConnected());
            ASSERT_TRUE(callProxy(client, "Hold"));
            ASSERT_TRUE(callProxy(client, "Hold")); // holding twice is one hold
            EXPECT_EQ(attached, 1);
            EXPECT_EQ(proxy.holders(), 1);
            ASSERT_TRUE(callProxy(client, "Release"));
            EXPECT_EQ(detached, 1);
            ASSERT_TRUE(callProxy(client, "Hold"));
            EXPECT_EQ(attached, 2);
        }
        // A client that leaves the bus lets go too (the connection closes with its last handle).
        QDBusConnection::disconnectFromBus(QStringLiteral("mst-client"));
        EXPECT_TRUE(waitFor([&] { return detached == 2; }));
        EXPECT_EQ(proxy.holders(), 0);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("mst-server"));
}

} // namespace
} // namespace mst::qt
