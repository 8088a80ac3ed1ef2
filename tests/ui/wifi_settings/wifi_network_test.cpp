// The Wi-Fi settings window in network mode against the simulated printers and modules on
// 127.0.0.1 (real UDP sockets, virtual time): what the search lists and in which order, the
// fill of the controls, the messages of the address fields and of "Save...", the save
// datagram, the progress window's outcomes, the result log and the settings file as the
// window closes.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "netcfg/broadcast_frame.h"
#include "network_rig.h"
#include "support/loopback.h"
#include "ui/progress_notice_dlg.h"

namespace mst::ui::testing {
namespace {

using W = CWiFiSettings;
using Items = std::vector<std::string>;

const netcfg::Mac kMac1{0x00, 0x30, 0xF9, 0x00, 0x00, 0x01};
const netcfg::Mac kMac2{0x00, 0x30, 0xF9, 0x00, 0x00, 0x02};
const netcfg::Mac kMacHigh{0xF0, 0x00, 0x00, 0x00, 0x00, 0x00};

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- The search and the list

TEST(WifiNetworkSearch, ModulesInMacOrderThenPrintersDuplicatesAsTheyCame)
{
    NetworkRig rig;
    rig.addModule(kMacHigh);
    rig.addModule(kMac2);
    rig.addModule(kMac1);
    netcfg::DeviceConfig other = moduleConfig();
    other.wifiFlags = 0; // a second module with the same MAC: its reply is not listed
    rig.addModule(kMac1, other);
    rig.addPrinter(7);
    rig.addPrinter(3).setRepeat(2);

    ASSERT_TRUE(rig.search());
    auto& v = *rig.view;
    EXPECT_EQ(v.items(W::kDeviceList), (Items{"00:30:F9:00:00:01", "00:30:F9:00:00:02", "F0:00:00:00:00:00",
                                              "00:1B:0A:00:00:07", "00:1B:0A:00:00:03", "00:1B:0A:00:00:03"}));
    // Position 0, the first module, filled into the controls.
    EXPECT_EQ(v.selection(W::kDeviceList), 0);
    EXPECT_EQ(v.text(W::kMac), "00:30:F9:00:00:01");
    EXPECT_EQ(v.text(W::kSsid), "Module Net");
    EXPECT_EQ(v.ipv4(W::kIp), (Ipv4{127, 0, 0, 1})); // where its reply came from
    EXPECT_EQ(v.ipv4(W::kNetmask), (Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(v.text(W::kTcpPort), "9100");
    EXPECT_EQ(v.text(W::kMode), "infrastructure");
    EXPECT_EQ(v.text(W::kChannel), "6");
    EXPECT_EQ(v.text(W::kEncryption), "WPA");
    EXPECT_EQ(v.text(W::kWpaAuth), "WPA2-PSK");
    for (int id : {W::kNetworkSave, W::kSsid, W::kIp, W::kMode, W::kEncryption, W::kWpaKey})
        EXPECT_TRUE(v.isEnabled(id)) << id;
    for (int id : {W::kGetInfo, W::kSaveInfo, W::kKeyId, W::kKey1}) EXPECT_FALSE(v.isEnabled(id)) << id;
    EXPECT_EQ(v.icon(W::kSearch), 154);

    // The progress window was shown while the search ran and closes itself once something
    // was found, on its first tick 1.5 seconds after the search's end.
    ASSERT_EQ(rig.notices().size(), 1u);
    EXPECT_FALSE(rig.notices()[0]->modal);
    EXPECT_EQ(rig.host.openModeless().size(), 1u);
    rig.host.advance(2000);
    EXPECT_TRUE(rig.host.openModeless().empty());
    EXPECT_EQ(rig.notices()[0]->view->text(CProgressNoticeDlg::kMessage), "Searching Completed !!!");
    EXPECT_EQ(rig.status->foundTotal(), 6);
}

TEST(WifiNetworkSearch, NothingAnswersTheListStaysEmptyAndTheNoticeSaysSo)
{
    NetworkRig rig;
    ASSERT_TRUE(rig.search());
    EXPECT_TRUE(rig.view->items(W::kDeviceList).empty());
    EXPECT_FALSE(rig.view->isEnabled(W::kNetworkSave));
    rig.host.advance(3000);
    ASSERT_EQ(rig.host.openModeless().size(), 1u);
    const auto& notice = *rig.notices()[0]->view;
    EXPECT_EQ(notice.text(CProgressNoticeDlg::kMessage), "Cannot search the Wi-Fi printer.\nPlease check the firewall...");
    EXPECT_TRUE(notice.isVisible(IDOK));
}

TEST(WifiNetworkSearch, MoreModulesThanTheTableHoldsAreSaidInTheNotice)
{
    NetworkRig rig;
    for (int i = 0; i < 258; ++i)
        rig.addModule({0x00, 0x30, 0xF9, 0x00, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)});
    ASSERT_TRUE(rig.search());
    EXPECT_EQ(rig.view->items(W::kDeviceList).size(), 256u);
    // The notice does not close itself: it says how many more answered, until OK.
    rig.host.advance(3000);
    ASSERT_EQ(rig.host.openModeless().size(), 1u);
    const auto& notice = *rig.notices()[0]->view;
    EXPECT_EQ(notice.text(CProgressNoticeDlg::kMessage),
              "Searching Completed !!!\n2 more devices answered than the list holds.");
    EXPECT_TRUE(notice.isVisible(IDOK));
    EXPECT_EQ(rig.status->foundTotal(), 256);
}

TEST(WifiNetworkSearch, LatePrinterReplyIsAppendedAndPositionZeroSelectedAgain)
{
    NetworkRig rig;
    rig.addModule(kMac2);
    rig.addPrinter(1);
    ASSERT_TRUE(rig.search());
    auto& v = *rig.view;
    ASSERT_EQ(v.items(W::kDeviceList).size(), 2u);
    // The operator looks at the printer ...
    ASSERT_TRUE(v.choose(W::kDeviceList, 1));
    EXPECT_EQ(v.text(W::kMac), "00:1B:0A:00:00:01");

    // ... when another printer answers, straight to the search's socket.
    Bytes late(netcfg::kFrameSize, 0);
    late[0] = netcfg::kFrameStx;
    const auto record = sim::simulatedPrinterRecord(42);
    std::copy(record.bytes().begin(), record.bytes().end(), late.begin() + 1);
    late[1021] = 0x0D;
    late[1022] = 0x0A;
    late[1023] = 0x03;
    test::LoopbackUdp peer;
    ASSERT_TRUE(peer.send(late, rig.dlg->network().printerSocket()->localPort()));
    EXPECT_EQ(rig.host.deliverReadable(), 1u);
    EXPECT_EQ(v.items(W::kDeviceList), (Items{"00:30:F9:00:00:02", "00:1B:0A:00:00:01", "00:1B:0A:00:00:2A"}));
    EXPECT_EQ(v.selection(W::kDeviceList), 0);
    EXPECT_EQ(v.text(W::kMac), "00:30:F9:00:00:02");
}

TEST(WifiNetworkSearch, APrinterEntryFillsTheControlsFromItsRecord)
{
    NetworkRig rig;
    rig.addPrinter(3);
    ASSERT_TRUE(rig.search());
    auto& v = *rig.view;
    ASSERT_EQ(v.selection(W::kDeviceList), 0);
    EXPECT_EQ(v.text(W::kMac), "00:1B:0A:00:00:03");
    EXPECT_EQ(v.text(W::kSsid), "SimPrinter-3");
    EXPECT_EQ(v.ipv4(W::kIp), (Ipv4{10, 0, 0, 5}));
    EXPECT_EQ(v.ipv4(W::kNetmask), (Ipv4{255, 255, 0, 0}));
    EXPECT_EQ(v.text(W::kTcpPort), "9100");
    EXPECT_EQ(v.items(W::kWpaEnc), (Items{"TKIP", "AES"}));
    EXPECT_EQ(v.text(W::kWpaEnc), "AES");
    EXPECT_EQ(v.text(W::kWpaAuth), "WPA2-PSK");
    EXPECT_EQ(v.text(W::kEncryption), "WPA");
    EXPECT_EQ(v.text(W::kChannel), "6");
    EXPECT_TRUE(v.isVisible(W::kDhcp));
    EXPECT_FALSE(v.isChecked(W::kDhcp));
    for (int id : {W::kDhcp, W::kTcpPort, W::kNetworkSave, W::kWpaKey}) EXPECT_TRUE(v.isEnabled(id)) << id;
}

// ---- The address fields and "Save..." without a selection

TEST(WifiNetworkFields, NothingSelectedOrAWrongModuleAddress)
{
    NetworkRig rig;
    sim::NetworkModule& module = rig.addModule(kMac1);
    auto& v = *rig.view;
    // Before any search: "Save..." is disabled and an address has nothing to go to.
    EXPECT_FALSE(v.isEnabled(W::kNetworkSave));
    v.setEnabled(W::kIp, true);
    ASSERT_TRUE(v.enterIpv4(W::kIp, {10, 0, 0, 9}));
    EXPECT_EQ(rig.messageTexts(), (Items{"Select Printer before execute this function."}));

    ASSERT_TRUE(rig.search());
    v.setSelection(W::kDeviceList, -1);
    rig.host.messages.clear();
    // DNS with nothing selected picks the first entry, silently.
    ASSERT_TRUE(v.enterIpv4(W::kDns, {10, 0, 0, 1}));
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(v.selection(W::kDeviceList), 0);
    v.setSelection(W::kDeviceList, -1);
    ASSERT_TRUE(v.click(W::kNetworkSave));
    EXPECT_EQ(rig.messageTexts(), (Items{"Select Printer before execute this function."}));

    // A module selected: an address is checked when it is saved, not while it is typed (the
    // first field of "172.16.0.9" alone is no usable address); one it cannot take is refused
    // and its entry keeps its own.
    ASSERT_TRUE(v.choose(W::kDeviceList, 0));
    rig.host.messages.clear();
    ASSERT_TRUE(v.enterIpv4(W::kIp, {172, 0, 0, 0}));
    ASSERT_TRUE(v.enterIpv4(W::kIp, {127, 0, 0, 1}));
    EXPECT_TRUE(rig.host.messages.empty());
    ASSERT_TRUE(v.click(W::kNetworkSave));
    EXPECT_EQ(rig.messageTexts(), (Items{"Wrong Local IP address."}));
    EXPECT_EQ(rig.dlg->network().devices().module(0).config.localIp, 0x0A000007u);
    // And a save with 0.0.0.0 sends nothing.
    rig.host.messages.clear();
    ASSERT_TRUE(v.enterIpv4(W::kIp, {0, 0, 0, 0}));
    rig.host.messages.clear();
    ASSERT_TRUE(v.click(W::kNetworkSave));
    EXPECT_EQ(rig.messageTexts(), (Items{"Wrong Local IP address."}));
    EXPECT_EQ(module.writes(), 0u);
}

// ---- A module save

TEST(WifiNetworkModuleSave, SavedWithTheControlsValuesAndConfirmedByTheNotice)
{
    NetworkRig rig;
    sim::NetworkModule& module = rig.addModule(kMac1);
    ASSERT_TRUE(rig.search());
    auto& v = *rig.view;
    ASSERT_TRUE(v.enterIpv4(W::kIp, {10, 0, 0, 20}));
    EXPECT_TRUE(rig.host.messages.empty());
    ASSERT_TRUE(v.type(W::kSsid, "Shop Floor"));
    ASSERT_TRUE(v.type(W::kTcpPort, "9101"));
    ASSERT_TRUE(v.choose(W::kChannel, 10));
    ASSERT_TRUE(v.click(W::kNetworkSave));
    EXPECT_TRUE(rig.host.messages.empty()) << rig.messageTexts()[0];
    ASSERT_EQ(module.writes(), 1u);
    const netcfg::DeviceConfig& written = *module.lastWritten();
    EXPECT_EQ(written.localIp, 0x0A000014u);
    EXPECT_EQ(written.ports[0].localPort(), 9101);
    EXPECT_EQ((written.wifiFlags >> 4) & 0xF, 11u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.ssid.data()), 10), "Shop Floor");
    // The module's entry holds what it answered; the notice says it is done.
    EXPECT_EQ(rig.dlg->network().devices().module(0).config.ports[0].localPort(), 9101);
    ASSERT_EQ(rig.notices().size(), 2u);
    EXPECT_TRUE(rig.notices()[1]->modal);
    EXPECT_EQ(rig.notices()[1]->view->text(CProgressNoticeDlg::kMessage), "Save Completed !!!");
}

TEST(WifiNetworkModuleSave, EncryptionTheModuleCannotTakeIsRefusedNotSavedAsNone)
{
    // A network module has no 802.1x: saving it would write a module without encryption.
    NetworkRig rig;
    sim::NetworkModule& module = rig.addModule(kMac1);
    ASSERT_TRUE(rig.search());
    auto& v = *rig.view;
    ASSERT_TRUE(v.choose(W::kEncryption, static_cast<int>(wifi::EncryptionIndex::Dot1x)));
    rig.host.messages.clear();
    ASSERT_TRUE(v.click(W::kNetworkSave));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].title, "Error");
    EXPECT_EQ(module.writes(), 0u);
}

TEST(WifiNetworkModuleSave, EveryFailureShowsTheMessageOfItsCode)
{
    struct Case {
        const char* what;
        std::function<void(NetworkRig&, sim::NetworkModule&)> arrange;
        const char* message;
    };
    const auto status = [](uint8_t s) { return [s](NetworkRig&, sim::NetworkModule& m) { m.forceWriteStatus(s); }; };
    const auto port0 = [](uint8_t mode, const char* typed) {
        return [mode, typed](NetworkRig& rig, sim::NetworkModule&) {
            rig.dlg->network().devices().module(0).config.ports[0].netSettings[12] = mode;
            ASSERT_TRUE(rig.view->type(W::kTcpPort, typed));
        };
    };
    int held = -1; // a socket on the module port the session binds, without address reuse
    const Case cases[] = {
        {"status 2", status(2), "Password mismatch error occured."},
        {"status 3", status(3), "Product ID Mismatch"},
        {"status 9", status(9), "Unknown Error"},
        {"port 23", port0(1, "23"), "Port Number 23 is not available"},
        {"duplicate port",
         [](NetworkRig& rig, sim::NetworkModule&) {
             auto& c = rig.dlg->network().devices().module(0).config;
             c.ports[1].present = true;
             c.ports[1].setLocalPort(9100);
         },
         "Local Port Number Error"},
        {"mode 3 on 50005", port0(3, "50005"), "The port number 50005 is not available for Local Port."},
        {"mode 3 on 50006", port0(3, "50006"), "The port number 50006 is not available for Local Port."},
        {"no stored stream", [](NetworkRig& rig, sim::NetworkModule&) { rig.dlg->network().stored().clear(); },
         "There is no available information to write."},
        {"module gone", [](NetworkRig& rig, sim::NetworkModule&) { rig.modules.modules.clear(); },
         "No response from selected ezTCP."},
        {"socket error",
         [&held](NetworkRig& rig, sim::NetworkModule&) {
             held = ::socket(AF_INET, SOCK_DGRAM, 0);
             sockaddr_in a{};
             a.sin_family = AF_INET;
             a.sin_addr.s_addr = htonl(kLoopback);
             ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             socklen_t len = sizeof a;
             ::getsockname(held, reinterpret_cast<sockaddr*>(&a), &len);
             rig.dlg->network().settings().moduleBindPort = ntohs(a.sin_port);
         },
         "Invalid Error Code [98]"}, // EADDRINUSE: a number without a message of its own
    };
    for (const Case& c : cases) {
        NetworkRig rig;
        sim::NetworkModule& module = rig.addModule(kMac1);
        ASSERT_TRUE(rig.searchAndTypeModuleAddress()) << c.what;
        c.arrange(rig, module);
        rig.host.messages.clear();
        ASSERT_TRUE(rig.view->click(W::kNetworkSave)) << c.what;
        EXPECT_EQ(rig.messageTexts(), (Items{c.message})) << c.what;
        // No notice of success, and the module array as it was.
        EXPECT_EQ(rig.notices().size(), 1u) << c.what;
        EXPECT_EQ(rig.dlg->network().devices().module(0).config.ssid, moduleConfig().ssid) << c.what;
    }
    if (held >= 0) ::close(held);
}

TEST(WifiNetworkModuleSave, MessagesFollowTheWindowsLanguage)
{
    NetworkRig rig(UiLanguage::Korean);
    rig.addModule(kMac1);
    ASSERT_TRUE(rig.searchAndTypeModuleAddress());
    rig.modules.modules.clear();
    ASSERT_TRUE(rig.view->click(W::kNetworkSave));
    EXPECT_EQ(rig.messageTexts(), (Items{"프린터에서 응답이 없습니다."}));
}

// ---- A printer save

TEST(WifiNetworkPrinterSave, KeyChecksStopTheSaveBeforeAnythingIsSent)
{
    NetworkRig rig;
    sim::NetworkPrinter& printer = rig.addPrinter(3);
    ASSERT_TRUE(rig.search());
    auto& v = *rig.view;
    ASSERT_TRUE(v.choose(W::kEncryption, 1)); // WEP64
    ASSERT_TRUE(v.choose(W::kKeyId, 1));      // KEY ID 2
    ASSERT_TRUE(v.type(W::kKey2, "123456789"));
    ASSERT_TRUE(v.click(W::kNetworkSave));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Key2 Length is not matched");
    EXPECT_EQ(rig.host.messages[0].title, "Error");
    EXPECT_EQ(printer.saves(), 0u);
    EXPECT_FALSE(std::filesystem::exists(rig.dir.path() + "/result.out"));
}

TEST(WifiNetworkPrinterSave, ConfirmedSaveSends512BytesAndLogsTheRecordWithoutSecrets)
{
    NetworkRig rig;
    sim::NetworkPrinter& printer = rig.addPrinter(3);
    ASSERT_TRUE(rig.search());
    auto& v = *rig.view;
    ASSERT_TRUE(v.type(W::kSsid, "Dock 4"));
    ASSERT_TRUE(v.type(W::kWpaKey, "a passphrase of 28 character"));
    // The notice waits for the confirmation, which arrives through the host's watch.
    std::string shown;
    int ticks = 0;
    rig.host.modalDrivers.push_back([&](Dialog& notice, MemoryDialogView& nv) {
        rig.tick();
        shown = nv.text(CProgressNoticeDlg::kMessage);
        ticks = static_cast<CProgressNoticeDlg&>(notice).ticks();
        EXPECT_TRUE(nv.isVisible(IDOK));
        nv.click(IDOK);
    });
    ASSERT_TRUE(v.click(W::kNetworkSave));
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(shown, "Save Completed !!!");
    EXPECT_EQ(ticks, 1);

    // The request: 512 bytes, "00000", CR LF and the first 504 bytes of the record.
    ASSERT_EQ(printer.saves(), 1u);
    ASSERT_TRUE(printer.lastSave());
    const Bytes& arrived = *printer.lastSave();
    ASSERT_EQ(arrived.size(), 504u);
    const wifi::WifiSettings sent = *wifi::WifiSettings::fromBytes([&] {
        Bytes b(wifi::WifiSettings::kSize, 0);
        std::copy(arrived.begin(), arrived.end(), b.begin());
        return b;
    }());
    EXPECT_EQ(sent.ssid(), "Dock 4");
    EXPECT_EQ(sent.raw(wifi::field::MacAddress), "001B0A000003");
    // The printer, as strict as the device, found nothing wrong with the request.
    EXPECT_TRUE(rig.printers.newProblems().empty());

    // The result log: the record sent, 1013 bytes, the WPA key zeroed.
    const std::string log = fileText(rig.dir.path() + "/result.out");
    ASSERT_EQ(log.size(), 1013u);
    EXPECT_EQ(log.substr(wifi::field::SSID.offset, 6), "Dock 4");
    EXPECT_EQ(log.substr(wifi::field::WPAKEY.offset, wifi::field::WPAKEY.length),
              std::string(wifi::field::WPAKEY.length, '\0'));
    EXPECT_EQ(log.find("a passphrase"), std::string::npos);
}

TEST(WifiNetworkPrinterSave, UnconfirmedSaveEndsInSaveErrorAtTheSeventhTick)
{
    NetworkRig rig(UiLanguage::Korean);
    rig.addPrinter(3).setNoSaveReply(true);
    ASSERT_TRUE(rig.search());
    std::vector<std::string> texts;
    bool okShown = false;
    rig.host.modalDrivers.push_back([&](Dialog&, MemoryDialogView& nv) {
        for (int t = 0; t < 8; ++t) {
            rig.tick();
            texts.push_back(nv.text(CProgressNoticeDlg::kMessage));
        }
        okShown = nv.isVisible(IDOK) && nv.text(IDOK) == "확인";
        nv.click(IDOK);
    });
    ASSERT_TRUE(rig.view->click(W::kNetworkSave));
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[5], "프린터에 설정 값을 저장 중입니다...");
    EXPECT_EQ(texts[6], "프린터에 저장 시 에러가 발생했습니다.");
    EXPECT_TRUE(okShown);
    // The log is written all the same: it records what was sent.
    EXPECT_EQ(fileText(rig.dir.path() + "/result.out").size(), 1013u);
}

// ---- The settings file as the window closes

TEST(WifiNetworkSettingsFile, WrittenOnlyWhenItExistsAndWithoutKeys)
{
    {
        // No file: closing creates none.
        NetworkRig rig;
        rig.tables.moduleKind = wifi::ModuleKind::Quatech;
        ASSERT_TRUE(rig.view->click(W::kExit));
        EXPECT_FALSE(std::filesystem::exists(rig.dir.path() + "/QX_WIFI.ini"));
    }
    NetworkRig rig;
    rig.tables.moduleKind = wifi::ModuleKind::Quatech;
    rig.tables.printers[0].setTcpPort(0x2382);
    const std::string path = rig.dir.write("QX_WIFI.ini", "[WiFiInfo]\r\nMacAddress=KEEPME\r\nWPAKEY=old\r\n");
    rig.addPrinter(3);
    ASSERT_TRUE(rig.search());
    auto& v = *rig.view;
    ASSERT_TRUE(v.type(W::kWpaKey, "never stored"));
    ASSERT_TRUE(v.choose(W::kChannel, 5));
    ASSERT_TRUE(v.choose(W::kEncryption, 0));
    // A MAC text without colons leaves the file's MacAddress as it was.
    v.setText(W::kMac, "001B0A000003");
    ASSERT_TRUE(v.click(W::kExit));
    const std::string ini = fileText(path);
    EXPECT_NE(ini.find("MacAddress=KEEPME\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("CHANNEL=06\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("SSID=SimPrinter-3\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("TCPPORT=9090\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("WPAKEY=\r\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("KEY1"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("never stored"), std::string::npos) << ini;
}

} // namespace
} // namespace mst::ui::testing
