// mst profile export | apply: what one printer holds (emulation, model, advanced options,
// Bluetooth, the Wi-Fi module's settings without keys) as a profile document, and that
// profile written to one printer or many. apply reads first, writes only what differs, in the
// order the windows send it, and reads back what can be read back. The printer's part is
// profile/printer_profile.h, the module's part profile_wifi.h; this file opens the ports,
// reports, and goes from printer to printer.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/input_file.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "cli/profile_wifi.h"
#include "core/bounded_file.h"
#include "core/printable_text.h"
#include "link/port_names.h"
#include "printer/settings_packet.h"
#include "printer/settings_texts.h"
#include "profile/printer_profile.h"
#include "profile/profile_document.h"

namespace mst::cli {
namespace {

using nlohmann::ordered_json;
using profile::PrinterPlan;
using profile::PrinterProfile;
using profile::PrinterReadFailure;
using profile::PrinterReading;
using profile::SettingResult;
using profile::SettingStatus;

// After an emulation switch the printer restarts: it is opened again, at most this many
// times, this far apart, until it answers the emulation query.
constexpr int kReopenAttempts = 5;
constexpr uint32_t kReopenPauseMs = 2000;

constexpr std::size_t kMaxSecretsBytes = 64 * 1024;

// The failure of a read, in the words the single commands use.
Failure readFailure(PrinterReadFailure failed, const BtInfo& bt)
{
    const UiLanguage lang = processUiLanguage();
    switch (failed) {
    case PrinterReadFailure::None: break;
    case PrinterReadFailure::NoEmulationReply:
        return {ExitCode::NoResponse, std::string(kNoResponseInPrinter.in(lang)), "no reply to the emulation query"};
    case PrinterReadFailure::UnknownEmulation:
        return {ExitCode::BadReply, std::string(kFailedToReadEmulation.in(lang)),
                "the printer answered an unknown emulation code"};
    case PrinterReadFailure::OptionsTimedOut:
        return {ExitCode::NoResponse, std::string(kSettingsTimeout.in(lang)),
                "no complete \"R\" reply within " + std::to_string(kSettingsPolls) + " polls"};
    case PrinterReadFailure::OptionsTooShort:
        return {ExitCode::BadReply, std::string(kSettingsBlockTooShort.in(lang)), "the settings block is too short"};
    case PrinterReadFailure::BluetoothNoReply: {
        const char* which = bt.result == BtInfoRead::NoAddressReply        ? "address"
                            : bt.result == BtInfoRead::NoDiscoverableReply ? "discoverable mode"
                                                                           : "device name";
        return {ExitCode::NoResponse, std::string(kBtNoReply.in(lang)), std::string("no reply to the ") + which + " read"};
    }
    }
    return {ExitCode::Failed, "mst profile: the printer could not be read", ""};
}

// One line of text: the printer's own texts may hold CR LF.
std::string oneLine(std::string s)
{
    for (auto at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at)) s.replace(at, 2, " ");
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

ordered_json valueJson(const profile::SettingValue& v)
{
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    if (const auto* n = std::get_if<long long>(&v)) return *n;
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return nullptr;
}

std::string valueText(const profile::SettingValue& v)
{
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "on" : "off";
    if (const auto* n = std::get_if<long long>(&v)) return std::to_string(*n);
    if (const auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    return "?";
}

// ---- export

// Writes `text` to `path` under a temporary name beside it, then renames it: a failed write
// leaves no partial profile behind. Empty when done, else why not.
std::string writeFileAtomically(const std::string& path, const std::string& text)
{
    std::filesystem::path temp = path;
    temp.replace_filename("." + temp.filename().string() + "." + std::to_string(::getpid()) + ".part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot create " + temp.string();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return "cannot write " + temp.string();
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return "cannot create " + path;
    }
    return {};
}

std::optional<std::string> readSchemaText()
{
    const std::string path = profile::profileSchemaPath();
    const BoundedFile file = readBoundedFile(path, profile::kMaxProfileBytes);
    if (file.result != FileRead::Ok) return std::nullopt;
    return file.text;
}

ExitCode schemaMissing(const GlobalOptions& g)
{
    return reportFailure(g, ExitCode::Failed, "mst profile: cannot read the profile schema " + profile::profileSchemaPath(),
                         "it is installed with mst (share/mobilesetuptool beside the bin folder)");
}

bool overTcp(const GlobalOptions& g)
{
    const PortMapResult maps = buildPortMapFromEnvironment(g.maps);
    return resolvePort(g.port, maps.map).kind == PortKind::Tcp;
}

ExitCode runExport(const GlobalOptions& g, const std::optional<std::string>& output)
{
    const auto schemaText = readSchemaText();
    if (!schemaText) return schemaMissing(g);
    const profile::ProfileSchema schema(*schemaText);

    PrinterSession session(SystemClock::instance());
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;
    PrinterReading reading;
    const PrinterReadFailure failed = profile::readPrinter(session.link(), session.clock(), reading);
    session.close();
    if (failed != PrinterReadFailure::None) {
        const Failure f = readFailure(failed, reading.bluetooth);
        return reportFailure(g, f.code, f.message, f.detail);
    }
    PrinterProfile p = profile::printerProfileOf(reading);

    // The module is reached through the printer's serial or USB port only.
    if (!overTcp(g)) {
        ProfileWifiReading wifi;
        std::optional<Failure> failed;
        {
            FailureCapture capture;
            failed = readProfileWifi(g, capture, wifi);
        }
        if (failed)
            return reportFailure(g, failed->code, failed->message,
                                 failed->detail + " (reading the Wi-Fi module; nothing was exported)");
        p.wifi = profile::WifiProfile{wifi.kind, wifi.settings};
    }

    ordered_json document = profile::profileDocument(p);
    // What a printer reports may not fit a profile (a name longer than any the printer takes):
    // say so rather than write a file that apply would refuse.
    if (auto refusal = schema.check(nlohmann::json::parse(jsonText(document))))
        return reportFailure(g, ExitCode::BadReply, "the printer reports a value a profile cannot hold: " + refusal->setting,
                             refusal->message);
    const std::string text = jsonText(document, 2) + "\n";
    if (!output) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return ExitCode::Ok;
    }
    if (const std::string problem = writeFileAtomically(*output, text); !problem.empty())
        return reportFailure(g, ExitCode::File, "mst profile export: cannot write " + *output, problem);
    if (g.json) {
        ordered_json j;
        j["port"] = g.port;
        j["output"] = *output;
        printJson(j);
    } else {
        std::printf("profile of %s written to %s\n", g.port.c_str(), output->c_str());
    }
    return ExitCode::Ok;
}

// ---- apply

struct ApplyRequest {
    std::string file;
    std::optional<std::string> secretsFile;
    bool dryRun = false;
    std::optional<std::string> ports;
};

// What became of one printer.
struct PrinterOutcome {
    std::string port;
    std::vector<SettingResult> settings;
    std::optional<Failure> failure;
    double seconds = 0;

    bool changed() const
    {
        for (const SettingResult& s : settings)
            if (s.status == SettingStatus::Applied || s.status == SettingStatus::NotReadable ||
                s.status == SettingStatus::WouldApply)
                return true;
        return false;
    }
    std::size_t count(SettingStatus status) const
    {
        std::size_t n = 0;
        for (const SettingResult& s : settings) n += s.status == status ? 1 : 0;
        return n;
    }
};

Failure refusalFailure(const profile::Refusal& r)
{
    return {ExitCode::Usage, r.setting + ": " + r.message + "; nothing was written",
            "the profile names a setting this printer does not have or cannot take"};
}

// The settings after the first failure are not written.
void failRemaining(std::vector<SettingResult>& settings, std::size_t from, const std::string& failedName)
{
    for (std::size_t i = from; i < settings.size(); ++i)
        if (settings[i].status == SettingStatus::WouldApply) {
            settings[i].status = SettingStatus::Failed;
            settings[i].message = "not written: " + failedName + " failed first";
        }
}

// The first setting still to be written fails with `cause` (all of them when they were
// written `together`, as the Wi-Fi module's save writes them), the rest are not written; the
// printer's failure names that first setting.
Failure failWritten(std::vector<SettingResult>& settings, std::size_t from, const Failure& cause, bool together = false)
{
    std::string first;
    for (std::size_t i = from; i < settings.size(); ++i) {
        SettingResult& s = settings[i];
        if (s.status != SettingStatus::WouldApply) continue;
        if (first.empty() || together) {
            if (first.empty()) first = s.name;
            s.status = SettingStatus::Failed;
            s.message = oneLine(cause.message);
        }
    }
    if (first.empty()) return cause;
    failRemaining(settings, from, first);
    return {ExitCode::Failed, first + ": " + oneLine(cause.message), cause.detail};
}

// The first setting the read back found not holding its value, as the printer's failure.
std::optional<Failure> firstFailed(const std::vector<SettingResult>& settings)
{
    for (const SettingResult& s : settings)
        if (s.status == SettingStatus::Failed)
            return Failure{ExitCode::Failed, s.name + ": " + oneLine(s.message),
                           "the printer was read back after the writes"};
    return std::nullopt;
}

// Opens the printer again after an emulation switch and reads it.
std::optional<Failure> reopenAfterSwitch(const GlobalOptions& g, PrinterSession& session, FailureCapture& capture,
                                         PrinterReading& reading)
{
    Failure last{ExitCode::NoResponse, "", ""};
    for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
        session.clock().sleepMs(kReopenPauseMs);
        if (session.open(g) != ExitCode::Ok) {
            if (auto f = capture.take()) last = *f;
            continue;
        }
        const PrinterReadFailure failed = profile::readPrinter(session.link(), session.clock(), reading);
        if (failed == PrinterReadFailure::None) return std::nullopt;
        last = readFailure(failed, reading.bluetooth);
        session.close();
        if (failed != PrinterReadFailure::NoEmulationReply) break;
    }
    return last;
}

// One printer: read everything first (the printer, then its Wi-Fi module), refuse a profile
// it cannot take before anything is written, then write. The Wi-Fi module goes first: its
// window works while the printer's port is closed, as it is before the printer is opened,
// and the window's rules that may refuse a change need the module's own state, which its save
// reads; so a refused change still leaves the printer unwritten. The printer follows: the
// emulation, then the main window's and the advanced options window's settings.
PrinterOutcome applyToPrinter(const GlobalOptions& g, const PrinterProfile& wanted, const std::string& secretsText,
                              bool dryRun)
{
    Clock& clock = SystemClock::instance();
    const uint64_t start = clock.nowMs();
    PrinterOutcome out;
    out.port = g.port;
    FailureCapture capture;
    std::vector<SettingResult> wifiLines;
    std::vector<SettingResult> printerLines;
    const auto finish = [&] {
        out.settings = std::move(wifiLines);
        out.settings.insert(out.settings.end(), printerLines.begin(), printerLines.end());
        out.seconds = static_cast<double>(clock.nowMs() - start) / 1000.0;
        return std::move(out);
    };
    const auto refused = [&](const Failure& f) {
        wifiLines.clear();
        printerLines.clear();
        out.failure = f;
        return finish();
    };

    PrinterSession session(clock);
    if (session.open(g) != ExitCode::Ok) return refused(capture.take().value_or(Failure{}));
    PrinterReading reading;
    if (const PrinterReadFailure failed = profile::readPrinter(session.link(), clock, reading);
        failed != PrinterReadFailure::None) {
        session.close();
        return refused(readFailure(failed, reading.bluetooth));
    }
    session.close();
    profile::PrinterPlanResult planned = profile::planPrinter(wanted, reading);
    if (planned.refusal) return refused(refusalFailure(*planned.refusal));
    PrinterPlan plan = std::move(planned.plan);
    printerLines = plan.settings;

    std::optional<ProfileWifiPlan> wifiPlan;
    if (wanted.wifi) {
        if (session.port().kind == PortKind::Tcp)
            return refused(refusalFailure({"wifi", "the Wi-Fi module is reached through the printer's serial or USB port"}));
        ProfileWifiReading held;
        if (auto f = readProfileWifi(g, capture, held))
            return refused(Failure{f->code, f->message, f->detail + " (reading the Wi-Fi module; nothing was written)"});
        wifiPlan = planProfileWifi(*wanted.wifi, held, secretsText);
        if (wifiPlan->refusal) return refused(refusalFailure(*wifiPlan->refusal));
        wifiLines = wifiPlan->settings;
        // A dry run asks the window's rules for the change without writing; a real run meets
        // them in the save itself, which comes before any other write.
        if (dryRun && wifiPlan->writes())
            if (auto f = applyProfileWifi(g, capture, *wifiPlan, false))
                return refused(f->code == ExitCode::Usage ? refusalFailure({"wifi.settings", f->message}) : *f);
    }
    if (dryRun) return finish();

    if (wifiPlan && wifiPlan->writes()) {
        std::optional<Failure> f = applyProfileWifi(g, capture, *wifiPlan, true);
        if (f && f->code == ExitCode::Usage) return refused(refusalFailure({"wifi.settings", f->message}));
        wifiLines = wifiPlan->settings;
        if (!f) f = firstFailed(wifiLines);
        else f = failWritten(wifiLines, 0, *f, true);
        if (f) {
            failRemaining(printerLines, 0, "wifi");
            out.failure = f;
            return finish();
        }
    }
    if (!plan.changes()) return finish();

    if (session.open(g) != ExitCode::Ok) {
        out.failure = failWritten(printerLines, 0, capture.take().value_or(Failure{}));
        return finish();
    }
    if (plan.switchTo) {
        // The printer restarts in its new emulation: open it again and plan the rest on what
        // it holds then (a printer in EPL has no options to read before it is in ZPL).
        session.link().write(setEmulationCommand(*plan.switchTo));
        session.close();
        PrinterReading after;
        if (auto f = reopenAfterSwitch(g, session, capture, after)) {
            out.failure = failWritten(printerLines, 0, *f);
            return finish();
        }
        // Only the emulation is written so far.
        std::vector<SettingResult> emulationLine{printerLines.front()};
        profile::checkPrinterPlan(emulationLine, after);
        printerLines.front() = emulationLine.front();
        if (printerLines.front().status == SettingStatus::Failed) {
            session.close();
            failRemaining(printerLines, 1, "emulation");
            out.failure = firstFailed(printerLines);
            return finish();
        }
        profile::PrinterPlanResult again = profile::planPrinter(wanted, after);
        if (again.refusal) {
            session.close();
            failRemaining(printerLines, 1, "emulation");
            out.failure = refusalFailure(*again.refusal);
            return finish();
        }
        const SettingResult switched = printerLines.front();
        plan = std::move(again.plan);
        printerLines = plan.settings;
        printerLines.front() = switched;
        reading = std::move(after);
    }

    if (plan.name || plan.discoverable || plan.options) {
        profile::writePrinterPlan(session.link(), plan, reading);
        PrinterReading back;
        if (const PrinterReadFailure failed = profile::readPrinter(session.link(), clock, back);
            failed != PrinterReadFailure::None) {
            session.close();
            // Written, and not to be checked: every one of them failed with the read.
            out.failure = failWritten(printerLines, 0, readFailure(failed, back.bluetooth), true);
            return finish();
        }
        profile::checkPrinterPlan(printerLines, back);
        out.failure = firstFailed(printerLines);
    }
    session.close();
    return finish();
}

ordered_json outcomeJson(const PrinterOutcome& o)
{
    ordered_json j;
    j["port"] = o.port;
    ordered_json list = ordered_json::array();
    for (const SettingResult& s : o.settings) {
        ordered_json e;
        e["name"] = s.name;
        e["status"] = std::string(profile::settingStatusName(s.status));
        e["from"] = valueJson(s.from);
        e["to"] = valueJson(s.to);
        e["message"] = s.message.empty() ? ordered_json() : ordered_json(s.message);
        list.push_back(e);
    }
    j["settings"] = list;
    j["changed"] = o.changed();
    j["seconds"] = static_cast<double>(std::lround(o.seconds * 10)) / 10;
    if (o.failure) {
        j["error"] = o.failure->message;
        j["detail"] = o.failure->detail;
        j["code"] = static_cast<int>(o.failure->code);
    }
    return j;
}

void printOutcomeText(const PrinterOutcome& o)
{
    for (const SettingResult& s : o.settings) {
        std::string line = s.name + ": " + std::string(profile::settingStatusName(s.status));
        switch (s.status) {
        case SettingStatus::Unchanged:
            if (!std::holds_alternative<std::monostate>(s.to)) line += " (" + valueText(s.to) + ")";
            break;
        case SettingStatus::Applied:
        case SettingStatus::WouldApply:
            if (!std::holds_alternative<std::monostate>(s.to))
                line += " (" + valueText(s.from) + " -> " + valueText(s.to) + ")";
            break;
        case SettingStatus::NotReadable: break;
        case SettingStatus::Failed: line += ": " + oneLine(s.message); break;
        }
        // The values read from the printer (its names, SSIDs) may hold any bytes: shown escaped.
        std::printf("%s\n", printableText(line).c_str());
    }
    if (o.settings.empty() && !o.failure) std::printf("the profile names no setting\n");
}

// The ports of --ports: a comma-separated list, each as --port takes it.
std::optional<std::vector<std::string>> splitPorts(const std::string& list)
{
    std::vector<std::string> ports;
    std::string item;
    std::istringstream in(list);
    while (std::getline(in, item, ',')) {
        if (item.empty()) return std::nullopt;
        ports.push_back(item);
    }
    if (ports.empty() || list.back() == ',') return std::nullopt;
    return ports;
}

ExitCode runApply(const GlobalOptions& g, const ApplyRequest& req)
{
    // Everything that needs no printer is checked first: the ports, the profile, the secrets.
    std::vector<std::string> ports{g.port};
    if (req.ports) {
        auto list = splitPorts(*req.ports);
        if (!list)
            return reportFailure(g, ExitCode::Usage, "mst profile apply: --ports takes a comma-separated list of ports",
                                 "for example --ports COM1,COM3,USB,tcp:10.0.0.5");
        ports = std::move(*list);
    }
    const PortMapResult maps = buildPortMapFromEnvironment(g.maps);
    if (!maps.error.empty())
        return reportFailure(g, ExitCode::Usage, maps.error, "--map and MST_PORT_MAP take COMn=/path/to/tty");
    for (const std::string& port : ports)
        if (const PortResolution r = resolvePort(port, maps.map); !r.port)
            return reportFailure(g, ExitCode::Usage, r.error, "--port and --ports take COM1..COM9, USB, a tty path or tcp:HOST[:PORT]");

    const auto schemaText = readSchemaText();
    if (!schemaText) return schemaMissing(g);
    const profile::ProfileSchema schema(*schemaText);
    const std::optional<std::string> text = readBoundedInput(req.file, profile::kMaxProfileBytes);
    if (!text)
        return reportFailure(g, ExitCode::File, "mst profile apply: cannot read " + req.file,
                             "the profile is a file that mst profile export wrote");
    const profile::DocumentRead document = profile::readProfileDocument(*text, schema);
    if (!document.profile)
        return reportFailure(g, ExitCode::Usage, req.file + ": " + document.refusal->setting + ": " + document.refusal->message,
                             "the profile does not fit share/mobilesetuptool/profile.schema.json; nothing was written");

    std::string secretsText;
    if (req.secretsFile) {
        if (req.secretsFile == "-" && req.file == "-")
            return reportFailure(g, ExitCode::Usage, "mst profile apply: the profile and the secrets cannot both come from standard input",
                                 "give one of them as a file");
        auto secrets = readBoundedInput(*req.secretsFile, kMaxSecretsBytes);
        if (!secrets)
            return reportFailure(g, ExitCode::File, "mst profile apply: cannot read the secrets file " + *req.secretsFile,
                                 "it holds wep1=..wep4=, wpa= and eap-password= lines; '-' reads standard input");
        secretsText = std::move(*secrets);
        if (secretsText.size() > kMaxSecretsBytes) {
            std::fill(secretsText.begin(), secretsText.end(), '\0');
            return reportFailure(g, ExitCode::Usage, "the secrets are longer than 64 KiB", "the secrets are a few key=value lines");
        }
        if (auto f = checkProfileSecrets(secretsText)) {
            std::fill(secretsText.begin(), secretsText.end(), '\0');
            return reportFailure(g, f->code, f->message, f->detail);
        }
        if (!document.profile->wifi) {
            std::fill(secretsText.begin(), secretsText.end(), '\0');
            return reportFailure(g, ExitCode::Usage, "mst profile apply: the secrets are keys of the Wi-Fi module",
                                 "the profile has no Wi-Fi settings to go with them");
        }
    }

    const bool many = req.ports.has_value();
    const bool progress = many && !g.json && ::isatty(STDERR_FILENO) == 1;
    std::vector<PrinterOutcome> outcomes;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        GlobalOptions one = g;
        one.port = ports[i];
        if (progress) std::fprintf(stderr, "[%zu/%zu] %s ...\n", i + 1, ports.size(), ports[i].c_str());
        outcomes.push_back(applyToPrinter(one, *document.profile, secretsText, req.dryRun));
        if (progress) {
            const PrinterOutcome& o = outcomes.back();
            std::fprintf(stderr, "[%zu/%zu] %s: %s (%.1f s)\n", i + 1, ports.size(), ports[i].c_str(),
                         o.failure ? "failed" : o.changed() ? "changed" : "unchanged", o.seconds);
        }
    }
    std::fill(secretsText.begin(), secretsText.end(), '\0');

    if (!many) {
        const PrinterOutcome& o = outcomes.front();
        // A printer that could not be read or was refused has no settings to show: its
        // failure goes out as every mst failure does.
        if (o.failure && o.settings.empty()) return reportFailure(g, o.failure->code, o.failure->message, o.failure->detail);
        if (o.failure && o.failure->code == ExitCode::Usage) return reportFailure(g, o.failure->code, o.failure->message, o.failure->detail);
        if (g.json) {
            printJson(outcomeJson(o));
        } else {
            printOutcomeText(o);
            if (o.failure) {
                std::fprintf(stderr, "%s\n", oneLine(o.failure->message).c_str());
                if (!o.failure->detail.empty()) std::fprintf(stderr, "%s\n", o.failure->detail.c_str());
            }
        }
        return o.failure ? ExitCode::Failed : ExitCode::Ok;
    }

    bool allOk = true;
    for (const PrinterOutcome& o : outcomes) allOk &= !o.failure;
    if (g.json) {
        ordered_json list = ordered_json::array();
        for (const PrinterOutcome& o : outcomes) list.push_back(outcomeJson(o));
        printJson(list);
        return allOk ? ExitCode::Ok : ExitCode::Failed;
    }
    for (const PrinterOutcome& o : outcomes) {
        std::printf("== %s\n", o.port.c_str());
        printOutcomeText(o);
        if (o.failure) std::printf("failed: %s\n", oneLine(o.failure->message).c_str());
    }
    std::size_t width = 4;
    for (const PrinterOutcome& o : outcomes) width = std::max(width, o.port.size());
    std::printf("\n%-*s  %7s  %6s  %7s  %s\n", static_cast<int>(width), "PORT", "CHANGED", "FAILED", "SECONDS", "PROBLEM");
    for (const PrinterOutcome& o : outcomes) {
        const std::size_t changed =
            o.count(SettingStatus::Applied) + o.count(SettingStatus::NotReadable) + o.count(SettingStatus::WouldApply);
        const std::size_t failed = o.count(SettingStatus::Failed) + (o.failure && o.count(SettingStatus::Failed) == 0 ? 1 : 0);
        std::printf("%-*s  %7zu  %6zu  %7.1f  %s\n", static_cast<int>(width), o.port.c_str(), changed, failed, o.seconds,
                    o.failure ? oneLine(o.failure->message).c_str() : "");
    }
    return allOk ? ExitCode::Ok : ExitCode::Failed;
}

const RegisterCommand kRegisterProfile("profile", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* cmd = app.add_subcommand("profile", "a printer's settings as a profile, and a profile written to printers");
    cmd->require_subcommand(1);

    auto* exp = cmd->add_subcommand("export", "read everything the printer lets us read and write it as a profile");
    auto output = std::make_shared<std::optional<std::string>>();
    exp->add_option_function<std::string>(
        "-o,--output", [output](const std::string& path) { *output = path; },
        "write the profile to FILE (standard output when not given)");
    exp->callback([&g, &exitCode, output] { exitCode = runExport(g, *output); });

    auto* apply = cmd->add_subcommand("apply", "write a profile to a printer: only what differs, then read it back");
    auto req = std::make_shared<ApplyRequest>();
    apply->add_option("file", req->file, "the profile ('-': standard input)")->required();
    apply->add_option_function<std::string>(
        "--secrets-file", [req](const std::string& path) { req->secretsFile = path; },
        "the Wi-Fi keys: wep1=..wep4=, wpa= and eap-password= lines ('-': standard input)");
    apply->add_flag("--dry-run", req->dryRun, "read and show what would change; write nothing");
    apply->add_option_function<std::string>(
        "--ports", [req](const std::string& list) { req->ports = list; },
        "apply to each of these ports in turn (COM1,COM3,USB,tcp:10.0.0.5) and print a summary");
    apply->callback([&g, &exitCode, req] { exitCode = runApply(g, *req); });
});

} // namespace
} // namespace mst::cli
