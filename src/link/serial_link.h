#pragma once
// SerialLink: the printer link over a tty (termios), so that /dev/ttyS*, ttyUSB*, ttyACM*,
// Bluetooth /dev/rfcomm* and pseudo-terminals all work.
//
// open: line settings, then the challenge exchange (0 ok, -1 device or setting refused,
// 2 wrong or no answer; after -1 or 2 the caller calls close). write: pieces of at most
// 64 bytes, each given at most 1000 ms to be accepted; a wake-up (two 0x00 bytes and a
// 350 ms pause) before the first write after open and after more than 60 s without a
// write; the input queue is purged after every write. read: whatever is waiting, plus the
// rest of a transfer that has begun (100 ms in all, 50 ms between bytes).
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "core/clock.h"
#include "link/challenge.h"
#include "link/printer_link.h"

namespace mst {

struct SerialLineSettings {
    std::string device;     // tty path (a COM name is resolved by port_names.h first)
    int baud = 19200;       // 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200
    int parityIndex = 0;    // 0 none, 1 odd, 2 even
    int dataBitsIndex = 1;  // 0 = 7 bits, 1 = 8 bits
    int stopBitsIndex = 0;  // 0 = 1 stop bit, 1 = 2 stop bits
    int flowIndex = 0;      // 0 "DTR/DSR", 1 "Xon/Xoff"
};

class SerialLink final : public PrinterLink {
public:
    static constexpr uint32_t kPieceSize = 64;
    static constexpr uint32_t kPieceWaitMs = 1000;
    static constexpr uint64_t kWakeUpAfterMs = 60000;
    static constexpr uint32_t kWakeUpPauseMs = 350;
    static constexpr uint32_t kReadTotalMs = 100;
    static constexpr uint32_t kReadIntervalMs = 50;
    static constexpr uint32_t kChallengeReads = 11;
    static constexpr uint32_t kChallengeReadCapacity = 64;
    static constexpr uint32_t kChallengeSleepMs = 100;

    SerialLink(Clock& clock, const ChallengeMask& mask);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    int open(const SerialLineSettings& settings);

    PortKind kind() const override { return PortKind::Serial; }
    bool isOpen() const override { return m_open; }
    // The serial open makes its own exchange; this repeats it on an open link (0 or 1).
    int verify() override;
    int write(ByteView data) override;
    int read(std::span<uint8_t> buffer) override;
    void close() override;
    std::string lastError() const override { return m_lastError; }

    // The sizes of the pieces handed to the driver by the last write, wake-up included,
    // so callers and tests can see how a write went out.
    const std::vector<uint32_t>& lastPieces() const { return m_pieces; }

private:
    bool challenge();
    // Hands `data` to the driver, waiting at most kPieceWaitMs for it to be accepted.
    bool writePiece(ByteView data);
    void purge(int queues);

    Clock& m_clock;
    ChallengeMask m_mask;
    std::mt19937 m_rng;
    std::string m_device;
    int m_fd = -1;
    bool m_open = false;
    std::optional<uint64_t> m_lastWriteMs; // none after open: the next write wakes the printer
    std::vector<uint32_t> m_pieces;
    std::string m_lastError;
};

} // namespace mst
