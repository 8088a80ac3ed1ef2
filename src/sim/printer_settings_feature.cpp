// The virtual printer's settings as it starts: the "R" settings block (print direction
// included) and the Bluetooth identity. Every write the printer receives changes them, so a
// later read shows the write.
#include <optional>

#include "printer/bluetooth_commands.h"
#include "printer/settings_packet.h"
#include "sim/sim_feature.h"
#include "sim/sim_printer.h"

namespace mst::sim {
namespace {

// Counted from 0, so a block needs at least ten bytes to carry a direction.
constexpr std::size_t kDirectionAt = 9;

class PrinterSettingsFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        // PrinterSettingsModel takes its starting state by value, so these options have to be
        // parsed before a model is built from it.
        PrinterSettingsState& s = SimPrinter::instance().config().firmware.settings;
        app.add_option_function<std::string>(
               "--settings-block",
               [this, &s](const std::string& hex) {
                   // This replaces the whole block, including a direction that was already put
                   // into it, which is why the direction is applied again right after.
                   s.block = *fromHex(hex);
                   applyDirection(s);
               },
               "the settings block the printer answers \"R\" with, in hex (0 to 254 bytes; byte 0 language, 1 "
               "auto error clear, 2 peeler, 3/4/5 left/TOF/top margin, 8 density, 9 print direction)")
            ->check([](const std::string& hex) -> std::string {
                // CLI11 takes an empty string as acceptance and any other text as the error
                // message.
                const auto bytes = fromHex(hex);
                if (!bytes) return "not hex digits";
                if (bytes->size() > kMaxSettingsData) return "more than 254 bytes";
                return {};
            })
            ->group("Printer settings");
        app.add_option_function<std::string>(
               "--print-direction",
               [this, &s](const std::string& value) {
                   // A single character stands for its own code, so "N" gives 0x4E; "0x4E" loses
                   // its first two characters and "4E" gives the same byte. A lone "0" is
                   // therefore 0x30, not zero.
                   m_direction = value.size() == 1 ? static_cast<uint8_t>(value[0]) : fromHex(value.substr(2))->front();
                   applyDirection(s);
               },
               "byte 9 of the settings block: N (normal), I (inverted), any other character or 0xNN for a "
               "direction the program does not know")
            ->check([](const std::string& value) -> std::string {
                if (value.size() == 1) return {};
                // The length of 4 leaves exactly two hex digits after "0x", so the callback always
                // finds one byte to take.
                if (value.size() == 4 && value.substr(0, 2) == "0x" && fromHex(value.substr(2))) return {};
                return "one character, or 0xNN";
            })
            ->group("Printer settings");
        app.add_flag("--keep-block-as-sent", s.keepsBlockAsSent,
                     "keep the margins and density of a \"w\" block as it carries them (two's complement), as "
                     "some printers do, instead of converting them to the signed option form")
            ->group("Printer settings");
        app.add_option("--bt-address", s.btAddress, "the Bluetooth address the module reports")
            ->group("Printer settings");
        app.add_option_function<std::string>(
               "--bt-discoverable", [&s](const std::string& v) { s.discoverable = v == "on"; },
               "whether the module starts discoverable: on (default) or off")
            ->check(CLI::IsMember({"on", "off"}))
            ->group("Printer settings");
        // The limit is the same btNameFits that the model applies to a rename, so the starting
        // name obeys the rule for later ones.
        app.add_option("--bt-name", s.deviceName,
                       "the Bluetooth device name the module reports (KELDA: a module that cannot be renamed)")
            ->check([](const std::string& name) -> std::string {
                return btNameFits(name) ? std::string() : "more than 18 bytes";
            })
            ->group("Printer settings");
    }

    bool start(EventLoop&, std::string&) override { return true; }

private:
    // The direction goes into the block whichever of the two options came first.
    void applyDirection(PrinterSettingsState& s) const
    {
        // Without --print-direction, or before it has been parsed, the block stays exactly as
        // given, even when it is too short for a direction.
        if (!m_direction) return;
        // A short block is padded with zeros: 3 bytes become 10, with 3 to 8 zero. That also
        // changes the length "R" reports and a block write has to match.
        if (s.block.size() <= kDirectionAt) s.block.resize(kDirectionAt + 1, 0);
        s.block[kDirectionAt] = *m_direction;
    }

    // Kept outside the block so that a later --settings-block cannot lose it.
    std::optional<uint8_t> m_direction;
};

const RegisterFeature kRegister([] { return std::make_unique<PrinterSettingsFeature>(); });

} // namespace
} // namespace mst::sim
