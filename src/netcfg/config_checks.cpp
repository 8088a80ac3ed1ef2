/*
 * Tests a module's record against the rules for its IP address, local ports, output macros and I/O
 * addresses. The checks only read the record and do not depend on one another, so they can run in
 * any sequence. Each reports through its own return value, and the product codes decide which I/O
 * tests apply.
 */
#include "netcfg/config_checks.h"

#include <string>

namespace mst::netcfg {

bool CheckAddress(const DeviceConfig& c)
{
    const uint32_t ip = c.localIp, mask = c.subnetMask;
    const uint32_t first = ip >> 24;
    if (ip == 0 || first == 127 || first == 255 || first >= 224) return false;
    uint32_t classHost;
    if ((ip & 0x80000000u) == 0) classHost = 0x00FFFFFFu;
    else if ((ip & 0xC0000000u) == 0x80000000u) classHost = 0x0000FFFFu;
    else classHost = 0x000000FFu;
    if ((ip & classHost) == 0 || (ip & classHost) == classHost) return false;
    const uint32_t host = ~mask;
    if ((ip & host) == host || (ip & host) == 0) return false;
    return true;
}

namespace {

// Ports in modes 2 and 4 take no part in the local-port comparisons; ports in mode 3 must
// keep clear of the configuration ports 50005 and 50006.
constexpr uint8_t kUncheckedModeA = 2;
constexpr uint8_t kUncheckedModeB = 4;
constexpr uint8_t kConfigMode = 3;
constexpr uint16_t kTelnetPort = 23;
constexpr uint8_t kSkipModbusCheck = 0x08; // ioOptions byte 0
constexpr uint32_t kWebPortCheck = 1u << 20; // options

} // namespace

PortCheck CheckPorts(const DeviceConfig& c)
{
    uint32_t local[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& p = c.ports[i];
        // A port that takes no part stays 0, which the duplicate test skips.
        if (p.present && p.portMode() != kUncheckedModeA && p.portMode() != kUncheckedModeB) local[i] = p.localPort();
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (local[i] != 0 && local[i] == local[j]) return PortCheck::Duplicate;
    for (auto p : local)
        if (p == kTelnetPort) return PortCheck::Telnet;
    const bool ioProduct = isPortCheckedIoProduct(c.productCode, c.productCodeExt);
    if (ioProduct && (c.ioOptions[0] & kSkipModbusCheck) == 0)
        for (auto p : local)
            if (p == c.modbusPort()) return PortCheck::Modbus;
    if (ioProduct && (c.options & kWebPortCheck) != 0)
        for (auto p : local)
            if (p == c.webPort()) return PortCheck::Web;
    // 50005 is looked for on all four ports before 50006: with port 0 on 50006 and port 1 on 50005
    // the result is Config50005.
    for (const auto& p : c.ports)
        if (p.present && p.portMode() == kConfigMode && p.localPort() == 50005) return PortCheck::Config50005;
    for (const auto& p : c.ports)
        if (p.present && p.portMode() == kConfigMode && p.localPort() == 50006) return PortCheck::Config50006;
    return PortCheck::Ok;
}

bool macroValid(ByteView macro)
{
    std::string s;
    for (uint8_t b : macro)
        if (b != ' ' && b != 0) s += static_cast<char>(b);
    if (s.empty()) return true;
    auto isDigit = [](char c) { return c >= '0' && c <= '7'; };
    auto isInput = [](char c) { return c == 'i' || c == 'I'; };
    int open = 0, close = 0;
    const std::size_t n = s.size();
    for (std::size_t p = 0; p < n; ++p) {
        const char c = s[p];
        // At either end a character stands in as its own neighbour: a leading digit fails for want
        // of an i before it, a leading ( passes, and a trailing i fails for want of a digit.
        const char prev = p == 0 ? c : s[p - 1];
        const char next = p + 1 == n ? c : s[p + 1];
        const bool last = p + 1 == n;
        // Inputs are i0 to i7, one digit each: i12 fails at the 2, whose predecessor is not an i.
        if (isInput(c)) {
            if (!isDigit(next)) return false;
        } else if (isDigit(c)) {
            if (!isInput(prev)) return false;
        } else if (c == '(') {
            if (prev != '+' && prev != '*' && prev != '/' && prev != '(') return false;
            ++open;
        } else if (c == ')') {
            if (!isDigit(prev)) return false;
            ++close;
        } else if (c == '+' || c == '*') {
            if (!(isDigit(prev) || prev == ')') || last) return false;
        } else if (c == '/') {
            if (p >= 2 && prev != '+' && prev != '*' && prev != '(') return false;
            if (last || !(next == '(' || isInput(next))) return false;
        } else {
            return false;
        }
    }
    return open == close;
}

int CheckMacros(const DeviceConfig& c)
{
    for (std::size_t j = 0; j < c.outputMacros.size(); ++j)
        if (!macroValid(c.outputMacros[j])) return static_cast<int>(j + 1);
    return kMacrosValid;
}

bool checkIoAddresses(const DeviceConfig& c)
{
    int f;
    if (hasEightIo(c.productCode, c.productCodeExt)) f = 8;
    else if (hasFourIo(c.productCode, c.productCodeExt)) f = 4;
    else return true;
    const int a = c.ioAddressA(), b = c.ioAddressB();
    // With f = 8 and a = 100, b from 93 to 107 is refused while 92 and 108 pass.
    return !(a - f < b && b < a + f);
}

} // namespace mst::netcfg
