#pragma once
// The Wi-Fi module's part of `mst profile`: read as `mst wifi get` reads it, compared with the
// profile, and written as `mst wifi set --from-json` writes it, through the very functions
// those commands use (the module session, the read flows, the window's rules for each
// setting, the save flows). Nothing here decides a Wi-Fi rule of its own.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "cli/options.h"
#include "profile/profile.h"

namespace mst::cli {

// What the module holds: its kind and its settings as `mst wifi get --json` prints them
// (keys as their length), and, kept apart and never printed, the keys it reports.
struct ProfileWifiReading {
    std::string kind;
    nlohmann::ordered_json settings;
    nlohmann::ordered_json secretValues; // KEY1..KEY4, WPAKEY, EAPPASSWORD as the module reports them
    ProfileWifiReading() = default;
    ProfileWifiReading(const ProfileWifiReading&) = delete;
    ProfileWifiReading& operator=(const ProfileWifiReading&) = delete;
    ProfileWifiReading(ProfileWifiReading&&) = default;
    ProfileWifiReading& operator=(ProfileWifiReading&&) = default;
    ~ProfileWifiReading();
};

// Opens the module behind the printer of g.port, reads it and closes it again. The failure
// is the one `mst wifi get` reports; `capture` (the caller's) takes it from reportFailure.
std::optional<Failure> readProfileWifi(const GlobalOptions& g, FailureCapture& capture, ProfileWifiReading& out);

// The settings and keys to write, and the lines of each.
struct ProfileWifiPlan {
    std::optional<profile::Refusal> refusal;
    std::vector<profile::SettingResult> settings; // Unchanged or WouldApply, keys WouldApply when given
    nlohmann::ordered_json changes;                // the differing settings, in the form --from-json takes
    std::string secretsText;                       // the secrets file's lines to write (wiped when done)
    ProfileWifiPlan() = default;
    ProfileWifiPlan(const ProfileWifiPlan&) = delete;
    ProfileWifiPlan& operator=(const ProfileWifiPlan&) = delete;
    ProfileWifiPlan(ProfileWifiPlan&&) = default;
    ProfileWifiPlan& operator=(ProfileWifiPlan&&) = default;
    ~ProfileWifiPlan();
    bool writes() const;
};

// Compares the profile's Wi-Fi settings with what the module holds. `secretsText` is the
// secrets file (key=value lines, as `mst wifi set --secrets-file` takes them); each key it
// gives is written unless the module reports that very key. Refused (nothing written): a
// module of another kind than the profile's, a setting the module's record does not have,
// a value the set options do not take, a change the window would not allow.
ProfileWifiPlan planProfileWifi(const profile::WifiProfile& wanted, const ProfileWifiReading& held,
                                const std::string& secretsText);

// Writes the plan as `mst wifi set` does, then reads the module again and sets each
// WouldApply line to Applied, NotReadable (a key the module does not report) or Failed; a
// line that was Unchanged and no longer holds its value (the window's rules changed it along
// with another) is Failed too. The failure is the save's or the read's, as `mst wifi set` and
// `get` report them; a change the window's rules refuse comes back with ExitCode::Usage and
// nothing written. Without `write` only the rules are asked (a dry run): nothing is written
// and the lines stay as planned.
std::optional<Failure> applyProfileWifi(const GlobalOptions& g, FailureCapture& capture, ProfileWifiPlan& plan, bool write);

// Checks the secrets text as `mst wifi set --secrets-file` does (before any printer is opened).
std::optional<Failure> checkProfileSecrets(const std::string& secretsText);

} // namespace mst::cli
