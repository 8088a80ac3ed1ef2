/*
 * Runs one search or save exchange with printers over a UDP socket. After create() the caller
 * loads a request, sets purpose and destination, and calls SendBuffered(). Replies come in either
 * through OnReceive(), which handles them at once, or through holdWaiting(), which queues them for
 * deliverHeld(). Both ways end in handle(), which goes by the purpose set at that moment: a search
 * reply goes to the owner, a save reply becomes a result in the shared status. The held queue
 * outlives close(), so replies already taken off the socket can still be delivered.
 */
#include "netcfg/udp_sock.h"

#include <algorithm>
#include <cerrno>

#include "core/text.h"
#include "core/trace.h"
#include "netcfg/net_texts.h"

namespace mst::netcfg {

namespace {
constexpr std::size_t kTracedIgnored = 16;

// Puts the number in place of the first "%d" only; a text without one comes back unchanged.
std::string withNumber(std::string_view fixed, long number)
{
    std::string s(fixed);
    if (auto at = s.find("%d"); at != std::string::npos) s.replace(at, 2, std::to_string(number));
    return s;
}
} // namespace

CUdpSock::CUdpSock(Owner& owner, SharedStatus& status) : m_owner(owner), m_status(status) {}

// A socket still open here is reported to the close listener, so whatever the listener uses must
// outlive this object.
CUdpSock::~CUdpSock()
{
    close();
}

UdpCreateResult CUdpSock::create(const UdpSocketOptions& options)
{
    // An earlier socket goes first, so that its listener hears of the old descriptor before a new
    // one exists.
    close();
    UdpSocketOptions o = options;
    // The caller's own queue size is overridden.
    o.queuedDatagrams = kQueuedReplies;
    UdpCreateResult r;
    r.status = m_socket.open(o);
    if (r.ok()) {
        // Allocated only once the socket is open; OnReceive() relies on the full size being there.
        // The drop count restarts too, because the system counts per socket.
        m_receiveBuffer.assign(kReceiveBufferSize, 0);
        m_receiveUsed = 0;
        m_systemDrops = 0;
        return r;
    }
    r.error = m_socket.lastErrno();
    const UiLanguage lang = processUiLanguage();
    switch (r.status) {
    case UdpOpen::Ok: break;
    case UdpOpen::NoSocket:
    case UdpOpen::Interface:
    case UdpOpen::Bind: r.message = texts::withNumber(texts::kCreateFailed, lang, r.error); break;
    case UdpOpen::SetBroadcast: r.message = texts::withNumber(texts::kSetBroadcastFailed, lang, r.error); break;
    case UdpOpen::GetBroadcast: r.message = texts::withNumber(texts::kGetBroadcastFailed, lang, r.error); break;
    }
    return r;
}

void CUdpSock::close()
{
    if (!m_socket.isOpen()) return;
    if (m_onClose) m_onClose(m_socket.fd());
    m_socket.close();
}

void CUdpSock::load(ByteView bytes)
{
    // Anything past the buffer is cut off without an error: 1500 bytes load as 1024.
    const std::size_t n = std::min(bytes.size(), kSendBufferSize);
    std::copy_n(bytes.begin(), n, m_sendBuffer.begin());
    m_sendLength = static_cast<int32_t>(n);
    m_sendOffset = 0;
}

void CUdpSock::setExpectedMac(std::string_view macText)
{
    m_expectedMac.fill(0);
    // At most 63 characters are copied, so a zero always ends the text; expectedMac() reads up to
    // that zero.
    std::copy_n(macText.begin(), std::min(macText.size(), kExpectedMacSize - 1), m_expectedMac.begin());
}

std::string CUdpSock::expectedMac() const
{
    return std::string(m_expectedMac.data());
}

SendResult CUdpSock::SendBuffered()
{
    SendResult r;
    while (m_sendOffset < m_sendLength) {
        const ByteView part(m_sendBuffer.data() + m_sendOffset, static_cast<std::size_t>(m_sendLength - m_sendOffset));
        const int error = m_socket.sendTo(part, m_destination);
        if (error == 0) {
            m_sendOffset += static_cast<int32_t>(part.size());
            // A datagram goes out whole, so one success ends the loop: offset 0 and length 512
            // become 512 and 512, then both 0. A further call sends nothing until load() is called
            // again.
            if (m_sendOffset >= m_sendLength) m_sendOffset = m_sendLength = 0;
            continue;
        }
        r.error = error;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            r.status = BufferedSend::WouldBlock;
            return r;
        }
        r.status = BufferedSend::Failed;
        r.message = texts::withNumber(texts::kSendFailed, processUiLanguage(), error);
        // The error number and message are already in the result, so closing cannot change what is
        // reported.
        close();
        return r;
    }
    return r;
}

void CUdpSock::OnReceive()
{
    // Held replies go first, to keep arrival order, and before the open check, so that they are
    // handled even after the socket closed.
    deliverHeld();
    if (!m_socket.isOpen()) return;
    // Only what the last datagram filled needs zeroing: a flood of small datagrams must not
    // cost a 70000-byte fill each.
    std::fill_n(m_receiveBuffer.begin(), m_receiveUsed, 0);
    const auto got = m_socket.receive(std::span<uint8_t>(m_receiveBuffer.data(), kReceiveBufferSize - 1));
    switch (got.status) {
    case UdpReceive::Nothing: return;
    case UdpReceive::Error:
        trace::line(withNumber(traces::kReceiveError, -1));
        trace::line(withNumber(traces::kReceiveErrno, m_socket.lastErrno()));
        return;
    case UdpReceive::Datagram: break;
    }
    noteSystemDrops(got);
    m_receiveUsed = got.length;
    m_remoteAddress = ipv4Text(got.sender);
    if (got.sent == 0) {
        // An empty datagram is no reply; it does not end the socket, so later replies still
        // arrive (anyone on the network could send one).
        trace::line(withNumber(traces::kReceiveEmpty, 0));
        return;
    }
    if (got.truncated) return; // longer than any datagram of the protocol: dropped
    handle(ByteView(m_receiveBuffer.data(), got.length), got.from(), std::nullopt);
}

void CUdpSock::holdWaiting(uint64_t nowMs)
{
    if (!m_socket.isOpen()) return;
    std::array<uint8_t, kFrameSize> buf{};
    for (std::size_t n = 0; n < kHoldBatch; ++n) {
        const auto got = m_socket.receive(buf);
        // Ends the batch on an empty queue and on an error alike; an error is not traced here.
        if (got.status != UdpReceive::Datagram) return;
        noteSystemDrops(got);
        // Kept to the first 1024 bytes: a longer reply is read no further; its length still
        // decides whether it is framed.
        const ByteView d(buf.data(), got.length);
        if (got.sent == 0) {
            trace::line(withNumber(traces::kReceiveEmpty, 0));
        } else if (m_purpose == UdpPurpose::Search && isSearchCommand(d)) {
            trace::line(traces::kOwnSearchStart);
            trace::line(traces::kOwnSearchEnd);
        } else if (m_purpose == UdpPurpose::Save && isSaveCommand(d)) {
            trace::line(traces::kOwnSaveStart);
            trace::line(traces::kOwnSaveEnd);
        } else if (replyFramed(d)) {
            // At the limit the oldest replies are kept and the new one is dropped.
            if (m_held.size() < m_holdLimit) {
                m_held.push_back(Held{Bytes(d.begin(), d.end()), got.from(), nowMs});
            } else if (m_purpose == UdpPurpose::Search) {
                m_owner.onSearchReplyDropped(1);
            }
        }
        // Anything else is no reply of the protocol: read, so that it does not keep the
        // socket readable, and dropped.
    }
}

void CUdpSock::noteSystemDrops(const UdpSocket::Received& got)
{
    if (got.dropsBefore <= m_systemDrops) return;
    // The system's count is a running total: 5 seen before and 12 now means 7 new drops. It is
    // stored before the purpose check, so drops during a save are not reported by a later search.
    const uint32_t more = got.dropsBefore - m_systemDrops;
    m_systemDrops = got.dropsBefore;
    if (m_purpose != UdpPurpose::Search) return;
    trace::line("printer socket: " + std::to_string(more) +
                " datagram(s) dropped by the system, arriving faster than they could be read");
    m_owner.onSearchReplyDropped(more);
}

void CUdpSock::deliverHeld()
{
    while (!m_held.empty()) {
        Held h = std::move(m_held.front());
        // Taken off the queue before it is handled, so the owner's callback never finds it still
        // queued.
        m_held.pop_front();
        m_remoteAddress = ipv4Text(h.sender.address);
        handle(h.bytes, h.sender, h.arrivedMs);
    }
}

void CUdpSock::handle(ByteView d, const Ipv4Endpoint& sender, std::optional<uint64_t> heldSinceMs)
{
    if (m_purpose == UdpPurpose::Search) {
        if (isSearchCommand(d)) {
            trace::line(traces::kOwnSearchStart);
            trace::line(traces::kOwnSearchEnd);
            return;
        }
        if (!replyFramed(d)) return;
        trace::line(traces::kSearchReplyStart);
        m_owner.onSearchReply(d, sender, heldSinceMs);
        trace::line(traces::kSearchReplyEnd);
        return;
    }
    if (isSaveCommand(d)) {
        trace::line(traces::kOwnSaveStart);
        trace::line(traces::kOwnSaveEnd);
        return;
    }
    if (!replyFramed(d)) return;
    if (m_expectedSender && sender != *m_expectedSender) {
        // Traced, but not without end: anyone may send them, as many as they like.
        if (++m_ignoredSenders > kTracedIgnored) return;
        trace::line("save reply from " + ipv4Text(sender.address) + ":" + std::to_string(sender.port) +
                    " ignored: the printer answered the search from " + ipv4Text(m_expectedSender->address) + ":" +
                    std::to_string(m_expectedSender->port));
        return;
    }
    trace::line(traces::kSaveReplyStart);
    // Byte for byte: a MAC that differs only in letter case is another printer's.
    const std::string expected = expectedMac();
    // An expected MAC shorter than the MAC text matches no reply, so the result is 0.
    const bool ours = expected.size() >= kMacTextLength &&
                      std::equal(expected.begin(), expected.begin() + kMacTextLength, d.begin() + kReplyMacAt);
    m_status.set(SharedStatus::SaveResult, ours ? 1 : 0);
    trace::line(ours ? traces::kSaveComplete : traces::kSaveFailed);
    trace::line(traces::kSaveReplyEnd);
}

} // namespace mst::netcfg
