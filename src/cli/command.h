#pragma once
// mst's command registry. Each command lives in its own cmd_*.cpp file and registers itself
// with a static RegisterCommand object; main.cpp owns the global options and the exit code.
// Every failure of every command leaves through reportFailure() (cli/failure.h).
#include <CLI/CLI.hpp>

#include <functional>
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

// A registrar adds its subcommand to `app`. The subcommand's callback stores its exit code
// in `exitCode`.
using Registrar = std::function<void(CLI::App& app, GlobalOptions& globals, ExitCode& exitCode)>;

std::vector<Registrar>& registrars();

struct RegisterCommand {
    explicit RegisterCommand(Registrar r) { registrars().push_back(std::move(r)); }
};

} // namespace mst::cli
