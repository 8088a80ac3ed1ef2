// mobilesetuptool: the desktop application.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <optional>

#include "core/protocol_settings.h"
#include "core/text.h"
#include "link/link_factory.h"
#include "link/port_names.h"
#include "netcfg/net_settings.h"
#include "platform/printer_queues.h"
#include "platform/shared_status.h"
#include "qt/automation_proxy.h"
#include "qt/display_check.h"
#include "qt/qt_dialog_view.h"
#include "qt/qt_host.h"
#include "qt/qt_translations.h"
#include "qt/sleep_pump.h"
#include "link/tcp_link.h"
#include "ui/about_dlg.h"
#include "ui/enterprise_settings_dlg.h"
#include "ui/advanced_options_dlg.h"
#include "ui/font_download_dlg.h"
#include "ui/font_id_dlg.h"
#include "ui/font_selection_dlg.h"
#include "ui/information_dlg.h"
#include "ui/main_dlg.h"
#include "ui/progress_notice_dlg.h"
#include "ui/usb_wait_dlg.h"
#include "ui/wifi_settings_dlg.h"
#include "wifi/device_tables.h"
#include "wifi/module_frames.h"

namespace {

void usage(FILE* to)
{
    std::fprintf(to,
                 "usage: mobilesetuptool [--lang en|ko] [--map COMn=PATH]... [--open PORT] [--show WINDOW]\n"
                 "                       [--broadcast ADDR] [--printer-port N] [--module-port N]\n"
                 "  --lang en|ko    texts in English or Korean (default: from the locale)\n"
                 "  --map COMn=PATH the port COMn is the tty PATH (repeatable; also MST_PORT_MAP)\n"
                 "  --open PORT     choose PORT (COM1 ... COM9, USB, Wi-Fi) in the main window and\n"
                 "                  press \"Open Port\" once it is shown\n"
                 "  --show WINDOW   open one window: main (the default), about, wifi, info-0 ... info-5,\n"
                 "                  progress-0, progress-1, progress-101 ... progress-105,\n"
                 "                  enterprise-2 ... enterprise-4 (for module kinds 2 to 4),\n"
                 "                  advanced-options, advanced-options-zpl (on no printer),\n"
                 "                  font-selection, font-id, font-download (a download to no printer, in\n"
                 "                  progress), usb-wait, wifi-network (network mode with devices listed)\n"
                 "  --broadcast ADDR where the Wi-Fi window's network search and save send (default\n"
                 "                  255.255.255.255)\n"
                 "  --printer-port N, --module-port N  UDP ports of the printers and the network modules\n"
                 "                  (default 61001 and 50005)\n");
}

// Whether `name` is one of the windows --show opens.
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

// The Wi-Fi settings window's own link set (the Wi-Fi module is reached through a link of
// its own, never the main window's), the process-wide tables and what else it is given.
struct WifiWindowSetup {
    WifiWindowSetup(mst::qt::QtHost& host, const mst::ProtocolSettings& settings, mst::netcfg::NetSettings net)
        : links(host.clock(), settings.challengeMask),
          guards(mst::wifi::ModuleGuards::from(settings)),
          protocol(settings),
          network(std::move(net))
    {
    }
    mst::SystemPortLinks links;
    mst::wifi::ModuleGuards guards;
    mst::ProtocolSettings protocol;
    mst::netcfg::NetSettings network;
};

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

// Opens the window named by `name`; false when there is no such window.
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
            int write(mst::ByteView) override
            {
                m_clock.sleepMs(100);
                return 1;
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

// A session bus is used only when one is there: the address variable or the per-user socket.
// Asking Qt for the bus otherwise could start a bus daemon just for us.
bool sessionBusPresent()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return !runtime.isEmpty() && std::filesystem::exists(std::filesystem::path(runtime.toStdString()) / "bus", ec);
}

// The main window over the real transports and the CUPS queue check; the program ends with it.
int runMainWindow(mst::qt::QtHost& host, const mst::ProtocolSettings& settings,
                  const mst::netcfg::NetSettings& network, const mst::PortMap& map, const std::string& openPort)
{
    using mst::ui::CR27SerialSetDlg;
    mst::SystemPortLinks links(host.clock(), settings.challengeMask);
    CR27SerialSetDlg dlg(
        host, links, [](std::string_view device) { return mst::findPortConflict(device); }, map);
    WifiWindowSetup wifi(host, settings, network);
    dlg.setWifiWindowResources({&wifi.links, &mst::wifi::processWifiDeviceTables(), &mst::SharedStatus::forUser(),
                                wifi.guards, wifi.protocol, wifi.network});

    // A held window hides instead of ending; the program's end is the window's end, never the
    // moment no window is visible.
    QApplication::setQuitOnLastWindowClosed(false);
    mst::qt::AutomationProxy proxy([&dlg] { dlg.attachProxy(); }, [&dlg] { dlg.detachProxy(); });
    if (sessionBusPresent()) proxy.registerOn(QDBusConnection::sessionBus());

    bool openFailed = false;
    if (!openPort.empty()) {
        QTimer::singleShot(0, [&] {
            mst::qt::QtDialogView* view = host.viewOf(dlg);
            auto* ports = view ? qobject_cast<QComboBox*>(view->widget(CR27SerialSetDlg::kPort)) : nullptr;
            auto* open = view ? qobject_cast<QAbstractButton*>(view->widget(CR27SerialSetDlg::kOpenPort)) : nullptr;
            const int index = ports ? ports->findText(QString::fromStdString(openPort)) : -1;
            if (index < 0 || !open) {
                std::fprintf(stderr, "mobilesetuptool: --open: no port called %s\n", openPort.c_str());
                openFailed = true;
                dlg.endDialog(mst::ui::IDCANCEL);
                return;
            }
            ports->setCurrentIndex(index); // the window's port choice rule runs as for the operator
            open->click();
        });
    }
    host.runModal(dlg, nullptr);
    return openFailed ? 2 : 0;
}

// The command line, read before Qt starts so that a wrong argument or a missing display is
// reported before any window could show.
struct Options {
    std::string show = "main";
    std::string openPort;
    std::vector<std::string> maps;
    mst::netcfg::NetSettings network; // the Wi-Fi window's network search and save
    std::string platform; // Qt's -platform, when given
    bool help = false;
};

// Qt's own options that take a value; Qt reads them (with one dash or two), we skip them.
constexpr std::string_view kQtValueOptions[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                                "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-display",
                                                "-geometry", "-session", "-style", "-stylesheet"};

// Reads the arguments; an error text when they are wrong.
std::optional<std::string> parseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--lang" && hasValue) {
            if (!mst::setProcessUiLanguage(std::string_view(argv[++i]))) return "--lang takes en or ko";
        } else if (a == "--show" && hasValue) {
            o.show = argv[++i];
        } else if (a == "--map" && hasValue) {
            o.maps.emplace_back(argv[++i]);
        } else if (a == "--open" && hasValue) {
            o.openPort = argv[++i];
        } else if (a == "--broadcast" && hasValue) {
            o.network.broadcastAddress = argv[++i];
            if (!mst::netcfg::parseIpv4(o.network.broadcastAddress)) return "--broadcast takes an IPv4 address";
        } else if ((a == "--printer-port" || a == "--module-port") && hasValue) {
            const std::string value = argv[++i];
            const long port = std::strtol(value.c_str(), nullptr, 10);
            if (port < 1 || port > 65535 || std::to_string(port) != value) return std::string(a) + " takes 1 to 65535";
            (a == "--printer-port" ? o.network.printerPort : o.network.modulePort) = static_cast<uint16_t>(port);
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--lang" || a == "--show" || a == "--map" || a == "--open" || a == "--broadcast" ||
                   a == "--printer-port" || a == "--module-port") {
            return std::string(a) + " needs a value";
        } else if (a.size() > 1 && a[0] == '-') {
            const std::string_view name = a.substr(a.substr(0, 2) == "--" ? 1 : 0);
            const std::string_view bare = name.substr(0, name.find('='));
            bool takesValue = false;
            for (std::string_view q : kQtValueOptions) takesValue = takesValue || bare == q;
            if (!takesValue) {
                // Qt's flags (-reverse, -nograb, ...) pass; anything that looks like ours does not.
                if (a.substr(0, 2) == "--") return "unknown argument " + std::string(a);
                continue;
            }
            std::string value;
            if (name.find('=') != std::string_view::npos) value = std::string(name.substr(name.find('=') + 1));
            else if (hasValue) value = argv[++i];
            else return std::string(a) + " needs a value";
            if (bare == "-platform") o.platform = value;
        } else {
            return "unknown argument " + std::string(a);
        }
    }
    if (!isWindowName(o.show)) return "no window called " + o.show;
    if (!o.openPort.empty()) {
        // Refused before any window shows: the window would only open to say no.
        const auto ports = mst::ui::CR27SerialSetDlg::portNames();
        if (std::find(ports.begin(), ports.end(), o.openPort) == ports.end()) {
            std::string names;
            for (const auto& p : ports) names += (names.empty() ? "" : ", ") + p;
            return "--open: no port called " + o.openPort + " (the ports are " + names + ")";
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const auto error = parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "mobilesetuptool: %s\n", error->c_str());
        usage(stderr);
        return 2;
    }
    if (options.help) {
        usage(stdout);
        return 0;
    }
    if (const auto problem = mst::qt::displayProblem(options.platform)) {
        std::fprintf(stderr, "mobilesetuptool: %s\n", problem->c_str());
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mobilesetuptool"));
    QApplication::setDesktopFileName(QStringLiteral("mobilesetuptool"));
    // Message boxes and file dialogs speak the user's language too.
    if (!mst::qt::installQtTranslations(mst::processUiLanguage()))
        std::fprintf(stderr, "mobilesetuptool: Qt's Korean translations are not installed (Debian package "
                             "qt6-translations-l10n); standard buttons stay English\n");

    // The values the printers share with us come from the protocol settings file; without
    // them no printer could be spoken to, so say which file and stop.
    const mst::ProtocolSettingsLoad settings = mst::loadProtocolSettings();
    if (!settings.settings) {
        std::fprintf(stderr, "mobilesetuptool: %s\n", settings.error.c_str());
        QMessageBox::critical(nullptr, QStringLiteral("MobileSetupTool"), QString::fromStdString(settings.error));
        return 1;
    }

    const mst::PortMapResult map = mst::buildPortMapFromEnvironment(options.maps);
    if (!map.error.empty()) {
        std::fprintf(stderr, "mobilesetuptool: %s\n", map.error.c_str());
        return 2;
    }

    // Long waits for a printer repaint the windows but take no input.
    mst::qt::installSleepPump();
    mst::qt::QtHost host;
    if (options.show == "main")
        return runMainWindow(host, *settings.settings, options.network, map.map, options.openPort);
    int exitCode = 0;
    if (!showWindow(host, options.show, *settings.settings, options.network, map.map, exitCode)) {
        std::fprintf(stderr, "mobilesetuptool: no window called %s\n", options.show.c_str());
        usage(stderr);
        return 2;
    }
    return exitCode;
}
