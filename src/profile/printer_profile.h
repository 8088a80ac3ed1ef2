#pragma once
// The printer's part of a profile (emulation, Bluetooth, advanced options): read with the
// operations the main and advanced options windows use, compared with a profile, and written
// with the same operations, in the order the windows send them: the emulation switch (the
// printer restarts, so the caller reopens the link), the Bluetooth device name, the
// discoverable mode, then the settings packets E, L, P, M, T, w. The rules of what a printer
// offers are those of printer/ (emulation.h, advanced_options.h, bluetooth_commands.h).
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "link/printer_link.h"
#include "printer/advanced_options.h"
#include "printer/bluetooth_commands.h"
#include "printer/emulation.h"
#include "profile/profile.h"

namespace mst::profile {

// What the printer holds, as far as it can be read.
struct PrinterReading {
    EmulationKind emulation = EmulationKind::EscPos;
    std::optional<int> modelIndex;               // nothing: no model query for the emulation, or no reply
    std::optional<AdvancedOptionsBlock> options; // printers that take settings packets
    BtInfo bluetooth;
};

// Which read failed; each is the printer's side (silent, gone, or answering nonsense).
enum class PrinterReadFailure {
    None,
    NoEmulationReply, // the emulation query got no reply: nothing else was read
    UnknownEmulation, // the reply named no emulation
    OptionsTimedOut,  // no complete "R" reply
    OptionsTooShort,  // a settings block too short for its options
    BluetoothNoReply, // one of the Bluetooth reads got no reply (`bluetooth.result` says which)
};

// The emulation query, the model query, the settings block (when the emulation takes
// settings packets) and the three Bluetooth reads, in that order; the first failure ends it.
PrinterReadFailure readPrinter(PrinterLink& link, Clock& clock, PrinterReading& out);
// The settings block alone (after the emulation is known), as `mst options get` reads it.
PrinterReadFailure readOptionsBlock(PrinterLink& link, Clock& clock, EmulationKind emulation,
                                    std::optional<AdvancedOptionsBlock>& out);

// The model's name, or nothing when the index is unknown.
std::optional<std::string> modelName(const std::optional<int>& modelIndex);

// The profile of what was read: the options the printer offers (a ZPL printer has no
// language, an RX-F6 no margins, density or direction), the Bluetooth identity.
PrinterProfile printerProfileOf(const PrinterReading& reading);

// What to write to turn the printer into the profile.
struct PrinterPlan {
    // Every setting the profile names, in writing order, Unchanged or WouldApply.
    std::vector<SettingResult> settings;
    std::optional<EmulationKind> switchTo;
    std::optional<std::string> name;
    std::optional<bool> discoverable;
    // The options as they are to be; written when they differ from what was read.
    std::optional<AdvancedOptions> options;
    std::optional<uint8_t> directionByte; // the profile's direction byte, when it names one

    bool changes() const;
};

struct PrinterPlanResult {
    std::optional<Refusal> refusal; // the profile cannot be applied to this printer
    PrinterPlan plan;
};

// Compares the profile with what the printer holds. Refused: an emulation the printer cannot
// be switched to; options for an emulation without settings packets or an option the
// printer's emulation or model does not offer; a value that differs and cannot be written
// (an index outside its list, a margin or density outside -127..127, a direction other than
// N or I, a device name of no or more than 18 bytes, a module that cannot be renamed).
// Options that cannot be read yet (a printer in EPL that the profile switches to ZPL) are
// planned as differing, from nothing.
PrinterPlanResult planPrinter(const PrinterProfile& profile, const PrinterReading& reading);

// Sends the plan's Bluetooth and options writes (not the emulation switch) through an open
// link. `reading` is what the plan was made from (the "w" packet sends its block back).
void writePrinterPlan(PrinterLink& link, const PrinterPlan& plan, const PrinterReading& reading);

// The settings of the plan after the writes: those that differed are Applied when `after`
// holds the profile's value, Failed (with what the printer holds) otherwise.
void checkPrinterPlan(std::vector<SettingResult>& settings, const PrinterReading& after);

} // namespace mst::profile
