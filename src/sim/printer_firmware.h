#pragma once
// The printer's firmware as the far side of the printer link sees it: the challenge
// exchange, the emulation query and switch, and the model queries. It is a pure byte
// machine (bytes in, reply chunks out) so that mst-sim's transports and the in-process
// tests drive the same model; it does no I/O and never waits.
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

    WifiModuleModel& wifiModule() { return *m_wifi; }
    const WifiModuleModel& wifiModule() const { return *m_wifi; }
    // The frames the Wi-Fi module found at fault since the last call (ModuleProblem names).
    std::vector<ModuleProblemReport> takeWifiModuleProblems();

    // The longest command the firmware knows (the module's record frame); a stream never
    // buffers more than this.
    static constexpr std::size_t kMaxCommand = WifiModuleModel::kMaxCommand;

private:
    enum class Parse { Done, NeedMore, Unknown };
    Parse parseOne(const Bytes& buf, Transport t, std::size_t& used, std::vector<Bytes>& replies);
    void reply(Bytes bytes, std::vector<Bytes>& replies) const;
    Bytes challengeAnswer(ByteView challenge) const;

    std::array<uint8_t, 5> m_mask;
    FirmwareOptions m_options;
    PrinterCode m_emulation;
    std::array<Bytes, 3> m_pending; // partial command per transport
    std::unique_ptr<WifiModuleModel> m_wifi;
    std::size_t m_ignored = 0;
};

} // namespace mst::sim
