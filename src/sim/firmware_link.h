#pragma once
// A PrinterLink whose far side is the in-process firmware model: writes go to a
// PrinterFirmware, its replies come back on reads. Window tests wire one in for each transport
// so that the window's own code talks to a printer without a device. Replies can be held back
// for a virtual delay (ManualClock time), the printer can be absent, and it can vanish after
// a number of writes, as a cable pulled in the middle of an exchange.
//
// A serial link wakes the printer before its first write, as SerialLink does (two zero bytes,
// then 350 ms on the clock), so the firmware sees the serial protocol whole.
//
// The open and verify steps run the real transports' challenge exchange (exchangeChallenge of
// link/challenge.h, with the transport's schedule, frames and answer positions), so a change
// of a schedule reaches every window test; the mask never leaves this object.
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <vector>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/challenge.h"
#include "link/printer_link.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link/usb_link.h"
#include "sim/printer_firmware.h"

namespace mst::sim {

class FirmwareLink final : public PrinterLink {
public:
    // `kind` is Serial, Usb or Tcp; the firmware sees the matching Transport.
    FirmwareLink(PrinterFirmware& firmware, PortKind kind, Clock& clock, const ChallengeMask& mask);

    // The open of the link's transport, answering as the real one does: an absent printer
    // fails as a missing device (SerialOpen::Failed, UsbOpen::NotFound,
    // TcpOpen::NoConnection), and the serial open ends with the challenge exchange.
    SerialOpen openSerial();
    UsbOpen openUsb();
    TcpOpen openTcp();

    PortKind kind() const override { return m_kind; }
    bool isOpen() const override { return m_open; }
    Verify verify() override;
    // NotOpen before an open and after a close, Failed once the printer vanished.
    LinkWrite write(ByteView data) override;
    int read(std::span<uint8_t> buffer) override;
    void close() override;
    // Drops the replies that are due (readable now); later ones are still on their way.
    void discardInput() override;
    std::string lastError() const override { return m_lastError; }
    FailureCause lastCause() const override { return m_lastCause; }

    // Another firmware behind the same link (a printer swapped while the port stays open).
    void setFirmware(PrinterFirmware& firmware) { m_firmware = &firmware; }
    // false: nothing is there; the next open fails.
    void setPresent(bool present) { m_present = present; }
    // After `writes` more writes the printer is gone: later writes fail and reads give 0.
    void vanishAfterWrites(int writes) { m_vanishAfter = writes; }
    // Every reply becomes readable only this many virtual milliseconds after the write.
    void setReplyDelayMs(uint32_t ms) { m_replyDelayMs = ms; }

    // Every write that reached the printer (challenge frames included), and how many opens
    // and closes were made.
    const std::vector<Bytes>& received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
    int opens() const { return m_opens; }
    int closes() const { return m_closes; }

private:
    struct Pending {
        uint64_t readyAtMs;
        Bytes bytes;
    };
    Transport transport() const;
    // The device part of every open: false when no printer is there.
    bool attach();

    PrinterFirmware* m_firmware;
    PortKind m_kind;
    Clock& m_clock;
    ChallengeMask m_mask;
    std::mt19937 m_rng;
    bool m_open = false;
    bool m_present = true;
    bool m_gone = false;
    std::optional<int> m_vanishAfter;
    uint32_t m_replyDelayMs = 0;
    std::optional<uint64_t> m_lastWriteMs; // serial: none after open, so the next write wakes the printer
    std::deque<Pending> m_pending;
    std::vector<Bytes> m_received;
    int m_opens = 0;
    int m_closes = 0;
    std::string m_lastError;
    FailureCause m_lastCause = FailureCause::Unknown;
};

} // namespace mst::sim
