/*
 * Finds an accepted USB printer under the given roots, keeps its device node open and locked, and
 * moves bytes to and from it. findAndOpen does the search for both open and reconnect, handing
 * back a descriptor or the reason there is none. write cuts its data into pieces for writePiece;
 * when one fails it closes the node and lets reconnect search until a deadline. m_open and m_fd
 * are set and cleared together, and the last error and cause stay behind for the caller. open must
 * succeed before write or read can do anything.
 */
#include "link/usb_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "core/trace.h"
#include "link/failure_cause.h"

namespace mst {

namespace {

// How long one piece may wait for the driver to take it before it counts as failed.
constexpr int kPieceWaitMs = 5000;

} // namespace

UsbLink::UsbLink(Clock& clock, const ChallengeMask& mask, UsbRoots roots)
    : m_clock(clock), m_mask(mask), m_roots(std::move(roots)), m_rng(std::random_device{}())
{
}

UsbLink::~UsbLink() { closeLink(); }

// Nodes are tried in list order and the first that opens and locks wins. Otherwise one reason is
// kept: permission denied and in-use replace what an earlier node gave, other errors count only if
// nothing was recorded yet. With lp0 denied and lp1 failing with ENODEV, the caller still hears
// about the permission.
UsbLink::Found UsbLink::findAndOpen() const
{
    Found found;
    for (const UsbPrinter& printer : listUsbPrinters(m_roots)) {
        if (!printer.accepted) continue;
        const std::string& node = printer.path;
        // O_NONBLOCK makes a full driver answer EAGAIN, which writePiece turns into a timed wait;
        // without it a stalled printer could block the write indefinitely.
        UniqueFd fd(::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!fd) {
            const int err = errno;
            if (err == EACCES || err == EPERM) {
                found.cause = FailureCause::PermissionDenied;
                found.error = "permission denied opening " + node + " (USB printer " + printer.vendor + ":" +
                              printer.product +
                              "): add your user to the lp group (sudo usermod -aG lp $USER, then log in again) "
                              "or install a udev rule that gives you access to the printer";
            } else if (found.error.empty() || err == EBUSY) {
                found.cause = causeOfOpenError(err);
                found.error = "cannot open " + node + ": " + std::strerror(err);
            }
            trace::line("usb: " + found.error);
            continue;
        }
        // The lock goes when this descriptor is closed, so nothing unlocks it explicitly. It is
        // advisory: it keeps out only programs that also call flock on the node.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            found.cause = FailureCause::InUse;
            found.error = "cannot open " + node + ": the printer is in use by another program";
            trace::line("usb: " + found.error);
            continue;
        }
        found.fd = std::move(fd);
        found.path = node;
        found.error.clear();
        found.cause = FailureCause::Unknown;
        return found;
    }
    if (found.error.empty()) {
        found.cause = FailureCause::DeviceMissing;
        found.error = "no USB printer with id " + std::string(kAcceptedUsbIdsText) + " under " + m_roots.sys +
                      "/class/usbmisc";
    }
    return found;
}

UsbOpen UsbLink::open()
{
    // The old descriptor goes first: its own lock would make findAndOpen report the same printer
    // as in use.
    closeLink();
    Found f = findAndOpen();
    m_lastError = f.error;
    m_lastCause = f.cause;
    if (!f.fd) return UsbOpen::NotFound;
    m_fd = std::move(f.fd);
    m_path = f.path;
    m_open = true;
    trace::line("usb: opened " + m_path);
    return UsbOpen::Ok;
}

// Returns true as soon as the driver takes any of the piece, with the count in `written`, which
// may be less than the piece; on false `err` holds an errno value.
bool UsbLink::writePiece(ByteView data, std::size_t& written, int& err)
{
    m_pieces.push_back(data.size());
    for (int tries = 0; tries < 1000; ++tries) {
        const ssize_t n = ::write(m_fd.get(), data.data(), data.size());
        if (n > 0) {
            written = static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as EIO, so the caller's loop cannot go round without
        // progress.
        if (n == 0 || errno != EAGAIN) {
            err = n == 0 ? EIO : errno;
            return false;
        }
        pollfd p{m_fd.get(), POLLOUT, 0};
        const int r = m_clock.pollFd(p, kPieceWaitMs);
        if (r == 0) {
            err = ETIMEDOUT;
            return false;
        }
        if (r < 0 && errno != EINTR) {
            err = errno;
            return false;
        }
    }
    err = EIO;
    return false;
}

LinkWrite UsbLink::write(ByteView data)
{
    m_pieces.clear();
    if (!m_open) return LinkWrite::NotOpen;
    LinkWrite result = LinkWrite::Sent;
    std::optional<uint64_t> deadline;
    std::size_t at = 0;
    while (at < data.size()) {
        // For 2500 bytes the pieces are 1024, 1024 and 452. If the driver takes only 600 of the
        // first, the next starts at 600 and is again 1024 long.
        const std::size_t len = std::min(kPieceSize, data.size() - at);
        std::size_t written = 0;
        int err = 0;
        if (writePiece(data.subspan(at, len), written, err)) {
            at += written;
            continue;
        }
        trace::line(std::string("usb: write failed: ") + std::strerror(err));
        // Unplugged or switched off: drop the handle and look for the printer again; then
        // the same piece goes out again. A printer that keeps failing after coming back uses
        // up the same deadline.
        m_fd.reset();
        m_open = false;
        if (!deadline) deadline = m_clock.nowMs() + kReconnectLimitMs;
        if (!reconnect(*deadline)) {
            // Replaces the cause left by the last look; verify recognises a printer lost during
            // the challenge by Unplugged.
            m_lastCause = FailureCause::Unplugged;
            m_lastError = "the USB printer did not come back within 30 seconds";
            trace::line("usb: " + m_lastError);
            return LinkWrite::Failed;
        }
        // The piece goes out again on the device that is back: the write goes on.
        result = LinkWrite::SentAfterReconnect;
    }
    return result;
}

bool UsbLink::reconnect(uint64_t deadlineMs)
{
    trace::line("usb: reconnecting");
    // Works back to the failure that set the deadline: 42000 gives 12000, so at 12500 the watch is
    // told 500 ms.
    const uint64_t started = deadlineMs - kReconnectLimitMs;
    auto tell = [&](bool ended) {
        if (m_reconnectWatch) m_reconnectWatch(m_clock.nowMs() - std::min(started, m_clock.nowMs()), kReconnectLimitMs, ended);
    };
    tell(false);
    while (m_clock.nowMs() < deadlineMs) {
        m_clock.sleepMs(kReconnectIntervalMs);
        Found f = findAndOpen();
        if (!f.fd) {
            m_lastError = f.error;
            m_lastCause = f.cause;
            tell(false);
            continue;
        }
        m_fd = std::move(f.fd);
        m_path = f.path;
        m_lastError.clear();
        m_lastCause = FailureCause::Unknown;
        m_open = true;
        trace::line("usb: reconnected " + m_path);
        tell(true);
        return true;
    }
    tell(true);
    return false;
}

int UsbLink::read(std::span<uint8_t> buffer)
{
    if (!m_open || !m_fd || buffer.empty()) return 0;
    // Only what has already arrived: callers poll and must not be held here.
    pollfd p{m_fd.get(), POLLIN, 0};
    // An error or a hang-up without data also gives 0 and leaves the link open, so callers cannot
    // tell these from silence.
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return 0;
    const ssize_t n = ::read(m_fd.get(), buffer.data(), buffer.size());
    return n > 0 ? static_cast<int>(n) : 0;
}

void UsbLink::waitForInput(Clock& clock, uint32_t ms)
{
    if (m_open && m_fd) clock.sleepUntilReadable(m_fd.get(), ms);
    else clock.sleepMs(ms);
}

void UsbLink::discardInput()
{
    // Bounded: a device that keeps sending cannot hold us here.
    uint8_t sink[256];
    for (int i = 0; i < 64; ++i)
        if (read(sink) <= 0) return;
}

Verify UsbLink::verify()
{
    const Verify answer = exchangeChallenge(*this, m_clock, m_mask, m_rng);
    // A printer that went away during the challenge could not answer: the unplug stays the cause.
    const bool lost = !m_open && m_lastCause == FailureCause::Unplugged;
    if (answer != Verify::Ok && !lost) {
        m_lastError = challenge::failureText(answer);
        m_lastCause = causeOf(answer);
    }
    return answer;
}

// Can be called repeatedly. The last error and cause are left alone, so they can still be read
// after closing.
UsbClose UsbLink::closeLink()
{
    const bool wasOpen = m_open || m_fd.valid();
    m_fd.reset();
    m_open = false;
    return wasOpen ? UsbClose::Closed : UsbClose::WasNotOpen;
}

} // namespace mst
