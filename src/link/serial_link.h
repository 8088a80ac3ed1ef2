#pragma once
// SerialLink: the printer link over a tty (termios), so that /dev/ttyS*, ttyUSB*, ttyACM*,
// Bluetooth /dev/rfcomm* and pseudo-terminals all work.
//
// open: line settings, then the challenge exchange (see SerialOpen). write: pieces of at most
// 64 bytes, each given at most 1000 ms to be accepted; a wake-up (two 0x00 bytes and a
// 350 ms pause) before the first write after open and after more than 60 s without a
// write; the input queue is purged after every write. read: whatever is waiting, at once;
// the callers collect a reply from their reads (link/collect.h), with the 50 ms gap between
// bytes that ends a transfer measured from the last byte's arrival.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/unique_fd.h"
#include "link/challenge.h"
#include "link/printer_link.h"
#include "link/serial_line.h"

namespace mst {

// The serial open's result.
enum class SerialOpen : int {
    Ok = 0,
    // The device could not be opened (absent, in use by another program, not permitted: the
    // link stays closed), or the line settings were refused (a baud rate or value not in the
    // lists, or the tty did not take them: the device is held until the caller's close).
    // lastError() says which; a setup fault or a device fault, not the printer's.
    Failed = -1,
    // The printer did not answer the challenge, or answered it wrongly (lastError() says
    // which): the printer's side, or a mask that differs from the printer's. The link is
    // open until the caller's close.
    ChallengeFailed = 2,
};

class SerialLink final : public PrinterLink {
public:
    static constexpr uint32_t kPieceSize = 64;
    static constexpr uint32_t kPieceWaitMs = 1000;
    static constexpr uint64_t kWakeUpAfterMs = 60000;
    static constexpr uint32_t kWakeUpPauseMs = 350;

    SerialLink(Clock& clock, const ChallengeMask& mask);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    SerialOpen open(const SerialLineSettings& settings);

    PortKind kind() const override { return PortKind::Serial; }
    bool isOpen() const override { return m_open; }
    // The serial open makes its own exchange; this repeats it on an open link.
    Verify verify() override;
    LinkWrite write(ByteView data) override;
    int read(std::span<uint8_t> buffer) override;
    void waitForInput(Clock& clock, uint32_t ms) override;
    void close() override;
    // Purges the tty's input queue.
    void discardInput() override;
    std::string lastError() const override { return m_lastError; }
    FailureCause lastCause() const override { return m_lastCause; }

    // The sizes of the pieces handed to the driver by the last write, wake-up included,
    // so callers and tests can see how a write went out.
    const std::vector<uint32_t>& lastPieces() const { return m_pieces; }

private:
    // Hands `data` to the driver, waiting at most kPieceWaitMs for it to be accepted.
    bool writePiece(ByteView data);
    void purge(int queues);
    SerialOpen refuseSettings(const std::string& why, int err);
    void fail(FailureCause cause, std::string why);

    Clock& m_clock;
    ChallengeMask m_mask;
    std::mt19937 m_rng;
    std::string m_device;
    UniqueFd m_fd;
    bool m_open = false;
    std::optional<uint64_t> m_lastWriteMs; // none after open: the next write wakes the printer
    std::vector<uint32_t> m_pieces;
    std::string m_lastError;
    FailureCause m_lastCause = FailureCause::Unknown;
};

} // namespace mst
