#pragma once
// Network mode below the window: the device list, the stored element streams, the printer
// broadcast socket (disposed and made anew for every search and printer save, then left open
// so late replies still count) and the search and save operations over them. The Wi-Fi
// window holds one for its life and adds only what it shows; `mst net` runs the same calls.
//
// A search, as the window's "Wi-Fi Search..." handler runs it:
//   search()        clears the list, broadcasts to printers, runs the module exchange (printer
//                   replies are held meanwhile), lists the modules sorted by MAC, sets
//                   searchDone;
//   deliverHeld()   when the handler's own work is done: the held printer replies, appended
//                   in arrival order (later ones arrive through the watch on their own).
// A printer save: startPrinterSave(), then the confirmation is awaited through the shared
// status (the progress window, or `mst` waiting kPrinterSaveWaitMs), then finishPrinterSave()
// writes the result log. A module save: saveModule().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/protocol_settings.h"
#include "core/text.h"
#include "netcfg/config_exchange.h"
#include "netcfg/device_list.h"
#include "netcfg/module_search.h"
#include "netcfg/module_write.h"
#include "netcfg/net_settings.h"
#include "netcfg/printer_save.h"
#include "netcfg/readable_watch.h"
#include "netcfg/result_log.h"
#include "netcfg/udp_sock.h"
#include "platform/shared_status.h"

namespace mst::netcfg {

// A printer save waits this long for its confirmation (the progress window's seven ticks).
inline constexpr uint32_t kPrinterSaveWaitMs = 7000;
// A search counts as finished this long after its handler (printers still arriving are listed).
inline constexpr uint32_t kSearchSettleMs = 1500;
// `mst net search`: the module window has ended and no printer has answered for this long.
inline constexpr uint32_t kPrinterQuietMs = kSearchSettleMs;
// The longest quiet time a user may ask for.
inline constexpr uint32_t kMaxPrinterQuietMs = 60000;
// However printers keep answering, listening ends this long after the quiet time would have
// ended it had they stopped with the module window.
inline constexpr uint32_t kPrinterListenCapMs = 10000;

// Devices that answered a search but are not listed: the module table and the printer list
// were full, or printer replies came faster than they could be read and the system dropped
// them (the printers counted are replies, so a printer answering twice counts twice).
struct SearchDrops {
    std::size_t modules = 0;
    std::size_t printers = 0;
    std::size_t total() const { return modules + printers; }
};

// Why a search or printer save stopped before its broadcast left.
enum class BroadcastFailure {
    None,          // the request was sent (or abandoned silently: the send queue was full)
    CreateSocket,  // the socket could not be made (message: creation texts with the errno)
    NoRemote,      // the broadcast address setting is empty or no IPv4 address
    Send,          // the send failed and the socket is closed ("Sever Socket failed to send")
};

struct SearchResult {
    BroadcastFailure failure = BroadcastFailure::None;
    std::string message;       // the message box of a failure
    int error = 0;             // its errno
    ModuleSearchResult modules; // the module exchange (its socket failures show no message)
};

struct PrinterSaveStart {
    BroadcastFailure failure = BroadcastFailure::None;
    std::optional<Text> check; // a key or value check refused the save (title "Error"); nothing sent
    std::string message;       // the message box of a broadcast failure
    int error = 0;
    wifi::WifiSettings record; // what was sent (the scratch copy)
    bool sent() const { return !check && failure == BroadcastFailure::None; }
};

struct ModuleSaveResult {
    bool wrongAddress = false; // "Wrong Local IP address.": nothing sent
    ModuleWriteResult write;   // the exchange's result (when the address was right)
    std::string message;       // the message box: "Wrong Local IP address." or the code's message; empty on success
    bool ok() const { return !wrongAddress && write.ok(); }
};

class NetworkSession final : public CUdpSock::Owner {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A printer's reply was listed at `position` (its list text: devices().listText()).
        virtual void onPrinterListed(std::size_t position) = 0;
    };

    NetworkSession(Clock& clock, SharedStatus& status, ReadableWatch& watch, const ProtocolSettings& protocol,
                   NetSettings settings = {});
    ~NetworkSession() override;
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    NetSettings& settings() { return m_settings; }
    DeviceList& devices() { return m_devices; }
    const DeviceList& devices() const { return m_devices; }
    StoredStreamList& stored() { return m_stored; }
    SharedStatus& status() { return m_status; }
    void setListener(Listener* listener) { m_listener = listener; }
    void setResultLogPath(std::string path) { m_resultLogPath = std::move(path); }
    bool searchHasRun() const { return m_searchRan; }

    SearchResult search();
    void deliverHeld();
    // What the last search could not list (printer replies keep counting while its socket is
    // open).
    SearchDrops drops() const { return m_drops; }
    // Printers listed at most (DeviceList::kMaxPrinters unless set; at most
    // DeviceList::kMaxPrinterLimit). Set before a search.
    void setPrinterLimit(std::size_t limit);
    // Clock times of the last search: its requests sent, its module window ended (the search
    // handler returned), and the arrival of its latest listed printer reply (the sending
    // time while none has arrived).
    uint64_t searchSentMs() const { return m_searchSentMs; }
    uint64_t windowEndMs() const { return m_windowEndMs; }
    uint64_t lastPrinterReplyMs() const { return m_lastPrinterReplyMs; }

    // `position` must be a printer of the device list.
    PrinterSaveStart startPrinterSave(std::size_t position, const wifi::WifiValues& values);
    bool printerSaveConfirmed() const { return m_status.saveResult() == 1; }
    ResultLog finishPrinterSave();

    // `position` must be a module of the device list; on success its entry holds what the
    // module answered.
    ModuleSaveResult saveModule(std::size_t position, const wifi::WifiValues& values);

    // The printer broadcast socket of the last search or save (null before the first, or
    // after disposeSocket()).
    CUdpSock* printerSocket() { return m_udp.get(); }
    void disposeSocket();

    void onSearchReply(ByteView datagram, const Ipv4Endpoint& sender, std::optional<uint64_t> heldSinceMs) override;
    void onSearchReplyDropped(std::size_t count) override { m_drops.printers += count; }

private:
    BroadcastFailure openBroadcast(std::string& message, int& error);

    Clock& m_clock;
    SharedStatus& m_status;
    ReadableWatch& m_watch;
    ProtocolSettings m_protocol;
    NetSettings m_settings;
    DeviceList m_devices;
    StoredStreamList m_stored;
    std::unique_ptr<CUdpSock> m_udp;
    Listener* m_listener = nullptr;
    std::string m_resultLogPath{kResultLogName};
    std::optional<wifi::WifiSettings> m_lastSaved;
    bool m_searchRan = false;
    SearchDrops m_drops;
    std::size_t m_printerLimit = DeviceList::kMaxPrinters;
    uint64_t m_searchSentMs = 0;
    uint64_t m_windowEndMs = 0;
    uint64_t m_lastPrinterReplyMs = 0;
};

// The line a search's notice adds when devices answered past the list's bounds
// (texts::kMoreAnswered), or nothing when none did.
std::optional<std::string> searchDropNotice(const SearchDrops& drops, UiLanguage language);

// After search() and deliverHeld(): the printers' replies are taken through `watch` until the
// printers have been quiet for `quietMs` since the latest arrival (counted from the requests
// while none has arrived) and the module window has ended, and never longer than
// kPrinterListenCapMs past that. Returns the clock time it ended.
uint64_t listenForPrinters(NetworkSession& session, PolledWatch& watch, Clock& clock,
                           uint32_t quietMs = kPrinterQuietMs);

} // namespace mst::netcfg
