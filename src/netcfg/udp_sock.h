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
// arrival order, before anything newer.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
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
    // Datagrams taken off the socket while the module exchange runs, at most; each is kept to
    // its first 1024 bytes (all a reply is read for).
    static constexpr std::size_t kMaxHeld = 4096;
    // The receive buffer holds this many replies (a thousand printers answering at once).
    static constexpr std::size_t kQueuedReplies = 1024;

    class Owner {
    public:
        virtual ~Owner() = default;
        // A framed printer reply to a search (the whole datagram) and the sender's address.
        virtual void onSearchReply(ByteView datagram, uint32_t sender) = 0;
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
    void setDestination(const Ipv4Endpoint& to) { m_destination = to; }
    const Ipv4Endpoint& destination() const { return m_destination; }
    int32_t sendLength() const { return m_sendLength; }
    int32_t sendOffset() const { return m_sendOffset; }

    // Sends bytes sendOffset .. sendLength-1 as one datagram to the destination.
    SendResult SendBuffered();

    // One waiting datagram (after any held ones), handled by purpose.
    void OnReceive();
    // Receives what waits without handling it (bounded by kMaxHeld).
    void holdWaiting();
    // Handles the held datagrams in arrival order.
    void deliverHeld();
    std::size_t heldCount() const { return m_held.size(); }

    // The last sender's address in dotted text ("255.255.255.255" until something arrives).
    const std::string& remoteAddress() const { return m_remoteAddress; }

private:
    void handle(ByteView datagram, uint32_t sender);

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
    struct Held {
        Bytes bytes;
        uint32_t sender;
    };
    std::deque<Held> m_held;
    std::function<void(int)> m_onClose;
};

} // namespace mst::netcfg
