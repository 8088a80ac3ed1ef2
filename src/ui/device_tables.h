#pragma once
// The tables of the Wi-Fi settings window: every settings record it shows or edits, for the
// printer link (entry 0 of the printer table) and for what a network search found (printers,
// network modules, and the device list that maps list positions onto both). They are
// process-wide: zero when the program starts, kept from one opening of the window to the
// next, never cleared as a whole (a search clears what it rebuilds).
//
// The module kind of the last identification and the extended-fields flag of the last record
// shown live here too: they also outlast the window.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "netcfg/device_config.h"
#include "wifi/key_entry.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_state.h"

namespace mst::wifi {

// One position of the device list: a printer (index into the printer table) or a network
// module (index into the module array).
struct DeviceListEntry {
    enum class Kind : uint8_t { Printer = 0, Module = 1 };
    Kind kind = Kind::Printer;
    uint8_t index = 0;
};

struct WifiDeviceTables {
    static constexpr std::size_t kPrinterEntries = 200;
    static constexpr std::size_t kModuleEntries = 256;
    static constexpr std::size_t kListEntries = 200;

    // Entry 0: the record of the printer link; in network mode the printers found, in the
    // order their replies arrived.
    std::array<WifiSettings, kPrinterEntries> printers{};
    // The copy through which a change handler edits one entry.
    WifiSettings scratch;
    // The network modules of the last search, sorted by MAC.
    std::array<netcfg::DeviceConfig, kModuleEntries> modules{};
    // List positions of list box 1151, in list order.
    std::array<DeviceListEntry, kListEntries> listMap{};
    // Per list position, the four key-format choices; position 0 of printerKeyFormats is the
    // printer link's.
    std::array<KeyFormats, kListEntries> printerKeyFormats{};
    std::array<KeyFormats, kListEntries> moduleKeyFormats{};

    // The keys of entry 0 that the window does not show (write-only keys read in English, and
    // the keys sent by the last save): a save keeps them where no key was typed.
    HeldKeys heldKeys;

    // The module found by the last identification ("Open Port"); None before the first.
    ModuleKind moduleKind = ModuleKind::None;
    // Whether the last record shown had the LPD and 5 GHz channel fields.
    bool extendedFieldsPresent = false;
    // The printer queue that held the port at the last conflict check, and its device.
    std::string conflictPrinter;
    std::string conflictPort;

    // Edits printer entry `index` the way every change handler does: the entry is copied into
    // the scratch copy, `change` edits the copy, and the copy goes back into the same entry.
    // An index outside the table edits nothing.
    template <class Change>
    void editPrinter(std::size_t index, Change&& change)
    {
        if (index >= kPrinterEntries) return;
        scratch = printers[index];
        change(scratch);
        printers[index] = scratch;
    }

    // A new search starts from an empty device list: both key-format tables and the list map
    // are cleared (the printer and module entries are overwritten as replies arrive).
    void clearForSearch();
};

// The tables of this process (the program's one set; tests make their own).
WifiDeviceTables& processWifiDeviceTables();

} // namespace mst::wifi
