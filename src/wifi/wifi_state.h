#pragma once
// What an element module's settings read gives (WifiState), decoded from the elements'
// data; also what the filling step takes from a record. Pure functions, no I/O: the
// reading itself is module/module_read_flow.h.
#include <array>
#include <cstdint>
#include <string>

#include "core/bytes.h"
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

// Stores what `position` uses from a decoded element (header and data; for Information the
// "c 0" block itself) into `state`; false when the element is too short for it.
bool applyElementData(SettingPosition position, ByteView element, WifiState& state);

// The keys of QUATECH and other modules are write-only: a read in the English user
// interface, and every save, clears them from the record shown.
bool keysAreWriteOnly(ModuleKind kind);
void clearKeys(WifiSettings& record); // KEY1..KEY4 and WPAKEY to zero bytes

// The keys a record module holds that the window does not show: kept aside, so that a save
// writes them back wherever the operator typed no key of his own (a hidden key is not a key
// the operator meant to delete). Wiped when destroyed.
struct HeldKeys {
    std::array<std::string, 4> wep; // KEY1..KEY4 as the record holds them (hexadecimal text)
    std::string wpa;                // WPAKEY

    HeldKeys() = default;
    HeldKeys(const HeldKeys&) = default;
    HeldKeys& operator=(const HeldKeys&) = default;
    HeldKeys(HeldKeys&&) = default;
    HeldKeys& operator=(HeldKeys&&) = default;
    ~HeldKeys();
};
// Moves KEY1..KEY4 and WPAKEY out of `record`, which is left with zero bytes there.
HeldKeys takeKeys(WifiSettings& record);

} // namespace mst::wifi
