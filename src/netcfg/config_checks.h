#pragma once
// Checks a network module's record must pass before it may be written.
#include <cstdint>

#include "netcfg/device_config.h"

namespace mst::netcfg {

// localIp with subnetMask: a usable unicast host address (not 0, 127.x, 224 and above,
// not the network or broadcast address of its class, not all-zero or all-one host bits).
bool CheckAddress(const DeviceConfig& c);

// 0, or the first code that applies:
enum PortCheck : int {
    PortsOk = 0,
    PortDuplicate = -100,      // two local ports equal and not 0
    PortTelnet = -101,         // a local port is 23
    PortModbus = -102,         // a local port equals the Modbus/TCP port (I/O products)
    PortWeb = -103,            // a local port equals the web port (I/O products, web check on)
    PortConfig50005 = -104,    // a mode-3 port uses 50005
    PortConfig50006 = -105,    // a mode-3 port uses 50006
};
int CheckPorts(const DeviceConfig& c);

// 0 when every output macro is valid, else the number (1..8) of the first invalid one.
int CheckMacros(const DeviceConfig& c);
// One macro's 32 bytes (spaces and zero bytes are ignored).
bool MacroValid(ByteView macro);

// The two I/O port addresses must be at least 8 (or 4) apart on I/O products.
bool CheckIoAddresses(const DeviceConfig& c);

} // namespace mst::netcfg
