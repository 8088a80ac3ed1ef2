#pragma once
// TcpLink: the printer link to a printer's Wi-Fi interface, a raw TCP connection (port 9100
// unless another is given).
//
// open: see TcpOpen. After Failed from the connect steps the socket stays held with the link
// closed, so the next open releases it and gives Failed once more; the open after that
// connects. write: Sent, or Failed when the bytes could not all be sent within 5 seconds;
// read never waits; close pauses 100 ms so the printer sees the disconnect before a
// reconnect. A printer that closes the connection is seen at the next read: the link is then
// closed, with the cause Closed.
#include <cstdint>
#include <random>
#include <string>

#include "core/clock.h"
#include "core/unique_fd.h"
#include "link/challenge.h"
#include "link/printer_link.h"

namespace mst {

// The TCP open's result.
enum class TcpOpen : int {
    Ok = 0,
    // One of: a stale socket from an earlier failed open was released (the next open starts
    // afresh); the address is not a dotted IPv4 address; the socket could not be made
    // non-blocking; connect failed at once (ENETUNREACH, EADDRNOTAVAIL, ...); the wait for
    // the connection failed. lastError() says which; the socket stays held (see above).
    Failed = -1,
    // No socket could be created (EMFILE, ENFILE, ENOBUFS: this machine's limits).
    NoSocket = -2,
    // No connection: nothing answered within 3 seconds, or the printer's address refused or
    // could not be reached (lastError() says which). The socket is released.
    NoConnection = 8,
};

class TcpLink final : public PrinterLink {
public:
    static constexpr uint16_t kDefaultPort = 9100;
    static constexpr int kConnectWaitMs = 3000;
    static constexpr int kSendWaitMs = 5000;
    static constexpr uint32_t kCloseSleepMs = 100;

    TcpLink(Clock& clock, const ChallengeMask& mask);
    ~TcpLink() override = default;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    TcpOpen open(const std::string& address, uint16_t port);

    PortKind kind() const override { return PortKind::Tcp; }
    bool isOpen() const override { return m_open; }
    Verify verify() override;
    LinkWrite write(ByteView data) override;
    int read(std::span<uint8_t> buffer) override;
    void waitForInput(Clock& clock, uint32_t ms) override;
    void close() override;
    // Reads and drops what the socket holds, without waiting.
    void discardInput() override;
    std::string lastError() const override { return m_lastError; }
    FailureCause lastCause() const override { return m_lastCause; }

    // True while a socket is held, also after a failed open.
    bool holdsSocket() const { return m_fd.valid(); }

private:
    // The printer closed the connection (err 0) or it failed: the link is closed.
    void peerGone(int err);

    Clock& m_clock;
    ChallengeMask m_mask;
    std::mt19937 m_rng;
    UniqueFd m_fd;
    bool m_open = false;
    std::string m_address;
    uint16_t m_port = kDefaultPort;
    std::string m_lastError;
    FailureCause m_lastCause = FailureCause::Unknown;
};

} // namespace mst
