#pragma once
// The remote save to a network module: the checks a record must pass, the write exchange of
// the configuration protocol (the request sent twice, the target's reply awaited for 3
// seconds) and the result codes with their messages.
#include <array>
#include <cstdint>
#include <string>

#include "core/clock.h"
#include "core/protocol_settings.h"
#include "core/text.h"
#include "netcfg/config_exchange.h"
#include "netcfg/device_config.h"
#include "netcfg/net_settings.h"
#include "netcfg/udp_socket.h"

namespace mst::netcfg {

inline constexpr uint32_t kModuleWriteWaitMs = 3000;

// The result of a module write. The negative codes are the protocol's own and keep their
// numbers (the window shows them); a socket failure carries the errno instead.
enum class ModuleWriteCode : int {
    Ok = 0,
    PasswordMismatch = -100, // the module refused the password (reply status 2): the settings file's
                             // module password is not this module's
    NoResponse = -200,       // the target module did not answer within 3 seconds
    LocalAddress = -300,     // CheckAddress refused the IP and mask: the operator's to fix
    MacroSyntax = -400,      // CheckMacros found an invalid output macro
    IoAddress = -500,        // the two I/O port addresses overlap
    LocalPortDuplicate = -600, // CheckPorts: two local ports are equal
    Port23 = -601,           // CheckPorts: a local port is 23
    ModbusPort = -602,       // CheckPorts: a local port is the Modbus/TCP port
    Port80 = -603,           // CheckPorts: a local port is the web port
    Port50005 = -604,        // CheckPorts: a mode-3 port uses 50005
    Port50006 = -605,        // CheckPorts: a mode-3 port uses 50006
    ProductMismatch = -700,  // the module refused the record's product ID (reply status 3)
    UnknownError = -800,     // any other non-zero reply status
    NothingToWrite = -900,   // no element stream of this module is stored: search first
    TooLarge = -901,         // the record with the module's stored stream does not fit a datagram
    SocketError = 1,         // the socket could not be opened or the request sent: `socketErrno`
};

struct ModuleWriteResult {
    ModuleWriteCode code = ModuleWriteCode::Ok;
    int socketErrno = 0;
    bool ok() const { return code == ModuleWriteCode::Ok; }
    // The number the message shows: the code, or the errno of a socket failure.
    int number() const { return code == ModuleWriteCode::SocketError ? socketErrno : static_cast<int>(code); }
};

// The message of a result number (ModuleWriteResult::number()) in `language`; numbers without
// a message of their own give "Invalid Error Code [n]".
std::string moduleWriteMessage(int number, UiLanguage language);

// The checks before anything is sent, in order: a stored stream for the MAC (-900), the
// address (-300), the ports (CheckPorts - 500), the macros of I/O products that use them
// (-400), the I/O port addresses (-500).
ModuleWriteResult checkModuleWrite(const DeviceConfig& record, const StoredStreamList& stored);

// The exchange on an open socket: the password replaced when the record has one, the write
// request (patched into the stored stream) sent twice, the target's reply awaited. On an
// accepted reply `record` becomes what the module answered, whatever its status.
ModuleWriteResult runModuleWrite(UdpSocket& socket, Clock& clock, const Ipv4Endpoint& to,
                                 const ProtocolSettings& protocol, StoredStreamList& stored, DeviceConfig& record);

// The whole save: the checks, the program's module socket, the exchange.
ModuleWriteResult writeModule(const NetSettings& settings, Clock& clock, const ProtocolSettings& protocol,
                              StoredStreamList& stored, DeviceConfig& record);

} // namespace mst::netcfg
