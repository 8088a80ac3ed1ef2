#include "sim/network_module.h"

#include <algorithm>

#include "core/trace.h"
#include "netcfg/config_element.h"
#include "netcfg/crc16.h"

namespace mst::sim {

using namespace mst::netcfg;

NetworkModule::NetworkModule(Identity id, DeviceConfig config, ProtocolSettings settings)
    : m_id(id), m_config(std::move(config)), m_settings(settings)
{
    m_config.mac = m_id.mac;
    ApplyProductRules(m_config);
}

Bytes NetworkModule::reply(uint8_t command, uint8_t status) const
{
    ConfigHeader h;
    std::copy(ConfigMagic.begin(), ConfigMagic.end(), h.bytes.begin());
    h.bytes[4] = 0x10;
    h.bytes[5] = static_cast<uint8_t>(0x80 | (m_doNotStore ? 0x02 : 0));
    h.bytes[6] = command;
    h.bytes[7] = status;
    std::copy(m_id.mac.begin(), m_id.mac.end(), h.bytes.begin() + 10);
    h.bytes[16] = m_id.model;
    std::copy(m_id.version.begin(), m_id.version.end(), h.bytes.begin() + 17);
    // A module reports its stream with element 1 (its MAC) first.
    Bytes stream;
    std::array<uint8_t, 12> e1{};
    std::copy(m_id.mac.begin(), m_id.mac.end(), e1.begin());
    std::copy(m_config.element1Tail.begin(), m_config.element1Tail.end(), e1.begin() + 6);
    AppendElement(stream, 1, 0, e1);
    Bytes rest = EncodeElements(m_config, m_settings);
    // Drop the encoder's type-0 filler and add one again if the whole stream needs it.
    if (rest.size() >= 8 && rest.size() % 256 == 8 && rest[rest.size() - 8] == 0) rest.resize(rest.size() - 8);
    stream.insert(stream.end(), rest.begin(), rest.end());
    if (stream.size() % 256 == 0) AppendElement(stream, 0, 0, {});
    if (stream.size() > MaxDatagram - HeaderSize) stream.clear(); // cannot be sent whole
    return SealDatagram(h, stream, m_settings);
}

std::optional<Bytes> NetworkModule::handle(ByteView datagram)
{
    if (datagram.size() < HeaderSize || datagram.size() > MaxDatagram) return std::nullopt;
    ConfigHeader h;
    std::copy_n(datagram.begin(), HeaderSize, h.bytes.begin());
    if (!h.magicOk() || h.isReply()) return std::nullopt;
    if (h.command() == CommandSearch) {
        ++m_searches;
        return reply(CommandSearch, 0);
    }
    if (h.command() != CommandWrite || h.mac() != m_id.mac) return std::nullopt;

    Bytes stream = OpenBody(datagram, m_settings);
    if (stream.empty() || Crc16AugCcitt(stream) != h.crc()) {
        trace::line("network module: write request with a body that does not decipher");
        return std::nullopt;
    }
    DeviceConfig written;
    if (DecodeElements(stream, written) != DecodeStatus::Ok) return std::nullopt;
    ++m_writes;
    written.mac = m_id.mac;
    m_lastWritten = written;

    uint8_t status = 0;
    if (m_forcedStatus) {
        status = *m_forcedStatus;
    } else {
        const bool passwordSet = std::any_of(m_config.password.begin(), m_config.password.end(), [](uint8_t b) { return b != 0; });
        if (passwordSet && written.password != m_config.password) status = 2;
        else if (written.productCode != m_config.productCode || written.productCodeExt != m_config.productCodeExt) status = 3;
    }
    if (status == 0) {
        // Versions and the reply address are the program's view; the module keeps its own.
        written.element1Tail = m_config.element1Tail;
        written.versionMajor = m_config.versionMajor;
        written.versionMinor = m_config.versionMinor;
        written.replyAddress = 0;
        m_config = written;
    }
    return reply(CommandWrite, status);
}

} // namespace mst::sim
