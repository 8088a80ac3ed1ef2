// The remote save over real UDP on 127.0.0.1 against the simulated devices, on virtual time:
// module writes with every result code and its message, printer saves with their key checks,
// the 512-byte save datagram and the confirmation by MAC.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "loopback_network.h"
#include "netcfg/module_write.h"
#include "netcfg/net_texts.h"
#include "support/loopback.h"
#include "support/trace_capture.h"

using namespace mst;
using namespace mst::netcfg;
using namespace mst::netcfg::test;

namespace {

// A write request and its confirmation both name the module by this MAC, so the forged reply
// further down has to carry it too.
const Mac kMac1{0x00, 0x30, 0xF9, 0x00, 0x00, 0x01};

// A number without a text of its own, such as 10048 or -1, is put in brackets into the
// invalid-code text, in both languages. For -602 the Korean column expects the English sentence.
TEST(ModuleWriteMessages, EveryCodeInBothLanguages)
{
    struct Case {
        int code;
        const char* en;
        const char* ko;
    } cases[] = {
        {-100, "Password mismatch error occured.", "Password가 일기하지 않는 에러 발생."},
        {-200, "No response from selected ezTCP.", "프린터에서 응답이 없습니다."},
        {-300, "Local IP Address Error", "Local IP 주소 에러"},
        {-400, "Macro Syntax Error", "Macro 형식 에러."},
        {-500, "I/O Port Address Error", "I/O 포트 주소 에러."},
        {-600, "Local Port Number Error", "Local 포트 넘버 에러."},
        {-601, "Port Number 23 is not available", "포트 넘버 23이 사용 가능하지 않습니다."},
        {-602, "Local and Modbus/TCP Port numbers are duplicated.", "Local and Modbus/TCP Port numbers are duplicated."},
        {-603, "The port number 80 is not available for Local Port.", "포트 넘버 80이 로컬 포트에서 사용 가능하지 않습니다."},
        {-604, "The port number 50005 is not available for Local Port.",
         "포트 넘버 50005이 로컬 포트에서 사용 가능하지 않습니다."},
        {-605, "The port number 50006 is not available for Local Port.",
         "포트 넘버 50006이 로컬 포트에서 사용 가능하지 않습니다."},
        {-700, "Product ID Mismatch", "제품 아이디 불일치 에러."},
        {-800, "Unknown Error", "알 수 없는 에러."},
        {-900, "There is no available information to write.", "저장하기 위한 정보가 사용 가능하지 않습니다."},
        {10048, "Invalid Error Code [10048]", "Invalid 에러 코드 [10048]"},
        {-1, "Invalid Error Code [-1]", "Invalid 에러 코드 [-1]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(moduleWriteMessage(c.code, UiLanguage::English), c.en) << c.code;
        EXPECT_EQ(moduleWriteMessage(c.code, UiLanguage::Korean), c.ko) << c.code;
    }
    // A socket failure shows its errno.
    EXPECT_EQ((ModuleWriteResult{ModuleWriteCode::SocketError, 98}).number(), 98);
    // Here number() gives the code's own value, not the second member: Port50006 yields -605,
    // which the table above turns into its message.
    EXPECT_EQ((ModuleWriteResult{ModuleWriteCode::Port50006, 0}).number(), -605);
}

class NetworkSave : public LoopbackNetwork {
protected:
    // A search that finds one module (and the printers added before it).
    void searchNow()
    {
        // A fatal assertion in a helper leaves only the helper, so after a failed search the
        // calling test still runs on, with the failure already recorded.
        ASSERT_EQ(session->search().failure, BroadcastFailure::None);
        // Modules are in the list once search() returns, but printer replies read meanwhile are
        // held back. Without this call a printer would be missing from the list.
        session->deliverHeld();
    }

    // Builds a complete set of window values that passes the save checks. Only the last octet
    // comes from the record: the low byte of localIp is kept behind 10.0.0. The indexes count from
    // 0, so channelIndex 10 is channel 11. Port 9101 differs from the 9100 that the simulated
    // module starts with, which lets a test tell a saved record from an untouched one.
    static wifi::WifiValues valuesFor(const DeviceConfig& c)
    {
        wifi::WifiValues v;
        v.ip = {10, 0, 0, static_cast<uint8_t>(c.localIp & 0xFF)};
        v.subnet = {255, 255, 255, 0};
        v.gateway = {10, 0, 0, 1};
        v.dns = {10, 0, 0, 1};
        v.ssid = "Second Floor";
        v.modeIndex = 1;
        v.channelIndex = 10;
        v.encryptionIndex = 3;
        v.authIndex = 1;
        v.wpaAuthIndex = 2;
        v.wpaEncIndex = 2;
        v.wpaKey = "Maple-Lantern-2048";
        v.tcpPort = 9101;
        return v;
    }
};

// The result of one save is looked at in three places: the record the simulated module now holds,
// the session's module array and the traces.
TEST_F(NetworkSave, ModuleSaveWritesAndKeepsWhatTheModuleAnswered)
{
    sim::NetworkModule& m = addModule(kMac1);
    searchNow();
    wifi::WifiValues v = valuesFor(session->devices().module(0).config);
    v.dhcp = true;
    mst::test::TraceCapture traces;
    const ModuleSaveResult r = session->saveModule(0, v);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(m.writes(), 1u);
    const DeviceConfig& now = m.config();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(now.ssid.data())), "Second Floor");
    EXPECT_EQ(now.ports[0].localPort(), 9101);
    // Mode 1, channel 11, no WEP, open system, key 1; WPA2-PSK (bit 18) with AES (bits 19-20 = 2).
    EXPECT_EQ(now.wifiFlags & 0x001FFFFF, 0x001440B1u);
    // The mask picks bits 3 and 5, and comparing with the whole mask requires both of them; a
    // plain non-zero test would pass with one.
    EXPECT_EQ(now.options & 0x28, 0x28u);
    // The module array holds the module's answer.
    EXPECT_EQ(session->devices().module(0).config.ports[0].localPort(), 9101);
    EXPECT_TRUE(traces.saw("SSID=Second Floor"));
    EXPECT_TRUE(traces.saw("WPA=WPA2-PSK"));
    EXPECT_TRUE(traces.saw("cipher=AES"));
    // Searching for the first part of the WPA key also catches a trace that shows the key cut
    // short.
    for (const auto& line : traces.lines) EXPECT_EQ(line.find("Maple-Lantern"), std::string::npos) << line;
}

// The module starts with a ten-character password of its own. The record it receives must carry
// the session's configured password instead, not the one found by the search.
TEST_F(NetworkSave, AModulePasswordIsReplacedByTheSettingsFilePassword)
{
    DeviceConfig withPassword = moduleConfig(7);
    withPassword.password = {'o', 'l', 'd', '-', 'p', 'a', 's', 's', '!', '!'};
    sim::NetworkModule& m = addModule(kMac1, withPassword);
    // With the status forced to 0 the save counts as accepted, so the test depends only on the
    // password bytes that were sent.
    m.forceWriteStatus(0);
    searchNow();
    ASSERT_TRUE(session->saveModule(0, valuesFor(session->devices().module(0).config)).ok());
    // lastWritten() is empty until a write arrives, so it is checked before it is dereferenced.
    ASSERT_TRUE(m.lastWritten());
    EXPECT_EQ(m.lastWritten()->password, protocol.modulePassword);
}

// The status byte of the module's reply selects the code: 2 is a password mismatch, 3 a product
// mismatch, and 9 stands for a status without a code of its own.
TEST_F(NetworkSave, ModuleRefusalsGiveTheirCodesAndMessages)
{
    struct Case {
        uint8_t status;
        ModuleWriteCode code;
        const char* message;
    } cases[] = {
        {2, ModuleWriteCode::PasswordMismatch, "Password mismatch error occured."},
        {3, ModuleWriteCode::ProductMismatch, "Product ID Mismatch"},
        {9, ModuleWriteCode::UnknownError, "Unknown Error"},
    };
    sim::NetworkModule& m = addModule(kMac1);
    searchNow();
    for (const auto& c : cases) {
        m.forceWriteStatus(c.status);
        // The values are built afresh from the module array in each round, which works because a
        // refused save does not alter that array.
        const ModuleSaveResult r = session->saveModule(0, valuesFor(session->devices().module(0).config));
        EXPECT_EQ(r.write.code, c.code);
        EXPECT_EQ(r.message, c.message);
    }
    // A failed save leaves the module array as it was.
    EXPECT_EQ(session->devices().module(0).config.ports[0].localPort(), 9100);
}

// Two checks are covered, and they report differently: a bad address sets wrongAddress with its
// own message, while a bad port comes back as a write code. The write count at the end covers all
// three attempts.
TEST_F(NetworkSave, ChecksRefuseBeforeAnythingIsSent)
{
    sim::NetworkModule& m = addModule(kMac1);
    searchNow();
    // This is a reference into the live device list, so the assignment to config further down
    // changes what it shows as well.
    const DeviceConfig& found = session->devices().module(0).config;

    wifi::WifiValues v = valuesFor(found);
    v.ip = {127, 0, 0, 1};
    ModuleSaveResult r = session->saveModule(0, v);
    EXPECT_TRUE(r.wrongAddress);
    EXPECT_EQ(r.message, "Wrong Local IP address.");
    v.ip = {0, 0, 0, 0};
    EXPECT_EQ(session->saveModule(0, v).message, "Wrong Local IP address.");

    // Port 0 in mode 3 on 50006: the check of the write exchange.
    DeviceConfig mode3 = found;
    // The port rule depends on the mode held in the module's record, not on the window's values.
    // The mode is therefore planted in the stored record before the save.
    mode3.ports[0].netSettings[12] = 3;
    session->devices().module(0).config = mode3;
    v = valuesFor(found);
    v.tcpPort = 50006;
    r = session->saveModule(0, v);
    EXPECT_EQ(r.write.code, ModuleWriteCode::Port50006);
    EXPECT_EQ(r.message, "The port number 50006 is not available for Local Port.");
    EXPECT_EQ(m.writes(), 0u);
}

// Two ways to end without a write: no stored stream to build the request from, which is found
// without any exchange, and a request that nobody answers.
TEST_F(NetworkSave, WithoutAStoredStreamOrAnAnswer)
{
    sim::NetworkModule& m = addModule(kMac1);
    searchNow();
    StoredStreamList empty;
    // A copy, so that the values for the later save do not depend on the device list.
    DeviceConfig record = session->devices().module(0).config;
    EXPECT_EQ(checkModuleWrite(record, empty).code, ModuleWriteCode::NothingToWrite);

    // The module is gone: nothing answers within 3 seconds.
    modules.modules.clear();
    // Time is virtual, so the three-second wait is measured on the test clock. The bounds below
    // demand the full 3000 ms and allow 20 ms for the last steps of the wait.
    const uint64_t start = clock.nowMs();
    const ModuleSaveResult r = session->saveModule(0, valuesFor(record));
    EXPECT_EQ(r.write.code, ModuleWriteCode::NoResponse);
    EXPECT_EQ(r.message, "No response from selected ezTCP.");
    EXPECT_GE(clock.nowMs() - start, 3000u);
    EXPECT_LE(clock.nowMs() - start, 3020u);
    (void)m;
}

// A confirmation counts only if it comes from the address and port where the module answered the
// search. The right MAC and the reply flag are not enough, so the save must still run into its
// timeout.
TEST_F(NetworkSave, AForgedModuleConfirmationFromElsewhereIsIgnored)
{
    addModule(kMac1);
    searchNow();
    const DeviceConfig record = session->devices().module(0).config;
    // The module has gone quiet; a host on the LAN answers every write request with a bare
    // header naming the module, from another port.
    modules.modules.clear();
    // The forger has a socket of its own, and so a source port other than the module's.
    mst::test::LoopbackUdp forger;
    // The callback runs whenever the virtual clock moves, which is while saveModule waits. That
    // puts the forged reply inside the waiting time.
    clock.setOnAdvance([&](uint64_t) {
        uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // Requests are read from the simulated module's own socket, where saveModule sends them.
        // MSG_DONTWAIT ends the loop once the queue is empty; a blocking read would stop the test,
        // as the clock could not advance.
        while (::recvfrom(modules.socket.fd(), buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len) > 0) {
            ConfigHeader h = makeRequestHeader(ConfigCommand::Write, kMac1);
            h.bytes[header::kFlags] = header::kReplyFlag;
            forger.send(ByteView(h.bytes.data(), h.bytes.size()), ntohs(from.sin_port));
        }
    });
    mst::test::TraceCapture traces;
    const ModuleSaveResult r = session->saveModule(0, valuesFor(record));
    EXPECT_EQ(r.write.code, ModuleWriteCode::NoResponse);
    EXPECT_EQ(r.message, "No response from selected ezTCP.");
    // NoResponse alone would also result if the forged reply had never arrived. The trace with the
    // forger's port shows that it was received and then ignored.
    bool traced = false;
    for (const auto& line : traces.lines)
        traced = traced || line.find(":" + std::to_string(forger.port()) + " ignored: not where the module answered") !=
                               std::string::npos;
    EXPECT_TRUE(traced);
}

// The save has two stages: startPrinterSave checks the values and sends the datagram, then the
// printer's reply is picked up through the watch. The received bytes are compared with a record
// built by hand, so the expectation does not rest on the code being tested.
TEST_F(NetworkSave, PrinterSaveSendsTheRecordAndIsConfirmedByItsMac)
{
    addPrinter(1);
    addPrinter(2);
    const sim::NetworkPrinter& p = printers.printers[0];
    searchNow();
    ASSERT_EQ(session->devices().size(), 2u);
    wifi::WifiValues v;
    // Lower case and colons are deliberate: the record must hold 001B0A000001.
    v.macText = "00:1b:0a:00:00:01";
    v.ssid = "Dock";
    v.dhcp = false;
    v.ip = {192, 168, 1, 20};
    v.subnet = {255, 255, 255, 0};
    v.gateway = {192, 168, 1, 1};
    v.dns = {8, 8, 4, 4};
    v.modeIndex = 1;
    v.channelIndex = 10;
    v.encryptionIndex = 1; // WEP64
    v.authIndex = 2;
    v.keyIndex = 2;        // key 3
    v.keyInUse = "abc";
    v.keyFormat = wifi::KeyFormat::Ascii;
    v.wpaAuthIndex = 0;
    v.wpaEncIndex = 1;
    v.tcpPort = 9100;
    const PrinterSaveStart start = session->startPrinterSave(0, v);
    ASSERT_TRUE(start.sent()) << start.message;
    // The status still reads 0 here because sending alone is no confirmation.
    EXPECT_EQ(status->saveResult(), 0);
    expectLoopbackOnly();
    // The wait of the progress window: the reply arrives through the watch.
    watch.runUntil(clock, clock.nowMs() + kPrinterSaveWaitMs, [&] { return session->printerSaveConfirmed(); });
    EXPECT_TRUE(session->printerSaveConfirmed());

    // What the printer received: the record's first 504 bytes, written out here by hand.
    Bytes expected(504, 0);
    // Lays text over the zero-filled buffer at a field's offset, without a terminator. Fields that
    // are never put stay zero, and the comparison requires that of the received record as well.
    auto put = [&](std::size_t at, std::string_view t) { std::copy(t.begin(), t.end(), expected.begin() + static_cast<std::ptrdiff_t>(at)); };
    put(0, "21");                                  // Version, the printer's own
    put(2, "001B0A000001");                        // MacAddress, upper-cased
    // The SSID field is 34 bytes: the 4 letters, CR LF and 28 spaces. It starts at 14 and so ends
    // exactly where DHCP begins, at 48.
    put(14, std::string("Dock\r\n") + std::string(28, ' '));
    put(48, "0C0A80114FFFFFF00C0A8010108080404");  // DHCP, IP, SUBNET, GATEWAY, DNS
    put(81, "111123");                             // MODE, CHANNEL 11, ENCRYPTION, AUTHENTICATION, USEKEY 3
    // The key fields start at 87 and take 26 bytes each, so the third is at 87 + 2 * 26 = 139.
    put(139, "616263");                            // KEY3: the ASCII key as hexadecimal text
    put(191, "01");                                // WPAAUTH, WPAENC
    // Hexadecimal 238C is port 9100.
    put(257, "238C");                              // TCPPORT
    ASSERT_TRUE(p.lastSave());
    EXPECT_EQ(*p.lastSave(), expected);

    // Only printer 1 took it (it is the one named).
    EXPECT_EQ(printers.printers[1].saves(), 0u);
}

// The printer takes the save but stays silent. The wait then runs its full length, and the save
// count shows that the datagram did arrive, so only the confirmation is absent.
TEST_F(NetworkSave, PrinterSaveWithoutConfirmationLeavesTheResultAtZero)
{
    addPrinter(1).setNoSaveReply(true);
    searchNow();
    wifi::WifiValues v;
    v.macText = "00:1B:0A:00:00:01";
    v.ip = {10, 0, 0, 9};
    const PrinterSaveStart start = session->startPrinterSave(0, v);
    ASSERT_TRUE(start.sent());
    watch.runUntil(clock, clock.nowMs() + kPrinterSaveWaitMs, [&] { return session->printerSaveConfirmed(); });
    EXPECT_FALSE(session->printerSaveConfirmed());
    EXPECT_EQ(printers.printers[0].saves(), 1u);
}

// A hexadecimal key must have the exact length, while an ASCII key only has a maximum: with
// encryption 1, 9 digits are refused and 10 pass, 6 characters are refused and 5 pass. The message
// counts keys from 1, so key index 2 is reported as Key3.
TEST_F(NetworkSave, PrinterKeyChecksStopTheSaveBeforeAnythingIsSent)
{
    sim::NetworkPrinter& p = addPrinter(1);
    searchNow();
    struct Case {
        int encryption;
        int key;
        wifi::KeyFormat format;
        std::size_t length;
        const char* message; // nullptr: accepted
    } cases[] = {
        {1, 0, wifi::KeyFormat::Hex, 9, "Key1 Length is not matched"},
        {1, 0, wifi::KeyFormat::Hex, 10, nullptr},
        {1, 1, wifi::KeyFormat::Ascii, 6, "Key2 Length is too long"},
        {1, 1, wifi::KeyFormat::Ascii, 5, nullptr},
        {2, 2, wifi::KeyFormat::Hex, 25, "Key3 Length is not matched"},
        {2, 3, wifi::KeyFormat::Ascii, 14, "Key4 Length is too long"},
        {2, 3, wifi::KeyFormat::Ascii, 13, nullptr},
        {0, 0, wifi::KeyFormat::Hex, 3, nullptr}, // no key in use
    };
    unsigned sent = 0;
    for (const auto& c : cases) {
        wifi::WifiValues v;
        v.macText = "00:1B:0A:00:00:01";
        v.encryptionIndex = c.encryption;
        v.keyIndex = c.key;
        v.keyFormat = c.format;
        // The letter A is valid both as a hexadecimal digit and as text, so the length alone
        // decides the outcome.
        v.keyInUse = std::string(c.length, 'A');
        const PrinterSaveStart r = session->startPrinterSave(0, v);
        // Lets the simulated printer take the datagram off its socket now; its save count rises
        // only when it has read it.
        printers.pump();
        if (c.message) {
            // The check is empty for an accepted save, so it must be tested before its text is
            // read.
            ASSERT_TRUE(r.check);
            EXPECT_EQ(r.check->en, c.message);
        } else {
            EXPECT_TRUE(r.sent()) << (r.check ? r.check->en : r.message);
            ++sent;
        }
    }
    wifi::WifiValues wpa;
    wpa.macText = "00:1B:0A:00:00:01";
    wpa.encryptionIndex = 3;
    // One character over the limit. Removing it below leaves 32, which is accepted.
    wpa.wpaKey = std::string(33, 'k');
    const PrinterSaveStart r = session->startPrinterSave(0, wpa);
    ASSERT_TRUE(r.check);
    EXPECT_EQ(r.check->en, "WPA Key Length is not long");
    wpa.wpaKey.pop_back();
    EXPECT_TRUE(session->startPrinterSave(0, wpa).sent());
    printers.pump();
    ++sent;
    // The table has four accepted rows and the 32-character WPA key adds one, so the printer must
    // have seen 5 saves. A refused save that was sent anyway would raise the count.
    EXPECT_EQ(p.saves(), sent);
}

} // namespace
