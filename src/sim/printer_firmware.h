#pragma once
// The printer's firmware as the far side of the printer link sees it: the challenge
// exchange, the emulation query and switch, the model queries, and the printer's settings
// (PrinterSettingsModel: settings packets, Bluetooth, device commands). It is a pure byte
// machine (bytes in, reply chunks out) so that mst-sim's transports and the in-process
// tests drive the same model; it does no I/O and never waits.
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/protocol_settings.h"
#include "sim/printer_settings_model.h"
#include "sim/printer_font_store.h"
#include "sim/wifi_module_model.h"

namespace mst::sim {

// The stream a frame came in on. Each keeps its own partial command, and the challenge
// frame and its answer take a different form on each.
enum class Transport { Serial = 0, Usb = 1, Tcp = 2 };

std::string_view transportName(Transport t); // "serial", "usb", "tcp"

// The printer's command languages by the code the firmware uses on the wire (the digit of
// the emulation query reply and the byte of the switch command).
enum class PrinterCode : uint8_t { Cpcl = 0, EscPos = 1, Mpcl = 2, Zpl = 3, Epl = 4, Dpl = 5 };

// "escpos", "cpcl", "mpcl", "zpl", "epl", "dpl" (the simulator's command-line names).
std::optional<PrinterCode> printerCodeFromName(std::string_view name);
std::string_view printerCodeName(PrinterCode code);

struct FirmwareOptions {
    PrinterCode emulation = PrinterCode::EscPos;
    std::string model = "RX-A1";
    bool wrongChallenge = false; // every answer byte XORed with 0xFF
    bool silent = false;         // answers the challenge, nothing else
    bool mute = false;           // answers nothing at all
    bool garbage = false;        // answers every query with bytes no program can decode
    std::size_t splitBytes = 0;  // > 0: every reply is cut into chunks of this size
    PrinterSettingsState settings; // the settings the printer starts with
    // The flash memory that holds downloaded fonts, and the fonts in it at start.
    uint64_t flashBytes = kDefaultFlashBytes;
    std::vector<StoredFont> flashFonts;
    // The Wi-Fi module behind the printer, reached through the serial and USB ports only.
    WifiModuleOptions wifiModule{};
};

class PrinterFirmware {
public:
    explicit PrinterFirmware(const ProtocolSettings& settings, FirmwareOptions options = {});

    // Feeds the bytes of one read from transport `t`. Returns the replies to write back, in
    // order; a reply cut by `splitBytes` comes as several chunks. Commands may be split
    // across calls and several may come in one call; bytes that form no known command are
    // skipped one at a time so that the next command is still found.
    std::vector<Bytes> receive(ByteView data, Transport t);

    // The peer on `t` went away (client dropped, device unplugged): forget its partial command.
    void resetStream(Transport t);

    PrinterCode emulation() const { return m_emulation; }
    const FirmwareOptions& options() const { return m_options; }
    // Bytes skipped as not understood since construction (all transports).
    std::size_t ignoredBytes() const { return m_ignored; }
    // Frames refused as departing from the protocol since construction (all transports).
    std::size_t problemCount() const { return m_problems; }
    // The settings as the printer holds them now (every write applied).
    const PrinterSettingsState& settings() const { return m_settings.state(); }

    // The fonts in the printer (flash and RAM), shared by every transport.
    const PrinterFontStore& fonts() const { return m_fonts; }
    // Font frames that departed from the protocol, by name ("malformed", "cut-off", ...).
    const std::vector<std::string>& fontProblems() const { return m_fontProblems; }

    // The longest command the firmware knows; a stream never buffers more than this (a font
    // download's body passes through without being buffered; the Wi-Fi module's record frame is the
    // longest of its commands).
    static constexpr std::size_t kMaxCommand =
        std::max({FontCommandReader::kLongestCommand, PrinterSettingsModel::kMaxCommand,
                  WifiModuleModel::kMaxCommand});

    WifiModuleModel& wifiModule() { return *m_wifi; }
    const WifiModuleModel& wifiModule() const { return *m_wifi; }
    // The frames the Wi-Fi module found at fault since the last call (ModuleProblem names).
    std::vector<ModuleProblemReport> takeWifiModuleProblems();


private:
    enum class Parse { Done, NeedMore, Unknown };
    Parse parseOne(const Bytes& buf, Transport t, std::size_t& used, std::vector<Bytes>& replies);
    Parse settingsCommand(const Bytes& buf, Transport t, std::size_t& used, std::vector<Bytes>& replies);
    // The font commands of the stream, delegated to its FontCommandReader.
    Parse parseFont(ByteView buf, Transport t, std::size_t& used, std::vector<Bytes>& replies);
    void fontProblem(FontProblem problem, Transport t);
    void reply(Bytes bytes, std::vector<Bytes>& replies) const;
    // An answer to a query, shaped by the misbehaviours: none when mute or silent, garbage
    // when asked for garbage.
    void answer(Bytes bytes, std::vector<Bytes>& replies) const;
    // The one place where a frame that departs from the protocol is reported.
    void flagProblem(Transport t, std::string_view problem, std::string_view detail);
    Bytes challengeAnswer(ByteView challenge) const;

    std::array<uint8_t, 5> m_mask;
    FirmwareOptions m_options;
    PrinterCode m_emulation;
    std::array<Bytes, 3> m_pending; // partial command per transport
    PrinterFontStore m_fonts;
    std::array<FontCommandReader, 3> m_fontReaders; // per transport, as m_pending
    std::vector<std::string> m_fontProblems;
    std::unique_ptr<WifiModuleModel> m_wifi;
    std::size_t m_ignored = 0;
    std::size_t m_problems = 0;
    PrinterSettingsModel m_settings;
};

} // namespace mst::sim
