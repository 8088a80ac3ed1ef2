// The printer on USB: a fake sysfs and /dev tree under --usb-root, laid out as the kernel's
// printer-class driver lays out a real one, whose device node is a pseudo-terminal.
// SIGUSR1 unplugs the printer (entries removed, pseudo-terminal closed, so the program's
// next transfer fails) and SIGUSR2 plugs it in again (a new pseudo-terminal, same names).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/trace.h"
#include "sim/pseudo_terminal.h"
#include "sim/sim_feature.h"
#include "sim/sim_printer.h"

namespace mst::sim {
namespace {

// "vvvv:pppp" in lower-case hexadecimal, as sysfs writes the ids.
bool isUsbIdForm(const std::string& id)
{
    // The two checks fix the shape at four digits, a colon and four digits, so start() can cut the
    // id with substr(0, 4) and substr(5) without testing lengths again.
    if (id.size() != 9 || id[4] != ':') return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i == 4) continue;
        const char c = id[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

namespace fs = std::filesystem;

// Global because a signal handler gets no object pointer. onUsbSignal() writes to [1] and the
// event loop reads [0]; both are -1 until start() makes the pipe.
int g_usbSignalPipe[2] = {-1, -1};

void onUsbSignal(int sig)
{
    // Only the self-pipe: the event loop does the work.
    const int saved = errno;
    // One byte per signal: 'u' for unplug, 'p' for plug. onSignalPipe() takes a byte other than
    // 'u' as a plug.
    char c = sig == SIGUSR1 ? 'u' : 'p';
    // write() may be called from a signal handler. The pipe is non-blocking, so a full pipe loses
    // the byte instead of hanging the interrupted code.
    [[maybe_unused]] auto n = ::write(g_usbSignalPipe[1], &c, 1);
    // The handler can land between a failed system call and the code that reads its errno, so a
    // failed write here must not show there.
    errno = saved;
}

// An open m_pty means "plugged in": plug() and unplug() both test it first, so a repeated signal
// changes nothing. Apart from the handler's one-byte write, the work runs on the event loop, so
// the members need no lock.
class UsbFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        app.add_option("--usb-root", m_root, "expose a fake USB printer under DIR (sys/ and dev/)")
            ->group("Transports");
        app.add_option("--usb-id", m_id, "vendor:product of the fake USB printer (default 12ee:9485)")
            ->group("Printer");
    }

    bool start(EventLoop& loop, std::string& error) override
    {
        // Without --usb-root m_loop also stays null, and stop() leaves at its first line.
        if (m_root.empty()) return true;
        if (!isUsbIdForm(m_id)) {
            error = "--usb-id takes vendor:product in lower-case hexadecimal, such as 12ee:9485";
            return false;
        }
        if (!SimPrinter::instance().start(error)) return false;
        // Set before the tree is made, so stop() can also clear up after a start() that fails
        // further down.
        m_loop = &loop;

        std::error_code ec;
        const fs::path root(m_root);
        // Must be asked before the directories are made: stop() removes the whole of sys or dev
        // just where this run created it.
        m_madeSys = !fs::exists(root / "sys", ec);
        m_madeDev = !fs::exists(root / "dev", ec);
        const fs::path device = root / "sys/devices/fake-usb/1-1";
        // create_directories() clears ec when it succeeds, so each later call runs only while ec
        // is clean; otherwise it would wipe out an earlier error.
        fs::create_directories(device / "1-1:1.0/usbmisc/lp0", ec);
        if (!ec) fs::create_directories(root / "sys/class/usbmisc", ec);
        if (!ec) fs::create_directories(root / "dev/usb", ec);
        if (ec) {
            error = "cannot make the fake USB tree under " + m_root + ": " + ec.message();
            return false;
        }
        // "12ee:9485" becomes "12ee" in idVendor and "9485" in idProduct, each with a line feed.
        if (!writeFile(device / "idVendor", m_id.substr(0, 4) + "\n") ||
            !writeFile(device / "idProduct", m_id.substr(5) + "\n")) {
            error = "cannot write the fake USB identifiers under " + m_root;
            return false;
        }
        // O_NONBLOCK serves both ends: the handler cannot hang on a full pipe, and the read loop
        // in onSignalPipe() ends when the pipe is empty.
        if (::pipe2(g_usbSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
            error = std::string("cannot make the signal pipe: ") + std::strerror(errno);
            return false;
        }
        // The pipe and its watch come before the handlers, so a signal that arrives right after
        // sigaction() already has somewhere to go.
        loop.watch(g_usbSignalPipe[0], POLLIN, [this](short) { onSignalPipe(); });
        struct sigaction sa {};
        sa.sa_handler = onUsbSignal;
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGUSR1, &sa, nullptr);
        ::sigaction(SIGUSR2, &sa, nullptr);
        // The printer starts plugged in; SIGUSR1 is needed before a SIGUSR2 has an effect.
        return plug(error);
    }

    void stop() override
    {
        if (m_root.empty() || !m_loop) return;
        // Runs before the directories go, because the two lp0 links may lie in a sys or dev that
        // was there before and is kept.
        unplug(false);
        ::signal(SIGUSR1, SIG_DFL);
        ::signal(SIGUSR2, SIG_DFL);
        std::error_code ec;
        const fs::path root(m_root);
        fs::remove_all(root / "sys/devices/fake-usb", ec);
        if (m_madeSys) fs::remove_all(root / "sys", ec);
        if (m_madeDev) fs::remove_all(root / "dev", ec);
    }

private:
    fs::path nodePath() const { return fs::path(m_root) / "dev/usb/lp0"; }
    fs::path classPath() const { return fs::path(m_root) / "sys/class/usbmisc/lp0"; }

    static bool writeFile(const fs::path& p, const std::string& text)
    {
        std::ofstream out(p, std::ios::trunc);
        out << text;
        return static_cast<bool>(out);
    }

    bool plug(std::string& error)
    {
        // A second SIGUSR2 in a row ends here and keeps the running terminal.
        if (m_pty.isOpen()) return true;
        if (!m_pty.open(error)) return false;
        std::error_code ec;
        // A link left by a run that ended without stop() would make create_symlink() fail, so both
        // names are cleared first.
        fs::remove(nodePath(), ec);
        fs::remove(classPath(), ec);
        fs::create_symlink(m_pty.slavePath(), nodePath(), ec);
        // The target is relative to the directory that holds the link: from sys/class/usbmisc,
        // "../.." is sys, so the link still works when the root is moved.
        if (!ec) fs::create_symlink("../../devices/fake-usb/1-1/1-1:1.0/usbmisc/lp0", classPath(), ec);
        if (ec) {
            error = "cannot make the fake USB device entries: " + ec.message();
            m_pty.close();
            return false;
        }
        // Made anew for each plug, since it is tied to the master descriptor of this one terminal.
        m_sender = std::make_unique<ReplySender>(*m_loop, m_pty.master(), Transport::Usb);
        watchMaster();
        std::printf("usb: plugged %s\n", m_pty.slavePath().c_str());
        // Output to a pipe is buffered, so without the flush a script waiting for this line could
        // wait for long.
        std::fflush(stdout);
        return true;
    }

    void unplug(bool announce)
    {
        if (!m_pty.isOpen()) return;
        std::error_code ec;
        // The names go first, so no program can open the device by them while the rest is taken
        // down.
        fs::remove(nodePath(), ec);
        fs::remove(classPath(), ec);
        // Every byte the program's write was told went out must reach the simulator: stop
        // the slave's output first, then read what is in flight before the device goes.
        m_pty.holdSlaveOutput();
        // A read pause may be running; its callback would watch the master again after the
        // terminal is closed.
        if (m_pauseTimer) m_loop->cancel(m_pauseTimer);
        m_pauseTimer = 0;
        // Needs m_sender and the open master, so it comes before both are given up.
        drain();
        m_sender.reset();
        // Before close(), or the loop would go on polling a descriptor number that the next open
        // may reuse.
        m_loop->unwatch(m_pty.master());
        m_pty.close();
        SimPrinter::instance().resetStream(Transport::Usb);
        if (announce) {
            std::printf("usb: unplugged\n");
            std::fflush(stdout);
        }
    }

    // Reads the master until it stays quiet for a short while (the kernel hands bytes from
    // slave to master asynchronously); bounded so that a busy writer cannot hold us.
    void drain()
    {
        // Each round waits up to 50 ms and reads up to 4096 bytes. One quiet round ends the loop;
        // 200 rounds limit the waiting to 10 seconds.
        for (int round = 0; round < 200; ++round) {
            pollfd p{m_pty.master(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) return;
            // No pause is allowed here: it would start a timer that outlives the terminal.
            if (!readMaster(false)) return;
        }
    }

    void watchMaster()
    {
        m_loop->watch(m_pty.master(), POLLIN, [this](short) { readMaster(true); });
    }

    bool readMaster(bool mayPause)
    {
        uint8_t buf[4096];
        ssize_t n = ::read(m_pty.master(), buf, sizeof buf);
        // Nothing to read just now, which is no failure: the watch stays in place.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
        if (n <= 0) {
            std::fprintf(stderr, "mst-sim: fake USB device failed: %s\n", n < 0 ? std::strerror(errno) : "closed");
            // A failed descriptor could be reported again on each turn of the loop. m_pty stays
            // open, so a new terminal comes only after an unplug and a plug.
            m_loop->unwatch(m_pty.master());
            return false;
        }
        auto& printer = SimPrinter::instance();
        auto replies = printer.receive(ByteView(buf, static_cast<std::size_t>(n)), Transport::Usb);
        if (m_sender) m_sender->send(std::move(replies), printer.config().firmware.splitBytes > 0);
        // Plays a slow printer: unread bytes stay in the terminal until the writer has to wait.
        // With a pause of 100 ms, at most 4096 bytes go in per 100 ms, about 40 KB a second.
        if (const uint32_t pause = printer.config().readPauseMs; pause && mayPause) {
            m_loop->unwatch(m_pty.master());
            m_pauseTimer = m_loop->after(pause, [this] {
                // Cleared first, so that unplug() does not cancel a timer that has already fired.
                m_pauseTimer = 0;
                watchMaster();
            });
        }
        return true;
    }

    void onSignalPipe()
    {
        char c;
        // Several signals may have come before the loop got here; their bytes are handled in order
        // until the read finds the pipe empty.
        while (::read(g_usbSignalPipe[0], &c, 1) == 1) {
            if (c == 'u') {
                unplug(true);
            } else {
                std::string error;
                // The simulator carries on after a failed plug; the terminal is closed by then, so
                // another SIGUSR2 tries again.
                if (!plug(error)) std::fprintf(stderr, "mst-sim: USB plug failed: %s\n", error.c_str());
            }
        }
    }

    std::string m_root;
    std::string m_id = "12ee:9485";
    bool m_madeSys = false;
    bool m_madeDev = false;
    EventLoop* m_loop = nullptr;
    PseudoTerminal m_pty;
    int m_pauseTimer = 0;
    std::unique_ptr<ReplySender> m_sender;
};

const RegisterFeature kRegister([] { return std::make_unique<UsbFeature>(); });

} // namespace
} // namespace mst::sim
