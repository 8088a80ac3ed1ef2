#include "sim/firmware_link.h"

#include <algorithm>

namespace mst::sim {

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

int FirmwareLink::open()
{
    ++m_opens;
    m_lastError.clear();
    if (!m_present) {
        m_lastError = "no printer is connected";
        switch (m_kind) {
        case PortKind::Usb: return 1;
        case PortKind::Tcp: return 8;
        default: return -1;
        }
    }
    m_open = true;
    m_gone = false;
    m_pending.clear();
    m_firmware->resetStream(transport());
    if (m_kind == PortKind::Serial && !exchangeChallenge()) {
        m_lastError = challenge::failureText(true);
        return 2; // the caller closes, as after a real serial open
    }
    return 0;
}

int FirmwareLink::verify()
{
    if (!m_open) return 1;
    return exchangeChallenge() ? 0 : 1;
}

bool FirmwareLink::exchangeChallenge()
{
    const ChallengeBytes c = challenge::draw(m_kind, m_mask, m_rng);
    write(challenge::frame(m_kind, c));
    const ChallengeBytes expected = challenge::expectedAnswer(c, m_mask);
    m_clock.sleepMs(100);
    uint8_t buffer[192];
    std::size_t got = 0;
    if (m_kind == PortKind::Usb) {
        got = static_cast<std::size_t>(std::max(0, read(std::span(buffer, 16))));
    } else {
        const uint32_t polls = m_kind == PortKind::Tcp ? 21 : 11;
        for (uint32_t i = 0; i < polls && got == 0; ++i) {
            if (i > 0) m_clock.sleepMs(100);
            got = static_cast<std::size_t>(std::max(0, read(std::span(buffer, 64))));
        }
        if (m_kind == PortKind::Tcp && got > 0) {
            for (uint32_t pause : {200u, 100u}) {
                m_clock.sleepMs(pause);
                got += static_cast<std::size_t>(std::max(0, read(std::span(buffer + got, 64))));
            }
        }
    }
    return got > 0 && challenge::replyMatches(m_kind, ByteView(buffer, got), expected);
}

int FirmwareLink::write(ByteView data)
{
    const int failed = m_kind == PortKind::Tcp ? -1 : 0;
    if (!m_open || m_gone) return failed;
    if (m_vanishAfter) {
        if (*m_vanishAfter <= 0) {
            m_gone = true;
            m_pending.clear();
            m_lastError = "the printer went away";
            return failed;
        }
        --*m_vanishAfter;
    }
    m_received.emplace_back(data.begin(), data.end());
    const uint64_t ready = m_clock.nowMs() + m_replyDelayMs;
    for (Bytes& reply : m_firmware->receive(data, transport())) m_pending.push_back({ready, std::move(reply)});
    if (m_kind == PortKind::Serial) return static_cast<int>(data.size());
    return 1;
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
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(take));
        if (front.empty()) m_pending.pop_front();
    }
    return static_cast<int>(n);
}

void FirmwareLink::close()
{
    if (!m_open) return;
    ++m_closes;
    m_open = false;
    m_pending.clear();
    m_firmware->resetStream(transport());
}

} // namespace mst::sim
