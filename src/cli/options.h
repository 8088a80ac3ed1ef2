#pragma once
// The global options and the exit codes of mst, apart from the command registry so that the
// parts that only need these do not parse the command-line library.
#include <string>
#include <vector>

namespace mst::cli {

// Options that every command shares (the printer link and the output form).
struct GlobalOptions {
    std::string port = "COM1";      // COM1..COM9, USB, a device path, or tcp:HOST[:PORT]
    int baud = 19200;
    std::string parity = "none";    // none | odd | even
    int dataBits = 8;               // 7 | 8
    int stopBits = 1;               // 1 | 2
    std::string flow = "dtr-dsr";   // dtr-dsr | xon-xoff
    std::vector<std::string> maps;  // COMn=PATH, in addition to MST_PORT_MAP
    bool json = false;
    std::string lang;               // en | ko; empty: from the locale
};

// The exit codes of mst (the README lists them per command). A command may add its own
// above 9.
enum class ExitCode : int {
    Ok = 0,
    Usage = 2,       // the caller's: bad options or arguments
    OpenFailed = 3,  // the link could not be opened (device, permission, network)
    Challenge = 4,   // the printer failed the challenge exchange
    NoResponse = 5,  // the printer did not answer within its bound
    BadReply = 6,    // the printer (or a file) answered something unrecognised
    File = 7,        // a file could not be read or written
    Failed = 8,      // any other failure the command reports
    Settings = 9,    // the protocol settings file is missing or invalid
};

} // namespace mst::cli
