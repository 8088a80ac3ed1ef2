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

    void onSearchReply(ByteView datagram, uint32_t sender) override;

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
};

} // namespace mst::netcfg
