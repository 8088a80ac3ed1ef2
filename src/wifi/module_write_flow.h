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
#include "wifi/module_channel.h"
#include "wifi/module_frames.h"
#include "wifi/module_read_flow.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_validation.h"

namespace mst::wifi {

// ---- Element modules ----

// What the window shows when "Save Wi-Fi Information" is pressed for an element module.
struct ElementSaveValues {
    Ipv4 ip{}, subnet{}, gateway{}, dns{};
    std::string ssid;
    int modeIndex = 0;
    int channelIndex = 0; // list index: channel - 1
    int encryptionIndex = 0;
    int keyIndex = 0; // "Using KEY ID"
    int authIndex = 0;
    int wpaAuthIndex = 0; // "None Use", "WPA-PSK", "WPA2-PSK"
    int wpaEncIndex = 0;  // "None Use", "TKIP", "AES", "TKIP+AES"
    std::string keyInUse; // the box of the key in use
    KeyFormat keyFormat = KeyFormat::Hex;
    std::string wpaKey;
    long tcpPort = 0;
    bool dhcp = false;
};

// WPA mode written to 9/0: 2 for WPA-PSK and 4 for WPA2-PSK with the "WPA" encryption,
// 0 otherwise.
int elementWpaMode(const ElementSaveValues& values);
// The four data bytes of element 9/0.
std::array<uint8_t, 4> wlanOptionsData(const ElementSaveValues& values);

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
Bytes elementForStep(ElementWriteStep step, const WifiState& lastRead, const ElementSaveValues& values);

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
std::optional<std::string> checkElementSave(const ElementSaveValues& values);

// Checks, unlocks, writes the elements in order and writes the flash. After a failed
// element nothing more is sent, and the flash is not written.
ElementSaveResult saveElementModule(ModuleChannel& channel, const WifiState& lastRead, const ElementSaveValues& values,
                                    const ElementSaveHooks& hooks = {});

// ---- Record modules ----

struct EnterpriseValues {
    std::string eapId, eapPassword, caCert, clientCert, privateKey;
};

// What the window shows when "Save Wi-Fi Information" is pressed for a record module.
struct RecordSaveValues {
    std::string macText; // the MAC box, "AA:BB:CC:DD:EE:FF"
    std::string ssid;
    bool dhcp = false;
    Ipv4 ip{}, subnet{}, gateway{}, dns{};
    int modeIndex = 0;
    int channelIndex = 0;     // 2.4 GHz list index: channel - 1
    bool using80211a = false; // "Using 802.11a 5GHz" checked
    int filledChannel = 0;    // the channel as the last fill stored it
    int encryptionIndex = 0;
    int authIndex = 0;
    int keyIndex = 0;
    std::string keyInUse;
    KeyFormat keyFormat = KeyFormat::Hex;
    int wpaAuthIndex = 0;
    int wpaEncIndex = 0;
    std::string wpaKey;
    long tcpPort = 0;
    bool extendedFieldsPresent = false;
    bool lpdEnable = false;
    std::string lpdQueue;
    std::string channelText; // the channel box as shown (a 2.4 or 5 GHz channel number)
    EnterpriseValues enterprise;
    int bandIndex = 0;
    std::string countryCode;      // INC, 5 GHz: the selected country
    int countryChannel = 0;       // INC, 5 GHz: the country-channel box
    int capabilityLevel = 0;      // INC: FEATURELEVEL as filled
};

// Builds the record to send in `entry0`, field by field; fields not named keep their bytes.
// Nothing when it may be sent, else the message that stops the save (title "Error"); the
// fields before the failing check are already in entry 0 then.
std::optional<std::string> buildSaveRecord(WifiSettings& entry0, ModuleKind kind, const RecordSaveValues& values);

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

// Builds entry 0, sends it and stores the answer in entry 0 (the keys of QUATECH and
// other modules cleared, in either language). Kind from the channel's identification.
RecordSaveResult saveRecordModule(ModuleChannel& channel, WifiSettings& entry0, const RecordSaveValues& values,
                                  const ProgressFn& progress = {});

} // namespace mst::wifi
