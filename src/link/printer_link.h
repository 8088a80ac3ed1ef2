#pragma once
// The uniform face of the three printer transports. Each transport keeps its own open
// parameters and open result (see serial_link.h, usb_link.h, tcp_link.h); what every caller
// shares is write / read / verify / close on an open link, picked by PortKind.
//
// Protocol operations receive a PrinterLink& and a Clock& from outside and are written with
// link/collect.h (the one collection of a reply of unknown length), link/exchange.h (write a
// command, then collect its reply) and link/challenge.h (the challenge exchange);
// link/link_factory.h turns a port string into the open link.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/clock.h"

namespace mst {

// The transport of a link. The values are fixed: they are stored and compared as integers.
enum class PortKind : int {
    Serial = 0, // a tty: COM port, USB serial adapter, Bluetooth rfcomm, pseudo-terminal
    None = 1,   // no printer link: writes are dropped and reads give nothing
    Usb = 2,    // a USB printer-class device (usblp)
    Tcp = 3,    // a raw TCP connection to the printer's Wi-Fi interface
};

// "serial", "none", "usb", "tcp": the transport's name in traces.
std::string_view portKindName(PortKind kind);

// The result of the challenge exchange: verify(), and the last step of the serial open.
enum class Verify : int {
    Ok = 0,          // the printer answered correctly
    NoAnswer = 1,    // nothing came back within the transport's schedule: the printer is off,
                     // asleep beyond reach or gone, or the device is not a printer
    WrongAnswer = 2, // bytes came back but not the expected answer: a device that is not a
                     // supported printer, or a challenge mask that differs from the
                     // printer's (the protocol settings file)
    NotOpen = 3,     // the caller's fault: verify on a link that is not open
};

// Why the last open or exchange of a link failed, as the operator can act on it; the texts
// are in link/failure_cause.h. lastError() holds the system's own words beside it.
enum class FailureCause : int {
    Unknown = 0,          // no cause named (or nothing failed): lastError() alone says why
    DeviceMissing = 1,    // the port's device is not there: nothing plugged in, a COM name mapped
                          // to the wrong tty, no USB printer attached (cabling or setup)
    PermissionDenied = 2, // the device is there but this user may not open it (the system's
                          // setup: group membership or a udev rule)
    InUse = 3,            // another program (or a printer queue) holds the device
    NotReachable = 4,     // TCP: no connection to the address (nothing listens there, refused,
                          // unreachable, or no answer within the connect wait)
    BadAddress = 5,       // TCP: an address or port number no printer can have (the input)
    NoAnswer = 6,         // the printer did not answer: switched off, asleep, other line settings
    WrongAnswer = 7,      // the printer answered, but not as a supported printer does: another
                          // device, other line settings, or a mask that differs from the printer's
    Unplugged = 8,        // USB: the printer went away during a write and was not back within
                          // the reconnect bound (cable, power); it stays the cause until the
                          // next open, whatever the later operations that found no printer say
    Closed = 9,           // TCP: the printer closed the connection (restarted, switched off, or
                          // it takes one client at a time); the link is closed from then on
};

// The outcome of a write. Callers that go on only when the bytes went out test it with
// writeSucceeded(); the rest may ignore it (a lost command is then found by its missing reply).
enum class LinkWrite : int {
    Sent = 0,               // every byte was handed to the transport
    SentAfterReconnect = 1, // USB: the printer went away during the write and was back within
                            // the bound; every byte went out, those of the interrupted piece
                            // after the reconnect (a printer switched off meanwhile lost what
                            // it held of the earlier ones)
    Failed = -1,            // not every byte went out (lastError() says why): the device, the
                            // line or the peer
    NotOpen = -2,           // nothing was sent: the link is not open (the caller's, or a peer
                            // that closed the connection before)
};

constexpr bool writeSucceeded(LinkWrite result)
{
    return result == LinkWrite::Sent || result == LinkWrite::SentAfterReconnect;
}

class PrinterLink {
public:
    virtual ~PrinterLink() = default;
    virtual PortKind kind() const = 0;
    virtual bool isOpen() const = 0;
    // The challenge exchange on an open link (USB and TCP; the serial open makes its own).
    // lastError() says what went wrong.
    virtual Verify verify() = 0;
    // Sends every byte; a write on a link that is not open sends nothing (NotOpen).
    virtual LinkWrite write(ByteView data) = 0;
    // Bytes placed in `buffer`, 0 when nothing has arrived or the link is not open. Returns
    // what has arrived and never waits for more.
    virtual int read(std::span<uint8_t> buffer) = 0;
    // Sleeps at most `ms` on `clock`, ending early when input arrives: the wait between two
    // polls of a reply, so that bytes are read when they come. Transports with a descriptor
    // wait for it; a link without one sleeps the whole time.
    virtual void waitForInput(Clock& clock, uint32_t ms) { clock.sleepMs(ms); }
    // Releases the handle or socket. Closing a closed link does nothing.
    virtual void close() = 0;
    // Drops the input waiting on the link without waiting for more: replies to earlier
    // commands that came late, the rest of a reply read only in part. query() calls it before
    // every command so that the reply it reads is that command's. Transports that hold input
    // (the tty, the socket, the device) override it; a link whose replies are made by its own
    // writes has nothing waiting.
    virtual void discardInput() {}
    // Why the last open or operation failed, in English, for the operator (a device that
    // is missing, busy or not permitted, and what to do about it). Never holds protocol
    // secrets. Empty when nothing failed or the transport gives no reason.
    virtual std::string lastError() const { return {}; }
    // The cause of that failure; Unknown when the transport names none.
    virtual FailureCause lastCause() const { return FailureCause::Unknown; }
};

} // namespace mst
