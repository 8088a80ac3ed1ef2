#include "app/sample_windows.h"

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer_queues.h"
#include "platform/shared_status.h"
#include "link/tcp_link.h"
#include "ui/about_dlg.h"
#include "ui/advanced_options_dlg.h"
#include "ui/device_tables.h"
#include "ui/enterprise_settings_dlg.h"
#include "ui/font_download_dlg.h"
#include "ui/font_id_dlg.h"
#include "ui/font_selection_dlg.h"
#include "ui/information_dlg.h"
#include "ui/progress_notice_dlg.h"
#include "ui/usb_wait_dlg.h"
#include "ui/wifi_settings_dlg.h"

namespace mst::app {
namespace {

// What a search might have found, for --show wifi-network: two modules and a printer, none
// of them asked for (the window sends nothing until "Wi-Fi Search..." or "Save...").
void listSampleDevices(mst::ui::CWiFiSettings& dlg)
{
    std::vector<mst::netcfg::FoundModule> modules(2);
    for (std::size_t i = 0; i < modules.size(); ++i) {
        mst::netcfg::DeviceConfig& c = modules[i].config;
        c.mac = {0x00, 0x30, 0xF9, 0x12, 0x34, static_cast<uint8_t>(0x56 + i)};
        c.versionMinor = 0x0206;
        c.replyAddress = c.localIp = 0xC0A80A15u + static_cast<uint32_t>(i);
        c.subnetMask = 0xFFFFFF00;
        c.gateway = c.dnsServer = 0xC0A80A01;
        c.ports[0].setLocalPort(9100);
        c.wifiFlags = 0x00040061; // infrastructure, channel 6, WPA2-PSK
        const std::string ssid = "Warehouse";
        std::copy(ssid.begin(), ssid.end(), c.ssid.begin());
    }
    static const std::unique_ptr<mst::SharedStatus> kSampleStatus = mst::SharedStatus::processPrivate();
    dlg.network().devices().listModules(modules, *kSampleStatus);
    mst::wifi::WifiSettings printer;
    printer.setMacAddress({0x00, 0x1B, 0x0A, 0x00, 0x00, 0x07});
    dlg.network().devices().appendPrinter(printer, 0xC0A80A30, *kSampleStatus);
    dlg.showFoundDevices();
}

} // namespace

bool isWindowName(std::string_view name)
{
    if (name == "main" || name == "about" || name == "wifi" || name == "wifi-network" || name == "advanced-options" ||
        name == "advanced-options-zpl" ||
        name == "font-selection" || name == "font-id" || name == "font-download" || name == "usb-wait")
        return true;
    if (name.size() == 6 && name.substr(0, 5) == "info-") return name[5] >= '0' && name[5] <= '5';
    if (name.size() == 12 && name.substr(0, 11) == "enterprise-") return name[11] >= '2' && name[11] <= '4';
    for (std::string_view p : {"progress-0", "progress-1", "progress-101", "progress-102", "progress-103",
                               "progress-104", "progress-105"})
        if (name == p) return true;
    return false;
}

bool showWindow(mst::qt::QtHost& host, std::string_view name, const mst::ProtocolSettings& settings,
                const mst::netcfg::NetSettings& network, const mst::PortMap& map, int& exitCode)
{
    using namespace mst::ui;
    if (name == "wifi" || name == "wifi-network") {
        WifiWindowSetup wifi(host, settings, network);
        CWiFiSettings dlg(host,
                          {wifi.links, mst::wifi::processWifiDeviceTables(), mst::SharedStatus::forUser(), wifi.guards,
                           [](std::string_view device) { return mst::findPortConflict(device); }, map, wifi.protocol,
                           wifi.network});
        if (name == "wifi-network") QTimer::singleShot(0, [&dlg] { listSampleDevices(dlg); });
        host.runModal(dlg, nullptr);
        return true;
    }
    if (name == "advanced-options" || name == "advanced-options-zpl") {
        // The window as a printer of that kind opens it, on a link that is not open: its
        // "Get Information" ends in the time-out message.
        mst::SystemPortLinks links(host.clock(), settings.challengeMask);
        const auto emulation = name == "advanced-options" ? mst::EmulationKind::EscPos : mst::EmulationKind::Zpl;
        CAdvancedOptionsDlg dlg(host, links.link(mst::PortKind::Serial), mst::PortKind::Serial, emulation, 0);
        host.runModal(dlg, nullptr);
        return true;
    }
    if (name == "about") {
        CAboutDlg dlg(host);
        host.runModal(dlg, nullptr);
        return true;
    }
    if (name == "font-selection") {
        // Without a printer: a link that was never opened, so reading says it cannot send.
        mst::TcpLink noPrinter(host.clock(), mst::ChallengeMask{});
        CFontSelectionDlg dlg(host, noPrinter, mst::EmulationKind::Cpcl);
        host.runModal(dlg, nullptr);
        return true;
    }
    if (name == "font-id") {
        CFontIdDlg dlg(host);
        host.runModal(dlg, nullptr);
        return true;
    }
    if (name == "font-download") {
        // A download to no printer: the link takes each chunk after a pause, as a slow serial
        // line would, so the window stays up with its bar moving until it is cancelled.
        class SlowNowhere final : public mst::PrinterLink {
        public:
            explicit SlowNowhere(mst::Clock& clock) : m_clock(clock) {}
            mst::PortKind kind() const override { return mst::PortKind::None; }
            bool isOpen() const override { return true; }
            mst::Verify verify() override { return mst::Verify::Ok; }
            mst::LinkWrite write(mst::ByteView) override
            {
                m_clock.sleepMs(100);
                return mst::LinkWrite::Sent;
            }
            int read(std::span<uint8_t>) override { return 0; }
            void close() override {}

        private:
            mst::Clock& m_clock;
        };
        SlowNowhere link(host.clock());
        const mst::Bytes stream(400 * 1024, 0);
        mst::MemoryFontStream source(stream);
        CFontDownloadDlg dlg(host, link, source, "Sample_Font", mst::processUiLanguage());
        host.runModal(dlg, nullptr);
        return true;
    }
    if (name == "usb-wait") {
        CUsbWaitDlg dlg(host);
        QTimer::singleShot(0, [&dlg] { dlg.showWaited(12000, 30000); });
        host.runModal(dlg, nullptr);
        return true;
    }
    if (name.substr(0, 5) == "info-") {
        const int kind = std::atoi(std::string(name.substr(5)).c_str());
        if (kind < 0 || kind > 5 || name.size() != 6) return false;
        CInformationDlg dlg(host);
        dlg.setKind(kind);
        dlg.setPowerSave(1, 30);
        dlg.setCodePage(1);
        dlg.setDensity(2);
        host.runModal(dlg, nullptr);
        return true;
    }
    if (name.substr(0, 11) == "enterprise-") {
        const int kind = std::atoi(std::string(name.substr(11)).c_str());
        if (kind < 2 || kind > 4 || name.size() != 12) return false;
        // A record module's settings with a method that shows most of the window: WEP-LEAP
        // with its authentication for kind 2, TLS with its three files for kind 3, FAST with
        // its provisioning and servers for kind 4.
        mst::wifi::WifiSettings record;
        struct Digits {
            int eapType, encryption, wpaAuth;
        };
        constexpr Digits kDigits[] = {{4, 4, 1}, {2, 4, 4}, {5, 4, 4}};
        const Digits& d = kDigits[kind - 2];
        record.setDigit(mst::wifi::field::EAPTYPE, d.eapType);
        record.setDigit(mst::wifi::field::ENCRYPTION, d.encryption);
        record.setDigit(mst::wifi::field::WPAAUTH, d.wpaAuth);
        record.setDigit(mst::wifi::field::WPAENC, 1);
        record.setDigit(mst::wifi::field::AUTHENTICATION, 1);
        record.setDigit(mst::wifi::field::FASTPROVISION, 1);
        record.setFastServers(5);
        record.setEapId("operator");
        record.setCaCert("ca.pem");
        record.setClientCert("client.pem");
        record.setPrivateKey("client.key");
        CEnterpriseSettingsDlg dlg(host);
        dlg.load(record, static_cast<mst::wifi::ModuleKind>(kind), {});
        host.runModal(dlg, nullptr);
        return true;
    }
    if (name.substr(0, 9) == "progress-") {
        const int purpose = std::atoi(std::string(name.substr(9)).c_str());
        const bool known = purpose == 0 || purpose == 1 || (purpose >= 101 && purpose <= 105);
        if (!known || std::to_string(purpose) != name.substr(9)) return false;
        auto dlg = std::make_unique<CProgressNoticeDlg>(host, mst::SharedStatus::forUser());
        dlg->setPurpose(static_cast<NoticePurpose>(purpose));
        if (purpose == 0) {
            // A search notice is modeless: it stays until it closes itself or the operator does.
            if (host.showModeless(std::move(dlg), nullptr)) exitCode = QApplication::exec();
        } else {
            host.runModal(*dlg, nullptr);
        }
        return true;
    }
    return false;
}

} // namespace mst::app
