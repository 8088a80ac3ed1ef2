/*
 * Passes writes straight into the firmware model and queues its replies, each with the clock time
 * from which read() may return it. Every open goes through attach(), which drops what the previous
 * session left behind. A serial open then runs the challenge over this same link; after a USB or
 * TCP open the caller has to call verify() itself. A failed challenge records its cause but leaves
 * the link open.
 */
#include "sim/firmware_link.h"

#include <algorithm>

#include "link/failure_cause.h"

namespace mst::sim {

// Firmware and clock are held by address and must outlive the link; the mask is held by value.
FirmwareLink::FirmwareLink(PrinterFirmware& firmware, PortKind kind, Clock& clock, const ChallengeMask& mask)
    : m_firmware(&firmware), m_kind(kind), m_clock(clock), m_mask(mask), m_rng(std::random_device{}())
{
}

Transport FirmwareLink::transport() const
{
    switch (m_kind) {
    case PortKind::Usb: return Transport::Usb;
    case PortKind::Tcp: return Transport::Tcp;
    default: return Transport::Serial;
    }
}

bool FirmwareLink::attach()
{
    // Counted before the presence check, so failed opens are included.
    ++m_opens;
    m_lastError.clear();
    m_lastCause = FailureCause::Unknown;
    if (!m_present) {
        m_lastError = "no printer is connected";
        m_lastCause = FailureCause::DeviceMissing;
        return false;
    }
    m_open = true;
    m_gone = false;
    m_lastWriteMs.reset();
    m_pending.clear();
    m_firmware->resetStream(transport());
    return true;
}

SerialOpen FirmwareLink::openSerial()
{
    if (!attach()) return SerialOpen::Failed;
    const Verify answer = verify();
    // The caller closes after a failed exchange, as after a real serial open.
    return answer == Verify::Ok ? SerialOpen::Ok : SerialOpen::ChallengeFailed;
}

UsbOpen FirmwareLink::openUsb() { return attach() ? UsbOpen::Ok : UsbOpen::NotFound; }

TcpOpen FirmwareLink::openTcp() { return attach() ? TcpOpen::Ok : TcpOpen::NoConnection; }

Verify FirmwareLink::verify()
{
    const Verify answer = exchangeChallenge(*this, m_clock, m_mask, m_rng);
    if (answer != Verify::Ok) {
        m_lastError = challenge::failureText(answer);
        m_lastCause = causeOf(answer);
    }
    return answer;
}

LinkWrite FirmwareLink::write(ByteView data)
{
    if (!m_open) return LinkWrite::NotOpen;
    if (m_gone) return LinkWrite::Failed;
    if (m_vanishAfter) {
        // With vanishAfterWrites(2) two writes pass, taking the count from 2 to 0, and the third
        // one fails and sets m_gone. Until that failing write, queued replies can still be read.
        if (*m_vanishAfter <= 0) {
            m_gone = true;
            m_pending.clear();
            m_lastError = "the printer went away";
            return LinkWrite::Failed;
        }
        --*m_vanishAfter;
    }
    if (m_kind == PortKind::Serial &&
        (!m_lastWriteMs || m_clock.nowMs() - *m_lastWriteMs > SerialLink::kWakeUpAfterMs)) {
        // As the serial link: two zero bytes and a pause before the first write after open
        // and after a long silence. Not a write of the caller's, so not in received().
        static const Bytes kWakeUp = {0x00, 0x00};
        for (Bytes& reply : m_firmware->receive(kWakeUp, transport(), m_clock.nowMs()))
            m_pending.push_back({m_clock.nowMs() + m_replyDelayMs, std::move(reply)});
        m_clock.sleepMs(SerialLink::kWakeUpPauseMs);
    }
    m_received.emplace_back(data.begin(), data.end());
    // Taken after the wake-up pause, so the delay runs from the data and not from the wake-up.
    // With a delay of 100 and a manual clock at 1000, wake-up replies are due at 1100; the data
    // goes out at 1350 and its replies are due at 1450.
    const uint64_t ready = m_clock.nowMs() + m_replyDelayMs;
    for (Bytes& reply : m_firmware->receive(data, transport(), m_clock.nowMs()))
        m_pending.push_back({ready, std::move(reply)});
    m_lastWriteMs = m_clock.nowMs();
    return LinkWrite::Sent;
}

int FirmwareLink::read(std::span<uint8_t> buffer)
{
    if (!m_open || m_gone) return 0;
    const uint64_t now = m_clock.nowMs();
    std::size_t n = 0;
    // Replies that are due come out together, as bytes waiting in a driver's queue would.
    while (!m_pending.empty() && m_pending.front().readyAtMs <= now && n < buffer.size()) {
        Bytes& front = m_pending.front().bytes;
        const std::size_t take = std::min(front.size(), buffer.size() - n);
        std::copy_n(front.begin(), take, buffer.begin() + static_cast<std::ptrdiff_t>(n));
        n += take;
        // What did not fit stays at the front: a 10-byte reply read through a 4-byte buffer comes
        // out as 4, 4 and 2.
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(take));
        if (front.empty()) m_pending.pop_front();
    }
    return static_cast<int>(n);
}

void FirmwareLink::discardInput()
{
    // The rest of a partly read reply is due as well, so it is dropped too.
    const uint64_t now = m_clock.nowMs();
    while (!m_pending.empty() && m_pending.front().readyAtMs <= now) m_pending.pop_front();
}

void FirmwareLink::close()
{
    // A repeated close does nothing, so m_closes counts only closes of an open link, including one
    // whose printer vanished.
    if (!m_open) return;
    ++m_closes;
    m_open = false;
    m_pending.clear();
    m_firmware->resetStream(transport());
}

} // namespace mst::sim
