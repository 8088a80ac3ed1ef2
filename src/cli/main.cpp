// mst: the command line of MobileSetupTool. Every printer, Wi-Fi module and network
// operation is a subcommand; the exit code is 0 only on success.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/failure.h"
#include "core/text.h"
#include "link/serial_link.h"

namespace mst::cli {

std::vector<Command>& commands()
{
    static std::vector<Command> c;
    return c;
}

namespace {

constexpr Text kUnknownCommand{"Unknown command \"%s\"", "알 수 없는 명령입니다: \"%s\""};

// The word that stood where a command belongs when no command was recognised ("mst
// frobnicate"), or nothing when the line failed in another way.
std::optional<std::string> unknownCommand(const CLI::App& app)
{
    if (!app.get_subcommands().empty()) return std::nullopt;
    for (const std::string& word : app.remaining())
        if (!word.empty() && word.front() != '-') return word;
    return std::nullopt;
}

// "bt, codepage, ...": the commands, for the detail of an unknown one.
std::string commandList(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) names.push_back(sub->get_name());
    std::sort(names.begin(), names.end());
    std::string list;
    for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

} // namespace

} // namespace mst::cli

namespace {

using namespace mst::cli;

void addGlobalOptions(CLI::App& app, GlobalOptions& g)
{
    app.add_option("--port", g.port, "COM1..COM9, USB, a device path, or tcp:HOST[:PORT]");
    // Checked here, before any device is opened (exit 2), with the rates the serial link takes.
    app.add_option("--baud", g.baud, "serial baud rate: 1200|2400|4800|9600|19200|38400|57600|115200")
        ->check(CLI::IsMember(std::vector<int>(std::begin(mst::kSerialBaudRates), std::end(mst::kSerialBaudRates))))
        ->capture_default_str();
    app.add_option("--parity", g.parity, "none|odd|even")->check(CLI::IsMember({"none", "odd", "even"}));
    app.add_option("--data-bits", g.dataBits, "7|8")->check(CLI::IsMember({7, 8}));
    app.add_option("--stop-bits", g.stopBits, "1|2")->check(CLI::IsMember({1, 2}));
    app.add_option("--flow", g.flow, "dtr-dsr|xon-xoff")->check(CLI::IsMember({"dtr-dsr", "xon-xoff"}));
    app.add_option("--map", g.maps, "map a COM name to a device: COMn=PATH (repeatable)");
    app.add_flag("--json", g.json, "print one JSON object");
    app.add_option("--lang", g.lang, "en|ko (default: from the locale)")->check(CLI::IsMember({"en", "ko"}));
}

// The word after the global options, parsed by the same option table; nothing when they do
// not parse (the whole command line then reports it) or no word follows them.
std::optional<std::string> commandWord(int argc, char** argv)
{
    CLI::App scan;
    GlobalOptions ignored;
    addGlobalOptions(scan, ignored);
    scan.prefix_command(); // everything from the first word on is left unparsed
    try {
        scan.parse(argc, argv);
    } catch (const CLI::Error&) {
        return std::nullopt;
    }
    const std::vector<std::string> rest = scan.remaining();
    if (rest.empty()) return std::nullopt;
    return rest.front();
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"mst: configure mobile label and receipt printers"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "mst " MST_VERSION);
    GlobalOptions g;
    addGlobalOptions(app, g);

    // Exactly one command runs: when the line names a command that gave its name, it is the
    // only one built. Any other line (help, a mistake, a command without a name) builds them
    // all, so that help lists every command and a mistake is reported as ever.
    ExitCode exitCode = ExitCode::Ok;
    const std::optional<std::string> word = commandWord(argc, argv);
    const auto named = std::find_if(commands().begin(), commands().end(),
                                    [&](const Command& c) { return word && !c.name.empty() && c.name == *word; });
    if (named != commands().end()) {
        named->add(app, g, exitCode);
    } else {
        for (auto& c : commands()) c.add(app, g, exitCode);
    }
    app.parse_complete_callback([&] {
        if (!g.lang.empty()) mst::setProcessUiLanguage(std::string_view(g.lang));
    });
    // A command line that does not parse has not set g.json: look for the flag itself, so that
    // a script that asked for JSON gets the error object in every case.
    bool jsonAsked = false;
    for (int i = 1; i < argc; ++i) jsonAsked |= std::strcmp(argv[i], "--json") == 0;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, successfully and in CLI11's own words.
        if (e.get_exit_code() == 0) return app.exit(e);
        if (const auto word = unknownCommand(app)) {
            // The options before the word were taken: --lang applies to the message.
            if (!g.lang.empty()) mst::setProcessUiLanguage(std::string_view(g.lang));
            return static_cast<int>(reportFailure(jsonAsked, ExitCode::Usage,
                                                  mst::fillText(kUnknownCommand.in(mst::processUiLanguage()), {*word}),
                                                  "the commands are " + commandList(app) +
                                                      "; mst --help says what each does"));
        }
        return static_cast<int>(
            reportFailure(jsonAsked, ExitCode::Usage, e.what(), "mst --help lists the commands and options"));
    } catch (const std::exception& e) {
        // A command that failed in a way it did not report itself: still one failure, with
        // its code, never an abort.
        return static_cast<int>(reportFailure(jsonAsked, ExitCode::Failed, "mst failed", e.what()));
    } catch (...) {
        return static_cast<int>(reportFailure(jsonAsked, ExitCode::Failed, "mst failed", "an unexpected error"));
    }
    return static_cast<int>(exitCode);
}
