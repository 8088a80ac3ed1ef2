// Hostile datagrams into the simulated network module: it must answer or ignore, and any
// answer must be a reply the program accepts.
#include <cstdint>
#include <cstdlib>

#include "netcfg/config_exchange.h"
#include "sim/network_module.h"

using namespace mst;
using namespace mst::netcfg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ProtocolSettings s = loadProtocolSettings().settings.value_or(ProtocolSettings{});
    const Mac mac{0x00, 0x30, 0xF9, 0x00, 0x00, 0x01};
    DeviceConfig c;
    c.productCode = 0x15;
    c.localIp = 0x0A010107;
    c.ports[0].present = true;
    sim::NetworkModule module({mac, 0x15, {1, 2, 4}}, c, s);
    auto reply = module.handle(ByteView(data, size));
    if (reply) {
        ConfigExchange ex;
        ex.command = ConfigCommand::Search;
        if (AcceptReply(ex, 0x7F000001, *reply, s) != AcceptResult::Accepted) std::abort();
    }
    return 0;
}
