#pragma once
// TcpLink: the printer link to a printer's Wi-Fi interface, a raw TCP connection (port 9100
// unless another is given).
//
// open: 0 connected; -1 a stale socket from an earlier failed open was released (the next
// open starts afresh), the address is not a dotted IPv4 address, or the socket could not be
// made non-blocking / connect failed at once / the wait failed; -2 no socket could be
// created; 8 no connection within 3 seconds (the socket is released). (-3, the socket library
// failing to start, cannot happen here: POSIX sockets need no start-up.)
// After -1 from the connect steps the socket stays held with the link closed, so the next
// open releases it and gives -1 once more; the open after that connects.
// write 1 or -1; read never waits; close pauses 100 ms so the printer sees the disconnect
// before a reconnect.
#include <cstdint>
#include <random>
#include <string>

#include "core/clock.h"
#include "link/challenge.h"
#include "link/printer_link.h"

namespace mst {

class TcpLink final : public PrinterLink {
public:
    static constexpr uint16_t kDefaultPort = 9100;
    static constexpr int kConnectWaitMs = 3000;
    static constexpr int kSendWaitMs = 5000;
    static constexpr uint32_t kCloseSleepMs = 100;
    static constexpr uint32_t kChallengeSleepMs = 100;
    static constexpr uint32_t kChallengeReads = 21;
    static constexpr std::size_t kChallengeReadCapacity = 64;

    TcpLink(Clock& clock, const ChallengeMask& mask);
    ~TcpLink() override;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    int open(const std::string& address, uint16_t port);

    PortKind kind() const override { return PortKind::Tcp; }
    bool isOpen() const override { return m_open; }
    int verify() override;
    int write(ByteView data) override;
    int read(std::span<uint8_t> buffer) override;
    void close() override;
    std::string lastError() const override { return m_lastError; }

    // True while a socket is held, also after a failed open.
    bool holdsSocket() const { return m_fd >= 0; }

private:
    Clock& m_clock;
    ChallengeMask m_mask;
    std::mt19937 m_rng;
    int m_fd = -1;
    bool m_open = false;
    std::string m_address;
    uint16_t m_port = kDefaultPort;
    std::string m_lastError;
};

} // namespace mst
