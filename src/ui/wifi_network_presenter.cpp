// The Wi-Fi settings window's network mode. The network operations themselves are
// netcfg::NetworkSession's and the rules of the selected device's controls wifi::NetworkForm's;
// the presenter reads the controls into the form, runs an operation, and shows what it gives.
#include "ui/wifi_network_presenter.h"

#include <algorithm>
#include <cstdio>

#include "core/trace.h"
#include "netcfg/config_checks.h"
#include "netcfg/net_texts.h"
#include "netcfg/printer_save.h"
#include "netcfg/settings_file.h"
#include "ui/progress_notice_dlg.h"
#include "ui/wait_cursor.h"
#include "ui/wifi_settings_dlg.h"
#include "ui/wifi_settings_texts.h"
#include "wifi/wifi_flags.h"

namespace mst::ui {

using namespace mst::wifi;
namespace nt = netcfg::texts;

namespace {

using W = CWiFiSettings;

// The search button's picture while a search runs and after it.
constexpr int kSearchingIcon = 153, kSearchedIcon = 154;

// Selections above this index count as an encryption that uses a key, which is what opens the key
// ID list. A list without a selection gives -1 and must not pass that test.
constexpr int kNone = static_cast<int>(EncryptionIndex::None);

// An empty folder gives the bare name, which is then relative to the current directory; "cfg" and
// "a.txt" give "cfg/a.txt".
std::string filePath(const std::string& folder, std::string_view name)
{
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

} // namespace

// The session is built from m_watch, so m_watch has to be declared before m_network in the class:
// members are initialised in declaration order, whatever order this list has.
WifiNetworkPresenter::WifiNetworkPresenter(CWiFiSettings& window, Host& host, SharedStatus& status,
                                           const ProtocolSettings& protocol, const netcfg::NetSettings& network,
                                           const std::string& filesFolder)
    : m_window(window),
      m_watch(host),
      m_network(std::make_unique<netcfg::NetworkSession>(host.clock(), status, m_watch, protocol, network)),
      m_settingsFilePath(filePath(filesFolder, netcfg::kSettingsFileName))
{
    // The session calls back into this object when a printer is listed, so the presenter must stay
    // at the same address while the session is in use.
    m_network->setListener(this);
    m_network->setResultLogPath(filePath(filesFolder, netcfg::kResultLogName));
}

// Destroying the unique_ptr needs the complete session type, so the destructor is defined here and
// not in the class.
WifiNetworkPresenter::~WifiNetworkPresenter() = default;

DialogView& WifiNetworkPresenter::view() { return m_window.view(); }
Host& WifiNetworkPresenter::host() { return m_window.host(); }

// ---- Entering network mode

void WifiNetworkPresenter::enter()
{
    view().setSelection(W::kPort, W::kNetworkIndex);
    m_window.applyPortRule(W::kNetworkIndex);
}

// Shows devices the session already holds, without a new search. An empty list leaves the window
// in network mode with nothing selected and the save button untouched.
void WifiNetworkPresenter::showFoundDevices()
{
    enter();
    showDeviceList();
    if (m_network->devices().size() == 0) return;
    view().setEnabled(W::kNetworkSave, true);
    view().setSelection(W::kDeviceList, 0);
    onDeviceSelected();
}

void WifiNetworkPresenter::fillInterfaces()
{
    const std::vector<std::string> choices = netcfg::interfaceChoices();
    const std::string& chosen = m_network->settings().interfaceName;
    const auto at = std::find(choices.begin(), choices.end(), chosen);
    // A saved interface that is no longer among the choices falls back to entry 0, the entry
    // onSearch stores as an empty name.
    m_window.setList(W::kInterface, choices, at == choices.end() ? 0 : static_cast<int>(at - choices.begin()));
}

// Gives a position that is valid in the session's list right now. No selection (-1) and a position
// past the end both give nullopt, so callers can index the list without another check.
std::optional<std::size_t> WifiNetworkPresenter::selectedPosition()
{
    const int position = view().selection(W::kDeviceList);
    if (position < 0 || static_cast<std::size_t>(position) >= m_network->devices().size()) return std::nullopt;
    return static_cast<std::size_t>(position);
}

void WifiNetworkPresenter::showDeviceList()
{
    const netcfg::DeviceList& list = m_network->devices();
    std::vector<std::string> texts;
    texts.reserve(list.size());
    for (std::size_t p = 0; p < list.size(); ++p) texts.push_back(list.listText(p));
    // Read before the items are replaced and put back afterwards. A position that no longer exists
    // is cleared: selection 2 with two entries left becomes -1.
    const int selection = view().selection(W::kDeviceList);
    view().setItems(W::kDeviceList, texts);
    view().setSelection(W::kDeviceList, selection < static_cast<int>(texts.size()) ? selection : -1);
}

// ---- The search

void WifiNetworkPresenter::onSearch()
{
    auto& v = view();
    netcfg::SearchResult result;
    {
        // Held for this block alone, so the cursor is released before the error box or the held
        // printers are handled below.
        WaitCursor wait(host());
        v.setEnabled(W::kNetworkSave, false);
        v.setIcon(W::kSearch, kSearchingIcon);
        const int chosen = v.selection(W::kInterface);
        // Entry 0 (or no selection) clears the name; from entry 1 on, the shown text is the
        // interface name to search on.
        m_network->settings().interfaceName = chosen > 0 ? v.text(W::kInterface) : std::string();

        auto notice = std::make_unique<CProgressNoticeDlg>(host(), m_window.m_status, m_window.m_language);
        notice->setPurpose(NoticePurpose::Search);
        // The notice calls this later, when it sees the search complete, so the lambda holds the
        // session pointer and the language by value and no reference to this function's locals.
        // The session has to outlive the notice.
        notice->setCompletionNote([network = m_network.get(), lang = m_window.m_language] {
            return netcfg::searchDropNotice(network->drops(), lang);
        });
        // Modeless, because the search itself runs further down in this same call; a modal window
        // would hold it up. The host takes ownership, so `notice` is empty from here on.
        host().showModeless(std::move(notice), &m_window);

        // The list empties with the tables behind it, so no position points to a gone entry.
        v.setItems(W::kDeviceList, {});
        result = m_network->search();
        if (result.failure == netcfg::BroadcastFailure::None) {
            showDeviceList();
            // fillModule looks up position 0 as a module, so this relies on modules standing ahead
            // of printers in the list. With no module found, the controls wait for the first
            // printer to be listed.
            if (m_network->devices().moduleCount() > 0) {
                v.setSelection(W::kDeviceList, 0);
                fillModule(0, true);
            }
            v.setIcon(W::kSearch, kSearchedIcon);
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

void WifiNetworkPresenter::onPrinterListed(std::size_t /*position*/)
{
    // Printers can answer at a later time, when the window may have no controls to fill.
    if (!m_window.isAttached()) return;
    showDeviceList();
    view().setEnabled(W::kNetworkSave, true);
    // The first entry is selected and shown again after each arrival, whichever position the new
    // printer took.
    view().setSelection(W::kDeviceList, 0);
    onDeviceSelected();
}

// ---- The list's selection

void WifiNetworkPresenter::onDeviceSelected()
{
    // Fills the controls from the selected entry. The window's own values are first refreshed from
    // the controls, and if that fails the fill is given up and the old contents stay.
    const auto position = selectedPosition();
    if (!position) return;
    if (!m_window.updateData(true)) return;
    if (m_network->devices().entry(*position).kind == netcfg::DeviceKind::Module)
        fillModule(*position, false);
    else
        fillPrinter(*position);
}

// Puts the choices into the lists before showForm selects in them, since an index means nothing
// until its items are there. The WPA encryption items come from this particular form; the other
// lists do not depend on it.
void WifiNetworkPresenter::refillLists(const NetworkForm& form)
{
    auto& v = view();
    v.setItems(W::kMode, NetworkForm::modeItems());
    v.setItems(W::kAuthentication, NetworkForm::authenticationItems());
    v.setItems(W::kEncryption, NetworkForm::encryptionItems());
    v.setItems(W::kChannel, wifiChannelList());
    for (int id : W::kKeyFormatLists) v.setItems(id, wepKeyFormatList());
    v.setItems(W::kKeyId, usingKeyIdList(m_window.m_language == UiLanguage::Korean));
    v.setItems(W::kWpaAuth, NetworkForm::wpaAuthenticationItems());
    v.setItems(W::kWpaEnc, form.wpaEncryptionItems());
}

// Writes the form's values to the controls and nothing else: which controls are enabled, and the
// key formats, are left to fillModule and fillPrinter.
void WifiNetworkPresenter::showForm(const NetworkForm& form)
{
    auto& v = view();
    const WifiValues& shown = form.shown();
    refillLists(form);
    for (std::size_t i = 0; i < 4; ++i) m_window.setBoxText(W::kKeyEdits[i], form.keys()[i]);
    m_window.setBoxText(W::kMac, shown.macText);
    m_window.setBoxText(W::kSsid, shown.ssid);
    v.setIpv4(W::kIp, shown.ip);
    v.setIpv4(W::kNetmask, shown.subnet);
    v.setIpv4(W::kGateway, shown.gateway);
    v.setIpv4(W::kDns, shown.dns);
    m_window.setBoxText(W::kWpaKey, shown.wpaKey);
    m_window.setBoxText(W::kTcpPort, std::to_string(shown.tcpPort));
    v.setSelection(W::kMode, shown.modeIndex);
    v.setSelection(W::kChannel, shown.channelIndex);
    v.setSelection(W::kAuthentication, shown.authIndex);
    v.setSelection(W::kKeyId, shown.keyIndex);
    v.setSelection(W::kWpaAuth, shown.wpaAuthIndex);
    v.setSelection(W::kWpaEnc, shown.wpaEncIndex);
    v.setSelection(W::kEncryption, shown.encryptionIndex);
    v.setChecked(W::kDhcp, shown.dhcp);
}

// Shows a module in the controls and makes it the device being edited. With `bySearch` it also
// derives the firmware level from the module's version and resets its key formats; a later
// selection from the list reuses that level and the formats kept for the entry.
void WifiNetworkPresenter::fillModule(std::size_t position, bool bySearch)
{
    auto& v = view();
    netcfg::DeviceList& list = m_network->devices();
    const std::size_t index = list.entry(position).index;
    const netcfg::DeviceConfig c = list.module(index).config;
    // The field packs two numbers: 0x0106 has 1 in the high byte and 6 in the low one, version
    // 1.6.
    const int minorLow = c.versionMinor & 0xFF;

    if (bySearch) {
        // What the module offers, by its version: factory reset from 1.6, DHCP only on 1.x.
        m_window.m_firmwareLevel = firmwareLevelFromVersion(static_cast<uint8_t>(c.versionMinor >> 8),
                                                            static_cast<uint8_t>(minorLow));
        const bool reset = m_window.m_firmwareLevel != ModuleFirmwareLevel::Level1;
        v.setVisible(W::kReset, reset);
        v.setEnabled(W::kReset, reset);
        v.setVisible(W::kDhcp, m_window.m_firmwareLevel == ModuleFirmwareLevel::Level2);
        list.moduleKeyFormats(position) = {};
    }
    // The lists follow the firmware level the search found.
    ModuleConfigView config = netcfg::moduleConfigView(c);
    config.level = m_window.m_firmwareLevel;
    // m_form and m_formPosition are set together. onSave compares the position with the selection
    // to decide whether this form belongs to the selected device.
    m_form = NetworkForm::forModule(config, bySearch);
    m_formPosition = position;
    const NetworkForm& form = *m_form;
    showForm(form);
    const KeyFormats& formats = list.moduleKeyFormats(position);
    for (std::size_t i = 0; i < 4; ++i) v.setSelection(W::kKeyFormatLists[i], static_cast<int>(formats[i]));

    m_window.enableAll({W::kSsid, W::kIp, W::kNetmask, W::kGateway, W::kDns, W::kMode, W::kChannel, W::kEncryption,
                        W::kAuthentication, W::kKeyId},
                       true);
    // The save writes port 0's local port from the TCP port box, so the operator may edit it.
    v.setEnabled(W::kTcpPort, true);
    v.setEnabled(W::kNetworkSave, true);
    v.setLengthLimit(W::kSsid, 32);
    const NetworkForm::FillKeyControls keys = form.fillKeyControls();
    for (std::size_t i = 0; i < 4; ++i) {
        // When the form gives no key states, the four key boxes and their format lists are
        // disabled. A missing length limit or WPA state, by contrast, leaves the controls as they
        // are.
        const bool enabled = keys.keyEnabled && (*keys.keyEnabled)[i];
        v.setEnabled(W::kKeyEdits[i], enabled);
        v.setEnabled(W::kKeyFormatLists[i], enabled);
        if (keys.keyLimit) v.setLengthLimit(W::kKeyEdits[i], *keys.keyLimit);
    }
    trace::line("WPA Authentication = " + std::to_string(WifiFlags::unpack(c.wifiFlags).wpaMode));
    v.setEnabled(W::kKeyId, keys.keyIdEnabled);
    if (keys.wpaEnabled) m_window.enableAll({W::kWpaAuth, W::kWpaKey}, *keys.wpaEnabled);

    if (!bySearch) {
        // On a plain selection the low version byte decides: 5 hides the DHCP box, 6 shows it.
        v.setEnabled(W::kDhcp, minorLow > 5);
        v.setVisible(W::kDhcp, minorLow > 5);
    }

    // Keys are numbered from 1 here. The handler runs after the format lists have their
    // selections, which were set from the entry's formats above.
    for (int key = 1; key <= 4; ++key) m_window.onKeyFormatChanged(key);
    if (bySearch) {
        m_window.enableAll({W::kSsid, W::kIp, W::kNetmask, W::kGateway, W::kDns, W::kMode, W::kChannel,
                            W::kEncryption, W::kAuthentication},
                           true);
        // Replaces the state the form gave for the key ID list: after a search it follows the
        // selected encryption.
        v.setEnabled(W::kKeyId, v.selection(W::kEncryption) > kNone);
        m_window.applyKeyControlRule();
        m_window.enableAll({W::kGetInfo, W::kSaveInfo}, false);
        if (m_window.m_firmwareLevel == ModuleFirmwareLevel::Level1) v.setEnabled(W::kReset, false);
    }
    // Has to come last: it reads the encryption selected by showForm, and its WPA rule overrides
    // the states set above.
    encryptionChanged();
}

// The printer counterpart of fillModule. It needs no search flag, since a printer's DHCP box is
// shown and enabled without regard to a version.
void WifiNetworkPresenter::fillPrinter(std::size_t position)
{
    auto& v = view();
    netcfg::DeviceList& list = m_network->devices();
    const std::size_t index = list.entry(position).index;
    // The record is copied into the window's scratch record first, and the form is built from that
    // copy.
    m_window.m_tables.scratch = list.printer(index).record;
    m_form = NetworkForm::forPrinter(m_window.m_tables.scratch);
    m_formPosition = position;
    const NetworkForm& form = *m_form;
    showForm(form);
    const KeyFormats& formats = list.printerKeyFormats(position);
    for (std::size_t i = 0; i < 4; ++i) v.setSelection(W::kKeyFormatLists[i], static_cast<int>(formats[i]));
    v.setEnabled(W::kKeyId, form.fillKeyControls().keyIdEnabled);
    v.setEnabled(W::kWpaEnc, form.wpaEncryptionEnabled());
    v.setEnabled(W::kDhcp, true);
    v.setVisible(W::kDhcp, true);

    m_window.enableAll({W::kSsid, W::kIp, W::kNetmask, W::kGateway, W::kDns, W::kMode, W::kChannel, W::kEncryption,
                        W::kAuthentication},
                       true);
    // This setting stands over the one taken from the form above, because it follows the
    // encryption now selected in the list.
    v.setEnabled(W::kKeyId, v.selection(W::kEncryption) > kNone);
    m_window.applyKeyControlRule();
    m_window.enableAll({W::kGetInfo, W::kSaveInfo, W::kReset}, false);
    m_window.enableAll({W::kDhcp, W::kTcpPort}, true);
    v.setEnabled(W::kNetworkSave, true);
    encryptionChanged();
}

// Carries a newly selected encryption into the entry being edited, then sets which key and WPA
// controls are open. The fill methods call it as their last step, so a fill and an operator's
// choice end in the same state.
void WifiNetworkPresenter::encryptionChanged()
{
    auto& v = view();
    const auto target = m_window.keyTarget();
    const int encryption = v.selection(W::kEncryption);
    // With no device to edit or no encryption selected (-1) there is nothing to store, and the
    // controls keep their state.
    if (!target || encryption < 0) return;
    // The entry keeps the choice, so that the key handlers show and store keys of its kind.
    if (target->target == KeyTarget::ModuleEntry) {
        netcfg::DeviceConfig& module = m_window.networkModule(target->index);
        // The encryption is one part of the packed flags, so the new word is built from the old
        // one and not from the selection alone.
        module.wifiFlags = withEncryption(module.wifiFlags, encryption);
    } else {
        m_window.editPrinterEntry(target->index, [&](WifiSettings& r) { keepPrinterEncryption(r, encryption); });
    }
    m_window.applyKeyControlRule();
    // The enterprise settings belong to the printer link's record.
    v.setEnabled(W::kEnterprise, false);
    // Takes both selections, since the WPA boxes depend on the authentication as well as on the
    // encryption.
    const NetworkForm::WpaControls wpa = NetworkForm::wpaControls(encryption, v.selection(W::kWpaAuth));
    v.setEnabled(W::kWpaAuth, wpa.authentication);
    v.setEnabled(W::kWpaKey, wpa.key);
    v.setEnabled(W::kWpaEnc, wpa.cipher);
    v.setVisible(W::kUsing80211a, false);
}

// ---- The address fields

void WifiNetworkPresenter::addressChanged(int id)
{
    auto& v = view();
    const auto position = selectedPosition();
    if (!position) {
        // Without a selected device the DNS box selects the first entry quietly, if there is one,
        // where the other address boxes ask the operator to select a printer. The typed address is
        // not stored either way.
        if (id == W::kDns) {
            if (m_network->devices().size() > 0) v.setSelection(W::kDeviceList, 0);
        } else {
            host().messageBox(nt::kSelectPrinter.in(m_window.m_language), wifi_window::kProgramTitle);
        }
        return;
    }
    const netcfg::DeviceListEntry entry = m_network->devices().entry(*position);
    if (entry.kind == netcfg::DeviceKind::Printer) {
        const Ipv4 address = v.ipv4(id);
        // A printer's address goes into its entry at once. The last case takes whatever is not IP,
        // netmask or gateway, so an ID from outside the four address boxes would be stored as DNS.
        m_window.editPrinterEntry(entry.index, [&](WifiSettings& r) {
            switch (id) {
            case W::kIp: r.setIp(address); break;
            case W::kNetmask: r.setSubnet(address); break;
            case W::kGateway: r.setGateway(address); break;
            default: r.setDns(address); break;
            }
        });
        return;
    }
    // A module's address is checked when it is saved (the save reads the controls again):
    // an address in the middle of being typed is no address yet.
    m_window.updateData(true);
}

// ---- "Save..."

FormResult WifiNetworkPresenter::takeEdits()
{
    // Applies the controls to m_form in a fixed order and returns the first refusal, or an empty
    // result when the form took them. It needs m_form set and the window's text members fresh from
    // updateData; onSave sees to both.
    auto& v = view();
    NetworkForm& f = *m_form;
    // No selection (-1) becomes key 0, so the index is fit for the four-entry arrays.
    const int key = std::clamp(v.selection(W::kKeyId), 0, 3);
    const auto target = m_window.keyTarget();
    const KeyFormat format = target ? m_window.keyFormatsOf(*target)[static_cast<std::size_t>(key)] : KeyFormat::Hex;
    // The cipher is handed over by its text and not its index, because the items of this list vary
    // with the form.
    const std::vector<std::string> ciphers = v.items(W::kWpaEnc);
    const auto cipher = static_cast<std::size_t>(std::max(0, v.selection(W::kWpaEnc)));
    // A list showing no entry saves its first. The WPA authentication goes before the
    // encryption: the window's WPA Encryption is enabled by whichever of the two changed
    // last, and the form, taking them in this order, leaves it as open as the window can.
    FormResult refusal;
    // After the first refusal the later steps are skipped. Edits applied before it stay in the
    // form; the next save goes through the whole sequence again.
    auto step = [&refusal](const auto& apply) {
        if (!refusal) refusal = apply();
    };
    step([&] { return f.typeSsid(m_window.m_ssid); });
    step([&] { return f.setDhcp(v.isChecked(W::kDhcp)); });
    step([&] { return f.typeAddresses(v.ipv4(W::kIp), v.ipv4(W::kNetmask), v.ipv4(W::kGateway), v.ipv4(W::kDns)); });
    step([&] { return f.chooseMode(std::max(0, v.selection(W::kMode))); });
    // The list counts from 0 and the form from 1: index 5 is channel 6. The key ID below is
    // shifted the same way.
    step([&] { return f.chooseChannel(std::max(0, v.selection(W::kChannel)) + 1); });
    step([&] { return f.chooseWpaAuthentication(std::max(0, v.selection(W::kWpaAuth))); });
    step([&] { return f.chooseEncryption(std::max(0, v.selection(W::kEncryption))); });
    step([&] { return f.chooseAuthentication(std::max(0, v.selection(W::kAuthentication))); });
    step([&] { return f.chooseKeyId(key + 1); });
    step([&] { return f.chooseKeyFormat(format); });
    for (int k = 1; k <= 4; ++k)
        step([&] { return f.typeWepKey(k, m_window.m_keys[static_cast<std::size_t>(k - 1)]); });
    // An empty cipher list gives index 0 of 0 items, so the step is left out and the form keeps
    // its own cipher.
    if (cipher < ciphers.size()) step([&] { return f.chooseWpaEncryption(ciphers[cipher]); });
    step([&] { return f.typeWpaKey(m_window.m_wpaKey); });
    step([&] { return f.typeTcpPort(m_window.m_tcpPort); });
    return refusal;
}

void WifiNetworkPresenter::onSave()
{
    const auto position = selectedPosition();
    if (!position) {
        host().messageBox(nt::kSelectPrinter.in(m_window.m_language), wifi_window::kProgramTitle);
        return;
    }
    if (!m_window.updateData(true)) return;
    // The form of the device the list selects (a selection made without a fill starts from
    // the device's own settings; the controls' edits come next).
    if (!m_form || m_formPosition != *position) {
        const netcfg::DeviceList& list = m_network->devices();
        const netcfg::DeviceListEntry entry = list.entry(*position);
        if (entry.kind == netcfg::DeviceKind::Module) {
            ModuleConfigView config = netcfg::moduleConfigView(list.module(entry.index).config);
            config.level = m_window.m_firmwareLevel;
            m_form = NetworkForm::forModule(config, false);
        } else {
            m_form = NetworkForm::forPrinter(list.printer(entry.index).record);
        }
        m_formPosition = *position;
    }
    // A refused value stops the save here, before anything is handed to the session.
    if (const FormResult refusal = takeEdits()) {
        m_window.showError(refusal->message, nt::kErrorTitle.in(m_window.m_language));
        return;
    }
    if (m_network->devices().entry(*position).kind == netcfg::DeviceKind::Module)
        saveModuleEntry(*position);
    else
        savePrinterEntry(*position);
}

void WifiNetworkPresenter::saveModuleEntry(std::size_t position)
{
    netcfg::ModuleSaveResult result;
    {
        // The block ends the wait cursor before the notice or message below waits for the
        // operator.
        WaitCursor wait(host());
        result = m_network->saveModule(position, m_form->values());
    }
    if (result.ok()) {
        CProgressNoticeDlg notice(host(), m_window.m_status, m_window.m_language);
        notice.setPurpose(NoticePurpose::ModuleSaved);
        host().runModal(notice, &m_window);
        return;
    }
    // A wrong address has its own text and takes precedence; otherwise the message is chosen by
    // the number of the write result.
    const std::string message = result.wrongAddress ? std::string(nt::kWrongLocalIp.in(m_window.m_language))
                                                    : netcfg::moduleWriteMessage(result.write.number(), m_window.m_language);
    host().messageBox(message, wifi_window::kProgramTitle);
}

// Saves in three stages: the start hands the settings to the session, the notice waits for the
// confirmation, and the finish collects the result log.
void WifiNetworkPresenter::savePrinterEntry(std::size_t position)
{
    netcfg::PrinterSaveStart start;
    {
        WaitCursor wait(host());
        start = m_network->startPrinterSave(position, m_form->values());
    }
    // `check` reports values that were refused, while `failure` means the broadcast went wrong;
    // both return before the notice opens, as there would be no confirmation to wait for.
    if (start.check) {
        m_window.showError(start.check->in(m_window.m_language), nt::kErrorTitle.in(m_window.m_language));
        return;
    }
    if (start.failure != netcfg::BroadcastFailure::None) {
        host().messageBox(start.message, wifi_window::kProgramTitle, MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    // The printer's confirmation arrives through the host's watch while the notice waits.
    CProgressNoticeDlg notice(host(), m_window.m_status, m_window.m_language);
    notice.setPurpose(NoticePurpose::Save);
    // Returns when the operator closes the notice. Its return value is not used: the save is
    // finished below whether the notice showed success, an error or was cancelled early.
    host().runModal(notice, &m_window);

    netcfg::ResultLog log;
    {
        WaitCursor wait(host());
        log = m_network->finishPrinterSave();
    }
    // Some log results have no message, and the method then ends silently.
    if (const auto message = netcfg::resultLogMessage(log.status))
        host().messageBox(message->in(m_window.m_language), wifi_window::kProgramTitle);
}

// ---- The settings file, as the window closes

void WifiNetworkPresenter::writeSettingsFile()
{
    // Writes the file at most once per presenter, and while the controls can still be read. The
    // flag is set before the write, so a failed write is reported once and not tried again.
    if (m_settingsFileWritten || !m_window.isAttached()) return;
    m_settingsFileWritten = true;
    auto& v = view();
    netcfg::SettingsFileValues s;
    s.version = m_window.entry0().raw(field::Version);
    s.macText = v.text(W::kMac);
    s.ssid = v.text(W::kSsid);
    s.dhcp = v.isChecked(W::kDhcp);
    s.ip = v.ipv4(W::kIp);
    s.subnet = v.ipv4(W::kNetmask);
    s.gateway = v.ipv4(W::kGateway);
    s.dns = v.ipv4(W::kDns);
    s.modeIndex = v.selection(W::kMode);
    s.channelIndex = v.selection(W::kChannel);
    s.encryptionIndex = v.selection(W::kEncryption);
    s.authIndex = v.selection(W::kAuthentication);
    // The file gets one key, the selected one. With no selection (-1) key 0 is used for the
    // number, the text and the format alike, so the three stay in step.
    s.keyIndex = std::clamp(v.selection(W::kKeyId), 0, 3);
    const auto key = static_cast<std::size_t>(s.keyIndex);
    s.keyInUse = v.text(W::kKeyEdits[key]);
    const auto target = m_window.keyTarget();
    // Without a device being edited, the format comes from the window's own list of formats.
    s.keyFormat = target ? m_window.keyFormatsOf(*target)[key] : m_window.m_keyFormats[key];
    s.wpaAuthIndex = v.selection(W::kWpaAuth);
    s.wpaEncIndex = v.selection(W::kWpaEnc);
    s.wpaKey = v.text(W::kWpaKey);
    s.tcpPortField = m_window.entry0().raw(field::TCPPORT);
    const netcfg::SettingsFileUpdate update = netcfg::updateSettingsFile(m_settingsFilePath, m_window.m_tables.moduleKind, s);
    if (const auto message = netcfg::settingsFileMessage(update))
        m_window.showError(message->in(m_window.m_language), nt::kErrorTitle.in(m_window.m_language));
}

} // namespace mst::ui
