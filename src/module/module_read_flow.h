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
#include "module/module_channel.h"
#include "wifi/module_frames.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_state.h"

namespace mst::wifi {

enum class ElementParse {
    Applied,    // the reply was acceptable and its data went into the state
    NoReply,    // nothing arrived
    Refused,    // the reply is not an acceptable "701" reply
    TooShort,   // acceptable framing, but the element holds less data than the position uses
};

// Judges one reply to the read of `position` (the "c 0" reply for Information) and stores
// what the position uses into `state`. Nothing is stored unless the result is Applied.
ElementParse parseElementReply(SettingPosition position, const ModuleReply& reply, WifiState& state);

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
    HeldKeys held; // the keys taken out of `record` (write-only keys in English)
    const Text* message() const; // nothing when read
};


// Reads a record module (kind from the channel's identification). In English the keys of
// kinds 2 and 4 are taken out of the record shown into `held`.
RecordReadResult readRecordModule(ModuleChannel& channel, UiLanguage language, const ProgressFn& progress = {});

} // namespace mst::wifi
