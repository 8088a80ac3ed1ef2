#pragma once
// UsbLink: the printer link to a USB printer-class device through the kernel's usblp
// driver (/dev/usb/lpN).
//
// Finding the printer: the entries <sys>/class/usbmisc/lpN in numeric order; for each, the
// USB device above the interface (the first parent folder of the entry's real path that
// holds idVendor and idProduct) must be exactly 12ee:9485 or 0525:a702; the lowest index
// whose <dev>/usb/lpN opens wins. The roots are /sys and /dev, or DIR/sys and DIR/dev when
// MST_USB_ROOT=DIR (the virtual printer builds such a tree).
//
// open 0 found / 1 not found (lastError() says why, e.g. missing permission and how to
// grant it); verify 0 / 1; write 1 when every piece went out at the first attempt, else 0;
// read returns at once with 0 when nothing is waiting; close 3 when the link was not open.
//
// Reconnect: a piece that fails closes the device and starts a worker thread that looks for
// the printer every 500 ms; the interrupted write waits and then sends the same piece again.
// When the printer has not come back within kReconnectLimitMs of the failure, the worker
// stops, the link ends closed and the write gives 0.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "core/clock.h"
#include "link/challenge.h"
#include "link/printer_link.h"

namespace mst {

struct UsbRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
    // DIR/sys and DIR/dev when MST_USB_ROOT=DIR is set, else the real roots.
    static UsbRoots fromEnvironment();
};

class UsbLink final : public PrinterLink {
public:
    static constexpr std::size_t kPieceSize = 1024;
    static constexpr uint32_t kReconnectIntervalMs = 500;
    // How long a write waits for an unplugged printer to come back before it gives up.
    static constexpr uint64_t kReconnectLimitMs = 30000;
    static constexpr uint32_t kChallengeSleepMs = 100;
    static constexpr std::size_t kChallengeReadCapacity = 16;

    UsbLink(Clock& clock, const ChallengeMask& mask, UsbRoots roots = UsbRoots::fromEnvironment());
    ~UsbLink() override;
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    int open();

    PortKind kind() const override { return PortKind::Usb; }
    bool isOpen() const override;
    int verify() override;
    int write(ByteView data) override;
    int read(std::span<uint8_t> buffer) override;
    void close() override { closeLink(); }
    // 0 after closing an open (or reconnecting) link, 3 when it was not open.
    int closeLink();
    std::string lastError() const override;

    // The device node in use or last found ("/dev/usb/lp0").
    std::string devicePath() const;
    // Sizes of the pieces handed to the driver by the last write, retries included.
    const std::vector<std::size_t>& lastPieces() const { return m_pieces; }

private:
    struct Found {
        int fd = -1;
        std::string path;
        std::string error; // why nothing was opened
    };
    Found findAndOpen() const;
    void startWorker();
    void workerLoop(uint64_t failedAtMs);
    void stopWorker();
    bool writePiece(int fd, ByteView data, std::size_t& written, int& err);

    Clock& m_clock;
    ChallengeMask m_mask;
    UsbRoots m_roots;
    std::mt19937 m_rng;

    // Shared with the reconnect worker.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_fd = -1;
    bool m_open = false;
    bool m_workerRunning = false;
    bool m_stopWorker = false;
    bool m_gaveUp = false;
    std::string m_path;
    std::string m_lastError;
    std::thread m_worker;

    std::vector<std::size_t> m_pieces;
};

} // namespace mst
