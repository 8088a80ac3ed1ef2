#pragma once
// The tables behind the Wi-Fi window's device list (list box 1151) in network mode: the
// printers found (their WifiSettings records, in arrival order), the modules found (sorted by
// MAC), the map from list position to either, and the key-format choices per position. They
// grow with what answers, up to limits far above any site's count, so no device that answers
// is left out and no table is overrun; positions count from the table sizes themselves, never
// from the shared status, which another running instance may change.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netcfg/config_exchange.h"
#include "platform/shared_status.h"
#include "wifi/key_entry.h"
#include "wifi/wifi_settings.h"

namespace mst::netcfg {

enum class DeviceKind : uint8_t { Printer = 0, Module = 1 };

// One position of the device list: a printer table index or a module array index.
struct DeviceListEntry {
    DeviceKind kind = DeviceKind::Printer;
    uint32_t index = 0;
    bool operator==(const DeviceListEntry&) const = default;
};

struct ListedPrinter {
    wifi::WifiSettings record;
    uint32_t sender = 0;     // where the reply came from (host order)
    uint16_t senderPort = 0; // and from which port: a save is confirmed only from there
};

class DeviceList {
public:
    // Printer replies listed at most by default (the window's list); more are counted and
    // not kept (a flood must not take the memory).
    static constexpr std::size_t kMaxPrinters = 4096;
    // The most a list may be set to hold (`mst net search` lists this many).
    static constexpr std::size_t kMaxPrinterLimit = 65536;
    // Modules: the exchange keeps the first kMaxModules (256).

    // A new search: every table emptied; both counters in `status` set to 0.
    void clear(SharedStatus& status);
    // The modules of a search, sorted by MAC, take the first positions (a printer already
    // listed moves behind them). Replaces the module array.
    void listModules(std::vector<FoundModule> modules, SharedStatus& status);
    // A printer's reply record at the next position; nothing when printerLimit() are listed.
    std::optional<std::size_t> appendPrinter(const wifi::WifiSettings& record, uint32_t sender, SharedStatus& status,
                                             uint16_t senderPort = 0);
    // At most kMaxPrinterLimit.
    void setPrinterLimit(std::size_t limit) { m_printerLimit = std::min(limit, kMaxPrinterLimit); }
    std::size_t printerLimit() const { return m_printerLimit; }

    std::size_t size() const { return m_map.size(); }
    std::size_t printerCount() const { return m_printers.size(); }
    std::size_t moduleCount() const { return m_modules.size(); }
    const DeviceListEntry& entry(std::size_t position) const { return m_map.at(position); }
    const std::vector<DeviceListEntry>& entries() const { return m_map; }

    ListedPrinter& printer(std::size_t index) { return m_printers.at(index); }
    const ListedPrinter& printer(std::size_t index) const { return m_printers.at(index); }
    FoundModule& module(std::size_t index) { return m_modules.at(index); }
    const FoundModule& module(std::size_t index) const { return m_modules.at(index); }

    // The key-format choices of keys 1-4 at a list position (all HEX after a search).
    wifi::KeyFormats& printerKeyFormats(std::size_t position) { return m_printerKeyFormats.at(position); }
    wifi::KeyFormats& moduleKeyFormats(std::size_t position) { return m_moduleKeyFormats.at(position); }

    // The list box's text at a position: a module's MAC as "%02X:..:%02X", a printer's MAC
    // characters in pairs separated by colons.
    std::string listText(std::size_t position) const;
    // The first position whose MAC is `mac` (any case, with or without colons).
    std::optional<std::size_t> findByMac(std::string_view mac) const;

private:
    void grow(DeviceListEntry e);

    std::vector<ListedPrinter> m_printers;
    std::vector<FoundModule> m_modules;
    std::vector<DeviceListEntry> m_map;
    std::vector<wifi::KeyFormats> m_printerKeyFormats;
    std::vector<wifi::KeyFormats> m_moduleKeyFormats;
    std::size_t m_printerLimit = kMaxPrinters;
};

// "%02X:%02X:%02X:%02X:%02X:%02X"
std::string moduleMacText(const Mac& mac);
// Six hexadecimal pairs, with or without colons, either case; nothing for anything else.
std::optional<Mac> parseMac(std::string_view text);

} // namespace mst::netcfg
