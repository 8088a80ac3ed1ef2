#pragma once
// Checks a network module's record must pass before it may be written.
#include <cstdint>

#include "netcfg/device_config.h"

namespace mst::netcfg {

// localIp with subnetMask: a usable unicast host address (not 0, 127.x, 224 and above,
// not the network or broadcast address of its class, not all-zero or all-one host bits).
bool CheckAddress(const DeviceConfig& c);

// The local ports of a record, by the first rule they break. Every value but Ok is the
// operator's to fix before the record is written; the codes are those the window reports.
enum class PortCheck : int {
    Ok = 0,
    Duplicate = -100,   // two local ports equal and not 0
    Telnet = -101,      // a local port is 23
    Modbus = -102,      // a local port equals the Modbus/TCP port (I/O products)
    Web = -103,         // a local port equals the web port (I/O products, web check on)
    Config50005 = -104, // a mode-3 port uses 50005, the configuration port
    Config50006 = -105, // a mode-3 port uses 50006
};
PortCheck CheckPorts(const DeviceConfig& c);

// kMacrosValid when every output macro is valid, else the number (1..8) of the first invalid
// one.
inline constexpr int kMacrosValid = 0;
int CheckMacros(const DeviceConfig& c);
// One macro's 32 bytes (spaces and zero bytes are ignored).
bool macroValid(ByteView macro);

// The two I/O port addresses must be at least 8 (or 4) apart on I/O products.
bool checkIoAddresses(const DeviceConfig& c);

} // namespace mst::netcfg
