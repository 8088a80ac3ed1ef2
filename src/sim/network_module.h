#pragma once
// A network module of the configuration protocol as the simulator plays it: it answers a
// search with its element stream and a write with a status and its (new) stream, both
// sealed with the same codecs the program uses. Datagram in, datagram out: the socket side
// lives in network_module_feature.cpp, and tests drive this class directly.
#include <array>
#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "core/protocol_settings.h"
#include "netcfg/config_exchange.h"
#include "netcfg/device_config.h"

namespace mst::sim {

class NetworkModule {
public:
    struct Identity {
        netcfg::Mac mac{};
        uint8_t model = 0;
        std::array<uint8_t, 3> version{1, 2, 4};
    };

    NetworkModule(Identity id, netcfg::DeviceConfig config, ProtocolSettings settings);

    // Status of write replies: 0 applies what was written; 2 (password mismatch) and
    // 3 (product ID mismatch) refuse it. Without a forced status the module itself answers 2
    // when its password is set and the written one differs, and 3 when the written product
    // codes are not its own.
    void forceWriteStatus(std::optional<uint8_t> status) { m_forcedStatus = status; }
    // Header byte 5 bit 1 on replies: "do not store this stream".
    void setDoNotStoreFlag(bool on)
    {
        m_doNotStore = on;
        m_searchReply.reset();
    }

    // The reply to one datagram, or nothing when the module ignores it (not a request of
    // the protocol, a write for another module, a body that does not decipher and decode).
    std::optional<Bytes> handle(ByteView datagram);

    const netcfg::DeviceConfig& config() const { return m_config; }
    const Identity& identity() const { return m_id; }
    // The record decoded from the last write request, whatever the status.
    const std::optional<netcfg::DeviceConfig>& lastWritten() const { return m_lastWritten; }
    unsigned searches() const { return m_searches; }
    unsigned writes() const { return m_writes; }

private:
    Bytes reply(netcfg::ConfigCommand command, netcfg::ConfigStatus status) const;

    Identity m_id;
    netcfg::DeviceConfig m_config;
    ProtocolSettings m_settings;
    std::optional<uint8_t> m_forcedStatus;
    bool m_doNotStore = false;
    std::optional<netcfg::DeviceConfig> m_lastWritten;
    std::optional<Bytes> m_searchReply; // the answer to a search until the next applied write
    unsigned m_searches = 0, m_writes = 0;
};

} // namespace mst::sim
