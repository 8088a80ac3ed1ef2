#pragma once
// A datagram socket of the two network protocols (POSIX): bound to a local address and port
// that other programs of the same user may share (SO_REUSEADDR), broadcast enabled and read
// back, optionally held to one interface, with a receive buffer sized for a whole answer.
// It never blocks: waiting for a datagram is waitReadable(), through the Clock.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/unique_fd.h"
#include "netcfg/net_settings.h"

namespace mst::netcfg {

// The result of opening; every value but Ok leaves the socket closed, lastErrno() says why.
enum class UdpOpen : int {
    Ok = 0,
    NoSocket = 1,     // socket() failed: this machine's limits (EMFILE, ENFILE, ENOBUFS)
    Interface = 2,    // the interface named does not exist (ENODEV) or may not be used (EPERM)
    Bind = 3,         // the address and port are held by a program that does not share them
                      // (EADDRINUSE), or not this machine's (EADDRNOTAVAIL), or reserved (EACCES)
    SetBroadcast = 4, // SO_BROADCAST could not be set
    GetBroadcast = 5, // SO_BROADCAST could not be read back
};

struct UdpSocketOptions {
    Ipv4Endpoint local;        // 0.0.0.0 and the protocol's port; port 0 picks a free one
    std::string interfaceName; // empty or "All": any interface
    // The receive buffer is sized to queue this many datagrams of up to 1.5 KB (0: the
    // kernel's default). An answer of 256 modules or a thousand printers arrives in one burst.
    std::size_t queuedDatagrams = 0;
};

enum class UdpReceive {
    Datagram, // `length` bytes from `sender`; `truncated` when it was longer than the buffer
    Nothing,  // none waiting
    Error,    // the socket reported an error (lastErrno())
};

class UdpSocket {
public:
    // What the kernel counts against the receive buffer for one queued datagram of up to
    // 1.5 KB (about 2.3 KB on Linux 6 for loopback and Ethernet; rounded up).
    static constexpr std::size_t kDatagramCost = 2560;

    UdpSocket() = default;
    UdpOpen open(const UdpSocketOptions& options);
    void close() { m_fd.reset(); }
    bool isOpen() const { return m_fd.valid(); }
    int fd() const { return m_fd.get(); }
    int lastErrno() const { return m_errno; }

    uint16_t localPort() const;
    // The receive buffer the kernel granted, in bytes (what it counts, see kDatagramCost).
    int receiveBufferBytes() const;

    // 0 when the whole datagram was sent, else the errno (EAGAIN: the send queue is full).
    int sendTo(ByteView datagram, const Ipv4Endpoint& to);

    struct Received {
        UdpReceive status = UdpReceive::Nothing;
        std::size_t length = 0; // bytes stored in the buffer
        std::size_t sent = 0;   // the datagram's own length (more than `length` when truncated)
        uint32_t sender = 0;
        uint16_t senderPort = 0;
        bool truncated = false;
        // Datagrams the system dropped on this socket for want of buffer before this one was
        // queued (a running count since the socket was made).
        uint32_t dropsBefore = 0;
        Ipv4Endpoint from() const { return {sender, senderPort}; }
    };
    // Takes one waiting datagram into `buffer`; never waits.
    Received receive(std::span<uint8_t> buffer);

private:
    UniqueFd m_fd;
    int m_errno = 0;
};

// Waits until one of `fds` has a datagram waiting or the clock reaches `deadlineMs`, sleeping
// through `clock` in short slices (the GUI repaints meanwhile; virtual time runs in tests).
// Returns the index in `fds` of a readable descriptor, or -1 once the deadline has come,
// whatever is readable then: a socket that never stops being readable (a flood, a sender
// faster than the reader) cannot hold a wait past its deadline.
int waitReadable(Clock& clock, std::span<const int> fds, uint64_t deadlineMs);

} // namespace mst::netcfg
