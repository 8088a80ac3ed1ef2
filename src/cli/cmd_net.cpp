// mst net search / mst net save: the Wi-Fi window's network mode on the command line. Both
// search with the two protocols at once (printers on the broadcast protocol, network modules
// on the configuration protocol) through the same session the window uses; save finds the
// device by its MAC first and writes the window's way.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/wifi_options.h"
#include "cli/netcfg_json.h"
#include "core/clock.h"
#include "core/printable_text.h"
#include "core/protocol_settings.h"
#include "core/text.h"
#include "netcfg/device_list.h"
#include "netcfg/net_settings.h"
#include "netcfg/net_texts.h"
#include "netcfg/network_session.h"
#include "netcfg/printer_save.h"
#include "netcfg/readable_watch.h"
#include "platform/shared_status.h"
#include "wifi/key_entry.h"

namespace mst::cli {
namespace {

using nlohmann::json;
using namespace mst::netcfg;

// Finds printers and network modules on the LAN by broadcast and, for a save, changes one of them.
// Both commands go through search, which checks the network options, loads the protocol settings
// and fills a Search with the session and its device list. runSearch turns that list into JSON
// arrays and prints from them; runSave looks up one MAC in it, lays the given options over the
// device's current values, and takes one path for a module and another for a printer. The Search
// must outlive all use of the session and its list.
struct NetOptions {
    std::string interfaceName;
    std::string broadcast{kDefaultBroadcast};
    uint16_t printerPort = kDefaultPrinterPort;
    uint16_t modulePort = kDefaultModulePort;
    // A quiet time rather than a total: each printer that answers starts the wait again, so the
    // search can take longer than this value.
    uint32_t waitMs = kPrinterQuietMs;
};

// CLI11 keeps references to the fields of o and writes them during parsing, so o must live until
// then; the callers keep it in a shared_ptr that the callbacks also hold. The defaults shown in
// the help are the values o has at this moment.
void addNetOptions(CLI::App& cmd, NetOptions& o)
{
    const char* g = "Network";
    cmd.add_option("--interface", o.interfaceName, "search on this interface only (default: All)")->group(g);
    cmd.add_option("--broadcast", o.broadcast, "address the requests go to")->capture_default_str()->group(g);
    cmd.add_option("--printer-port", o.printerPort, "UDP port of the printers")->capture_default_str()->group(g);
    cmd.add_option("--module-port", o.modulePort, "UDP port of the network modules")->capture_default_str()->group(g);
    cmd.add_option("--wait", o.waitMs,
                   "after the 2-second module window, listen until no printer has answered for MS milliseconds")
        ->check(CLI::Range(0u, kMaxPrinterQuietMs))
        ->capture_default_str()
        ->option_text("MS")
        ->group(g);
}

// Takes the number saved at the failure, since errno itself may have changed by the time the
// message is built.
std::string errnoText(int e)
{
    return "errno " + std::to_string(e) + ": " + std::strerror(e);
}

// A search and what it found, kept for a save that follows it.
struct Search {
    // The session is built from status, watch and protocol. Members are destroyed in reverse
    // order, so declaring session last tears it down while those three still exist; keep that
    // order.
    std::unique_ptr<SharedStatus> status = SharedStatus::processPrivate();
    PolledWatch watch;
    std::optional<ProtocolSettings> protocol;
    std::unique_ptr<NetworkSession> session;
    uint64_t elapsedMs = 0;
};

// Searches; on failure the failure has been reported and its exit code is returned.
std::optional<ExitCode> search(const NetOptions& o, const GlobalOptions& g, Search& s, const char* command)
{
    const std::string name = std::string("mst net ") + command;
    if (!o.interfaceName.empty() && o.interfaceName != kAllInterfaces) {
        const auto choices = interfaceChoices();
        if (std::find(choices.begin(), choices.end(), o.interfaceName) == choices.end()) {
            std::string known;
            for (const auto& c : choices) known += (known.empty() ? "" : ", ") + c;
            return reportFailure(g, ExitCode::Usage, name + ": no IPv4 interface " + o.interfaceName,
                                 "the interfaces with an IPv4 address: " + known);
        }
    }
    if (!parseIpv4(o.broadcast))
        return reportFailure(g, ExitCode::Usage, name + ": --broadcast takes an IPv4 address",
                             "'" + o.broadcast + "' is not a dotted IPv4 address");
    auto loaded = loadProtocolSettings();
    if (!loaded.settings)
        return reportFailure(g, ExitCode::Settings, name + ": " + loaded.error,
                             "module replies are enciphered with a key from the protocol settings");
    // Stored in s before the session is built, because loaded ends with this function while the
    // session goes on in the caller.
    s.protocol = *loaded.settings;
    NetSettings settings;
    settings.broadcastAddress = o.broadcast;
    settings.printerPort = o.printerPort;
    settings.modulePort = o.modulePort;
    settings.interfaceName = o.interfaceName;
    // mst is no instance of the window: its status is its own, so a window searching at the
    // same time is not disturbed.
    SystemClock& clock = SystemClock::instance();
    s.session = std::make_unique<NetworkSession>(clock, *s.status, s.watch, *s.protocol, settings);
    s.session->setPrinterLimit(DeviceList::kMaxPrinterLimit);
    // Taken before the module window, so elapsedMs covers both phases: a start at 5000 and
    // listening that ends at 9500 give 4500.
    const uint64_t start = clock.nowMs();
    const SearchResult r = s.session->search();
    if (r.failure != BroadcastFailure::None) {
        std::string detail = r.error ? errnoText(r.error) : std::string();
        if (r.error == ENETUNREACH)
            detail += "; no route to " + o.broadcast + ": choose an interface with --interface or another --broadcast";
        if (r.error == EADDRINUSE || r.error == EACCES)
            detail += "; UDP port " + std::to_string(o.printerPort) + " is held by another program";
        return reportFailure(g, ExitCode::OpenFailed, r.message, detail);
    }
    // Either status ends the command even though the printer broadcast did not fail; a
    // printers-only list is not presented as a full result.
    if (r.modules.status == ModuleSearchStatus::OpenFailed || r.modules.status == ModuleSearchStatus::SendFailed)
        return reportFailure(g, ExitCode::OpenFailed,
                             name + ": the network modules could not be searched on UDP port " + std::to_string(o.modulePort),
                             errnoText(r.modules.error));
    s.session->deliverHeld();
    // Printers still answering are listed until they have been quiet for the wait.
    s.elapsedMs = listenForPrinters(*s.session, s.watch, clock, o.waitMs) - start;
    return std::nullopt;
}

// Version parts are numbered from 1, so parts 2, 0 and 7 read "2.0.7".
std::string versionText(const ConfigHeader& h)
{
    return std::to_string(h.version(1)) + "." + std::to_string(h.version(2)) + "." + std::to_string(h.version(3));
}

// Collects the devices into two JSON arrays first and prints the text rows from the same arrays,
// so both output forms draw on the same data. Finding no device is still Ok; only a failed search
// returns another code.
ExitCode runSearch(const NetOptions& o, const GlobalOptions& g)
{
    Search s;
    if (auto failed = search(o, g, s, "search")) return *failed;
    const DeviceList& list = s.session->devices();
    json modules = json::array(), printers = json::array();
    // p is a position in the combined list, while e.index counts within the modules or within the
    // printers; listText takes the first, module() and printer() the second.
    for (std::size_t p = 0; p < list.size(); ++p) {
        const DeviceListEntry& e = list.entry(p);
        if (e.kind == DeviceKind::Module) {
            const FoundModule& m = list.module(e.index);
            modules.push_back({{"mac", list.listText(p)},
                               {"ip", ipv4Text(m.config.replyAddress)},
                               {"model", m.header.modelByte()},
                               {"version", versionText(m.header)},
                               {"settings", moduleConfigJson(m.config)}});
        } else {
            const ListedPrinter& pr = list.printer(e.index);
            printers.push_back({{"mac", list.listText(p)}, {"ip", ipv4Text(pr.sender)}, {"settings", printerRecordJson(pr.record)}});
        }
    }
    const SearchDrops drops = s.session->drops();
    if (g.json) {
        printJson(nlohmann::json{{"modules", modules},
                                 {"printers", printers},
                                 {"dropped", {{"modules", drops.modules}, {"printers", drops.printers}}},
                                 {"elapsedMs", s.elapsedMs}});
        return ExitCode::Ok;
    }
    const UiLanguage lang = processUiLanguage();
    // Device texts (a printer's MAC characters, SSIDs) may hold anything: shown escaped.
    auto shown = [](const json& text) { return printableText(text.get<std::string>()); };
    if (list.size() == 0) {
        std::printf("%s\n", std::string(texts::kNothingFound.in(lang)).c_str());
    } else {
        std::printf("%s\n", std::string(texts::kSearchDone.in(lang)).c_str());
        for (const auto& m : modules)
            std::printf("module   %s  %-15s  model 0x%02X  version %s  SSID \"%s\"\n", shown(m["mac"]).c_str(),
                        m["ip"].get<std::string>().c_str(), m["model"].get<unsigned>(),
                        m["version"].get<std::string>().c_str(), shown(m["settings"]["ssid"]).c_str());
        for (const auto& p : printers)
            std::printf("printer  %s  %-15s  SSID \"%s\"\n", shown(p["mac"]).c_str(), p["ip"].get<std::string>().c_str(),
                        shown(p["settings"]["ssid"]).c_str());
    }
    std::printf("%zu module(s), %zu printer(s) in %llu ms\n", modules.size(), printers.size(),
                static_cast<unsigned long long>(s.elapsedMs));
    // The module limit is a constant, but the printer limit is read from the list because search
    // sets it.
    if (drops.total() > 0)
        std::printf("not listed: %zu more module(s) and %zu more printer reply(ies) answered (at most %zu modules and "
                    "%zu printers are listed)\n",
                    drops.modules, drops.printers, kMaxModules, list.printerLimit());
    return ExitCode::Ok;
}

struct SaveOptions {
    NetOptions net;
    NetSaveOptions settings;
    std::string mac;
};

// Maps a module write result to the exit code a script sees. The switch has no default, so
// compilers that check enum switches can point out an enumerator added later; the return after it
// covers values outside the listed ones.
ExitCode exitCodeOf(ModuleWriteCode code)
{
    switch (code) {
    case ModuleWriteCode::Ok: return ExitCode::Ok;
    case ModuleWriteCode::NoResponse: return ExitCode::NoResponse;
    case ModuleWriteCode::SocketError: return ExitCode::OpenFailed;
    case ModuleWriteCode::LocalAddress:
    case ModuleWriteCode::MacroSyntax:
    case ModuleWriteCode::IoAddress:
    case ModuleWriteCode::LocalPortDuplicate:
    case ModuleWriteCode::Port23:
    case ModuleWriteCode::ModbusPort:
    case ModuleWriteCode::Port80:
    case ModuleWriteCode::Port50005:
    case ModuleWriteCode::Port50006: return ExitCode::Usage;
    case ModuleWriteCode::PasswordMismatch:
    case ModuleWriteCode::ProductMismatch:
    case ModuleWriteCode::UnknownError:
    case ModuleWriteCode::NothingToWrite:
    case ModuleWriteCode::TooLarge: return ExitCode::Failed;
    }
    return ExitCode::Failed;
}

// A WEP key given for a module goes into its key slot (what the window's key edit does); the
// slots of the WEP kind chosen.
std::optional<std::string> storeModuleKeys(DeviceConfig& c, const WifiSecrets& secrets, const wifi::WifiValues& v)
{
    // Indexes 1 and 2 are the WEP kinds; with another index the loop does not run and the module's
    // key slots stay as they are.
    const bool wep = v.encryptionIndex == 1 || v.encryptionIndex == 2;
    // Slots count from 1 and the array from 0, so wep1 is secrets.wep[0]. A refusal at a later
    // slot leaves earlier keys already stored in c; the caller returns at once, so that
    // half-changed configuration is not sent.
    for (int k = 1; k <= 4 && wep; ++k) {
        const auto& key = secrets.wep[static_cast<std::size_t>(k - 1)];
        if (!key) continue;
        // A key is accepted only if hexFilter returns it unchanged, so 12G4 is refused instead of
        // being stored altered.
        if (v.keyFormat == wifi::KeyFormat::Hex && wifi::hexFilter(*key) != *key)
            return "wep" + std::to_string(k) + " holds characters that are not hexadecimal digits (--key-format hex)";
        wifi::ModuleKeys keys{c.wifiFlags, c.wep40Keys, c.wep104Keys};
        wifi::storeModuleKey(keys, k, v.encryptionIndex, wifi::moduleKeyValue(*key, v.keyFormat));
    }
    return std::nullopt;
}

// Works in a fixed order: check the options and secrets, search, find the MAC, fill a form from
// the device's values, apply the options, check, send. No setting goes out before the options have
// been merged with the device's values. Failures return where they occur, so the closing output is
// reached only after a successful save.
ExitCode runSave(const SaveOptions& o, const GlobalOptions& g)
{
    const std::string name = "mst net save";
    if (!parseMac(o.mac))
        return reportFailure(g, ExitCode::Usage, name + ": --mac takes six hexadecimal pairs",
                             "such as 00:30:F9:00:00:01 (colons may be left out)");
    // Everything the command line says is checked before the search takes its seconds.
    if (auto bad = checkNetSaveOptions(o.settings)) return reportFailure(g, ExitCode::Usage, name + ": " + *bad, "");
    WifiSecrets secrets;
    if (!o.settings.secretsFile.empty()) {
        if (auto refusal = readWifiSecrets(o.settings.secretsFile, secrets))
            return reportFailure(g, refusal->code, name + ": " + refusal->message, refusal->detail);
        if (secrets.eapPassword)
            return reportFailure(g, ExitCode::Usage, name + ": the secret eap-password is not taken here",
                                 "a network device takes wep1..wep4 and wpa");
    }
    Search s;
    if (auto failed = search(o.net, g, s, "save")) return *failed;
    NetworkSession& session = *s.session;
    // The position belongs to this session's list, and it is what saveModule and startPrinterSave
    // take in place of the MAC.
    const auto position = session.devices().findByMac(o.mac);
    if (!position)
        return reportFailure(g, ExitCode::NoResponse, name + ": no device with MAC " + o.mac + " answered the search",
                             std::to_string(session.devices().size()) + " device(s) answered; mst net search lists them");
    const UiLanguage lang = processUiLanguage();
    const DeviceListEntry entry = session.devices().entry(*position);
    const std::string macText = session.devices().listText(*position);
    json out{{"mac", macText}};

    if (entry.kind == DeviceKind::Module) {
        // Must be a reference into the session's list: storeModuleKeys writes the keys into
        // m.config, and saveModule is given only the position and the form values.
        FoundModule& m = session.devices().module(entry.index);
        // As the window shows the module when the operator selects it, then each option as its control.
        wifi::NetworkForm form = wifi::NetworkForm::forModule(moduleConfigView(m.config), false);
        if (auto bad = applyNetSaveOptions(o.settings, secrets, form))
            return reportFailure(g, ExitCode::Usage, name + ": " + *bad, "");
        const wifi::WifiValues v = form.values();
        // The window's key edits keep a module's keys within their lengths; a key given here is
        // held to the same lengths. A module takes a WPA key of up to 64 characters.
        if (v.wpaKey.size() > 64)
            return reportFailure(g, ExitCode::Usage, name + ": the WPA key may have at most 64 characters", "");
        // checkPrinterSave judges a copy, so v keeps what will be saved. The copy drops the WPA
        // key, whose length was judged just above, and sets encryptionIndex to 0 when no key was
        // given for the selected WEP slot. With keyIndex 2 and only wep1 given, the probe is
        // checked at encryptionIndex 0 while v keeps its own.
        wifi::WifiValues probe = v;
        probe.wpaKey.clear();
        // The clamp keeps the index inside the four slots: -1 reads slot 0 and 7 reads slot 3.
        if (!secrets.wep[static_cast<std::size_t>(std::clamp(v.keyIndex, 0, 3))]) probe.encryptionIndex = 0;
        if (auto refused = checkPrinterSave(probe))
            return reportFailure(g, ExitCode::Usage, std::string(refused->in(lang)), "nothing was sent");
        if (auto bad = storeModuleKeys(m.config, secrets, v)) return reportFailure(g, ExitCode::Usage, name + ": " + *bad, "");
        const ModuleSaveResult r = session.saveModule(*position, v);
        if (!r.ok()) {
            // wrongAddress is looked at first; when it is set, the write code does not decide the
            // exit code.
            const ExitCode code = r.wrongAddress ? ExitCode::Usage : exitCodeOf(r.write.code);
            std::string detail = r.wrongAddress ? "the address and mask make no usable host address"
                                                : "result code " + std::to_string(r.write.number());
            if (r.write.code == ModuleWriteCode::SocketError) detail += " (" + errnoText(r.write.socketErrno) + ")";
            return reportFailure(g, code, r.message, detail);
        }
        out["kind"] = "module";
        out["ip"] = ipv4Text(m.config.replyAddress);
    } else {
        const ListedPrinter& p = session.devices().printer(entry.index);
        wifi::NetworkForm form = wifi::NetworkForm::forPrinter(p.record);
        if (auto bad = applyNetSaveOptions(o.settings, secrets, form))
            return reportFailure(g, ExitCode::Usage, name + ": " + *bad, "");
        const wifi::WifiValues v = form.values();
        const PrinterSaveStart start = session.startPrinterSave(*position, v);
        if (start.check) return reportFailure(g, ExitCode::Usage, std::string(start.check->in(lang)), "nothing was sent");
        if (!start.sent())
            return reportFailure(g, ExitCode::OpenFailed, start.message, start.error ? errnoText(start.error) : "");
        SystemClock& clock = SystemClock::instance();
        // Ends as soon as the confirmation is in, at the latest when the deadline passes, so a
        // quick printer does not cost the full wait.
        s.watch.runUntil(clock, clock.nowMs() + kPrinterSaveWaitMs, [&] { return session.printerSaveConfirmed(); });
        // Read before finishPrinterSave, so the verdict does not depend on what finishing does to
        // the session.
        const bool confirmed = session.printerSaveConfirmed();
        const ResultLog log = session.finishPrinterSave();
        // A log problem goes to stderr, which keeps --json output on stdout parseable, and does
        // not change the exit code.
        if (auto message = resultLogMessage(log.status))
            std::fprintf(stderr, "%s\n", std::string(message->in(lang)).c_str());
        if (!confirmed)
            return reportFailure(g, ExitCode::NoResponse, std::string(texts::kSaveError.in(lang)),
                                 "the printer did not confirm the save within " + std::to_string(kPrinterSaveWaitMs / 1000) +
                                     " seconds");
        out["kind"] = "printer";
        out["ip"] = ipv4Text(p.sender);
        // null tells a script that no result log was written; the output of a module save has no
        // such field.
        out["resultLog"] = log.status == ResultLogWrite::Written ? json(std::string(kResultLogName)) : json(nullptr);
    }
    out["message"] = std::string(texts::kSaved.in(lang));
    if (g.json) printJson(out);
    else std::printf("%s (%s %s)\n", out["message"].get<std::string>().c_str(), out["kind"].get<std::string>().c_str(),
                     printableText(macText).c_str());
    return ExitCode::Ok;
}

// Each subcommand gets its own options object, so a value parsed for one cannot show up in the
// other. The shared pointers keep these objects alive after this function returns, until CLI11 has
// parsed and run the callback; g and exitCode are captured by reference and must last as long.
const RegisterCommand kRegisterNet("net", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* net = app.add_subcommand("net", "find printers and network modules on the LAN and configure them");
    net->require_subcommand(1);

    auto so = std::make_shared<NetOptions>();
    auto* searchCmd = net->add_subcommand("search", "list the printers and network modules that answer a broadcast");
    addNetOptions(*searchCmd, *so);
    searchCmd->callback([so, &g, &exitCode] { exitCode = runSearch(*so, g); });

    auto vo = std::make_shared<SaveOptions>();
    auto* saveCmd = net->add_subcommand("save", "search, then save settings to the device with this MAC");
    saveCmd->add_option("--mac", vo->mac, "the device's MAC address")->required();
    addNetOptions(*saveCmd, vo->net);
    addNetSaveOptions(*saveCmd, vo->settings);
    saveCmd->callback([vo, &g, &exitCode] { exitCode = runSave(*vo, g); });
});

} // namespace
} // namespace mst::cli
