#pragma once
// The Wi-Fi module behind the printer, reached through a printer link of its own: the
// pass-through switch with the identification of the module, the element commands of
// element modules, the whole-record exchange of record modules, and the module actions
// (unlock, flash write, factory settings, reset, WPS). Every operation drops what is left on
// the link, writes its command and then collects the reply (link/collect.h) with the fixed
// sleeps and limits of the module protocol; all waiting goes through the Clock. A reply ends
// with CR LF (records CR LF ETX) once nothing follows within the gap between two bytes, so a
// reply whose end falls on a read boundary is collected whole. Replies are kept in buffers of
// fixed capacity (256 bytes for element commands, 2048 for records) that are never overrun:
// what comes beyond is read and dropped, and the reply says so.
//
// The link is handed in already open (the caller opens the window's serial or USB link);
// a channel built without a link sends nothing and receives nothing.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/collect.h"
#include "link/printer_link.h"
#include "wifi/module_frames.h"
#include "wifi/wifi_settings.h"

namespace mst::wifi {

// The bytes an operation collected.
struct ModuleReply {
    Bytes bytes;             // as received, never more than the operation's buffer
    bool overflowed = false; // more arrived than the buffer holds: `bytes` is cut
    bool sent = false;       // false: the command could not be written (no link, or the
                             // link refused it), so nothing was waited for
    bool complete = false;   // the reply ended as replies end (CR LF, records CR LF ETX) and
                             // nothing followed; false: it is as far as it came

    std::size_t count() const { return bytes.size(); }
    bool empty() const { return bytes.empty(); }
};

struct Identification {
    ModuleKind kind = ModuleKind::Other; // Other also when nothing came
    ModuleReply reply;

    bool answered() const { return !reply.empty(); }
};

enum class UnlockResult {
    Answered, // something arrived (the content is not judged)
    NoAnswer, // nothing within the poll limit
};

// The flash write's answer is read but only an explicit refusal counts against it: modules
// that store silently are fine.
enum class FlashWriteResult {
    Stored,   // the module answered "701"
    NoAnswer, // nothing arrived; taken as stored
    Refused,  // an answer that is not "701": the module's refusal ("Flash Write Error")
};

enum class FactoryResult {
    Completed,  // the answer ended with CR LF
    Incomplete, // nothing, or an answer that never ended ("Fail to factory settings")
};

// Progress of a record exchange, 0 to 100 (the window's progress bar).
using ProgressFn = std::function<void(int percent)>;

// Capacities and limits of the module protocol.
inline constexpr std::size_t kElementReplyCapacity = 256;
inline constexpr std::size_t kRecordReplyCapacity = 2048;

class ModuleChannel {
public:
    // A channel over an open serial or USB link. The link is used for write, read and
    // close only; the channel never opens it. Any link other than serial is read with the
    // USB capacities (the window never puts the module behind TCP).
    ModuleChannel(PrinterLink& link, Clock& clock, const ModuleGuards& guards);
    // A channel for a port text that names neither a serial nor a USB port: every send and
    // read does nothing, so identification fails.
    ModuleChannel(Clock& clock, const ModuleGuards& guards);

    ModuleChannel(const ModuleChannel&) = delete;
    ModuleChannel& operator=(const ModuleChannel&) = delete;

    // Serial, Usb, or None for a channel without a link.
    PortKind linkKind() const { return m_kind; }
    // The kind found by the last identification; None before the first.
    ModuleKind moduleKind() const { return m_moduleKind; }

    // ESC '[' 'M' 1, then (serial: after 1 s) polls of 256 bytes 10 ms apart until the
    // bytes end with CR LF or 101 polls in a row bring nothing. The reply identifies the
    // module; when nothing came the channel leaves pass-through at once.
    Identification enterPassThrough();
    // ESC '[' 'M' 0 (serial: then 500 ms for the printer to switch back).
    void leavePassThrough();

    // "r TT II" CR: 200 ms, then polls 10 ms apart until CR LF or 31 empty polls.
    ModuleReply readElement(SettingPosition position);
    // "c 0" CR, waited for as a read.
    ModuleReply queryInfo();
    // "w TT II " and the element hexadecimal text: 1 s, then polls until CR LF or 11 empty.
    ModuleReply writeElement(SettingPosition position, std::string_view hexText);
    // The unlock command: 10 ms, then polls; a poll with data ends the wait unless it
    // brought exactly 64 bytes (a USB piece with more behind it); 76 empty polls in all.
    UnlockResult unlock();
    // The flash-write command: 1 s, then the answer is collected as a write's.
    FlashWriteResult flashWrite();
    // Unlock, erase, load and flash write in one frame: 200 ms, then polls until CR LF or
    // 151 empty polls; after a complete answer 200 ms more. Traces "Received size=%d [%s]".
    FactoryResult factorySequence();
    // One record frame; the reply is collected in 1024-byte (serial) or 64-byte (USB)
    // reads 10 ms apart until it ends with CR LF ETX, or after 501 empty polls in a row
    // (read request) or 4001 (write request). `progress` gets 0 after the write, then
    // empty polls / 5 after each empty poll (read) or / 40 after each poll (write), and
    // 100 when the reply is complete.
    ModuleReply exchangeRecord(const RecordFrame& frame, const ProgressFn& progress = {});
    // Record modules of kinds 2 and 3: restore factory settings; no answer is read.
    void resetRecordModule();
    // INC modules: start WPS; no answer is read.
    void startWps();

    // Closes the link (the caller leaves pass-through first).
    void close();

private:
    // Drops what is waiting on the link, then writes.
    bool send(ByteView bytes);
    bool sendText(std::string_view text);
    ModuleReply collect(const PerTransport<CollectSchedule>& schedules, ByteView ending, bool sent,
                        const PollObserver& observe = {});

    PrinterLink* m_link;
    Clock& m_clock;
    ModuleGuards m_guards;
    PortKind m_kind;
    ModuleKind m_moduleKind = ModuleKind::None;
};

} // namespace mst::wifi
