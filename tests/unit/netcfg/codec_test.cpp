// CRC, cipher, element framing and the element codec of DeviceConfig.
#include <gtest/gtest.h>

#include "netcfg/config_element.h"
#include "netcfg/crc16.h"
#include "netcfg/device_config.h"
#include "netcfg/rc4.h"
#include "netcfg_test_util.h"

using namespace mst;
using namespace mst::netcfg;
using namespace mst::netcfg::test;

namespace {

TEST(Crc16AugCcitt, CatalogueCheckValues)
{
    EXPECT_EQ(Crc16AugCcitt(bytesOf("123456789")), 0xE5CC);
    // Empty input never advances the register, so the expected value is the start value itself,
    // with no final XOR applied.
    EXPECT_EQ(Crc16AugCcitt({}), 0x1D0F);
}

TEST(Rc4, Rfc6229Vectors)
{
    struct Case {
        const char* key;
        std::size_t offset;
        const char* keystream;
    };
    const Case cases[] = {
        {"0102030405", 0, "B2396305F03DC027CCC3524A0A1118A8"},
        {"0102030405", 16, "6982944F18FC82D589C403A47A0D0919"},
        {"0102030405060708090A0B0C0D0E0F10", 0, "9AC7CC9A609D1EF7B2932899CDE41B97"},
    };
    for (const auto& c : cases) {
        // RC4 state moves on with each byte, so every case needs a cipher of its own to begin at
        // keystream position 0.
        Rc4 rc4(*fromHex(c.key));
        // XOR over zero bytes yields the keystream itself. For offset 16 the buffer is 32 bytes:
        // the first 16 run the cipher forward and the last 16 are compared.
        Bytes ks(c.offset + 16, 0);
        rc4.apply(ks);
        EXPECT_EQ(toHex(ByteView(ks).subspan(c.offset)), c.keystream) << c.key << " @" << c.offset;
    }
}

TEST(ConfigElement, PadRuleAndHandComputedFrames)
{
    // CRCs computed by hand (bitwise CRC-16/AUG-CCITT in a separate script).
    struct Case {
        uint8_t type, index;
        const char* data;
        std::size_t pad, length;
        const char* frame;
    };
    // A frame is a 4-byte head (type, index, length low byte first), data, pad and a 2-byte CRC,
    // and the pad brings the total to a multiple of 4. Three data bytes take 4 + 3 + 3 + 2 = 12;
    // two need no pad: 4 + 2 + 2 = 8.
    const Case cases[] = {
        {7, 3, "", 2, 8, "070308000000" "6E92"},
        {6, 0, "41", 1, 8, "060008004100" "E107"},
        {2, 0, "1000", 0, 8, "020008001000" "CE3C"},
        {5, 1, "AABBCC", 3, 12, "05010C00AABBCC000000" "60E5"},
    };
    for (const auto& c : cases) {
        Bytes data = *fromHex(c.data);
        EXPECT_EQ(ElementPad(data.size()), c.pad);
        EXPECT_EQ(ElementLength(data.size()), c.length);
        Bytes s;
        AppendElement(s, c.type, c.index, data);
        EXPECT_EQ(toHex(s), c.frame);
    }
}

// What the decoder fills from each product's stream: fields of elements that are not
// written are left zero, and MAC, versions and reply address come from the header.
DeviceConfig expectedAfterDecode(DeviceConfig c)
{
    c.mac = {};
    c.element1Tail = {};
    c.versionMajor = c.versionMinor = 0;
    c.replyAddress = 0;
    c.ports[2].peerText = {};
    c.ports[3].peerText = {};
    // Options bits 21 to 23 decide about the host text, and values above 3 send none: 0x00800000
    // gives 4, so the text is lost, while 0x00600000 gives 3 and keeps it.
    if ((c.options & 0xE00000u) > 0x600000u) c.hostText = {};
    if (!c.hasIo) {
        c.ioPortValue = 0;
        c.outputMacros = {};
        c.ioOptions = {};
        c.text35_2 = {};
        c.inputNames = {};
        c.outputNames = {};
    }
    // Names and macros arrive just for the points the product has: with four outputs, slots 4 to 7
    // come back empty.
    for (std::size_t j = c.outputCount; j < 8; ++j) { c.outputMacros[j] = {}; c.outputNames[j] = {}; }
    for (std::size_t k = c.inputCount; k < 8; ++k) c.inputNames[k] = {};
    if (!c.hasElement38) { c.block38 = {}; c.text35_3 = {}; }
    if (!c.hasWifi) {
        c.wifiFlags = 0;
        c.ssid = {};
        c.wep40Keys = {};
        c.wep104Keys = {};
        c.wpaPassphrase = c.wpaPsk = {};
        c.wifiExtra = {};
    }
    return c;
}

TEST(DeviceConfigCodec, EveryFieldRoundTripsPerProduct)
{
    const auto s = settings();
    struct Case {
        uint16_t code, ext;
        uint32_t options;
    };
    // Between them the rows put 1, 0, 2, 4 and 3 into options bits 21 to 23. No row is a Wi-Fi
    // product: there the PSK is derived and wifiExtra may be filled in, so a plain comparison with
    // the input would not hold.
    const Case cases[] = {
        {0x10, 0, 0x00200008},    // 8 inputs, 8 outputs
        {0, 0x22, 0x00000000},    // 4 and 4
        {0x13, 0, 0x00400000},    // element 38; host text as 35/129
        {0x01, 0, 0x00800000},    // nothing extra; no host text
        {0x0A, 0x21, 0x00600000}, // I/O by the extended code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.code << "/" << c.ext);
        DeviceConfig in = filledConfig(c.code, c.ext);
        // Set after filling, as the row's options decide whether host text is sent and
        // expectedAfterDecode reads the same value.
        in.options = c.options;
        Bytes stream = EncodeElements(in, s);
        DeviceConfig out;
        ASSERT_EQ(DecodeElements(stream, out), DecodeStatus::Ok);
        EXPECT_EQ(out, expectedAfterDecode(in));
    }
}

TEST(DeviceConfigCodec, WifiProductsDeriveThePskAndTheWifiExtraDefault)
{
    const auto s = settings();
    for (auto [code, ext] : {std::pair<uint16_t, uint16_t>{0x15, 0}, {0, 0x27}, {0, 0x28}}) {
        DeviceConfig in = filledConfig(code, ext);
        ASSERT_TRUE(in.hasWifi);
        DeviceConfig out;
        // The PSK read back is computed from the passphrase and SSID, not copied from the record,
        // so a change to either changes the value below.
        ASSERT_EQ(DecodeElements(EncodeElements(in, s), out), DecodeStatus::Ok);
        // hashlib.pbkdf2_hmac('sha1', b'secret99', b'lab-net', 4096, 32)
        EXPECT_EQ(toHex(out.wpaPsk), "FEBF5D104425CB3F46229FE66187C708D444E94B90CEBD4052EC080311E50F54");
        EXPECT_EQ(std::string(out.wifiExtra.begin(), out.wifiExtra.begin() + 14),
                  std::string(s.wifiExtraDefault.begin(), s.wifiExtraDefault.end()));
        // The default fills bytes 0 to 13; byte 14 must come through as 0xAB, so the default may
        // not spill into the rest of the field.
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
    // At 32 bytes the SSID also fills its field and has no terminating zero. Both lengths must
    // stop at the field's end: reading on to the next zero would feed neighbouring bytes into the
    // derivation and give another key.
    text(in.ssid, std::string(32, 'Z'));
    ASSERT_EQ(DecodeElements(EncodeElements(in, s), out), DecodeStatus::Ok);
    EXPECT_EQ(toHex(out.wpaPsk), "BECB93866BB8C3832CB777C2F559807C8C59AFCB6EAE734885001300A981CC62");
}

TEST(DeviceConfigCodec, SerialParameterAdjustmentForTwinPortProducts)
{
    const auto s = settings();
    // The rule needs a twin-port product (code 0x12 or extended code 0x23) and equal entries 1 and
    // 2 in port 0. The third row breaks the second condition and the last one, code 0x11, the
    // first, so both keep port 1's value.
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
    // Built field by field, so that the element sizes add up exactly: 356 + 168 + 244 = 768 = 3 x
    // 256.
    DeviceConfig c;
    c.options = 0x00800000;
    c.hasIo = true;
    c.inputCount = 1;
    c.hasWifi = true;
    Bytes stream = EncodeElements(c, s);
    ASSERT_EQ(stream.size(), 776u);
    // The filler has type 0, index 0, length 8, two pad bytes and a CRC, the smallest possible
    // frame. It takes the stream from 768 to 776, which is no longer a multiple of 256.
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
    // 4 head bytes, 1406 data bytes and 2 CRC bytes make 1412, a multiple of 4. The CRC written
    // below is correct, so the data limit is the rule left to refuse the element.
    Bytes hugeData(1412, 0);
    hugeData[0] = 7;
    writeLe16(hugeData, 2, 1412);
    writeLe16(hugeData, 1410, Crc16AugCcitt(ByteView(hugeData).first(1410)));
    // A length below the 8-byte minimum has to be refused before the decoder advances by it, since
    // a length of 0 would never move it forward.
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
    AppendElement(stream, 9, 1, bytesOf("ab"));
    AppendElement(stream, 47, 0, bytesOf("ignored"));
    DeviceConfig out;
    // Filled with 0xEE first, so the zeros checked below must have been written by the decoder and
    // cannot be left from construction.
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
    // Either the code or the extended code can name the product, and the rules take effect as the
    // elements arrive. hasWifi is the one flag with a column for each order.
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
                AppendElement(stream, 2, 0, code);
                AppendElement(stream, 2, 1, ext);
            } else {
                AppendElement(stream, 2, 1, ext);
                AppendElement(stream, 2, 0, code);
            }
            DeviceConfig out;
            ASSERT_EQ(DecodeElements(stream, out), DecodeStatus::Ok);
            EXPECT_EQ(out.inputCount, c.inputs);
            EXPECT_EQ(out.outputCount, c.inputs);
            EXPECT_EQ(out.hasIo, c.hasIo);
            EXPECT_EQ(out.hasElement38, c.hasElement38);
            // In the 0x15/0x20 row, 0x15 arriving first sets hasWifi and the later 0x20 sets the
            // I/O fields without clearing it; when 0x20 comes first, 0x15 no longer sets it.
            EXPECT_EQ(out.hasWifi, codeFirst ? c.wifiCodeFirst : c.wifiExtFirst);
        }
    }
    // Index 1 = 0x22 alone sets four and four at once.
    Bytes stream;
    AppendElement(stream, 2, 1, *fromHex("2200"));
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
    // Versions compare from the major number down. For model 0x11, 1.2.0 sets the options bit
    // while 0.9.9 does not, despite its higher minor number. For 0x14 and 0x26 the steps lie at
    // 1.3 and, for the serial bit, 1.4.1, so 1.5.0 passes both.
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
        // Starting once with the bits clear and once with them set shows that the rules write the
        // bits both ways and do not merely add them.
        for (uint32_t start : {0x00000000u, 0x020C0000u | 0x40000u}) {
            DeviceConfig d;
            d.options = start | 0x1;
            d.ports[0].serialParams[0] = start;
            d.ports[1].serialParams[0] = start;
            ApplyModelRules(d, c.model, c.v1, c.v2, c.v3);
            // 0xFDF3FFFF is the complement of 0x020C0000: from 0x020C0001 it leaves 0x00000001.
            // When the version is high enough, bit 25 is added and bits 18 and 19 stay as they
            // were.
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
        // At version 0.0.0 an option rule would clear this bit, so finding it unchanged for model
        // 0x10 shows that no such rule ran.
        d.options = 0x00040000;
        ApplyModelRules(d, static_cast<uint8_t>(model), 0, 0, 0);
        EXPECT_EQ(d.ioPortValue, after) << model;
        if (model == 0x10) { EXPECT_EQ(d.options, 0x00040000u); } // no option rule for this model
    }
}

} // namespace
