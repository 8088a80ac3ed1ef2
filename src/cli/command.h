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

std::vector<Registrar>& registrars();

struct RegisterCommand {
    explicit RegisterCommand(Registrar r) { registrars().push_back(std::move(r)); }
};

} // namespace mst::cli
