// The simulator's network module over real UDP on 127.0.0.1, spoken to with the program's
// own request builders and judged by AcceptReply and DecodeElements.
#include <gtest/gtest.h>

#include <optional>

#include "core/bytes.h"
#include "netcfg/device_config.h"
#include "netmod_fixture.h"
#include "wpa_reference.h"

using namespace mst;
using namespace mst::netcfg;
using namespace mst::test;

namespace {

// Zeroes the whole field before copying, so a shorter text leaves no tail of the old one behind.
// The copy takes its length from the text alone, so the text must fit in N bytes.
template <std::size_t N>
void setText(std::array<uint8_t, N>& field, const std::string& t)
{
    field.fill(0);
    std::copy(t.begin(), t.end(), field.begin());
}

// The record the program would write back: the found one with a few settings changed.
DeviceConfig edited(DeviceConfig c)
{
    c.localIp = 0xC0A8114D; // 192.168.17.77
    c.gateway = 0xC0A811FE;
    setText(c.ssid, "Second Floor");
    setText(c.wpaPassphrase, "Maple-Lantern-2048");
    c.ports[0].setLocalPort(9200);
    c.ports[1].setLocalPort(9300);
    return c;
}

void expectAsConfigured(const DeviceConfig& c)
{
    EXPECT_EQ(c.localIp, 0xC0A81128u);
    EXPECT_EQ(c.gateway, 0xC0A81101u);
    EXPECT_EQ(fieldText(c.ssid), kSsid);
    EXPECT_EQ(fieldText(c.wpaPassphrase), kPassphrase);
    EXPECT_EQ(c.ports[0].localPort(), 9100);
    EXPECT_EQ(c.ports[1].localPort(), 9101);
}

// Mirrors edited() value for value. Each value differs from the configured one, so a module that
// ignored the write fails every line here.
void expectEdited(const DeviceConfig& c)
{
    EXPECT_EQ(c.localIp, 0xC0A8114Du);
    EXPECT_EQ(c.gateway, 0xC0A811FEu);
    EXPECT_EQ(fieldText(c.ssid), "Second Floor");
    EXPECT_EQ(fieldText(c.wpaPassphrase), "Maple-Lantern-2048");
    EXPECT_EQ(c.ports[0].localPort(), 9200);
    EXPECT_EQ(c.ports[1].localPort(), 9300);
}

// The result starts as Dropped, so a write that got no reply can't be taken for an accepted one.
struct WriteOutcome {
    std::optional<LoopbackUdp::Datagram> reply;
    AcceptResult result = AcceptResult::Dropped;
    ConfigExchange ex;
};

// Needs an earlier search with the same stored list, because the request is built from the stream
// that search kept for the module. A build error is recorded as a test failure, but the exchange
// still runs.
WriteOutcome write(const SimulatedModule& m, const DeviceConfig& record, StoredStreamList& stored,
                   const ProtocolSettings& s)
{
    WriteOutcome o;
    auto request = buildWriteRequest(record, stored, s);
    EXPECT_EQ(request.error, WriteRequestError::None);
    o.ex.command = ConfigCommand::Write;
    // AcceptReply gets the record that was sent along with the stored list, so both are set before
    // the reply is judged.
    o.ex.request = record;
    o.ex.stored = &stored;
    o.reply = m.exchange(request.datagram);
    if (o.reply) o.result = AcceptReply(o.ex, o.reply->sender, o.reply->bytes, s);
    return o;
}

TEST(NetworkModuleOverUdp, SearchReportsTheConfiguredModule)
{
    const auto s = protocolSettings();
    SimulatedModule m;
    ASSERT_TRUE(m.ok()) << m.failure();
    StoredStreamList stored;
    auto found = search(m, stored, s);
    ASSERT_TRUE(found.reply) << "no reply to a search within 5 s";
    ASSERT_EQ(found.result, AcceptResult::Accepted);
    EXPECT_EQ(found.reply->sender, 0x7F000001u);
    ASSERT_EQ(found.ex.modules.size(), 1u);

    const auto& h = found.ex.modules[0].header;
    EXPECT_TRUE(h.isReply());
    EXPECT_FALSE(h.doNotStore());
    EXPECT_EQ(h.command(), 1) << "search";
    EXPECT_EQ(h.status(), 0);
    EXPECT_EQ(h.mac(), kModuleMac);
    EXPECT_EQ(h.modelByte(), 0x15);

    const DeviceConfig& c = found.ex.modules[0].config;
    EXPECT_EQ(c.mac, kModuleMac);
    EXPECT_EQ(c.replyAddress, 0x7F000001u);
    EXPECT_EQ(c.versionMajor, 1);
    // The simulator was started with version "1.3.7": 1 is the major number, and 3 and 7 share the
    // minor field as its high and low byte, giving 0x0307.
    EXPECT_EQ(c.versionMinor, 0x0307);
    EXPECT_EQ(c.productCode, 0x15);
    EXPECT_TRUE(c.hasWifi);
    expectAsConfigured(c);
    EXPECT_EQ(c.subnetMask, 0xFFFFFF00u);
    EXPECT_EQ(c.dnsServer, 0xC0A81102u);
    EXPECT_EQ(c.options, 0x00010004u);
    EXPECT_EQ(c.wifiFlags, 0x00020001u);
    EXPECT_EQ(textOf(c.password), kPasswordText);
    EXPECT_EQ(c.ports[0].portMode(), 1);
    EXPECT_EQ(c.ports[1].portMode(), 3);
    // The module's PSK is the one any 802.11i implementation derives from its SSID and passphrase.
    if (haveWpaPassphrase()) {
        // Both sides are lower case, so the case toHex uses doesn't matter. If the reference gives
        // nothing, "refused" takes its place and can't equal a key in hex, so the check fails
        // instead of passing unnoticed.
        EXPECT_EQ(lowerHex(toHex(c.wpaPsk)), wpaPassphraseReference(kSsid, kPassphrase).value_or("refused"));
    }

    // The reply's stream is kept for the write that follows, and decodes to the same record.
    const auto* node = stored.find(kModuleMac);
    ASSERT_NE(node, nullptr);
    DeviceConfig again;
    // Decoding into a fresh record shows that the kept stream is complete by itself and doesn't
    // lean on what the search had already filled in.
    ASSERT_EQ(DecodeElements(node->stream, again), DecodeStatus::Ok);
    EXPECT_EQ(again.localIp, c.localIp);
    EXPECT_EQ(again.ssid, c.ssid);
}

// Each write status: the code comes back in the reply, and only 0 changes what the module holds.
TEST(NetworkModuleOverUdp, WriteStatusAndWhatTheNextSearchShows)
{
    const auto s = protocolSettings();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        uint8_t status;
    } cases[] = {
        {"module's own decision", {}, 0},
        {"forced 0", {"--netmod-write-status", "0"}, 0},
        {"forced 2 (password)", {"--netmod-write-status", "2"}, 2},
        {"forced 3 (product)", {"--netmod-write-status", "3"}, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts its own simulator, so a write that took effect in one case can't change
        // what the next one finds.
        SimulatedModule m(k.args);
        ASSERT_TRUE(m.ok()) << m.failure();
        StoredStreamList stored;
        auto found = search(m, stored, s);
        ASSERT_EQ(found.result, AcceptResult::Accepted);

        auto w = write(m, edited(found.ex.modules[0].config), stored, s);
        ASSERT_TRUE(w.reply) << "no reply to a write within 5 s";
        // Accepted is expected for the refused writes too: it says that the reply was taken as an
        // answer to this request, while the module's verdict is in the header's status.
        ASSERT_EQ(w.result, AcceptResult::Accepted);
        EXPECT_TRUE(w.ex.replyReceived);
        const auto& h = w.ex.modules[0].header;
        EXPECT_EQ(h.command(), 3) << "write";
        EXPECT_EQ(h.status(), k.status);
        EXPECT_EQ(h.mac(), kModuleMac);

        // A second search asks the module afresh, so the checks below rest on what it now holds
        // and not on what the write reply claimed.
        auto after = search(m, stored, s);
        ASSERT_EQ(after.result, AcceptResult::Accepted);
        const DeviceConfig& c = after.ex.modules[0].config;
        if (k.status == 0) {
            expectEdited(w.ex.modules[0].config); // the write reply already carries the new record
            expectEdited(c);
            if (haveWpaPassphrase()) {
                // The edit changed only SSID and passphrase, not the PSK, so a match shows that
                // the key follows the new pair.
                EXPECT_EQ(lowerHex(toHex(c.wpaPsk)),
                          wpaPassphraseReference("Second Floor", "Maple-Lantern-2048").value_or("refused"));
            }
        } else {
            expectAsConfigured(c);
        }
        // Settings the program did not touch survive the write.
        EXPECT_EQ(c.subnetMask, 0xFFFFFF00u);
        EXPECT_EQ(c.options, 0x00010004u);
        EXPECT_EQ(textOf(c.password), kPasswordText);
    }
}

TEST(NetworkModuleOverUdp, DamagedDatagramsGetNoReplyAndTheModuleKeepsAnswering)
{
    const auto s = protocolSettings();
    SimulatedModule m;
    ASSERT_TRUE(m.ok()) << m.failure();
    StoredStreamList stored;
    auto found = search(m, stored, s);
    ASSERT_EQ(found.result, AcceptResult::Accepted);
    const Bytes searchRequest = buildSearchRequest();
    const DeviceConfig record = edited(found.ex.modules[0].config);
    const Bytes writeRequest = buildWriteRequest(record, stored, s).datagram;
    // Makes sure that the offsets used below, such as kHeaderSize + 40, fall inside the body and
    // that cutting 3 bytes still leaves a body.
    ASSERT_GT(writeRequest.size(), kHeaderSize + 100);

    // Works on its own copy, so the sound request stays usable for the other cases. XOR with 0x20
    // inverts one bit, so the byte changes whatever it held, and at() throws on an offset outside
    // the datagram.
    auto flip = [](Bytes d, std::size_t at) {
        d.at(at) ^= 0x20;
        return d;
    };
    auto cut = [](const Bytes& d, std::size_t n) { return Bytes(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n)); };
    Bytes oversized = writeRequest;
    // One byte over the limit, with the sound request at the front and zeros behind it, so the
    // length is what sets it apart from a write that would be taken.
    oversized.resize(kMaxDatagram + 1, 0);
    struct Case {
        const char* name;
        Bytes datagram;
    } cases[] = {
        {"write with a flipped body byte", flip(writeRequest, kHeaderSize + 40)},
        {"write with a flipped last byte", flip(writeRequest, writeRequest.size() - 1)},
        {"write with a flipped header CRC", flip(writeRequest, 8)},
        {"write cut short", cut(writeRequest, writeRequest.size() - 3)},
        {"write for another module", flip(writeRequest, 15)},
        {"write longer than a datagram may be", oversized},
        {"search with a wrong magic", flip(searchRequest, 1)},
        {"search shorter than its header", cut(searchRequest, kHeaderSize - 1)},
        {"empty datagram", {}},
        {"the module's own reply sent back", found.reply->bytes},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Send reports success when the whole length was taken. For the empty datagram that is 0
        // of 0 bytes, so this case passes here too.
        ASSERT_TRUE(m.send(k.datagram));
        // The module answers in order: had it answered the damaged datagram, that reply would
        // arrive before the search reply.
        auto next = search(m, stored, s);
        ASSERT_TRUE(next.reply) << "the module stopped answering";
        ASSERT_EQ(next.result, AcceptResult::Accepted);
        // A reply to one of the damaged writes would be read here first and show command 3.
        EXPECT_EQ(next.ex.modules[0].header.command(), 1) << "search";
        expectAsConfigured(next.ex.modules[0].config);
    }
    // A sound write still goes through afterwards, and no reply to a damaged datagram is left over.
    auto w = write(m, record, stored, s);
    // A damaged search that got an answer could pass the loop, since its reply also carries
    // command 1. It would push every later reply back by one, though, and this write would then be
    // handed a search reply.
    ASSERT_EQ(w.result, AcceptResult::Accepted);
    EXPECT_EQ(w.ex.modules[0].header.command(), 3) << "write";
    EXPECT_EQ(w.ex.modules[0].header.status(), 0);
    expectEdited(w.ex.modules[0].config);
    // Silence is the expected outcome, so a passing run waits out the full 300 ms. This has to
    // come before stop(), while the module could still answer.
    EXPECT_FALSE(m.receive(300)) << "a datagram more than the requests asked for";
    EXPECT_EQ(m.stop(), 0) << m.failure();
}

// A reply the module marks "do not store" is taken into the table but its stream is not kept,
// so the program cannot build a write from it.
TEST(NetworkModuleOverUdp, DoNotStoreRepliesLeaveNoStreamToWriteFrom)
{
    const auto s = protocolSettings();
    SimulatedModule m({"--netmod-no-store"});
    ASSERT_TRUE(m.ok()) << m.failure();
    StoredStreamList stored;
    auto found = search(m, stored, s);
    // Not storing is no refusal: the reply is still accepted and its record can be read, as the
    // edit below does.
    ASSERT_EQ(found.result, AcceptResult::Accepted);
    EXPECT_TRUE(found.ex.modules[0].header.doNotStore());
    EXPECT_EQ(stored.find(kModuleMac), nullptr);
    // The record alone is not enough for a write. The builder reports the lack of a stream for
    // this MAC, and nothing is sent.
    EXPECT_EQ(buildWriteRequest(edited(found.ex.modules[0].config), stored, s).error,
              WriteRequestError::NoStoredStream);
}

} // namespace
