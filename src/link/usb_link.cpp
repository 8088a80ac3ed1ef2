#include "link/usb_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/trace.h"

namespace mst {
namespace fs = std::filesystem;

namespace {

// How long one piece may wait for the driver to take it before it counts as failed.
constexpr int kPieceWaitMs = 5000;

struct UsbId {
    const char* vendor;
    const char* product;
};
constexpr UsbId kAcceptedIds[] = {{"12ee", "9485"}, {"0525", "a702"}};

// The first line of a small sysfs attribute, without its newline.
std::optional<std::string> readAttribute(const fs::path& p)
{
    std::ifstream in(p);
    if (!in) return std::nullopt;
    std::string text;
    std::getline(in, text);
    if (text.size() > 64) return std::nullopt;
    return text;
}

// lpN -> N, or nothing for any other name.
std::optional<int> lpIndex(const std::string& name)
{
    if (name.size() < 3 || name.size() > 6 || name.compare(0, 2, "lp") != 0) return std::nullopt;
    int n = 0;
    for (std::size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// The USB device above an interface's class entry, as sysfs lays it out: the first parent
// folder of the entry's real path that holds idVendor and idProduct.
std::optional<std::pair<std::string, std::string>> usbIdOf(const fs::path& classEntry)
{
    std::error_code ec;
    fs::path p = fs::canonical(classEntry, ec);
    if (ec) return std::nullopt;
    for (int depth = 0; depth < 32 && p.has_relative_path(); ++depth) {
        p = p.parent_path();
        if (fs::exists(p / "idVendor", ec) && fs::exists(p / "idProduct", ec)) {
            auto v = readAttribute(p / "idVendor");
            auto d = readAttribute(p / "idProduct");
            if (!v || !d) return std::nullopt;
            return std::make_pair(*v, *d);
        }
    }
    return std::nullopt;
}

bool accepted(const std::pair<std::string, std::string>& id)
{
    return std::any_of(std::begin(kAcceptedIds), std::end(kAcceptedIds),
                       [&](const UsbId& a) { return id.first == a.vendor && id.second == a.product; });
}

} // namespace

UsbRoots UsbRoots::fromEnvironment()
{
    UsbRoots r;
    if (const char* dir = std::getenv("MST_USB_ROOT"); dir && *dir) {
        r.sys = std::string(dir) + "/sys";
        r.dev = std::string(dir) + "/dev";
    }
    return r;
}

UsbLink::UsbLink(Clock& clock, const ChallengeMask& mask, UsbRoots roots)
    : m_clock(clock), m_mask(mask), m_roots(std::move(roots)), m_rng(std::random_device{}())
{
}

UsbLink::~UsbLink() { closeLink(); }

UsbLink::Found UsbLink::findAndOpen() const
{
    Found found;
    const fs::path classDir = fs::path(m_roots.sys) / "class" / "usbmisc";
    std::vector<std::pair<int, std::string>> entries;
    std::error_code ec;
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (auto n = lpIndex(name)) entries.emplace_back(*n, name);
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& [index, name] : entries) {
        const auto id = usbIdOf(classDir / name);
        if (!id || !accepted(*id)) continue;
        const std::string node = m_roots.dev + "/usb/" + name;
        const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == EACCES || err == EPERM) {
                found.error = "permission denied opening " + node + " (USB printer " + id->first + ":" + id->second +
                              "): add your user to the lp group (sudo usermod -aG lp $USER, then log in again) "
                              "or install a udev rule that gives you access to the printer";
            } else if (found.error.empty() || err == EBUSY) {
                found.error = "cannot open " + node + ": " + std::strerror(err);
            }
            trace::line("usb: " + found.error);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            found.error = "cannot open " + node + ": the printer is in use by another program";
            trace::line("usb: " + found.error);
            continue;
        }
        found.fd = fd;
        found.path = node;
        found.error.clear();
        return found;
    }
    if (found.error.empty())
        found.error = "no USB printer with id 12ee:9485 or 0525:a702 under " + classDir.string();
    return found;
}

int UsbLink::open()
{
    closeLink();
    Found f = findAndOpen();
    std::lock_guard lock(m_mutex);
    m_gaveUp = false;
    m_lastError = f.error;
    if (f.fd < 0) return 1;
    m_fd = f.fd;
    m_path = f.path;
    m_open = true;
    trace::line("usb: opened " + m_path);
    return 0;
}

bool UsbLink::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

std::string UsbLink::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

std::string UsbLink::devicePath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

bool UsbLink::writePiece(int fd, ByteView data, std::size_t& written, int& err)
{
    m_pieces.push_back(data.size());
    for (int tries = 0; tries < 1000; ++tries) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n > 0) {
            written = static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) {
            err = n == 0 ? EIO : errno;
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, kPieceWaitMs);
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

int UsbLink::write(ByteView data)
{
    m_pieces.clear();
    int fd;
    {
        std::lock_guard lock(m_mutex);
        if (!m_open) return 0;
        fd = m_fd;
    }
    int result = 1;
    std::optional<uint64_t> deadline;
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t len = std::min(kPieceSize, data.size() - at);
        std::size_t written = 0;
        int err = 0;
        if (fd >= 0 && writePiece(fd, data.subspan(at, len), written, err)) {
            at += written;
            continue;
        }
        result = 0;
        trace::line(std::string("usb: write failed: ") + std::strerror(err));
        const uint64_t now = m_clock.nowMs();
        if (!deadline) deadline = now + kReconnectLimitMs;
        std::unique_lock lock(m_mutex);
        if (!m_open || now >= *deadline) {
            // Gave up earlier in this write, or the printer keeps failing after coming back.
            if (m_fd >= 0) ::close(m_fd);
            m_fd = -1;
            m_open = false;
            m_lastError = "the USB printer did not come back within 30 seconds";
            return 0;
        }
        // Unplugged or switched off: drop the handle and look for the printer again while
        // this write waits to send the same piece.
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_stopWorker = false;
        m_gaveUp = false;
        m_workerRunning = true;
        lock.unlock();
        if (m_worker.joinable()) m_worker.join();
        m_worker = std::thread(&UsbLink::workerLoop, this, *deadline);
        lock.lock();
        m_changed.wait(lock, [&] { return !m_workerRunning; });
        fd = m_fd;
        const bool back = fd >= 0;
        lock.unlock();
        m_worker.join();
        if (!back) return 0; // the worker gave up: the link is closed
    }
    return result;
}

void UsbLink::workerLoop(uint64_t deadline)
{
    trace::line("usb: reconnecting");
    for (;;) {
        m_clock.sleepMs(kReconnectIntervalMs);
        {
            std::lock_guard lock(m_mutex);
            if (m_stopWorker) break;
        }
        Found f = findAndOpen();
        std::lock_guard lock(m_mutex);
        if (m_stopWorker) {
            if (f.fd >= 0) ::close(f.fd);
            break;
        }
        m_open = f.fd >= 0;
        if (f.fd >= 0) {
            m_fd = f.fd;
            m_path = f.path;
            m_lastError.clear();
            m_workerRunning = false;
            trace::line("usb: reconnected " + m_path);
            m_changed.notify_all();
            return;
        }
        m_lastError = f.error;
        if (m_clock.nowMs() >= deadline) {
            m_gaveUp = true;
            m_workerRunning = false;
            m_lastError = "the USB printer did not come back within 30 seconds";
            trace::line("usb: " + m_lastError);
            m_changed.notify_all();
            return;
        }
    }
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_workerRunning = false;
    m_changed.notify_all();
}

void UsbLink::stopWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopWorker = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

int UsbLink::read(std::span<uint8_t> buffer)
{
    int fd;
    {
        std::lock_guard lock(m_mutex);
        if (!m_open || m_fd < 0 || buffer.empty()) return 0;
        fd = m_fd;
    }
    // Only what has already arrived: callers poll and must not be held here.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return 0;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    return n > 0 ? static_cast<int>(n) : 0;
}

int UsbLink::verify()
{
    if (!isOpen()) return 1;
    const ChallengeBytes c = challenge::draw(PortKind::Usb, m_mask, m_rng);
    const ChallengeBytes expected = challenge::expectedAnswer(c, m_mask);
    trace::line("usb: challenge sent");
    write(challenge::frame(PortKind::Usb, c));
    m_clock.sleepMs(kChallengeSleepMs);
    uint8_t reply[kChallengeReadCapacity];
    const int n = read(reply);
    const bool ok = challenge::replyMatches(PortKind::Usb, ByteView(reply, static_cast<std::size_t>(n)), expected);
    if (!ok) {
        std::lock_guard lock(m_mutex);
        m_lastError = challenge::failureText(n > 0);
    }
    trace::line(ok ? "usb: challenge answered" : n > 0 ? "usb: wrong challenge answer" : "usb: no challenge answer");
    return ok ? 0 : 1;
}

int UsbLink::closeLink()
{
    bool workerWasRunning;
    {
        std::lock_guard lock(m_mutex);
        workerWasRunning = m_workerRunning;
    }
    stopWorker();
    std::lock_guard lock(m_mutex);
    const bool wasOpen = m_open || m_fd >= 0 || workerWasRunning;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_open = false;
    m_workerRunning = false;
    m_stopWorker = false;
    return wasOpen ? 0 : 3;
}

} // namespace mst
