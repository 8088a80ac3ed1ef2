// The main window's printer settings against the in-process firmware: what each button sends
// (byte for byte, after the emulation query where one comes first), what the printer then
// holds, the controls each handler changes, its messages in both languages, and the
// confirmation boxes. Expected bytes are written out by hand from the command layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window_rig.h"
#include "support/trace_capture.h"
#include "ui/advanced_options_dlg.h"
#include "printer/settings_texts.h"
#include "ui/information_dlg.h"

namespace mst::ui {
namespace {

using testing::firmwareOptions;
using testing::MainWindowRig;
using C = CR27SerialSetDlg;
using sim::PrinterCode;

// Positions in the port list, as the tests pass them to connect(); the first entry is COM1.
constexpr int kCom1 = 0;
constexpr int kUsb = C::kUsbIndex;
constexpr int kWifi = C::kWifiIndex;

// The emulation query. Handlers whose command depends on the current emulation send it first, so
// it leads many of the expected lists below; a list without it also checks that the handler does
// not ask.
const Bytes kEc = {0x1C, 'E', 'C'};

// Any position other than the Wi-Fi and USB ones is a COM port and so uses the serial link.
PortKind kindOf(int port)
{
    return port == kWifi ? PortKind::Tcp : port == kUsb ? PortKind::Usb : PortKind::Serial;
}

// A rig connected on `port`, with what the connect sent forgotten.
struct Connected {
    // Failures here are EXPECTs, since a constructor cannot use the fatal macros; a failed connect
    // shows up as the first error of the test. Clearing the record at the end lets sent() begin
    // with the first command that the test itself causes.
    explicit Connected(sim::FirmwareOptions options, int port = kCom1, UiLanguage lang = UiLanguage::English)
        : rig(std::move(options), lang), kind(kindOf(port))
    {
        EXPECT_TRUE(rig.connect(port));
        EXPECT_TRUE(rig.host.messages.empty());
        link().clearReceived();
    }
    // Each transport has its own link and its own record of what was sent, so the one that matches
    // the connected port has to be looked at.
    sim::FirmwareLink& link() { return rig.links.fw(kind); }
    const std::vector<Bytes>& sent() { return link().received(); }
    // Read through the rig's firmware pointer at each call, so it shows the current state and not
    // a snapshot taken at connect.
    const sim::PrinterSettingsState& printer() { return rig.firmware->settings(); }
    MemoryDialogView& view() { return rig.view; }
    // The view of the last window shown over the main window.
    MemoryDialogView& lastWindow() { return *rig.host.windows.back().view; }

    MainWindowRig rig;
    PortKind kind;
};

// The fourth byte is the length of code and data together, without the header. btFrame({0x0C,
// 0x01}) gives 1B 62 74 02 0C 01. It is one byte, so code and data may be at most 255 bytes.
Bytes btFrame(Bytes codeAndData)
{
    const Bytes head = {0x1B, 'b', 't', static_cast<uint8_t>(codeAndData.size())};
    return cat({head, codeAndData});
}

// Has to be called before the click that opens the window. A modal window keeps that click from
// returning until it is closed, so the press of OK must already be queued.
void pressOkOfNextWindow(ScriptedHost& host)
{
    host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) { v.click(IDOK); });
}

// ---- Serial line -------------------------------------------------------------------------

TEST(MainWindowSettings, SavingTheSerialLineSendsItsFormAndClosesThePort)
{
    struct Row {
        const char* name;
        PrinterCode code;
        int port;
        int baud, dataBits, parity, stopBits, flow; // list positions
        // One entry for each separate send, in order, so the way a command is split into writes is
        // checked too.
        std::vector<Bytes> expected;
        SerialLine applied;
    };
    // After 1D 53 43 01 come five ASCII digits for baud rate, data bits, parity, stop bits and
    // flow control. The baud digit is not the list position: position 0 (115200) goes out as '4',
    // position 3 (19200) as '1' and position 7 (1200) as '5'. Two stop bits go out as '3'.
    const Row rows[] = {
        {"ESC/POS 115200 8E2 Xon/Xoff", PrinterCode::EscPos, kCom1, 0, 1, 2, 1, 1,
         {{0x1D, 0x53, 0x43, 0x01, 0x34, 0x31, 0x32, 0x33, 0x32}},
         {115200, DataBits::Eight, Parity::Even, StopBits::Two, FlowControl::XonXoff}},
        // Over Wi-Fi the lists are hidden: they keep the values of the start, 19200 8N1.
        {"ZPL over Wi-Fi", PrinterCode::Zpl, kWifi, 3, 1, 0, 0, 0,
         {{0x1D, 0x53, 0x43, 0x01, 0x31, 0x31, 0x30, 0x31, 0x31}},
         {19200, DataBits::Eight, Parity::None, StopBits::One, FlowControl::DtrDsr}},
        {"ZPL over USB 38400 8N1", PrinterCode::Zpl, kUsb, 2, 1, 0, 0, 0,
         {{0x1D, 0x53, 0x43, 0x01, 0x32, 0x31, 0x30, 0x31, 0x31}},
         {38400, DataBits::Eight, Parity::None, StopBits::One, FlowControl::DtrDsr}},
        {"EPL over USB 1200 8O2", PrinterCode::Epl, kUsb, 7, 1, 1, 1, 0,
         {{0x1D, 0x53, 0x43, 0x01, 0x35, 0x31, 0x31, 0x33, 0x31}},
         {1200, DataBits::Eight, Parity::Odd, StopBits::Two, FlowControl::DtrDsr}},
        // CPCL: four lines, nothing about data bits or flow control.
        {"CPCL over USB 9600 odd 1", PrinterCode::Cpcl, kUsb, 4, 1, 1, 0, 0,
         {bytesOf("! U1 setvar \"comm.baud\" \"9600\"\r\n"), bytesOf("! U1 setvar \"comm.parity\" \"o\"\r\n"),
          bytesOf("! U1 setvar \"comm.stop_bits\" \"1\"\r\n"), bytesOf("! U1 do \"comm.comm_apply\"\r\n")},
         {9600, DataBits::Eight, Parity::Odd, StopBits::One, FlowControl::DtrDsr}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Connected c(firmwareOptions(r.code), r.port);
        auto& v = c.view();
        // The lists the emulation leaves enabled are chosen; the others keep their values.
        for (auto [id, index] : {std::pair{C::kBaudRate, r.baud}, {C::kParity, r.parity}, {C::kStopBits, r.stopBits},
                                 {C::kDataBits, r.dataBits}, {C::kFlowControl, r.flow}})
            if (v.selection(id) != index) {
                // Only a list that differs from the row is touched. The Wi-Fi row equals the
                // starting selection in all five columns (3, 1, 0, 0, 0), so nothing is chosen in
                // its hidden lists.
                ASSERT_TRUE(v.choose(id, index)) << id;
            }
        ASSERT_TRUE(v.click(C::kSaveSerial));
        // No emulation query comes first: the form follows from the emulation known since the
        // connect.
        EXPECT_EQ(c.sent(), r.expected);
        EXPECT_EQ(c.printer().serialLine, r.applied);
        // The firmware counts what it could not accept, so zero means that the bytes were well
        // formed from the printer's side as well.
        EXPECT_EQ(c.rig.firmware->problemCount(), 0u);

        EXPECT_FALSE(c.link().isOpen());
        // As after "Close Port", "Start Wi-Fi Settings" too, whatever the port choice.
        for (int id : {C::kPort, C::kOpenPort, C::kExit, C::kStartWifi}) EXPECT_TRUE(v.isEnabled(id)) << id;
        // Everything that could only time out against the closed port goes off, as after
        // "Close Port": the Bluetooth, Advanced Options and font buttons too.
        for (int id : {C::kClosePort, C::kSaveSerial, C::kGetEmulation, C::kSetCpcl, C::kGetBluetooth, C::kPinCode,
                       C::kSavePowerSave, C::kSetGap, C::kEnableBle, C::kDisableNumeric, C::kEnableAuto,
                       C::kAdvancedOptions, C::kOpenFile})
            EXPECT_FALSE(v.isEnabled(id)) << id;
        EXPECT_FALSE(v.isVisible(C::kGroupFont));
        EXPECT_EQ(v.text(C::kEmulationText), "") << "the closed port's emulation is no printer's state";
        // The lists keep what was chosen, for the reconnect.
        EXPECT_EQ(v.selection(C::kBaudRate), r.baud);
        EXPECT_TRUE(c.rig.host.messages.empty());
        EXPECT_FALSE(c.rig.host.waitCursor);
    }
}

// The rig is deliberately left unconnected. The rule belongs to the lists alone, works before a
// port is open and sends nothing.
TEST(MainWindowSettings, SevenDataBitsWithoutParityAreRefusedAsTheyAreChosen)
{
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        MainWindowRig rig(firmwareOptions(PrinterCode::EscPos), lang);
        auto& v = rig.view;
        auto& messages = rig.host.messages;
        // Data bits "7" while parity is "NONE": back to "8".
        ASSERT_TRUE(v.choose(C::kDataBits, 0));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Data Bits=7, Parity=NONE is not supported");
        EXPECT_EQ(messages[0].title, "ERROR");
        EXPECT_EQ(v.text(C::kDataBits), "8");
        // With even parity 7 bits stand; then "NONE" is refused and parity becomes "ODD".
        ASSERT_TRUE(v.choose(C::kParity, 2));
        ASSERT_TRUE(v.choose(C::kDataBits, 0));
        // Still the one message from before: 7 data bits with even parity are accepted.
        EXPECT_EQ(messages.size(), 1u);
        ASSERT_TRUE(v.choose(C::kParity, 0));
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].title, "ERROR");
        // The list just changed is the one corrected, and it does not go back to its former
        // choice: parity was EVEN and becomes ODD, while the data bits keep their 7.
        EXPECT_EQ(v.text(C::kParity), "ODD");
        EXPECT_EQ(v.text(C::kDataBits), "7");
        EXPECT_TRUE(rig.links.serial.received().empty());
    }
}

// ---- Bluetooth ---------------------------------------------------------------------------

TEST(MainWindowSettings, GetBluetoothInformationShowsWhatTheModuleHolds)
{
    struct Row {
        const char* name; // as the module holds it
        bool discoverable;
        UiLanguage lang;
        const char* shown;
        // Whether the name edit and its Set button are enabled after the read.
        bool renamable;
    };
    // The module name "KELDA" is shown as unsupported and cannot be changed, whatever the
    // discoverable mode is. The whole name has to match: "KELDA-2" only begins with it and is
    // treated as an ordinary name.
    const Row rows[] = {
        {"PRINTER01", true, UiLanguage::English, "PRINTER01", true},
        {"KELDA", false, UiLanguage::English, "Unsupported !!!", false},
        {"KELDA", true, UiLanguage::Korean, "지원 안 됨", false},
        {"KELDA-2", false, UiLanguage::English, "KELDA-2", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto o = firmwareOptions(PrinterCode::Cpcl);
        // The module's values go into the options before the connect, so the firmware holds them
        // from the start and the click is what brings them into the window.
        o.settings.deviceName = r.name;
        o.settings.discoverable = r.discoverable;
        o.settings.btAddress = "00:11:22:33:44:55";
        Connected c(o, kCom1, r.lang);
        auto& v = c.view();
        EXPECT_FALSE(v.isEnabled(C::kSetBluetooth)); // until a read found a name
        ASSERT_TRUE(v.click(C::kGetBluetooth));
        // After the emulation query come three requests, the address (0E) first. Together they
        // bring the address, the discoverable mode and the name.
        EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, btFrame({0x0E}), btFrame({0x56}), btFrame({0x80})}));
        EXPECT_TRUE(c.rig.host.messages.empty());
        EXPECT_EQ(v.text(C::kBtAddress), "00:11:22:33:44:55");
        EXPECT_EQ(v.isChecked(C::kDiscoverOn), r.discoverable);
        EXPECT_EQ(v.isChecked(C::kDiscoverOff), !r.discoverable);
        EXPECT_EQ(c.rig.dlg.discoverable(), r.discoverable);
        // None of the requests asks for the PIN, so the window shows "?" in its place.
        EXPECT_EQ(v.text(C::kPinCode), "?");
        EXPECT_EQ(v.text(C::kDeviceName), r.shown);
        EXPECT_EQ(v.isEnabled(C::kDeviceName), r.renamable);
        EXPECT_EQ(v.isEnabled(C::kSetBluetooth), r.renamable);
        // The read itself fills in the PIN edit and the radios. That must not count as an edit by
        // the operator, so both Save buttons stay off.
        EXPECT_FALSE(v.isEnabled(C::kSavePin));
        EXPECT_FALSE(v.isEnabled(C::kSaveDiscoverable));
        EXPECT_FALSE(c.rig.host.waitCursor);
    }
}

TEST(MainWindowSettings, AModuleThatStopsAnsweringEndsTheReadWithinItsBound)
{
    // The printer answers the emulation query (and the address read in the second row),
    // then is gone.
    struct Row {
        // How many writes the printer still answers: 1 covers the emulation query, 2 the address
        // request as well.
        int writes;
        UiLanguage lang;
        const char* address;
        const char* message;
        const char* title;
    };
    const Row rows[] = {
        {1, UiLanguage::English, "", "The printer's Bluetooth module did not answer.", "Error"},
        {2, UiLanguage::Korean, "00:19:01:AB:CD:EF", "프린터의 블루투스 모듈이 응답하지 않습니다.", "에러"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.writes);
        Connected c(firmwareOptions(PrinterCode::EscPos), kUsb, r.lang);
        // Set after the connect, so the count begins with the writes of the click below.
        c.link().vanishAfterWrites(r.writes);
        // Measured on the virtual clock. The bound checked below allows 59 pauses of 50 ms between
        // 60 reads, which is 2950 ms, plus 100 ms and one quiet gap for what was answered before.
        const uint64_t start = c.rig.clock.nowMs();
        const int shown = c.rig.waitsShown, unshown = c.rig.waitsUnshown;
        ASSERT_TRUE(c.view().click(C::kGetBluetooth));
        EXPECT_GE(c.rig.waitsShown - shown, 59);
        // No wait ran without the wait cursor, so the operator sees the window as busy for the
        // whole time.
        EXPECT_EQ(c.rig.waitsUnshown, unshown);
        ASSERT_EQ(c.rig.host.messages.size(), 1u);
        EXPECT_EQ(c.rig.host.messages[0].text, r.message);
        EXPECT_EQ(c.rig.host.messages[0].title, r.title);
        // What arrived before the printer went stays on show: nothing in the first row, the
        // address in the second.
        EXPECT_EQ(c.view().text(C::kBtAddress), r.address);
        // The "?" is not set when the read ends before the mode has come. In the cut-name case of
        // the next test, where the mode did come, it is.
        EXPECT_EQ(c.view().text(C::kPinCode), "");
        // One reply wait of 60 reads 50 ms apart, after the emulation query's answer (and the
        // address with the quiet gap that ends it).
        EXPECT_LE(c.rig.clock.nowMs() - start, 100u + kTextReplyQuietGapMs + 59u * 50u);
        // Reading can be tried again at once, but setting a name stays off because no name was
        // found.
        EXPECT_TRUE(c.view().isEnabled(C::kGetBluetooth));
        EXPECT_FALSE(c.view().isEnabled(C::kSetBluetooth));
        EXPECT_FALSE(c.rig.host.waitCursor);
    }
}

TEST(MainWindowSettings, ABluetoothReplyWithoutItsFormIsNotShownAsAValue)
{
    // An address that is not six octets: nothing of it is shown, the operator is told.
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        auto o = firmwareOptions(PrinterCode::EscPos);
        // Three octets instead of six.
        o.settings.btAddress = "00:11:22";
        Connected c(o, kCom1, lang);
        ASSERT_TRUE(c.view().click(C::kGetBluetooth));
        ASSERT_EQ(c.rig.host.messages.size(), 1u);
        EXPECT_EQ(c.rig.host.messages[0].text, lang == UiLanguage::Korean
                                                   ? "프린터의 블루투스 모듈이 읽을 수 없는 응답을 보냈습니다."
                                                   : "The printer's Bluetooth module answered something that cannot be read.");
        EXPECT_EQ(c.view().text(C::kBtAddress), "");
        // The read ends at the bad address: the two requests that would follow are not sent.
        EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, btFrame({0x0E})}));
        EXPECT_FALSE(c.view().isEnabled(C::kSetBluetooth));
    }

    // A name that fills the 64-byte reply without its end was cut: the address and the mode,
    // which came whole, are shown; the name is not, and cannot be set from the window.
    auto o = firmwareOptions(PrinterCode::EscPos);
    o.settings.btAddress = "00:11:22:33:44:55";
    o.settings.discoverable = true;
    // Seventy characters are more than the 64-byte reply can hold, so its end is missing whatever
    // else the reply carries.
    o.settings.deviceName = std::string(70, 'N');
    Connected c(o, kCom1);
    ASSERT_TRUE(c.view().click(C::kGetBluetooth));
    ASSERT_EQ(c.rig.host.messages.size(), 1u);
    EXPECT_EQ(c.rig.host.messages[0].text, "The printer's Bluetooth module answered something that cannot be read.");
    EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, btFrame({0x0E}), btFrame({0x56}), btFrame({0x80})}));
    EXPECT_EQ(c.view().text(C::kBtAddress), "00:11:22:33:44:55");
    EXPECT_TRUE(c.view().isChecked(C::kDiscoverOn));
    EXPECT_FALSE(c.view().isChecked(C::kDiscoverOff));
    EXPECT_EQ(c.view().text(C::kPinCode), "?");
    EXPECT_EQ(c.view().text(C::kDeviceName), "");
    EXPECT_FALSE(c.view().isEnabled(C::kSetBluetooth));
}

// The Save button goes on when text is typed, off after a successful send or when the edit is
// emptied, and keeps its state when a PIN is refused. The trace capture spans both languages and
// is searched once at the end.
TEST(MainWindowSettings, PinRules)
{
    // Every trace line and frame dump of the PIN's way out, the printer's side included.
    test::TraceCapture traces(trace::Level::Frames);
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        SCOPED_TRACE(lang == UiLanguage::Korean ? "Korean" : "English");
        Connected c(firmwareOptions(PrinterCode::Zpl), kWifi, lang);
        auto& v = c.view();
        // Right after connecting the button sends the empty PIN.
        ASSERT_TRUE(v.isEnabled(C::kSavePin));
        ASSERT_TRUE(v.click(C::kSavePin));
        // An empty PIN is a frame with the code alone, so its length byte is 1.
        EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, btFrame({0x90})}));
        EXPECT_EQ(c.printer().pin, "");
        EXPECT_FALSE(v.isEnabled(C::kSavePin));

        // Nine characters are refused, nothing is sent and the button stays.
        c.link().clearReceived();
        ASSERT_TRUE(v.type(C::kPinCode, "123456789"));
        EXPECT_TRUE(v.isEnabled(C::kSavePin));
        ASSERT_TRUE(v.click(C::kSavePin));
        ASSERT_EQ(c.rig.host.messages.size(), 1u);
        EXPECT_EQ(c.rig.host.messages[0].text, lang == UiLanguage::Korean
                                                   ? "블루투스 장치 이름이 최대 8문자 입니다. !!!"
                                                   : "Bluetooth device name is up to 8 characters. !!!");
        EXPECT_EQ(c.rig.host.messages[0].title, lang == UiLanguage::Korean ? "에러" : "Error");
        // The length is checked before anything else, so not even the emulation query has gone
        // out.
        EXPECT_TRUE(c.sent().empty());
        EXPECT_TRUE(v.isEnabled(C::kSavePin));

        // The module counts bytes: five e-acute are ten, and the message says so under it.
        ASSERT_TRUE(v.type(C::kPinCode, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
        ASSERT_TRUE(v.click(C::kSavePin));
        ASSERT_EQ(c.rig.host.messages.size(), 2u);
        EXPECT_EQ(c.rig.host.messages[1].text, c.rig.host.messages[0].text);
        // The main text is the same as for nine characters. Only the detail explains why five
        // characters are too many, so it is searched for the word that names the unit.
        EXPECT_NE(c.rig.host.messages[1].detail.find(lang == UiLanguage::Korean ? "바이트" : "bytes"), std::string::npos)
            << c.rig.host.messages[1].detail;
        EXPECT_TRUE(c.sent().empty());

        // Eight go out after the emulation query.
        ASSERT_TRUE(v.type(C::kPinCode, "12345678"));
        ASSERT_TRUE(v.click(C::kSavePin));
        // The length byte is 9 here: the code 90 and the eight digits.
        EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, btFrame(cat({Bytes{0x90}, bytesOf("12345678")}))}));
        EXPECT_EQ(c.printer().pin, "12345678");
        EXPECT_FALSE(v.isEnabled(C::kSavePin));

        // An emptied edit cannot be saved.
        ASSERT_TRUE(v.type(C::kPinCode, "1"));
        EXPECT_TRUE(v.isEnabled(C::kSavePin));
        ASSERT_TRUE(v.type(C::kPinCode, ""));
        EXPECT_FALSE(v.isEnabled(C::kSavePin));
    }
    // Shows that the capture really saw the PIN being sent; with no lines captured the loop below
    // would pass without checking anything.
    EXPECT_TRUE(traces.saw("bluetooth: PIN sent (8 bytes)"));
    // The PIN is looked for in both forms a trace could give it, as plain text and as the hex
    // bytes 31 to 38 of a frame dump. Only its length may appear.
    for (const std::string& line : traces.lines) {
        EXPECT_EQ(line.find("12345678"), std::string::npos) << line;
        EXPECT_EQ(line.find("31 32 33 34 35 36 37 38"), std::string::npos) << line;
    }
}

TEST(MainWindowSettings, DiscoverableRadiosEnableTheSaveOnlyOnAChange)
{
    Connected c(firmwareOptions(PrinterCode::EscPos));
    auto& v = c.view();
    // The flag starts at 0: saving right away switches discoverable mode off.
    ASSERT_TRUE(v.click(C::kSaveDiscoverable));
    // Code 06 switches discoverable mode off and 05, further down, switches it on.
    EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, btFrame({0x06})}));
    EXPECT_FALSE(c.printer().discoverable);
    EXPECT_FALSE(v.isEnabled(C::kSaveDiscoverable));
    ASSERT_TRUE(v.click(C::kDiscoverOff)); // already in force
    EXPECT_FALSE(v.isEnabled(C::kSaveDiscoverable));
    ASSERT_TRUE(v.click(C::kDiscoverOn));
    // Save is enabled because the choice now differs from the mode last saved, and not merely
    // because a radio was pressed.
    EXPECT_TRUE(v.isEnabled(C::kSaveDiscoverable));
    // The dialog's flag follows the radio at once, before the new mode has been saved to the
    // printer.
    EXPECT_TRUE(c.rig.dlg.discoverable());
    EXPECT_FALSE(v.isChecked(C::kDiscoverOff));

    c.link().clearReceived();
    ASSERT_TRUE(v.click(C::kSaveDiscoverable));
    EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, btFrame({0x05})}));
    EXPECT_TRUE(c.printer().discoverable);
    ASSERT_TRUE(v.click(C::kDiscoverOn)); // pressed twice: nothing the second time
    EXPECT_FALSE(v.isEnabled(C::kSaveDiscoverable));
}

TEST(MainWindowSettings, DeviceNameIsSetAndReadBack)
{
    Connected c(firmwareOptions(PrinterCode::Cpcl), kUsb);
    auto& v = c.view();
    // The Set button stays off until a read has found a name, so the read has to come first; its
    // requests are then cleared from the record.
    ASSERT_TRUE(v.click(C::kGetBluetooth));
    c.link().clearReceived();

    ASSERT_TRUE(v.type(C::kDeviceName, "ABCDEFGHIJKLMNOPQRS")); // 19: the edit keeps 18
    EXPECT_EQ(v.text(C::kDeviceName), "ABCDEFGHIJKLMNOPQR");
    ASSERT_TRUE(v.click(C::kSetBluetooth));
    // Code 81 and eighteen characters make a length byte of 19 (0x13).
    EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, btFrame(cat({Bytes{0x81}, bytesOf("ABCDEFGHIJKLMNOPQR")}))}));
    // Set goes off once the name is stored, and the read below turns it on again.
    EXPECT_FALSE(v.isEnabled(C::kSetBluetooth));
    EXPECT_EQ(c.printer().deviceName, "ABCDEFGHIJKLMNOPQR");

    // A read shows the new name; its quotes are gone.
    ASSERT_TRUE(v.click(C::kGetBluetooth));
    EXPECT_EQ(v.text(C::kDeviceName), "ABCDEFGHIJKLMNOPQR");
    EXPECT_TRUE(v.isEnabled(C::kSetBluetooth));
}

TEST(MainWindowSettings, ANameOverEighteenBytesIsRefused)
{
    // The module's limit is in bytes and the name goes out as UTF-8: seven Hangul syllables
    // are 21 bytes and refused, with the message's note that the limit counts bytes; six are
    // 18 and go out.
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        Connected c(firmwareOptions(PrinterCode::Cpcl), kCom1, lang);
        auto& v = c.view();
        ASSERT_TRUE(v.click(C::kGetBluetooth));
        c.link().clearReceived();
        v.setText(C::kDeviceName, "가나다라마바사");
        ASSERT_TRUE(v.click(C::kSetBluetooth));
        ASSERT_EQ(c.rig.host.messages.size(), 1u);
        EXPECT_EQ(c.rig.host.messages[0].text, lang == UiLanguage::Korean
                                                   ? "블루투스 장치 이름이 최대 18문자 입니다. !!!"
                                                   : "Bluetooth device name is up to 18 characters. !!!");
        EXPECT_EQ(c.rig.host.messages[0].detail, std::string(kBtLimitInBytes.in(lang)));
        // As with the PIN, the length is checked before the emulation query, so a refused name
        // causes no traffic at all.
        EXPECT_TRUE(c.sent().empty());
        // The button stays on after the refusal, so the shorter name below can be sent without
        // another read.
        EXPECT_TRUE(v.isEnabled(C::kSetBluetooth));
        EXPECT_EQ(c.printer().deviceName, "RX-PRINTER");

        v.setText(C::kDeviceName, "가나다라마바");
        ASSERT_TRUE(v.click(C::kSetBluetooth));
        EXPECT_EQ(c.printer().deviceName, "가나다라마바");
    }
}

TEST(MainWindowSettings, TogglesSendTheirCommandAndSwapTheirButtons)
{
    // The common start of both Bluetooth LE commands; the byte added in the rows, 01 or 00,
    // switches it on or off.
    const Bytes ble = {0x1B, '#', 'v', 'i', 'n', 't', 'a', 0x02, 'B'};
    struct Row {
        int button;
        int partner;
        std::vector<Bytes> expected; // the emulation query comes first for auto connection only
    };
    // The order of the rows matters because they share one connection: each enable comes just
    // before its disable, which leaves the partner button ready to be pressed. Each pair ends in
    // the off state.
    const Row rows[] = {
        {C::kEnableAuto, C::kDisableAuto, {kEc, btFrame({0x0C, 0x01})}},
        {C::kDisableAuto, C::kEnableAuto, {kEc, btFrame({0x0C, 0x00})}},
        {C::kEnableBle, C::kDisableBle, {cat({ble, Bytes{0x01}})}},
        {C::kDisableBle, C::kEnableBle, {cat({ble, Bytes{0x00}})}},
        {C::kEnableNumeric, C::kDisableNumeric, {btFrame({0x9A, 'Y'})}},
        {C::kDisableNumeric, C::kEnableNumeric, {btFrame({0x9A, 'N'})}},
    };
    Connected c(firmwareOptions(PrinterCode::EscPos), kWifi);
    auto& v = c.view();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        c.link().clearReceived();
        const int cursorChanges = c.rig.host.waitCursorChanges;
        ASSERT_TRUE(v.click(r.button));
        EXPECT_EQ(c.sent(), r.expected);
        EXPECT_FALSE(v.isEnabled(r.button));
        EXPECT_TRUE(v.isEnabled(r.partner));
        // The cursor is off again by the time the click returns, so the count of changes is what
        // shows that it was on in between.
        EXPECT_GT(c.rig.host.waitCursorChanges, cursorChanges);
        EXPECT_FALSE(c.rig.host.waitCursor);
    }
    // The state after the last row of each pair. Bluetooth LE is then switched on once more to
    // show that the firmware really follows the command and was not simply off all along.
    EXPECT_FALSE(c.printer().iosAutoConnection);
    EXPECT_FALSE(c.printer().ble);
    EXPECT_FALSE(c.printer().numericComparison);
    ASSERT_TRUE(v.click(C::kEnableBle));
    EXPECT_TRUE(c.printer().ble);
    EXPECT_EQ(c.rig.firmware->problemCount(), 0u);
}

TEST(MainWindowSettings, AFailedEmulationQuerySendsNothingElse)
{
    struct Row {
        const char* name;
        int button;
        bool garbage; // else silent
        UiLanguage lang;
        const char* message;
    };
    // Silent and garbage printers lead to different messages. The rows spread both faults and both
    // languages over the handlers that query the emulation before they send.
    const Row rows[] = {
        {"get Bluetooth", C::kGetBluetooth, false, UiLanguage::English, "No Response in printer"},
        {"PIN", C::kSavePin, true, UiLanguage::English, "Failed to read emulation"},
        {"discoverable", C::kSaveDiscoverable, false, UiLanguage::Korean, "프린터 응답이 없습니다. !!!"},
        {"auto connection", C::kEnableAuto, true, UiLanguage::Korean, "Emulation 읽기 실패 !!!"},
        {"power save", C::kSavePowerSave, false, UiLanguage::English, "No Response in printer"},
        {"gap", C::kSetGap, true, UiLanguage::English, "Failed to read emulation"},
        {"black mark", C::kSetBlackMark, false, UiLanguage::English, "No Response in printer"},
        {"continuous", C::kSetContinuous, true, UiLanguage::English, "Failed to read emulation"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // This model offers continuous media, which the last row needs; RX-B2, used further down,
        // does not.
        Connected c(firmwareOptions(PrinterCode::Cpcl, "RX-E5"), kCom1, r.lang);
        auto o = firmwareOptions(PrinterCode::Cpcl);
        (r.garbage ? o.garbage : o.silent) = true;
        // The faulty firmware is put in after the connect, because connecting needs a printer that
        // answers properly.
        c.rig.replaceFirmware(o);
        // Some of these buttons may be off or on at this point. What counts is that a failed query
        // leaves the button as it was, so the setting is not shown as made.
        const bool wasEnabled = c.view().isEnabled(r.button);
        // Taken before the click to count only its own waits. Garbage ends the wait with the first
        // answer, so one wait is enough there, while a silent printer must be polled to the end.
        const int shown = c.rig.waitsShown, unshown = c.rig.waitsUnshown;
        ASSERT_TRUE(c.view().click(r.button));
        // The whole wait for the answer under the wait cursor (at least 2 s of polls when silent).
        EXPECT_GE(c.rig.waitsShown - shown, r.garbage ? 1 : 200);
        EXPECT_EQ(c.rig.waitsUnshown, unshown);
        // Only the query went out; the setting command depends on its answer and is held back.
        EXPECT_EQ(c.sent(), std::vector<Bytes>{kEc});
        ASSERT_EQ(c.rig.host.messages.size(), 1u);
        EXPECT_EQ(c.rig.host.messages[0].text, r.message);
        EXPECT_EQ(c.view().isEnabled(r.button), wasEnabled);
        EXPECT_TRUE(c.link().isOpen());
        EXPECT_FALSE(c.rig.host.waitCursor);
    }
}

// ---- Power save, code page, density ------------------------------------------------------

TEST(MainWindowSettings, MinutesEditFollowsThePowerSaveMode)
{
    Connected c(firmwareOptions(PrinterCode::EscPos));
    auto& v = c.view();
    EXPECT_EQ(v.text(C::kMinutes), "?");
    EXPECT_FALSE(v.isEnabled(C::kMinutes));
    // Mode 0 lies between the other two, so the edit has to change its state at each step.
    for (auto [mode, enabled] : {std::pair{1, true}, {0, false}, {2, true}}) {
        ASSERT_TRUE(v.choose(C::kPowerSaveMode, mode));
        EXPECT_EQ(v.isEnabled(C::kMinutes), enabled) << mode;
    }
    // Choosing a mode changes only the window; the printer hears of it when the setting is saved.
    EXPECT_TRUE(c.sent().empty());
}

TEST(MainWindowSettings, PowerSaveIsConfirmedAndClosesThePort)
{
    struct Row {
        int mode;
        const char* minutes; // typed; nullptr leaves the "?" of the connect
        UiLanguage lang;
        Bytes expected;
        const char* message;
        const char* title;
    };
    // The fourth byte is the mode and the fifth the minutes: "15" goes out as 0F and "30" as 1E.
    // With mode 0 the edit still holds "?", and the minutes go out as 0.
    const Row rows[] = {
        {1, "15", UiLanguage::English, {0x1D, 'S', 'P', 0x01, 0x0F}, "The printer power will be off after 15 minute.",
         "Power Save Mode Setting Information"},
        {2, "30", UiLanguage::Korean, {0x1D, 'S', 'P', 0x02, 0x1E}, "30분 후에 프린터가 자동으로 파워 절약 모드가 됩니다.",
         "파워 저장 모드 설정 정보"},
        {0, nullptr, UiLanguage::English, {0x1D, 'S', 'P', 0x00, 0x00}, "Printer does not support the power save mode.",
         "Power Save Mode Setting Information"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        Connected c(firmwareOptions(PrinterCode::Cpcl), kUsb, r.lang);
        auto& v = c.view();
        // After the connect the list already stands at mode 0, so that row chooses nothing.
        if (r.mode != 0) {
            ASSERT_TRUE(v.choose(C::kPowerSaveMode, r.mode));
        }
        if (r.minutes) {
            ASSERT_TRUE(v.type(C::kMinutes, r.minutes));
        }
        // Queued for the confirmation box that the click opens; the click does not return before
        // the box is closed.
        pressOkOfNextWindow(c.rig.host);
        ASSERT_TRUE(v.click(C::kSavePowerSave));
        EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, r.expected}));
        EXPECT_EQ(static_cast<int>(c.printer().powerSave), r.mode);
        // Byte 4, counted from 0, holds the minutes.
        EXPECT_EQ(c.printer().powerSaveMinutes, r.expected[4]);

        // 144 is the dialog id of the confirmation box, whose text is read through CInformationDlg
        // below.
        ASSERT_EQ(c.rig.host.windows.back().dialogId, 144);
        EXPECT_EQ(c.lastWindow().text(CInformationDlg::kMessage), r.message);
        EXPECT_EQ(c.lastWindow().caption(), r.title);
        // Closed afterwards, as "Close Port" leaves the window.
        EXPECT_FALSE(c.link().isOpen());
        EXPECT_TRUE(v.isEnabled(C::kOpenPort));
        for (int id : {C::kClosePort, C::kSavePowerSave, C::kPowerSaveMode, C::kMinutes})
            EXPECT_FALSE(v.isEnabled(id)) << id;
    }
}

TEST(MainWindowSettings, CodePageIsSentWithoutAQueryAndConfirmed)
{
    struct Row {
        PrinterCode code;
        int index;
        uint8_t sent;
        UiLanguage lang;
        const char* message;
    };
    // List position and code page number are not the same in each emulation. In the ESC/POS rows
    // they agree (2 and 2, 28 and 28), while in the EPL rows the number sent is one higher (1
    // gives 2, 19 gives 20).
    const Row rows[] = {
        {PrinterCode::EscPos, 2, 2, UiLanguage::English, "Code Page changed to CP_850."},
        {PrinterCode::Epl, 1, 2, UiLanguage::English, "Code Page changed to CP_850."},
        {PrinterCode::EscPos, 28, 28, UiLanguage::Korean, "코드 페이지가 ISO_8859_1로 변경되었습니다."},
        {PrinterCode::Epl, 19, 20, UiLanguage::English, "Code Page changed to CP_1255."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        Connected c(firmwareOptions(r.code), kCom1, r.lang);
        ASSERT_TRUE(c.view().choose(C::kCodePage, r.index));
        pressOkOfNextWindow(c.rig.host);
        const uint64_t start = c.rig.clock.nowMs();
        ASSERT_TRUE(c.view().click(C::kSaveCodePage));
        EXPECT_EQ(c.sent(), (std::vector<Bytes>{{0x1C, 'E', 'P', r.sent}}));
        EXPECT_EQ(c.printer().codePage, r.sent);
        // The handler lets at least 100 ms of virtual time pass before it returns.
        EXPECT_GE(c.rig.clock.nowMs() - start, 100u);
        EXPECT_EQ(c.lastWindow().text(CInformationDlg::kMessage), r.message);
        // The port stays open after this setting, unlike after the serial line and power save
        // settings.
        EXPECT_TRUE(c.link().isOpen());
        EXPECT_EQ(c.rig.firmware->problemCount(), 0u);
    }
}

TEST(MainWindowSettings, PrintCodePageSendsTheCentringAndTheTable)
{
    Connected c(firmwareOptions(PrinterCode::EscPos), kWifi);
    ASSERT_TRUE(c.view().click(C::kPrintCodePage));
    // Two separate sends, the centring first so that it already applies when the table arrives.
    ASSERT_EQ(c.sent().size(), 2u);
    EXPECT_EQ(c.sent()[0], (Bytes{0x1B, 'a', 0x01}));
    const Bytes& table = c.sent()[1];
    // The size agrees with 4 bytes of line ends in front and eight rows of 22: a space, 16 codes,
    // a space and two line ends. That is 4 + 8 * 22 = 180.
    ASSERT_EQ(table.size(), 180u);
    // The first 21 bytes cover the line ends, the space and the whole first row of codes, 80 to
    // 8F.
    EXPECT_EQ(toHex(ByteView(table).first(21), " "), "0D 0A 0D 0A 20 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F");
    EXPECT_EQ(toHex(ByteView(table).last(8), " "), "FD FE FF 20 0D 0A 0D 0A");
    EXPECT_EQ(c.printer().codePageTablesPrinted, 1u);
    // The centring is still in force afterwards; nothing sent here sets it back.
    EXPECT_EQ(c.printer().justification, 1);
    for (const auto& w : c.rig.host.windows) EXPECT_NE(w.dialogId, 144); // nothing to confirm
}

TEST(MainWindowSettings, DensityIsSentAndConfirmed)
{
    struct Row {
        int index;
        uint8_t level;
        UiLanguage lang;
        const char* message;
    };
    // The level sent is one above the list position, while the label shown is one below it:
    // position 4 is sent as 5 and called [+3], position 0 is sent as 1 and called [-1].
    const Row rows[] = {
        {4, 5, UiLanguage::English, "Printer Density changed to DENSITY [+3]."},
        {0, 1, UiLanguage::Korean, "프린터의 인쇄 농도가 DENSITY [-1]로 변경되었습니다."},
    };
    for (const Row& r : rows) {
        Connected c(firmwareOptions(PrinterCode::EscPos), kCom1, r.lang);
        ASSERT_TRUE(c.view().choose(C::kDensity, r.index));
        pressOkOfNextWindow(c.rig.host);
        ASSERT_TRUE(c.view().click(C::kSaveDensity));
        // The level follows the command's letters as a raw byte, not as a digit. No emulation
        // query comes first.
        EXPECT_EQ(c.sent(), (std::vector<Bytes>{{0x1C, '#', '#', 'D', 'E', 'N', 'S', 'I', 'T', 'Y', r.level}}));
        EXPECT_EQ(c.printer().densityLevel, r.level);
        EXPECT_EQ(c.lastWindow().text(CInformationDlg::kMessage), r.message);
        EXPECT_TRUE(c.link().isOpen());
    }
}

// ---- Media -------------------------------------------------------------------------------

TEST(MainWindowSettings, MediaButtonsSendTheEmulationsFormAndToggle)
{
    struct Row {
        const char* name;
        PrinterCode code;
        int button;
        // Position in the sensor list: 0 is lower, 1 is upper.
        int sensor;
        Bytes command;
        MediaMode mode;
        SensorPosition position;
        // Control ids expected to be off, and below them on, once the click is done.
        std::vector<int> disabled;
        std::vector<int> enabled;
    };
    // Shared by the gap rows. The sensor position can be chosen in gap and continuous mode but is
    // locked in black mark mode, so it has to be chosen before "black mark" is pressed.
    const std::vector<int> afterGap = {C::kSetBlackMark, C::kSetContinuous, C::kSensorPosition};
    const Row rows[] = {
        {"CPCL gap", PrinterCode::Cpcl, C::kSetGap, 0, bytesOf("! U1 setvar \"media.sense_mode\" \"gap\"\r\n"),
         MediaMode::Gap, SensorPosition::Lower, {C::kSetGap}, afterGap},
        {"CPCL black mark upper", PrinterCode::Cpcl, C::kSetBlackMark, 1,
         bytesOf("! U1 setvar \"media.sense_mode\" \"bar\"\r\n! U1 setvar \"media.BM_sense_pos\" \"upper\"\r\n"),
         MediaMode::BlackMark, SensorPosition::Upper, {C::kSetBlackMark, C::kSensorPosition},
         {C::kSetGap, C::kSetContinuous}},
        {"CPCL continuous", PrinterCode::Cpcl, C::kSetContinuous, 0,
         bytesOf("! U1 setvar \"media.type\" \"journal\"\r\n"), MediaMode::Continuous, SensorPosition::Lower,
         {C::kSetContinuous}, {C::kSetGap, C::kSetBlackMark, C::kSensorPosition}},
        {"ZPL black mark lower", PrinterCode::Zpl, C::kSetBlackMark, 0, {0x1C, 'L'}, MediaMode::BlackMark,
         SensorPosition::Lower, {C::kSetBlackMark, C::kSensorPosition}, {C::kSetGap, C::kSetContinuous}},
        {"ZPL continuous", PrinterCode::Zpl, C::kSetContinuous, 0, bytesOf("^MNZ"), MediaMode::Continuous,
         SensorPosition::Lower, {C::kSetContinuous}, {C::kSetGap, C::kSetBlackMark, C::kSensorPosition}},
        {"EPL gap", PrinterCode::Epl, C::kSetGap, 0, {0x1C, 'G'}, MediaMode::Gap, SensorPosition::Lower, {C::kSetGap},
         afterGap},
        {"EPL continuous", PrinterCode::Epl, C::kSetContinuous, 0, {0x1C, 'J'}, MediaMode::Continuous,
         SensorPosition::Lower, {C::kSetContinuous}, {C::kSetGap, C::kSetBlackMark, C::kSensorPosition}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto o = firmwareOptions(r.code, "RX-E5");
        o.settings.media = MediaMode::Gap;
        o.settings.sensor = SensorPosition::Lower;
        // A gap row starts from continuous media and the others start from gap, so each click asks
        // for a real change and the printer's new state proves that the command arrived.
        if (r.mode == MediaMode::Gap) o.settings.media = MediaMode::Continuous;
        Connected c(o, kUsb);
        if (r.sensor) {
            ASSERT_TRUE(c.view().choose(C::kSensorPosition, r.sensor));
        }
        ASSERT_TRUE(c.view().click(r.button));
        // One send after the query, even where the CPCL command has two lines: mode and sensor
        // position travel together.
        EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, r.command}));
        EXPECT_EQ(c.printer().media, r.mode);
        // Gap and continuous commands say nothing about the sensor, so the position set before the
        // connect has to survive them.
        EXPECT_EQ(c.printer().sensor, r.position);
        for (int id : r.disabled) EXPECT_FALSE(c.view().isEnabled(id)) << id;
        for (int id : r.enabled) EXPECT_TRUE(c.view().isEnabled(id)) << id;
        EXPECT_EQ(c.rig.firmware->problemCount(), 0u);
    }
}

TEST(MainWindowSettings, APrinterNowInEscPosGetsNoMediaCommandButTheButtonsStillMove)
{
    // Connected to a CPCL printer that another program has since switched to ESC/POS.
    Connected c(firmwareOptions(PrinterCode::Cpcl, "RX-E5"));
    // The command goes straight into the firmware on another transport. It does not show in the
    // serial link's record, and the window learns of the change only from its next query.
    c.rig.firmware->receive(Bytes{0x1C, 'E', 'S', 0x01}, sim::Transport::Tcp);
    ASSERT_TRUE(c.view().click(C::kSetGap));
    EXPECT_EQ(c.sent(), std::vector<Bytes>{kEc});
    // The answer to the query replaces the emulation remembered from the connect.
    EXPECT_EQ(c.rig.dlg.emulation(), EmulationKind::EscPos);
    // The buttons move as if gap had been set, although no command went out and no message tells
    // the operator.
    EXPECT_FALSE(c.view().isEnabled(C::kSetGap));
    EXPECT_TRUE(c.view().isEnabled(C::kSetContinuous));
    EXPECT_TRUE(c.rig.host.messages.empty());
}

TEST(MainWindowSettings, AModelWithoutContinuousMediaNeverOffersItAgain)
{
    Connected c(firmwareOptions(PrinterCode::Zpl, "RX-B2"));
    auto& v = c.view();
    // Off from the connect on, which is the state that the two clicks below must not change.
    ASSERT_FALSE(v.isEnabled(C::kSetContinuous));
    // On RX-E5 both black mark and gap turn the continuous button on, so this goes through the two
    // handlers that could bring it back.
    ASSERT_TRUE(v.click(C::kSetBlackMark));
    ASSERT_TRUE(v.click(C::kSetGap));
    EXPECT_FALSE(v.isEnabled(C::kSetContinuous));
    // Gap turns the sensor position on for RX-E5, but for this model it stays off.
    EXPECT_FALSE(v.isEnabled(C::kSensorPosition));
    EXPECT_TRUE(v.isEnabled(C::kSetBlackMark));
    // The emulation is asked for again at each click and not remembered between them.
    EXPECT_EQ(c.sent(), (std::vector<Bytes>{kEc, {0x1C, 'L'}, kEc, {0x1C, 'G'}}));
}

// ---- Advanced options --------------------------------------------------------------------

TEST(MainWindowSettings, AdvancedOptionsWorkOnTheOpenLink)
{
    auto o = firmwareOptions(PrinterCode::Zpl);
    o.settings.block = {1, 0, 1, 0x84, 0, 0, 0, 0, 0x81, 'N', 0, 0};
    Connected c(o, kWifi);
    std::string leftMargin;
    // Queued before the click that opens the window and run while that click is still in progress.
    // The text is copied out through the reference before Exit, so it can be checked after the
    // window has gone.
    c.rig.host.modalDrivers.push_back([&](Dialog&, MemoryDialogView& v) {
        v.click(CAdvancedOptionsDlg::kGetInformation);
        leftMargin = v.text(CAdvancedOptionsDlg::kLeftMargin);
        v.click(CAdvancedOptionsDlg::kExit);
    });
    ASSERT_TRUE(c.view().click(C::kAdvancedOptions));
    ASSERT_EQ(c.rig.host.windows.back().dialogId, 172);
    // Leaving by Exit ends the window with IDOK.
    EXPECT_EQ(c.rig.host.windows.back().result, IDOK);
    EXPECT_EQ(leftMargin, "-5");
    // A single request, without an emulation query: the window reads its block over the link that
    // is already open.
    EXPECT_EQ(c.sent(), (std::vector<Bytes>{{0x1B, '#', 'v', 'i', 'n', 't', 'a', 0x02, 'R', 0x00}}));
    // The window neither opened nor closed the link.
    EXPECT_TRUE(c.link().isOpen());
    // Open now could also mean closed and opened again; the count of closes rules that out.
    EXPECT_EQ(c.link().closes(), 0);
}

} // namespace
} // namespace mst::ui
