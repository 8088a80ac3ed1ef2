// Checks a record must pass before a write.
#include <gtest/gtest.h>

#include <functional>

#include "netcfg/config_checks.h"
#include "netcfg_test_util.h"

using namespace mst;
using namespace mst::netcfg;
using namespace mst::netcfg::test;

namespace {

// Octets go in from the top byte down: ip(10, 1, 1, 7) is 0x0A010107. Each is cast before the
// shift, since 192 << 24 does not fit a signed 32-bit int.
uint32_t ip(int a, int b, int c, int d) { return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d); }

TEST(CheckAddress, Table)
{
    struct Case {
        uint32_t ip, mask;
        bool valid;
    };
    const uint32_t m24 = ip(255, 255, 255, 0);
    const Case cases[] = {
        {ip(10, 1, 1, 7), m24, true},
        {ip(172, 16, 5, 9), ip(255, 255, 0, 0), true},
        {ip(192, 168, 1, 20), m24, true},
        {ip(10, 0, 0, 0), m24, false},
        {ip(10, 0, 0, 0), 0, false},
        {ip(10, 255, 255, 255), m24, false},
        {ip(10, 255, 255, 255), ip(255, 0, 0, 0), false},
        {ip(10, 1, 1, 255), m24, false},
        {ip(10, 1, 1, 0), m24, false},
        {ip(127, 0, 0, 1), ip(255, 0, 0, 0), false},
        {ip(224, 0, 0, 1), m24, false},
        {ip(223, 1, 1, 1), m24, true},
        {ip(255, 1, 1, 1), m24, false},
        {0, m24, false},
        {ip(172, 16, 0, 0), m24, false},      // class B network address
        {ip(192, 168, 1, 255), 0, false},     // class C broadcast
        {ip(10, 1, 1, 7), 0xFFFFFFFF, false}, // no host bits at all
    };
    for (const auto& c : cases) {
        DeviceConfig d;
        d.localIp = c.ip;
        d.subnetMask = c.mask;
        EXPECT_EQ(CheckAddress(d), c.valid) << std::hex << c.ip << "/" << c.mask;
    }
}

TEST(CheckPorts, EachCode)
{
    // Gives each row a record that passes: ports 0 and 1 present on 1470 and 1471, both in mode 1,
    // so a row's result comes from its own change.
    auto base = [](uint16_t code) {
        DeviceConfig d;
        d.productCode = code;
        for (std::size_t i = 0; i < 2; ++i) {
            d.ports[i].present = true;
            d.ports[i].setLocalPort(static_cast<uint16_t>(1470 + i));
            d.ports[i].netSettings[12] = 1;
        }
        writeLe16(d.ioOptions, 8, 502); // Modbus/TCP port
        writeLe16(d.block40, 0, 80);    // web port
        return d;
    };
    struct Case {
        const char* what;
        std::function<void(DeviceConfig&)> change;
        uint16_t code;
        int result;
    };
    // A port's mode, netSettings[12], decides which checks it meets: 50006 is refused in mode 3
    // and passes in mode 1. Modbus is checked on I/O products unless bit 3 of ioOptions[0] is set,
    // the web port when options bit 20 is set. The duplicate check comes before telnet: two ports
    // both on 23 give -100, not -101.
    const Case cases[] = {
        {"distinct ports", [](DeviceConfig&) {}, 0x10, 0},
        {"duplicate", [](DeviceConfig& d) { d.ports[1].setLocalPort(1470); }, 0x01, -100},
        {"duplicate zero is fine", [](DeviceConfig& d) { d.ports[0].setLocalPort(0); d.ports[1].setLocalPort(0); }, 0x01, 0},
        {"duplicate in mode 2 ignored", [](DeviceConfig& d) { d.ports[1].setLocalPort(1470); d.ports[1].netSettings[12] = 2; }, 0x01, 0},
        {"duplicate on absent port ignored", [](DeviceConfig& d) { d.ports[2].setLocalPort(1470); }, 0x01, 0},
        {"telnet", [](DeviceConfig& d) { d.ports[1].setLocalPort(23); }, 0x01, -101},
        {"telnet in mode 4 ignored", [](DeviceConfig& d) { d.ports[1].setLocalPort(23); d.ports[1].netSettings[12] = 4; }, 0x01, 0},
        {"modbus", [](DeviceConfig& d) { d.ports[0].setLocalPort(502); }, 0x10, -102},
        {"modbus check skipped", [](DeviceConfig& d) { d.ports[0].setLocalPort(502); d.ioOptions[0] = 0x08; }, 0x10, 0},
        {"modbus on non-I/O product", [](DeviceConfig& d) { d.ports[0].setLocalPort(502); }, 0x01, 0},
        {"web", [](DeviceConfig& d) { d.ports[0].setLocalPort(80); d.options = 1u << 20; }, 0x10, -103},
        {"web check off", [](DeviceConfig& d) { d.ports[0].setLocalPort(80); }, 0x10, 0},
        {"50005 in mode 3", [](DeviceConfig& d) { d.ports[1].setLocalPort(50005); d.ports[1].netSettings[12] = 3; }, 0x01, -104},
        {"50006 in mode 3", [](DeviceConfig& d) { d.ports[0].setLocalPort(50006); d.ports[0].netSettings[12] = 3; }, 0x01, -105},
        {"50006 in mode 1", [](DeviceConfig& d) { d.ports[0].setLocalPort(50006); }, 0x01, 0},
        {"first code wins", [](DeviceConfig& d) { d.ports[0].setLocalPort(23); d.ports[1].setLocalPort(23); }, 0x01, -100},
    };
    for (const auto& c : cases) {
        DeviceConfig d = base(c.code);
        c.change(d);
        EXPECT_EQ(static_cast<int>(CheckPorts(d)), c.result) << c.what << ": the code the window reports";
    }
}

TEST(CheckMacros, AcceptedAndRejected)
{
    struct Case {
        std::string macro;
        bool valid;
    };
    const Case cases[] = {
        {"i0*i1", true},       {"/i2+(i3*i4)", true}, {std::string(32, ' '), true}, {"", true},
        {"I7 + i0", true},     {"(i1+i2)*i3", true},  {"i1*/i2", true},
        {"i8", false},         {"i0+", false},        {"((i1))", false},            {"(i1", false},
        {"0", false},          {"i", false},          {"i1x", false},               {"+i1", false},
        {"i1+i2/", false},     {"i1+i2/i3", false},   {"i1*)", false},
    };
    for (const auto& c : cases) {
        std::array<uint8_t, 32> m{};
        text(m, c.macro);
        EXPECT_EQ(macroValid(m), c.valid) << '"' << c.macro << '"';
    }
    DeviceConfig d;
    EXPECT_EQ(CheckMacros(d), kMacrosValid);
    text(d.outputMacros[4], "i9");
    text(d.outputMacros[6], "(");
    // The result is the one-based number of the first bad macro: index 4 gives 5, and the bad one
    // at index 6 is not reported.
    EXPECT_EQ(CheckMacros(d), 5);
}

TEST(checkIoAddresses, DistanceByProduct)
{
    struct Case {
        uint16_t code, ext;
        uint16_t a, b;
        bool ok;
    };
    // The two addresses must lie at least one block apart in either direction: 8 for the
    // eight-point products, so 108 and 92 pass against 100 while 107 and 93 fail, and 4 for the
    // four-point ones. Code 0x13 has no I/O, so equal addresses pass.
    const Case cases[] = {
        {0x10, 0, 100, 108, true}, {0x10, 0, 100, 107, false}, {0x10, 0, 100, 92, true},
        {0x10, 0, 100, 93, false}, {0, 0x21, 100, 100, false}, {0x22, 0, 100, 104, true},
        {0, 0x22, 100, 103, false}, {0x13, 0, 100, 100, true},
    };
    for (const auto& c : cases) {
        DeviceConfig d;
        d.productCode = c.code;
        d.productCodeExt = c.ext;
        writeLe16(d.ioOptions, 12, c.a);
        writeLe16(d.ioOptions, 14, c.b);
        EXPECT_EQ(checkIoAddresses(d), c.ok) << c.code << "/" << c.ext << " " << c.a << "," << c.b;
    }
}

} // namespace
