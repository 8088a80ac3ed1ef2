#include "link/serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/fixed_traces.h"
#include "core/trace.h"
#include "link/failure_cause.h"

namespace mst {
namespace {

using Steady = std::chrono::steady_clock;

int elapsedMs(Steady::time_point since)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - since).count());
}

std::optional<speed_t> speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return std::nullopt;
    }
}

std::string errnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

} // namespace

SerialLink::SerialLink(Clock& clock, const ChallengeMask& mask)
    : m_clock(clock), m_mask(mask), m_rng(std::random_device{}())
{
}

SerialLink::~SerialLink() { close(); }

SerialOpen SerialLink::open(const SerialLineSettings& s)
{
    close();
    fail(FailureCause::Unknown, {});
    m_device = s.device;
    UniqueFd fd(::open(s.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        const int err = errno;
        fail(causeOfOpenError(err), errnoText("cannot open " + s.device, err));
        trace::line("serial: " + m_lastError);
        return SerialOpen::Failed;
    }
    // Two programs must not share a port: an advisory lock for programs that honour it and
    // the tty's exclusive mode for those that do not.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        fail(FailureCause::InUse, "cannot open " + s.device + ": the port is in use by another program");
        trace::line("serial: " + m_lastError);
        return SerialOpen::Failed;
    }
    ::ioctl(fd.get(), TIOCEXCL);
    m_fd = std::move(fd);
    m_open = true;
    // Start from empty queues; the kernel's tty queues have fixed sizes of their own.
    purge(TCIOFLUSH);

    const auto speed = speedOf(s.baud);
    if (!speed) {
        fail(FailureCause::Unknown, "baud rate " + std::to_string(s.baud) + " is not supported");
        return SerialOpen::Failed;
    }
    const bool inLists = (s.parity == Parity::None || s.parity == Parity::Odd || s.parity == Parity::Even) &&
                         (s.dataBits == DataBits::Seven || s.dataBits == DataBits::Eight) &&
                         (s.stopBits == StopBits::One || s.stopBits == StopBits::Two) &&
                         (s.flow == FlowControl::DtrDsr || s.flow == FlowControl::XonXoff);
    if (!inLists) {
        fail(FailureCause::Unknown, "line setting out of range");
        return SerialOpen::Failed;
    }
    termios tio{};
    if (::tcgetattr(m_fd.get(), &tio) != 0) return refuseSettings("cannot configure " + s.device, errno);
    ::cfmakeraw(&tio); // binary: no character translation, no null stripping, no error marks
    ::cfsetispeed(&tio, *speed);
    ::cfsetospeed(&tio, *speed);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(PARENB | PARODD | CSIZE | CSTOPB | CRTSCTS);
    tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (s.parity == Parity::Odd) tio.c_cflag |= PARENB | PARODD;
    if (s.parity == Parity::Even) tio.c_cflag |= PARENB;
    if (s.parity != Parity::None) tio.c_iflag |= INPCK;
    tio.c_cflag |= s.dataBits == DataBits::Seven ? CS7 : CS8;
    if (s.stopBits == StopBits::Two) tio.c_cflag |= CSTOPB;
    if (s.flow == FlowControl::XonXoff) {
        tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VSTART] = challenge::kXon;
        tio.c_cc[VSTOP] = challenge::kXoff;
    }
    // Reads never block in the driver: the waits below use poll with their own bounds.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(m_fd.get(), TCSANOW, &tio) != 0) return refuseSettings("cannot configure " + s.device, errno);
    // Modem lines. Linux has no DSR handshake: "DTR/DSR" asserts DTR and uses no hardware or
    // software flow control (CTS and DSR are not watched). "Xon/Xoff" drops DTR and RTS.
    // Pseudo-terminals have no modem lines; the calls fail there and that is fine.
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ::ioctl(m_fd.get(), s.flow == FlowControl::DtrDsr ? TIOCMBIS : TIOCMBIC, &dtr);
    ::ioctl(m_fd.get(), TIOCMBIC, &rts);

    m_lastWriteMs.reset();
    const Verify answer = exchangeChallenge(*this, m_clock, m_mask, m_rng);
    if (answer != Verify::Ok) {
        fail(causeOf(answer), challenge::failureText(answer));
        return SerialOpen::ChallengeFailed;
    }
    return SerialOpen::Ok;
}

void SerialLink::fail(FailureCause cause, std::string why)
{
    m_lastCause = cause;
    m_lastError = std::move(why);
}

SerialOpen SerialLink::refuseSettings(const std::string& why, int err)
{
    fail(FailureCause::Unknown, errnoText(why, err));
    trace::fixedLine(trace::fixed::kSetCommState, err);
    return SerialOpen::Failed;
}

Verify SerialLink::verify()
{
    const Verify answer = exchangeChallenge(*this, m_clock, m_mask, m_rng);
    if (answer != Verify::Ok) fail(causeOf(answer), challenge::failureText(answer));
    return answer;
}

void SerialLink::purge(int queues)
{
    if (m_fd) ::tcflush(m_fd.get(), queues);
}

bool SerialLink::writePiece(ByteView data)
{
    m_pieces.push_back(static_cast<uint32_t>(data.size()));
    const auto start = Steady::now();
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(m_fd.get(), data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            fail(FailureCause::Unknown, errnoText("write to " + m_device + " failed", errno));
            return false;
        }
        const int left = static_cast<int>(kPieceWaitMs) - elapsedMs(start);
        pollfd p{m_fd.get(), POLLOUT, 0};
        if (left <= 0 || m_clock.pollFd(p, left) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            fail(FailureCause::Unknown, "write to " + m_device + " not accepted within 1000 ms");
            return false;
        }
    }
    return true;
}

LinkWrite SerialLink::write(ByteView data)
{
    m_pieces.clear();
    if (!m_open) return LinkWrite::NotOpen;
    const uint64_t now = m_clock.nowMs();
    if (!m_lastWriteMs || now - *m_lastWriteMs > kWakeUpAfterMs) {
        // A sleeping printer loses the first bytes it receives: give it two zero bytes and
        // time to wake up. A wake-up that fails at once is not fatal; one that hangs is.
        static constexpr uint8_t kZeros[2] = {0, 0};
        const ssize_t n = ::write(m_fd.get(), kZeros, sizeof kZeros);
        if (n < 0 && errno == EAGAIN && !writePiece(ByteView(kZeros, sizeof kZeros))) {
            purge(TCIOFLUSH);
            return LinkWrite::Failed;
        }
        if (n >= 0) m_pieces.push_back(static_cast<uint32_t>(n));
        m_clock.sleepMs(kWakeUpPauseMs);
    }
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t len = std::min<std::size_t>(kPieceSize, data.size() - at);
        if (!writePiece(data.subspan(at, len))) {
            purge(TCIOFLUSH);
            return LinkWrite::Failed;
        }
        at += len;
    }
    // Discard what the printer sent before this command (stale replies, echoes): the caller
    // polls for the answer to this command only. The output queue is not purged: on Linux a
    // completed write means the bytes are queued in the kernel, not yet on the wire, and
    // purging them would lose the command at low baud rates.
    purge(TCIFLUSH);
    m_lastWriteMs = m_clock.nowMs();
    return LinkWrite::Sent;
}

int SerialLink::read(std::span<uint8_t> buffer)
{
    if (!m_open || buffer.empty()) return 0;
    int waiting = 0;
    if (::ioctl(m_fd.get(), FIONREAD, &waiting) != 0 || waiting <= 0) return 0;
    // What has arrived, at once: the caller collects the rest of a reply with its own gap,
    // counted from this read, which is when these bytes arrived or soon after.
    for (;;) {
        const ssize_t n = ::read(m_fd.get(), buffer.data(), buffer.size());
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        return 0; // EAGAIN after all, or the device went away
    }
}

void SerialLink::waitForInput(Clock& clock, uint32_t ms)
{
    if (m_open && m_fd) clock.sleepUntilReadable(m_fd.get(), ms);
    else clock.sleepMs(ms);
}

void SerialLink::discardInput()
{
    if (m_open) purge(TCIFLUSH);
}

void SerialLink::close()
{
    m_open = false;
    if (!m_fd) return;
    // Exclusive mode stays on the tty while another party (the virtual printer, a getty)
    // holds it open; clear it so the next open of this port works.
    ::ioctl(m_fd.get(), TIOCNXCL);
    m_fd.reset();
}

} // namespace mst
