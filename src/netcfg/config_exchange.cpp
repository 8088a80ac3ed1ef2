/*
 * Builds the configuration protocol's request datagrams and turns received replies into module
 * records. A reply passes the header checks, is deciphered, decoded into ex.current and adjusted
 * for its model, and only then reaches the module table and the list of stored streams. A write
 * depends on that list: buildWriteRequest fails unless an earlier reply left a stream for the same
 * MAC. Outgoing bodies are encoded, merged with the stored stream when shorter than it, and sealed
 * last, because the cipher key includes the CRC of the finished body.
 */
#include "netcfg/config_exchange.h"

#include <algorithm>
#include <string>

#include "core/trace.h"
#include "wifi/config_element.h"
#include "wifi/crc16.h"
#include "netcfg/net_settings.h"
#include "netcfg/rc4.h"

namespace mst::netcfg {

ConfigHeader makeRequestHeader(ConfigCommand command, const Mac& mac)
{
    // The header starts zeroed, so status and CRC stay 0 here; sealDatagram writes the CRC later.
    ConfigHeader h;
    std::copy(kConfigMagic.begin(), kConfigMagic.end(), h.bytes.begin() + header::kMagic);
    h.bytes[header::kRequestMark] = header::kRequestMarkValue;
    h.bytes[header::kFlags] = header::kRequestFlags;
    h.bytes[header::kCommand] = static_cast<uint8_t>(command);
    std::copy(mac.begin(), mac.end(), h.bytes.begin() + header::kMac);
    return h;
}

static void cipher(const ProtocolSettings& settings, uint8_t crcLow, uint8_t crcHigh, std::span<uint8_t> body)
{
    // RC4 is its own inverse, so this one function both seals and opens. The last two key bytes
    // are the CRC as it lies in the header: CRC 0x1234 gives key[14] = 0x34 and key[15] = 0x12.
    std::array<uint8_t, 16> key{};
    std::copy(settings.rc4KeyConstant.begin(), settings.rc4KeyConstant.end(), key.begin());
    key[14] = crcLow;
    key[15] = crcHigh;
    Rc4 rc4(key);
    rc4.apply(body);
    std::fill(key.begin(), key.end(), 0);
}

Bytes sealDatagram(ConfigHeader h, ByteView stream, const ProtocolSettings& settings)
{
    // The CRC must be taken from the plain stream before enciphering. The header stays in clear,
    // so the receiver can read these two bytes and rebuild the key.
    writeLe16(h.bytes, header::kCrc, stream.empty() ? 0 : Crc16AugCcitt(stream));
    Bytes d(h.bytes.begin(), h.bytes.end());
    d.insert(d.end(), stream.begin(), stream.end());
    cipher(settings, h.bytes[header::kCrc], h.bytes[header::kCrc + 1], std::span<uint8_t>(d).subspan(kHeaderSize));
    return d;
}

Bytes openBody(ByteView datagram, const ProtocolSettings& settings)
{
    if (datagram.size() <= kHeaderSize) return {};
    Bytes body(datagram.begin() + kHeaderSize, datagram.end());
    // A wrong key is not noticed here; it shows up as broken elements when the result is decoded.
    cipher(settings, datagram[header::kCrc], datagram[header::kCrc + 1], body);
    return body;
}

bool StoredStreamList::insertOrUpdate(const Mac& mac, ByteView stream)
{
    // A refused stream leaves an earlier copy for the same MAC in place.
    if (stream.size() > kMaxStoredStream) return false;
    for (auto& n : m_nodes) {
        if (n.mac == mac) {
            n.stream.assign(stream.begin(), stream.end());
            return true;
        }
    }
    // A list keeps its nodes where they are, so a pointer from find stays valid while others are
    // added, until clear.
    m_nodes.push_back(Node{mac, Bytes(stream.begin(), stream.end())});
    return true;
}

const StoredStreamList::Node* StoredStreamList::find(const Mac& mac) const
{
    for (const auto& n : m_nodes)
        if (n.mac == mac) return &n;
    return nullptr;
}

static AcceptResult drop(const char* why)
{
    trace::line(std::string("configuration reply dropped: ") + why);
    return AcceptResult::Dropped;
}

AcceptResult AcceptReply(ConfigExchange& ex, uint32_t sender, ByteView datagram, const ProtocolSettings& settings,
                         uint16_t senderPort)
{
    // Reset before any check, so that a dropped datagram cannot leave the previous module's record
    // in current.
    ex.current = DeviceConfig{};
    ex.currentHeader = ConfigHeader{};
    if (datagram.empty()) return AcceptResult::Dropped;
    // A datagram shorter than the header has no header to read; one longer than a receive
    // can hold has been cut by the receive.
    if (datagram.size() < kHeaderSize) return drop("shorter than its header");
    if (datagram.size() > kMaxDatagram) return drop("longer than a datagram may be");
    std::copy_n(datagram.begin(), kHeaderSize, ex.currentHeader.bytes.begin());
    const ConfigHeader& h = ex.currentHeader;
    if (!h.magicOk()) return drop("not the configuration protocol");
    if (!h.isReply()) return drop("not a reply");

    const bool search = ex.command == ConfigCommand::Search;
    const bool full = search && ex.modules.size() >= kMaxModules;
    if (!search) {
        // Anyone can send a header with the target's MAC: only the module's own address and
        // port speak for it.
        if (sender != ex.request.replyAddress || senderPort != ex.request.replyPort) {
            trace::line("configuration reply from " + ipv4Text(sender) + ":" + std::to_string(senderPort) +
                        " ignored: not where the module answered the search from");
            return AcceptResult::Dropped;
        }
        const bool fromTarget = h.mac() == ex.request.mac;
        if (!fromTarget && !h.doNotStore()) return drop("not from the module being written");
    }

    Bytes stream = openBody(datagram, settings);
    if (DecodeElements(stream, ex.current) != DecodeStatus::Ok) {
        // Elements are stored as they are decoded, so a failure halfway leaves a partly filled
        // record that must be discarded.
        ex.current = DeviceConfig{};
        return AcceptResult::Dropped; // DecodeElements has traced why
    }
    DeviceConfig& c = ex.current;
    c.versionMajor = h.version(1);
    c.versionMinor = static_cast<uint16_t>(h.version(2) << 8 | h.version(3));
    // Runs after decoding because it changes options and serial parameters that the elements have
    // just set.
    ApplyModelRules(c, h.modelByte(), h.version(1), h.version(2), h.version(3));
    // The header's MAC replaces one that a MAC block element may have stored.
    c.mac = h.mac();
    c.replyAddress = sender;
    c.replyPort = senderPort;

    if (search) {
        // Tested before the full table is considered, so a module already listed is a Duplicate
        // even then. Its first record and stored stream are kept.
        for (const auto& m : ex.modules)
            if (m.config.mac == c.mac) return AcceptResult::Duplicate;
        if (full) {
            // Past the table: nothing is kept, but the module is counted once, so that the
            // list can say how many more answered.
            if (ex.overflow.count(c.mac) != 0) return AcceptResult::Duplicate;
            // Once the set is full, a further new MAC is not remembered and each of its replies
            // counts as Overflow again.
            if (ex.overflow.size() < kMaxOverflowMacs) ex.overflow.insert(c.mac);
            ex.current = DeviceConfig{};
            trace::line("configuration reply not kept: module table full");
            return AcceptResult::Overflow;
        }
        ex.modules.push_back(FoundModule{h, c});
        // What is stored is the deciphered stream. It fits the list's limit, as a datagram of at
        // most 1460 bytes has a body of at most 1428.
        if (ex.stored && !h.doNotStore()) ex.stored->insertOrUpdate(c.mac, stream);
        return AcceptResult::Accepted;
    }
    ex.replyReceived = true;
    // After a write the table holds just the module that replied.
    ex.modules.clear();
    ex.modules.push_back(FoundModule{h, c});
    // Replies to a write with command 2, 3 or 4 carry the module's configuration as stored.
    const uint8_t cmd = h.command();
    if (ex.stored && !h.doNotStore() && cmd >= 2 && cmd <= 4)
        ex.stored->insertOrUpdate(c.mac, stream);
    return AcceptResult::Accepted;
}

namespace {

struct Span {
    uint8_t type, index;
    // The range runs from the type byte through the CRC, so an element copied whole keeps a valid
    // CRC.
    std::size_t offset, length;
};

std::optional<std::vector<Span>> walk(ByteView stream)
{
    std::vector<Span> out;
    ElementWalker w(stream);
    ElementView e;
    for (;;) {
        auto step = w.next(e);
        if (step == ElementWalker::Step::End) return out;
        if (step != ElementWalker::Step::Element) return std::nullopt;
        out.push_back({e.type, e.index, e.offset, e.length});
    }
}

} // namespace

std::optional<Bytes> PatchStoredStream(ByteView built, ByteView stored, std::size_t maxLength)
{
    auto b = walk(built);
    auto s = walk(stored);
    if (!b || !s) return std::nullopt;
    auto findBuilt = [&](uint8_t type, uint8_t index) -> const Span* {
        for (const auto& e : *b)
            if (e.type == type && e.index == index) return &e;
        return nullptr;
    };
    Bytes out;
    // Holds addresses of entries in b, which must not grow or be reordered while they are
    // compared.
    std::vector<const Span*> used;
    for (const auto& e : *s) {
        if (e.type == static_cast<uint8_t>(ElementType::Filler)) continue; // added again below when needed
        const Span* nb = findBuilt(e.type, e.index);
        // The stored order is kept: built 1/0, 2/0, 5/1 and stored 2/0, 9/0, 1/0 give built 2/0,
        // stored 9/0, built 1/0, then built 5/1. A built element is used once; a repeated stored
        // one stays as it was.
        if (nb && std::find(used.begin(), used.end(), nb) == used.end()) {
            used.push_back(nb);
            out.insert(out.end(), built.begin() + static_cast<std::ptrdiff_t>(nb->offset),
                       built.begin() + static_cast<std::ptrdiff_t>(nb->offset + nb->length));
        } else {
            out.insert(out.end(), stored.begin() + static_cast<std::ptrdiff_t>(e.offset),
                       stored.begin() + static_cast<std::ptrdiff_t>(e.offset + e.length));
        }
    }
    for (const auto& e : *b) {
        if (e.type == static_cast<uint8_t>(ElementType::Filler) || std::find(used.begin(), used.end(), &e) != used.end())
            continue;
        out.insert(out.end(), built.begin() + static_cast<std::ptrdiff_t>(e.offset),
                   built.begin() + static_cast<std::ptrdiff_t>(e.offset + e.length));
    }
    // An empty element is 8 bytes long, so 512 becomes 520. The size limit is tested afterwards to
    // include it.
    if (!out.empty() && out.size() % 256 == 0) appendElement(out, ElementType::Filler, 0, {});
    if (out.size() > maxLength) return std::nullopt;
    return out;
}

Bytes buildSearchRequest()
{
    auto h = makeRequestHeader(ConfigCommand::Search, Mac{});
    return Bytes(h.bytes.begin(), h.bytes.end());
}

WriteRequest buildWriteRequest(const DeviceConfig& record, const StoredStreamList& stored,
                               const ProtocolSettings& settings)
{
    WriteRequest r;
    const auto* node = stored.find(record.mac);
    if (!node) {
        r.error = WriteRequestError::NoStoredStream;
        return r;
    }
    Bytes body = EncodeElements(record, settings);
    // A body at least as long as the stored stream is sent by itself, without merging.
    if (body.size() < node->stream.size()) {
        auto patched = PatchStoredStream(body, node->stream, kMaxDatagram - kHeaderSize);
        // A stored stream that cannot be walked ends here too and is reported as TooLarge.
        if (!patched) {
            r.error = WriteRequestError::TooLarge;
            return r;
        }
        body = std::move(*patched);
    }
    if (body.size() > kMaxDatagram - kHeaderSize) {
        r.error = WriteRequestError::TooLarge;
        return r;
    }
    r.datagram = sealDatagram(makeRequestHeader(ConfigCommand::Write, record.mac), body, settings);
    return r;
}

} // namespace mst::netcfg
