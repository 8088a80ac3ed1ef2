#include "sim/network_module.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

#include "core/trace.h"
#include "wifi/config_element.h"
#include "wifi/crc16.h"

namespace mst::sim {

using namespace mst::netcfg;

namespace {
// Puts `data` into the element `type`/`index` of a stream (same length) and renews its CRC.
void setElementData(Bytes& stream, ElementType type, uint8_t index, ByteView data)
{
    ElementWalker walker(stream);
    ElementView e;
    while (walker.next(e) == ElementWalker::Step::Element) {
        if (!e.is(type) || e.index != index || e.body.size() < data.size()) continue;
        std::copy(data.begin(), data.end(), stream.begin() + static_cast<std::ptrdiff_t>(e.offset + 4));
        const uint16_t crc = Crc16AugCcitt(ByteView(stream).subspan(e.offset, e.length - 2));
        writeLe16(stream, e.offset + e.length - 2, crc);
        return;
    }
}

// The offset of the empty type-0 element that ends `stream` (the encoder's filler), found by
// walking the elements; nothing when the stream ends otherwise or does not walk.
std::optional<std::size_t> trailingFiller(ByteView stream)
{
    ElementWalker walker(stream);
    ElementView e;
    std::optional<std::size_t> last;
    ElementWalker::Step step;
    while ((step = walker.next(e)) == ElementWalker::Step::Element)
        last = e.is(ElementType::Filler) && e.length == kMinElementLength ? std::optional(e.offset) : std::nullopt;
    if (step != ElementWalker::Step::End) return std::nullopt;
    return last;
}

// Encoding a Wi-Fi product's record derives its PSK (4096 rounds of PBKDF2). A crowd of
// simulated modules whose settings differ only in their MAC and address shares one encoding,
// so hundreds of them answer a search within its window. (The MAC is not among the encoded
// elements; the address is put into element 3/0 of the shared one.)
Bytes encodedElements(const DeviceConfig& config, const ProtocolSettings& settings)
{
    struct Entry {
        DeviceConfig config;
        std::array<char, 14> wifiExtraDefault;
        Bytes encoded;
    };
    static std::mutex mutex;
    static std::deque<Entry> memo;
    DeviceConfig key = config;
    key.mac = {};
    key.localIp = 0;
    std::lock_guard lock(mutex);
    auto found = std::find_if(memo.begin(), memo.end(), [&](const Entry& e) {
        return e.config == key && e.wifiExtraDefault == settings.wifiExtraDefault;
    });
    if (found == memo.end()) {
        memo.push_back({key, settings.wifiExtraDefault, EncodeElements(key, settings)});
        if (memo.size() > 16) memo.pop_front();
        found = memo.end() - 1;
    }
    Bytes encoded = found->encoded;
    const std::array<uint8_t, 4> ip{static_cast<uint8_t>(config.localIp >> 24), static_cast<uint8_t>(config.localIp >> 16),
                                    static_cast<uint8_t>(config.localIp >> 8), static_cast<uint8_t>(config.localIp)};
    setElementData(encoded, ElementType::Address, 0, ip);
    return encoded;
}
} // namespace

NetworkModule::NetworkModule(Identity id, DeviceConfig config, ProtocolSettings settings)
    : m_id(id), m_config(std::move(config)), m_settings(settings)
{
    m_config.mac = m_id.mac;
    applyProductRules(m_config);
}

Bytes NetworkModule::reply(ConfigCommand command, ConfigStatus status) const
{
    ConfigHeader h;
    std::copy(kConfigMagic.begin(), kConfigMagic.end(), h.bytes.begin() + header::kMagic);
    h.bytes[header::kRequestMark] = header::kRequestMarkValue;
    h.bytes[header::kFlags] = static_cast<uint8_t>(header::kReplyFlag | (m_doNotStore ? header::kDoNotStoreFlag : 0));
    h.bytes[header::kCommand] = static_cast<uint8_t>(command);
    h.bytes[header::kStatus] = static_cast<uint8_t>(status);
    std::copy(m_id.mac.begin(), m_id.mac.end(), h.bytes.begin() + header::kMac);
    h.bytes[header::kModel] = m_id.model;
    std::copy(m_id.version.begin(), m_id.version.end(), h.bytes.begin() + header::kVersion);
    // A module reports its stream with element 1 (its MAC) first.
    Bytes stream;
    std::array<uint8_t, 12> e1{};
    std::copy(m_id.mac.begin(), m_id.mac.end(), e1.begin());
    std::copy(m_config.element1Tail.begin(), m_config.element1Tail.end(), e1.begin() + 6);
    appendElement(stream, ElementType::MacBlock, 0, e1);
    Bytes rest = encodedElements(m_config, m_settings);
    // Drop the encoder's type-0 filler and add one again if the whole stream needs it. Only
    // the element walk tells the filler from data that happens to hold a zero byte there.
    if (const auto filler = trailingFiller(rest)) rest.resize(*filler);
    stream.insert(stream.end(), rest.begin(), rest.end());
    if (stream.size() % 256 == 0) appendElement(stream, ElementType::Filler, 0, {});
    if (stream.size() > kMaxDatagram - kHeaderSize) stream.clear(); // cannot be sent whole
    return sealDatagram(h, stream, m_settings);
}

std::optional<Bytes> NetworkModule::handle(ByteView datagram)
{
    if (datagram.size() < kHeaderSize || datagram.size() > kMaxDatagram) return std::nullopt;
    ConfigHeader h;
    std::copy_n(datagram.begin(), kHeaderSize, h.bytes.begin());
    if (!h.magicOk() || h.isReply()) return std::nullopt;
    if (h.command() == static_cast<uint8_t>(ConfigCommand::Search)) {
        ++m_searches;
        // The reply only changes with a write: a crowd of modules answering a search must not
        // derive their PSKs again for every request.
        if (!m_searchReply) m_searchReply = reply(ConfigCommand::Search, ConfigStatus::Done);
        return m_searchReply;
    }
    if (h.command() != static_cast<uint8_t>(ConfigCommand::Write) || h.mac() != m_id.mac) return std::nullopt;

    Bytes stream = openBody(datagram, m_settings);
    if (stream.empty() || Crc16AugCcitt(stream) != h.crc()) {
        trace::line("network module: write request with a body that does not decipher");
        return std::nullopt;
    }
    DeviceConfig written;
    if (DecodeElements(stream, written) != DecodeStatus::Ok) return std::nullopt;
    ++m_writes;
    written.mac = m_id.mac;
    m_lastWritten = written;

    ConfigStatus status = ConfigStatus::Done;
    if (m_forcedStatus) {
        status = static_cast<ConfigStatus>(*m_forcedStatus);
    } else {
        const bool passwordSet = std::any_of(m_config.password.begin(), m_config.password.end(), [](uint8_t b) { return b != 0; });
        if (passwordSet && written.password != m_config.password) status = ConfigStatus::PasswordMismatch;
        else if (written.productCode != m_config.productCode || written.productCodeExt != m_config.productCodeExt)
            status = ConfigStatus::ProductMismatch;
    }
    if (status == ConfigStatus::Done) {
        // Versions and the reply address are the program's view; the module keeps its own.
        written.element1Tail = m_config.element1Tail;
        written.versionMajor = m_config.versionMajor;
        written.versionMinor = m_config.versionMinor;
        written.replyAddress = 0;
        m_config = written;
        m_searchReply.reset();
    }
    return reply(ConfigCommand::Write, status);
}

} // namespace mst::sim
