// The --lan switch: lets the simulated network printers and modules listen beyond loopback.
#include "netcfg/net_settings.h"
#include "sim/lan_reach.h"
#include "sim/sim_feature.h"

namespace mst::sim {
namespace {

// Set while main parses the command line, so lanAllowed() answers false until then; ask it from
// start() or later, not from addOptions().
bool g_lan = false;

class LanFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        app.add_flag("--lan", g_lan,
                     "let --netprn-udp and --netmod-udp listen on an address other machines reach (0.0.0.0, a LAN "
                     "address); without it they take loopback addresses (127.0.0.0/8) only")
            ->group("Transports");
    }
    bool start(EventLoop&, std::string&) override { return true; }
};

const RegisterFeature kRegister([] { return std::make_unique<LanFeature>(); });

} // namespace

bool lanAllowed() { return g_lan; }

bool reachAllowed(uint32_t address, const std::string& option, std::string& error)
{
    if (lanAllowed() || address >> 24 == 127) return true;
    error = option + " " + netcfg::ipv4Text(address) +
            " would answer other machines on the network; give a loopback address (127.x.x.x), or add --lan to "
            "serve a network";
    return false;
}

} // namespace mst::sim
