#pragma once
// The IEEE 802.11i passphrase-to-PSK mapping of WPA/WPA2 Personal: PBKDF2 (RFC 2898) with
// HMAC-SHA1, the SSID as salt, 4096 iterations, 32 bytes of key.
#include <array>
#include <cstdint>
#include <span>

namespace mst::wifi {

using WpaPsk = std::array<uint8_t, 32>;

// `passphrase` is read as a fixed 64-byte area and `ssid` as a fixed 32-byte area: each is
// used up to its first zero byte, never beyond its area. Shorter spans are read as if
// zero-filled to their area.
void DeriveWpaPsk(WpaPsk& result, std::span<const uint8_t> passphrase, std::span<const uint8_t> ssid);

} // namespace mst::wifi
