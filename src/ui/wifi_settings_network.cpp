// The Wi-Fi settings window in network mode: "Wi-Fi Search..." and the device list, the fill
// of the controls from the entry the list selects, the address fields' rule, "Save..." to a
// module or a printer, and the settings file written as the window closes. The network
// operations themselves are netcfg::NetworkSession's; the window reads its controls, runs
// one, and shows what it gives.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/trace.h"
#include "netcfg/config_checks.h"
#include "netcfg/printer_save.h"
#include "netcfg/net_texts.h"
#include "netcfg/settings_file.h"
#include "ui/progress_notice_dlg.h"
#include "ui/wait_cursor.h"
#include "ui/wifi_settings_dlg.h"
#include "ui/wifi_settings_texts.h"
#include "wifi/network_form.h"
#include "wifi/wifi_flags.h"

namespace mst::ui {

using namespace mst::wifi;
namespace nt = netcfg::texts;

namespace {

// The search button's picture while a search runs and after it.
constexpr int kSearchingIcon = 153, kSearchedIcon = 154;

// The encryption rows as plain ints, to be compared with list selections, a module's wepKind and a
// printer record's encryption() without a cast at each use.
constexpr int kNone = static_cast<int>(EncryptionIndex::None);
constexpr int kWep64 = static_cast<int>(EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);

uint32_t addressOf(const Ipv4& a)
{
    return static_cast<uint32_t>(a[0]) << 24 | static_cast<uint32_t>(a[1]) << 16 | static_cast<uint32_t>(a[2]) << 8 |
           a[3];
}

} // namespace

// ---- Entering network mode

void CWiFiSettings::enterNetworkMode()
{
    view().setSelection(kPort, kNetworkIndex);
    applyPortRule(kNetworkIndex);
}

// Shows devices the session already holds, without a search. With an empty list the window still
// enters network mode, but nothing is selected or filled. Otherwise row 0 is selected first, since
// onDeviceSelected takes its entry from the list's selection.
void CWiFiSettings::showFoundDevices()
{
    enterNetworkMode();
    showDeviceList();
    if (m_network->devices().size() == 0) return;
    view().setEnabled(kNetworkSave, true);
    view().setSelection(kDeviceList, 0);
    onDeviceSelected();
}

// A stored interface name that is not among the current choices falls back to row 0. onSearch is
// the counterpart: it stores a name for rows above 0 and clears it for row 0.
void CWiFiSettings::fillInterfaces()
{
    const std::vector<std::string> choices = netcfg::interfaceChoices();
    const std::string& chosen = m_network->settings().interfaceName;
    const auto at = std::find(choices.begin(), choices.end(), chosen);
    setList(kInterface, choices, at == choices.end() ? 0 : static_cast<int>(at - choices.begin()));
}

// Gives the selected row as an index into the session's devices, or nullopt when no row is
// selected (-1) or the row lies past the end of the table. Callers pass the result to entry()
// without a further check, so the range test has to stay here.
std::optional<std::size_t> CWiFiSettings::selectedPosition()
{
    const int position = view().selection(kDeviceList);
    if (position < 0 || static_cast<std::size_t>(position) >= m_network->devices().size()) return std::nullopt;
    return static_cast<std::size_t>(position);
}

// Row p of the list is entry p of the session's devices; selectedPosition and keyTarget rely on
// that, so the rows must not be sorted or filtered here.
void CWiFiSettings::showDeviceList()
{
    const netcfg::DeviceList& list = m_network->devices();
    std::vector<std::string> texts;
    texts.reserve(list.size());
    for (std::size_t p = 0; p < list.size(); ++p) texts.push_back(list.listText(p));
    // Read before the items are replaced, then restored if the row still exists: row 2 with two
    // entries left becomes -1. The size is cast to int because -1 compared with an unsigned size
    // would count as a huge number.
    const int selection = view().selection(kDeviceList);
    view().setItems(kDeviceList, texts);
    view().setSelection(kDeviceList, selection < static_cast<int>(texts.size()) ? selection : -1);
}

// ---- The search

void CWiFiSettings::onSearch()
{
    // Runs the module search in the calling thread, then lets the session deliver the printers it
    // held back. The result is declared outside the block so that the wait cursor has ended before
    // an error box opens or printers are delivered.
    auto& v = view();
    netcfg::SearchResult result;
    {
        WaitCursor wait(host());
        // Saving stays off until there is an entry to save to: fillModule or onPrinterListed turns
        // it on again.
        v.setEnabled(kNetworkSave, false);
        v.setIcon(kSearch, kSearchingIcon);
        const int chosen = v.selection(kInterface);
        // Rows above 0 name an interface. Row 0 and no selection (-1) both clear the stored name.
        m_network->settings().interfaceName = chosen > 0 ? v.text(kInterface) : std::string();

        // The notice is modeless because the search runs further down in this same call, and the
        // host takes ownership of it. Its note reads the drops when it is called, through a plain
        // pointer to the session, so the session must outlive the notice.
        auto notice = std::make_unique<CProgressNoticeDlg>(host(), m_status, m_language);
        notice->setPurpose(NoticePurpose::Search);
        notice->setCompletionNote([network = m_network.get(), lang = m_language] {
            return netcfg::searchDropNotice(network->drops(), lang);
        });
        host().showModeless(std::move(notice), this);

        // The list empties with the tables behind it, so no position points to a gone entry.
        v.setItems(kDeviceList, {});
        result = m_network->search();
        if (result.failure == netcfg::BroadcastFailure::None) {
            showDeviceList();
            // fillModule takes entry 0's index as a module index, so row 0 must be a module at
            // this point. The row is selected first because the handlers fillModule runs find
            // their target through the list's selection.
            if (m_network->devices().moduleCount() > 0) {
                v.setSelection(kDeviceList, 0);
                fillModule(0, true);
            }
            v.setIcon(kSearch, kSearchedIcon);
        }
    }
    if (result.failure != netcfg::BroadcastFailure::None) {
        host().messageBox(result.message, wifi_window::kProgramTitle, MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    // The printers that answered while the module exchange ran, in the order they arrived;
    // later ones come through the host's watch of the socket.
    m_network->deliverHeld();
}

// Called as a printer joins the session's devices. The window may no longer be attached by then,
// and there are no controls to update. Row 0 is selected and filled whichever position the new
// printer took.
void CWiFiSettings::onPrinterListed(std::size_t /*position*/)
{
    if (!isAttached()) return;
    showDeviceList();
    view().setEnabled(kNetworkSave, true);
    view().setSelection(kDeviceList, 0);
    onDeviceSelected();
}

// ---- The list's selection

void CWiFiSettings::onDeviceSelected()
{
    // Fills the controls from the selected entry. updateData(true) reads the controls first, and
    // if it fails the fill is left out and they stay as they are. The kind decides which fill
    // runs, because an entry's index counts within the modules or within the printers.
    const auto position = selectedPosition();
    if (!position) return;
    if (!updateData(true)) return;
    if (m_network->devices().entry(*position).kind == netcfg::DeviceKind::Module)
        fillModule(*position, false);
    else
        fillPrinter(*position);
}

// Must run before the fills set their selections, which are positions in these items. The WPA
// encryption items come from the form, as they depend on the entry shown; the other lists do not
// use it.
void CWiFiSettings::refillNetworkLists(const NetworkForm& form)
{
    auto& v = view();
    v.setItems(kMode, NetworkForm::modeItems());
    v.setItems(kAuthentication, NetworkForm::authenticationItems());
    v.setItems(kEncryption, NetworkForm::encryptionItems());
    v.setItems(kChannel, wifiChannelList());
    for (int id : kKeyFormatLists) v.setItems(id, wepKeyFormatList());
    v.setItems(kKeyId, usingKeyIdList(m_language == UiLanguage::Korean));
    v.setItems(kWpaAuth, NetworkForm::wpaAuthenticationItems());
    v.setItems(kWpaEnc, form.wpaEncryptionItems());
}

// Shows a module's configuration, after a search (bySearch) or when its row is selected. A search
// also sets the firmware level, which later selections go on using. The order matters: lists, then
// values and selections, then the key handlers, and networkEncryptionChanged last, because each
// step reads what the one before it set.
void CWiFiSettings::fillModule(std::size_t position, bool bySearch)
{
    auto& v = view();
    netcfg::DeviceList& list = m_network->devices();
    const std::size_t index = list.entry(position).index;
    // A copy, because the handlers run at the end of this method write into the entry itself. The
    // values decoded here stay those the module had when the fill began.
    const netcfg::DeviceConfig c = list.module(index).config;
    const WifiFlags flags = WifiFlags::unpack(c.wifiFlags);
    const int wep = flags.wepKind;
    const int wpa = flags.wpaMode;
    const int keyId = flags.keyIndex;
    // versionMinor carries two numbers: 0x0106 splits into 1 in the high byte and 6 in the low
    // byte, version 1.6.
    const int minorLow = c.versionMinor & 0xFF;

    if (bySearch) {
        // What the module offers, by its version: factory reset from 1.6, DHCP only on 1.x.
        m_firmwareLevel = firmwareLevelFromVersion(static_cast<uint8_t>(c.versionMinor >> 8),
                                                   static_cast<uint8_t>(minorLow));
        const bool reset = m_firmwareLevel != ModuleFirmwareLevel::Level1;
        v.setVisible(kReset, reset);
        v.setEnabled(kReset, reset);
        v.setVisible(kDhcp, m_firmwareLevel == ModuleFirmwareLevel::Level2);
        list.moduleKeyFormats(position) = {};
    }
    // The lists follow the firmware level the search found.
    ModuleConfigView config = netcfg::moduleConfigView(c);
    config.level = m_firmwareLevel;
    const NetworkForm form = NetworkForm::forModule(config, bySearch);
    const WifiValues& shown = form.shown();
    refillNetworkLists(form);

    v.setIpv4(kIp, shown.ip);
    v.setIpv4(kNetmask, shown.subnet);
    v.setIpv4(kGateway, shown.gateway);
    v.setIpv4(kDns, shown.dns);
    setBoxText(kMac, shown.macText);
    setBoxText(kSsid, shown.ssid);
    setBoxText(kWpaKey, shown.wpaKey);
    setBoxText(kTcpPort, std::to_string(shown.tcpPort));

    v.setSelection(kMode, shown.modeIndex);
    v.setSelection(kChannel, shown.channelIndex);
    v.setSelection(kEncryption, shown.encryptionIndex);
    for (std::size_t i = 0; i < 4; ++i) setBoxText(kKeyEdits[i], form.keys()[i]);
    v.setSelection(kAuthentication, shown.authIndex);
    const KeyFormats& formats = list.moduleKeyFormats(position);
    for (std::size_t i = 0; i < 4; ++i) v.setSelection(kKeyFormatLists[i], static_cast<int>(formats[i]));
    v.setSelection(kKeyId, shown.keyIndex);

    enableAll({kSsid, kIp, kNetmask, kGateway, kDns, kMode, kChannel, kEncryption, kAuthentication, kKeyId}, true);
    // The save writes port 0's local port from the TCP port box, so the operator may edit it.
    v.setEnabled(kTcpPort, true);
    // Of the four keys, the one in use can be edited. The check on wep further down closes that
    // one too when the module uses neither WEP kind.
    for (std::size_t i = 0; i < 4; ++i) {
        v.setEnabled(kKeyEdits[i], static_cast<int>(i) == keyId);
        v.setEnabled(kKeyFormatLists[i], static_cast<int>(i) == keyId);
    }
    v.setEnabled(kNetworkSave, true);
    v.setLengthLimit(kSsid, 32);
    // A 64-bit WEP key has 5 secret bytes, 10 hexadecimal digits; a 128-bit key has 13 bytes, 26
    // digits. onKeyFormatChanged later sets limits that fit the chosen format.
    for (int id : kKeyEdits) v.setLengthLimit(id, wep == kWep64 ? 10 : 26);
    if (wep != kWep64 && wep != kWep128) {
        for (std::size_t i = 0; i < 4; ++i) {
            v.setEnabled(kKeyEdits[i], false);
            v.setEnabled(kKeyFormatLists[i], false);
        }
    }

    trace::line("WPA Authentication = " + std::to_string(wpa));
    v.setSelection(kWpaAuth, shown.wpaAuthIndex);
    // A WPA mode takes precedence over the WEP kind. The states of kWpaAuth and kWpaKey set here
    // are not final: networkEncryptionChanged sets both again from the encryption row.
    if (wpa != 0) {
        v.setEnabled(kKeyId, false);
        enableAll({kWpaAuth, kWpaKey}, true);
    } else if (wep == 0) {
        enableAll({kKeyId, kWpaAuth, kWpaKey}, false);
    } else if (wep != 3) {
        v.setEnabled(kKeyId, true);
        enableAll({kWpaAuth, kWpaKey}, false);
    }
    v.setSelection(kWpaEnc, shown.wpaEncIndex);

    // On selection, DHCP follows this module's own version: a low byte of 6 shows it, 5 hides it.
    // After a search the firmware level has already decided.
    if (!bySearch) {
        v.setEnabled(kDhcp, minorLow > 5);
        v.setVisible(kDhcp, minorLow > 5);
    }
    v.setChecked(kDhcp, shown.dhcp);

    // Runs the format handler for keys 1 to 4 as if each format had just been chosen, which sets
    // the key texts, limits and character filters. It reads the format rows and the device
    // selection, so both must be set by now. It may also move the encryption row, which
    // networkEncryptionChanged then reads.
    for (int key = 1; key <= 4; ++key) onKeyFormatChanged(key);
    if (bySearch) {
        enableAll({kSsid, kIp, kNetmask, kGateway, kDns, kMode, kChannel, kEncryption, kAuthentication}, true);
        v.setEnabled(kKeyId, v.selection(kEncryption) > kNone);
        applyKeyControlRule();
        enableAll({kGetInfo, kSaveInfo}, false);
        if (m_firmwareLevel == ModuleFirmwareLevel::Level1) v.setEnabled(kReset, false);
    }
    networkEncryptionChanged();
}

// Shows a printer's record by way of a copy in the shared scratch record. Unlike fillModule it
// does not run the format handlers; applyKeyControlRule and networkEncryptionChanged settle which
// controls can be used, so they follow the selections they depend on.
void CWiFiSettings::fillPrinter(std::size_t position)
{
    auto& v = view();
    netcfg::DeviceList& list = m_network->devices();
    const std::size_t index = list.entry(position).index;
    m_tables.scratch = list.printer(index).record;
    const WifiSettings& r = m_tables.scratch;
    const NetworkForm form = NetworkForm::forPrinter(r);
    const WifiValues& shown = form.shown();
    refillNetworkLists(form);
    for (std::size_t i = 0; i < 4; ++i) setBoxText(kKeyEdits[i], form.keys()[i]);

    setBoxText(kMac, shown.macText);
    setBoxText(kSsid, shown.ssid);
    v.setIpv4(kIp, shown.ip);
    v.setIpv4(kNetmask, shown.subnet);
    v.setIpv4(kGateway, shown.gateway);
    v.setIpv4(kDns, shown.dns);
    setBoxText(kWpaKey, shown.wpaKey);
    setBoxText(kTcpPort, std::to_string(shown.tcpPort));

    v.setSelection(kMode, shown.modeIndex);
    v.setSelection(kChannel, shown.channelIndex);
    v.setSelection(kAuthentication, shown.authIndex);
    const KeyFormats& formats = list.printerKeyFormats(position);
    for (std::size_t i = 0; i < 4; ++i) v.setSelection(kKeyFormatLists[i], static_cast<int>(formats[i]));
    v.setSelection(kKeyId, shown.keyIndex);
    v.setEnabled(kKeyId, r.encryption() == kWep64 || r.encryption() == kWep128);
    v.setSelection(kWpaAuth, shown.wpaAuthIndex);
    v.setEnabled(kWpaEnc, shown.wpaAuthIndex != 0);
    v.setSelection(kWpaEnc, shown.wpaEncIndex);
    v.setSelection(kEncryption, shown.encryptionIndex);

    v.setEnabled(kDhcp, true);
    v.setVisible(kDhcp, true);
    v.setChecked(kDhcp, shown.dhcp);

    enableAll({kSsid, kIp, kNetmask, kGateway, kDns, kMode, kChannel, kEncryption, kAuthentication}, true);
    // Replaces the state set from the record earlier: from here on the encryption row that is
    // shown decides.
    v.setEnabled(kKeyId, v.selection(kEncryption) > kNone);
    applyKeyControlRule();
    enableAll({kGetInfo, kSaveInfo, kReset}, false);
    enableAll({kDhcp, kTcpPort}, true);
    v.setEnabled(kNetworkSave, true);
    networkEncryptionChanged();
}

// Stores the encryption row in the selected entry and adjusts the controls that depend on it. Both
// fills end with it, so it must give the same result when the row has not changed. With no target
// or no row selected it does nothing.
void CWiFiSettings::networkEncryptionChanged()
{
    auto& v = view();
    const auto target = keyTarget();
    const int encryption = v.selection(kEncryption);
    if (!target || encryption < 0) return;
    // The entry keeps the choice, so that the key handlers show and store keys of its kind.
    if (target->target == KeyTarget::ModuleEntry) {
        netcfg::DeviceConfig& module = networkModule(target->index);
        WifiFlags flags = WifiFlags::unpack(module.wifiFlags);
        // wepKind takes the two WEP rows as they are; None and WPA both store 0. Unpacking,
        // changing this one member and packing again keeps the other flags, such as wpaMode and
        // keyIndex.
        flags.wepKind = encryption == kWep64 || encryption == kWep128 ? encryption : 0;
        module.wifiFlags = flags.pack();
    } else {
        // The row is capped at 3 before it is stored as the record's digit. Negative rows have
        // already returned above.
        editPrinterEntry(target->index, [&](WifiSettings& r) { r.setDigit(field::ENCRYPTION, std::min(encryption, 3)); });
    }
    applyKeyControlRule();
    // The enterprise settings belong to the printer link's record.
    v.setEnabled(kEnterprise, false);
    const bool wpa = encryption == kWpa;
    enableAll({kWpaAuth, kWpaKey}, wpa);
    // WPA encryption needs a WPA authentication row above 0 as well, so the fills set kWpaAuth
    // before they call this method.
    v.setEnabled(kWpaEnc, wpa && v.selection(kWpaAuth) > 0);
    v.setVisible(kUsing80211a, false);
}

// ---- The address fields

void CWiFiSettings::networkAddressChanged(int id)
{
    // Takes a changed address field to where it belongs: entry 0 for a record module on the
    // printer link, or the selected printer's entry in network mode. For a module the controls are
    // just read into the window's members.
    auto& v = view();
    const Ipv4 address = v.ipv4(id);
    auto store = [&](WifiSettings& r) {
        switch (id) {
        case kIp: r.setIp(address); break;
        case kNetmask: r.setSubnet(address); break;
        case kGateway: r.setGateway(address); break;
        // Any id other than the first three is stored as the DNS address, so callers must pass one
        // of the four address fields.
        default: r.setDns(address); break;
        }
    };
    if (id == kIp) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", addressOf(address));
        trace::line(std::string("ip=") + text);
    }
    if (!m_networkMode) {
        if (recordModule()) m_tables.editPrinter(0, store);
        return;
    }
    const auto position = selectedPosition();
    if (!position) {
        // With no row selected, a DNS change moves to the first device without a message, while
        // the other fields ask the operator to select one.
        if (id == kDns) {
            if (m_network->devices().size() > 0) v.setSelection(kDeviceList, 0);
        } else {
            host().messageBox(nt::kSelectPrinter.in(m_language), wifi_window::kProgramTitle);
        }
        return;
    }
    const netcfg::DeviceListEntry entry = m_network->devices().entry(*position);
    if (entry.kind == netcfg::DeviceKind::Printer) {
        editPrinterEntry(entry.index, store);
        return;
    }
    // A module's address is checked when it is saved (the save reads the controls again):
    // an address in the middle of being typed is no address yet.
    updateData(true);
}

// ---- "Save..."

wifi::WifiValues CWiFiSettings::networkValues()
{
    // Collects the form for a save. The MAC, SSID, keys, WPA key and TCP port come from the
    // window's members, the rest straight from the controls, so updateData(true) must have
    // succeeded first, as onNetworkSave ensures.
    auto& v = view();
    wifi::WifiValues s;
    s.macText = m_mac;
    s.ssid = m_ssid;
    s.dhcp = v.isChecked(kDhcp);
    s.ip = v.ipv4(kIp);
    s.subnet = v.ipv4(kNetmask);
    s.gateway = v.ipv4(kGateway);
    s.dns = v.ipv4(kDns);
    // A list without a selection gives -1; here and below it is raised to 0, the first row.
    s.modeIndex = std::max(0, v.selection(kMode));
    s.channelIndex = std::max(0, v.selection(kChannel));
    s.encryptionIndex = std::max(0, v.selection(kEncryption));
    s.authIndex = std::max(0, v.selection(kAuthentication));
    // Clamped because it indexes the four keys and their formats. The key at this index is the one
    // key the form carries.
    s.keyIndex = std::clamp(v.selection(kKeyId), 0, 3);
    const auto key = static_cast<std::size_t>(s.keyIndex);
    s.keyInUse = m_keys[key];
    const auto target = keyTarget();
    s.keyFormat = target ? keyFormatsOf(*target)[key] : KeyFormat::Hex;
    s.wpaAuthIndex = std::max(0, v.selection(kWpaAuth));
    s.wpaEncIndex = std::max(0, v.selection(kWpaEnc));
    s.wpaKey = m_wpaKey;
    s.tcpPort = m_tcpPort;
    return s;
}

// The entry is checked before the controls are read, so without a selected device the operator is
// asked for one and nothing else happens.
void CWiFiSettings::onNetworkSave()
{
    const auto position = selectedPosition();
    if (!position) {
        host().messageBox(nt::kSelectPrinter.in(m_language), wifi_window::kProgramTitle);
        return;
    }
    if (!updateData(true)) return;
    if (m_network->devices().entry(*position).kind == netcfg::DeviceKind::Module)
        saveModuleEntry(*position);
    else
        savePrinterEntry(*position);
}

// The wait cursor covers the write alone and ends before a notice or message opens. A wrong
// address is reported ahead of the write's own error number.
void CWiFiSettings::saveModuleEntry(std::size_t position)
{
    netcfg::ModuleSaveResult result;
    {
        WaitCursor wait(host());
        result = m_network->saveModule(position, networkValues());
    }
    if (result.ok()) {
        CProgressNoticeDlg notice(host(), m_status, m_language);
        notice.setPurpose(NoticePurpose::ModuleSaved);
        host().runModal(notice, this);
        return;
    }
    const std::string message = result.wrongAddress ? std::string(nt::kWrongLocalIp.in(m_language))
                                                    : netcfg::moduleWriteMessage(result.write.number(), m_language);
    host().messageBox(message, wifi_window::kProgramTitle);
}

// Saves in two steps around a modal notice: startPrinterSave checks the values and sends them, and
// finishPrinterSave gives the outcome once the notice has closed. A failed check or broadcast ends
// the save before the notice opens.
void CWiFiSettings::savePrinterEntry(std::size_t position)
{
    netcfg::PrinterSaveStart start;
    {
        WaitCursor wait(host());
        start = m_network->startPrinterSave(position, networkValues());
    }
    if (start.check) {
        showError(start.check->in(m_language), nt::kErrorTitle.in(m_language));
        return;
    }
    if (start.failure != netcfg::BroadcastFailure::None) {
        host().messageBox(start.message, wifi_window::kProgramTitle, MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    // The printer's confirmation arrives through the host's watch while the notice waits.
    CProgressNoticeDlg notice(host(), m_status, m_language);
    notice.setPurpose(NoticePurpose::Save);
    host().runModal(notice, this);

    netcfg::ResultLog log;
    {
        WaitCursor wait(host());
        // What runModal returns is not looked at, so this step runs however the notice was closed.
        // A status without a message of its own shows nothing.
        log = m_network->finishPrinterSave();
    }
    if (const auto message = netcfg::resultLogMessage(log.status))
        host().messageBox(message->in(m_language), wifi_window::kProgramTitle);
}

// ---- The settings file, as the window closes

void CWiFiSettings::writeSettingsFile()
{
    // Writes the file once per window. The flag is set before the work, so a second call while the
    // error box is open, or after a failed update, does not write again. A call on a window that
    // is not attached leaves the flag unset.
    if (m_settingsFileWritten || !isAttached()) return;
    m_settingsFileWritten = true;
    auto& v = view();
    netcfg::SettingsFileValues s;
    // The version and the TCP port come from the link's entry 0, even in network mode; the other
    // values are read from the controls, not from members that may be older.
    s.version = entry0().raw(field::Version);
    s.macText = v.text(kMac);
    s.ssid = v.text(kSsid);
    s.dhcp = v.isChecked(kDhcp);
    s.ip = v.ipv4(kIp);
    s.subnet = v.ipv4(kNetmask);
    s.gateway = v.ipv4(kGateway);
    s.dns = v.ipv4(kDns);
    // These rows are passed on as they are, -1 included, unlike in networkValues. The key index is
    // still clamped, as it picks one of the four key edits.
    s.modeIndex = v.selection(kMode);
    s.channelIndex = v.selection(kChannel);
    s.encryptionIndex = v.selection(kEncryption);
    s.authIndex = v.selection(kAuthentication);
    s.keyIndex = std::clamp(v.selection(kKeyId), 0, 3);
    const auto key = static_cast<std::size_t>(s.keyIndex);
    s.keyInUse = v.text(kKeyEdits[key]);
    const auto target = keyTarget();
    // In network mode with no device selected there is no target, and the window's own format
    // choice stands in.
    s.keyFormat = target ? keyFormatsOf(*target)[key] : m_keyFormats[key];
    s.wpaAuthIndex = v.selection(kWpaAuth);
    s.wpaEncIndex = v.selection(kWpaEnc);
    s.wpaKey = v.text(kWpaKey);
    s.tcpPortField = entry0().raw(field::TCPPORT);
    const netcfg::SettingsFileUpdate update = netcfg::updateSettingsFile(m_settingsFilePath, m_tables.moduleKind, s);
    if (const auto message = netcfg::settingsFileMessage(update))
        showError(message->in(m_language), nt::kErrorTitle.in(m_language));
}

} // namespace mst::ui
