#pragma once
// The configuration protocol's datagrams: the 32-byte header, the enciphered element body,
// the acceptance of replies, the per-module copies of received streams, and the request
// builders. No sockets here: the exchanges that send and wait live above this.
#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "core/bytes.h"
#include "core/protocol_settings.h"
#include "netcfg/device_config.h"

namespace mst::netcfg {

inline constexpr uint16_t ConfigPort = 50005;
inline constexpr std::size_t HeaderSize = 32;
// Receivers read at most this much; requests are built to fit it.
inline constexpr std::size_t MaxDatagram = 1460;
inline constexpr std::size_t MaxStoredStream = 1460;
inline constexpr std::size_t MaxModules = 256;
inline constexpr std::array<uint8_t, 4> ConfigMagic{0x2A, 0x76, 0x4E, 0x01};

enum ConfigCommand : uint8_t { CommandSearch = 1, CommandWrite = 3 };

struct ConfigHeader {
    std::array<uint8_t, HeaderSize> bytes{};

    bool magicOk() const { return std::equal(ConfigMagic.begin(), ConfigMagic.end(), bytes.begin()); }
    uint8_t flags() const { return bytes[5]; }
    bool isReply() const { return (bytes[5] & 0x80) != 0; }
    bool doNotStore() const { return (bytes[5] & 0x02) != 0; }
    uint8_t command() const { return bytes[6]; }
    uint8_t status() const { return bytes[7]; }
    uint16_t crc() const { return readLe16(bytes, 8); }
    Mac mac() const
    {
        Mac m{};
        std::copy(bytes.begin() + 10, bytes.begin() + 16, m.begin());
        return m;
    }
    uint8_t modelByte() const { return bytes[16]; }
    uint8_t version(int n) const { return bytes[static_cast<std::size_t>(16 + n)]; } // n = 1..3
};

// A request header: magic, 0x10, flags 0x01, the command, status 0, the target MAC.
ConfigHeader MakeRequestHeader(uint8_t command, const Mac& mac);

// Puts the stream's CRC into header bytes 8-9 and returns header + RC4(stream) with the key
// constant + those two bytes. Replies and requests are sealed the same way.
Bytes SealDatagram(ConfigHeader header, ByteView stream, const ProtocolSettings& settings);
// Deciphers the body of a datagram (at least 32 bytes) with the key of its header.
Bytes OpenBody(ByteView datagram, const ProtocolSettings& settings);

// Streams of replies, by module MAC, kept while the Wi-Fi settings window lives.
class StoredStreamList {
public:
    struct Node {
        Mac mac{};
        Bytes stream; // at most MaxStoredStream bytes
    };
    void clear() { m_nodes.clear(); }
    // Streams longer than MaxStoredStream are not stored (false).
    bool insertOrUpdate(const Mac& mac, ByteView stream);
    const Node* find(const Mac& mac) const;
    std::size_t size() const { return m_nodes.size(); }

private:
    std::list<Node> m_nodes;
};

struct FoundModule {
    ConfigHeader header;
    DeviceConfig config;
};

// One search (command 1) or write (command 3) exchange.
struct ConfigExchange {
    uint8_t command = CommandSearch;
    DeviceConfig request;          // write: the record being written (target mac, replyAddress)
    ConfigHeader currentHeader;    // the datagram being examined
    DeviceConfig current;
    std::vector<FoundModule> modules; // at most MaxModules
    bool replyReceived = false;
    StoredStreamList* stored = nullptr; // the window's list; may be null
};

enum class AcceptResult {
    Accepted,  // a new module (search) or the target's reply (write)
    Duplicate, // search: a module already in the table; the first reply wins
    Dropped,   // anything else; nothing reached the table or the stored list
};

// Examines one received datagram from `sender` (host-order IPv4 address).
AcceptResult AcceptReply(ConfigExchange& ex, uint32_t sender, ByteView datagram, const ProtocolSettings& settings);

// Overwrites, in `stored`, each element whose type and index match an element of `built`.
// A built element whose counterpart has another length replaces it (the rest of the stream
// moves), and one without a counterpart is added at the end, so no setting is lost and no
// element is cut. Type-0 fillers are not patched: the result gains its own when its length
// is a multiple of 256. Nothing when the result would not fit `maxLength` or either stream
// is malformed.
std::optional<Bytes> PatchStoredStream(ByteView built, ByteView stored, std::size_t maxLength);

// 32 bytes, command 1, no body.
Bytes BuildSearchRequest();

enum class WriteRequestError { None, NoStoredStream, TooLarge };
struct WriteRequest {
    Bytes datagram;
    WriteRequestError error = WriteRequestError::None;
};
// Command 3 for `record`: its elements, patched into the module's stored stream when that is
// longer, sealed with the CRC and RC4.
WriteRequest BuildWriteRequest(const DeviceConfig& record, const StoredStreamList& stored,
                               const ProtocolSettings& settings);

} // namespace mst::netcfg
