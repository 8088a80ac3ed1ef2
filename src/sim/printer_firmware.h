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

// How the printer answers one challenge frame.
enum class ChallengeReply {
    Correct = 0, // each byte XOR the mask
    Wrong = 1,   // each byte of the correct answer inverted (never XOFF: see wrongAnswerByte)
};
// "wrong", "correct" (the simulator's command-line names).
std::optional<ChallengeReply> challengeReplyFromName(std::string_view name);

// How the emulation query is answered: the code's ASCII digit ("1") or the byte itself (0x01).
enum class EmulationForm { Ascii = 0, Byte = 1 };

// The TCP challenge answer's form, by its length: the five answer bytes alone, followed by
// ETX, or between STX and ETX. The program finds the answer in each (the first five bytes of a
// reply of up to six, the five before the last byte of a longer one).
enum class TcpAnswerForm { Bare = 5, Trailed = 6, Framed = 7 };

// A frame that departs from the protocol, as the firmware found it: `name` says how, `detail`
// (may be empty) what; neither ever holds a PIN, key, passphrase, guard word or the mask.
struct FrameProblem {
    std::string name;
    std::string detail;
    bool operator==(const FrameProblem&) const = default;
};

// The serial link wakes a sleeping printer with two zero bytes and a 350 ms pause before the
// first write after open; a challenge that comes sooner is flagged. The bound leaves 100 ms
// for the reads of a loaded machine: bytes read late shorten the pause the firmware sees.
inline constexpr uint64_t kMinWakeUpPauseMs = 250;

struct FirmwareOptions {
    PrinterCode emulation = PrinterCode::EscPos;
    std::string model = "RX-A1";
    // The model reply is the name and a zero byte, or (true) the name alone: a text reply
    // that ends only when the line falls quiet.
    bool modelWithoutZero = false;
    // One entry per challenge frame received, the last repeating; empty: always correct.
    std::vector<ChallengeReply> challengeReplies;
    EmulationForm emulationForm = EmulationForm::Ascii;
    TcpAnswerForm tcpAnswerForm = TcpAnswerForm::Framed;
    bool silent = false;         // answers the challenge, nothing else
    bool mute = false;           // answers nothing at all
    // Answers this many queries after the start (emulation, model, settings block, Bluetooth
    // reads, font lists), then only the challenge: a printer that goes silent on the way.
    std::optional<std::size_t> silentAfterQueries;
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
    // skipped one at a time so that the next command is still found (and flagged).
    // `nowMs`, when given, is when the bytes arrived (monotonic milliseconds): the serial
    // challenge's wake-up pause is checked against it; without it the pause is not checked.
    std::vector<Bytes> receive(ByteView data, Transport t, std::optional<uint64_t> nowMs = std::nullopt);

    // The peer on `t` went away (client dropped, device unplugged): forget its partial command.
    void resetStream(Transport t);

    PrinterCode emulation() const { return m_emulation; }
    const FirmwareOptions& options() const { return m_options; }
    // Bytes skipped as not understood since construction (all transports).
    std::size_t ignoredBytes() const { return m_ignored; }
    // Frames that departed from the protocol since construction (all transports, the
    // printer's own commands, its settings, fonts and Wi-Fi module alike).
    std::size_t problemCount() const { return m_problems; }
    // The problems found since the last call, in the order found.
    std::vector<FrameProblem> takeProblems();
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


private:
    enum class Parse { Done, NeedMore, Unknown };
    Parse parseOne(const Bytes& buf, Transport t, std::size_t& used, std::vector<Bytes>& replies);
    Parse settingsCommand(const Bytes& buf, Transport t, std::size_t& used, std::vector<Bytes>& replies);
    // The font commands of the stream, delegated to its FontCommandReader.
    Parse parseFont(ByteView buf, Transport t, std::size_t& used, std::vector<Bytes>& replies);
    void fontProblem(FontProblem problem, Transport t);
    void reply(Bytes bytes, std::vector<Bytes>& replies) const;
    // Whether a query is answered now (not when mute, silent, or silent after so many
    // queries); counts the answered ones.
    bool answersQuery();
    // The one place where a frame that departs from the protocol is reported.
    void flagProblem(Transport t, std::string_view problem, std::string_view detail);
    // The Wi-Fi module's findings, moved into the firmware's problems.
    void collectWifiProblems(Transport t);
    void challenge(ByteView frame, Transport t, std::vector<Bytes>& replies);
    void setEmulation(uint8_t code, Transport t);
    // Per stream: when its current command began, and the wake-up bytes right before it.
    struct StreamTiming {
        std::optional<uint64_t> commandStartMs; // when the first byte of the pending command came
        int zeros = 0;                          // wake-up (0x00) bytes in a row before it
        std::optional<uint64_t> lastZeroMs;     // when the last of them came
    };

    std::array<uint8_t, 5> m_mask;
    FirmwareOptions m_options;
    PrinterCode m_emulation;
    std::array<Bytes, 3> m_pending; // partial command per transport
    std::array<StreamTiming, 3> m_timing; // per transport, as m_pending
    std::optional<uint64_t> m_nowMs;      // when the bytes being parsed arrived
    bool m_wakeUpParsed = false;          // the command parseOne just took was a wake-up byte
    std::size_t m_queriesAnswered = 0;    // for silentAfterQueries
    std::size_t m_challenges = 0;         // challenge frames received so far (all transports)
    std::vector<FrameProblem> m_newProblems;
    PrinterFontStore m_fonts;
    std::array<FontCommandReader, 3> m_fontReaders; // per transport, as m_pending
    std::vector<std::string> m_fontProblems;
    std::unique_ptr<WifiModuleModel> m_wifi;
    std::size_t m_ignored = 0;
    std::size_t m_problems = 0;
    PrinterSettingsModel m_settings;
};

} // namespace mst::sim
