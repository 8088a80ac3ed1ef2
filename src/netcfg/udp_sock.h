#pragma once
// CUdpSock: the printer broadcast protocol's socket. It broadcasts a search or save request
// (the first 512 bytes of a BroadcastFrame) and handles what arrives on the protocol's port:
// printers' replies to a search go to its owner, a save reply naming the expected printer sets
// `saveResult` in the shared status. The program's own requests, looped back to the port, are
// recognised and change nothing.
//
// Notifications: whoever runs the event loop (the window's Host, `mst`'s wait) calls
// OnReceive() on the thread of the owner whenever fd() is readable. While the module exchange
// blocks that thread, holdWaiting() takes the datagrams off the socket without handling them
// (so none is lost to a full receive buffer) and deliverHeld() handles them afterwards, in
// arrival order, before anything newer. Only printer replies are held, and only up to a
// limit: what cannot be held is still read (so the socket does not stay readable) and
// dropped, and the owner hears of each framed reply dropped.
//
// The protocol has no authentication: anyone on the LAN can send a framed datagram. A save is
// confirmed only by a reply from the address and port the printer answered the search from;
// replies from anywhere else are ignored (and traced).
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "netcfg/broadcast_frame.h"
#include "netcfg/net_settings.h"
#include "netcfg/udp_socket.h"
#include "platform/shared_status.h"

namespace mst::netcfg {

enum class UdpPurpose : int32_t {
    Search = 0, // replies are printers answering a search
    Save = 1,   // replies confirm a save by the printer's MAC
};

// Creating the socket (bind, broadcast on, broadcast read back).
struct UdpCreateResult {
    UdpOpen status = UdpOpen::Ok;
    int error = 0;       // errno when status is not Ok
    std::string message; // what the window shows (texts::kCreateFailed and the others), empty when Ok
    bool ok() const { return status == UdpOpen::Ok; }
};

// SendBuffered's outcome.
enum class BufferedSend {
    Sent,       // every byte of the request went out
    WouldBlock, // the send queue was full: the request is abandoned silently, not retried
    Failed,     // any other error: the socket is closed, `message` says "Sever Socket failed ..."
};
struct SendResult {
    BufferedSend status = BufferedSend::Sent;
    int error = 0;
    std::string message;
};

class CUdpSock {
public:
    static constexpr std::size_t kSendBufferSize = 1024;
    static constexpr std::size_t kReceiveBufferSize = 70000; // receives at most 69999 bytes
    static constexpr std::size_t kExpectedMacSize = 64;
    // Printer replies held while the module exchange runs, at most, unless the owner sets
    // another limit; each is kept to its first 1024 bytes (all a reply is read for).
    static constexpr std::size_t kMaxHeld = 4096;
    // Datagrams one holdWaiting() call takes off the socket at most, so that a sender faster
    // than the reader cannot keep the call from returning to its caller's deadline.
    static constexpr std::size_t kHoldBatch = 512;
    // The receive buffer holds this many replies (thousands of printers answering at once;
    // the system's limit, net.core.rmem_max, may allow less to a program that is not root).
    static constexpr std::size_t kQueuedReplies = 4096;

    class Owner {
    public:
        virtual ~Owner() = default;
        // A framed printer reply to a search (the whole datagram), where it came from, and,
        // when it was held, the clock's time when it was taken off the socket (nothing: it is
        // handled as it arrives).
        virtual void onSearchReply(ByteView datagram, const Ipv4Endpoint& sender,
                                   std::optional<uint64_t> heldSinceMs) = 0;
        // Printer replies dropped: a framed one that arrived while the held replies were at
        // their limit (read and dropped), or datagrams the system dropped on the socket for
        // want of buffer (they came faster than they could be read).
        virtual void onSearchReplyDropped(std::size_t count) { (void)count; }
    };

    CUdpSock(Owner& owner, SharedStatus& status);
    ~CUdpSock();
    CUdpSock(const CUdpSock&) = delete;
    CUdpSock& operator=(const CUdpSock&) = delete;

    // A datagram socket on `local` (the protocol's port on all local addresses, or on
    // `interfaceName` only), broadcast on and read back; the messages of a failure are ready.
    UdpCreateResult create(const UdpSocketOptions& options);
    bool isOpen() const { return m_socket.isOpen(); }
    int fd() const { return m_socket.fd(); }
    uint16_t localPort() const { return m_socket.localPort(); }
    int receiveBufferBytes() const { return m_socket.receiveBufferBytes(); }
    // Closes the socket; the close listener hears of it first (while fd() is still valid).
    void close();
    // Told before the socket closes, by close() or by the socket itself after a send failure.
    void setCloseListener(std::function<void(int fd)> listener) { m_onClose = std::move(listener); }

    // The request to send: the first `length` bytes of `bytes` (at most 1024) from offset 0.
    void load(ByteView bytes);
    void setPurpose(UdpPurpose p) { m_purpose = p; }
    UdpPurpose purpose() const { return m_purpose; }
    // For a save: the 12 MAC characters of the printer that must confirm it.
    void setExpectedMac(std::string_view macText);
    std::string expectedMac() const;
    // For a save: where the printer answered the search from. A save reply from anywhere
    // else is ignored (nothing: taken from any sender).
    void setExpectedSender(std::optional<Ipv4Endpoint> sender) { m_expectedSender = sender; }
    // Save replies ignored because they came from elsewhere.
    std::size_t ignoredSenders() const { return m_ignoredSenders; }
    void setDestination(const Ipv4Endpoint& to) { m_destination = to; }
    const Ipv4Endpoint& destination() const { return m_destination; }
    int32_t sendLength() const { return m_sendLength; }
    int32_t sendOffset() const { return m_sendOffset; }

    // Sends bytes sendOffset .. sendLength-1 as one datagram to the destination.
    SendResult SendBuffered();

    // One waiting datagram (after any held ones), handled by purpose.
    void OnReceive();
    // Receives what waits (at most kHoldBatch datagrams) without handling it: framed replies
    // are held, up to the hold limit, with `nowMs` as their arrival; the program's own
    // requests are traced; anything else, and replies past the limit, are dropped.
    void holdWaiting(uint64_t nowMs = 0);
    // Handles the held datagrams in arrival order.
    void deliverHeld();
    std::size_t heldCount() const { return m_held.size(); }
    void setHoldLimit(std::size_t limit) { m_holdLimit = limit; }

    // The last sender's address in dotted text ("255.255.255.255" until something arrives).
    const std::string& remoteAddress() const { return m_remoteAddress; }

private:
    void handle(ByteView datagram, const Ipv4Endpoint& sender, std::optional<uint64_t> heldSinceMs);
    // Tells the owner of datagrams the system dropped before `got` (searches only).
    void noteSystemDrops(const UdpSocket::Received& got);

    Owner& m_owner;
    SharedStatus& m_status;
    UdpSocket m_socket;
    UdpPurpose m_purpose = UdpPurpose::Search;
    std::array<uint8_t, kSendBufferSize> m_sendBuffer{};
    int32_t m_sendLength = 0;
    int32_t m_sendOffset = 0;
    std::array<char, kExpectedMacSize> m_expectedMac{};
    Ipv4Endpoint m_destination;
    std::string m_remoteAddress{kDefaultBroadcast};
    std::vector<uint8_t> m_receiveBuffer;
    std::size_t m_receiveUsed = 0; // bytes of the buffer the last datagram filled
    struct Held {
        Bytes bytes;
        Ipv4Endpoint sender;
        uint64_t arrivedMs;
    };
    std::deque<Held> m_held;
    std::size_t m_holdLimit = kMaxHeld;
    std::optional<Ipv4Endpoint> m_expectedSender;
    std::size_t m_ignoredSenders = 0;
    uint32_t m_systemDrops = 0; // the socket's drop count last seen
    std::function<void(int)> m_onClose;
};

} // namespace mst::netcfg
