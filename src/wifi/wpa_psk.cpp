#include "wifi/wpa_psk.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>

namespace mst::wifi {

// Length of the text in a fixed area: up to the first zero byte, at most `area` bytes.
static std::size_t textLength(std::span<const uint8_t> bytes, std::size_t area)
{
    std::size_t n = std::min(bytes.size(), area);
    auto z = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), 0);
    return static_cast<std::size_t>(z - bytes.begin());
}

void DeriveWpaPsk(WpaPsk& result, std::span<const uint8_t> passphrase, std::span<const uint8_t> ssid)
{
    // Own zero-terminated copies, as the fixed areas may be full.
    std::array<uint8_t, 65> pass{};
    std::array<uint8_t, 33> salt{};
    const std::size_t passLen = textLength(passphrase, 64);
    const std::size_t saltLen = textLength(ssid, 32);
    std::copy_n(passphrase.begin(), passLen, pass.begin());
    std::copy_n(ssid.begin(), saltLen, salt.begin());
    int ok = PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(pass.data()), static_cast<int>(passLen),
                                    salt.data(), static_cast<int>(saltLen), 4096,
                                    static_cast<int>(result.size()), result.data());
    OPENSSL_cleanse(pass.data(), pass.size());
    // libcrypto fails only when it cannot allocate; there is no sound key to return then.
    if (ok != 1) std::abort();
}

} // namespace mst::wifi
