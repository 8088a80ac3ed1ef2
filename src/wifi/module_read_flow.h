#pragma once
// Reading the module's settings: element modules element by element into WifiState,
// record modules with one record exchange. The flows take the channel and plain data and
// say at which step and why they stopped; the settings window shows the step's message
// and fills its controls (module_record_fill.h fills from a record).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/text.h"
#include "wifi/module_channel.h"
#include "wifi/module_frames.h"
#include "wifi/wifi_settings.h"

namespace mst::wifi {

// Whether an element module has the WPA elements (its answer to the 9/5 read).
enum class WpaSupport : int { Unknown = 0, Without = 1, With = 2 };

template <std::size_t N>
struct WepKey {
    std::array<uint8_t, N> raw{}; // as last read from the module
    std::string hex;              // the same bytes as upper-case hexadecimal text (2 x N)
};

// The settings the window holds for an element module (and, for a record module, the
// values the filling step takes from the record).
struct WifiState {
    // What the element read put in the boxes.
    Ipv4 ip{}, subnet{}, gateway{}, dns{};
    std::string ssid;
    std::string macText; // "%02x:..." from the information block
    bool dhcp = false;

    int modeIndex = 0;
    int channel = 0; // channel number, not a list index
    int encryptionIndex = 0;
    int keyIndex = 0;
    int authIndex = 0;
    // Element modules: 0 none, 2 WPA-PSK, 4 WPA2-PSK / 0 none, 1 TKIP, 2 AES, 3 TKIP+AES.
    // Record modules: the digits of WPAAUTH and WPAENC (-1 when not a digit).
    int wpaMode = 0;
    int wpaCipher = 0;
    WpaSupport wpaSupport = WpaSupport::Unknown;
    std::array<WepKey<5>, 4> wepKeys40{};
    std::array<WepKey<13>, 4> wepKeys104{};
    std::string wpaKeyText; // 9/4 text, then 9/15 text after the first 32 characters
    std::array<uint8_t, 20> netParams{};
    uint16_t tcpPort = 0;

    // Forgets the key texts and bytes before a read.
    void clearKeys();
};

enum class ElementParse {
    Applied,    // the reply was acceptable and its data went into the state
    NoReply,    // nothing arrived
    Refused,    // the reply is not an acceptable "701" reply
    TooShort,   // acceptable framing, but the element holds less data than the position uses
};

// Judges one reply to the read of `position` (the "c 0" reply for Information) and stores
// what the position uses into `state`. Nothing is stored unless the result is Applied.
ElementParse parseElementReply(SettingPosition position, const ModuleReply& reply, WifiState& state);
// The same on the decoded element (header and data; for Information the block itself).
bool applyElementData(SettingPosition position, ByteView element, WifiState& state);

// The fourteen steps of an element read, in order.
enum class ElementReadStep : int {
    Ip = 1,
    Netmask,
    Gateway,
    Dns,
    Ssid,
    WifiOptions,
    Wep40Key,
    Wep104Key,
    WpaKey,
    WpaKeyExtended, // only when the first part of the WPA key is 32 characters
    TcpPort,
    WpaPsk,         // an unacceptable reply means a module without WPA: the read ends well
    DhcpOptions,
    MacAddress,
};

struct ElementReadStepInfo {
    ElementReadStep step;
    SettingPosition position;
    int progress;                // progress bar after the step, -1: unchanged
    std::string_view readFailed; // shown when nothing arrived
    std::string_view infoFailed; // shown for an unacceptable reply; empty: none (the step
                                 // goes on or decides something instead)
};
const ElementReadStepInfo& elementReadStepInfo(ElementReadStep step);

enum class ElementReadOutcome {
    Complete,    // every step that applies answered; WifiState::wpaSupport says whether
                 // steps 13 and 14 ran
    NoReply,     // `step` got nothing: its "Read Failed" message (the module is silent)
    NotAccepted, // `step` got an unacceptable reply: its "Information Failed" message
};

struct ElementReadResult {
    ElementReadOutcome outcome = ElementReadOutcome::Complete;
    ElementReadStep step = ElementReadStep::Ip; // the last step run
    // The message for the window (title "ERROR", English only); empty when complete.
    std::string_view message() const;
};

// Called after each step that succeeded, with the state as it now stands, so that the
// window can update the step's box and progress.
using ElementStepFn = std::function<void(ElementReadStep step, const WifiState& state)>;

// Reads an element module. The key texts in `state` are cleared first; the rest of
// `state` keeps what the steps before a failure stored.
ElementReadResult readElementModule(ModuleChannel& channel, WifiState& state, const ElementStepFn& onStep = {});

// Open Port for element modules: the "c 0" query and the firmware level from its version
// bytes (Level1 when the query got no usable answer).
struct ModuleInfoResult {
    bool answered = false;
    std::optional<ModuleInfo> info;
    ModuleFirmwareLevel level = ModuleFirmwareLevel::Level1;
};
ModuleInfoResult queryModuleInfo(ModuleChannel& channel);

enum class RecordReadOutcome {
    Read,            // `record` holds the module's record
    NothingReceived, // "Reading Error!!!": the module did not answer
    SyntaxError,     // "Syntex Error!!!": the reply's framing is wrong
};

struct RecordReadResult {
    RecordReadOutcome outcome = RecordReadOutcome::NothingReceived;
    WifiSettings record;
    const Text* message() const; // nothing when read
};

// The keys of QUATECH and other modules are write-only: a read in the English user
// interface, and every save, clears them from the record shown.
bool keysAreWriteOnly(ModuleKind kind);
void clearKeys(WifiSettings& record); // KEY1..KEY4 and WPAKEY to zero bytes

// Reads a record module (kind from the channel's identification). In English the keys of
// kinds 2 and 4 are cleared from the result.
RecordReadResult readRecordModule(ModuleChannel& channel, UiLanguage language, const ProgressFn& progress = {});

} // namespace mst::wifi
