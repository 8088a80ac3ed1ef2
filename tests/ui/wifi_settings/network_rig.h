#pragma once
// The Wi-Fi settings window in network mode on a scripted host, its network session sending
// to simulated printers and modules on 127.0.0.1 (real UDP sockets, virtual time).
#include <memory>
#include <string>
#include <vector>

#include "sim/network_devices.h"
#include "support/temp_dir.h"
#include "ui/progress_notice_dlg.h"
#include "wifi_window_rig.h"

namespace mst::ui::testing {

inline constexpr uint32_t kLoopback = 0x7F000001;

// A network module of the Wi-Fi product on 10.0.0.7, infrastructure on channel 6 with
// WPA2-PSK, port 0 on 9100.
inline netcfg::DeviceConfig moduleConfig()
{
    netcfg::DeviceConfig c;
    c.productCode = netcfg::product::kWifi;
    c.localIp = 0x0A000007;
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

// The window on a scripted host, its network session sending to simulated devices on
// loopback; the settings file and the result log in a folder of the test's own.
struct NetworkRig {
    explicit NetworkRig(UiLanguage language = UiLanguage::English)
        : protocol(test::protocolSettings()), model(protocol, {}), links(model), status(SharedStatus::processPrivate())
    {
        std::string error;
        EXPECT_TRUE(printers.socket.open({kLoopback, 0}, error)) << error;
        EXPECT_TRUE(modules.socket.open({kLoopback, 0}, error)) << error;
        netcfg::NetSettings net;
        net.broadcastAddress = "127.0.0.1";
        net.printerPort = printers.socket.local().port;
        net.modulePort = modules.socket.local().port;
        net.bindAddress = kLoopback;
        net.printerBindPort = 0;
        net.moduleBindPort = 0;
        clock.setOnAdvance([this](uint64_t) {
            printers.pump();
            modules.pump();
        });
        dlg = std::make_unique<CWiFiSettings>(host,
                                  WifiWindowParts{links, tables, *status, wifi::ModuleGuards::from(protocol),
                                                  [](std::string_view) { return PortConflict{}; }, {}, protocol, net,
                                                  dir.path()},
                                  language);
        view = &host.show(*dlg);
        dlg->enterNetworkMode();
    }
    ~NetworkRig()
    {
        dlg.reset();
        clock.setOnAdvance({});
    }

    sim::NetworkModule& addModule(const netcfg::Mac& mac, netcfg::DeviceConfig config = moduleConfig())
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
    bool search() { return view->click(CWiFiSettings::kSearch); }
    // A module answers from 127.0.0.1 here, which the IP field shows and a module cannot take:
    // the operator types its address.
    bool searchAndTypeModuleAddress() { return search() && view->enterIpv4(CWiFiSettings::kIp, {10, 0, 0, 7}); }
    // The event loop between two ticks of the progress window: the devices answer, the
    // window's socket notifications run, then a second passes.
    void tick()
    {
        printers.pump();
        host.deliverReadable();
        host.advance(1000);
    }
    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> out;
        for (const auto& m : host.messages) out.push_back(m.text);
        return out;
    }
    // The notices shown over the window (dialog 106), in order.
    std::vector<const ScriptedHost::WindowRecord*> notices() const
    {
        std::vector<const ScriptedHost::WindowRecord*> out;
        for (const auto& w : host.windows)
            if (w.dialogId == CProgressNoticeDlg::resource().id) out.push_back(&w);
        return out;
    }

    test::TempDir dir;
    ManualClock clock;
    ScriptedHost host{clock};
    ProtocolSettings protocol;
    sim::WifiModuleModel model;
    ModulePortLinks links;
    wifi::WifiDeviceTables tables;
    std::unique_ptr<SharedStatus> status;
    sim::SimulatedPrinters printers;
    sim::SimulatedModules modules;
    std::unique_ptr<CWiFiSettings> dlg;
    MemoryDialogView* view = nullptr;
};

} // namespace mst::ui::testing
