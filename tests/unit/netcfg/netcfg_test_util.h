/*
 * Builds device records for the codec tests. filledConfig sets the product codes and addresses,
 * fills the byte arrays through pattern and text, and ends with applyProductRules, which derives
 * flags such as hasWifi from the codes already set.
 */
#pragma once
// Records of the configuration-protocol tests, filled by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/protocol_settings.h"
#include "netcfg/device_config.h"
#include "support/programs.h"
#include "support/trace_capture.h"

namespace mst::netcfg::test {

inline ProtocolSettings settings() { return mst::test::protocolSettings(); }
using mst::test::TraceCapture;

template <std::size_t N>
void pattern(std::array<uint8_t, N>& a, uint8_t seed)
{
    // Wraps modulo 256; seed 1 gives 2, 9, 16.
    for (std::size_t i = 0; i < N; ++i) a[i] = static_cast<uint8_t>(seed + i * 7 + 1);
}

template <std::size_t N>
void text(std::array<uint8_t, N>& a, std::string_view t)
{
    // Zeroes whatever the text does not cover. The text must fit in N bytes; one of exactly N
    // leaves no terminating zero.
    a.fill(0);
    std::copy(t.begin(), t.end(), a.begin());
}

// Every field that an element carries holds a distinct non-zero pattern.
inline DeviceConfig filledConfig(uint16_t productCode, uint16_t productCodeExt)
{
    DeviceConfig c;
    c.productCode = productCode;
    c.productCodeExt = productCodeExt;
    c.localIp = 0x0A010107;
    c.subnetMask = 0xFFFFFF00;
    c.gateway = 0x0A010101;
    c.dnsServer = 0x08080808;
    pattern(c.firstText, 1);
    pattern(c.secondText, 2);
    pattern(c.hostText, 3);
    for (std::size_t i = 0; i < 4; ++i) {
        auto& p = c.ports[i];
        p.present = true;
        // The last two words differ, so a test needing them equal copies one over.
        p.serialParams = {0x1000u + static_cast<uint32_t>(i), 0x2000u + static_cast<uint32_t>(i), 0x3000u};
        pattern(p.netSettings, static_cast<uint8_t>(10 + i));
        p.setLocalPort(static_cast<uint16_t>(1470 + i));
        // Must follow pattern(), which overwrites the whole array.
        p.netSettings[12] = 1;
        // Ports 2 and 3 get none, because 35/2 and 35/3 decode into other texts.
        if (i < 2) pattern(p.peerText, static_cast<uint8_t>(20 + i));
    }
    c.options = 0x00200008;
    pattern(c.block33, 4);
    pattern(c.block34, 5);
    pattern(c.text7Index0, 6);
    pattern(c.password, 7);
    pattern(c.block6Index1, 8);
    c.ioPortValue = 502;
    for (std::size_t j = 0; j < 8; ++j) {
        text(c.outputMacros[j], "i0*i1");
        pattern(c.inputNames[j], static_cast<uint8_t>(30 + j));
        pattern(c.outputNames[j], static_cast<uint8_t>(40 + j));
    }
    pattern(c.text35Index2, 9);
    pattern(c.ioOptions, 11);
    pattern(c.block38, 12);
    pattern(c.text35Index3, 13);
    pattern(c.block39, 14);
    pattern(c.block40, 15);
    c.wifiFlags = 0x000A0131;
    text(c.ssid, "lab-net");
    pattern(c.wep40Keys, 16);
    pattern(c.wep104Keys, 17);
    text(c.wpaPassphrase, "secret99");
    pattern(c.wpaPsk, 18);
    // The first 14 bytes stay zero so that encoding a Wi-Fi product puts the default there; byte
    // 14 must survive it.
    c.wifiExtra.fill(0);
    c.wifiExtra[14] = 0xAB;
    c.wifiExtra[15] = 0xCD;
    applyProductRules(c);
    return c;
}

} // namespace mst::netcfg::test
