// The element codec of DeviceConfig: which elements a record is written as, in which order
// and byte order, where received elements go, and the product and model rules. Expected
// streams and values are worked out by hand from the protocol's element list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wifi/config_element.h"
#include "wifi/crc16.h"
#include "netcfg/device_config.h"
#include "netcfg_test_util.h"

using namespace mst;
using namespace mst::netcfg;
using namespace mst::netcfg::test;

namespace {

// "type/index:data length" of every element of a stream, in order.
std::vector<std::string> elementsOf(ByteView stream)
{
    std::vector<std::string> out;
    ElementWalker walker(stream);
    ElementView e;
    while (walker.next(e) == ElementWalker::Step::Element) {
        const std::size_t padded = e.body.size();
        out.push_back(std::to_string(e.type) + "/" + std::to_string(e.index) + ":" + std::to_string(padded));
    }
    return out;
}

// The data (with pad) of the first element of this type and index, in hexadecimal.
std::string dataOf(ByteView stream, uint8_t type, uint8_t index)
{
    ElementWalker walker(stream);
    ElementView e;
    while (walker.next(e) == ElementWalker::Step::Element)
        if (e.type == type && e.index == index) return toHex(e.body);
    return "(none)";
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The element lists below give each element's data area with its pad: n data bytes take
// n + pad bytes (pad 2, 1, 0, 3 for n mod 4 = 0, 1, 2, 3).
const std::vector<std::string> kHead = {"2/1:2", "2/0:2", "3/0:6", "3/1:6", "3/2:6", "3/3:6"};
const std::vector<std::string> kMiddle = {"5/0:6", "7/0:66", "33/0:6", "34/0:10", "8/0:50", "8/1:50"};
const std::vector<std::string> kPasswords = {"6/0:10", "6/1:10"};
const std::vector<std::string> kTail = {"39/0:14", "40/0:10"};

} // namespace

TEST(DeviceConfigCodec, ElementsAndTheirOrderPerProduct)
{
    struct Case {
        const char* what;
        uint16_t code, ext;
        uint32_t options;
        std::vector<std::size_t> ports; // present serial ports
        std::vector<std::string> elements;
    };
    const std::vector<std::string> port0 = {"16/0:14", "32/0:22", "35/0:66"};
    const std::vector<std::string> port2 = {"16/2:14", "32/2:22", "35/2:66"};
    const Case cases[] = {
        {"no extras, no host text", 0x01, 0, 0x00800000, {}, join({kHead, kMiddle, kPasswords, kTail})},
        {"host text as 35/128, port 0", 0x01, 0, 0x00200000, {0},
         join({kHead, port0, kMiddle, {"35/128:66"}, kPasswords, kTail})},
        {"host text as 35/129, ports 0 and 2", 0x01, 0, 0x00600000, {0, 2},
         join({kHead, port0, port2, kMiddle, {"35/129:66"}, kPasswords, kTail})},
        {"four I/O by the extended code", 0x07, 0x22, 0x00E00000, {},
         join({kHead, kMiddle, kPasswords,
               {"64/0:2", "36/0:34", "36/1:34", "36/2:34", "36/3:34", "37/0:58", "35/2:66", "7/1:18", "7/2:18",
                "7/3:18", "7/4:18", "7/9:18", "7/10:18", "7/11:18", "7/12:18"},
               kTail})},
        {"element 38", 0x13, 0, 0x00800000, {}, join({kHead, kMiddle, kPasswords, {"38/0:26", "35/3:66"}, kTail})},
        {"Wi-Fi", 0x15, 0, 0x00800000, {},
         join({kHead, kMiddle, kPasswords, kTail,
               {"9/0:6", "9/1:34", "9/2:22", "9/3:54", "9/4:34", "9/5:34", "9/6:18"}})},
    };
    const auto s = settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceConfig d;
        d.productCode = c.code;
        d.productCodeExt = c.ext;
        d.options = c.options;
        for (std::size_t p : c.ports) d.ports[p].present = true;
        applyProductRules(d);
        EXPECT_EQ(elementsOf(EncodeElements(d, s)), c.elements);
    }
}

TEST(DeviceConfigCodec, NumbersTravelInTheirByteOrder)
{
    DeviceConfig d;
    d.productCode = 0x0015;
    d.productCodeExt = 0x1234;
    d.localIp = 0x0A010107;    // 10.1.1.7
    d.dnsServer = 0xC0A81102;  // 192.168.17.2
    d.options = 0x00200008;
    d.ports[1].present = true;
    d.ports[1].serialParams = {0x00001000u, 0x00020000u, 0x30000000u};
    d.wifiFlags = 0x000A0131;
    d.ioPortValue = 502;
    applyProductRules(d);
    d.hasIo = true; // the value of 64/0 is written only with I/O
    const Bytes stream = EncodeElements(d, settings());
    struct Case {
        uint8_t type, index;
        const char* hex; // data and pad
    } cases[] = {
        {2, 0, "1500"},                     // little-endian
        {2, 1, "3412"},
        {3, 0, "0A0101070000"},             // network order
        {3, 3, "C0A811020000"},
        {5, 0, "080020000000"},             // little-endian
        {16, 1, "0010000000000200000000300000"},
        {9, 0, "31010A000000"},
        {64, 0, "F601"},
    };
    for (const auto& c : cases) EXPECT_EQ(dataOf(stream, c.type, c.index), c.hex) << int(c.type) << "/" << int(c.index);
}

TEST(DeviceConfigCodec, ReceivedElementsGoToTheirFields)
{
    Bytes stream;
    appendElement(stream, 1, 3, *fromHex("0030F9123456 A1A2A3A4A5A6"));  // any index: MAC and its tail
    appendElement(stream, 5, 7, *fromHex("04000100"));                    // options, any index
    appendElement(stream, 3, 2, *fromHex("0A0000FE"));                    // gateway
    appendElement(stream, 3, 4, *fromHex("01020304"));                    // no such address: skipped
    appendElement(stream, 16, 2, *fromHex("010000000200000003000000"));   // port 2 present
    appendElement(stream, 35, 2, bytesOf("text two"));                    // not port 2's peer text
    appendElement(stream, 35, 1, bytesOf("peer one"));
    appendElement(stream, 35, 129, bytesOf("host"));
    appendElement(stream, 7, 9, bytesOf("out0"));                         // the first output name
    appendElement(stream, 7, 8, bytesOf("in7"));                          // the last input name
    appendElement(stream, 36, 8, bytesOf("i0"));                          // no ninth macro: skipped
    appendElement(stream, 48, 0, bytesOf("kept nowhere"));
    appendElement(stream, 64, 5, *fromHex("5000"));                       // I/O port, any index
    appendElement(stream, 9, 1, bytesOf("lab"));
    DeviceConfig d;
    ASSERT_EQ(DecodeElements(stream, d), DecodeStatus::Ok);
    EXPECT_EQ(toHex(d.mac), "0030F9123456");
    EXPECT_EQ(toHex(d.element1Tail), "A1A2A3A4A5A6");
    EXPECT_EQ(d.options, 0x00010004u);
    EXPECT_EQ(d.gateway, 0x0A0000FEu);
    EXPECT_EQ(d.dnsServer, 0u);
    EXPECT_TRUE(d.ports[2].present);
    EXPECT_FALSE(d.ports[1].present) << "a peer text alone does not make a port present";
    EXPECT_EQ(d.ports[2].serialParams, (std::array<uint32_t, 3>{1, 2, 3}));
    EXPECT_EQ(textOf(ByteView(d.text35Index2).first(8)), "text two");
    EXPECT_EQ(d.ports[2].peerText, (std::array<uint8_t, 64>{}));
    EXPECT_EQ(textOf(ByteView(d.ports[1].peerText).first(8)), "peer one");
    EXPECT_EQ(textOf(ByteView(d.hostText).first(4)), "host");
    EXPECT_EQ(textOf(ByteView(d.outputNames[0]).first(4)), "out0");
    EXPECT_EQ(textOf(ByteView(d.inputNames[7]).first(3)), "in7");
    EXPECT_EQ(d.outputMacros, (std::array<std::array<uint8_t, 32>, 8>{}));
    EXPECT_EQ(d.ioPortValue, 80);
    EXPECT_EQ(textOf(ByteView(d.ssid).first(4)), std::string("lab\0", 4));
}

TEST(DeviceConfigCodec, ARecordOfAnIoProductComesBackWhole)
{
    // Every field an eight-I/O product (0x10) is written with, filled by hand; the fields of
    // element 38 and of Wi-Fi, the MAC block and the header's fields stay zero, and ports 2
    // and 3 carry no peer text (35/2 and 35/3 are received as other texts).
    DeviceConfig in;
    in.productCode = 0x10;
    in.localIp = 0x0A010107;
    in.subnetMask = 0xFFFFFF00;
    in.gateway = 0x0A010101;
    in.dnsServer = 0x08080808;
    pattern(in.firstText, 1);
    pattern(in.secondText, 2);
    pattern(in.hostText, 3);
    for (std::size_t i = 0; i < 4; ++i) {
        in.ports[i].present = true;
        in.ports[i].serialParams = {0x1000u + static_cast<uint32_t>(i), 0x2000u, 0x3000u};
        pattern(in.ports[i].netSettings, static_cast<uint8_t>(10 + i));
    }
    pattern(in.ports[0].peerText, 20);
    pattern(in.ports[1].peerText, 21);
    in.options = 0x00200008;
    pattern(in.block33, 4);
    pattern(in.block34, 5);
    pattern(in.text7Index0, 6);
    pattern(in.password, 7);
    pattern(in.block6Index1, 8);
    in.ioPortValue = 502;
    for (std::size_t j = 0; j < 8; ++j) {
        text(in.outputMacros[j], "i0*i1");
        pattern(in.inputNames[j], static_cast<uint8_t>(30 + j));
        pattern(in.outputNames[j], static_cast<uint8_t>(40 + j));
    }
    pattern(in.text35Index2, 9);
    pattern(in.ioOptions, 11);
    pattern(in.block39, 14);
    pattern(in.block40, 15);
    in.inputCount = in.outputCount = 8;
    in.hasIo = true;
    DeviceConfig out;
    ASSERT_EQ(DecodeElements(EncodeElements(in, settings()), out), DecodeStatus::Ok);
    EXPECT_EQ(out, in);
}

TEST(DeviceConfigCodec, WifiProductsDeriveThePskAndTheWifiExtraDefault)
{
    const auto s = settings();
    for (auto [code, ext] : {std::pair<uint16_t, uint16_t>{0x15, 0}, {0, 0x27}, {0, 0x28}}) {
        DeviceConfig in = filledConfig(code, ext);
        ASSERT_TRUE(in.hasWifi);
        DeviceConfig out;
        ASSERT_EQ(DecodeElements(EncodeElements(in, s), out), DecodeStatus::Ok);
        // hashlib.pbkdf2_hmac('sha1', b'secret99', b'lab-net', 4096, 32)
        EXPECT_EQ(toHex(out.wpaPsk), "FEBF5D104425CB3F46229FE66187C708D444E94B90CEBD4052EC080311E50F54");
        EXPECT_EQ(std::string(out.wifiExtra.begin(), out.wifiExtra.begin() + 14),
                  std::string(s.wifiExtraDefault.begin(), s.wifiExtraDefault.end()));
        EXPECT_EQ(out.wifiExtra[14], 0xAB);
        EXPECT_EQ(out.wpaPassphrase, in.wpaPassphrase);
        EXPECT_EQ(out.ssid, in.ssid);
        // The record handed in is not changed by encoding.
        EXPECT_EQ(in.wifiExtra[0], 0);
    }
    // A wifiExtra that is already set is sent as it is.
    DeviceConfig in = filledConfig(0x15, 0);
    pattern(in.wifiExtra, 50);
    DeviceConfig out;
    ASSERT_EQ(DecodeElements(EncodeElements(in, s), out), DecodeStatus::Ok);
    EXPECT_EQ(out.wifiExtra, in.wifiExtra);
    // A passphrase filling all 32 bytes is used whole, and no more of it.
    text(in.wpaPassphrase, std::string(32, 'a'));
    text(in.ssid, std::string(32, 'Z'));
    ASSERT_EQ(DecodeElements(EncodeElements(in, s), out), DecodeStatus::Ok);
    EXPECT_EQ(toHex(out.wpaPsk), "BECB93866BB8C3832CB777C2F559807C8C59AFCB6EAE734885001300A981CC62");
}

TEST(DeviceConfigCodec, SerialParameterAdjustmentForTwinPortProducts)
{
    const auto s = settings();
    for (auto [code, ext, equal, cleared] : {std::tuple{0x12, 0, true, true}, {0, 0x23, true, true},
                                             {0x12, 0, false, false}, {0x11, 0, true, false}}) {
        DeviceConfig in = filledConfig(static_cast<uint16_t>(code), static_cast<uint16_t>(ext));
        if (equal) in.ports[0].serialParams[2] = in.ports[0].serialParams[1];
        DeviceConfig out;
        ASSERT_EQ(DecodeElements(EncodeElements(in, s), out), DecodeStatus::Ok);
        EXPECT_EQ(out.ports[1].serialParams[2], cleared ? 0u : in.ports[1].serialParams[2]) << code << "/" << ext;
    }
}

TEST(DeviceConfigCodec, StreamsOfWholeMultiplesOf256GainAnEmptyElement)
{
    // Base elements without host text are 356 bytes; I/O with one input name 168 and the
    // Wi-Fi elements 244: 768 in all.
    const auto s = settings();
    DeviceConfig c;
    c.options = 0x00800000;
    c.hasIo = true;
    c.inputCount = 1;
    c.hasWifi = true;
    Bytes stream = EncodeElements(c, s);
    ASSERT_EQ(stream.size(), 776u);
    EXPECT_EQ(toHex(ByteView(stream).last(8)), "000008000000" "FDB4");
    c.inputCount = 0; // 744: no filler
    EXPECT_EQ(EncodeElements(c, s).size(), 744u);
}

TEST(DeviceConfigCodec, BadStreamsFailWithTheirTrace)
{
    const auto s = settings();
    const Bytes good = EncodeElements(filledConfig(0x10, 0), s);
    struct Case {
        const char* what;
        Bytes stream;
        DecodeStatus status;
        const char* trace;
    };
    Bytes crcBroken = good;
    crcBroken[40] ^= 0x01;
    Bytes shortL = *fromHex("0200040000000000");
    Bytes hugeData(1412, 0);
    hugeData[0] = 7;
    writeLe16(hugeData, 2, 1412);
    writeLe16(hugeData, 1410, Crc16AugCcitt(ByteView(hugeData).first(1410)));
    const Case cases[] = {
        {"cut inside an element", Bytes(good.begin(), good.end() - 3), DecodeStatus::Truncated, "What ENV???"},
        {"cut inside a head", Bytes(good.begin(), good.begin() + 2), DecodeStatus::Truncated, "What ENV???"},
        {"flipped bit", crcBroken, DecodeStatus::BadCrc, "CRC fail..."},
        {"L below 8", shortL, DecodeStatus::BadLength, "What ENV???"},
        {"L of 0", Bytes(8, 0), DecodeStatus::BadLength, "What ENV???"},
        {"data beyond 1400 bytes", hugeData, DecodeStatus::BadLength, "What ENV???"},
    };
    for (const auto& c : cases) {
        TraceCapture trace;
        DeviceConfig out;
        EXPECT_EQ(DecodeElements(c.stream, out), c.status) << c.what;
        EXPECT_TRUE(trace.saw(c.trace)) << c.what;
    }
    // A short element leaves the rest of its field zero; unknown types are skipped.
    Bytes stream;
    appendElement(stream, 9, 1, bytesOf("ab"));
    appendElement(stream, 47, 0, bytesOf("ignored"));
    DeviceConfig out;
    out.ssid.fill(0xEE);
    ASSERT_EQ(DecodeElements(stream, out), DecodeStatus::Ok);
    EXPECT_EQ(out.ssid[0], 'a');
    EXPECT_EQ(out.ssid[1], 'b');
    EXPECT_EQ(out.ssid[2], 0);
    EXPECT_EQ(out.ssid[31], 0);
}

TEST(ProductRules, BothArrivalOrders)
{
    struct Case {
        uint16_t code, ext;
        uint8_t inputs; // in either order
        bool hasIo, hasElement38;
        bool wifiCodeFirst, wifiExtFirst; // hasWifi, by which element arrives first
    };
    const Case cases[] = {
        {0x10, 0x00, 8, true, false, false, false},
        {0x00, 0x20, 8, true, false, false, false},
        {0x00, 0x21, 8, true, false, false, false},
        {0x22, 0x00, 4, true, false, false, false},
        {0x00, 0x22, 4, true, false, false, false},
        {0x13, 0x00, 0, false, true, false, false},
        {0x15, 0x00, 0, false, false, true, true},
        {0x00, 0x27, 0, false, false, true, true},
        {0x00, 0x28, 0, false, false, true, true},
        {0x31, 0x00, 0, false, false, false, false},
        // 0x15 seen alone first leaves hasWifi set when the I/O code follows.
        {0x15, 0x20, 8, true, false, true, false},
    };
    for (const auto& c : cases) {
        for (bool codeFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.code << "/" << c.ext << (codeFirst ? " code first" : " ext first"));
            Bytes stream;
            uint8_t code[2] = {static_cast<uint8_t>(c.code), static_cast<uint8_t>(c.code >> 8)};
            uint8_t ext[2] = {static_cast<uint8_t>(c.ext), static_cast<uint8_t>(c.ext >> 8)};
            if (codeFirst) {
                appendElement(stream, 2, 0, code);
                appendElement(stream, 2, 1, ext);
            } else {
                appendElement(stream, 2, 1, ext);
                appendElement(stream, 2, 0, code);
            }
            DeviceConfig out;
            ASSERT_EQ(DecodeElements(stream, out), DecodeStatus::Ok);
            EXPECT_EQ(out.inputCount, c.inputs);
            EXPECT_EQ(out.outputCount, c.inputs);
            EXPECT_EQ(out.hasIo, c.hasIo);
            EXPECT_EQ(out.hasElement38, c.hasElement38);
            EXPECT_EQ(out.hasWifi, codeFirst ? c.wifiCodeFirst : c.wifiExtFirst);
        }
    }
    // Index 1 = 0x22 alone sets four and four at once.
    Bytes stream;
    appendElement(stream, 2, 1, *fromHex("2200"));
    DeviceConfig out;
    ASSERT_EQ(DecodeElements(stream, out), DecodeStatus::Ok);
    EXPECT_EQ(out.inputCount, 4);
    EXPECT_TRUE(out.hasIo);
}

TEST(ModelRules, VersionThresholds)
{
    struct Case {
        uint8_t model, v1, v2, v3;
        bool bit25;            // options bit 25 set (else bits 25, 19, 18 cleared); for models without the rule: unchanged
        bool serial0, serial1; // bit 0x40000 of ports 0 and 1
    };
    const Case cases[] = {
        {0x11, 1, 2, 0, true, false, false},  {0x11, 1, 1, 9, false, false, false},
        {0x11, 0, 9, 9, false, false, false}, {0x12, 1, 2, 4, true, true, true},
        {0x12, 1, 2, 3, true, false, false},  {0x25, 2, 3, 0, true, true, true},
        {0x14, 1, 3, 0, true, false, false},  {0x14, 1, 2, 9, false, false, false},
        {0x26, 1, 4, 1, true, true, false},   {0x26, 1, 4, 0, true, false, false},
        {0x14, 1, 5, 0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.model) << " " << int(c.v1) << "." << int(c.v2) << "." << int(c.v3));
        for (uint32_t start : {0x00000000u, 0x020C0000u | 0x40000u}) {
            DeviceConfig d;
            d.options = start | 0x1;
            d.ports[0].serialParams[0] = start;
            d.ports[1].serialParams[0] = start;
            ApplyModelRules(d, c.model, c.v1, c.v2, c.v3);
            EXPECT_EQ(d.options, c.bit25 ? (start | 0x1 | 0x02000000u) : ((start | 0x1) & 0xFDF3FFFFu));
            EXPECT_EQ((d.ports[0].serialParams[0] & 0x40000u) != 0, c.serial0);
            // Port 1 is left alone by the 0x14/0x26 rule.
            const bool port1Rule = c.model != 0x14 && c.model != 0x26;
            EXPECT_EQ((d.ports[1].serialParams[0] & 0x40000u) != 0, port1Rule ? c.serial1 : (start & 0x40000u) != 0);
        }
    }
    // The I/O port value defaults to 80 on I/O models only, and only when it is 0.
    for (auto [model, before, after] : {std::tuple{0x10, 0, 80}, {0x22, 0, 80}, {0x21, 502, 502}, {0x11, 0, 0}}) {
        DeviceConfig d;
        d.ioPortValue = static_cast<uint16_t>(before);
        d.options = 0x00040000;
        ApplyModelRules(d, static_cast<uint8_t>(model), 0, 0, 0);
        EXPECT_EQ(d.ioPortValue, after) << model;
        if (model == 0x10) { EXPECT_EQ(d.options, 0x00040000u); } // no option rule for this model
    }
}
