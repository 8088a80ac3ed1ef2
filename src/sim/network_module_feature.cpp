// mst-sim as network modules of the configuration protocol on UDP: one or many modules answer
// search and write requests on the address and port they are given (127.0.0.1:50005 in
// tests, or 0.0.0.0:50005 with --lan inside a network namespace the test made).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/parse.h"
#include "core/protocol_settings.h"
#include "core/trace.h"
#include "core/unique_fd.h"
#include "netcfg/config_exchange.h"
#include "netcfg/net_settings.h"
#include "sim/lan_reach.h"
#include "sim/module_config.h"
#include "sim/network_devices.h"
#include "sim/network_module.h"
#include "sim/sim_feature.h"

namespace mst::sim {
namespace {

// Leaves out untouched when the text is refused, so the caller's starting value survives a
// failure.
bool parseNumber(const std::string& text, unsigned long max, unsigned long& out)
{
    const auto n = parseUnsigned(text, max, 0);
    if (n) out = static_cast<unsigned long>(*n);
    return n.has_value();
}

// Checks its options in start(), which builds the modules and hangs their shared socket on the
// event loop. From then on the loop's callback does the work, until stop() takes the watch away.
class NetworkModuleFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        const char* g = "Network module";
        // A transport like --tcp: asking only for the module leaves the printer's default port alone.
        app.add_option("--netmod-udp", m_address, "answer as a network module on HOST:PORT (UDP, e.g. 127.0.0.1:50005)")
            ->group("Transports");
        app.add_option("--netmod-mac", m_macText, "the module's MAC (default 00:30:F9:00:00:01)")->group(g);
        // Kept as text so that start() can parse it with parseNumber() and word its own error; the
        // default shows that a 0x prefix is accepted.
        app.add_option("--netmod-model", m_model, "the model byte of replies (default 0x15)")->group(g);
        app.add_option("--netmod-version", m_versionText, "version bytes V1.V2.V3 (default 1.2.4)")->group(g);
        app.add_option("--netmod-config", m_configPath,
                       "FILE of 'key = value' lines: product, product_ext, ip, mask, gateway, dns, options, "
                       "wifi_flags, ssid, wpa_passphrase, password (hex), portN_local_port, portN_mode")
            ->group(g);
        app.add_option("--netmod-write-status", m_writeStatus, "answer writes with this status: 0, 2 or 3")
            ->check(CLI::IsMember({0, 2, 3}))
            ->group(g);
        app.add_flag("--netmod-no-store", m_noStore, "set the do-not-store bit (header byte 5 bit 1) in replies")
            ->group(g);
        app.add_option("--netmod-count", m_count,
                       "answer as this many modules (MACs counting up from --netmod-mac; default 1)")
            ->check(CLI::Range(1, 4096))
            ->group(g);
    }

    bool start(EventLoop& loop, std::string& error) override
    {
        // Without an address the feature stays off and reports success, so the other --netmod
        // options are not even checked.
        if (m_address.empty()) return true;
        auto settings = loadProtocolSettings();
        if (!settings.settings) {
            error = settings.error;
            return false;
        }
        NetworkModule::Identity id;
        // Colons are dropped wherever they stand, so 0030F9000001 reads the same as
        // 00:30:F9:00:00:01. The size check must precede the copy, which writes as many bytes as
        // were parsed.
        auto mac = fromHex(removeColons(m_macText));
        if (!mac || mac->size() != 6) {
            error = "--netmod-mac takes six hexadecimal pairs, such as 00:30:F9:00:00:01";
            return false;
        }
        std::copy(mac->begin(), mac->end(), id.mac.begin());
        unsigned long model = 0;
        if (!parseNumber(m_model, 0xFF, model)) {
            error = "--netmod-model takes a number from 0 to 255";
            return false;
        }
        id.model = static_cast<uint8_t>(model);
        unsigned v[3];
        char tail = 0;
        // The trailing %c catches leftovers: "1.2.4" converts three items and passes, "1.2.4x"
        // converts four and "1.2" two, and both are refused.
        if (std::sscanf(m_versionText.c_str(), "%u.%u.%u%c", &v[0], &v[1], &v[2], &tail) != 3 || v[0] > 255 ||
            v[1] > 255 || v[2] > 255) {
            error = "--netmod-version takes three numbers from 0 to 255, such as 1.2.4";
            return false;
        }
        for (int i = 0; i < 3; ++i) id.version[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v[i]);

        netcfg::DeviceConfig config;
        // A Wi-Fi product in infrastructure mode on channel 6 at 10.1.0.N/16 (N counting with
        // the modules unless the configuration file gives an address).
        config.productCode = 0x15;
        config.subnetMask = 0xFFFF0000;
        config.gateway = 0x0A01FFFE;
        config.wifiFlags = 0x61;
        const std::string ssid = "SimModule";
        std::copy(ssid.begin(), ssid.end(), config.ssid.begin());
        config.ports[0].present = true;
        config.ports[0].setLocalPort(1470);
        // Runs after the defaults are in place, so that what the file sets wins over them.
        if (!m_configPath.empty() && !loadModuleConfig(m_configPath, config, error)) return false;
        // Decided once, before the loop. A nonzero address from the file goes to every module
        // alike; zero counts as no address given.
        const bool numbered = config.localIp == 0;

        const auto where = parseHostPort(m_address, {.defaultPort = std::nullopt, .portZero = true});
        if (!where) {
            error = "--netmod-udp takes an IPv4 address and a port, such as 127.0.0.1:50005";
            return false;
        }
        // Must come before open(), so that a refused address never gets a socket.
        if (!reachAllowed(where->host, "--netmod-udp", error)) return false;
        if (!m_devices.socket.open({where->host, where->port}, error)) return false;
        for (unsigned i = 0; i < m_count; ++i) {
            NetworkModule::Identity each = id;
            // The MAC counts up from the one given, carrying into the bytes before.
            uint64_t n = 0;
            // Packs the six bytes into the low 48 bits, first byte highest, so one addition
            // carries across bytes. The loop below unpacks from the last byte: 00:30:F9:00:00:FF
            // plus 1 becomes 00:30:F9:00:01:00.
            for (uint8_t b : id.mac) n = n << 8 | b;
            n += i;
            for (int b = 5; b >= 0; --b, n >>= 8) each.mac[static_cast<std::size_t>(b)] = static_cast<uint8_t>(n);
            netcfg::DeviceConfig own = config;
            if (numbered) own.localIp = 0x0A010000u + i + 1;
            NetworkModule& m = m_devices.modules.emplace_back(each, own, *settings.settings);
            // A negative value means the option was not given, and the module then judges each
            // write itself. A given 0 is a forced status, not the same as leaving the option out.
            if (m_writeStatus >= 0) m.forceWriteStatus(static_cast<uint8_t>(m_writeStatus));
            m.setDoNotStoreFlag(m_noStore);
        }
        // Port 0 lets the system choose, so the line prints what the socket reports, not what the
        // option said.
        const auto local = m_devices.socket.local();
        std::printf("netmod: listening %s:%u\n", netcfg::ipv4Text(local.address).c_str(), static_cast<unsigned>(local.port));
        // Standard output into a pipe is usually buffered in blocks; without the flush a process
        // waiting for this line might not see it.
        std::fflush(stdout);
        m_loop = &loop;
        // The callback holds this object's address, so the watch must be removed through stop()
        // before the object goes away.
        loop.watch(m_devices.socket.fd(), POLLIN, [this](short) { m_devices.pump(); });
        return true;
    }

    void stop() override
    {
        // The socket is not open when the feature was never switched on or start() failed early;
        // there is no watch to remove then. The descriptor is only unwatched here, not closed.
        if (!m_devices.socket.isOpen()) return;
        if (m_loop) m_loop->unwatch(m_devices.socket.fd());
    }

private:
    static std::string removeColons(std::string s)
    {
        std::erase(s, ':');
        return s;
    }

    std::string m_address, m_macText = "00:30:F9:00:00:01", m_model = "0x15", m_versionText = "1.2.4", m_configPath;
    int m_writeStatus = -1;
    bool m_noStore = false;
    unsigned m_count = 1;
    SimulatedModules m_devices;
    EventLoop* m_loop = nullptr;
};

// The class is local to this unit, so this constant, built during static initialisation, is what
// hands over the means to create it.
const RegisterFeature kRegister([] { return std::make_unique<NetworkModuleFeature>(); });

} // namespace
} // namespace mst::sim
