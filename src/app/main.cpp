// mobilesetuptool: the desktop application.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/protocol_settings.h"
#include "core/text.h"
#include "platform/shared_status.h"
#include "qt/qt_host.h"
#include "qt/sleep_pump.h"
#include "ui/about_dlg.h"
#include "ui/information_dlg.h"
#include "ui/progress_notice_dlg.h"

namespace {

void usage(FILE* to)
{
    std::fprintf(to,
                 "usage: mobilesetuptool [--lang en|ko] [--show WINDOW]\n"
                 "  --lang en|ko   texts in English or Korean (default: from the locale)\n"
                 "  --show WINDOW  open one window: about, info-0 ... info-5, progress-0, progress-1,\n"
                 "                 progress-101 ... progress-105\n");
}

// Opens the window named by `name`; false when there is no such window.
bool showWindow(mst::qt::QtHost& host, std::string_view name, int& exitCode)
{
    using namespace mst::ui;
    if (name == "about") {
        CAboutDlg dlg(host);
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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mobilesetuptool"));
    QApplication::setDesktopFileName(QStringLiteral("mobilesetuptool"));

    std::string show;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const std::string a = args[i].toStdString();
        const bool hasValue = i + 1 < args.size();
        if (a == "--lang" && hasValue) {
            if (!mst::setProcessUiLanguage(args[++i].toStdString())) {
                std::fprintf(stderr, "mobilesetuptool: --lang takes en or ko\n");
                return 2;
            }
        } else if (a == "--show" && hasValue) {
            show = args[++i].toStdString();
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "mobilesetuptool: unknown argument %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }

    // The values the printers share with us come from the protocol settings file; without
    // them no printer could be spoken to, so say which file and stop.
    const mst::ProtocolSettingsLoad settings = mst::loadProtocolSettings();
    if (!settings.settings) {
        std::fprintf(stderr, "mobilesetuptool: %s\n", settings.error.c_str());
        QMessageBox::critical(nullptr, QStringLiteral("MobileSetupTool"), QString::fromStdString(settings.error));
        return 1;
    }

    mst::qt::installSleepPump();
    mst::qt::QtHost host;
    if (show.empty()) {
        std::fprintf(stderr, "mobilesetuptool: the main window is not part of this build; use --show WINDOW\n");
        usage(stderr);
        return 2;
    }
    int exitCode = 0;
    if (!showWindow(host, show, exitCode)) {
        std::fprintf(stderr, "mobilesetuptool: no window called %s\n", show.c_str());
        usage(stderr);
        return 2;
    }
    return exitCode;
}
