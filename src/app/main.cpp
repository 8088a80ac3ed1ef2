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
#include "ui/font_id_dlg.h"
#include "ui/font_selection_dlg.h"
#include "ui/information_dlg.h"
#include "ui/main_dlg.h"
#include "ui/progress_notice_dlg.h"
#include "ui/wifi_settings_dlg.h"
#include "wifi/device_tables.h"
#include "wifi/module_frames.h"

namespace {

void usage(FILE* to)
{
    std::fprintf(to,
                 "usage: mobilesetuptool [--lang en|ko] [--map COMn=PATH]... [--open PORT] [--show WINDOW]\n"
                 "  --lang en|ko    texts in English or Korean (default: from the locale)\n"
                 "  --map COMn=PATH the port COMn is the tty PATH (repeatable; also MST_PORT_MAP)\n"
                 "  --open PORT     choose PORT (COM1 ... COM9, USB, Wi-Fi) in the main window and\n"
                 "                  press \"Open Port\" once it is shown\n"
                 "  --show WINDOW   open one window: main (the default), about, wifi, info-0 ... info-5,\n"
                 "                  progress-0, progress-1, progress-101 ... progress-105,\n"
                 "                  enterprise-2 ... enterprise-4 (for module kinds 2 to 4),\n"
                 "                  advanced-options, advanced-options-zpl (on no printer),\n"
                 "                  font-selection, font-id\n");
}

// Whether `name` is one of the windows --show opens.
bool isWindowName(std::string_view name)
{
    if (name == "main" || name == "about" || name == "wifi" || name == "advanced-options" || name == "advanced-options-zpl" ||
        name == "font-selection" || name == "font-id")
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
    WifiWindowSetup(mst::qt::QtHost& host, const mst::ProtocolSettings& settings)
        : links(host.clock(), settings.challengeMask), guards(mst::wifi::ModuleGuards::from(settings))
    {
    }
    mst::SystemPortLinks links;
    mst::wifi::ModuleGuards guards;
};

// Opens the window named by `name`; false when there is no such window.
bool showWindow(mst::qt::QtHost& host, std::string_view name, const mst::ProtocolSettings& settings,
                const mst::PortMap& map, int& exitCode)
{
    using namespace mst::ui;
    if (name == "wifi") {
        WifiWindowSetup wifi(host, settings);
        CWiFiSettings dlg(host,
                          {wifi.links, mst::wifi::processWifiDeviceTables(), mst::SharedStatus::forUser(), wifi.guards,
                           [](std::string_view device) { return mst::findPortConflict(device); }, map});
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
int runMainWindow(mst::qt::QtHost& host, const mst::ProtocolSettings& settings, const mst::PortMap& map,
                  const std::string& openPort)
{
    using mst::ui::CR27SerialSetDlg;
    mst::SystemPortLinks links(host.clock(), settings.challengeMask);
    CR27SerialSetDlg dlg(
        host, links, [](std::string_view device) { return mst::findPortConflict(device); }, map);
    WifiWindowSetup wifi(host, settings);
    dlg.setWifiWindowResources(
        {&wifi.links, &mst::wifi::processWifiDeviceTables(), &mst::SharedStatus::forUser(), wifi.guards});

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
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--lang" || a == "--show" || a == "--map" || a == "--open") {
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
    if (options.show == "main") return runMainWindow(host, *settings.settings, map.map, options.openPort);
    int exitCode = 0;
    if (!showWindow(host, options.show, *settings.settings, map.map, exitCode)) {
        std::fprintf(stderr, "mobilesetuptool: no window called %s\n", options.show.c_str());
        usage(stderr);
        return 2;
    }
    return exitCode;
}
