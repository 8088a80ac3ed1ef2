#pragma once
// The printer's Wi-Fi module as the far side of the module command channel sees it, with
// the printer's pass-through switch in front of it: identification, the element store of
// element modules ("701" replies, unlock, flash write, factory sequence), the record of
// record modules (read and write exchanges, reset, WPS). A pure byte machine like the
// printer firmware model: bytes in, reply chunks out, no I/O, no waiting.
//
// The printer firmware hands it the stream while the printer is in pass-through (and every
// ESC '[' 'M' switch); parseOne() then consumes one command from the front of the stream,
// with the same contract as the firmware's own parser: at the front of the firmware's
// parse, when passThrough() or the bytes start with ESC, ask the module first; NeedMore
// waits, Unknown in pass-through skips a byte, Unknown otherwise falls through to the
// printer's commands; and a stream may hold up to kMaxCommand bytes.
// Every frame that departs from the module protocol is recorded as a named problem.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "core/protocol_settings.h"
#include "wifi/module_frames.h"
#include "wifi/wifi_settings.h"

namespace mst::sim {

enum class WifiModuleKind { Element, Quatech, Inc, Other };

// The WPA passphrases simulated QUATECH and INC modules come with.
inline constexpr std::string_view kQuatechFactoryPassphrase = "mst-sim-wpa";
inline constexpr std::string_view kIncFactoryPassphrase = "mst-sim-inc";

// "element", "quatech", "inc", "other" (the simulator's command-line names).
std::optional<WifiModuleKind> wifiModuleKindFromName(std::string_view name);
std::string_view wifiModuleKindName(WifiModuleKind kind);

struct WifiModuleOptions {
    WifiModuleKind kind = WifiModuleKind::Element;
    // Element modules: no WPA elements (reads and writes of 9/5 are refused).
    bool withoutWpa = false;
    // Element modules: version bytes 2 and 3 of the information block.
    std::array<uint8_t, 2> firmwareVersion{1, 6};
    // Replaces the kind's identification text (sent as given, CR LF included).
    std::optional<std::string> identification;
    bool mute = false;    // switches to pass-through but answers nothing at all
    bool garbage = false; // every answer is bytes that no program can decode
    // After this many module commands the module answers nothing more (it went away).
    std::optional<unsigned> silentAfterCommands;
    std::size_t splitBytes = 0; // > 0: every answer is cut into chunks of this size
    bool cutReplies = false;    // element and record answers end halfway, without their ending
    bool overlongReplies = false; // element and record answers longer than any reply buffer
    // Reads and writes of this element (type, index) are refused with "702".
    std::optional<std::pair<uint8_t, uint8_t>> refuseElement;
};

// Frames that depart from the module protocol.
enum class ModuleProblem {
    UnknownCommand,  // a module frame whose command letter the module does not know
    BadCommand,      // a known command in the wrong form (length, spacing, digits, CR)
    BadGuard,        // unlock, load or flash write with wrong guard words
    BadElementText,  // a write's hexadecimal text not "XX XX ... XX" CR
    BadElement,      // the written element's framing, CRC, address or size is wrong
    UnknownElement,  // an element the module does not have
    Locked,          // a write, erase, load or flash write without the unlock before it
    WrongFamily,     // a command of the other module family (module frame to a record
                     // module, record frame to an element module, reset or WPS to a
                     // module that has none)
    BadRecordFrame,  // a record frame whose request, CR LF, body or end is wrong
};
std::string_view moduleProblemName(ModuleProblem problem);

struct ModuleProblemReport {
    ModuleProblem problem;
    std::string detail; // what was wrong, without any key or guard word
};

class WifiModuleModel {
public:
    WifiModuleModel(const ProtocolSettings& settings, WifiModuleOptions options = {});

    // How one command at the front of a stream was taken.
    enum class Parse {
        Answered, // consumed; `replies` got the answer (perhaps a refusal code)
        Applied,  // consumed; no answer is due
        NeedMore, // a prefix of a command: wait for more bytes
        Unknown,  // not a command of the module (or, outside pass-through, of the switch)
    };

    // One command from the front of `stream`: `used` bytes consumed when Answered or
    // Applied. Outside pass-through only the ESC '[' 'M' switch is recognised.
    Parse parseOne(ByteView stream, std::size_t& used, std::vector<Bytes>& replies);
    // The longest command (a record frame); a stream never needs to hold more.
    static constexpr std::size_t kMaxCommand = wifi::RecordFrame::kSize;

    // A stream of its own, for a transport that carries nothing else: complete commands are
    // taken, bytes that form none are skipped one at a time.
    std::vector<Bytes> receive(ByteView data);

    bool passThrough() const { return m_passThrough; }
    const WifiModuleOptions& options() const { return m_options; }
    const std::vector<ModuleProblemReport>& problems() const { return m_problems; }
    void clearProblems() { m_problems.clear(); }

    // Element modules: the working settings and those stored in flash, by (type, index).
    using ElementStore = std::map<std::pair<uint8_t, uint8_t>, Bytes>;
    const ElementStore& elements() const { return m_working; }
    const ElementStore& flash() const { return m_flash; }
    std::optional<Bytes> element(uint8_t type, uint8_t index) const;
    void setElement(uint8_t type, uint8_t index, Bytes data); // working and flash alike
    unsigned flashWrites() const { return m_flashWrites; }
    unsigned elementWrites() const { return m_elementWrites; }
    std::array<uint8_t, 6> mac() const { return m_mac; }

    // Record modules: the record held, and the record of the last write request.
    const wifi::WifiSettings& record() const { return m_record; }
    void setRecord(const wifi::WifiSettings& record) { m_record = record; }
    const std::optional<wifi::WifiSettings>& lastWritten() const { return m_lastWritten; }
    unsigned resets() const { return m_resets; }
    unsigned wpsPresses() const { return m_wpsPresses; }

    // What a module of each kind holds when it leaves the factory.
    static ElementStore factoryElements();
    static wifi::WifiSettings factoryRecord(WifiModuleKind kind);

private:
    bool isRecordKind() const { return m_options.kind != WifiModuleKind::Element; }
    Parse moduleFrame(ByteView stream, std::size_t& used, std::vector<Bytes>& replies);
    Parse recordFrame(ByteView stream, std::size_t& used, std::vector<Bytes>& replies);
    std::string command(std::string_view text);
    std::string readCommand(std::string_view text);
    std::string writeCommand(std::string_view text);
    bool guardOk(std::string_view digits, uint16_t guard) const;
    std::string elementReply(ByteView element) const;
    void problem(ModuleProblem p, std::string detail);
    void answer(Bytes bytes, std::vector<Bytes>& replies);
    bool silentNow();

    wifi::ModuleGuards m_guards;
    WifiModuleOptions m_options;
    bool m_passThrough = false;
    bool m_unlocked = false;
    bool m_erased = false;
    unsigned m_commands = 0;
    ElementStore m_working;
    ElementStore m_flash;
    std::array<uint8_t, 6> m_mac{0x02, 0x00, 0x00, 0x4D, 0x53, 0x54};
    unsigned m_flashWrites = 0;
    unsigned m_elementWrites = 0;
    wifi::WifiSettings m_record;
    std::optional<wifi::WifiSettings> m_lastWritten;
    unsigned m_resets = 0;
    unsigned m_wpsPresses = 0;
    std::vector<ModuleProblemReport> m_problems;
    Bytes m_stream; // for receive()
};

} // namespace mst::sim
