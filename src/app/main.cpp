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

#include "app/sample_windows.h"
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
#include "ui/main_dlg.h"
#include "ui/wifi_settings_dlg.h"
#include "ui/device_tables.h"
#include "wifi/module_frames.h"

namespace {

using mst::app::isWindowName;
using mst::app::showWindow;
using mst::app::WifiWindowSetup;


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
                 "                  (default 61001 and 50005)\n"
                 "  --version       print the version and end\n"
                 "  --help          print this help and end\n");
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
            // The list shows each COM name with its device: the port is found by its name.
            const auto names = CR27SerialSetDlg::portNames();
            const auto name = std::find(names.begin(), names.end(), openPort);
            const int index = ports && name != names.end() ? static_cast<int>(name - names.begin()) : -1;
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
    bool version = false;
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
        } else if (a == "--version") {
            o.version = true;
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
    if (options.version) {
        std::printf("mobilesetuptool %s\n", MST_VERSION);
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
