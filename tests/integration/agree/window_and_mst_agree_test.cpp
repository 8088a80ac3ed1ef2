// One table of operator actions, run through the Wi-Fi settings window and through
// `mst wifi set` (`mst net save` in network mode): the module must receive the same bytes
// from both (the whole record of a record module, every element write of an element module,
// a network printer's save request, a network module's written elements), or both must refuse. The window
// runs on a memory view with the module model in-process; mst runs as a program against
// mst-sim over a pseudo-terminal.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "integration/probe/sim_fixture.h"
#include "netcfg/device_config.h"
#include "network_rig.h"
#include "sim/module_secret_mask.h"
#include "sim/wifi_module_model.h"
#include "support/child_process.h"
#include "support/programs.h"
#include "support/temp_dir.h"
#include "ui/enterprise_settings_dlg.h"
#include "wifi/band_rules.h"
#include "wifi/country_table.h"

namespace mst::test {
namespace {

using ui::CWiFiSettings;
using W = CWiFiSettings;

// What the operator does, in the order an operator would use the controls (the order in
// which mst applies its options).
enum class Op {
    Mode, Band, Country, Channel, Encryption,
    // The enterprise window: a run of these is one visit, ended with "Accept".
    Eap, EapId, EapPassword, CaCert, ClientCert, PrivateKey,
    KeyId, KeyFormat, WepKey, Wpa, Cipher, WpaKey, Ssid, Dhcp
};

bool enterpriseOp(Op op) { return op >= Op::Eap && op <= Op::PrivateKey; }

struct Step {
    Op op;
    std::string value;
    int key = 1; // KeyFormat, WepKey: which key
};

struct Case {
    const char* name;
    sim::WifiModuleKind kind;
    std::vector<Step> steps;
    bool refused = false; // both front ends refuse the edit
    // In network mode: the device the search found (the module kind above is not used).
    enum class Net { None, Printer, Module } net = Net::None;
};
using Net = Case::Net;

// What the module received: the record written, or the element writes in order.
struct Written {
    bool refused = false;
    std::string why; // what refused it
    std::optional<Bytes> record;
    std::vector<std::string> elementWrites;
};

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The list entry whose text is `value` (case aside), -1 when the list has none.
int entryOf(const ui::MemoryDialogView& view, int id, const std::string& value)
{
    const auto items = view.items(id);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (lower(items[i]) == lower(value)) return static_cast<int>(i);
    return -1;
}

// ---- Through the window

bool chooseText(ui::MemoryDialogView& view, int id, const std::string& text)
{
    const int i = entryOf(view, id, text);
    if (i < 0 || !view.isEnabled(id)) return false;
    return view.selection(id) == i || view.choose(id, i);
}

bool apply(ui::MemoryDialogView& v, const Step& s)
{
    const auto key = static_cast<std::size_t>(s.key - 1);
    const std::array<int, 4> keyEdits = {W::kKey1, W::kKey2, W::kKey3, W::kKey4};
    const std::array<int, 4> keyFormats = {W::kKeyFormat1, W::kKeyFormat2, W::kKeyFormat3, W::kKeyFormat4};
    switch (s.op) {
    case Op::Mode: return chooseText(v, W::kMode, s.value);
    case Op::Band: return chooseText(v, W::kBand, s.value + "GHz");
    case Op::Country: {
        const auto index = wifi::countryIndexByCode(s.value);
        return index && v.isEnabled(W::kCountry) && v.choose(W::kCountry, *index);
    }
    case Op::Channel: {
        // On the 5 GHz band the country's channel list holds the channel.
        if (v.isVisible(W::kCountryChannel) && v.selection(W::kBand) == entryOf(v, W::kBand, "5GHz")) {
            const auto items = v.items(W::kCountryChannel);
            for (std::size_t i = 0; i < items.size(); ++i)
                if (wifi::leadingChannel(items[i]) == std::stoi(s.value))
                    return v.isEnabled(W::kCountryChannel) && v.choose(W::kCountryChannel, static_cast<int>(i));
            return false;
        }
        return chooseText(v, W::kChannel, s.value);
    }
    case Op::Encryption: return chooseText(v, W::kEncryption, s.value);
    case Op::KeyId: return chooseText(v, W::kKeyId, "KEY ID " + s.value);
    default: break;
    case Op::KeyFormat: return chooseText(v, keyFormats[key], s.value);
    case Op::WepKey: return v.isEnabled(keyEdits[key]) && v.type(keyEdits[key], s.value);
    case Op::Wpa: return chooseText(v, W::kWpaAuth, s.value);
    case Op::Cipher: return chooseText(v, W::kWpaEnc, s.value);
    case Op::WpaKey: return v.isEnabled(W::kWpaKey) && v.type(W::kWpaKey, s.value);
    case Op::Ssid: return v.isEnabled(W::kSsid) && v.type(W::kSsid, s.value);
    case Op::Dhcp: return v.isEnabled(W::kDhcp) && (v.isChecked(W::kDhcp) == (s.value == "on") || v.click(W::kDhcp));
    }
    return false;
}

// The enterprise window opened by its button, the steps made in it, then "Accept".
bool visitEnterprise(ui::testing::WifiWindowRig& rig, const std::vector<Step>& steps)
{
    using E = ui::CEnterpriseSettingsDlg;
    if (!rig.view.isVisible(W::kEnterprise) || !rig.view.isEnabled(W::kEnterprise)) return false;
    bool done = true;
    rig.host.modalDrivers.push_back([&](ui::Dialog&, ui::MemoryDialogView& v) {
        for (const Step& s : steps) {
            auto typeInto = [&](int id) { return v.isEnabled(id) && v.type(id, s.value); };
            bool ok = false;
            switch (s.op) {
            case Op::Eap: ok = chooseText(v, E::kMethod, s.value); break;
            case Op::EapId: ok = typeInto(E::kEapId); break;
            case Op::EapPassword: ok = typeInto(E::kEapPassword); break;
            case Op::CaCert: ok = typeInto(E::kCaCert); break;
            case Op::ClientCert: ok = typeInto(E::kClientCert); break;
            case Op::PrivateKey: ok = typeInto(E::kPrivateKey); break;
            default: break;
            }
            done = done && ok;
        }
        v.click(done ? E::kAccept : E::kCancel);
    });
    return rig.view.click(W::kEnterprise) && done;
}

// mst-sim logs the module's secrets masked: the window's frames go through the same mask, so
// that the two compare byte for byte everywhere else (a key written as zero bytes still
// differs from one written in full: the mask keeps the zero filler).
Bytes maskedAsLogged(const Bytes& frame)
{
    Bytes stream{0x1B, '[', 'M', 0x01};
    stream.insert(stream.end(), frame.begin(), frame.end());
    sim::ModuleSecretMask mask;
    const Bytes out = mask.apply(stream);
    return Bytes(out.begin() + 4, out.end());
}

std::string maskedText(const std::string& text)
{
    Bytes frame{0x1B, '[', 'D', static_cast<uint8_t>(text.size())};
    frame.insert(frame.end(), text.begin(), text.end());
    const Bytes out = maskedAsLogged(frame);
    return std::string(out.begin() + 4, out.end());
}

Bytes maskedRecord(const Bytes& record)
{
    Bytes frame{0x1B, '[', 0x02, '0', '0', '0', '0', '0', '\r', '\n'};
    frame.insert(frame.end(), record.begin(), record.end());
    const Bytes out = maskedAsLogged(frame);
    return Bytes(out.end() - static_cast<std::ptrdiff_t>(record.size()), out.end());
}

Written throughWindow(const Case& c)
{
    ui::testing::WifiWindowRig rig(ui::testing::moduleOptions(c.kind));
    // Through COM1, as mst reaches mst-sim through its pseudo-terminal.
    EXPECT_TRUE(rig.openAndRead(0)) << "the window did not read the module";
    EXPECT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    rig.link().written.clear();
    Written w;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        bool done = false;
        if (enterpriseOp(s.op)) {
            std::size_t end = i;
            while (end < c.steps.size() && enterpriseOp(c.steps[end].op)) ++end;
            done = visitEnterprise(rig, std::vector<Step>(c.steps.begin() + static_cast<std::ptrdiff_t>(i),
                                                          c.steps.begin() + static_cast<std::ptrdiff_t>(end)));
            i = end - 1;
        } else {
            done = apply(rig.view, s);
        }
        if (!done) {
            w.refused = true;
            w.why = "step " + std::to_string(static_cast<int>(s.op)) + " " + s.value + " not possible";
            return w;
        }
    }
    const std::size_t before = rig.host.messages.size();
    rig.view.click(W::kSaveInfo);
    for (std::size_t i = before; i < rig.host.messages.size(); ++i)
        if (rig.host.messages[i].title == "Error" || rig.host.messages[i].title == "ERROR") {
            w.refused = true;
            w.why = rig.host.messages[i].text;
        }
    if (c.kind == sim::WifiModuleKind::Element) {
        for (const std::string& t : rig.link().frameTexts())
            if (t.rfind("w ", 0) == 0) w.elementWrites.push_back(maskedText(t));
        if (w.elementWrites.empty() && !w.refused) {
            w.refused = true;
            w.why = "nothing written";
        }
    } else if (rig.model.lastWritten()) {
        const auto& bytes = rig.model.lastWritten()->bytes();
        w.record = maskedRecord(Bytes(bytes.begin(), bytes.end()));
    } else {
        w.refused = true;
    }
    EXPECT_EQ(rig.problems(), "");
    return w;
}

// ---- Through mst

std::vector<std::string> moduleCommands(const std::string& receivedHex)
{
    Bytes b;
    for (std::size_t i = 0; i + 1 < receivedHex.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(receivedHex.substr(i, 2), nullptr, 16)));
    std::vector<std::string> texts;
    for (std::size_t i = 0; i + 4 <= b.size();) {
        if (b[i] == 0x1B && b[i + 1] == '[' && b[i + 2] == 'D' && i + 4 + b[i + 3] <= b.size()) {
            texts.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(i + 4),
                               b.begin() + static_cast<std::ptrdiff_t>(i + 4 + b[i + 3]));
            i += 4 + b[i + 3];
        } else if (b[i] == 0x1B && b[i + 1] == '[' && b[i + 2] == 0x02 && i + 1026 <= b.size()) {
            texts.emplace_back("record " + std::string(b.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                                       b.begin() + static_cast<std::ptrdiff_t>(i + 1026)));
            i += 1026;
        } else {
            ++i;
        }
    }
    return texts;
}

// The options and secrets-file lines of mst for the steps, in the steps' order.
void addOptions(const std::vector<Step>& steps, std::vector<std::string>& args, std::string& secrets)
{
    for (const Step& s : steps) {
        switch (s.op) {
        case Op::Mode: args.insert(args.end(), {"--mode", lower(s.value)}); break;
        case Op::Band: args.insert(args.end(), {"--band", s.value}); break;
        case Op::Country: args.insert(args.end(), {"--country", s.value}); break;
        case Op::Channel: args.insert(args.end(), {"--channel", s.value}); break;
        case Op::Encryption: args.insert(args.end(), {"--encryption", lower(s.value)}); break;
        case Op::Eap: args.insert(args.end(), {"--eap", lower(s.value)}); break;
        case Op::EapId: args.insert(args.end(), {"--eap-identity", s.value}); break;
        case Op::EapPassword: secrets += "eap-password=" + s.value + "\n"; break;
        case Op::CaCert: args.insert(args.end(), {"--ca-cert", s.value}); break;
        case Op::ClientCert: args.insert(args.end(), {"--client-cert", s.value}); break;
        case Op::PrivateKey: args.insert(args.end(), {"--private-key", s.value}); break;
        case Op::KeyId: args.insert(args.end(), {"--key-id", s.value}); break;
        case Op::KeyFormat: args.insert(args.end(), {"--key-format", lower(s.value)}); break;
        case Op::WepKey: secrets += "wep" + std::to_string(s.key) + "=" + s.value + "\n"; break;
        case Op::Wpa: args.insert(args.end(), {"--wpa", lower(s.value)}); break;
        case Op::Cipher: args.insert(args.end(), {"--cipher", lower(s.value)}); break;
        case Op::WpaKey: secrets += "wpa=" + s.value + "\n"; break;
        case Op::Ssid: args.insert(args.end(), {"--ssid", s.value}); break;
        case Op::Dhcp: args.insert(args.end(), {"--dhcp", s.value}); break;
        }
    }
}

Written throughMst(const Case& c)
{
    SimPrinter sim;
    EXPECT_TRUE(sim.start(Via::Serial, {"--wifi-module", std::string(sim::wifiModuleKindName(c.kind))}));
    std::vector<std::string> args{"--json", "wifi", "set"};
    std::string secrets;
    addOptions(c.steps, args, secrets);
    if (!secrets.empty()) args.insert(args.end(), {"--secrets-file", "-"});
    const std::size_t before = sim.receivedHex("serial").size();
    const RunResult r = sim.mst(args, secrets, {});
    Written w;
    w.refused = r.exitCode == 2;
    w.why = r.err;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << r.out << r.err;
    for (const std::string& t : moduleCommands(sim.receivedHex("serial").substr(before))) {
        if (t.rfind("w ", 0) == 0) w.elementWrites.push_back(t);
        if (t.rfind("record 00000\r\n", 0) == 0) w.record = Bytes(t.begin() + 14, t.begin() + 14 + 1013);
    }
    EXPECT_TRUE(sim.problems().empty()) << sim.problems().front();
    return w;
}

std::string differences(const Bytes& a, const Bytes& b)
{
    std::string s;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) {
            char buf[64];
            std::snprintf(buf, sizeof buf, " @%zu window %02X mst %02X", i, a[i], b[i]);
            s += buf;
        }
    return s;
}

// ---- Network mode: "Save..." on the device the search found, and mst net save to it. The
// devices are the simulator's, in-process: the window's on 127.0.0.1 in virtual time, mst's
// on 127.0.0.2 answered from a thread while mst runs.

const netcfg::Mac kModuleMac{0x00, 0x30, 0xF9, 0x00, 0x00, 0x01};
constexpr unsigned kPrinterNumber = 3;

// What the device received: a printer's save request as it arrived, or the elements a
// module's write carried as the module deciphered them.
std::optional<Bytes> received(const sim::SimulatedPrinters& printers, const sim::SimulatedModules& modules,
                              const ProtocolSettings& protocol, Net net)
{
    if (net == Net::Printer) return printers.printers.front().lastSave();
    const auto& written = modules.modules.front().lastWritten();
    if (!written) return std::nullopt;
    return netcfg::EncodeElements(*written, protocol);
}

Written netThroughWindow(const Case& c)
{
    ui::testing::NetworkRig rig;
    if (c.net == Net::Module) rig.addModule(kModuleMac);
    else rig.addPrinter(kPrinterNumber);
    // A module answers from 127.0.0.1: the operator types its address, as mst is given it.
    EXPECT_TRUE(c.net == Net::Module ? rig.searchAndTypeModuleAddress() : rig.search());
    Written w;
    for (const Step& s : c.steps)
        if (!apply(*rig.view, s)) {
            w.refused = true;
            w.why = "step " + std::to_string(static_cast<int>(s.op)) + " " + s.value + " not possible";
            return w;
        }
    // The notice of a printer save waits for the confirmation.
    rig.host.modalDrivers.push_back([&](ui::Dialog&, ui::MemoryDialogView& notice) {
        rig.tick();
        notice.click(ui::IDOK);
    });
    rig.view->click(W::kNetworkSave);
    if (!rig.host.messages.empty()) {
        w.refused = true;
        w.why = rig.host.messages.front().text;
    }
    w.record = received(rig.printers, rig.modules, rig.protocol, c.net);
    if (!w.record && !w.refused) {
        w.refused = true;
        w.why = "nothing sent";
    }
    return w;
}

Written netThroughMst(const Case& c)
{
    const ProtocolSettings protocol = protocolSettings();
    sim::SimulatedPrinters printers;
    sim::SimulatedModules modules;
    std::string error;
    EXPECT_TRUE(printers.socket.open({0x7F000002, 0}, error)) << error;
    EXPECT_TRUE(modules.socket.open({0x7F000002, 0}, error)) << error;
    if (c.net == Net::Module) {
        sim::NetworkModule::Identity id;
        id.mac = kModuleMac;
        id.model = 0x26;
        modules.modules.emplace_back(id, ui::testing::moduleConfig(), protocol);
    } else {
        printers.printers.emplace_back(sim::simulatedPrinterRecord(kPrinterNumber));
    }
    std::atomic<bool> stop{false};
    std::thread answering([&] {
        while (!stop) {
            std::array<pollfd, 2> fds{{{printers.socket.fd(), POLLIN, 0}, {modules.socket.fd(), POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), 50) > 0) {
                printers.pump();
                modules.pump();
            }
        }
    });
    std::vector<std::string> args{"--json", "net", "save", "--mac",
                                  c.net == Net::Module ? "00:30:F9:00:00:01" : "00:1B:0A:00:00:03"};
    if (c.net == Net::Module) args.insert(args.end(), {"--ip", "10.0.0.7"});
    std::string secrets;
    addOptions(c.steps, args, secrets);
    if (!secrets.empty()) args.insert(args.end(), {"--secrets-file", "-"});
    args.insert(args.end(), {"--broadcast", "127.0.0.2", "--printer-port", std::to_string(printers.socket.local().port),
                             "--module-port", std::to_string(modules.socket.local().port)});
    // In a folder of its own, where a printer save leaves its result log.
    TempDir dir;
    std::vector<std::string> shArgs{"-c", "cd '" + dir.path() + "' && exec \"$0\" \"$@\"", programPath("mst")};
    shArgs.insert(shArgs.end(), args.begin(), args.end());
    const RunResult r = runWithInput("/bin/sh", shArgs, secrets);
    stop = true;
    answering.join();
    Written w;
    w.refused = r.exitCode != 0;
    w.why = r.err;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << r.out << r.err;
    w.record = received(printers, modules, protocol, c.net);
    return w;
}

const std::string kPassphrase = "correct horse battery staple";
const std::string kRawKey = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";

using K = sim::WifiModuleKind;
const Case kCases[] = {
    {"element WPA2-PSK passphrase", K::Element,
     {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA2-PSK"}, {Op::WpaKey, kPassphrase}, {Op::Ssid, "Lab"}}},
    {"element WPA-PSK raw key", K::Element, {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA-PSK"}, {Op::WpaKey, kRawKey}}},
    {"element WEP64 hex key 2", K::Element, {{Op::Encryption, "WEP64"}, {Op::KeyId, "2"}, {Op::WepKey, "0123456789", 2}}},
    {"element WEP128 ascii key", K::Element,
     {{Op::Encryption, "WEP128"}, {Op::KeyFormat, "ASCII", 1}, {Op::WepKey, "abcdefghijklm", 1}}},
    {"element WPA key too short", K::Element, {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA-PSK"}, {Op::WpaKey, "short"}}, true},
    {"QUATECH SSID and channel", K::Quatech, {{Op::Channel, "11"}, {Op::Ssid, "Office"}}},
    {"QUATECH WPA2-PSK TKIP+AES", K::Quatech, {{Op::Wpa, "WPA2-PSK"}, {Op::Cipher, "TKIP+AES"}, {Op::WpaKey, kPassphrase}}},
    {"QUATECH WPA raw key", K::Quatech, {{Op::WpaKey, kRawKey}}},
    {"QUATECH WEP64 ascii", K::Quatech, {{Op::Encryption, "WEP64"}, {Op::KeyFormat, "ASCII", 1}, {Op::WepKey, "abcde", 1}}},
    {"QUATECH WEP128 hex key 3", K::Quatech,
     {{Op::Encryption, "WEP128"}, {Op::KeyId, "3"}, {Op::WepKey, "A1B2C3D4E5F60718293A4B5C6D", 3}}},
    {"QUATECH adhoc", K::Quatech, {{Op::Mode, "adhoc"}, {Op::Encryption, "None"}}},
    {"INC 5 GHz country and channel", K::Inc,
     {{Op::Band, "5"}, {Op::Country, "KR"}, {Op::Channel, "149"}, {Op::Ssid, "a/b\"c"}}},
    {"INC SoftAP", K::Inc, {{Op::Mode, "SoftAP"}, {Op::WpaKey, kPassphrase}}},
    {"INC WEP64 hex", K::Inc, {{Op::Encryption, "WEP64"}, {Op::WepKey, "0123456789", 1}}},
    {"other SSID and WPA key", K::Other, {{Op::Encryption, "WPA"}, {Op::WpaKey, kPassphrase}, {Op::Ssid, "Kind Four"}}},
    {"other WPA without a key", K::Other, {{Op::Encryption, "WPA"}}, true},
    {"INC 802.1x PEAP", K::Inc,
     {{Op::Encryption, "802.1x"}, {Op::Eap, "PEAP"}, {Op::EapId, "operator"}, {Op::EapPassword, "pass word 1"}}},
    {"QUATECH 802.1x TLS certificates", K::Quatech,
     {{Op::Encryption, "802.1x"},
      {Op::Eap, "TLS"},
      {Op::EapId, "printer-7"},
      {Op::CaCert, "ca.pem"},
      {Op::ClientCert, "client.pem"},
      {Op::PrivateKey, "client.key"}}},
    {"other 802.1x TTLS", K::Other,
     {{Op::Encryption, "802.1x"}, {Op::Eap, "TTLS"}, {Op::EapId, "who"}, {Op::EapPassword, "secret"}}},
    {"element has no enterprise settings", K::Element, {{Op::Encryption, "WPA"}, {Op::Eap, "PEAP"}}, true},
    {"network printer WPA2-PSK and SSID", K::Element,
     {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA2-PSK"}, {Op::WpaKey, kPassphrase}, {Op::Ssid, "Dock 4"}}, false, Net::Printer},
    {"network printer WEP64 key 2", K::Element,
     {{Op::Encryption, "WEP64"}, {Op::KeyId, "2"}, {Op::WepKey, "0123456789", 2}}, false, Net::Printer},
    {"network printer adhoc channel 11 DHCP", K::Element,
     {{Op::Mode, "adhoc"}, {Op::Channel, "11"}, {Op::Dhcp, "on"}}, false, Net::Printer},
    {"network printer WEP key too short", K::Element, {{Op::Encryption, "WEP64"}, {Op::WepKey, "123", 1}}, true,
     Net::Printer},
    {"network module WPA-PSK passphrase", K::Element,
     {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA-PSK"}, {Op::WpaKey, kPassphrase}, {Op::Ssid, "Yard"}}, false, Net::Module},
    {"network module cipher follows WPA-PSK", K::Element,
     {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA-PSK"}, {Op::Cipher, "AES"}}, true, Net::Module},
    {"network printer WPA-PSK takes TKIP", K::Element,
     {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA-PSK"}, {Op::WpaKey, kPassphrase}}, false, Net::Printer},
    {"network module WEP128 ascii", K::Element,
     {{Op::Encryption, "WEP128"}, {Op::KeyFormat, "ASCII", 1}, {Op::WepKey, "abcdefghijklm", 1}}, false, Net::Module},
};

class WindowAndMstAgree : public ::testing::TestWithParam<Case> {};

TEST_P(WindowAndMstAgree, SameBytesOrBothRefuse)
{
    const Case& c = GetParam();
    const Written window = c.net == Net::None ? throughWindow(c) : netThroughWindow(c);
    const Written cli = c.net == Net::None ? throughMst(c) : netThroughMst(c);
    ASSERT_EQ(window.refused, cli.refused) << "window: " << window.why << "; mst: " << cli.why;
    EXPECT_EQ(window.refused, c.refused) << "window: " << window.why << "; mst: " << cli.why;
    if (window.refused) {
        EXPECT_FALSE(cli.record) << "mst wrote a record it refused";
        EXPECT_TRUE(cli.elementWrites.empty()) << "mst wrote elements it refused";
        return;
    }
    if (c.kind == K::Element && c.net == Net::None) {
        EXPECT_EQ(window.elementWrites, cli.elementWrites);
    } else {
        ASSERT_TRUE(window.record);
        ASSERT_TRUE(cli.record);
        EXPECT_EQ(*window.record, *cli.record) << differences(*window.record, *cli.record);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, WindowAndMstAgree, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
} // namespace mst::test
