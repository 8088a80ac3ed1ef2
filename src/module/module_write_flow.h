#pragma once
// Writing the module's settings: element modules are unlocked, written element by element
// in a fixed order and told to store their settings in flash; record modules get one
// whole record built field by field in entry 0 and answer with the record they now hold.
// The flows take the channel and the values the window holds, and say at which step and
// why they stopped.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "module/module_channel.h"
#include "wifi/module_frames.h"
#include "module/module_read_flow.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_validation.h"
#include "wifi/wifi_values.h"

namespace mst::wifi {

// ---- Element modules ----

// WPA mode written to 9/0: 2 for WPA-PSK and 4 for WPA2-PSK with the "WPA" encryption,
// 0 otherwise.
int elementWpaMode(const WifiValues& values);
// The four data bytes of element 9/0.
std::array<uint8_t, 4> wlanOptionsData(const WifiValues& values);

enum class ElementWriteStep : int {
    Ip = 1,
    Netmask,
    Gateway,
    Dns,
    Ssid,
    WlanOptions,
    Wep40Key,
    Wep104Key,
    WpaKey,         // WPA mode not 0
    WpaKeyExtended, // WPA mode not 0 and a WPA key of more than 32 characters
    TcpPort,
    WpaPsk,         // a module with WPA and WPA mode not 0
    Dhcp,           // a module with WPA
};

struct ElementWriteStepInfo {
    ElementWriteStep step;
    SettingPosition position;
    int progress;                 // progress bar after the step, -1: unchanged
    std::string_view readFailed;  // nothing arrived
    std::string_view syntaxError; // the answer did not begin with "701"
};
const ElementWriteStepInfo& elementWriteStepInfo(ElementWriteStep step);

// The element a step writes (configuration-element framing), from the values and what the
// last read stored (the keys not in use, the rest of the port parameters).
Bytes elementForStep(ElementWriteStep step, const WifiState& lastRead, const WifiValues& values);

enum class ElementSaveOutcome {
    Saved,              // every element accepted and the flash write not refused
    Invalid,            // a check failed; nothing was sent (message titled "Error")
    DataExchangeFailed, // the window's data exchange after the unlock failed; no message
    NoReply,            // `step` got no answer: the module went silent ("... Read Failed")
    NotAccepted,        // `step` was answered without "701" ("... Syntex Error")
    FlashRefused,       // the module refused to store the settings ("Flash Write Error")
};

struct ElementSaveResult {
    ElementSaveOutcome outcome = ElementSaveOutcome::Saved;
    ElementWriteStep step = ElementWriteStep::Ip; // the last step run
    std::string message;     // empty when saved or after a failed data exchange
    std::string_view title;  // "Error" for a check, "ERROR" for the module's failures
};

struct ElementSaveHooks {
    // Runs after the unlock (the window takes its controls' values here); false stops the
    // save there.
    std::function<bool()> afterUnlock;
    ProgressFn progress;                             // 0 first, then the steps' values
    std::function<void(ElementWriteStep)> onWritten; // after each accepted element
};

// The checks before anything is sent: the key in use, then values that cannot be stored
// (an SSID of more than 32 characters, a TCP port outside 0..65535).
std::optional<std::string> checkElementSave(const WifiValues& values);

// Checks, unlocks, writes the elements in order and writes the flash. After a failed
// element nothing more is sent, and the flash is not written.
ElementSaveResult saveElementModule(ModuleChannel& channel, const WifiState& lastRead, const WifiValues& values,
                                    const ElementSaveHooks& hooks = {});

// ---- Record modules ----

// Builds the record to send in `record` (a copy of entry 0), field by field; fields not named
// keep their bytes. A key whose box is empty keeps the module's key from `held`; WEP or WPA
// left with no key at all is refused with the key's message. Every kind takes the SSID and
// the WPA key typed (INC modules escaped, the others as typed). Nothing when the record may
// be sent, else the message that stops the save (title "Error"); `record` is then half
// built and must be dropped.
std::optional<std::string> buildSaveRecord(WifiSettings& record, ModuleKind kind, const WifiValues& values,
                                           const HeldKeys& held = {});

enum class RecordSaveOutcome {
    Saved,           // entry 0 holds the record the module answered with
    Invalid,         // a check failed; nothing was sent (`message`, title "Error")
    NothingReceived, // the module did not answer: "Saving Error!!!"
    BadReply,        // the answer's framing is wrong; no message
};

struct RecordSaveResult {
    RecordSaveOutcome outcome = RecordSaveOutcome::Saved;
    std::string message; // Invalid: the check's message; NothingReceived: "Saving Error!!!"
};

// Builds the record on a copy of entry 0; entry 0 takes it only when the checks pass (a
// refused save leaves entry 0 as it was). Sends it and stores the answer in entry 0. The
// keys of QUATECH and other modules are then taken out of entry 0 into `held` (in either
// language), as the module now holds what was sent. Kind from the channel's identification.
RecordSaveResult saveRecordModule(ModuleChannel& channel, WifiSettings& entry0, HeldKeys& held, const WifiValues& values,
                                  const ProgressFn& progress = {});

} // namespace mst::wifi
