/*
 * Translates COM names into tty paths through a map filled from the environment value and then
 * from the options. Both sources go through the same list parser into one map keyed by COM number,
 * so a later entry overwrites an earlier one, and the order of filling decides which wins. The
 * first malformed entry stops the build, and its error is prefixed with the source it came from.
 */
#include "link/port_names.h"

#include <cstdlib>

#include "core/parse.h"

namespace mst {

std::optional<int> comNumber(std::string_view name)
{
    // "COM" and one to three digits; the minimum of four also makes name[3] valid below.
    if (name.size() < 4 || name.size() > 6) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
        if (c != "COM"[i]) return std::nullopt;
    }
    const auto n = parseUnsigned(name.substr(3), 999);
    // A leading zero is refused, so "COM01" is not a second spelling of COM1.
    if (!n || *n < 1 || name[3] == '0') return std::nullopt;
    return static_cast<int>(*n);
}

bool addPortMapEntries(PortMap& map, std::string_view list, std::string& error)
{
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view item = trim(list.substr(0, comma));
        // The list advances before the item is checked, so that skipping an empty item cannot loop
        // forever.
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (item.empty()) continue;
        const auto eq = item.find('=');
        const std::optional<int> n = eq == std::string_view::npos ? std::nullopt : comNumber(trim(item.substr(0, eq)));
        const std::string_view path = eq == std::string_view::npos ? std::string_view{} : trim(item.substr(eq + 1));
        if (!n || path.empty() || path.front() != '/') {
            error = "bad port map entry \"" + std::string(item) + "\": expected COMn=/path/to/tty";
            return false;
        }
        // Entries ahead of a malformed one stay in the map when the call returns false.
        map.paths[*n] = std::string(path);
    }
    return true;
}

PortMapResult buildPortMap(const std::vector<std::string>& options, const char* environmentValue)
{
    PortMapResult r;
    if (environmentValue && !addPortMapEntries(r.map, environmentValue, r.error)) {
        r.error = "MST_PORT_MAP: " + r.error;
        return r;
    }
    for (const auto& option : options) {
        if (!addPortMapEntries(r.map, option, r.error)) {
            r.error = "--map: " + r.error;
            return r;
        }
    }
    return r;
}

PortMapResult buildPortMapFromEnvironment(const std::vector<std::string>& options)
{
    return buildPortMap(options, std::getenv("MST_PORT_MAP"));
}

std::string comDevicePath(int n, const PortMap& map)
{
    if (auto it = map.paths.find(n); it != map.paths.end()) return it->second;
    return "/dev/ttyS" + std::to_string(n - 1);
}

} // namespace mst
