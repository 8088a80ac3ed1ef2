#include "netcfg/device_config.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/trace.h"
#include "netcfg/config_element.h"
#include "wifi/wpa_psk.h"

namespace mst::netcfg {

void ApplyProductRules(DeviceConfig& c)
{
    const uint16_t p = c.productCode, x = c.productCodeExt;
    if (p == 0x10 || x == 0x20 || x == 0x21) {
        c.inputCount = c.outputCount = 8;
        c.hasIo = true;
    } else if (p == 0x22 || x == 0x22) {
        c.inputCount = c.outputCount = 4;
        c.hasIo = true;
    } else if (p == 0x13) {
        c.hasElement38 = true;
        c.hasIo = false;
    } else if (p == 0x15 || x == 0x27 || x == 0x28) {
        c.hasWifi = true;
    } else {
        c.hasIo = c.hasElement38 = c.hasWifi = false;
    }
}

void ApplyModelRules(DeviceConfig& c, uint8_t m, uint8_t v1, uint8_t v2, uint8_t v3)
{
    auto in = [m](std::initializer_list<uint8_t> set) { return std::find(set.begin(), set.end(), m) != set.end(); };
    if (in({0x10, 0x20, 0x21, 0x22}) && c.ioPortValue == 0) c.ioPortValue = 80;

    auto optionBits = [&](bool newer) {
        if (newer) c.options |= 0x02000000u;
        else c.options &= 0xFDF3FFFFu;
    };
    if (in({0x11, 0x12, 0x23, 0x24, 0x25})) optionBits(v1 >= 1 && v2 >= 2);
    if (in({0x14, 0x26})) optionBits(v1 >= 1 && v2 >= 3);

    auto serialBit = [&](std::size_t port, bool set) {
        auto& w = c.ports[port].serialParams[0];
        w = set ? (w | 0x40000u) : (w & ~0x40000u);
    };
    if (in({0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25})) {
        bool set = v1 >= 1 && (v2 > 2 || (v2 == 2 && v3 >= 4));
        serialBit(0, set);
        serialBit(1, set);
    }
    if (in({0x14, 0x26})) serialBit(0, v1 >= 1 && (v2 > 4 || (v2 == 4 && v3 >= 1)));
}

namespace {

void be32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
uint32_t readBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void le32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t readLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void addU16(Bytes& s, uint8_t t, uint8_t i, uint16_t v)
{
    uint8_t d[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    AppendElement(s, t, i, d);
}
void addU32(Bytes& s, uint8_t t, uint8_t i, uint32_t v)
{
    uint8_t d[4];
    le32(d, v);
    AppendElement(s, t, i, d);
}
void addAddr(Bytes& s, uint8_t t, uint8_t i, uint32_t v)
{
    uint8_t d[4];
    be32(d, v);
    AppendElement(s, t, i, d);
}

} // namespace

Bytes EncodeElements(const DeviceConfig& record, const ProtocolSettings& settings)
{
    DeviceConfig c = record;
    Bytes s;
    s.reserve(2400);
    if ((c.productCode == 0x12 || c.productCodeExt == 0x23) &&
        c.ports[0].serialParams[1] == c.ports[0].serialParams[2])
        c.ports[1].serialParams[2] = 0;
    if (c.productCode == 0x15 || c.productCodeExt == 0x27 || c.productCodeExt == 0x28) {
        // The passphrase is the 32-byte field up to its first zero byte.
        std::array<uint8_t, 64> pass{};
        std::copy(c.wpaPassphrase.begin(), c.wpaPassphrase.end(), pass.begin());
        wifi::WpaPsk psk{};
        wifi::DeriveWpaPsk(psk, pass, c.ssid);
        std::copy(psk.begin(), psk.end(), c.wpaPsk.begin());
        OPENSSL_cleanse(pass.data(), pass.size());
        OPENSSL_cleanse(psk.data(), psk.size());
        if (std::all_of(c.wifiExtra.begin(), c.wifiExtra.begin() + 14, [](uint8_t b) { return b == 0; }))
            std::memcpy(c.wifiExtra.data(), settings.wifiExtraDefault.data(), 14);
    }
    addU16(s, 2, 1, c.productCodeExt);
    addU16(s, 2, 0, c.productCode);
    addAddr(s, 3, 0, c.localIp);
    addAddr(s, 3, 1, c.subnetMask);
    addAddr(s, 3, 2, c.gateway);
    addAddr(s, 3, 3, c.dnsServer);
    for (uint8_t i = 0; i < 4; ++i) {
        const auto& p = c.ports[i];
        if (!p.present) continue;
        uint8_t sp[12];
        for (int w = 0; w < 3; ++w) le32(sp + 4 * w, p.serialParams[static_cast<std::size_t>(w)]);
        AppendElement(s, 16, i, sp);
        AppendElement(s, 32, i, p.netSettings);
        AppendElement(s, 35, i, p.peerText);
    }
    addU32(s, 5, 0, c.options);
    AppendElement(s, 7, 0, c.text7_0);
    AppendElement(s, 33, 0, c.block33);
    AppendElement(s, 34, 0, c.block34);
    AppendElement(s, 8, 0, c.firstText);
    AppendElement(s, 8, 1, c.secondText);
    switch (c.options & 0xE00000u) {
    case 0x000000: case 0x200000: AppendElement(s, 35, 128, c.hostText); break;
    case 0x400000: case 0x600000: AppendElement(s, 35, 129, c.hostText); break;
    default: break;
    }
    AppendElement(s, 6, 0, c.password);
    AppendElement(s, 6, 1, c.block6_1);
    if (c.hasIo) {
        addU16(s, 64, 0, c.ioPortValue);
        for (uint8_t j = 0; j < std::min<uint8_t>(c.outputCount, 8); ++j) AppendElement(s, 36, j, c.outputMacros[j]);
        AppendElement(s, 37, 0, c.ioOptions);
        AppendElement(s, 35, 2, c.text35_2);
        for (uint8_t k = 0; k < std::min<uint8_t>(c.inputCount, 8); ++k)
            AppendElement(s, 7, static_cast<uint8_t>(k + 1), c.inputNames[k]);
        for (uint8_t m = 0; m < std::min<uint8_t>(c.outputCount, 8); ++m)
            AppendElement(s, 7, static_cast<uint8_t>(m + 9), c.outputNames[m]);
    }
    if (c.hasElement38) {
        AppendElement(s, 38, 0, c.block38);
        AppendElement(s, 35, 3, c.text35_3);
    }
    AppendElement(s, 39, 0, c.block39);
    AppendElement(s, 40, 0, c.block40);
    if (c.hasWifi) {
        addU32(s, 9, 0, c.wifiFlags);
        AppendElement(s, 9, 1, c.ssid);
        AppendElement(s, 9, 2, c.wep40Keys);
        AppendElement(s, 9, 3, c.wep104Keys);
        AppendElement(s, 9, 4, c.wpaPassphrase);
        AppendElement(s, 9, 5, c.wpaPsk);
        AppendElement(s, 9, 6, c.wifiExtra);
    }
    if (s.size() % 256 == 0) AppendElement(s, 0, 0, {});
    // The copy held the keys, the passphrase and the password.
    static_assert(std::is_trivially_copyable_v<DeviceConfig>);
    OPENSSL_cleanse(&c, sizeof c);
    return s;
}

const char* DecodeStatusText(DecodeStatus s)
{
    switch (s) {
    case DecodeStatus::Ok: return "ok";
    case DecodeStatus::Truncated: return "an element runs past the end of the stream";
    case DecodeStatus::BadLength: return "an element has an impossible length";
    case DecodeStatus::BadCrc: return "an element's CRC is wrong";
    }
    return "?";
}

DecodeStatus DecodeElements(ByteView stream, DeviceConfig& c)
{
    ElementWalker walker(stream);
    ElementView e;
    for (;;) {
        switch (walker.next(e)) {
        case ElementWalker::Step::End: return DecodeStatus::Ok;
        case ElementWalker::Step::Truncated: trace::line("What ENV???"); return DecodeStatus::Truncated;
        case ElementWalker::Step::BadLength: trace::line("What ENV???"); return DecodeStatus::BadLength;
        case ElementWalker::Step::BadCrc: trace::line("CRC fail..."); return DecodeStatus::BadCrc;
        case ElementWalker::Step::Element: break;
        }
        // Every field takes its fixed width from a zeroed area, so a short element leaves
        // the rest of the field zero.
        std::array<uint8_t, ElementDataArea> area{};
        std::copy(e.body.begin(), e.body.end(), area.begin());
        const uint8_t* d = area.data();
        auto take = [d](auto& field) { std::memcpy(field.data(), d, sizeof(field)); };
        const uint8_t idx = e.index;
        switch (e.type) {
        case 1:
            std::memcpy(c.mac.data(), d, 6);
            std::memcpy(c.element1Tail.data(), d + 6, 6);
            break;
        case 2:
            if (idx == 0) c.productCode = readLe16(area, 0);
            else if (idx == 1) c.productCodeExt = readLe16(area, 0);
            else break;
            ApplyProductRules(c);
            break;
        case 3:
            if (idx == 0) c.localIp = readBe32(d);
            else if (idx == 1) c.subnetMask = readBe32(d);
            else if (idx == 2) c.gateway = readBe32(d);
            else if (idx == 3) c.dnsServer = readBe32(d);
            break;
        case 5: c.options = readLe32(d); break;
        case 6:
            if (idx == 0) take(c.password);
            else if (idx == 1) take(c.block6_1);
            break;
        case 7:
            if (idx == 0) take(c.text7_0);
            else if (idx >= 1 && idx <= 8) take(c.inputNames[idx - 1]);
            else if (idx >= 9 && idx <= 16) take(c.outputNames[idx - 9]);
            break;
        case 8:
            if (idx == 0) take(c.firstText);
            else if (idx == 1) take(c.secondText);
            break;
        case 9:
            switch (idx) {
            case 0: c.wifiFlags = readLe32(d); break;
            case 1: take(c.ssid); break;
            case 2: take(c.wep40Keys); break;
            case 3: take(c.wep104Keys); break;
            case 4: take(c.wpaPassphrase); break;
            case 5: take(c.wpaPsk); break;
            case 6: take(c.wifiExtra); break;
            default: break;
            }
            break;
        case 16:
            if (idx < 4) {
                for (int w = 0; w < 3; ++w) c.ports[idx].serialParams[static_cast<std::size_t>(w)] = readLe32(d + 4 * w);
                c.ports[idx].present = true;
            }
            break;
        case 32:
            if (idx < 4) {
                take(c.ports[idx].netSettings);
                c.ports[idx].present = true;
            }
            break;
        case 33: take(c.block33); break;
        case 34: take(c.block34); break;
        case 35:
            if (idx == 0 || idx == 1) take(c.ports[idx].peerText);
            else if (idx == 2) take(c.text35_2);
            else if (idx == 3) take(c.text35_3);
            else if (idx == 128 || idx == 129) take(c.hostText);
            break;
        case 36:
            if (idx < 8) take(c.outputMacros[idx]);
            break;
        case 37: take(c.ioOptions); break;
        case 38: take(c.block38); break;
        case 39: take(c.block39); break;
        case 40: take(c.block40); break;
        case 64: c.ioPortValue = readLe16(area, 0); break;
        default: break; // 0, 4, 10-15, 17-31, 41-63 and above 64 carry nothing we keep
        }
    }
}

} // namespace mst::netcfg
