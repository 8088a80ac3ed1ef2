#pragma once
// mst's command registry. Each command lives in its own cmd_*.cpp file and registers itself
// with a static RegisterCommand object; main.cpp owns the global options and the exit code.
// Every failure of every command leaves through reportFailure() (cli/failure.h).
#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace mst::cli {

// A registrar adds its subcommand to `app`. The subcommand's callback stores its exit code
// in `exitCode`.
using Registrar = std::function<void(CLI::App& app, GlobalOptions& globals, ExitCode& exitCode)>;

// `name` is the subcommand's name as the registrar adds it, or empty. When the command line
// names a command that gave its name, main builds that command alone: a script that starts
// mst once per key does not pay for building every other command's options. A command
// without a name is built whenever the line does not name one that has one.
struct Command {
    std::string name;
    Registrar add;
};

std::vector<Command>& commands();

struct RegisterCommand {
    RegisterCommand(std::string name, Registrar r) { commands().push_back({std::move(name), std::move(r)}); }
    explicit RegisterCommand(Registrar r) { commands().push_back({{}, std::move(r)}); }
};

} // namespace mst::cli
