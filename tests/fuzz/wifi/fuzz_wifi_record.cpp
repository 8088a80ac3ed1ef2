// Any 1013 bytes as a settings record: every reader must cope, and every writer must stay
// inside its field, leaving the bytes no field covers as they were.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wifi/wifi_settings.h"

using namespace mst;
using namespace mst::wifi;

// Turns the input into one settings record, cut or padded with blanks to kSize, and keeps a copy
// of its bytes. It calls the readers on the raw record first, then the writers with texts and
// numbers taken from the input, and at the end compares three uncovered ranges with the copy. Each
// broken rule ends in std::abort, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes bytes(data, data + std::min<std::size_t>(size, WifiSettings::kSize));
    bytes.resize(WifiSettings::kSize, ' ');
    WifiSettings s = *WifiSettings::fromBytes(bytes);
    const auto before = s.bytes();

    // Readers.
    (void)s.version(), (void)s.macAddress(), (void)s.macText(), (void)s.ssid(), (void)s.lpdQueue();
    (void)s.eapId(), (void)s.caCert(), (void)s.clientCert(), (void)s.privateKey(), (void)s.wpaKey();
    (void)s.eapPassword(), (void)s.ip(), (void)s.subnet(), (void)s.gateway(), (void)s.dns();
    (void)s.channel(), (void)s.useKey(), (void)s.tcpPort(), (void)s.fastServers(), (void)s.channel5g();
    (void)s.extendedFieldsPresent();
    for (int k = 0; k <= 5; ++k) (void)s.key(k);
    if (s.useKey() < 1 || s.useKey() > 4) std::abort();

    // Writers with texts taken from the input (any length, any bytes).
    const std::string t(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 80));
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, t.size() / 2, t.size()}) {
        const std::string v = t.substr(0, n);
        // A setter may refuse a text; only an accepted one must read back unchanged. Texts with
        // CR, LF or NUL are exempt. The explicit length 3 keeps the NUL in the search set, which a
        // plain literal would drop.
        if (s.setSsid(v) && s.ssid() != v && v.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) std::abort();
        if (s.setLpdQueue(v) && s.lpdQueue() != v && v.find_first_of(std::string("\r\n\0", 3)) == std::string::npos)
            std::abort();
        if (s.setWpaKey(v) && s.wpaKey() != v) std::abort();
        s.setEapId(v);
        s.setEapPassword(v);
        s.setCaCert(v);
        s.setClientCert(v);
        s.setPrivateKey(v);
        s.setKey(static_cast<int>(n % 6), v);
        s.setSsid(escapeForInc(v));
    }
    // The first byte gives -5000 for 0 and 250000 for 255, so numbers on both sides of the 16-bit
    // port range are tried.
    const long n = size ? static_cast<long>(data[0]) * 1000 - 5000 : 0;
    if (s.setTcpPort(n) && *s.tcpPort() != n) std::abort();
    s.setChannel(static_cast<int>(n % 200));
    s.setChannel5g(static_cast<int>(n % 2000), n % 2 ? WifiSettings::Align::Left : WifiSettings::Align::Right);
    s.setFastServers(static_cast<int>(n));
    s.blankFastFields();
    s.setUseKey(static_cast<int>(n % 7));
    s.setCountry(t.substr(0, 2));

    for (auto [from, to] : {std::pair{261, 285}, {287, 301}, {676, 1012}})
        for (int i = from; i <= to; ++i)
            if (s.bytes()[static_cast<std::size_t>(i)] != before[static_cast<std::size_t>(i)]) std::abort();
    return 0;
}
