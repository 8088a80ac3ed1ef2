#pragma once
// The configuration protocol's datagrams: the 32-byte header, the enciphered element body,
// the acceptance of replies, the per-module copies of received streams, and the request
// builders. No sockets here: the exchanges that send and wait live above this.
#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <vector>

#include "core/bytes.h"
#include "core/protocol_settings.h"
#include "netcfg/device_config.h"

namespace mst::netcfg {

inline constexpr uint16_t kConfigPort = 50005;
inline constexpr std::size_t kHeaderSize = 32;
// Receivers read at most this much; requests are built to fit it.
inline constexpr std::size_t kMaxDatagram = 1460;
inline constexpr std::size_t kMaxStoredStream = 1460;
inline constexpr std::size_t kMaxModules = 256;
inline constexpr std::array<uint8_t, 4> kConfigMagic{0x2A, 0x76, 0x4E, 0x01};

// The commands of header byte 6. Replies carry the request's command, or 2 and 4 in some
// replies to a write; those are kept as bytes.
enum class ConfigCommand : uint8_t { Search = 1, Write = 3 };

// The status a module puts in header byte 7 of a reply; any other value is an unknown error
// of the module's.
enum class ConfigStatus : uint8_t {
    Done = 0,
    PasswordMismatch = 2, // the password sent is not the module's: the operator's to fix
    ProductMismatch = 3,  // the record is for another product: the wrong module was chosen
};

// Where the fields of the 32-byte header are, and the flag bits of byte 5.
namespace header {
inline constexpr std::size_t kMagic = 0;       // 4 bytes, kConfigMagic
inline constexpr std::size_t kRequestMark = 4; // 0x10 in requests; not read in replies
inline constexpr std::size_t kFlags = 5;
inline constexpr std::size_t kCommand = 6;
inline constexpr std::size_t kStatus = 7;      // replies: 0 done, 2 password, 3 product ID
inline constexpr std::size_t kCrc = 8;         // 2 bytes little-endian: CRC of the plain body
inline constexpr std::size_t kMac = 10;        // 6 bytes: target (request) or sender (reply)
inline constexpr std::size_t kModel = 16;      // replies: the module model byte
inline constexpr std::size_t kVersion = 17;    // replies: version bytes 1, 2, 3
inline constexpr uint8_t kRequestMarkValue = 0x10;
inline constexpr uint8_t kRequestFlags = 0x01;
inline constexpr uint8_t kReplyFlag = 0x80;      // set in every reply
inline constexpr uint8_t kDoNotStoreFlag = 0x02; // the reply's stream is not kept
} // namespace header

struct ConfigHeader {
    std::array<uint8_t, kHeaderSize> bytes{};

    bool magicOk() const { return std::equal(kConfigMagic.begin(), kConfigMagic.end(), bytes.begin() + header::kMagic); }
    uint8_t flags() const { return bytes[header::kFlags]; }
    bool isReply() const { return (bytes[header::kFlags] & header::kReplyFlag) != 0; }
    bool doNotStore() const { return (bytes[header::kFlags] & header::kDoNotStoreFlag) != 0; }
    uint8_t command() const { return bytes[header::kCommand]; }
    uint8_t status() const { return bytes[header::kStatus]; }
    uint16_t crc() const { return readLe16(bytes, header::kCrc); }
    Mac mac() const
    {
        Mac m{};
        std::copy_n(bytes.begin() + header::kMac, m.size(), m.begin());
        return m;
    }
    uint8_t modelByte() const { return bytes[header::kModel]; }
    // n = 1..3
    uint8_t version(int n) const { return bytes[header::kVersion + static_cast<std::size_t>(n - 1)]; }
};

// A request header: magic, 0x10, flags 0x01, the command, status 0, the target MAC.
ConfigHeader makeRequestHeader(ConfigCommand command, const Mac& mac);

// Puts the stream's CRC into header bytes 8-9 and returns header + RC4(stream) with the key
// constant + those two bytes. Replies and requests are sealed the same way.
Bytes sealDatagram(ConfigHeader header, ByteView stream, const ProtocolSettings& settings);
// Deciphers the body of a datagram (at least 32 bytes) with the key of its header.
Bytes openBody(ByteView datagram, const ProtocolSettings& settings);

// Streams of replies, by module MAC, kept while the Wi-Fi settings window lives.
class StoredStreamList {
public:
    struct Node {
        Mac mac{};
        Bytes stream; // at most kMaxStoredStream bytes
    };
    void clear() { m_nodes.clear(); }
    // Streams longer than kMaxStoredStream are not stored (false).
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
    ConfigCommand command = ConfigCommand::Search;
    // write: the record being written: its target mac, and replyAddress and replyPort, where
    // the module answered the search from
    DeviceConfig request;
    ConfigHeader currentHeader;    // the datagram being examined
    DeviceConfig current;
    std::vector<FoundModule> modules; // at most kMaxModules
    bool replyReceived = false;
    StoredStreamList* stored = nullptr; // the window's list; may be null
    // search: the MACs of modules that answered once the table was full (counted, not kept;
    // at most kMaxOverflowMacs are remembered to tell a second answer from a new module)
    std::set<Mac> overflow;
};
inline constexpr std::size_t kMaxOverflowMacs = 65536;

enum class AcceptResult {
    Accepted,  // a new module (search) or the target's reply (write)
    Duplicate, // search: a module already in the table (or already counted past it)
    Overflow,  // search: a new module's valid reply while the table holds kMaxModules: counted
               // in `overflow`, nothing else kept
    Dropped,   // anything else; nothing reached the table or the stored list
};

// Examines one received datagram from `sender` (host-order IPv4 address) and its source
// port. The protocol has no authentication: a write's reply is taken only from the address
// and port the module answered the search from (the request's replyAddress and replyPort),
// and besides must name the target's MAC or carry the do-not-store flag.
AcceptResult AcceptReply(ConfigExchange& ex, uint32_t sender, ByteView datagram, const ProtocolSettings& settings,
                         uint16_t senderPort = 0);

// Overwrites, in `stored`, each element whose type and index match an element of `built`.
// A built element whose counterpart has another length replaces it (the rest of the stream
// moves), and one without a counterpart is added at the end, so no setting is lost and no
// element is cut. Type-0 fillers are not patched: the result gains its own when its length
// is a multiple of 256. Nothing when the result would not fit `maxLength` or either stream
// is malformed.
std::optional<Bytes> PatchStoredStream(ByteView built, ByteView stored, std::size_t maxLength);

// 32 bytes, command 1, no body.
Bytes buildSearchRequest();

enum class WriteRequestError { None, NoStoredStream, TooLarge };
struct WriteRequest {
    Bytes datagram;
    WriteRequestError error = WriteRequestError::None;
};
// Command 3 for `record`: its elements, patched into the module's stored stream when that is
// longer, sealed with the CRC and RC4.
WriteRequest buildWriteRequest(const DeviceConfig& record, const StoredStreamList& stored,
                               const ProtocolSettings& settings);

} // namespace mst::netcfg
