// mst-sim as printers of the broadcast protocol on UDP: any number of them answer search and
// save requests on the address and port they are given (127.0.0.1 on a free port in tests, or
// 0.0.0.0:61001 with --lan inside a network namespace the test made).
#include <poll.h>

#include <cstdio>
#include <string>

#include "core/parse.h"
#include "netcfg/net_settings.h"
#include "sim/lan_reach.h"
#include "sim/network_devices.h"
#include "sim/problem_tally.h"
#include "sim/sim_feature.h"

namespace mst::sim {
namespace {

class NetworkPrinterFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        const char* g = "Network printers";
        app.add_option("--netprn-udp", m_address,
                       "answer as network printers on HOST:PORT (UDP, e.g. 127.0.0.1:61001)")
            ->group("Transports");
        app.add_option("--netprn-count", m_count,
                       "this many printers (MACs 00:1B:0A:00:00:01 and up; default 1)")
            ->check(CLI::Range(1, 65535))
            ->group(g);
        app.add_option("--netprn-repeat", m_repeat, "send every reply this many times (default 1)")
            ->check(CLI::Range(1, 8))
            ->group(g);
        app.add_flag("--netprn-no-save-reply", m_noSaveReply, "take saves without confirming them")->group(g);
    }

    bool start(EventLoop& loop, std::string& error) override
    {
        if (m_address.empty()) return true;
        const auto where = parseHostPort(m_address, {.defaultPort = std::nullopt, .portZero = true});
        if (!where) {
            error = "--netprn-udp takes an IPv4 address and a port, such as 127.0.0.1:61001";
            return false;
        }
        if (!reachAllowed(where->host, "--netprn-udp", error)) return false;
        if (!m_devices.socket.open({where->host, where->port}, error)) return false;
        for (unsigned i = 1; i <= m_count; ++i) {
            NetworkPrinter& p = m_devices.printers.emplace_back(simulatedPrinterRecord(i));
            p.setRepeat(m_repeat);
            p.setNoSaveReply(m_noSaveReply);
        }
        const auto local = m_devices.socket.local();
        std::printf("netprn: listening %s:%u\n", netcfg::ipv4Text(local.address).c_str(), static_cast<unsigned>(local.port));
        std::fflush(stdout);
        m_loop = &loop;
        loop.watch(m_devices.socket.fd(), POLLIN, [this](short) { pump(); });
        return true;
    }

    void stop() override
    {
        if (m_loop && m_devices.socket.isOpen()) m_loop->unwatch(m_devices.socket.fd());
    }

private:
    void pump()
    {
        m_devices.pump();
        // Every request that departs from the protocol is said on stderr, where tests look.
        for (const auto& problem : m_devices.newProblems()) {
            std::fprintf(stderr, "netprn: problem: %s\n", problem.c_str());
            addProblems(1);
        }
    }

    std::string m_address;
    unsigned m_count = 1;
    unsigned m_repeat = 1;
    bool m_noSaveReply = false;
    SimulatedPrinters m_devices;
    EventLoop* m_loop = nullptr;
};

const RegisterFeature kRegister([] { return std::make_unique<NetworkPrinterFeature>(); });

} // namespace
} // namespace mst::sim
