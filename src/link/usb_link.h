#pragma once
// UsbLink: the printer link to a USB printer-class device through the kernel's usblp
// driver (/dev/usb/lpN).
//
// Finding the printer: the entries <sys>/class/usbmisc/lpN in numeric order (listUsbPrinters
// of link/device_tree.h); for each, the USB device above the interface must be exactly
// 12ee:9485 or 0525:a702; the lowest index whose <dev>/usb/lpN opens wins. The roots are /sys and /dev, or DIR/sys and DIR/dev when
// MST_USB_ROOT=DIR (the virtual printer builds such a tree).
//
// write: pieces of at most 1024 bytes; Sent when every piece went out at the first attempt,
// SentAfterReconnect when one went out only after the printer came back. read returns at
// once with 0 when nothing is waiting.
//
// Reconnect: a piece that fails closes the device; the write then looks for the printer
// every 500 ms (sleeping on the Clock, so the windows keep repainting) and sends the same
// piece again once it is back; meanwhile isOpen() gives the outcome of the last look. When
// the printer has not come back within kReconnectLimitMs of the failure, the link ends
// closed and the write gives Failed. The links are used from one thread and the write waits for
// the reconnect in any case, so the search runs in the writing thread: there is nothing a
// worker thread could do while the write waits.
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/unique_fd.h"
#include "link/challenge.h"
#include "link/device_tree.h"
#include "link/printer_link.h"

namespace mst {

// Where the printer is looked for (link/device_tree.h: /sys and /dev unless MST_USB_ROOT moves them).
using UsbRoots = DeviceRoots;

// The USB open's result.
enum class UsbOpen : int {
    Ok = 0,
    // No accepted printer could be opened: none attached, not permitted, or in use by another
    // program. lastError() says which and, for a missing permission, how to grant it.
    NotFound = 1,
};

// The USB close's result.
enum class UsbClose : int {
    Closed = 0,     // an open (or reconnecting) link was closed
    WasNotOpen = 3, // nothing to close; the caller may have closed twice
};

class UsbLink final : public PrinterLink {
public:
    static constexpr std::size_t kPieceSize = 1024;
    static constexpr uint32_t kReconnectIntervalMs = 500;
    // How long a write waits for an unplugged printer to come back before it gives up.
    static constexpr uint64_t kReconnectLimitMs = 30000;

    UsbLink(Clock& clock, const ChallengeMask& mask, UsbRoots roots = UsbRoots::fromEnvironment());
    ~UsbLink() override;
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    UsbOpen open();

    PortKind kind() const override { return PortKind::Usb; }
    bool isOpen() const override { return m_open; }
    Verify verify() override;
    LinkWrite write(ByteView data) override;
    int read(std::span<uint8_t> buffer) override;
    void waitForInput(Clock& clock, uint32_t ms) override;
    void close() override { closeLink(); }
    // Reads and drops what the device holds, without waiting.
    void discardInput() override;
    UsbClose closeLink();
    std::string lastError() const override { return m_lastError; }
    FailureCause lastCause() const override { return m_lastCause; }

    // Told while a write waits for an unplugged printer, so that a window can say so: after
    // each look, with the time waited so far, and once more with `ended` when the wait is over
    // (the printer back, or given up: isOpen() says which).
    using ReconnectWatch = std::function<void(uint64_t waitedMs, uint64_t limitMs, bool ended)>;
    void setReconnectWatch(ReconnectWatch watch) { m_reconnectWatch = std::move(watch); }

    // The device node in use or last found ("/dev/usb/lp0").
    const std::string& devicePath() const { return m_path; }
    // Sizes of the pieces handed to the driver by the last write, retries included.
    const std::vector<std::size_t>& lastPieces() const { return m_pieces; }

private:
    struct Found {
        UniqueFd fd;
        std::string path;
        std::string error; // why nothing was opened
        FailureCause cause = FailureCause::Unknown;
    };
    Found findAndOpen() const;
    // Looks for the printer every kReconnectIntervalMs until `deadlineMs`; true when it is
    // open again.
    bool reconnect(uint64_t deadlineMs);
    bool writePiece(ByteView data, std::size_t& written, int& err);

    Clock& m_clock;
    ChallengeMask m_mask;
    UsbRoots m_roots;
    std::mt19937 m_rng;
    UniqueFd m_fd;
    std::atomic<bool> m_open = false; // may be watched from another thread during a write
    std::string m_path;
    std::string m_lastError;
    FailureCause m_lastCause = FailureCause::Unknown;
    std::vector<std::size_t> m_pieces;
    ReconnectWatch m_reconnectWatch;
};

} // namespace mst
