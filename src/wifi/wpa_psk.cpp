#include "wifi/wpa_psk.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace mst::wifi {

// Length of the text in a fixed area: up to the first zero byte, at most `area` bytes.
static std::size_t textLength(std::span<const uint8_t> bytes, std::size_t area)
{
    std::size_t n = std::min(bytes.size(), area);
    auto z = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), 0);
    return static_cast<std::size_t>(z - bytes.begin());
}

// libcrypto is set up for this derivation alone, once per process. It does not read the
// machine's OpenSSL configuration: the key is fixed by IEEE 802.11i whatever a local policy
// says (a FIPS policy would even refuse its short salts), and reading the file costs more
// than a script's key is worth. It does not fill the legacy tables of every cipher and digest
// name either: PBKDF2 and SHA-1 are fetched from the default provider by name, and those
// tables were most of libcrypto's start-up. Nothing else in the programs uses libcrypto (the
// RC4 and the CRCs are ours); code that looks algorithms up by their legacy names would have
// to initialise libcrypto itself first.
static void initCrypto()
{
    static const bool kInitialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                                                     OPENSSL_INIT_NO_ADD_ALL_DIGESTS,
                                                 nullptr) == 1;
    (void)kInitialised; // a failed set-up shows as a failed fetch below
}

struct KdfFree {
    void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
    void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};

void DeriveWpaPsk(WpaPsk& result, std::span<const uint8_t> passphrase, std::span<const uint8_t> ssid)
{
    // Own zero-terminated copies, as the fixed areas may be full.
    std::array<uint8_t, 65> pass{};
    std::array<uint8_t, 33> salt{};
    const std::size_t passLen = textLength(passphrase, 64);
    const std::size_t saltLen = textLength(ssid, 32);
    std::copy_n(passphrase.begin(), passLen, pass.begin());
    std::copy_n(ssid.begin(), saltLen, salt.begin());
    initCrypto();
    // PBKDF2 (RFC 8018) with HMAC-SHA1, 4096 iterations. PKCS5 mode: the passphrase and salt
    // lengths of WPA are below SP 800-132's lower bounds, which this mode does not apply.
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_PBKDF2, "provider=default"));
    const std::unique_ptr<EVP_KDF_CTX, KdfFree> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    unsigned int iterations = 4096;
    int pkcs5 = 1;
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, pass.data(), passLen),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), saltLen),
        OSSL_PARAM_construct_uint(OSSL_KDF_PARAM_ITER, &iterations),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    const int ok = ctx ? EVP_KDF_derive(ctx.get(), result.data(), result.size(), params) : 0;
    OPENSSL_cleanse(pass.data(), pass.size());
    // libcrypto fails here only when it cannot allocate or its default provider is missing;
    // there is no sound key to return then.
    if (ok != 1) std::abort();
}

} // namespace mst::wifi
