// The printer's serial port: a pseudo-terminal whose slave a program opens as its COM
// port (mst --map COM1=PATH). PATH is a symbolic link to the slave, made at start and
// removed at stop. The program may close and reopen the port as often as it likes.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/trace.h"
#include "sim/pseudo_terminal.h"
#include "sim/sim_feature.h"
#include "sim/sim_printer.h"

namespace mst::sim {
namespace {

namespace fs = std::filesystem;

class PtyFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        app.add_option("--pty-link", m_linkPath, "make a pseudo-terminal serial port and link PATH to it")
            ->group("Transports");
    }

    bool start(EventLoop& loop, std::string& error) override
    {
        if (m_linkPath.empty()) return true;
        if (!SimPrinter::instance().start(error)) return false;
        std::error_code ec;
        // Replace only a stale link from an earlier run, never a file or folder.
        if (fs::is_symlink(fs::symlink_status(m_linkPath, ec))) fs::remove(m_linkPath, ec);
        if (fs::exists(fs::symlink_status(m_linkPath, ec))) {
            error = "--pty-link: " + m_linkPath + " exists and is not a symbolic link";
            return false;
        }
        if (!m_pty.open(error)) return false;
        fs::create_symlink(m_pty.slavePath(), m_linkPath, ec);
        if (ec) {
            error = "cannot link " + m_linkPath + " to " + m_pty.slavePath() + ": " + ec.message();
            return false;
        }
        m_linked = true;
        m_loop = &loop;
        m_sender = std::make_unique<ReplySender>(loop, m_pty.master(), Transport::Serial,
                                                 SimPrinter::instance().config().serialLatencyMs);
        watchMaster();
        std::printf("pty: %s\n", m_pty.slavePath().c_str());
        std::fflush(stdout);
        return true;
    }

    void stop() override
    {
        if (m_pauseTimer) m_loop->cancel(m_pauseTimer);
        m_pauseTimer = 0;
        m_sender.reset();
        if (m_loop && m_pty.isOpen()) m_loop->unwatch(m_pty.master());
        if (m_linked) {
            std::error_code ec;
            // Only our own link: another run may have taken the name meanwhile.
            if (fs::read_symlink(m_linkPath, ec) == fs::path(m_pty.slavePath())) fs::remove(m_linkPath, ec);
        }
        m_pty.close();
    }

private:
    void watchMaster()
    {
        m_loop->watch(m_pty.master(), POLLIN, [this](short) { readMaster(); });
    }

    void readMaster()
    {
        uint8_t buf[4096];
        ssize_t n = ::read(m_pty.master(), buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) {
            // Cannot happen while we hold a slave descriptor; stop watching rather than spin.
            std::fprintf(stderr, "mst-sim: pseudo-terminal failed: %s\n", n < 0 ? std::strerror(errno) : "closed");
            m_loop->unwatch(m_pty.master());
            return;
        }
        auto& printer = SimPrinter::instance();
        auto replies = printer.receive(ByteView(buf, static_cast<std::size_t>(n)), Transport::Serial);
        m_sender->send(std::move(replies), printer.config().firmware.splitBytes > 0);
        if (const uint32_t pause = printer.config().readPauseMs) {
            m_loop->unwatch(m_pty.master());
            m_pauseTimer = m_loop->after(pause, [this] {
                m_pauseTimer = 0;
                watchMaster();
            });
        }
    }

    std::string m_linkPath;
    PseudoTerminal m_pty;
    bool m_linked = false;
    EventLoop* m_loop = nullptr;
    int m_pauseTimer = 0;
    std::unique_ptr<ReplySender> m_sender;
};

const RegisterFeature kRegister([] { return std::make_unique<PtyFeature>(); });

} // namespace
} // namespace mst::sim
