#pragma once
// The uniform face of the three printer transports. Each transport keeps its own open
// parameters and result codes (see serial_link.h, usb_link.h, tcp_link.h); what every
// caller shares is write / read / verify / close on an open link, picked by PortKind.
#include <cstdint>
#include <span>
#include <string>

#include "core/bytes.h"

namespace mst {

// The active transport. The values are fixed: they are stored and compared as integers.
enum class PortKind : int { Serial = 0, None = 1, Usb = 2, Tcp = 3 };

class PrinterLink {
public:
    virtual ~PrinterLink() = default;
    virtual PortKind kind() const = 0;
    virtual bool isOpen() const = 0;
    // Challenge exchange on an open link (USB and TCP; the serial open makes its own):
    // 0 when the printer answered correctly, 1 otherwise.
    virtual int verify() = 0;
    // Transport-specific result (serial: bytes written or 0; USB: 1 or 0; TCP: 1 or -1).
    virtual int write(ByteView data) = 0;
    // Bytes placed in `buffer`, 0 when nothing has arrived or the link is not open. Never
    // waits for data that has not begun to arrive.
    virtual int read(std::span<uint8_t> buffer) = 0;
    // Releases the handle or socket. Closing a closed link does nothing.
    virtual void close() = 0;
    // Why the last open or operation failed, in English, for the operator (a device that
    // is missing, busy or not permitted, and what to do about it). Never holds protocol
    // secrets. Empty when nothing failed or the transport gives no reason.
    virtual std::string lastError() const { return {}; }
};

} // namespace mst
