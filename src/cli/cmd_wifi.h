#pragma once
// What the `mst wifi` commands share: the module's link opened as the Wi-Fi settings window
// opens it ("Open Port": the printer's serial or USB port, pass-through, identification), and
// the settings printed by get and set.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/options.h"
#include "cli/printer_session.h"
#include "core/clock.h"
#include "core/protocol_settings.h"
#include "link/link_factory.h"
#include "module/module_channel.h"
#include "module/module_read_flow.h"

namespace mst::cli {

// The module behind the printer of --port (COMn, a tty path or USB), as "Open Port" reaches
// it: the line settings checked as the window checks them, the port opened, 500 ms, then the
// pass-through switch and the identification. close() (also on destruction) leaves
// pass-through and closes the port, as "Close Port" does.
class ModuleSession {
public:
    explicit ModuleSession(Clock& clock) : m_clock(clock) {}
    ~ModuleSession() { close(); }
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    // Ok when the module answered; otherwise the failure has been reported (message, detail,
    // exit code) and the port is closed again.
    ExitCode open(const GlobalOptions& g);
    void close();

    wifi::ModuleChannel& channel() { return *m_channel; }
    wifi::ModuleKind kind() const { return m_id.kind; }
    const wifi::Identification& identification() const { return m_id; }
    Clock& clock() { return m_clock; }

private:
    Clock& m_clock;
    std::optional<ProtocolSettings> m_settings;
    std::unique_ptr<SystemPortLinks> m_links;
    PortKind m_linkKind = PortKind::None;
    std::unique_ptr<wifi::ModuleChannel> m_channel;
    wifi::Identification m_id;
    bool m_passThrough = false;
};

// "element", "quatech", "inc", "other".
std::string_view moduleKindName(wifi::ModuleKind kind);

// {"kind","firmwareLevel","identification"}; the level of element modules only (null for
// record modules).
nlohmann::ordered_json moduleJson(const ModuleSession& session, std::optional<wifi::ModuleFirmwareLevel> level);

// Every field of a record module's record that its kind holds, by record name, with values as
// the set options take them. Keys, the WPA key and the EAP password show as "(N bytes)" unless
// `showSecrets`.
nlohmann::ordered_json recordSettingsJson(const wifi::WifiSettings& record, wifi::ModuleKind kind, bool showSecrets);

// An element module's settings under the record's names (the module keeps no record): what
// the window shows after a read. `macText` from the information block (empty: not read).
nlohmann::ordered_json elementSettingsJson(const wifi::WifiState& state, const std::string& macText, bool showSecrets);

// mst wifi get's read on an open session (closed when done). Ok with the module, its settings
// (keys as their length) and the same with the keys as the module reports them; otherwise the
// failure has been reported.
ExitCode readWifiSettings(const GlobalOptions& g, ModuleSession& session, nlohmann::ordered_json& module,
                          nlohmann::ordered_json& settings, nlohmann::ordered_json& revealed);

struct WifiEdit;
// mst wifi set's save on an open session: the module read, the edit made by the window's rules
// and written as "Save Wi-Fi Information" writes it. Ok with what set prints in `module` and
// `settings`; otherwise the failure has been reported and the session closed. Without `write`
// it stops after the window's rules have taken the edit (a refusal is reported as set reports
// it) and writes nothing.
ExitCode saveWifiEdit(const GlobalOptions& g, ModuleSession& session, const WifiEdit& edit, nlohmann::ordered_json& module,
                      nlohmann::ordered_json& settings, bool write);

// The settings as get and set print them: the JSON object, or "NAME: value" lines.
int printSettings(const GlobalOptions& g, const nlohmann::ordered_json& module, const nlohmann::ordered_json& settings);

} // namespace mst::cli
