#pragma once
// --from-json of `mst wifi set`: the settings in the form `mst wifi get --json` prints fill
// the options the command line left out.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "cli/wifi_options.h"

namespace mst::cli {

// Fills the options that are not given from a JSON object in the form `mst wifi get --json`
// prints (the whole output or its "settings" object): record names as keys, values as get
// shows them. Read-only fields (Version, MacAddress, FEATURELEVEL) and secrets shown as
// "(N bytes)" are skipped; a secret with any other value is refused (secrets come from
// --secrets-file), as is a name the record does not have.
std::optional<WifiRefusal> mergeJsonSettings(const std::string& path, WifiSetOptions& o);
// The same on text already read; `name` names it in messages.
std::optional<WifiRefusal> mergeJsonText(std::string_view text, const std::string& name, WifiSetOptions& o);
// The same on the settings object itself; `path` names where it came from in messages.
std::optional<WifiRefusal> mergeJsonSettings(const nlohmann::json& settings, const std::string& path, WifiSetOptions& o);

} // namespace mst::cli
