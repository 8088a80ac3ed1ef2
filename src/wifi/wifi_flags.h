#pragma once
// The Wi-Fi flags word: the four data bytes of element 9/0 (an element module through the
// printer, a network module's record alike), little-endian. Named fields in place of bit
// arithmetic at each use; bits without a name travel back to the module as they came.
//
//   bits 0-3   mode        Wi-Fi Mode index (0 adhoc, 1 infrastructure)
//   bits 4-7   channel     2.4 GHz channel number 1..14 (0 when never set)
//   bits 8-9   wepKind     0 none, 1 WEP 40-bit, 2 WEP 104-bit (3 is read as none)
//   bits 10-11 keyIndex    WEP key in use, 0..3
//   bits 14-15 authIndex   Wi-Fi Authentication index
//   bits 16-18 wpaMode     0 none, 2 WPA-PSK (bit 17), 4 WPA2-PSK (bit 18)
//   bits 19-20 wpaCipher   0 none, 1 TKIP, 2 AES, 3 TKIP+AES
#include <array>
#include <cstdint>

#include "core/bytes.h"

namespace mst::wifi {

struct WifiFlags {
    int mode = 0;
    int channel = 0;
    int wepKind = 0; // the raw two bits; see wep() for the encryption they stand for
    int keyIndex = 0;
    int authIndex = 0;
    int wpaMode = 0;
    int wpaCipher = 0;
    uint32_t unnamed = 0; // bits 12-13 and 21-31 as received

    static WifiFlags unpack(uint32_t word);
    uint32_t pack() const;

    // Element 9/0's data: up to four bytes, little-endian; missing bytes count as zero.
    static WifiFlags fromElementData(ByteView data);
    std::array<uint8_t, 4> elementData() const;

    // The WEP encryption the bits hold: 1 WEP64, 2 WEP128, 0 for anything else.
    int wep() const { return wepKind == 1 || wepKind == 2 ? wepKind : 0; }
    // WPA Authentication selection 0 none, 1 WPA-PSK, 2 WPA2-PSK for the WPA mode, and back.
    int wpaAuthSelection() const { return wpaMode >> 1 & 3; }
    static int wpaModeOf(int wpaAuthSelection) { return (wpaAuthSelection & 3) << 1; }

    bool operator==(const WifiFlags&) const = default;
};

} // namespace mst::wifi
