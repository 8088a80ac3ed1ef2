// Acceptance of replies, the stored streams and their patching, the request builders, and
// the simulator's network module driven by them (no sockets).
#include <gtest/gtest.h>

#include "wifi/config_element.h"
#include "netcfg/config_exchange.h"
#include "wifi/crc16.h"
#include "netcfg_test_util.h"
#include "sim/network_module.h"

using namespace mst;
using namespace mst::netcfg;
using namespace mst::netcfg::test;

namespace {

const Mac kMacA{0x00, 0x30, 0xF9, 0x00, 0x00, 0x01};
const Mac kMacB{0x00, 0x30, 0xF9, 0x00, 0x00, 0x02};
const uint32_t kSender = 0x7F000002;

// The defaults make a search reply that is accepted, so a test changes just the fields it is
// about. Model 0x11 at version 1.2.4 also meets the thresholds of the model rules, which the first
// test relies on.
struct ReplyFields {
    Mac mac = kMacA;
    // Bit 7 marks a reply; without it the datagram is dropped. Bit 1 keeps the stream out of the
    // stored list.
    uint8_t flags = 0x80;
    uint8_t command = 1; // search
    uint8_t status = 0;
    uint8_t model = 0x11;
    std::array<uint8_t, 3> version{1, 2, 4};
    uint16_t productCode = 0x01;
    uint32_t localIp = 0x0A010107;
};

// A reply built by hand: header fields at their offsets, a small element stream.
Bytes makeReply(const ReplyFields& r, const ProtocolSettings& s, Bytes* plainStream = nullptr)
{
    ConfigHeader h;
    std::copy(kConfigMagic.begin(), kConfigMagic.end(), h.bytes.begin());
    h.bytes[5] = r.flags;
    h.bytes[6] = r.command;
    h.bytes[7] = r.status;
    std::copy(r.mac.begin(), r.mac.end(), h.bytes.begin() + 10);
    h.bytes[16] = r.model;
    std::copy(r.version.begin(), r.version.end(), h.bytes.begin() + 17);
    Bytes stream;
    // The product code goes low byte first, but the address in the next element goes highest byte
    // first: 0x0A010107 becomes 0A 01 01 07.
    appendElement(stream, 2, 0, Bytes{static_cast<uint8_t>(r.productCode), static_cast<uint8_t>(r.productCode >> 8)});
    appendElement(stream, 3, 0, Bytes{uint8_t(r.localIp >> 24), uint8_t(r.localIp >> 16), uint8_t(r.localIp >> 8), uint8_t(r.localIp)});
    appendElement(stream, 16, 0, Bytes(12, 0));
    appendElement(stream, 5, 0, *fromHex("00000C00")); // options bits 18, 19
    // Copied before sealing, so a test can compare the stored stream with the plaintext.
    if (plainStream) *plainStream = stream;
    return sealDatagram(h, stream, s);
}

class AcceptReplyTest : public ::testing::Test {
protected:
    ProtocolSettings s = settings();
    StoredStreamList stored;
    // The exchange holds a pointer to the fixture's list, so streams kept by one exchange are
    // there for the next within the same test.
    ConfigExchange search()
    {
        ConfigExchange ex;
        ex.command = ConfigCommand::Search;
        ex.stored = &stored;
        return ex;
    }
    // The MAC and address set here are what replies are matched against.
    ConfigExchange write(const Mac& target, uint32_t replyAddress)
    {
        ConfigExchange ex;
        ex.command = ConfigCommand::Write;
        ex.request.mac = target;
        ex.request.replyAddress = replyAddress;
        ex.stored = &stored;
        return ex;
    }
};

TEST_F(AcceptReplyTest, SearchReplyFillsTheTableAndTheStoredStream)
{
    auto ex = search();
    Bytes plain;
    ASSERT_EQ(AcceptReply(ex, kSender, makeReply({}, s, &plain), s), AcceptResult::Accepted);
    ASSERT_EQ(ex.modules.size(), 1u);
    const DeviceConfig& c = ex.modules[0].config;
    EXPECT_EQ(c.mac, kMacA);
    EXPECT_EQ(c.replyAddress, kSender);
    EXPECT_EQ(c.localIp, 0x0A010107u);
    EXPECT_EQ(c.versionMajor, 1);
    // The lower two version numbers share one field: 2 << 8 | 4 = 0x0204.
    EXPECT_EQ(c.versionMinor, 0x0204);
    EXPECT_EQ(c.options, 0x020C0000u);                      // model 0x11 at 1.2.x sets bit 25
    EXPECT_EQ(c.ports[0].serialParams[0], 0x40000u);        // and, at 1.2.4, the serial bit
    ASSERT_NE(stored.find(kMacA), nullptr);
    // The stored copy is the stream as it came, without the bits the model rules added to the
    // record, because a later write patches these bytes and sends them back.
    EXPECT_EQ(stored.find(kMacA)->stream, plain);

    // The first reply wins, even when a later one differs.
    ReplyFields again;
    again.localIp = 0x0A010108;
    EXPECT_EQ(AcceptReply(ex, kSender + 1, makeReply(again, s), s), AcceptResult::Duplicate);
    ASSERT_EQ(ex.modules.size(), 1u);
    EXPECT_EQ(ex.modules[0].config.localIp, 0x0A010107u);
    EXPECT_EQ(stored.find(kMacA)->stream, plain);

    // Bit 1 of the flags: listed, but its stream is not kept.
    ReplyFields other;
    other.mac = kMacB;
    other.flags = 0x82;
    EXPECT_EQ(AcceptReply(ex, kSender, makeReply(other, s), s), AcceptResult::Accepted);
    EXPECT_EQ(ex.modules.size(), 2u);
    EXPECT_EQ(stored.find(kMacB), nullptr);
}

TEST_F(AcceptReplyTest, BadDatagramsAreDroppedWhole)
{
    const Bytes good = makeReply({}, s);
    ReplyFields notReply;
    notReply.flags = 0x01;
    Bytes wrongMagic = good;
    wrongMagic[3] = 0x02;
    Bytes crcBroken = good;
    crcBroken[40] ^= 0x10; // deciphers to a flipped bit in the plaintext
    ProtocolSettings otherKey = s;
    otherKey.rc4KeyConstant[0] ^= 0xFF;
    struct Case {
        const char* what;
        Bytes datagram;
        const char* trace; // nullptr: any
    };
    // 31 bytes is one short of the 32-byte header. With another key the body deciphers to noise,
    // and which check refuses noise depends on its bytes, so that row names no trace.
    const Case cases[] = {
        {"empty", {}, nullptr},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 31), nullptr},
        {"oversized", Bytes(kMaxDatagram + 1, 0), nullptr},
        {"wrong magic", wrongMagic, nullptr},
        {"reply bit clear", makeReply(notReply, s), nullptr},
        {"truncated body", Bytes(good.begin(), good.end() - 4), "What ENV???"},
        {"CRC broken", crcBroken, "CRC fail..."},
        {"enciphered with another key", makeReply({}, otherKey), nullptr},
    };
    for (const auto& c : cases) {
        auto ex = search();
        TraceCapture trace;
        EXPECT_EQ(AcceptReply(ex, kSender, c.datagram, s), AcceptResult::Dropped) << c.what;
        EXPECT_TRUE(ex.modules.empty()) << c.what;
        // Nothing may be recorded until the whole stream has decoded; otherwise a partly read
        // module could be listed, or its stream patched later.
        EXPECT_EQ(stored.size(), 0u) << c.what;
        if (c.trace) {
            EXPECT_TRUE(trace.saw(c.trace)) << c.what;
        }
    }
}

TEST_F(AcceptReplyTest, TableHoldsAtMost256ModulesAndCountsTheRestOnce)
{
    auto ex = search();
    std::size_t overflow = 0;
    // In the second round the 256 listed modules are duplicates and the other 44 are already in
    // ex.overflow, so neither group adds to the count.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            ReplyFields r;
            // The index is split over two bytes because 300 modules do not fit in one: 299 becomes
            // 01 2B.
            r.mac = {0x02, 0, 0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
            if (AcceptReply(ex, kSender, makeReply(r, s), s) == AcceptResult::Overflow) ++overflow;
        }
    }
    EXPECT_EQ(ex.modules.size(), kMaxModules);
    EXPECT_EQ(stored.size(), kMaxModules);
    // Every module answers twice; each past the table is counted once.
    EXPECT_EQ(overflow, 300u - kMaxModules);
    EXPECT_EQ(ex.overflow.size(), 300u - kMaxModules);
}

TEST_F(AcceptReplyTest, WriteRepliesComeOnlyFromWhereTheModuleAnsweredTheSearch)
{
    // Anyone on the LAN can send a header with the target's MAC: a reply is taken only from
    // the address and port the module answered the search from.
    constexpr uint32_t kModule = 0x0A000005;
    constexpr uint16_t kPort = 50005;
    struct Case {
        const char* what;
        Mac replyMac;
        uint8_t flags;
        uint32_t sender;
        uint16_t port;
        uint8_t command;
        bool accepted, stored;
    };
    // Bit 1 of the flags relaxes the MAC match but not the address or port, and such a reply is
    // not stored. For the target MAC, commands 2, 3 and 4 store the stream; command 5 is accepted
    // without storing it.
    const Case cases[] = {
        {"target MAC", kMacA, 0x80, kModule, kPort, 3, true, true},
        {"target MAC from another host", kMacA, 0x80, kSender, kPort, 3, false, false},
        {"target MAC from another port", kMacA, 0x80, kModule, kPort + 1, 3, false, false},
        {"other MAC", kMacB, 0x80, kModule, kPort, 3, false, false},
        {"other MAC, bit 1", kMacB, 0x82, kModule, kPort, 3, true, false},
        {"other MAC, bit 1, other address", kMacB, 0x82, kSender, kPort, 3, false, false},
        {"target MAC, command 2", kMacA, 0x80, kModule, kPort, 2, true, true},
        {"target MAC, command 4", kMacA, 0x80, kModule, kPort, 4, true, true},
        {"target MAC, command 5: not stored", kMacA, 0x80, kModule, kPort, 5, true, false},
    };
    for (const auto& c : cases) {
        stored.clear();
        auto ex = write(kMacA, kModule);
        ex.request.replyPort = kPort;
        ReplyFields r;
        r.mac = c.replyMac;
        r.flags = c.flags;
        r.command = c.command;
        // Status 2 is a refusal, and yet the reply counts as received: the status is passed on in
        // the header and does not decide acceptance.
        r.status = 2;
        EXPECT_EQ(AcceptReply(ex, c.sender, makeReply(r, s), s, c.port) == AcceptResult::Accepted, c.accepted) << c.what;
        EXPECT_EQ(ex.replyReceived, c.accepted) << c.what;
        EXPECT_EQ(stored.size(), c.stored ? 1u : 0u) << c.what;
        if (c.accepted) {
            ASSERT_EQ(ex.modules.size(), 1u);
            EXPECT_EQ(ex.modules[0].header.status(), 2);
            EXPECT_EQ(ex.modules[0].config.replyAddress, c.sender);
            EXPECT_EQ(ex.modules[0].config.replyPort, c.port);
        }
    }
}

TEST(StoredStreamList, InsertUpdateFind)
{
    StoredStreamList list;
    EXPECT_TRUE(list.insertOrUpdate(kMacA, Bytes{1, 2}));
    EXPECT_TRUE(list.insertOrUpdate(kMacB, Bytes{3}));
    EXPECT_TRUE(list.insertOrUpdate(kMacA, Bytes{4, 5, 6}));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.find(kMacA)->stream, (Bytes{4, 5, 6}));
    // A stream one byte over the limit is refused, and the earlier one stays as it was.
    EXPECT_FALSE(list.insertOrUpdate(kMacB, Bytes(kMaxStoredStream + 1, 0)));
    EXPECT_EQ(list.find(kMacB)->stream, Bytes{3});
    list.clear();
    EXPECT_EQ(list.find(kMacA), nullptr);
}

Bytes elements(std::initializer_list<std::tuple<uint8_t, uint8_t, Bytes>> list)
{
    // Frames are chained in the order given, so the expected streams also pin down the order in
    // which patching leaves the elements.
    Bytes s;
    for (const auto& [t, i, d] : list) appendElement(s, t, i, d);
    return s;
}

TEST(PatchStoredStream, OverwritesMatchingElementsKeepsTheRest)
{
    // Elements 1 and 48 have no counterpart in the built streams and must come through byte for
    // byte. The stream takes 20 + 8 + 12 + 8 = 48 bytes.
    const Bytes stored = elements({{1, 0, Bytes(12, 0x11)}, {2, 0, {0x15, 0}}, {3, 0, {10, 0, 0, 1}}, {48, 0, {7, 7}}});
    // Same lengths: overwritten in place.
    const Bytes built = elements({{2, 0, {0x15, 0}}, {3, 0, {10, 1, 1, 7}}});
    auto patched = PatchStoredStream(built, stored, 1428);
    ASSERT_TRUE(patched);
    EXPECT_EQ(*patched, elements({{1, 0, Bytes(12, 0x11)}, {2, 0, {0x15, 0}}, {3, 0, {10, 1, 1, 7}}, {48, 0, {7, 7}}}));

    // Another length replaces the element whole; no counterpart: added at the end.
    const Bytes built2 = elements({{3, 0, {10, 1, 1, 7, 9}}, {40, 0, Bytes(10, 0x40)}});
    // Element 40 adds 4 + 10 + 2 = 16 bytes, so the result is 64 bytes. The limit of 48 used
    // further down is too small for it, and no partial stream comes back.
    patched = PatchStoredStream(built2, stored, 1428);
    ASSERT_TRUE(patched);
    EXPECT_EQ(*patched, elements({{1, 0, Bytes(12, 0x11)}, {2, 0, {0x15, 0}}, {3, 0, {10, 1, 1, 7, 9}}, {48, 0, {7, 7}},
                                  {40, 0, Bytes(10, 0x40)}}));

    // Too long for a datagram, or a malformed stream: nothing.
    EXPECT_FALSE(PatchStoredStream(built2, stored, stored.size()));
    Bytes broken = stored;
    // Byte 5 is data of the first element, which begins after the 4-byte head, so that element's
    // CRC no longer matches.
    broken[5] ^= 1;
    EXPECT_FALSE(PatchStoredStream(built, broken, 1428));
}

TEST(Requests, SearchRequestIsABareHeader)
{
    // Five magic bytes, flags 01 and command 01, then 25 zero bytes: 5 + 2 + 25 = 32, the header
    // size, with no body.
    EXPECT_EQ(toHex(buildSearchRequest()), "2A764E01100101" + std::string(50, '0'));
}

class NetworkModuleTest : public ::testing::Test {
protected:
    ProtocolSettings s = settings();
    StoredStreamList stored;

    DeviceConfig moduleConfig()
    {
        DeviceConfig c;
        c.productCode = 0x15;
        c.localIp = 0x0A010107;
        c.subnetMask = 0xFFFFFF00;
        c.ports[0].present = true;
        c.ports[0].setLocalPort(1470);
        text(c.ssid, "old-net");
        text(c.wpaPassphrase, "oldpassphrase");
        return c;
    }
    // Search through the module; returns its record as the program sees it.
    DeviceConfig discover(sim::NetworkModule& m)
    {
        auto reply = m.handle(buildSearchRequest());
        EXPECT_TRUE(reply);
        ConfigExchange ex;
        ex.command = ConfigCommand::Search;
        // Accepting the reply also leaves the module's stream in the fixture's list, where
        // buildWriteRequest has to find it before it can build a write.
        ex.stored = &stored;
        // value_or here and the empty check below turn a missing reply into a failed expectation
        // instead of a read from an empty optional or vector.
        EXPECT_EQ(AcceptReply(ex, kSender, reply.value_or(Bytes{}), s), AcceptResult::Accepted);
        return ex.modules.empty() ? DeviceConfig{} : ex.modules[0].config;
    }
};

TEST_F(NetworkModuleTest, SearchThenWriteThroughTheResponder)
{
    sim::NetworkModule module({kMacA, 0x15, {1, 2, 6}}, moduleConfig(), s);
    DeviceConfig found = discover(module);
    EXPECT_EQ(found.mac, kMacA);
    EXPECT_EQ(found.versionMinor, 0x0206);
    EXPECT_EQ(found.localIp, 0x0A010107u);
    EXPECT_TRUE(found.hasWifi);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.ssid.data())), "old-net");

    found.localIp = 0x0A010120;
    text(found.ssid, "lab-net");
    text(found.wpaPassphrase, "secret99");
    // Patches the encoded record into the stream stored for found.mac, so the discover call above
    // must come first.
    auto request = buildWriteRequest(found, stored, s);
    ASSERT_EQ(request.error, WriteRequestError::None);

    // The request as the module deciphers it: header fields, the body's CRC, and the
    // element the program does not know (1) kept from the stored stream.
    const Bytes& d = request.datagram;
    EXPECT_EQ(toHex(ByteView(d).first(8)), "2A764E0110010300");
    EXPECT_EQ(toHex(ByteView(d).subspan(10, 6)), toHex(kMacA));
    Bytes body = openBody(d, s);
    // The CRC in header bytes 8 and 9 covers the plaintext body, so it is compared after
    // deciphering.
    EXPECT_EQ(Crc16AugCcitt(body), readLe16(d, 8));
    // Equal size means the new address, SSID and passphrase were overwritten in place and no
    // element was added.
    EXPECT_EQ(body.size(), stored.find(kMacA)->stream.size());
    EXPECT_EQ(body[0], 1); // element 1 leads, as the module sent it

    auto reply = module.handle(d);
    ASSERT_TRUE(reply);
    ASSERT_TRUE(module.lastWritten());
    const DeviceConfig& w = *module.lastWritten();
    EXPECT_EQ(w.localIp, 0x0A010120u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.ssid.data())), "lab-net");
    // The test never sets a key itself; the module must end up with the one derived from the new
    // SSID and passphrase.
    EXPECT_EQ(toHex(w.wpaPsk), "FEBF5D104425CB3F46229FE66187C708D444E94B90CEBD4052EC080311E50F54");
    EXPECT_EQ(module.config().localIp, 0x0A010120u);

    ConfigExchange ex;
    ex.command = ConfigCommand::Write;
    // The search filled found.replyAddress with kSender, which is what lets a reply from kSender
    // match this request.
    ex.request = found;
    ex.stored = &stored;
    ASSERT_EQ(AcceptReply(ex, kSender, *reply, s), AcceptResult::Accepted);
    EXPECT_TRUE(ex.replyReceived);
    EXPECT_EQ(ex.modules[0].header.status(), 0);
    EXPECT_EQ(ex.modules[0].config.localIp, 0x0A010120u);
}

TEST_F(NetworkModuleTest, RefusedWritesLeaveTheModuleAsItWas)
{
    struct Case {
        const char* what;
        std::optional<uint8_t> forced;
        bool modulePassword, wrongProduct;
        uint8_t status;
    };
    const Case cases[] = {
        {"forced 2", 2, false, false, 2},
        {"forced 3", 3, false, false, 3},
        {"password differs", std::nullopt, true, false, 2},
        {"product differs", std::nullopt, false, true, 3},
    };
    for (const auto& c : cases) {
        stored.clear();
        DeviceConfig cfg = moduleConfig();
        if (c.modulePassword) text(cfg.password, "module-pw");
        sim::NetworkModule module({kMacA, 0x15, {1, 2, 6}}, cfg, s);
        module.forceWriteStatus(c.forced);
        DeviceConfig found = discover(module);
        found.localIp = 0x0A010120;
        // Both mismatches are put into the record after the search, so the request disagrees with
        // a module that was found normally.
        if (c.modulePassword) text(found.password, "other-pw");
        if (c.wrongProduct) found.productCode = 0x01;
        auto request = buildWriteRequest(found, stored, s);
        ASSERT_EQ(request.error, WriteRequestError::None) << c.what;
        // A refused write is still answered, unlike a datagram that is not for the module.
        auto reply = module.handle(request.datagram);
        ASSERT_TRUE(reply) << c.what;
        ConfigHeader h;
        // The header travels unenciphered, so the status can be read without opening the body.
        std::copy_n(reply->begin(), kHeaderSize, h.bytes.begin());
        EXPECT_EQ(h.status(), c.status) << c.what;
        EXPECT_EQ(module.config().localIp, 0x0A010107u) << c.what;
    }
}

TEST_F(NetworkModuleTest, ReplyWhoseLastElementEndsLikeAFillerIsSentWhole)
{
    // A Wi-Fi product with three ports and a written wifiExtra "ABC": its elements take
    // 1032 bytes (8 past 4 x 256), and the byte 8 from their end is a zero of wifiExtra,
    // not the type of an empty element. The reply must carry the whole stream.
    DeviceConfig cfg = moduleConfig();
    for (std::size_t i = 1; i < 3; ++i) {
        cfg.ports[i].present = true;
        cfg.ports[i].setLocalPort(static_cast<uint16_t>(1470 + i));
    }
    text(cfg.wifiExtra, "ABC");
    // Derives hasWifi from product code 0x15. The encoder goes by that flag, and without the Wi-Fi
    // elements the size would not reach 1032.
    applyProductRules(cfg);
    ASSERT_EQ(EncodeElements(cfg, s).size(), 1032u);
    sim::NetworkModule module({kMacA, 0x15, {1, 2, 6}}, cfg, s);
    // The second search shows that answering once has not changed what the module sends.
    for (int search = 0; search < 2; ++search) {
        const DeviceConfig found = discover(module);
        EXPECT_EQ(found.mac, kMacA) << "search " << search;
        EXPECT_TRUE(found.ports[2].present) << "search " << search;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.wifiExtra.data())), "ABC") << "search " << search;
    }
}

TEST_F(NetworkModuleTest, IgnoresWhatIsNotForIt)
{
    sim::NetworkModule module({kMacA, 0x15, {1, 2, 6}}, moduleConfig(), s);
    discover(module);
    DeviceConfig other = moduleConfig();
    other.mac = kMacB;
    // A's stream is filed under B so that a request for B can be built at all; the MAC is then the
    // reason to ignore it.
    stored.insertOrUpdate(kMacB, stored.find(kMacA)->stream);
    auto forB = buildWriteRequest(other, stored, s);
    ASSERT_EQ(forB.error, WriteRequestError::None);
    EXPECT_FALSE(module.handle(forB.datagram));
    // A write for it, but enciphered with another key constant.
    ProtocolSettings otherKey = s;
    otherKey.rc4KeyConstant[3] ^= 0x55;
    // Back to the module's own MAC, which leaves the key as the reason to ignore the request.
    other.mac = kMacA;
    EXPECT_FALSE(module.handle(buildWriteRequest(other, stored, otherKey).datagram));
    // A reply is not a request.
    EXPECT_FALSE(module.handle(makeReply({}, s)));
    // 20 bytes are fewer than the 32-byte header.
    EXPECT_FALSE(module.handle(Bytes(20, 0)));
    EXPECT_EQ(module.writes(), 0u);

    // No stored stream for the MAC: no request.
    StoredStreamList empty;
    // The request is refused, not built from the record alone, since elements the program does not
    // know would then be missing from the write.
    EXPECT_EQ(buildWriteRequest(other, empty, s).error, WriteRequestError::NoStoredStream);
}

} // namespace
