#pragma once
// The printer's settings as its firmware keeps them: the "R" settings block, the Bluetooth
// identity and options, power save, code page, density, media sensing and the serial line.
// A pure byte machine: fed the bytes at the front of a command stream it answers (the
// settings block, the Bluetooth reads), applies a write, or says that the bytes are not one
// of its commands or not complete yet. It is as strict as the device: a frame of its
// commands that departs from the protocol (a wrong length byte, an unknown letter or code, a
// value out of range, a command the emulation does not take) is refused with a named problem
// and changes nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "printer/device_commands.h"
#include "printer/emulation.h"
#include "printer/serial_line_command.h"

namespace mst::sim {

struct PrinterSettingsState {
    // The "R" block: language, auto error clear, peeler, left / TOF / top margin (signed
    // option bytes), two bytes the program keeps, tone, print direction ('N' or 'I'), two
    // more. Any 0..254 bytes may be set (a short block lets tests see a short reply); a write
    // to a position beyond its end first extends it with zero bytes.
    Bytes block = {0, 0, 0, 0, 0, 0, 0, 0, 0, 'N', 0, 0};
    // A "w" block carries the margins and the tone as two's complement bytes. This printer
    // converts them to its signed option form (false) or keeps them as they came (true); the
    // protocol leaves it open and printers of both kinds exist.
    bool keepsBlockAsSent = false;
    std::string btAddress = "00:19:01:AB:CD:EF";
    bool discoverable = true;
    std::string deviceName = "RX-PRINTER";
    std::string pin = "0000";
    bool iosAutoConnection = false;
    bool ble = false;
    bool numericComparison = false;
    PowerSaveMode powerSave = PowerSaveMode::Off;
    uint8_t powerSaveMinutes = 0;
    uint8_t codePage = 0;     // the code as sent (ESC/POS 0..28, EPL 1..20)
    uint8_t densityLevel = 2; // 1..5 ("DENSITY [0]")
    MediaMode media = MediaMode::Gap;
    SensorPosition sensor = SensorPosition::Lower;
    SerialLine serialLine{};
    uint8_t justification = 0;       // ESC 'a': 0 left, 1 centre, 2 right
    std::size_t codePageTablesPrinted = 0;
};

enum class SettingsOutcome {
    NotMine,  // not one of these commands: the firmware's other parsers take the bytes
    NeedMore, // the bytes begin one of these commands: wait for more
    Answered, // understood; `replies` holds the answer
    Applied,  // understood and applied to the state
    Refused,  // one of these commands, departing from the protocol: `problem` says how;
              // `used` bytes form the refused frame; nothing changed
};

// How a refused frame departs from the protocol; in every case the sender is at fault.
enum class SettingsProblem {
    None,
    WrongLength,     // the length byte does not fit the letter or code (or is 0)
    UnknownLetter,   // a settings packet letter the printer does not know
    UnknownBtCode,   // an ESC "bt" code the printer does not know
    MalformedFrame,  // a fixed byte of a binary command is wrong
    ValueOutOfRange, // a value outside what the command allows
    WrongEmulation,  // a command the printer's current emulation does not take
    UnknownSetting,  // a "! U1" line naming a variable or action the printer does not know
    MalformedText,   // a "! U1" line that is not `setvar "name" "value"` or `do "action"`
    LineTooLong,     // a "! U1" line with no CR LF within kMaxTextLine bytes
};
std::string_view settingsProblemName(SettingsProblem problem);

struct SettingsFeed {
    SettingsOutcome outcome = SettingsOutcome::NotMine;
    std::size_t used = 0; // bytes of the command (Answered, Applied, Refused)
    std::vector<Bytes> replies;
    SettingsProblem problem = SettingsProblem::None;
    // What was done or refused, for the simulator's log (never a PIN).
    std::string detail;
};

class PrinterSettingsModel {
public:
    explicit PrinterSettingsModel(PrinterSettingsState initial = {});

    // Looks at the command at the front of `bytes` in the printer's current emulation.
    SettingsFeed feed(ByteView bytes, EmulationKind emulation);

    const PrinterSettingsState& state() const { return m_state; }

    // The longest command: a settings packet with L = 255.
    static constexpr std::size_t kMaxCommand = 8 + 255;
    static constexpr std::size_t kMaxTextLine = 128;

private:
    SettingsFeed settingsPacket(ByteView bytes, EmulationKind emulation);
    SettingsFeed bluetooth(ByteView bytes);
    SettingsFeed textLine(ByteView bytes, EmulationKind emulation);
    SettingsFeed fixed(ByteView bytes, EmulationKind emulation);
    void setBlockByte(std::size_t at, uint8_t value);

    PrinterSettingsState m_state;
    // CPCL serial line values wait for the apply line.
    std::optional<int> m_pendingBaud;
    std::optional<Parity> m_pendingParity;
    std::optional<StopBits> m_pendingStopBits;
};

} // namespace mst::sim
