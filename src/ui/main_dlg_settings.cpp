// The main window's printer settings: the printer's serial line, its Bluetooth module, power
// save, code page, density, media sensing and the advanced options window. Each handler
// sends its command through the open link; most ask for the emulation first. The printer
// answers none of the writes, so what the window shows after one is what it sent.
//
// A handler shows only the controls it changes: refreshing every bound text would put back
// what the operator typed in the other edits since.
#include <cstdlib>

#include "core/trace.h"
#include "printer/bluetooth_commands.h"
#include "printer/serial_line_command.h"
#include "printer/settings_texts.h"
#include "ui/advanced_options_dlg.h"
#include "ui/information_dlg.h"
#include "ui/main_dlg.h"
#include "ui/wait_cursor.h"

namespace mst::ui {

void CR27SerialSetDlg::showError(const Text& message, const Text& detail)
{
    // A printer gone for good is what the operator must hear about first.
    std::string detailOrLoss = lostPrinterDetail();
    if (detailOrLoss.empty()) detailOrLoss = detail.in(m_language);
    host().messageBox(message.in(m_language), kErrorTitle.in(m_language), MessageButtons::Ok, MessageIcon::Error,
                      detailOrLoss);
}

bool CR27SerialSetDlg::sendAfterEmulationQuery(const std::function<void()>& send)
{
    EmulationQuery query = EmulationQuery::NoReply;
    {
        WaitCursor wait(host());
        query = queryEmulation(activeLink(), host().clock(), m_emulation);
        if (query == EmulationQuery::Ok) send();
    }
    if (query == EmulationQuery::Ok) return true;
    showError(query == EmulationQuery::NoReply ? kNoResponseInPrinter : kFailedToReadEmulation);
    return false;
}

// ---- Serial line -------------------------------------------------------------------------

void CR27SerialSetDlg::onSaveSerial()
{
    const SerialLine line = chosenLine();

    SerialLineCheck check = SerialLineCheck::Ok;
    {
        WaitCursor wait(host());
        check = sendSerialLineSettings(activeLink(), m_emulation, line);
    }
    // The lists offer supported rates only and refuse 7 data bits without parity as they
    // change; should either come through all the same, nothing was sent and the port stays.
    if (check == SerialLineCheck::SevenBitsWithoutParity) {
        host().messageBox(kSevenBitsNoParity.in(m_language), kSevenBitsNoParityTitle.in(m_language), MessageButtons::Ok,
                          MessageIcon::Error);
        return;
    }
    if (check != SerialLineCheck::Ok) {
        trace::line("main window: baud rate " + std::to_string(line.baud) + " is not the printer's; nothing sent");
        return;
    }

    // The printer works with the new line at once: the port is closed and the operator
    // reconnects with the settings the lists still show.
    // Every control of the connection goes, as "Close Port" leaves them: what stayed enabled
    // could only time out against the closed port.
    closeActive();
    enterClosedState();
    showClearedTexts();
}

SerialLine CR27SerialSetDlg::chosenLine()
{
    // The lists hold the values in the order of the enums' values.
    auto& v = view();
    SerialLine line;
    line.baud = std::atoi(v.text(kBaudRate).c_str());
    line.dataBits = static_cast<DataBits>(v.selection(kDataBits));
    line.parity = static_cast<Parity>(v.selection(kParity));
    line.stopBits = static_cast<StopBits>(v.selection(kStopBits));
    line.flow = static_cast<FlowControl>(v.selection(kFlowControl));
    return line;
}

void CR27SerialSetDlg::refuseSevenBitsWithoutParity(LineList changed)
{
    const auto corrected = mst::refuseSevenBitsWithoutParity(chosenLine(), changed);
    if (!corrected) return;
    host().messageBox(kSevenBitsNoParity.in(m_language), kSevenBitsNoParityTitle.in(m_language), MessageButtons::Ok,
                      MessageIcon::Error);
    auto& v = view();
    v.setSelection(kDataBits, static_cast<int>(corrected->dataBits));
    v.setSelection(kParity, static_cast<int>(corrected->parity));
}

// ---- Bluetooth ---------------------------------------------------------------------------

void CR27SerialSetDlg::onGetBluetooth()
{
    auto& v = view();
    BtInfo info;
    if (!sendAfterEmulationQuery([&] { info = readBtInfo(activeLink(), host().clock()); })) return;

    // What came is shown even when a later reply did not.
    if (info.result != BtInfoRead::NoAddressReply && info.result != BtInfoRead::UnreadableAddress) {
        m_btAddress = info.address;
        v.setText(kBtAddress, m_btAddress);
    }
    const bool modeRead = info.result == BtInfoRead::NoNameReply || info.result == BtInfoRead::UnreadableName ||
                          info.result == BtInfoRead::Ok;
    if (modeRead) {
        m_discoverable = info.discoverable;
        m_discoverableShown = true;
        v.setChecked(kDiscoverOn, m_discoverable);
        v.setChecked(kDiscoverOff, !m_discoverable);
        m_pinCode = "?";
        v.setText(kPinCode, m_pinCode);
    }
    if (info.result != BtInfoRead::Ok) {
        trace::line("main window: the Bluetooth read ended early (step " +
                    std::to_string(static_cast<int>(info.result)) + ")");
        showError(btInfoUnreadable(info.result) ? kBtUnreadable : kBtNoReply);
        return;
    }

    // A module that reports the name "KELDA" cannot be renamed.
    const bool renamable = !btNameUnsupported(info.name);
    m_deviceName = renamable ? info.name : std::string(kBtUnsupportedName.in(m_language));
    v.setText(kDeviceName, m_deviceName);
    enableAll({kDeviceName, kSetBluetooth}, renamable);
    enableAll({kSavePin, kSaveDiscoverable}, false);
}

void CR27SerialSetDlg::onPinChanged()
{
    m_pinCode = view().text(kPinCode);
    view().setEnabled(kSavePin, !m_pinCode.empty());
}

void CR27SerialSetDlg::onSavePin()
{
    m_pinCode = view().text(kPinCode);
    if (!btPinFits(m_pinCode)) return showError(kBtPinTooLong, kBtLimitInBytes);
    // An empty PIN goes out too (L = 1): the button is only enabled for it right after connecting.
    if (!sendAfterEmulationQuery([&] { sendBtPin(activeLink(), m_pinCode); })) return;
    view().setEnabled(kSavePin, false);
}

void CR27SerialSetDlg::chooseDiscoverable(bool on)
{
    // The radio already in force changes nothing.
    if (m_discoverableShown && m_discoverable == on) return;
    auto& v = view();
    m_discoverable = on;
    m_discoverableShown = true;
    v.setChecked(kDiscoverOn, on);
    v.setChecked(kDiscoverOff, !on);
    v.setEnabled(kSaveDiscoverable, true);
}

void CR27SerialSetDlg::onSaveDiscoverable()
{
    if (!sendAfterEmulationQuery([&] { sendBtDiscoverable(activeLink(), m_discoverable); })) return;
    // The radios show what the printer holds now.
    m_discoverableShown = true;
    view().setChecked(kDiscoverOn, m_discoverable);
    view().setChecked(kDiscoverOff, !m_discoverable);
    view().setEnabled(kSaveDiscoverable, false);
}

void CR27SerialSetDlg::onSetBluetooth()
{
    m_deviceName = view().text(kDeviceName);
    if (!btNameFits(m_deviceName)) return showError(kBtNameTooLong, kBtLimitInBytes);
    if (!sendAfterEmulationQuery([&] { sendBtName(activeLink(), m_deviceName); })) return;
    view().setEnabled(kSetBluetooth, false);
}

void CR27SerialSetDlg::setIosAutoConnection(bool on)
{
    if (!sendAfterEmulationQuery([&] { sendBtIosAutoConnection(activeLink(), on); })) return;
    view().setEnabled(kEnableAuto, !on);
    view().setEnabled(kDisableAuto, on);
}

void CR27SerialSetDlg::setLowEnergy(bool on)
{
    {
        WaitCursor wait(host());
        sendBtLowEnergy(activeLink(), on);
    }
    view().setEnabled(kEnableBle, !on);
    view().setEnabled(kDisableBle, on);
}

void CR27SerialSetDlg::setNumericComparison(bool on)
{
    {
        WaitCursor wait(host());
        sendBtNumericComparison(activeLink(), on);
    }
    view().setEnabled(kEnableNumeric, !on);
    view().setEnabled(kDisableNumeric, on);
}

// ---- Power save, code page, density ------------------------------------------------------

void CR27SerialSetDlg::onPowerSaveModeChanged()
{
    const int mode = view().selection(kPowerSaveMode);
    view().setEnabled(kMinutes, mode == static_cast<int>(PowerSaveMode::PowerOff) ||
                                    mode == static_cast<int>(PowerSaveMode::PowerSave));
}

void CR27SerialSetDlg::onSavePowerSave()
{
    const int mode = view().selection(kPowerSaveMode);
    if (mode < 0) return; // the list is filled at connect; nothing chosen sends nothing
    m_minutes = view().text(kMinutes);
    const uint8_t minutes = powerSaveMinutesFromText(m_minutes);
    if (!sendAfterEmulationQuery(
            [&] { activeLink().write(powerSaveCommand(static_cast<PowerSaveMode>(mode), minutes)); }))
        return;

    CInformationDlg info(host(), m_language);
    info.setKind(CInformationDlg::PowerSave);
    info.setPowerSave(mode, minutes);
    if (host().runModal(info, this) == IDOK) enableAll({kSavePowerSave, kPowerSaveMode, kMinutes}, false);
    // The printer restarts its power handling: the operator reconnects.
    onClosePort();
}

void CR27SerialSetDlg::onSaveCodePage()
{
    const int index = view().selection(kCodePage);
    const auto code = codePageCode(m_emulation, index);
    if (!code) return; // no entry chosen
    {
        WaitCursor wait(host());
        activeLink().write(codePageCommand(*code));
        host().clock().sleepMs(100);
    }
    CInformationDlg info(host(), m_language);
    info.setKind(m_emulation == EmulationKind::Epl ? CInformationDlg::EplCodePage : CInformationDlg::CodePage);
    info.setCodePage(index);
    host().runModal(info, this);
}

void CR27SerialSetDlg::onPrintCodePage()
{
    WaitCursor wait(host());
    printCodePage(activeLink());
}

void CR27SerialSetDlg::onSaveDensity()
{
    const int index = view().selection(kDensity);
    const auto command = densityCommand(index);
    if (!command) return; // no entry chosen
    {
        WaitCursor wait(host());
        activeLink().write(*command);
    }
    CInformationDlg info(host(), m_language);
    info.setKind(CInformationDlg::Density);
    info.setDensity(index);
    host().runModal(info, this);
}

// ---- Media sensing -----------------------------------------------------------------------

void CR27SerialSetDlg::setMedia(MediaMode mode)
{
    // The sensor position is read before the emulation query.
    const auto sensor =
        view().selection(kSensorPosition) == static_cast<int>(SensorPosition::Upper) ? SensorPosition::Upper
                                                                                      : SensorPosition::Lower;
    // ESC/POS and DPL printers have no media command: nothing goes out, the buttons still move.
    if (!sendAfterEmulationQuery([&] { sendMediaSetting(activeLink(), m_emulation, mode, sensor); })) return;

    // The mode just chosen is disabled, the other two enabled. A model without continuous
    // media keeps its continuous button and sensor list off whatever was chosen.
    const bool continuousOffered = !m_labelsOnly;
    view().setEnabled(kSetGap, mode != MediaMode::Gap);
    view().setEnabled(kSetBlackMark, mode != MediaMode::BlackMark);
    view().setEnabled(kSetContinuous, mode != MediaMode::Continuous && continuousOffered);
    view().setEnabled(kSensorPosition, mode != MediaMode::BlackMark && continuousOffered);
}

// ---- Advanced options --------------------------------------------------------------------

void CR27SerialSetDlg::onAdvancedOptions()
{
    // The window works on this window's open link; it neither opens nor closes it.
    CAdvancedOptionsDlg options(host(), activeLink(), m_links.activeKind(), m_emulation, m_modelIndex, m_language);
    host().runModal(options, this);
}

} // namespace mst::ui
