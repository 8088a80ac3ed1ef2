#pragma once
// mst-sim playing one network module on 127.0.0.1, and the program's side of the exchanges
// with it: requests from the netcfg builders, replies through AcceptReply.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/protocol_settings.h"
#include "netcfg/config_exchange.h"
#include "support/child_process.h"
#include "support/loopback.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace mst::test {

// What the simulated module is given. The secrets are distinctive so that a leak is found.
inline const netcfg::Mac kModuleMac{0x00, 0x30, 0xF9, 0x12, 0x34, 0x56};
inline const std::string kModuleMacText = "00:30:F9:12:34:56";
inline const std::string kSsid = "Lab Net 5";
inline const std::string kPassphrase = "Kite-Harbor-7713-Quartz";
inline const std::string kPasswordText = "Gl4ssD00r!";
inline const std::string kModuleConfig = "# a Wi-Fi product with two ports\n"
                                         "product = 0x15\n"
                                         "ip = 192.168.17.40\n"
                                         "mask = 255.255.255.0\n"
                                         "gateway = 192.168.17.1\n"
                                         "dns = 192.168.17.2\n"
                                         "options = 0x00010004\n"
                                         "wifi_flags = 0x00020001\n"
                                         "ssid = " + kSsid + "\n"
                                         "wpa_passphrase = " + kPassphrase + "\n"
                                         "password = 476C3473734430307221\n"
                                         "port0_local_port = 9100\n"
                                         "port0_mode = 1\n"
                                         "port1_local_port = 9101\n"
                                         "port1_mode = 3\n";

class SimulatedModule {
public:
    // Starts mst-sim with the module above and `extraArgs`; ok() tells whether it answers.
    explicit SimulatedModule(const std::vector<std::string>& extraArgs = {});
    bool ok() const { return m_port != 0 && m_udp.ok(); }
    std::string failure() const; // what mst-sim wrote to stderr

    // Sends one datagram and takes the next one that arrives (at most 5 s).
    std::optional<LoopbackUdp::Datagram> exchange(ByteView request) const;
    bool send(ByteView datagram) const { return m_udp.send(datagram, m_port); }
    std::optional<LoopbackUdp::Datagram> receive(int timeoutMs = 5000) const { return m_udp.receive(timeoutMs); }

    // Ends the simulator: 0 when it shut down cleanly on SIGTERM.
    int stop() { return m_sim.stop().value_or(-1); }

private:
    TempDir m_dir;
    mutable ChildProcess m_sim; // mutable: reading its stderr drains a pipe
    LoopbackUdp m_udp;
    uint16_t m_port = 0;
};

// One search exchange: the builder's request, the first reply through AcceptReply.
struct SearchOutcome {
    std::optional<LoopbackUdp::Datagram> reply;
    netcfg::AcceptResult result = netcfg::AcceptResult::Dropped;
    netcfg::ConfigExchange ex;
};
SearchOutcome search(const SimulatedModule& m, netcfg::StoredStreamList& stored, const ProtocolSettings& s);

std::string fieldText(ByteView field); // up to the first zero byte

} // namespace mst::test
