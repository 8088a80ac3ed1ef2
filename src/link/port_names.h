#pragma once
// COM port names. The port lists keep "COM1" ... "COM9"; on Linux COMn is /dev/ttyS(n-1)
// unless the operator maps it to another tty (a USB serial adapter, a Bluetooth rfcomm
// device, a pseudo-terminal of the virtual printer).
//
// Maps come from the MST_PORT_MAP environment variable ("COM1=/dev/ttyUSB0,COM3=/dev/rfcomm0")
// and from --map COMn=PATH options; an option wins over the variable for the same COM name.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mst {

// The COM number of a name "COMn" (n from 1, any letter case), or nothing.
std::optional<int> comNumber(std::string_view name);

struct PortMap {
    std::map<int, std::string> paths; // COM number -> device path
};

struct PortMapResult {
    PortMap map;
    std::string error; // empty on success; names the malformed entry
};

// Adds the entries of a comma-separated list ("COM1=/dev/ttyUSB0,COM3=/dev/rfcomm0") to
// `map`, replacing earlier entries for the same COM name. Empty items are skipped. An
// entry that is not COMn=PATH with an absolute PATH gives false and an error.
bool addPortMapEntries(PortMap& map, std::string_view list, std::string& error);

// The variable first, then every option in order, so the options win.
PortMapResult buildPortMap(const std::vector<std::string>& options, const char* environmentValue);
// The same with the value of MST_PORT_MAP from the environment.
PortMapResult buildPortMapFromEnvironment(const std::vector<std::string>& options);

// The device path of COMn: the mapped path, else /dev/ttyS(n-1).
std::string comDevicePath(int comNumber, const PortMap& map);

} // namespace mst
