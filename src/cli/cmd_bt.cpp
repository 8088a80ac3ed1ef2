// mst bt ...: the printer's Bluetooth module. get reads the address, the discoverable mode
// and the device name; the others set the PIN, the name, discoverable mode, iOS auto
// connection, Bluetooth Low Energy and numeric comparison, which the module does not
// answer. As in the main window, every command but ble and numeric-comparison asks for the
// printer's emulation first.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_command.h"
#include "cli/secret_input.h"
#include "core/printable_text.h"
#include "printer/bluetooth_commands.h"
#include "printer/settings_texts.h"

namespace mst::cli {
namespace {

// Opens the printer, with the emulation query first when the window makes one.
ExitCode openForBluetooth(const GlobalOptions& g, PrinterSession& session, bool emulationFirst)
{
    if (!emulationFirst) return session.open(g);
    // The kind found here is dropped on return: callers get only the exit code, as no Bluetooth
    // command in these functions varies with the emulation. EscPos is just the starting value of
    // the out parameter.
    EmulationKind emulation = EmulationKind::EscPos;
    return openWithEmulation(g, session, emulation);
}

// Prints {"port", key: value} or "key: value".
void printDone(const GlobalOptions& g, const char* key, const nlohmann::ordered_json& value)
{
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j[key] = value;
        printJson(j);
    } else {
        // A string is taken out with get because dump() would print it inside JSON quotes; other
        // values go through dump(), so a number prints as its digits.
        std::printf("%s: %s\n", key, value.is_string() ? value.get<std::string>().c_str() : value.dump().c_str());
    }
}

// Does all its reading in one call and closes the port before looking at the result, so the
// failure branches below have no session left to close.
ExitCode runGet(const GlobalOptions& g)
{
    const UiLanguage lang = processUiLanguage();
    PrinterSession session(SystemClock::instance());
    if (const ExitCode rc = openForBluetooth(g, session, true); rc != ExitCode::Ok) return rc;
    const BtInfo info = readBtInfo(session.link(), session.clock());
    session.close();
    // This test has to come before the next one, which takes whatever is still not Ok for a
    // missing reply; swapped, a damaged reply would be reported as NoResponse instead of BadReply.
    if (btInfoUnreadable(info.result)) {
        return reportFailure(g, ExitCode::BadReply, kBtUnreadable.in(lang),
                             info.result == BtInfoRead::UnreadableAddress
                                 ? "the address reply is not six octets such as 00:19:01:AB:CD:EF"
                                 : "the device name reply was cut in the middle");
    }
    if (info.result != BtInfoRead::Ok) {
        // The last branch catches every remaining result, so a value added to BtInfoRead would be
        // reported as a missing device name until it gets a branch of its own.
        const char* which = info.result == BtInfoRead::NoAddressReply        ? "address"
                            : info.result == BtInfoRead::NoDiscoverableReply ? "discoverable mode"
                                                                             : "device name";
        // The seconds are worked out from the poll count and the interval, so the text follows
        // when either constant changes.
        return reportFailure(g, ExitCode::NoResponse, kBtNoReply.in(lang),
                             std::string("no reply to the ") + which + " read within " +
                                 std::to_string(kBtReplyPolls * kBtPollIntervalMs / 1000) + " seconds");
    }
    // JSON carries the address and the name as they were read, without the escaping of the text
    // form. The note that a module cannot be renamed appears in the text form only.
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["address"] = info.address;
        j["discoverable"] = info.discoverable;
        j["name"] = info.name;
        printJson(j);
    } else {
        // What the module answers may hold any bytes: shown escaped.
        std::printf("address: %s\n", printableText(info.address).c_str());
        std::printf("discoverable: %s\n", info.discoverable ? "on" : "off");
        if (btNameUnsupported(info.name))
            std::printf("name: %s (%s: the module cannot be renamed)\n", printableText(info.name).c_str(),
                        std::string(kBtUnsupportedName.in(lang)).c_str());
        else
            std::printf("name: %s\n", printableText(info.name).c_str());
    }
    return ExitCode::Ok;
}

// The PIN is read and checked before the port is opened, so a refused one never reaches the
// printer. After that check a failed open does not return early: both outcomes run on to the
// overwrite at the end.
ExitCode runPin(const GlobalOptions& g, const std::string& pinFile)
{
    SecretInput pin = readPin(pinFile, processUiLanguage());
    if (pin.refusal) return reportFailure(g, pin.refusal->code, pin.refusal->message, pin.refusal->detail);
    PrinterSession session(SystemClock::instance());
    const ExitCode rc = openForBluetooth(g, session, true);
    if (rc == ExitCode::Ok) {
        sendBtPin(session.link(), pin.value);
        session.close();
        // The result is the word "sent" because no reply confirms the PIN, and the PIN itself
        // stays out of the output.
        printDone(g, "pin", "sent");
    }
    // Reached whether or not the open succeeded; a return added between the refusal check and this
    // line would skip it.
    std::fill(pin.value.begin(), pin.value.end(), '\0');
    return rc;
}

// Works in stages: the length is checked without a printer, then the current name is read, and
// only a readable, supported name lets the new one be sent. Each refusal after the open closes the
// session before it reports.
ExitCode runName(const GlobalOptions& g, const std::string& name)
{
    const UiLanguage lang = processUiLanguage();
    if (name.empty())
        return reportFailure(g, ExitCode::Usage, "mst bt name: the name is empty", "give 1 to 18 bytes");
    // The limit counts bytes, not characters: seven Hangul syllables take 3 bytes each in UTF-8,
    // 21 in all, and are over the 18 allowed.
    if (!btNameFits(name))
        return reportFailure(g, ExitCode::Usage, kBtNameTooLong.in(lang),
                             "the name has " + std::to_string(name.size()) + " bytes in UTF-8; " +
                                 std::string(kBtLimitInBytes.en));
    PrinterSession session(SystemClock::instance());
    if (const ExitCode rc = openForBluetooth(g, session, true); rc != ExitCode::Ok) return rc;
    // The window renames only a module whose name it has read: one that reports "KELDA"
    // cannot be renamed.
    const BtTextReply current = readBtName(session.link(), session.clock());
    // A name cut in the middle could not be compared reliably with the unsupported one, so it
    // stops the rename just as a missing reply does, but with its own exit code.
    if (current.result == BtRead::Unreadable) {
        session.close();
        return reportFailure(g, ExitCode::BadReply, kBtUnreadable.in(lang),
                             "the device name reply was cut in the middle; nothing was sent");
    }
    if (current.result != BtRead::Ok) {
        session.close();
        return reportFailure(g, ExitCode::NoResponse, kBtNoReply.in(lang), "no reply to the device name read");
    }
    if (btNameUnsupported(current.text)) {
        session.close();
        return reportFailure(g, ExitCode::Failed, kBtUnsupportedName.in(lang),
                             "the Bluetooth module reports the name KELDA and cannot be renamed; nothing was sent");
    }
    sendBtName(session.link(), name);
    session.close();
    // This is the name that was asked for, not one read back from the module.
    printDone(g, "name", name);
    return ExitCode::Ok;
}

// The on|off settings: what each sends and whether the emulation is asked first.
enum class Toggle { Discoverable, IosAuto, Ble, NumericComparison };

// One path serves all four switches: `which` decides on the emulation query, the command sent and
// the key printed.
ExitCode runToggle(const GlobalOptions& g, Toggle which, bool on)
{
    const bool emulationFirst = which == Toggle::Discoverable || which == Toggle::IosAuto;
    PrinterSession session(SystemClock::instance());
    if (const ExitCode rc = openForBluetooth(g, session, emulationFirst); rc != ExitCode::Ok) return rc;
    // Each case must set the key. A Toggle added without a case would send nothing, yet still
    // print a result under this empty key.
    const char* key = "";
    switch (which) {
    case Toggle::Discoverable:
        sendBtDiscoverable(session.link(), on);
        key = "discoverable";
        break;
    case Toggle::IosAuto:
        sendBtIosAutoConnection(session.link(), on);
        key = "iosAutoConnection";
        break;
    case Toggle::Ble:
        sendBtLowEnergy(session.link(), on);
        key = "ble";
        break;
    case Toggle::NumericComparison:
        sendBtNumericComparison(session.link(), on);
        key = "numericComparison";
        break;
    }
    session.close();
    // JSON gets a real boolean and text gets the word typed by the user: "ble on" gives "ble":
    // true in one and "ble: on" in the other.
    if (g.json) printDone(g, key, on);
    else printDone(g, key, on ? "on" : "off");
    return ExitCode::Ok;
}

// The lambda only builds the parser; the run functions are called later, when CLI11 has parsed
// their subcommand. Callbacks return nothing, so the result leaves through exitCode, which is
// captured by reference and must outlive the parsing, as must g.
const RegisterCommand kRegisterBt("bt", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* cmd = app.add_subcommand("bt", "the printer's Bluetooth module");
    // A bare "mst bt" is refused by the parser, so no callback has to deal with a missing action.
    cmd->require_subcommand(1);
    cmd->add_subcommand("get", "show the Bluetooth address, discoverable mode and device name")
        ->callback([&g, &exitCode] { exitCode = runGet(g); });

    // CLI11 writes the option into this string after the lambda has returned, so a plain local
    // would be gone by then. The copy of the pointer held by the callback keeps it alive.
    auto pinFile = std::make_shared<std::string>("-");
    auto* pin = cmd->add_subcommand("pin", "set the PIN (1 to 8 bytes), read from standard input or --pin-file");
    pin->add_option("--pin-file", *pinFile, "file holding the PIN; '-' (default) reads standard input");
    pin->callback([&g, &exitCode, pinFile] { exitCode = runPin(g, *pinFile); });

    auto name = std::make_shared<std::string>();
    auto* nameCmd = cmd->add_subcommand("name", "set the device name (1 to 18 bytes in UTF-8)");
    nameCmd->add_option("text", *name, "the new name")->required();
    nameCmd->callback([&g, &exitCode, name] { exitCode = runName(g, *name); });

    const struct {
        const char* name;
        const char* help;
        Toggle toggle;
    } toggles[] = {
        {"discoverable", "switch discoverable mode on or off", Toggle::Discoverable},
        {"ios-auto", "switch automatic reconnection of iOS hosts on or off", Toggle::IosAuto},
        {"ble", "switch Bluetooth Low Energy on or off", Toggle::Ble},
        {"numeric-comparison", "switch numeric comparison pairing on or off", Toggle::NumericComparison},
    };
    // Each pass makes its own string, so the four subcommands share no state.
    for (const auto& t : toggles) {
        auto value = std::make_shared<std::string>();
        auto* sub = cmd->add_subcommand(t.name, t.help);
        // Only the exact words pass, so "On" is refused here and isOn sees nothing but "on" or
        // "off".
        sub->add_option("state", *value, "on|off")->required()->check(CLI::IsMember({"on", "off"}));
        // The toggle is copied into the callback because the table is a local that no longer
        // exists when the callback runs.
        sub->callback([&g, &exitCode, value, which = t.toggle] { exitCode = runToggle(g, which, isOn(*value)); });
    }
});

} // namespace
} // namespace mst::cli
