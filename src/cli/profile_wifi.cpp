// The one place where `mst profile` meets the Wi-Fi module: it reads with mst wifi get's read
// (readWifiSettings), turns the settings that differ into mst wifi set's options the way
// --from-json does (mergeJsonSettings, parseWifiEdit) and writes them with mst wifi set's save
// (saveWifiEdit), which applies the settings window's rules. Only the comparison is its own.
#include "cli/profile_wifi.h"

#include <algorithm>
#include <cctype>

#include "cli/cmd_wifi.h"
#include "cli/wifi_json_merge.h"
#include "cli/wifi_options.h"
#include "cli/wifi_secrets.h"

namespace mst::cli {
namespace {

using nlohmann::ordered_json;
using profile::SettingResult;
using profile::SettingStatus;

// What the module reports and no save writes.
bool readOnly(const std::string& name) { return name == "Version" || name == "MacAddress" || name == "FEATURELEVEL"; }

// The keys: their record names and the names of the secrets file.
struct SecretName {
    const char* setting;
    const char* file;
};
constexpr SecretName kSecrets[] = {{"KEY1", "wep1"}, {"KEY2", "wep2"}, {"KEY3", "wep3"},
                                   {"KEY4", "wep4"}, {"WPAKEY", "wpa"},  {"EAPPASSWORD", "eap-password"}};

bool isSecret(const std::string& name)
{
    return std::any_of(std::begin(kSecrets), std::end(kSecrets), [&](const SecretName& s) { return name == s.setting; });
}

profile::SettingValue valueOf(const ordered_json& v)
{
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_string()) return v.get<std::string>();
    return {};
}

void wipe(std::string& s) { std::fill(s.begin(), s.end(), '\0'); }

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether the module reports the key `given` for `setting`: the WEP keys as hexadecimal digits
// (the form the secrets take without --key-format), the others as they are. A module that
// reports nothing (QUATECH and other modules never do) holds a key that cannot be compared.
bool holdsKey(const ordered_json& reported, const std::string& setting, const std::string& given)
{
    if (!reported.contains(setting) || !reported[setting].is_string()) return false;
    const std::string held = reported[setting].get<std::string>();
    if (held.empty()) return false;
    if (setting.rfind("KEY", 0) == 0) return upper(held) == upper(given);
    return held == given;
}

bool keyReported(const ordered_json& reported, const std::string& setting)
{
    return reported.contains(setting) && reported[setting].is_string() && !reported[setting].get<std::string>().empty();
}

// The slot of a secret by its record name.
const std::optional<std::string>* keyOf(const WifiSecrets& secrets, const std::string& setting)
{
    if (setting == "WPAKEY") return &secrets.wpa;
    if (setting == "EAPPASSWORD") return &secrets.eapPassword;
    if (setting.size() == 4 && setting.rfind("KEY", 0) == 0 && setting[3] >= '1' && setting[3] <= '4')
        return &secrets.wep[static_cast<std::size_t>(setting[3] - '1')];
    return nullptr;
}

std::optional<Failure> asFailure(const WifiRefusal& r) { return Failure{r.code, r.message, r.detail}; }

// The edit mst wifi set would make of these settings and secrets.
std::optional<Failure> editOf(const ordered_json& changes, const std::string& secretsText, WifiEdit& edit)
{
    WifiSetOptions options;
    if (auto refusal = mergeJsonSettings(nlohmann::json::parse(changes.dump()), "profile wifi.settings", options))
        return asFailure(*refusal);
    WifiSecrets secrets;
    if (auto refusal = parseWifiSecrets(secretsText, secrets)) return asFailure(*refusal);
    if (auto refusal = parseWifiEdit(options, std::move(secrets), edit)) return asFailure(*refusal);
    return std::nullopt;
}

} // namespace

ProfileWifiReading::~ProfileWifiReading()
{
    for (auto& [name, value] : secretValues.items())
        if (value.is_string()) wipe(value.get_ref<std::string&>());
}

ProfileWifiPlan::~ProfileWifiPlan() { wipe(secretsText); }

bool ProfileWifiPlan::writes() const
{
    return std::any_of(settings.begin(), settings.end(),
                       [](const SettingResult& s) { return s.status == SettingStatus::WouldApply; });
}

std::optional<Failure> readProfileWifi(const GlobalOptions& g, FailureCapture& capture, ProfileWifiReading& out)
{
    ModuleSession session(SystemClock::instance());
    ordered_json module;
    ordered_json revealed;
    if (session.open(g) != ExitCode::Ok || readWifiSettings(g, session, module, out.settings, revealed) != ExitCode::Ok)
        return capture.take().value_or(Failure{ExitCode::Failed, "the Wi-Fi module could not be read", ""});
    out.kind = module["kind"].get<std::string>();
    out.secretValues = ordered_json::object();
    for (const SecretName& s : kSecrets)
        if (revealed.contains(s.setting)) out.secretValues[s.setting] = revealed[s.setting];
    for (auto& [name, value] : revealed.items())
        if (value.is_string()) wipe(value.get_ref<std::string&>());
    return std::nullopt;
}

std::optional<Failure> checkProfileSecrets(const std::string& secretsText)
{
    WifiSecrets secrets;
    if (auto refusal = parseWifiSecrets(secretsText, secrets)) return asFailure(*refusal);
    return std::nullopt;
}

ProfileWifiPlan planProfileWifi(const profile::WifiProfile& wanted, const ProfileWifiReading& held,
                                const std::string& secretsText)
{
    ProfileWifiPlan plan;
    plan.changes = ordered_json::object();
    if (wanted.moduleKind != held.kind) {
        plan.refusal = profile::Refusal{"wifi.module.kind", "the profile is for a module of the kind " + wanted.moduleKind +
                                                                ", this printer's module is of the kind " + held.kind};
        return plan;
    }
    // In the order the module reports its settings, then any the profile names that it has not.
    std::vector<std::string> names;
    for (const auto& [name, value] : held.settings.items()) names.push_back(name);
    for (const auto& [name, value] : wanted.settings.items())
        if (!held.settings.contains(name)) names.push_back(name);

    for (const std::string& name : names) {
        if (!wanted.settings.contains(name) || readOnly(name) || isSecret(name)) continue;
        const ordered_json& to = wanted.settings[name];
        if (to.is_null()) continue; // a value no list of the module has: nothing to set
        const std::string setting = "wifi.settings." + name;
        if (!held.settings.contains(name)) {
            plan.refusal = profile::Refusal{setting, "not a setting of this printer's " + held.kind + " module"};
            return plan;
        }
        const ordered_json& from = held.settings[name];
        SettingResult r;
        r.name = setting;
        r.from = valueOf(from);
        r.to = valueOf(to);
        r.status = from == to ? SettingStatus::Unchanged : SettingStatus::WouldApply;
        if (r.status == SettingStatus::WouldApply) plan.changes[name] = to;
        plan.settings.push_back(std::move(r));
    }
    // The channel in use is one of two fields (a 5 GHz one and the 2.4 GHz one): both go
    // together, as --from-json reads them.
    if (plan.changes.contains("CHANNEL") || plan.changes.contains("CHANNEL5G"))
        for (const char* name : {"CHANNEL", "CHANNEL5G"})
            if (wanted.settings.contains(name) && !wanted.settings[name].is_null()) plan.changes[name] = wanted.settings[name];

    WifiSecrets secrets;
    if (auto refusal = parseWifiSecrets(secretsText, secrets)) {
        plan.refusal = profile::Refusal{"secrets", refusal->message};
        return plan;
    }
    for (const SecretName& k : kSecrets) {
        const std::optional<std::string>& given = *keyOf(secrets, k.setting);
        if (!given) continue;
        SettingResult r;
        r.name = std::string("wifi.settings.") + k.setting;
        r.status = holdsKey(held.secretValues, k.setting, *given) ? SettingStatus::Unchanged : SettingStatus::WouldApply;
        if (r.status == SettingStatus::WouldApply) plan.secretsText += std::string(k.file) + "=" + *given + "\n";
        plan.settings.push_back(std::move(r));
    }

    // What mst wifi set checks before it opens a port.
    if (plan.writes()) {
        WifiEdit edit;
        if (auto f = editOf(plan.changes, plan.secretsText, edit)) plan.refusal = profile::Refusal{"wifi.settings", f->message};
    }
    return plan;
}

std::optional<Failure> applyProfileWifi(const GlobalOptions& g, FailureCapture& capture, ProfileWifiPlan& plan, bool write)
{
    WifiEdit edit;
    if (auto f = editOf(plan.changes, plan.secretsText, edit)) return f;
    {
        ModuleSession session(SystemClock::instance());
        ordered_json module;
        ordered_json saved;
        if (session.open(g) != ExitCode::Ok || saveWifiEdit(g, session, edit, module, saved, write) != ExitCode::Ok)
            return capture.take().value_or(Failure{ExitCode::Failed, "the Wi-Fi module could not be written", ""});
    }
    if (!write) return std::nullopt;

    ProfileWifiReading back;
    if (auto f = readProfileWifi(g, capture, back)) return f;
    // The keys sent, to compare with what the module now reports (never to be shown).
    WifiSecrets sent;
    parseWifiSecrets(plan.secretsText, sent);
    std::string changedWith;
    for (const SettingResult& s : plan.settings)
        if (s.status == SettingStatus::WouldApply) changedWith += (changedWith.empty() ? "" : ", ") + s.name;
    for (SettingResult& s : plan.settings) {
        const std::string name = s.name.substr(std::string("wifi.settings.").size());
        if (isSecret(name)) {
            if (s.status != SettingStatus::WouldApply) continue;
            const std::optional<std::string>* key = keyOf(sent, name);
            if (!keyReported(back.secretValues, name)) {
                s.status = SettingStatus::NotReadable;
            } else if (key && *key && holdsKey(back.secretValues, name, **key)) {
                s.status = SettingStatus::Applied;
            } else {
                s.status = SettingStatus::Failed;
                s.message = "the module does not hold the key that was sent";
            }
            continue;
        }
        const ordered_json holds = back.settings.contains(name) ? back.settings[name] : ordered_json();
        const bool holdsWanted = valueOf(holds) == s.to;
        if (s.status == SettingStatus::WouldApply) {
            s.status = holdsWanted ? SettingStatus::Applied : SettingStatus::Failed;
            if (!holdsWanted) s.message = "the module did not take it";
        } else if (s.status == SettingStatus::Unchanged && !holdsWanted) {
            s.status = SettingStatus::Failed;
            s.message = "the settings window's rules changed it along with " + changedWith;
        }
    }
    return std::nullopt;
}

} // namespace mst::cli
