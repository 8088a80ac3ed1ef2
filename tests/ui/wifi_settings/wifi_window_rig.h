#pragma once
// The Wi-Fi settings window on a memory view and a scripted host, with the in-process Wi-Fi
// module model behind its serial and USB links (the printer in pass-through), on virtual time.
//
// ModuleLink is this folder's own adaptor from a PrinterLink to the module model, until the
// module tests' model link moves into tests/support; it adds what the window tests need: the
// open of a link set, an absent printer, and a hook that can take away or replace the answer
// to one command.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/protocol_settings.h"
#include "link/link_factory.h"
#include "platform/shared_status.h"
#include "sim/wifi_module_model.h"
#include "support/programs.h"
#include "support/scripted_host.h"
#include "ui/wifi_settings_dlg.h"
#include "ui/device_tables.h"
#include "wifi/module_frames.h"

namespace mst::ui::testing {

// The text of the module frame that `written` holds ("r 03 00\r"), or empty.
inline std::string frameText(ByteView written)
{
    wifi::ModuleFrame frame;
    std::size_t used = 0;
    if (wifi::ModuleFrame::decode(written, frame, used) == wifi::FrameParse::Complete) return frame.text;
    return {};
}

// Writes go to the module model; its answers can be read at once.
class ModuleLink final : public PrinterLink {
public:
    // Sees every write and the answers the model gave; may change or drop them.
    using Tamper = std::function<void(ByteView written, std::vector<Bytes>& answers)>;

    ModuleLink(sim::WifiModuleModel& model, PortKind kind) : m_model(&model), m_kind(kind) {}

    bool open()
    {
        ++opens;
        m_open = present;
        return m_open;
    }
    PortKind kind() const override { return m_kind; }
    bool isOpen() const override { return m_open; }
    Verify verify() override { return m_open ? Verify::Ok : Verify::NotOpen; }
    LinkWrite write(ByteView data) override
    {
        if (!m_open) return LinkWrite::NotOpen;
        written.emplace_back(data.begin(), data.end());
        std::vector<Bytes> answers = m_model->receive(data);
        if (tamper) tamper(data, answers);
        for (Bytes& a : answers) m_pending.insert(m_pending.end(), a.begin(), a.end());
        return LinkWrite::Sent;
    }
    int read(std::span<uint8_t> buffer) override
    {
        if (!m_open) return 0;
        const std::size_t n = std::min(buffer.size(), m_pending.size());
        std::copy_n(m_pending.begin(), n, buffer.begin());
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }
    void close() override
    {
        if (m_open) ++closes;
        m_open = false;
        m_pending.clear();
    }

    // The texts of the module frames written since the last clear.
    std::vector<std::string> frameTexts() const
    {
        std::vector<std::string> texts;
        for (const Bytes& w : written)
            if (std::string t = frameText(w); !t.empty()) texts.push_back(t);
        return texts;
    }
    bool wrote(const Bytes& bytes) const { return std::find(written.begin(), written.end(), bytes) != written.end(); }

    bool present = true;
    Tamper tamper;
    std::vector<Bytes> written;
    int opens = 0;
    int closes = 0;

private:
    sim::WifiModuleModel* m_model;
    PortKind m_kind;
    bool m_open = false;
    std::deque<uint8_t> m_pending;
};

// The window's link set: the module behind both the serial and the USB link.
class ModulePortLinks final : public PortLinks {
public:
    explicit ModulePortLinks(sim::WifiModuleModel& model) : serial(model, PortKind::Serial), usb(model, PortKind::Usb) {}

    SerialOpen openSerial(const SerialLineSettings& settings) override
    {
        serialOpens.push_back(settings);
        return serial.open() ? SerialOpen::Ok : SerialOpen::Failed;
    }
    UsbOpen openUsb() override { return usb.open() ? UsbOpen::Ok : UsbOpen::NotFound; }
    TcpOpen openTcp(const std::string&, uint16_t) override { return TcpOpen::Failed; }
    PrinterLink& link(PortKind kind) override { return kind == PortKind::Usb ? usb : serial; }
    ModuleLink& of(PortKind kind) { return kind == PortKind::Usb ? usb : serial; }
    bool anyOpen() const { return serial.isOpen() || usb.isOpen(); }

    ModuleLink serial;
    ModuleLink usb;
    std::vector<SerialLineSettings> serialOpens;
};

inline sim::WifiModuleOptions moduleOptions(sim::WifiModuleKind kind)
{
    sim::WifiModuleOptions o;
    o.kind = kind;
    return o;
}

// The window with a module of the given kind behind its links.
struct WifiWindowRig {
    using W = CWiFiSettings;

    explicit WifiWindowRig(sim::WifiModuleOptions options = {}, UiLanguage language = UiLanguage::English,
                           std::shared_ptr<wifi::WifiDeviceTables> sharedTables = nullptr, PortMap map = {})
        : settings(mst::test::protocolSettings()),
          model(settings, std::move(options)),
          links(model),
          tables(sharedTables ? std::move(sharedTables) : std::make_shared<wifi::WifiDeviceTables>()),
          status(SharedStatus::processPrivate()),
          dlg(host,
              {links, *tables, *status, wifi::ModuleGuards::from(settings),
               [this](std::string_view device) {
                   conflictChecks.emplace_back(device);
                   return conflictAnswer;
               },
               std::move(map)},
              language),
          view(host.show(dlg))
    {
    }

    // Chooses the port (USB unless told) and presses "Open Port".
    bool open(int portIndex = W::kUsbIndex)
    {
        if (view.selection(W::kPort) != portIndex && !view.choose(W::kPort, portIndex)) return false;
        return view.click(W::kOpenPort);
    }
    // Opens and reads the module.
    bool openAndRead(int portIndex = W::kUsbIndex) { return open(portIndex) && view.click(W::kGetInfo); }

    ModuleLink& link() { return links.of(view.selection(W::kPort) == W::kUsbIndex ? PortKind::Usb : PortKind::Serial); }

    std::set<int> enabledAmong(const std::vector<int>& ids) const
    {
        std::set<int> out;
        for (int id : ids)
            if (view.isEnabled(id)) out.insert(id);
        return out;
    }
    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> out;
        for (const auto& m : host.messages) out.push_back(m.text);
        return out;
    }
    // The dialog numbers of the windows shown over the Wi-Fi window, in order.
    std::vector<int> childWindows() const
    {
        std::vector<int> out;
        for (const auto& w : host.windows)
            if (w.dialogId != W::resource().id) out.push_back(w.dialogId);
        return out;
    }
    std::string problems() const
    {
        std::string s;
        for (const auto& p : model.problems())
            s += std::string(sim::moduleProblemName(p.problem)) + ": " + p.detail + "\n";
        return s;
    }
    wifi::WifiSettings& entry0() { return tables->printers[0]; }

    ManualClock clock;
    ScriptedHost host{clock};
    ProtocolSettings settings;
    sim::WifiModuleModel model;
    ModulePortLinks links;
    std::shared_ptr<wifi::WifiDeviceTables> tables;
    std::unique_ptr<SharedStatus> status;
    std::vector<std::string> conflictChecks;
    PortConflict conflictAnswer;
    CWiFiSettings dlg;
    MemoryDialogView& view;
};

} // namespace mst::ui::testing
