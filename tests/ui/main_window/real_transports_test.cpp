// The main window over the program's own transports and CUPS check when nothing good is on
// the other side: a COM name mapped to a missing tty, no USB printer, a refused TCP port and a
// scheduler that answers garbage. Each gets its message and the window stays ready.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "link/link_factory.h"
#include "link/usb_link.h"
#include "main_window_rig.h"
#include "support/pty_peer.h"
#include "ui/usb_wait_dlg.h"
#include "support/environment.h"
#include "support/fake_usb_tree.h"
#include "support/port_holder.h"
#include "support/temp_dir.h"
#include "support/loopback.h"

namespace mst::ui {
namespace {

using C = CR27SerialSetDlg;

// A "scheduler" on a Unix socket that answers every request with bytes that are not HTTP.
class GarbageScheduler {
public:
    // Binding and listening finish before the thread starts, so a client that connects as soon as
    // the constructor returns waits in the backlog even if accept() has not been reached yet. The
    // thread captures this, so the object must stay where it was built.
    GarbageScheduler()
    {
        m_path = m_dir.path() + "/cups.sock";
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // snprintf cuts the path to the size of sun_path and keeps the terminator, so the temp
        // directory's path must be short enough for path() and the bound name to agree.
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", m_path.c_str());
        // ADD_FAILURE marks the test as failed and carries on, because the fatal ASSERT macros
        // return from the function and cannot be used in a constructor.
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_fd, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << m_path;
        // Clients are served one after another. The thread uses only m_fd, which is set before it
        // starts and closed after it has been joined, so no lock is needed.
        m_thread = std::thread([this] {
            for (;;) {
                const int c = accept(m_fd, nullptr, nullptr);
                if (c < 0) return; // shut down
                char buf[4096];
                (void)!read(c, buf, sizeof buf);
                // The reply has the blank line that would end an HTTP header but no status line.
                // sizeof counts the terminating NUL, so 1 is taken off and 11 of the 12 bytes go
                // out.
                static const char kReply[] = "garbage\r\n\r\n";
                (void)!write(c, kReply, sizeof kReply - 1);
                // Closing after one reply gives the client an end of file, so it need not sit out
                // a timeout waiting for more.
                close(c);
            }
        });
    }
    // The order matters: shutdown() makes the blocked accept() fail, which ends the thread's loop,
    // and only then can join() return. Closing first could leave accept() blocked, or let another
    // open reuse the descriptor number while the thread still uses it.
    ~GarbageScheduler()
    {
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
        unlink(m_path.c_str());
    }
    const std::string& path() const { return m_path; }

private:
    // Declared first and so destroyed last: the directory is still there when the destructor's
    // body unlinks the socket inside it.
    test::TempDir m_dir;
    std::string m_path;
    int m_fd = -1;
    std::thread m_thread;
};

// Three attempts run in one window and the host keeps their messages, so the expected count grows
// from 2 to 3 to 4 and each check reads the newest entry. A failure that left the window unusable
// would stop the next attempt.
TEST(MainWindowRealTransports, MissingDevicesAndABrokenSchedulerEachGetTheirMessage)
{
    // No USB printer: an empty device tree.
    const test::TempDir dir;
    const std::filesystem::path usbRoot = dir.path();
    // Both directories exist but stay empty, so the search finds no printer in a well-formed tree
    // instead of stumbling over a missing folder.
    std::filesystem::create_directories(usbRoot / "sys" / "class" / "usbmisc");
    std::filesystem::create_directories(usbRoot / "dev");
    const test::ScopedEnv usbRootEnv("MST_USB_ROOT", usbRoot.string());

    // A TCP port on loopback that refuses: bound, never listening.
    const test::RefusingPort refusing;
    // Port 0 would mean that no port is held, and the Wi-Fi attempt below needs a real number to
    // be refused on.
    ASSERT_NE(refusing.port(), 0);
    const int tcpPort = refusing.port();

    GarbageScheduler scheduler;
    ManualClock clock;
    ScriptedHost host(clock);
    const ProtocolSettings settings = testing::protocolSettings();
    SystemPortLinks links(clock, settings.challengeMask);
    PortMap map;
    // The map is keyed by COM number, counted from 1, while the port list is chosen by position,
    // counted from 0. No port is chosen before the first click, so it opens COM1, which is this
    // entry.
    map.paths[1] = "/nonexistent/mst-test-tty";
    const std::string server = scheduler.path();
    // The conflict check is the program's own function, pointed at the garbage scheduler's socket.
    // The lambda holds server by reference, so that string must outlive the dialog.
    CR27SerialSetDlg dlg(
        host, links, [&](std::string_view device) { return findPortConflict(device, server, 2000); }, map,
        UiLanguage::English);
    MemoryDialogView& v = host.show(dlg);

    // COM1: the listing fails (said so, the port opens anyway), then the tty is missing.
    ASSERT_TRUE(v.click(C::kOpenPort));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "EnumPrinters() failed");
    EXPECT_EQ(host.messages[0].title, "EnumPrinters() Error");
    EXPECT_EQ(host.messages[1].text, "Serial Port Open Failed");
    EXPECT_EQ(host.messages[1].title, "Error");
    EXPECT_EQ(host.messages[1].detail,
              "The device /nonexistent/mst-test-tty does not exist. Check that the printer or its serial adapter is "
              "plugged in. Check that COM1 is mapped to the right device (--map COM1=/dev/ttyUSB0).");
    EXPECT_FALSE(links.link(PortKind::Serial).isOpen());

    ASSERT_TRUE(v.choose(C::kPort, C::kUsbIndex));
    ASSERT_TRUE(v.click(C::kOpenPort));
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[2].text, "USB Port Open Failed");
    EXPECT_EQ(host.messages[2].detail, "No USB printer is attached (id 12ee:9485 or 0525:a702). Check the cable and "
                                       "that the printer is switched on.");

    ASSERT_TRUE(v.choose(C::kPort, C::kWifiIndex));
    ASSERT_TRUE(v.enterIpv4(C::kIpAddress, {127, 0, 0, 1}));
    ASSERT_TRUE(v.type(C::kTcpPort, std::to_string(tcpPort)));
    ASSERT_TRUE(v.click(C::kOpenPort));
    ASSERT_EQ(host.messages.size(), 4u);
    EXPECT_EQ(host.messages[3].text, "Wi-Fi Port Open Failed");
    EXPECT_EQ(host.messages[3].detail, "No connection to 127.0.0.1:" + std::to_string(tcpPort) +
                                           ". Check the printer's IP address and TCP port, and that the printer is "
                                           "switched on and connected to this network.");
    EXPECT_FALSE(links.link(PortKind::Tcp).isOpen());

    // Still the closed window, ready for the next try.
    EXPECT_TRUE(v.isEnabled(C::kOpenPort));
    EXPECT_TRUE(v.isEnabled(C::kPort));
    EXPECT_FALSE(v.isEnabled(C::kClosePort));
    EXPECT_FALSE(v.closed());
}

// The main window's USB link is the program's own, over a fake device tree whose node is a
// pseudo-terminal; the in-process firmware answers on the far side as virtual time passes.
class UsbPtyLinks final : public PortLinks {
public:
    // All three links share one clock and mask, and the two simulated ones share the firmware as
    // well. The USB link gets no firmware: it reaches it only through the device node found under
    // roots, with the test carrying the bytes across.
    UsbPtyLinks(sim::PrinterFirmware& firmware, ManualClock& clock, const ChallengeMask& mask, UsbRoots roots)
        : serial(firmware, PortKind::Serial, clock, mask), tcp(firmware, PortKind::Tcp, clock, mask),
          usb(clock, mask, std::move(roots))
    {
    }
    // The line settings here, and the address and port in openTcp, are ignored because the
    // simulated links have no real line or network to set up.
    SerialOpen openSerial(const SerialLineSettings&) override { return serial.openSerial(); }
    UsbOpen openUsb() override { return usb.open(); }
    TcpOpen openTcp(const std::string&, uint16_t) override { return tcp.openTcp(); }
    PrinterLink& link(PortKind kind) override
    {
        if (kind == PortKind::Usb) return usb;
        // Any kind other than Usb and Tcp gets the serial link. The cast gives the conditional the
        // type PrinterLink& that the method returns.
        return kind == PortKind::Tcp ? static_cast<PrinterLink&>(tcp) : serial;
    }

    sim::FirmwareLink serial;
    sim::FirmwareLink tcp;
    UsbLink usb;
};

// Everything runs on one thread. While the window waits it advances the manual clock, and the
// callback set on that clock plays the printer: it plugs the device back in, reads the
// pseudo-terminal, feeds the firmware and sends its replies. Without an advance nothing answers,
// and the 30 s wait costs no real time.
TEST(MainWindowRealTransports, AnUnpluggedUsbPrinterIsWaitedForInWordsAndThenTheWindowCloses)
{
    const ProtocolSettings settings = testing::protocolSettings();
    sim::PrinterFirmware firmware(settings, testing::firmwareOptions(sim::PrinterCode::EscPos));
    test::FakeUsbTree tree;
    auto first = std::make_unique<test::PtyPeer>();
    auto second = std::make_unique<test::PtyPeer>();
    // Both pseudo-terminals are made up front, so the replug inside the clock callback has nothing
    // left to create that could fail there.
    ASSERT_TRUE(first->ok() && second->ok());
    tree.addPrinter(0, "12ee", "9485", first->slaveName());
    // The peer that is attached now; null means unplugged, and the callback then neither reads nor
    // answers.
    test::PtyPeer* plugged = first.get();
    ManualClock clock;
    // The virtual time at which the printer comes back; empty means that it does not.
    std::optional<uint64_t> replugAt;
    clock.setOnAdvance([&](uint64_t now) {
        // The replug comes before the read, so the advance that reaches the time can already serve
        // the new peer. The printer returns in the same slot 0 but on the second pseudo-terminal,
        // since the first has been hung up.
        if (!plugged && replugAt && now >= *replugAt) {
            tree.plug(0, second->slaveName());
            plugged = second.get();
            firmware.resetStream(sim::Transport::Usb);
        }
        if (!plugged) return;
        const Bytes in = plugged->drain(0);
        if (in.empty()) return;
        for (const Bytes& reply : firmware.receive(in, sim::Transport::Usb, now)) plugged->send(reply);
    });
    UsbPtyLinks links(firmware, clock, settings.challengeMask, tree.roots());
    ScriptedHost host(clock);
    // This dialog gets an empty conflict check and an empty port map; the test opens only USB.
    CR27SerialSetDlg dlg(host, links, {}, {}, UiLanguage::English);
    MemoryDialogView& v = host.show(dlg);
    ASSERT_TRUE(v.choose(C::kPort, C::kUsbIndex));
    ASSERT_TRUE(v.click(C::kOpenPort));
    // An enabled "Close Port" is the sign that the open succeeded. If it did not, the last message
    // is printed as the reason.
    ASSERT_TRUE(v.isEnabled(C::kClosePort)) << (host.messages.empty() ? "" : host.messages.back().text);

    // The host's list keeps windows that have already closed, so the notices are picked out by
    // dialog id and their number grows from 1 to 2 over the test. The shared pointers let a closed
    // notice's text still be read.
    auto notices = [&] {
        std::vector<std::shared_ptr<MemoryDialogView>> found;
        for (const auto& w : host.windows)
            if (w.dialogId == CUsbWaitDlg::resource().id) found.push_back(w.view);
        return found;
    };
    const std::string waiting = "Waiting for the printer to be plugged in again... ";

    // Unplugged for 3 s in the middle of "Print Code Page": the notice counts the seconds and
    // goes when the printer is back; the window stays connected.
    first->hangUp();
    // The node goes and the callback stops serving before the click, so the command meets a
    // printer that is already gone.
    tree.unplug(0);
    plugged = nullptr;
    // With the clock at T, the first advance that reaches T + 3000 plugs the printer in, and the
    // notice's last text is therefore "3 s of 30 s".
    replugAt = clock.nowMs() + 3000;
    // The click returns only once the wait is over. The notice has come and gone by the next line,
    // and what is read from it is its final state.
    ASSERT_TRUE(v.click(C::kPrintCodePage));
    ASSERT_EQ(notices().size(), 1u);
    const auto notice = notices()[0];
    EXPECT_TRUE(notice->closed());
    EXPECT_EQ(notice->text(CUsbWaitDlg::kMessage), waiting + "3 s of 30 s");
    EXPECT_TRUE(v.isEnabled(C::kClosePort));
    EXPECT_TRUE(links.usb.isOpen());
    EXPECT_TRUE(host.messages.empty());

    // Unplugged for good: after 30 s the window is closed, with the cause under the message.
    second->hangUp();
    tree.unplug(0);
    plugged = nullptr;
    // The old time has passed, so if it stayed set the callback would plug the printer back in at
    // the next advance and the 30 s would never run out.
    replugAt.reset();
    ASSERT_TRUE(v.click(C::kPrintCodePage));
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[1]->text(CUsbWaitDlg::kMessage), waiting + "30 s of 30 s");
    EXPECT_TRUE(notices()[1]->closed());
    EXPECT_TRUE(v.isEnabled(C::kOpenPort));
    EXPECT_TRUE(v.isEnabled(C::kPort));
    EXPECT_FALSE(v.isEnabled(C::kClosePort));
    EXPECT_FALSE(v.isEnabled(C::kPrintCodePage));
    // One message in all: the first unplugging, which the printer came back from, added none.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "USB Port Open Failed");
    EXPECT_EQ(host.messages[0].detail, "The USB printer was unplugged (or switched off) and did not come back within "
                                       "30 seconds. Check the cable and that the printer is switched on.");
    // The callback refers to locals of this test, and replugAt is destroyed before the clock.
    // Taking it off keeps a later advance from reaching them.
    clock.setOnAdvance({});
}

// A device this user may not open. The kernel's read-only settings files refuse a write open
// even to root (who may open any device node), so they stand in for a tty or printer node
// whose group the user is not in.
constexpr const char* kRefusedNode = "/proc/sys/kernel/osrelease";

bool refusesWriteOpen(const char* path)
{
    // O_NOCTTY and O_NONBLOCK keep the probe harmless on a terminal device: it does not become the
    // controlling terminal and the open does not wait for a carrier.
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    // errno is looked at only when open() failed, so the close() above cannot have changed it.
    // Another error, such as a missing file, counts as "not refused" and makes the test skip.
    return fd < 0 && errno == EACCES;
}

TEST(MainWindowRealTransports, APortThatIsNotPermittedSaysHowToGetAccess)
{
    if (!refusesWriteOpen(kRefusedNode)) GTEST_SKIP() << kRefusedNode << " opens for writing here";
    // A USB printer whose device node is not permitted.
    test::FakeUsbTree tree;
    tree.addPrinter(0, "12ee", "9485", kRefusedNode);
    const test::ScopedEnv usbRootEnv("MST_USB_ROOT", tree.root().string());

    struct Case {
        // Position in the port list, counted from 0: position 1 is COM2, which the port map below
        // holds under key 2.
        int port;
        UiLanguage lang;
        const char* text;
        // A std::string, unlike the text above it, because the serial rows build it from the
        // node's path at run time.
        std::string detail;
    };
    const std::string node = kRefusedNode;
    const Case cases[] = {
        {1, UiLanguage::English, "Serial Port Open Failed",
         "You have no permission to use " + node +
             ". Add your user to the dialout group (sudo usermod -aG dialout $USER, then log in again) or install a "
             "udev rule that gives you access to the device."},
        {1, UiLanguage::Korean, "시리얼 포트 열기 실패 !!!",
         node + " 장치를 사용할 권한이 없습니다. 사용자를 dialout 그룹에 추가하거나(sudo usermod -aG dialout $USER "
                "실행 후 다시 로그인) 이 장치에 접근을 허용하는 udev 규칙을 설치하십시오."},
        {C::kUsbIndex, UiLanguage::English, "USB Port Open Failed",
         "You have no permission to use the USB printer. Add your user to the lp group (sudo usermod -aG lp $USER, "
         "then log in again) or install a udev rule that gives you access to the printer."},
        {C::kUsbIndex, UiLanguage::Korean, "USB 포트 열기 실패 !!!",
         "USB 프린터를 사용할 권한이 없습니다. 사용자를 lp 그룹에 추가하거나(sudo usermod -aG lp $USER 실행 후 다시 "
         "로그인) 프린터에 접근을 허용하는 udev 규칙을 설치하십시오."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.port) + (c.lang == UiLanguage::Korean ? " ko" : " en"));
        // Clock, host, links and dialog are new for each case, so exactly one message is expected
        // each time.
        ManualClock clock;
        ScriptedHost host(clock);
        SystemPortLinks links(clock, testing::protocolSettings().challengeMask);
        PortMap map;
        map.paths[2] = node; // COM2
        // A default PortConflict reports nothing in the way, so the only message comes from the
        // open itself. The first test, whose check fails, gets two for the same click.
        CR27SerialSetDlg dlg(host, links, [](std::string_view) { return PortConflict{}; }, map, c.lang);
        MemoryDialogView& v = host.show(dlg);
        ASSERT_TRUE(v.choose(C::kPort, c.port));
        ASSERT_TRUE(v.click(C::kOpenPort));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.text);
        EXPECT_EQ(host.messages[0].detail, c.detail);
        EXPECT_FALSE(host.waitCursor);
        EXPECT_TRUE(v.isEnabled(C::kOpenPort));
    }
}

TEST(MainWindowRealTransports, APortHeldByAnotherProgramNamesIt)
{
    // The master side stays open until the end of the test; closing it earlier would hang up the
    // terminal that the holder has open.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // ttyname() returns a static buffer and needs the descriptor open, so the name is copied into
    // a string before the slave is closed.
    const std::string pts = ::ttyname(slave);
    ::close(slave); // only the holder has it open
    test::PortHolder holder;
    ASSERT_TRUE(holder.start(pts, "label-spooler"));
    // The process id differs from run to run, so the expected messages are put together from the
    // running holder's id.
    const std::string pid = std::to_string(holder.pid());

    struct Case {
        UiLanguage lang;
        const char* text;
        std::string detail;
    };
    const Case cases[] = {
        {UiLanguage::English, "Serial Port Open Failed",
         pts + " is in use by label-spooler (pid " + pid + "). Close that program and try again."},
        {UiLanguage::Korean, "시리얼 포트 열기 실패 !!!",
         pts + " 장치를 label-spooler (pid " + pid + ") 프로그램이 사용하고 있습니다. 그 프로그램을 닫은 뒤 다시 "
               "시도하십시오."},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        ScriptedHost host(clock);
        SystemPortLinks links(clock, testing::protocolSettings().challengeMask);
        PortMap map;
        map.paths[3] = pts;
        CR27SerialSetDlg dlg(host, links, [](std::string_view) { return PortConflict{}; }, map, c.lang);
        MemoryDialogView& v = host.show(dlg);
        // The list shows where COM3 leads; choosing it opens that device.
        EXPECT_EQ(v.items(C::kPort)[2], "COM3 — " + pts);
        // Position 2 is COM3, the entry stored under key 3 above.
        ASSERT_TRUE(v.choose(C::kPort, 2));
        ASSERT_TRUE(v.click(C::kOpenPort));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.text);
        EXPECT_EQ(host.messages[0].detail, c.detail);
        EXPECT_TRUE(v.isEnabled(C::kOpenPort));
    }
    ::close(master);
}

} // namespace
} // namespace mst::ui
