/*
 * Reads a printer's settings, turns them into a profile, plans what a profile would change, sends
 * those changes and checks them against a later reading. `readPrinter` fills a `PrinterReading`;
 * `printerProfileOf` and `planPrinter` work on that reading alone and send nothing.
 * `writePrinterPlan` sends the plan except for the emulation switch, which is left to the caller.
 * After the writes the caller reads again and passes the plan's settings to `checkPrinterPlan`.
 * One table of member pointers describes the numeric options, so export, planning and checking all
 * walk the same rows.
 */
#include "profile/printer_profile.h"

#include "printer/model.h"
#include "printer/settings_packet.h"
#include "profile/profile_document.h"

namespace mst::profile {
namespace {

// One option of the settings block: its profile name, the profile's value, and where the
// decoded block keeps it.
struct OptionField {
    // Also the key by which `checkPrinterPlan` finds the row again from a `SettingResult`, so it
    // must be unique in the table.
    const char* name;
    std::optional<int> OptionsProfile::*wanted;
    int AdvancedOptions::*held;
    // The three margins point at the same flag, so they are offered or refused together.
    bool OfferedOptions::*offered;
    bool isSigned; // a margin or the density; otherwise an index of a list of `listSize`
    // Zero in the signed rows, where it is not used: `planPrinter` looks at `isSigned` before it
    // picks the range.
    int listSize;
};

// In the order the settings packets go out: E, L, P, M (left, TOF, top), T; "w" follows.
constexpr OptionField kOptionFields[] = {
    {"options.autoErrorClear", &OptionsProfile::autoErrorClear, &AdvancedOptions::autoErrorClear,
     &OfferedOptions::autoErrorClear, false, kAutoErrorClearCount},
    {"options.language", &OptionsProfile::language, &AdvancedOptions::language, &OfferedOptions::language, false,
     kLanguageCount},
    {"options.peeler", &OptionsProfile::peeler, &AdvancedOptions::peeler, &OfferedOptions::peeler, false, kPeelerCount},
    {"options.leftMargin", &OptionsProfile::leftMargin, &AdvancedOptions::leftMargin, &OfferedOptions::margins, true, 0},
    {"options.tofMargin", &OptionsProfile::tofMargin, &AdvancedOptions::tofMargin, &OfferedOptions::margins, true, 0},
    {"options.topMargin", &OptionsProfile::topMargin, &AdvancedOptions::topMargin, &OfferedOptions::margins, true, 0},
    {"options.density", &OptionsProfile::density, &AdvancedOptions::tone, &OfferedOptions::density, true, 0},
};
// The direction has no row in the table: it is compared as a raw byte and shown as text, so each
// function handles it apart from the numeric options.
constexpr const char* kDirectionName = "options.direction";

// The cast names the variant's long long alternative exactly, instead of leaving an int to the
// conversion rules between bool and long long.
SettingValue number(int v) { return static_cast<long long>(v); }
SettingValue text(const std::string& s) { return s; }

// `differs` is passed in rather than worked out from `from` and `to`, because the callers compare
// the raw values, and an option that was not read has an empty `from`.
SettingResult planned(std::string name, SettingValue from, SettingValue to, bool differs)
{
    SettingResult r;
    r.name = std::move(name);
    r.from = std::move(from);
    r.to = std::move(to);
    r.status = differs ? SettingStatus::WouldApply : SettingStatus::Unchanged;
    return r;
}

std::string emulationText(EmulationKind k) { return std::string(emulationName(k)); }

PrintDirection directionOf(uint8_t b) { return directionFromByte(b); }

} // namespace

std::string_view settingStatusName(SettingStatus status)
{
    switch (status) {
    case SettingStatus::Unchanged: return "unchanged";
    case SettingStatus::Applied: return "applied";
    case SettingStatus::NotReadable: return "not readable";
    case SettingStatus::Failed: return "failed";
    case SettingStatus::WouldApply: return "would apply";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new status has no name here.
    return "failed";
}

PrinterReadFailure readOptionsBlock(PrinterLink& link, Clock& clock, EmulationKind emulation,
                                    std::optional<AdvancedOptionsBlock>& out)
{
    // Cleared first, so a failed read cannot leave an earlier block behind. None with an empty
    // `out` means that the emulation takes no settings packets; a caller must test `out` as well
    // as the result.
    out.reset();
    if (!settingsPacketsAllowed(emulation)) return PrinterReadFailure::None;
    const SettingsReply reply = readSettingsBlock(link, clock, emulation);
    if (reply.result != SettingsRead::Complete) return PrinterReadFailure::OptionsTimedOut;
    DecodedOptions decoded = decodeAdvancedOptions(reply.block, emulation);
    if (decoded.result != OptionsDecode::Ok) return PrinterReadFailure::OptionsTooShort;
    out = std::move(decoded.block);
    return PrinterReadFailure::None;
}

PrinterReadFailure readPrinter(PrinterLink& link, Clock& clock, PrinterReading& out)
{
    // This has to come first: it fills `out.emulation`, which the model query and the settings
    // read below both need.
    switch (queryEmulation(link, clock, out.emulation)) {
    case EmulationQuery::Ok: break;
    case EmulationQuery::NoReply: return PrinterReadFailure::NoEmulationReply;
    case EmulationQuery::UnknownCode: return PrinterReadFailure::UnknownEmulation;
    }
    int index = 0;
    out.modelIndex.reset();
    // A failed model query does not end the reading. The index goes through a local, so
    // `out.modelIndex` is set only on Ok and otherwise stays empty.
    if (queryModel(link, clock, out.emulation, index) == ModelQuery::Ok) out.modelIndex = index;
    if (const auto failed = readOptionsBlock(link, clock, out.emulation, out.options); failed != PrinterReadFailure::None)
        return failed;
    // Stored before the test, so that the caller still finds `out.bluetooth.result` after a
    // failure; the emulation, model and options read before it are kept too.
    out.bluetooth = readBtInfo(link, clock);
    if (out.bluetooth.result != BtInfoRead::Ok) return PrinterReadFailure::BluetoothNoReply;
    return PrinterReadFailure::None;
}

std::optional<std::string> modelName(const std::optional<int>& modelIndex)
{
    if (!modelIndex || *modelIndex < 0 || static_cast<std::size_t>(*modelIndex) >= kModelNames.size())
        return std::nullopt;
    return std::string(kModelNames[static_cast<std::size_t>(*modelIndex)]);
}

PrinterProfile printerProfileOf(const PrinterReading& reading)
{
    PrinterProfile p;
    p.emulation = reading.emulation;
    p.model = modelName(reading.modelIndex);
    if (reading.options) {
        // An unknown model is treated as index 0 when asking what is offered; `planPrinter` does
        // the same, so an export and a later plan for the same reading agree.
        const OfferedOptions offered = offeredAdvancedOptions(reading.emulation, reading.modelIndex.value_or(0));
        OptionsProfile o;
        // An option that is not offered stays unset even though the block holds a value for it.
        // Exporting it would make `planPrinter` refuse the profile on the same printer.
        for (const OptionField& f : kOptionFields)
            if (offered.*f.offered) o.*f.wanted = reading.options->values.*f.held;
        if (offered.direction) o.direction = reading.options->directionByte;
        p.options = o;
    }
    // Filled whatever `bluetooth.result` says, so this expects a reading for which `readPrinter`
    // returned None.
    BluetoothProfile b;
    b.address = reading.bluetooth.address;
    b.name = reading.bluetooth.name;
    b.discoverable = reading.bluetooth.discoverable;
    p.bluetooth = b;
    return p;
}

bool PrinterPlan::changes() const
{
    // Ask this before `checkPrinterPlan` runs on the plan's list: that function replaces every
    // WouldApply, after which the answer is false.
    for (const SettingResult& s : settings)
        if (s.status == SettingStatus::WouldApply) return true;
    return false;
}

PrinterPlanResult planPrinter(const PrinterProfile& profile, const PrinterReading& reading)
{
    PrinterPlanResult out;
    PrinterPlan& plan = out.plan;
    // The first refusal ends the planning. The returned copy still holds the entries planned up to
    // then, so a caller must look at `refusal` before it uses `plan`.
    const auto refuse = [&out](std::string setting, std::string message) {
        out.refusal = Refusal{std::move(setting), std::move(message)};
        return out;
    };

    // The emulation first: the rest is checked against the emulation the printer will be in.
    EmulationKind target = reading.emulation;
    if (profile.emulation) {
        target = *profile.emulation;
        const bool differs = target != reading.emulation;
        if (differs && !canSwitch(reading.emulation, target))
            return refuse("emulation", "a printer in " + emulationText(reading.emulation) + " cannot be switched to " +
                                           emulationText(target));
        plan.settings.push_back(planned("emulation", text(emulationText(reading.emulation)), text(emulationText(target)), differs));
        // Set only for a real change. A profile that names the current emulation gets an Unchanged
        // entry and no switch.
        if (differs) plan.switchTo = target;
    }

    if (profile.bluetooth) {
        const BluetoothProfile& b = *profile.bluetooth;
        if (b.name) {
            const bool differs = *b.name != reading.bluetooth.name;
            // The name is tested only when it differs, so the name the printer already has is
            // accepted whatever its form. The limit is in bytes: nine "é" take 18 and fit, ten
            // take 20 and are refused.
            if (differs && (b.name->empty() || !btNameFits(*b.name)))
                return refuse("bluetooth.name", "a device name has 1 to " + std::to_string(kBtNameMaxBytes) +
                                                    " bytes in UTF-8 (the module's limit counts bytes)");
            if (differs && btNameUnsupported(reading.bluetooth.name))
                return refuse("bluetooth.name", "the Bluetooth module reports the name KELDA and cannot be renamed");
            plan.settings.push_back(planned("bluetooth.name", text(reading.bluetooth.name), text(*b.name), differs));
            if (differs) plan.name = *b.name;
        }
        if (b.discoverable) {
            const bool differs = *b.discoverable != reading.bluetooth.discoverable;
            plan.settings.push_back(planned("bluetooth.discoverable", reading.bluetooth.discoverable, *b.discoverable, differs));
            if (differs) plan.discoverable = *b.discoverable;
        }
    }

    if (profile.options) {
        const OptionsProfile& o = *profile.options;
        bool anyOption = o.direction.has_value();
        // An options part that names no value passes for any emulation; only a named one needs
        // settings packets.
        for (const OptionField& f : kOptionFields) anyOption |= (o.*f.wanted).has_value();
        if (anyOption && !settingsPacketsAllowed(target))
            return refuse("options", "a printer in " + emulationText(target) + " has no advanced options");
        const OfferedOptions offered = offeredAdvancedOptions(target, reading.modelIndex.value_or(0));
        const std::string model = modelName(reading.modelIndex).value_or("printer");
        // Read before the switch only when the printer's emulation takes settings packets.
        const std::optional<AdvancedOptionsBlock>& held = reading.options;
        // Starting from the held values keeps the options that the profile does not name as they
        // were read.
        AdvancedOptions wanted = held ? held->values : AdvancedOptions{};
        bool optionsDiffer = false;
        for (const OptionField& f : kOptionFields) {
            const std::optional<int>& v = o.*f.wanted;
            if (!v) continue;
            // Tested before the comparison, so an option that is not offered is refused even when
            // the block holds the same value.
            if (!(offered.*f.offered))
                return refuse(f.name, "not an option of " +
                                          (f.offered == &OfferedOptions::language ? "a printer in " + emulationText(target)
                                                                                  : "an " + model + " printer"));
            // Without a block each named option counts as differing; testing `held` first also
            // keeps the empty optional from being dereferenced.
            const bool differs = !held || held->values.*f.held != *v;
            if (differs) {
                // The range matters only for a value that would be written, so an odd value the
                // printer already holds can stay in its profile. A signed option takes -127 but
                // not -128; a list of 3 entries takes 0 to 2.
                const bool writable = f.isSigned ? *v >= kSignedOptionMin && *v <= kSignedOptionMax
                                                 : *v >= 0 && *v < f.listSize;
                if (!writable)
                    return refuse(f.name, f.isSigned ? "the printer takes -127 to 127"
                                                     : "the printer's list has the entries 0 to " + std::to_string(f.listSize - 1));
            }
            plan.settings.push_back(planned(f.name, held ? number(held->values.*f.held) : SettingValue{}, number(*v), differs));
            wanted.*f.held = *v;
            optionsDiffer |= differs;
        }
        if (o.direction) {
            if (!offered.direction)
                return refuse(kDirectionName, target == EmulationKind::Zpl ? "not an option of an " + model + " printer"
                                                                           : "the print direction is set on ZPL printers only");
            // Compared as bytes, not as `PrintDirection`, because two different odd bytes could
            // both map to Unknown. Such a byte passes only when the printer already holds it.
            const bool differs = !held || held->directionByte != *o.direction;
            if (differs && directionOf(*o.direction) == PrintDirection::Unknown)
                return refuse(kDirectionName, "the printer takes N or I");
            plan.settings.push_back(planned(kDirectionName, held ? text(directionText(held->directionByte)) : SettingValue{},
                                            text(directionText(*o.direction)), differs));
            wanted.direction = directionOf(*o.direction);
            // Set whenever the profile names a direction, even an unchanged one, so its presence
            // does not mean that there is something to write.
            plan.directionByte = o.direction;
            optionsDiffer |= differs;
        }
        // One differing option fills the whole set; `writePrinterPlan` then leaves it to
        // `advancedOptionsChanges` to pick the packets.
        if (optionsDiffer) plan.options = wanted;
    }
    return out;
}

void writePrinterPlan(PrinterLink& link, const PrinterPlan& plan, const PrinterReading& reading)
{
    if (plan.name) sendBtName(link, *plan.name);
    if (plan.discoverable) sendBtDiscoverable(link, *plan.discoverable);
    if (!plan.options) return;
    // The block as read; a printer whose options could not be read before a switch is read
    // again by the caller, so `reading` is the one taken after it.
    const AdvancedOptionsBlock read = reading.options.value_or(AdvancedOptionsBlock{});
    // The emulation comes from `reading`, not from `plan.switchTo`, so after a switch the packets
    // are chosen for the new emulation only if the caller passes the new reading.
    for (const SettingsPacket& p : advancedOptionsChanges(read, *plan.options, reading.emulation))
        sendSettingsPacket(link, p);
}

void checkPrinterPlan(std::vector<SettingResult>& settings, const PrinterReading& after)
{
    for (SettingResult& s : settings) {
        // Unchanged entries keep their status and are not compared with `after`.
        if (s.status != SettingStatus::WouldApply) continue;
        // Starts as "not known". If the options could not be read again it stays so, equals no
        // planned number or text, and the setting ends as Failed.
        SettingValue holds;
        if (s.name == "emulation") {
            holds = text(emulationText(after.emulation));
        } else if (s.name == "bluetooth.name") {
            holds = text(after.bluetooth.name);
        } else if (s.name == "bluetooth.discoverable") {
            holds = after.bluetooth.discoverable;
        } else if (s.name == kDirectionName) {
            if (after.options) holds = text(directionText(after.options->directionByte));
        } else {
            for (const OptionField& f : kOptionFields)
                if (s.name == f.name && after.options) holds = number(after.options->values.*f.held);
        }
        // Variants are equal only when both the alternative and the value match, so `holds` must
        // be built with the same helpers as `to`. A left margin planned as 5 is Applied when 5 is
        // read back and Failed when 0 is.
        if (holds == s.to) {
            s.status = SettingStatus::Applied;
            s.message.clear();
        } else {
            s.status = SettingStatus::Failed;
            s.message = "the printer did not take it";
        }
    }
}

} // namespace mst::profile
