#pragma once
// A network of simulated printers and modules on 127.0.0.1, answering on virtual time: every
// sleep of the ManualClock lets them answer what has arrived (loopback delivers a datagram
// within the send), so a 2-second search costs microseconds. The session under test binds
// 127.0.0.1 on free ports and sends to the simulated devices' ports only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "core/clock.h"
#include "netcfg/net_settings.h"
#include "netcfg/network_session.h"
#include "netcfg/readable_watch.h"
#include "platform/shared_status.h"
#include "sim/network_devices.h"
#include "support/programs.h"

namespace mst::netcfg::test {

inline constexpr uint32_t kLoopback = 0x7F000001;

inline netcfg::Ipv4Endpoint boundTo(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

inline DeviceConfig moduleConfig(uint8_t lastIpOctet)
{
    DeviceConfig c;
    c.productCode = product::kWifi;
    c.localIp = 0x0A000000u | lastIpOctet;
    c.subnetMask = 0xFFFFFF00;
    c.gateway = 0x0A000001;
    c.dnsServer = 0x0A000001;
    c.ports[0].present = true;
    c.ports[0].setLocalPort(9100);
    c.wifiFlags = 0x00040061; // infrastructure, channel 6, WPA2-PSK
    const std::string ssid = "Module Net";
    std::copy(ssid.begin(), ssid.end(), c.ssid.begin());
    return c;
}

class LoopbackNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(printers.socket.open({kLoopback, 0}, error)) << error;
        ASSERT_TRUE(modules.socket.open({kLoopback, 0}, error)) << error;
        settings.broadcastAddress = "127.0.0.1";
        settings.printerPort = printers.socket.local().port;
        settings.modulePort = modules.socket.local().port;
        settings.bindAddress = kLoopback;
        settings.printerBindPort = 0;
        settings.moduleBindPort = 0;
        clock.setOnAdvance([this](uint64_t) {
            printers.pump();
            modules.pump();
        });
        session = std::make_unique<NetworkSession>(clock, *status, watch, protocol, settings);
    }

    void TearDown() override
    {
        session.reset();
        clock.setOnAdvance({});
        // The simulated devices heard nothing that departs from the protocol.
        EXPECT_TRUE(printers.newProblems().empty());
    }

    // The references hold until the next device of the kind is added.
    sim::NetworkModule& addModule(const Mac& mac, DeviceConfig config = moduleConfig(7))
    {
        sim::NetworkModule::Identity id;
        id.mac = mac;
        id.model = 0x26;
        id.version = {1, 2, 4};
        return modules.modules.emplace_back(id, config, protocol);
    }

    sim::NetworkPrinter& addPrinter(unsigned number)
    {
        return printers.printers.emplace_back(sim::simulatedPrinterRecord(number));
    }

    // The session's sockets are on loopback, whatever they sent to.
    void expectLoopbackOnly()
    {
        if (auto* s = session->printerSocket(); s && s->isOpen()) {
            EXPECT_EQ(boundTo(s->fd()).address, kLoopback);
            EXPECT_EQ(s->destination().address, kLoopback);
        }
    }

    ManualClock clock;
    std::unique_ptr<SharedStatus> status = SharedStatus::processPrivate();
    PolledWatch watch;
    ProtocolSettings protocol = mst::test::protocolSettings();
    NetSettings settings;
    sim::SimulatedPrinters printers;
    sim::SimulatedModules modules;
    std::unique_ptr<NetworkSession> session;
};

} // namespace mst::netcfg::test
