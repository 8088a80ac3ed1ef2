// The printer's Wi-Fi interface: a raw TCP port (9100 on a real printer). Clients are
// served one after the other, as the printer does; the next waits in the listen queue
// until the current one goes away. A client that drops never stops the simulator.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/parse.h"
#include "core/trace.h"
#include "core/unique_fd.h"
#include "sim/sim_feature.h"
#include "sim/sim_printer.h"

namespace mst::sim {
namespace {

// How long the listener rests after an accept failed for want of descriptors or memory.
constexpr uint32_t kAcceptRetryMs = 250;

class TcpFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        m_app = &app;
        app.add_option("--tcp", m_address, "listen on HOST:PORT (default 127.0.0.1:9100 when no transport is given; "
                                           "port 0 picks a free one)")
            ->group("Transports");
    }

    bool start(EventLoop& loop, std::string& error) override
    {
        if (m_address.empty()) {
            // Default transport: only when no transport option at all was given.
            for (const CLI::Option* o : m_app->get_options())
                if (o->get_group() == "Transports" && o->count() > 0) return true;
            m_address = "127.0.0.1:9100";
        }
        m_loop = &loop;
        const auto where = parseHostPort(m_address, {.defaultPort = std::nullopt, .portZero = true});
        if (!where) {
            error = "--tcp takes an IPv4 address and a port, such as 127.0.0.1:9100";
            return false;
        }
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(where->host);
        sa.sin_port = htons(where->port);
        if (!SimPrinter::instance().start(error)) return false;

        m_listen.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        int one = 1;
        if (!m_listen || ::setsockopt(m_listen.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
            ::bind(m_listen.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_listen.get(), 8) != 0) {
            error = "cannot listen on " + m_address + ": " + std::strerror(errno);
            return false;
        }
        socklen_t len = sizeof sa;
        ::getsockname(m_listen.get(), reinterpret_cast<sockaddr*>(&sa), &len);
        char host[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &sa.sin_addr, host, sizeof host);
        std::printf("tcp: listening %s:%u\n", host, static_cast<unsigned>(ntohs(sa.sin_port)));
        std::fflush(stdout);
        watchListener();
        return true;
    }

    void stop() override
    {
        if (m_acceptRetry != 0) m_loop->cancel(m_acceptRetry);
        m_acceptRetry = 0;
        dropClient();
        m_listen.reset();
    }

private:
    void watchListener()
    {
        m_loop->watch(m_listen.get(), POLLIN, [this](short) { acceptClient(); });
    }

    void acceptClient()
    {
        UniqueFd fd(::accept4(m_listen.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            const int err = errno;
            // Out of descriptors or memory: the client stays in the listen queue and the
            // listener stays readable, so polling it again at once would spin. Look again
            // after a pause. Anything else: the client gave up before it was taken.
            if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM) {
                trace::line(std::string("sim tcp: cannot take a client now (") + std::strerror(err) + "); again in " +
                            std::to_string(kAcceptRetryMs) + " ms");
                m_loop->unwatch(m_listen.get());
                m_acceptRetry = m_loop->after(kAcceptRetryMs, [this] {
                    m_acceptRetry = 0;
                    watchListener();
                });
            }
            return;
        }
        // One client at a time: the listener is not watched until this one goes away.
        m_loop->unwatch(m_listen.get());
        m_client = std::move(fd);
        m_answered = false;
        m_sender = std::make_unique<ReplySender>(*m_loop, m_client.get(), Transport::Tcp);
        SimPrinter::instance().resetStream(Transport::Tcp);
        trace::line("sim tcp: client connected");
        m_loop->watch(m_client.get(), POLLIN, [this](short) { readClient(); });
    }

    void readClient()
    {
        uint8_t buf[4096];
        ssize_t n = ::recv(m_client.get(), buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) {
            trace::line("sim tcp: client went away");
            dropClient();
            watchListener();
            return;
        }
        auto& printer = SimPrinter::instance();
        if (printer.config().dropAfterChallenge && m_answered) {
            // The frame is still logged: the test wants to see what was sent before the drop.
            printer.receive(ByteView(buf, static_cast<std::size_t>(n)), Transport::Tcp);
            trace::line("sim tcp: dropping the client as asked");
            dropClient();
            watchListener();
            return;
        }
        auto replies = printer.receive(ByteView(buf, static_cast<std::size_t>(n)), Transport::Tcp);
        if (!replies.empty()) m_answered = true;
        m_sender->send(std::move(replies), printer.config().firmware.splitBytes > 0);
    }

    void dropClient()
    {
        if (!m_client) return;
        m_sender.reset();
        m_loop->unwatch(m_client.get());
        m_client.reset();
        SimPrinter::instance().resetStream(Transport::Tcp);
    }

    CLI::App* m_app = nullptr;
    EventLoop* m_loop = nullptr;
    std::string m_address;
    UniqueFd m_listen;
    UniqueFd m_client;
    int m_acceptRetry = 0; // the timer that watches the listener again after a failed accept
    bool m_answered = false;
    std::unique_ptr<ReplySender> m_sender;
};

const RegisterFeature kRegister([] { return std::make_unique<TcpFeature>(); });

} // namespace
} // namespace mst::sim
