#pragma once
// The main window on a memory view and a scripted host, with the in-process firmware behind
// each of its three links, on virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/protocol_settings.h"
#include "sim/firmware_link.h"
#include "sim/printer_firmware.h"
#include "support/programs.h"
#include "ui/main_dlg.h"
#include "support/scripted_host.h"

namespace mst::ui::testing {

using mst::test::protocolSettings;

inline sim::FirmwareOptions firmwareOptions(sim::PrinterCode emulation, std::string model = "RX-D4")
{
    sim::FirmwareOptions o;
    o.emulation = emulation;
    o.model = std::move(model);
    return o;
}

// The window's three transports, each a FirmwareLink; the opens record what they were given.
class FirmwarePortLinks final : public PortLinks {
public:
    FirmwarePortLinks(sim::PrinterFirmware& firmware, Clock& clock, const ChallengeMask& mask)
        : serial(firmware, PortKind::Serial, clock, mask),
          usb(firmware, PortKind::Usb, clock, mask),
          tcp(firmware, PortKind::Tcp, clock, mask)
    {
    }
    SerialOpen openSerial(const SerialLineSettings& settings) override
    {
        serialOpens.push_back(settings);
        return serial.openSerial();
    }
    UsbOpen openUsb() override { return usb.openUsb(); }
    TcpOpen openTcp(const std::string& address, uint16_t port) override
    {
        tcpOpens.push_back(address + ":" + std::to_string(port));
        return tcp.openTcp();
    }
    PrinterLink& link(PortKind kind) override { return fw(kind); }
    sim::FirmwareLink& fw(PortKind kind)
    {
        return kind == PortKind::Usb ? usb : kind == PortKind::Tcp ? tcp : serial;
    }
    void setFirmware(sim::PrinterFirmware& firmware)
    {
        serial.setFirmware(firmware);
        usb.setFirmware(firmware);
        tcp.setFirmware(firmware);
    }
    bool anyOpen() const { return serial.isOpen() || usb.isOpen() || tcp.isOpen(); }

    sim::FirmwareLink serial;
    sim::FirmwareLink usb;
    sim::FirmwareLink tcp;
    std::vector<SerialLineSettings> serialOpens;
    std::vector<std::string> tcpOpens;
};

struct MainWindowRig {
    explicit MainWindowRig(sim::FirmwareOptions options = firmwareOptions(sim::PrinterCode::EscPos),
                           UiLanguage language = UiLanguage::English, PortMap map = {})
        : settings(protocolSettings()),
          firmware(std::make_unique<sim::PrinterFirmware>(settings, std::move(options))),
          links(*firmware, clock, settings.challengeMask),
          dlg(host, links,
              [this](std::string_view device) {
                  conflictChecks.emplace_back(device);
                  return conflictAnswer;
              },
              std::move(map), language),
          view(host.show(dlg))
    {
        // Replies come a little after each command, as from a real printer.
        for (PortKind k : {PortKind::Serial, PortKind::Usb, PortKind::Tcp}) links.fw(k).setReplyDelayMs(30);
        // Every wait of the window, with or without the wait cursor over it.
        clock.setOnAdvance([this](uint64_t) { ++(host.waitCursor ? waitsShown : waitsUnshown); });
    }
    ~MainWindowRig() { clock.setOnAdvance({}); }

    // Another printer behind the same links (the old one stays alive until the rig ends).
    sim::PrinterFirmware& replaceFirmware(sim::FirmwareOptions options)
    {
        retired.push_back(std::move(firmware));
        firmware = std::make_unique<sim::PrinterFirmware>(settings, std::move(options));
        links.setFirmware(*firmware);
        return *firmware;
    }

    bool connect(int portIndex)
    {
        if (view.selection(CR27SerialSetDlg::kPort) != portIndex &&
            !view.choose(CR27SerialSetDlg::kPort, portIndex))
            return false;
        return view.click(CR27SerialSetDlg::kOpenPort);
    }

    std::set<int> enabledAmong(const std::vector<int>& ids) const
    {
        std::set<int> out;
        for (int id : ids)
            if (view.isEnabled(id)) out.insert(id);
        return out;
    }

    ManualClock clock;
    int waitsShown = 0;   // sleeps while the wait cursor was up
    int waitsUnshown = 0; // sleeps without it
    ScriptedHost host{clock};
    ProtocolSettings settings;
    std::unique_ptr<sim::PrinterFirmware> firmware;
    std::vector<std::unique_ptr<sim::PrinterFirmware>> retired;
    FirmwarePortLinks links;
    std::vector<std::string> conflictChecks;
    PortConflict conflictAnswer;
    CR27SerialSetDlg dlg;
    MemoryDialogView& view;
};

} // namespace mst::ui::testing
