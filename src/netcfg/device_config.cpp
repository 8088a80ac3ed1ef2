/*
 * Converts a DeviceConfig to and from the element stream of the configuration protocol. Both
 * directions share one table whose rows tie an element's type and index to a record field:
 * EncodeElements writes the rows in table order where their condition holds, while DecodeElements
 * follows the stream and looks a row up for each element. Product codes found while decoding set
 * the capability flags and I/O counts that later decide which rows are written. ApplyModelRules is
 * a separate step for after decoding, since it needs the model and version from the reply header
 * and corrects fields that the elements supplied.
 */
#include "netcfg/device_config.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/fixed_traces.h"
#include "core/trace.h"
#include "wifi/config_element.h"
#include "wifi/wpa_psk.h"

namespace mst::netcfg {

bool hasEightIo(uint16_t code, uint16_t ext)
{
    // A product is known by either of its two codes, so one match is enough even while the other
    // is still 0.
    return code == product::kEightIo || ext == product::kEightIoExtA || ext == product::kEightIoExtB;
}

bool hasFourIo(uint16_t code, uint16_t ext) { return code == product::kFourIo || ext == product::kFourIoExt; }

bool isWifiProduct(uint16_t code, uint16_t ext)
{
    return code == product::kWifi || ext == product::kWifiExtA || ext == product::kWifiExtB;
}

bool isTwinSerialProduct(uint16_t code, uint16_t ext)
{
    return code == product::kTwinSerial || ext == product::kTwinSerialExt;
}

bool isPortCheckedIoProduct(uint16_t code, uint16_t ext)
{
    // Four-I/O products qualify by their extended code only; product code kFourIo alone does not.
    return hasEightIo(code, ext) || ext == product::kFourIoExt;
}

void applyProductRules(DeviceConfig& c)
{
    // The first matching branch wins, so an eight-I/O code takes precedence over a Wi-Fi one.
    // DecodeElements calls this after each product-code element, when perhaps only one of the two
    // codes is known; the last call sees both.
    const uint16_t p = c.productCode, x = c.productCodeExt;
    if (hasEightIo(p, x)) {
        c.inputCount = c.outputCount = 8;
        c.hasIo = true;
    } else if (hasFourIo(p, x)) {
        c.inputCount = c.outputCount = 4;
        c.hasIo = true;
    } else if (p == product::kWithElement38) {
        c.hasElement38 = true;
        c.hasIo = false;
    } else if (isWifiProduct(p, x)) {
        c.hasWifi = true;
    } else {
        // Only this branch clears all three flags. The others touch just the ones they name, and
        // the I/O counts keep their old values, which is harmless because the I/O rows also ask
        // for hasIo.
        c.hasIo = c.hasElement38 = c.hasWifi = false;
    }
}

namespace {

// Module models (reply header byte 16) by the version rules that apply to them.
constexpr uint8_t kIoModels[] = {0x10, 0x20, 0x21, 0x22};
constexpr uint8_t kOptionModelsFrom12[] = {0x11, 0x12, 0x23, 0x24, 0x25}; // option bit 25 from 1.2
constexpr uint8_t kOptionModelsFrom13[] = {0x14, 0x26};                   // option bit 25 from 1.3
constexpr uint8_t kTwoPortSerialModels[] = {0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25};
constexpr uint8_t kOnePortSerialModels[] = {0x14, 0x26};

constexpr uint32_t kOptionBit25 = 0x02000000u;
constexpr uint32_t kOptionBits25And18And19Cleared = 0xFDF3FFFFu;
constexpr uint32_t kSerialModeBit = 0x40000u;
constexpr uint16_t kDefaultIoPort = 80;

template <std::size_t N>
bool among(const uint8_t (&set)[N], uint8_t model)
{
    return std::find(std::begin(set), std::end(set), model) != std::end(set);
}

} // namespace

// Several models stand in more than one list, so the tests are separate ifs and not a chain. Model
// 0x11, for example, gets both an option bit and the serial bits of two ports. A model in none of
// the lists leaves the record unchanged.
void ApplyModelRules(DeviceConfig& c, uint8_t m, uint8_t v1, uint8_t v2, uint8_t v3)
{
    if (among(kIoModels, m) && c.ioPortValue == 0) c.ioPortValue = kDefaultIoPort;

    // The two directions differ: a newer version sets bit 25 alone and leaves 18 and 19 as
    // received, while an older one clears all three.
    auto optionBits = [&](bool newer) {
        if (newer) c.options |= kOptionBit25;
        else c.options &= kOptionBits25And18And19Cleared;
    };
    if (among(kOptionModelsFrom12, m)) optionBits(v1 >= 1 && v2 >= 2);
    if (among(kOptionModelsFrom13, m)) optionBits(v1 >= 1 && v2 >= 3);

    auto serialBit = [&](std::size_t port, bool set) {
        auto& w = c.ports[port].serialParams[0];
        w = set ? (w | kSerialModeBit) : (w & ~kSerialModeBit);
    };
    if (among(kTwoPortSerialModels, m)) {
        // Version 1.2.4 and 1.3.0 set the bit, 1.2.3 clears it. The received value is overwritten
        // either way.
        const bool set = v1 >= 1 && (v2 > 2 || (v2 == 2 && v3 >= 4));
        serialBit(0, set);
        serialBit(1, set);
    }
    // The same rule with a later limit, for port 0 only: 1.4.1 sets the bit and 1.4.0 clears it.
    if (among(kOnePortSerialModels, m)) serialBit(0, v1 >= 1 && (v2 > 4 || (v2 == 4 && v3 >= 1)));
}

namespace {

// ---- The element table ------------------------------------------------------------------
//
// One row per element the codec knows, in the order EncodeElements writes them: when the row
// is written (nullptr: never), how its data is made from the record, and how the record takes
// it back from a received element's data area (zero-filled to kElementDataArea bytes, so a
// short element leaves the rest of a field zero). DecodeElements stores an element by the
// first row of its type and index that it may match.

enum class Match {
    Exact,      // this type and index
    AnyIndex,   // this type, whatever the index
    EncodeOnly, // written from here, but received elements of this type and index go elsewhere
};

using Written = bool (*)(const DeviceConfig&);
using Put = void (*)(const DeviceConfig&, Bytes& data); // replaces `data`
using Take = void (*)(DeviceConfig&, const uint8_t* area);

// The row order matters twice: it is the order on the wire, and the first suitable row receives an
// element. A row with a null written is never encoded, so its put may be null too; take is called
// without a test, so a row that can be matched must have one.
struct ElementField {
    ElementType type;
    uint8_t index;
    Match match;
    Written written;
    Put put;
    Take take;
};

uint32_t loadLe32(const uint8_t* p)
{
    // The bytes are widened before shifting; a plain byte would become a signed int, and 0x80
    // shifted by 24 does not fit one.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t loadBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void appendLe32(Bytes& d, uint32_t v)
{
    // This appends, so a put function that uses it has to clear the buffer first: the same buffer
    // serves row after row.
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Fields of the record, by member.
template <auto Member>
constexpr Put putBytes()
{
    // The member is a template argument and not a capture, which lets the lambda convert to the
    // plain function pointer a row holds.
    return [](const DeviceConfig& c, Bytes& d) { d.assign((c.*Member).begin(), (c.*Member).end()); };
}
template <auto Member>
constexpr Take takeBytes()
{
    // The copy takes the field's full size whatever the element's length: a shorter element is
    // followed by zeroes from the area, a longer one is cut. The field must therefore not be
    // larger than the area.
    return [](DeviceConfig& c, const uint8_t* a) { std::memcpy((c.*Member).data(), a, (c.*Member).size()); };
}
template <auto Member, std::size_t Slot>
constexpr Put putSlot()
{
    return [](const DeviceConfig& c, Bytes& d) { d.assign((c.*Member)[Slot].begin(), (c.*Member)[Slot].end()); };
}
template <auto Member, std::size_t Slot>
constexpr Take takeSlot()
{
    return [](DeviceConfig& c, const uint8_t* a) { std::memcpy((c.*Member)[Slot].data(), a, (c.*Member)[Slot].size()); };
}
template <auto Member>
constexpr Put putLe16()
{
    return [](const DeviceConfig& c, Bytes& d) { d = {static_cast<uint8_t>(c.*Member), static_cast<uint8_t>((c.*Member) >> 8)}; };
}
template <auto Member>
constexpr Take takeLe16()
{
    // For bytes 50 00 the value is 0x0050, that is 80.
    return [](DeviceConfig& c, const uint8_t* a) { c.*Member = static_cast<uint16_t>(a[0] | a[1] << 8); };
}
template <auto Member>
constexpr Put putLe32()
{
    return [](const DeviceConfig& c, Bytes& d) {
        d.clear();
        appendLe32(d, c.*Member);
    };
}
template <auto Member>
constexpr Take takeLe32()
{
    return [](DeviceConfig& c, const uint8_t* a) { c.*Member = loadLe32(a); };
}
// Addresses travel in network order.
template <auto Member>
constexpr Put putBe32()
{
    return [](const DeviceConfig& c, Bytes& d) {
        const uint32_t v = c.*Member;
        d = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    };
}
template <auto Member>
constexpr Take takeBe32()
{
    return [](DeviceConfig& c, const uint8_t* a) { c.*Member = loadBe32(a); };
}

// Fields of serial port I; an element of its serial parameters or network settings marks the
// port present.
template <std::size_t I>
constexpr Put putSerialParams()
{
    return [](const DeviceConfig& c, Bytes& d) {
        d.clear();
        for (uint32_t w : c.ports[I].serialParams) appendLe32(d, w);
    };
}
template <std::size_t I>
constexpr Take takeSerialParams()
{
    return [](DeviceConfig& c, const uint8_t* a) {
        // The three words lie at offsets 0, 4 and 8 of the area.
        for (std::size_t w = 0; w < 3; ++w) c.ports[I].serialParams[w] = loadLe32(a + 4 * w);
        c.ports[I].present = true;
    };
}
template <std::size_t I, auto Member>
constexpr Put putPort()
{
    return [](const DeviceConfig& c, Bytes& d) { d.assign((c.ports[I].*Member).begin(), (c.ports[I].*Member).end()); };
}
template <std::size_t I, auto Member, bool MarksPresent>
constexpr Take takePort()
{
    return [](DeviceConfig& c, const uint8_t* a) {
        std::memcpy((c.ports[I].*Member).data(), a, (c.ports[I].*Member).size());
        // The peer-text rows pass false, so a port known only by its peer text stays absent: its
        // rows are not written and CheckPorts ignores it.
        if (MarksPresent) c.ports[I].present = true;
    };
}

// When a row is written.
bool always(const DeviceConfig&) { return true; }
template <std::size_t I>
bool portPresent(const DeviceConfig& c)
{
    return c.ports[I].present;
}
// Bits 21-23 of the options choose the index of the host-text element (or none).
constexpr uint32_t kHostTextBits = 0xE00000u;
bool hostTextAs128(const DeviceConfig& c)
{
    const uint32_t bits = c.options & kHostTextBits;
    // Bit 23 clear and bit 22 clear selects index 128, whatever bit 21 says; options 0x200000 is
    // such a case.
    return bits == 0x000000u || bits == 0x200000u;
}
bool hostTextAs129(const DeviceConfig& c)
{
    const uint32_t bits = c.options & kHostTextBits;
    // Bit 22 set with bit 23 clear selects 129. With bit 23 set neither test holds and no host
    // text is written, though a received one is still stored from either index.
    return bits == 0x400000u || bits == 0x600000u;
}
bool withIo(const DeviceConfig& c) { return c.hasIo; }
template <std::size_t J>
bool withOutput(const DeviceConfig& c)
{
    // A count of 4 writes slots 0 to 3. The cap of 8 matches the eight rows made for the slots.
    return c.hasIo && J < std::min<std::size_t>(c.outputCount, 8);
}
template <std::size_t K>
bool withInput(const DeviceConfig& c)
{
    return c.hasIo && K < std::min<std::size_t>(c.inputCount, 8);
}
bool withElement38(const DeviceConfig& c) { return c.hasElement38; }
bool withWifi(const DeviceConfig& c) { return c.hasWifi; }

using T = ElementType;
using C = DeviceConfig;

template <std::size_t I>
void addPortRows(std::vector<ElementField>& t)
{
    // Peer texts are received for ports 0 and 1 only: 35/2 and 35/3 are other texts.
    constexpr Match kPeerMatch = I < 2 ? Match::Exact : Match::EncodeOnly;
    // The condition is the port's present flag for the three rows alike, so a port is written
    // whole or not at all.
    t.push_back({T::SerialParams, I, Match::Exact, portPresent<I>, putSerialParams<I>(), takeSerialParams<I>()});
    t.push_back({T::NetSettings, I, Match::Exact, portPresent<I>, putPort<I, &PortBlock::netSettings>(),
                 takePort<I, &PortBlock::netSettings, true>()});
    t.push_back({T::Text, I, kPeerMatch, portPresent<I>, putPort<I, &PortBlock::peerText>(),
                 takePort<I, &PortBlock::peerText, false>()});
}

template <std::size_t... J>
void addOutputMacroRows(std::vector<ElementField>& t, std::index_sequence<J...>)
{
    (t.push_back({T::OutputMacro, J, Match::Exact, withOutput<J>, putSlot<&C::outputMacros, J>(),
                  takeSlot<&C::outputMacros, J>()}),
     ...);
}
template <std::size_t... K>
void addInputNameRows(std::vector<ElementField>& t, std::index_sequence<K...>)
{
    (t.push_back({T::Names, static_cast<uint8_t>(K + 1), Match::Exact, withInput<K>, putSlot<&C::inputNames, K>(),
                  takeSlot<&C::inputNames, K>()}),
     ...);
}
template <std::size_t... M>
void addOutputNameRows(std::vector<ElementField>& t, std::index_sequence<M...>)
{
    (t.push_back({T::Names, static_cast<uint8_t>(M + 9), Match::Exact, withOutput<M>, putSlot<&C::outputNames, M>(),
                  takeSlot<&C::outputNames, M>()}),
     ...);
}

std::vector<ElementField> buildElementTable()
{
    // Moving a row changes the order of the elements sent. Both product codes come first, the
    // extended one leading.
    std::vector<ElementField> t;
    t.push_back({T::ProductCode, 1, Match::Exact, always, putLe16<&C::productCodeExt>(), takeLe16<&C::productCodeExt>()});
    t.push_back({T::ProductCode, 0, Match::Exact, always, putLe16<&C::productCode>(), takeLe16<&C::productCode>()});
    t.push_back({T::Address, 0, Match::Exact, always, putBe32<&C::localIp>(), takeBe32<&C::localIp>()});
    t.push_back({T::Address, 1, Match::Exact, always, putBe32<&C::subnetMask>(), takeBe32<&C::subnetMask>()});
    t.push_back({T::Address, 2, Match::Exact, always, putBe32<&C::gateway>(), takeBe32<&C::gateway>()});
    t.push_back({T::Address, 3, Match::Exact, always, putBe32<&C::dnsServer>(), takeBe32<&C::dnsServer>()});
    addPortRows<0>(t);
    addPortRows<1>(t);
    addPortRows<2>(t);
    addPortRows<3>(t);
    // An AnyIndex row is written with the index given here but takes received elements of its type
    // under any index.
    t.push_back({T::Options, 0, Match::AnyIndex, always, putLe32<&C::options>(), takeLe32<&C::options>()});
    t.push_back({T::Names, 0, Match::Exact, always, putBytes<&C::text7Index0>(), takeBytes<&C::text7Index0>()});
    t.push_back({T::Block33, 0, Match::AnyIndex, always, putBytes<&C::block33>(), takeBytes<&C::block33>()});
    t.push_back({T::Block34, 0, Match::AnyIndex, always, putBytes<&C::block34>(), takeBytes<&C::block34>()});
    t.push_back({T::TextBlock, 0, Match::Exact, always, putBytes<&C::firstText>(), takeBytes<&C::firstText>()});
    t.push_back({T::TextBlock, 1, Match::Exact, always, putBytes<&C::secondText>(), takeBytes<&C::secondText>()});
    // This row and the next share one field; their conditions exclude each other, so at most one
    // of them is written.
    t.push_back({T::Text, 128, Match::Exact, hostTextAs128, putBytes<&C::hostText>(), takeBytes<&C::hostText>()});
    t.push_back({T::Text, 129, Match::Exact, hostTextAs129, putBytes<&C::hostText>(), takeBytes<&C::hostText>()});
    t.push_back({T::Password, 0, Match::Exact, always, putBytes<&C::password>(), takeBytes<&C::password>()});
    t.push_back({T::Password, 1, Match::Exact, always, putBytes<&C::block6Index1>(), takeBytes<&C::block6Index1>()});
    t.push_back({T::IoPort, 0, Match::AnyIndex, withIo, putLe16<&C::ioPortValue>(), takeLe16<&C::ioPortValue>()});
    addOutputMacroRows(t, std::make_index_sequence<8>());
    t.push_back({T::IoOptions, 0, Match::AnyIndex, withIo, putBytes<&C::ioOptions>(), takeBytes<&C::ioOptions>()});
    t.push_back({T::Text, 2, Match::Exact, withIo, putBytes<&C::text35Index2>(), takeBytes<&C::text35Index2>()});
    addInputNameRows(t, std::make_index_sequence<8>());
    addOutputNameRows(t, std::make_index_sequence<8>());
    t.push_back({T::Block38, 0, Match::AnyIndex, withElement38, putBytes<&C::block38>(), takeBytes<&C::block38>()});
    t.push_back({T::Text, 3, Match::Exact, withElement38, putBytes<&C::text35Index3>(), takeBytes<&C::text35Index3>()});
    t.push_back({T::Block39, 0, Match::AnyIndex, always, putBytes<&C::block39>(), takeBytes<&C::block39>()});
    t.push_back({T::Block40, 0, Match::AnyIndex, always, putBytes<&C::block40>(), takeBytes<&C::block40>()});
    t.push_back({T::Wifi, 0, Match::Exact, withWifi, putLe32<&C::wifiFlags>(), takeLe32<&C::wifiFlags>()});
    t.push_back({T::Wifi, 1, Match::Exact, withWifi, putBytes<&C::ssid>(), takeBytes<&C::ssid>()});
    t.push_back({T::Wifi, 2, Match::Exact, withWifi, putBytes<&C::wep40Keys>(), takeBytes<&C::wep40Keys>()});
    t.push_back({T::Wifi, 3, Match::Exact, withWifi, putBytes<&C::wep104Keys>(), takeBytes<&C::wep104Keys>()});
    t.push_back({T::Wifi, 4, Match::Exact, withWifi, putBytes<&C::wpaPassphrase>(), takeBytes<&C::wpaPassphrase>()});
    // EncodeElements derives this value afresh for Wi-Fi products before the row is written.
    t.push_back({T::Wifi, 5, Match::Exact, withWifi, putBytes<&C::wpaPsk>(), takeBytes<&C::wpaPsk>()});
    t.push_back({T::Wifi, 6, Match::Exact, withWifi, putBytes<&C::wifiExtra>(), takeBytes<&C::wifiExtra>()});
    // Received only: the MAC block (the MAC itself comes from the reply header as well).
    t.push_back({T::MacBlock, 0, Match::AnyIndex, nullptr, nullptr, [](DeviceConfig& c, const uint8_t* a) {
                     std::memcpy(c.mac.data(), a, c.mac.size());
                     std::memcpy(c.element1Tail.data(), a + c.mac.size(), c.element1Tail.size());
                 }});
    return t;
}

const std::vector<ElementField>& elementTable()
{
    // Built on the first call and constant afterwards, so row pointers handed out by receivedField
    // stay valid.
    static const std::vector<ElementField> kTable = buildElementTable();
    return kTable;
}

const ElementField* receivedField(uint8_t type, uint8_t index)
{
    for (const ElementField& f : elementTable()) {
        if (static_cast<uint8_t>(f.type) != type) continue;
        // EncodeOnly rows are passed over: a received Text element with index 2 skips the peer
        // text of port 2 and ends at the later row for text35Index2.
        if (f.match == Match::AnyIndex || (f.match == Match::Exact && f.index == index)) return &f;
    }
    return nullptr;
}

} // namespace

Bytes EncodeElements(const DeviceConfig& record, const ProtocolSettings& settings)
{
    // The adjustments below are made on a copy, so the caller's record keeps its own values.
    DeviceConfig c = record;
    Bytes s;
    // Up to 2400 bytes the stream grows without being moved. That is no limit on the result;
    // buildWriteRequest checks the size that may be sent.
    s.reserve(2400);
    if (isTwinSerialProduct(c.productCode, c.productCodeExt) &&
        c.ports[0].serialParams[1] == c.ports[0].serialParams[2])
        c.ports[1].serialParams[2] = 0;
    if (isWifiProduct(c.productCode, c.productCodeExt)) {
        // The passphrase is the 32-byte field up to its first zero byte.
        std::array<uint8_t, 64> pass{};
        // The remaining bytes of the 64 are zero, so a passphrase that fills its whole 32-byte
        // field still ends in a zero byte.
        std::copy(c.wpaPassphrase.begin(), c.wpaPassphrase.end(), pass.begin());
        wifi::WpaPsk psk{};
        wifi::DeriveWpaPsk(psk, pass, c.ssid);
        // The key depends on both passphrase and SSID. Replacing the copy's wpaPsk here means that
        // an edit to either cannot send a key that no longer fits.
        std::copy(psk.begin(), psk.end(), c.wpaPsk.begin());
        OPENSSL_cleanse(pass.data(), pass.size());
        OPENSSL_cleanse(psk.data(), psk.size());
        // The default goes in only when the first 14 bytes are all zero; a single nonzero byte
        // among them keeps all 14 as they are.
        if (std::all_of(c.wifiExtra.begin(), c.wifiExtra.begin() + 14, [](uint8_t b) { return b == 0; }))
            std::memcpy(c.wifiExtra.data(), settings.wifiExtraDefault.data(), 14);
    }
    Bytes data;
    for (const ElementField& f : elementTable()) {
        // The null test must come first, for the receive-only MAC block. The conditions read flags
        // such as hasIo and not the product codes, so a record whose codes were changed needs
        // applyProductRules before it is encoded.
        if (!f.written || !f.written(c)) continue;
        f.put(c, data);
        appendElement(s, f.type, f.index, data);
    }
    OPENSSL_cleanse(data.data(), data.size());
    // The stream is never empty here, as several rows are unconditional. PatchStoredStream drops
    // this filler and decides anew, because merging changes the length.
    if (s.size() % 256 == 0) appendElement(s, ElementType::Filler, 0, {});
    // The copy held the keys, the passphrase and the password.
    static_assert(std::is_trivially_copyable_v<DeviceConfig>);
    // Overwriting raw bytes is valid only for a trivially copyable type; a string or vector member
    // would break it, and the assertion then stops the build. A plain memset just before the
    // object dies could be optimised away.
    OPENSSL_cleanse(&c, sizeof c);
    return s;
}

const char* decodeStatusText(DecodeStatus s)
{
    switch (s) {
    case DecodeStatus::Ok: return "ok";
    case DecodeStatus::Truncated: return "an element runs past the end of the stream";
    case DecodeStatus::BadLength: return "an element has an impossible length";
    case DecodeStatus::BadCrc: return "an element's CRC is wrong";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

DecodeStatus DecodeElements(ByteView stream, DeviceConfig& c)
{
    // The record is neither cleared first nor restored on failure. Fields without an element keep
    // what they held, so callers start from a fresh DeviceConfig and discard it unless the result
    // is Ok. When a field's element occurs twice, the later one wins.
    ElementWalker walker(stream);
    ElementView e;
    for (;;) {
        switch (walker.next(e)) {
        case ElementWalker::Step::End: return DecodeStatus::Ok;
        case ElementWalker::Step::Truncated:
            trace::fixedLine(trace::fixed::kElementOverrun);
            return DecodeStatus::Truncated;
        case ElementWalker::Step::BadLength:
            trace::fixedLine(trace::fixed::kElementOverrun);
            return DecodeStatus::BadLength;
        case ElementWalker::Step::BadCrc: trace::fixedLine(trace::fixed::kElementCrc); return DecodeStatus::BadCrc;
        // This break leaves only the switch; the element is then handled below and the loop goes
        // on.
        case ElementWalker::Step::Element: break;
        }
        // Types 0, 4, 10-15, 17-31, 41-63 and above 64 carry nothing we keep; 48 and 49 are
        // accepted and carry nothing either.
        const ElementField* f = receivedField(e.type, e.index);
        // An unknown element is no error. It is absent from the record but remains in the stream
        // that AcceptReply may store, from which PatchStoredStream can carry it into a write.
        if (!f) continue;
        // A new zeroed area for each element keeps the bytes of a longer predecessor out of a
        // short one. The copy relies on the walker having refused data beyond the area's size.
        std::array<uint8_t, kElementDataArea> area{};
        std::copy(e.body.begin(), e.body.end(), area.begin());
        f->take(c, area.data());
        // Must follow take, since the rules read the code that was just stored.
        if (f->type == ElementType::ProductCode) applyProductRules(c);
        // The area may have held a passphrase, a key or the password.
        OPENSSL_cleanse(area.data(), area.size());
    }
}

} // namespace mst::netcfg
