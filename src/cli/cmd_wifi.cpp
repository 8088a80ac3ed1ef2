// mst wifi get | set | reset | wps | countries: the printer's Wi-Fi module through the printer's
// serial or USB port, as the Wi-Fi settings window reaches it, and the 5 GHz country table.
#include "cli/cmd_wifi.h"

#include <cstdio>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "cli/wifi_options.h"
#include "wifi/country_table.h"
#include "module/module_port.h"
#include "wifi/module_record_fill.h"
#include "wifi/module_texts.h"

namespace mst::cli {

// Declared in mst::cli, ahead of the unnamed namespace: a declaration inside that namespace would
// name a different function with internal linkage. The set callback below calls it.
ExitCode runWifiSet(const GlobalOptions& g, const WifiSetOptions& o, const std::optional<std::string>& fromJson);

namespace {

using wifi::ModuleKind;

// The window's wait between opening the port and the pass-through switch.
constexpr uint32_t kOpenSettleMs = 500;

// Needs no close() of its own: a failed open leaves no channel behind, and readWifiSettings closes
// the session on each of its paths. Both forms of the settings are built by one read, and
// showSecrets only picks which one is printed.
ExitCode runGet(const GlobalOptions& g, bool showSecrets)
{
    ModuleSession session(SystemClock::instance());
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;
    nlohmann::ordered_json module;
    nlohmann::ordered_json settings;
    nlohmann::ordered_json revealed;
    if (const ExitCode rc = readWifiSettings(g, session, module, settings, revealed); rc != ExitCode::Ok) return rc;
    return static_cast<ExitCode>(printSettings(g, module, showSecrets ? revealed : settings));
}

// May be called after session.close(), as its callers here do, because close() leaves m_id and
// m_linkKind as they were. key names the finished action: with "reset" the JSON holds port, module
// and reset, the last carrying the text. Plain output prints the text by its length, so it needs
// no terminating null.
void printDone(const GlobalOptions& g, const ModuleSession& session, const char* key, std::string_view text)
{
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["module"] = moduleJson(session, std::nullopt);
        j[key] = std::string(text);
        printJson(j);
    } else {
        std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
    }
}

// The way to reset depends on the module kind found by open(). Each refusal or failure after a
// successful open closes the session before it reports, so the printer does not stay in
// pass-through; a new branch has to do the same.
ExitCode runReset(const GlobalOptions& g)
{
    const UiLanguage lang = processUiLanguage();
    ModuleSession session(SystemClock::instance());
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;
    switch (session.kind()) {
    case ModuleKind::Sollae: {
        // The window offers the reset from firmware level 2 on.
        const wifi::ModuleInfoResult info = wifi::queryModuleInfo(session.channel());
        // Only Level1 is turned away; any other level the query yields goes on to the factory
        // sequence.
        if (info.level == wifi::ModuleFirmwareLevel::Level1) {
            session.close();
            return reportFailure(g, ExitCode::Usage, "the module has no factory reset",
                                 "element modules offer it from firmware version 1.6 on");
        }
        // Any result but Completed ends as NoResponse, and the "done" text is then not printed.
        if (session.channel().factorySequence() != wifi::FactoryResult::Completed) {
            session.close();
            return reportFailure(g, ExitCode::NoResponse, wifi::texts::kFactoryFailed.in(lang),
                                 "the module did not complete the factory sequence");
        }
        break;
    }
    case ModuleKind::Quatech:
    case ModuleKind::Inc: session.channel().resetRecordModule(); break;
    default:
        session.close();
        return reportFailure(g, ExitCode::Usage, "the module has no factory reset",
                             "element, QUATECH and INC modules offer it");
    }
    session.close();
    printDone(g, session, "reset", wifi::texts::kFactoryDone.in(lang));
    return ExitCode::Ok;
}

// The kind is known only once the module has answered, so the session has to be opened even to
// refuse. The message reports that WPS was started; nothing here waits for the module to join a
// network.
ExitCode runWps(const GlobalOptions& g)
{
    ModuleSession session(SystemClock::instance());
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;
    if (session.kind() != ModuleKind::Inc) {
        session.close();
        return reportFailure(g, ExitCode::Usage, "the module has no WPS", "INC modules offer it");
    }
    session.channel().startWps();
    session.close();
    printDone(g, session, "wps", "WPS started");
    return ExitCode::Ok;
}

// Works from the built-in table alone, so it opens no session and needs neither a printer nor a
// port.
ExitCode runCountries(const GlobalOptions& g)
{
    const auto table = wifi::CountryTable();
    if (g.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const wifi::Country& c : table)
            list.push_back({{"code", std::string(c.code)},
                            {"name", std::string(c.name)},
                            {"channels", std::vector<int>(c.channels.begin(), c.channels.end())}});
        printJson(nlohmann::ordered_json{{"countries", list}});
        return ExitCode::Ok;
    }
    for (const wifi::Country& c : table) {
        std::string channels;
        // Each channel brings its own leading space, so channels 36 and 40 give " 36 40" and the
        // string can follow the padded name directly.
        for (int ch : c.channels) channels += " " + std::to_string(ch);
        // The name is padded to 16 columns: a name of 7 bytes is followed by 9 spaces. A longer
        // one is printed whole and pushes its channels to the right.
        std::printf("%.*s  %-16.*s%s\n", static_cast<int>(c.code.size()), c.code.data(), static_cast<int>(c.name.size()),
                    c.name.data(), channels.c_str());
    }
    return ExitCode::Ok;
}

// The callbacks run during parsing, after this function has returned. The option holders are
// therefore shared pointers captured by value, while g and exitCode are captured by reference and
// must outlive the parse.
const RegisterCommand kRegisterWifi("wifi", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* wifi = app.add_subcommand("wifi", "the printer's Wi-Fi module, through the printer's serial or USB port");
    wifi->require_subcommand(1);

    auto* get = wifi->add_subcommand("get", "read the module's settings");
    auto showSecrets = std::make_shared<bool>(false);
    get->add_flag("--show-secrets", *showSecrets, "show keys, passphrases and passwords instead of their length");
    get->callback([&g, &exitCode, showSecrets] { exitCode = runGet(g, *showSecrets); });

    auto* set = wifi->add_subcommand("set", "read the module, change what is given and write it back");
    auto options = std::make_shared<WifiSetOptions>();
    // The optional stays empty unless --from-json is given, so runWifiSet can tell a missing
    // option from an empty path.
    auto fromJson = std::make_shared<std::optional<std::string>>();
    addWifiSetOptions(*set, *options);
    set->add_option_function<std::string>(
           "--from-json", [fromJson](const std::string& path) { *fromJson = path; },
           "take the settings of a file in the form mst --json wifi get prints (options given win)")
        ->group("Wi-Fi settings");
    set->callback([&g, &exitCode, options, fromJson] { exitCode = runWifiSet(g, *options, *fromJson); });

    auto* reset = wifi->add_subcommand("reset", "restore the module's factory settings");
    reset->callback([&g, &exitCode] { exitCode = runReset(g); });

    auto* wps = wifi->add_subcommand("wps", "start WPS on an INC module");
    wps->callback([&g, &exitCode] { exitCode = runWps(g); });

    auto* countries = wifi->add_subcommand("countries", "list the 5 GHz countries with their channels");
    countries->callback([&g, &exitCode] { exitCode = runCountries(g); });
});

} // namespace

// Expects an open session and closes it on every path, success or failure. The three JSON outputs
// are assigned only on success: settings is built with the secrets flag false, revealed with it
// true, both from the same read.
ExitCode readWifiSettings(const GlobalOptions& g, ModuleSession& session, nlohmann::ordered_json& module,
                          nlohmann::ordered_json& settings, nlohmann::ordered_json& revealed)
{
    const UiLanguage lang = processUiLanguage();
    if (session.kind() == ModuleKind::Sollae) {
        // The firmware level has to be asked for while the channel is open; it is used only after
        // the close, for the module JSON.
        const wifi::ModuleInfoResult info = wifi::queryModuleInfo(session.channel());
        wifi::WifiState state;
        const wifi::ElementReadResult read = wifi::readElementModule(session.channel(), state);
        // Closing before the outcome is looked at lets the error and success paths share one
        // close. From here on session.channel() must not be used, since close() destroys the
        // channel.
        session.close();
        if (read.outcome != wifi::ElementReadOutcome::Complete)
            return reportFailure(g, read.outcome == wifi::ElementReadOutcome::NoReply ? ExitCode::NoResponse : ExitCode::BadReply,
                                 read.message(),
                                 read.outcome == wifi::ElementReadOutcome::NoReply
                                     ? "the module stopped answering while its settings were read"
                                     : "the module refused a read or answered something that is not an element");
        module = moduleJson(session, info.level);
        settings = elementSettingsJson(state, state.macText, false);
        revealed = elementSettingsJson(state, state.macText, true);
        return ExitCode::Ok;
    }
    const wifi::RecordReadResult read = wifi::readRecordModule(session.channel(), lang);
    session.close();
    // read.message() is dereferenced only in the two failure cases; a successful read goes on
    // below the switch.
    switch (read.outcome) {
    case wifi::RecordReadOutcome::Read: break;
    case wifi::RecordReadOutcome::NothingReceived:
        return reportFailure(g, ExitCode::NoResponse, read.message()->in(lang), "the module did not answer the record read");
    case wifi::RecordReadOutcome::SyntaxError:
        return reportFailure(g, ExitCode::BadReply, read.message()->in(lang),
                             "the module's answer is not a settings record");
    }
    // No firmware level is queried for record modules, hence the empty optional.
    module = moduleJson(session, std::nullopt);
    // The record as the window fills it (an INC key of 26 spaces is no key).
    const wifi::WifiSettings filled = wifi::fillFromRecord(read.record, session.kind(), lang).record;
    settings = recordSettingsJson(filled, session.kind(), false);
    revealed = recordSettingsJson(filled, session.kind(), true);
    return ExitCode::Ok;
}

// ---- The module session

ExitCode ModuleSession::open(const GlobalOptions& g)
{
    // Everything that can be refused from options, settings and port names is checked first, so a
    // usage error never touches the printer. Only then are the links made, the port opened and
    // pass-through entered.
    const UiLanguage lang = processUiLanguage();
    if (auto rc = refuseLineSettings(g)) return *rc;
    const ProtocolSettingsLoad load = loadProtocolSettings();
    if (!load.settings)
        return reportFailure(g, ExitCode::Settings, load.error, "the module's commands carry guard words from the protocol settings");
    m_settings = load.settings;
    const PortMapResult maps = buildPortMapFromEnvironment(g.maps);
    if (!maps.error.empty())
        return reportFailure(g, ExitCode::Usage, maps.error, "--map and MST_PORT_MAP take COMn=/path/to/tty");
    // This resolution serves only to refuse early; openModulePort is given the port name and the
    // map again and reports the kind used. TCP is tested before the missing port so that it gets
    // its own message.
    const PortResolution resolved = resolvePort(g.port, maps.map);
    if (resolved.kind == PortKind::Tcp)
        return reportFailure(g, ExitCode::Usage, "the Wi-Fi module is reached through the printer's serial or USB port",
                             "--port takes COM1..COM9, a tty path or USB");
    if (!resolved.port)
        return reportFailure(g, ExitCode::Usage, resolved.error, "--port takes COM1..COM9, a tty path or USB");

    // Held as a member because the channel created below works on one of its links.
    m_links = std::make_unique<SystemPortLinks>(m_clock, m_settings->challengeMask);
    const wifi::ModulePortOpen opened = wifi::openModulePort(*m_links, g.port, maps.map, lineSettings(g));
    if (opened.result != wifi::ModuleOpen::Ok) {
        const Text& text = opened.kind == PortKind::Usb ? wifi::texts::kOpenUsbFailed : wifi::texts::kOpenPortFailed;
        return reportFailure(g, ExitCode::OpenFailed, text.in(lang), opened.detail);
    }
    m_linkKind = opened.kind;
    m_channel = std::make_unique<wifi::ModuleChannel>(m_links->link(m_linkKind), m_clock,
                                                      wifi::ModuleGuards::from(*m_settings));
    m_clock.sleepMs(kOpenSettleMs);
    m_id = m_channel->enterPassThrough();
    // m_passThrough is still false here and the channel is dropped, so a later close() does
    // nothing and pass-through is not left twice.
    if (!m_id.answered()) {
        // The channel has left pass-through already.
        m_channel->close();
        m_channel.reset();
        return reportFailure(g, ExitCode::NoResponse, wifi::texts::kIspModeSetFailed.in(lang),
                             "the printer passed nothing back from its Wi-Fi module");
    }
    // Set only once the module has answered; it tells close() that pass-through must be left.
    m_passThrough = true;
    return ExitCode::Ok;
}

// Can be called repeatedly: without a channel it returns at once. Pass-through is left first
// because that goes through the channel, which must still be open.
void ModuleSession::close()
{
    if (!m_channel) return;
    if (m_passThrough) m_channel->leavePassThrough();
    m_passThrough = false;
    m_channel->close();
    m_channel.reset();
}

} // namespace mst::cli
