// "Get Wi-Fi Information" and "Save Wi-Fi Information" end to end against the in-process
// module model, for element modules and for each kind of record module: what the window shows
// after each, what the module ends up holding, every step's message where the module goes
// silent or refuses, and that the module model finds nothing to complain about.
#include <gtest/gtest.h>

#include "core/bytes.h"
#include "support/trace_capture.h"
#include "wifi_window_rig.h"

namespace mst::ui {
namespace {

using testing::WifiWindowRig;
using testing::frameText;
using testing::moduleOptions;
using sim::WifiModuleKind;
using wifi::WifiSettings;
namespace field = wifi::field;
using W = CWiFiSettings;
using Items = std::vector<std::string>;

// Lays the text at the start of a zero-filled field, the way the elements hold their strings:
// area("tail", 32) is four letters and 28 zero bytes. The copy has no bounds check of its own, so
// the text must not be longer than size.
Bytes area(std::string_view text, std::size_t size)
{
    Bytes b(size, 0);
    std::copy(text.begin(), text.end(), b.begin());
    return b;
}

// Dereferences the result of fromHex without looking at it, so it is meant for literals known to
// be well-formed hex.
Bytes hex(std::string_view text) { return *fromHex(text); }

// The data of an element as the model stores it.
Bytes element(const sim::WifiModuleModel& m, uint8_t type, uint8_t index) { return m.element(type, index).value_or(Bytes{}); }

// Frame texts of the element commands written ("r 03 00", "w 09 01", "f"), without the data.
std::vector<std::string> commands(const testing::ModuleLink& link)
{
    // rfind(x, 0) can match at position 0 alone, so it is a "begins with" test. The "f" and "u"
    // frames shrink to their letter, which keeps what follows it out of the expected lists. The
    // others are cut to seven characters, exactly the length of "r 03 00"; a shorter frame such as
    // "c 0\r" stays whole, carriage return included.
    std::vector<std::string> out;
    for (const std::string& t : link.frameTexts()) {
        if (t.rfind("f ", 0) == 0) out.emplace_back("f");
        else if (t.rfind("u ", 0) == 0) out.emplace_back("u");
        else out.push_back(t.substr(0, std::min<std::size_t>(t.size(), 7)));
    }
    return out;
}

// Takes the answer away from (or replaces it for) the module frame whose text begins with `prefix`.
testing::ModuleLink::Tamper answerTo(std::string prefix, std::optional<std::string> replacement)
{
    // The lambda holds its own copies of prefix and replacement because it is stored in the link
    // and runs long after this function has returned. Without a replacement the answer list stays
    // empty, which the window meets as silence; with one, that text is the single answer. Frames
    // that begin differently keep the model's own answers.
    return [prefix, replacement](ByteView written, std::vector<Bytes>& answers) {
        if (frameText(written).rfind(prefix, 0) != 0) return;
        answers.clear();
        if (replacement) answers.push_back(bytesOf(*replacement));
    };
}

// ---- Element modules: reading
//
// Element modules are read and written over COM1 here. The module model ends every element
// answer with "\r\n\r\nOK\r\n", which has a CR LF inside: over USB, a 64-byte read that
// happens to end there ends the collection of a longer answer (the SSID's, 132 bytes) early.
constexpr int kCom1 = 0;

// The plain read on a module with its default settings. The frame list pins both the set of
// elements asked for and their order, and the checks after it follow those values into the
// controls.
TEST(ElementRead, ShowsEveryElementAndEndsWithTheNotice)
{
    WifiWindowRig rig;
    ASSERT_TRUE(rig.open(kCom1));
    // Drops the frames that opening the port wrote, so that the comparison below sees the read
    // alone.
    rig.link().written.clear();
    ASSERT_TRUE(rig.view.click(W::kGetInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    // There is no "r 09 15" here: that step belongs to a WPA key that fills element 9/4, which the
    // tests that want it set up first. The last entry keeps its carriage return because it is
    // shorter than the seven characters commands() cuts to.
    EXPECT_EQ(commands(rig.link()), (std::vector<std::string>{"r 03 00", "r 03 01", "r 03 02", "r 03 03", "r 09 01",
                                                               "r 09 00", "r 09 02", "r 09 03", "r 09 04", "r 20 00",
                                                               "r 09 05", "r 05 00", "c 0\r"}));
    const MemoryDialogView& v = rig.view;
    EXPECT_EQ(v.ipv4(W::kIp), (Ipv4{192, 168, 0, 50}));
    EXPECT_EQ(v.ipv4(W::kNetmask), (Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(v.ipv4(W::kGateway), (Ipv4{192, 168, 0, 1}));
    EXPECT_EQ(v.ipv4(W::kDns), (Ipv4{192, 168, 0, 1}));
    EXPECT_EQ(v.text(W::kSsid), "MST-SIM");
    EXPECT_EQ(v.items(W::kMode), (Items{"adhoc", "infrastructure"}));
    EXPECT_EQ(v.text(W::kMode), "infrastructure");
    EXPECT_EQ(v.text(W::kChannel), "6");
    EXPECT_EQ(v.text(W::kAuthentication), "Open System");
    EXPECT_EQ(v.items(W::kEncryption), (Items{"None", "WEP64", "WEP128", "WPA", "802.1x"}));
    EXPECT_EQ(v.text(W::kEncryption), "None");
    EXPECT_EQ(v.items(W::kWpaAuth), (Items{"None Use", "WPA-PSK", "WPA2-PSK"}));
    EXPECT_EQ(v.items(W::kWpaEnc), (Items{"None Use", "TKIP", "AES"})); // level 2: no TKIP+AES
    EXPECT_EQ(v.items(W::kKeyFormat3), (Items{"HEX", "ASCII"}));
    EXPECT_EQ(v.text(W::kTcpPort), "9100");
    EXPECT_EQ(v.text(W::kMac), "02:00:00:4d:53:54");
    EXPECT_FALSE(v.isChecked(W::kDhcp));
    EXPECT_EQ(v.progress(W::kProgress), 100);

    // The first list names the controls to look at and the set names those expected to be enabled,
    // so each id missing from the set is checked to be disabled. Here these are Get, Reset and,
    // with encryption None, the WEP key and WPA controls.
    EXPECT_EQ(rig.enabledAmong({W::kGetInfo, W::kSaveInfo, W::kReset, W::kDhcp, W::kTcpPort, W::kSsid, W::kIp, W::kDns,
                                W::kMode, W::kChannel, W::kEncryption, W::kAuthentication, W::kKeyId, W::kKey1,
                                W::kWpaAuth, W::kWpaKey}),
              (std::set<int>{W::kSaveInfo, W::kDhcp, W::kTcpPort, W::kSsid, W::kIp, W::kDns, W::kMode, W::kChannel,
                             W::kEncryption, W::kAuthentication}));
    // Exactly one child window was opened. A save opens one with the same id, so the caption is
    // what tells the two apart.
    ASSERT_EQ(rig.childWindows(), (std::vector<int>{106}));
    EXPECT_EQ(rig.host.windows.back().view->caption(), "Read Wi-Fi information");
    EXPECT_EQ(rig.problems(), "");
}

// A module without WPA ends the read early but not as a failure: no message appears, the notice is
// shown and Save is enabled. What the skipped steps would have filled keeps its earlier state, so
// the MAC text is empty and the DHCP box disabled. The encryption list loses WPA and 802.1x.
TEST(ElementRead, ModuleWithoutWpaEndsAfterThePskStep)
{
    sim::WifiModuleOptions o;
    o.withoutWpa = true;
    WifiWindowRig rig(o);
    ASSERT_TRUE(rig.open(kCom1));
    rig.view.setText(W::kTcpPort, "1234"); // what the box showed before
    rig.link().written.clear();
    ASSERT_TRUE(rig.view.click(W::kGetInfo));
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(commands(rig.link()).back(), "r 09 05"); // no DHCP state, no MAC address
    EXPECT_EQ(rig.view.items(W::kEncryption), (Items{"None", "WEP64", "WEP128"}));
    EXPECT_EQ(rig.view.text(W::kMac), "");
    EXPECT_EQ(rig.view.text(W::kTcpPort), "9100"); // step 11 came before
    EXPECT_FALSE(rig.view.isEnabled(W::kDhcp));
    EXPECT_TRUE(rig.view.isEnabled(W::kSaveInfo));
    EXPECT_EQ(rig.childWindows(), (std::vector<int>{106}));
}

// A key of 32 characters fills element 9/4 to its last byte, with no zero to mark an end, and the
// read goes on to 9/15. The box shows both parts joined without the padding of the second: 32 + 4
// = 36 characters.
TEST(ElementRead, ALongWpaKeyIsReadInTwoParts)
{
    const std::string first(32, 'p');
    WifiWindowRig rig;
    rig.model.setElement(0x09, 0x04, area(first, 32));
    rig.model.setElement(0x09, 0x15, area("tail", 32));
    ASSERT_TRUE(rig.openAndRead(kCom1));
    EXPECT_EQ(rig.view.text(W::kWpaKey), first + "tail");
    const auto sent = commands(rig.link());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "r 09 15"), sent.end());
}

// Every step of the read: nothing back gives its "Read Failed" message, a refusal its
// "Information Failed" message; the read stops there with Get still enabled.
TEST(ElementRead, EveryStepsMessageWhereItFails)
{
    // One row for each step of the read, found by the beginning of its frame, with the message for
    // silence and the one for a refusal.
    struct Step {
        const char* frame;
        const char* readFailed;
        const char* infoFailed; // null: a refusal does not stop the read
    };
    // The texts are compared in full, so wording that departs from the pattern counts as well: the
    // refusals of the last two steps say "Failed" without "Information". The two null entries are
    // the steps whose refusal the read passes over.
    const Step steps[] = {
        {"r 03 00", "Get IP Read Failed", "Get IP Information Failed"},
        {"r 03 01", "Get Netmask Read Failed", "Get Netmask Information Failed"},
        {"r 03 02", "Get Gateway Read Failed", "Get Gateway Information Failed"},
        {"r 03 03", "Get DNS Read Failed", "Get DNS Information Failed"},
        {"r 09 01", "Get SSID Read Failed", "Get SSID Information Failed"},
        {"r 09 00", "Get Wi-Fi Options Read Failed", "Get Wi-Fi Options Information Failed"},
        {"r 09 02", "Get Wi-Fi 40-Bit WEP Key Read Failed", "Get Wi-Fi 40-Bit WEP Key Information Failed"},
        {"r 09 03", "Get Wi-Fi 104-Bit WEP Key Read Failed", "Get Wi-Fi 104-Bit WEP Key Information Failed"},
        {"r 09 04", "Get Wi-Fi WPA Options Read Failed", "Get Wi-Fi WPA Options Information Failed"},
        {"r 09 15", "Get Wi-Fi WPA Key Extended Options Read Failed", nullptr},
        {"r 20 00", "Get TCP/IP Port Read Failed", "Get TCP/IP Port Information Failed"},
        {"r 09 05", "Get Wi-Fi WPA PSK Options Read Failed", nullptr},
        {"r 05 00", "Get TCP Active Options Read Failed", "Get TCP Active Options Failed"},
        {"c 0", "Get Mac Address Read Failed", "Get Mac Address Failed"},
    };
    // Fourteen steps, each once silent and once refused, give 28 runs. Each run builds its own
    // rig, so a read that broke off leaves nothing behind for the next one. SCOPED_TRACE names the
    // step and the kind of failure in the output, since the assertions are the same for all of
    // them.
    for (const Step& s : steps) {
        for (bool silent : {true, false}) {
            SCOPED_TRACE(std::string(s.frame) + (silent ? " silent" : " refused"));
            WifiWindowRig rig;
            rig.model.setElement(0x09, 0x04, area(std::string(32, 'k'), 32)); // so that 9/15 is read
            ASSERT_TRUE(rig.open(kCom1));
            // Set after the port is open, so the exchange of opening it is not disturbed. Silence
            // is an empty optional; the refusal is "702" in place of the model's own answer.
            rig.link().tamper = answerTo(s.frame, silent ? std::nullopt : std::optional<std::string>("702\r\n"));
            ASSERT_TRUE(rig.view.click(W::kGetInfo));
            const char* expected = silent ? s.readFailed : s.infoFailed;
            // Applies to the refused runs of "r 09 15" and "r 09 05". The checks further down
            // describe a read that stopped, so these runs leave the loop body early.
            if (!expected) {
                // The read goes on to its end.
                EXPECT_TRUE(rig.host.messages.empty());
                // Get disabled is the sign that the read reached its end; a read that breaks off
                // leaves it enabled, as checked below.
                EXPECT_FALSE(rig.view.isEnabled(W::kGetInfo));
                continue;
            }
            ASSERT_EQ(rig.messageTexts(), (std::vector<std::string>{expected}));
            EXPECT_EQ(rig.host.messages[0].title, "ERROR");
            EXPECT_TRUE(rig.view.isEnabled(W::kGetInfo));
            EXPECT_FALSE(rig.view.isEnabled(W::kSaveInfo));
            EXPECT_TRUE(rig.childWindows().empty());
            EXPECT_TRUE(rig.dlg.portOpen());
            // The last frame written must be the one that failed. If the read had gone on, a later
            // step's frame would stand here.
            EXPECT_EQ(frameText(rig.link().written.back()).rfind(s.frame, 0), 0u) << "nothing asked after the failure";
        }
    }
}

// ---- Element modules: saving

struct ElementSaveRig : WifiWindowRig {
    // Starts each save test from a window that has already read the module, since Save is disabled
    // until then. The clearing leaves just the save's own frames and windows to be counted. The
    // check is an EXPECT because gtest's ASSERT macros return from the function and cannot be used
    // in a constructor; a failed read is therefore reported, but the test body still runs.
    ElementSaveRig()
    {
        EXPECT_TRUE(openAndRead(kCom1));
        host.windows.clear();
        link().written.clear();
    }
};

// A full save with WPA: each value is typed or chosen in the window and then looked up in the
// module's elements, in the form the module stores it.
TEST(ElementSave, WritesEveryElementInOrderAndStoresToFlash)
{
    ElementSaveRig rig;
    MemoryDialogView& v = rig.view;
    // Kept so that the later check can count the flash writes of this save alone, whatever the
    // model had counted before.
    const unsigned flashWrites = rig.model.flashWrites();
    ASSERT_TRUE(v.type(W::kSsid, "IEEE"));
    ASSERT_TRUE(v.enterIpv4(W::kIp, {10, 1, 2, 3}));
    // choose() takes a list position, so 10 is channel 11. In the options element it becomes the
    // high half of the first byte, B, beside the 1 of infrastructure: 0xB1.
    ASSERT_TRUE(v.choose(W::kChannel, 10));
    ASSERT_TRUE(v.choose(W::kEncryption, 3)); // WPA
    // Position 2 is stored as 4 in the third options byte. AES, 2, goes in shifted left by three
    // bits, 0x10, and together they make the 0x14 expected below.
    ASSERT_TRUE(v.choose(W::kWpaAuth, 2));    // WPA2-PSK
    ASSERT_TRUE(v.choose(W::kWpaEnc, 2));     // AES
    ASSERT_TRUE(v.type(W::kWpaKey, "password"));
    ASSERT_TRUE(v.type(W::kTcpPort, "8080"));
    ASSERT_TRUE(v.click(W::kDhcp));
    ASSERT_TRUE(v.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();

    // "u" comes before the first write and "f" after the last. Elements the operator did not
    // touch, such as netmask and gateway, are written too. "w 09 15" is absent because an
    // eight-character key fits into 9/4.
    EXPECT_EQ(commands(rig.link()), (std::vector<std::string>{"u", "w 03 00", "w 03 01", "w 03 02", "w 03 03",
                                                               "w 09 01", "w 09 00", "w 09 02", "w 09 03", "w 09 04",
                                                               "w 20 00", "w 09 05", "w 05 00", "f"}));
    EXPECT_EQ(element(rig.model, 0x03, 0x00), (Bytes{10, 1, 2, 3}));
    EXPECT_EQ(element(rig.model, 0x09, 0x01), area("IEEE", 32));
    // infrastructure on channel 11; no WEP, Open System; WPA2-PSK (4) with AES (2).
    EXPECT_EQ(element(rig.model, 0x09, 0x00), (Bytes{0xB1, 0x40, 0x14, 0x00}));
    // The passphrase itself is stored as text, padded with zeros to 32 bytes; the key derived from
    // it and the SSID goes to 9/5.
    EXPECT_EQ(element(rig.model, 0x09, 0x04), area("password", 32));
    // IEEE 802.11i's published vector: "password" on the network "IEEE".
    EXPECT_EQ(element(rig.model, 0x09, 0x05), hex("f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e"));
    // The port is stored low byte first: 8080 is 0x1F90, so byte 8 is 0x90 and byte 9 is 0x1F. The
    // size is asserted before any byte is looked at because element() gives an empty result for an
    // element the model does not have, and indexing that would be out of range.
    const Bytes net = element(rig.model, 0x20, 0x00);
    ASSERT_EQ(net.size(), 20u);
    EXPECT_EQ(net[8], 0x90);
    EXPECT_EQ(net[9], 0x1F);
    EXPECT_EQ(net[0], 0x10); // the rest as the module had it
    EXPECT_EQ(element(rig.model, 0x05, 0x00), (Bytes{0x2A, 0x00, 0x02, 0x00}));
    // One flash write for the whole save, not one for each element. The comparison after it shows
    // that the flash then holds all the elements just written.
    EXPECT_EQ(rig.model.flashWrites(), flashWrites + 1);
    EXPECT_EQ(rig.model.flash(), rig.model.elements());

    // Back to the state after "Open Port", with Get enabled again.
    EXPECT_EQ(rig.enabledAmong({W::kSsid, W::kIp, W::kMode, W::kChannel, W::kEncryption, W::kKeyId, W::kAuthentication,
                                W::kDhcp, W::kWpaEnc, W::kWpaAuth, W::kWpaKey, W::kKey1, W::kGetInfo, W::kReset,
                                W::kSaveInfo}),
              (std::set<int>{W::kGetInfo, W::kReset}));
    EXPECT_EQ(rig.view.progress(W::kProgress), 100);
    ASSERT_EQ(rig.childWindows(), (std::vector<int>{106}));
    EXPECT_EQ(rig.host.windows.back().view->caption(), "Save Wi-Fi information");
    EXPECT_EQ(rig.problems(), "");
}

// With encryption None the authentication the operator picks does not reach the module; it gets
// Open System.
TEST(ElementSave, NoneEncryptionWritesOpenSystem)
{
    ElementSaveRig rig;
    // The read has left the encryption at None already, so the test goes to WEP64 and back to make
    // a real change for the rule to answer.
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1));
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 0));
    EXPECT_EQ(rig.view.text(W::kAuthentication), "Open System"); // the rule chose it
    ASSERT_TRUE(rig.view.choose(W::kAuthentication, 2));          // the operator overrides it
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty());
    // The first byte is channel 6 and infrastructure, as read. The second is 0x40, the same value
    // the WPA save above writes for Open System, although position 2 of the authentication list is
    // selected in the window.
    EXPECT_EQ(element(rig.model, 0x09, 0x00), (Bytes{0x61, 0x40, 0x00, 0x00}));
    // Without WPA neither the passphrase nor the PSK is written.
    const auto sent = commands(rig.link());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "w 09 04"), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "w 09 05"), 0);
}

// The two lengths on either side of the limit. A key of 32 characters fits into 9/4 exactly; of
// 33, the first 32 go there and the last one goes alone to 9/15, followed by 31 zero bytes.
TEST(ElementSave, WpaKeyOf32CharactersIsOneElementOf33Two)
{
    for (std::size_t length : {32u, 33u}) {
        SCOPED_TRACE(length);
        ElementSaveRig rig;
        const std::string key(length, 'q');
        ASSERT_TRUE(rig.view.choose(W::kEncryption, 3));
        ASSERT_TRUE(rig.view.choose(W::kWpaAuth, 1));
        ASSERT_TRUE(rig.view.type(W::kWpaKey, key));
        ASSERT_TRUE(rig.view.click(W::kSaveInfo));
        ASSERT_TRUE(rig.host.messages.empty());
        const auto sent = commands(rig.link());
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "w 09 04"), 1);
        // Checked for both lengths, so that a save which sent an empty second part for the
        // 32-character key would be noticed.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "w 09 15"), length > 32 ? 1 : 0);
        if (length > 32) {
            EXPECT_EQ(element(rig.model, 0x09, 0x15), area("q", 32));
        }
    }
}

TEST(ElementSave, WepKeyInUseIsTakenFromItsBoxInItsFormat)
{
    ElementSaveRig rig;
    // Encryption, key and format are chosen before the key is typed because they decide which box
    // is used and how long its text may be: a WEP64 key is five bytes, hence five characters in
    // ASCII.
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1)); // WEP64
    // The list position is stored as it is, counted from zero. With 1 for WEP64 the second options
    // byte becomes 0x40 | (1 << 2) | 1 = 0x45.
    ASSERT_TRUE(rig.view.choose(W::kKeyId, 1));      // key 2
    ASSERT_TRUE(rig.view.choose(W::kKeyFormat2, 1)); // ASCII
    EXPECT_EQ(rig.view.lengthLimit(W::kKey2), 5);
    ASSERT_TRUE(rig.view.type(W::kKey2, "Ab1:z"));
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    // Key 2 of the four 5-byte keys; the others as they were read (zero).
    Bytes keys(20, 0);
    // Each key takes five bytes, so key 2 begins at offset 5 of the 20. Comparing all 20 also
    // shows that the other three were not disturbed.
    const std::string typed = "Ab1:z";
    std::copy(typed.begin(), typed.end(), keys.begin() + 5);
    EXPECT_EQ(element(rig.model, 0x09, 0x02), keys);
    // Key in use 1 (key 2), WEP64 (1), Open System.
    EXPECT_EQ(element(rig.model, 0x09, 0x00)[1], 0x40 | (1 << 2) | 1);
}

// The length is checked before the first frame, so not even the "u" command goes out and the
// module is left alone. Save stays enabled, and the operator can correct the key and try again.
TEST(ElementSave, AKeyOfTheWrongLengthSendsNothing)
{
    ElementSaveRig rig;
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1));
    // Nine characters fit neither form of a five-byte key, which is ten hex digits or five ASCII
    // characters.
    ASSERT_TRUE(rig.view.type(W::kKey1, "123456789"));
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    EXPECT_EQ(rig.messageTexts(), (std::vector<std::string>{"Key Length is not matched"}));
    // The title of a failed check is "Error"; a step that fails on the way to the module uses
    // "ERROR".
    EXPECT_EQ(rig.host.messages[0].title, "Error");
    EXPECT_TRUE(rig.link().written.empty());
    EXPECT_TRUE(rig.view.isEnabled(W::kSaveInfo));
}

// Every step of the save: no answer gives its "Read Failed" message, an answer without "701"
// its "Syntex Error"; nothing is sent after it and the flash keeps the old settings.
TEST(ElementSave, EveryStepsMessageWhereItFails)
{
    struct Step {
        const char* frame;
        const char* readFailed;
        const char* syntaxError;
    };
    // As in the read's table, the texts are compared to the letter, including their spelling and
    // the places where "Write" appears. The row "w 09 15" needs a key longer than one element, and
    // "w 09 04" and "w 09 05" need WPA; the loop sets up both.
    const Step steps[] = {
        {"w 03 00", "Set IP and Read Failed", "Set IP Write Syntex Error"},
        {"w 03 01", "Set Netmask and Read Failed", "Set Netmask Syntex Error"},
        {"w 03 02", "Set Gateway and Read Failed", "Set Gateway Syntex Error"},
        {"w 03 03", "Set DNS and Read Failed", "Set DNS Syntex Error"},
        {"w 09 01", "Set SSID and Read Failed", "Set SSID Syntex Error"},
        {"w 09 00", "Set WLAN Options and Read Failed", "Set WLAN Write Syntex Error"},
        {"w 09 02", "Set 40-Bits WEP Key and Read Failed", "Set 40-Bits WEP Key Syntex Error"},
        {"w 09 03", "Set 104-Bits WEP Key and Read Failed", "Set 104-Bits WEP Key Syntex Error"},
        {"w 09 04", "Set WPA KEY and Read Failed", "Set WPA KEY Syntex Error"},
        {"w 09 15", "Set WPA Extended KEY and Read Failed", "Set WPA Extended Key Syntex Error"},
        {"w 20 00", "Set TCP/IP Port and Read Failed", "Set TCP/IP Port Syntex Error"},
        {"w 09 05", "Set WPA-PSK KEY and Read Failed", "Set WPA-PSK KEY Syntex Error"},
        {"w 05 00", "Set DHCP and Read Failed", "Set DHCP Write Syntex Error"},
    };
    for (const Step& s : steps) {
        for (bool silent : {true, false}) {
            SCOPED_TRACE(std::string(s.frame) + (silent ? " silent" : " refused"));
            ElementSaveRig rig;
            const unsigned flashWrites = rig.model.flashWrites();
            // WPA with a 40-character key makes the save go through all thirteen steps: 40 is more
            // than 32, so "w 09 15" is sent as well. With a shorter key that row would never meet
            // its frame and the save would succeed.
            ASSERT_TRUE(rig.view.choose(W::kEncryption, 3));
            ASSERT_TRUE(rig.view.choose(W::kWpaAuth, 2));
            ASSERT_TRUE(rig.view.type(W::kWpaKey, std::string(40, 'w')));
            rig.link().tamper = answerTo(s.frame, silent ? std::nullopt : std::optional<std::string>("702\r\n"));
            ASSERT_TRUE(rig.view.click(W::kSaveInfo));
            ASSERT_EQ(rig.messageTexts(), (std::vector<std::string>{silent ? s.readFailed : s.syntaxError}));
            EXPECT_EQ(rig.host.messages[0].title, "ERROR");
            EXPECT_EQ(frameText(rig.link().written.back()).rfind(s.frame, 0), 0u) << "nothing sent after the failure";
            // The flash is written by the "f" at the end of a complete save, which a broken-off
            // one never reaches.
            EXPECT_EQ(rig.model.flashWrites(), flashWrites);
            EXPECT_TRUE(rig.view.isEnabled(W::kSaveInfo));
            EXPECT_TRUE(rig.childWindows().empty());
        }
    }
}

TEST(ElementSave, NoKeyPassphrasePskOrGuardWordInTheTrace)
{
    // Created before the rig, so that the trace of opening and of the first read is captured too,
    // and destroyed after it.
    test::TraceCapture traces(trace::Level::Frames);
    ElementSaveRig rig;
    // This network name with the passphrase "password" gives a PSK known in advance, so its first
    // bytes can be searched for in the trace.
    ASSERT_TRUE(rig.view.type(W::kSsid, "IEEE"));
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1));
    ASSERT_TRUE(rig.view.choose(W::kKeyFormat1, 1));
    ASSERT_TRUE(rig.view.type(W::kKey1, "Zq9Xy"));
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    // An element module allows this directly after a save, which enables Get again. The read
    // matters here because it carries the key in the other direction, in an answer instead of a
    // command.
    ASSERT_TRUE(rig.view.click(W::kGetInfo)); // the key comes back from the module
    EXPECT_EQ(rig.view.text(W::kKey1), "Zq9Xy");
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 3));
    ASSERT_TRUE(rig.view.choose(W::kWpaAuth, 2));
    ASSERT_TRUE(rig.view.type(W::kWpaKey, "password"));
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty());
    // Without any trace lines the loop below would pass without having checked anything.
    EXPECT_FALSE(traces.lines.empty());
    char guard[8];
    std::snprintf(guard, sizeof guard, "%04X", rig.settings.flashWriteGuard);
    for (const std::string& line : traces.lines) {
        // Each secret is looked for as text and as hex digits: "Zq9Xy" is 5A71395879 and
        // "password" is 70617373776F7264. The last two are the first four bytes of the PSK, in
        // upper and lower case.
        for (const char* secret : {"Zq9Xy", "5A71395879", "password", "70617373776F7264", "F42C6FC5", "f42c6fc5"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find(guard), std::string::npos) << line;
    }
}

// ---- Record modules: reading

TEST(RecordRead, EachKindFillsTheWindowFromItsRecord)
{
    // What differs from one kind of record module to the next: the contents of three lists, the
    // encryption shown and which of the optional controls are visible. Values common to all kinds
    // are checked in the loop itself.
    struct Case {
        WifiModuleKind kind;
        Items modes;
        Items wpaAuth;
        Items wpaEnc;
        std::string encryption;
        bool reset;
        bool band;
        bool lpd;
    };
    const Case cases[] = {
        {WifiModuleKind::Quatech, {"adhoc", "infrastructure"}, {"WPA-PSK", "WPA2-PSK"}, {"TKIP", "AES"},
         "WPA", true, true, true},
        {WifiModuleKind::Inc, {"adhoc", "infrastructure", "SoftAP"}, {"WPA-PSK", "WPA2-PSK", "AUTO"},
         {"TKIP", "AES", "AUTO"}, "WPA", true, true, true},
        {WifiModuleKind::Other, {"adhoc", "infrastructure"}, {"None", "WPA-PSK", "WPA2-PSK"}, {"TKIP", "AES"}, "None",
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        WifiWindowRig rig(moduleOptions(c.kind));
        ASSERT_TRUE(rig.open());
        rig.link().written.clear();
        ASSERT_TRUE(rig.view.click(W::kGetInfo));
        ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
        const MemoryDialogView& v = rig.view;
        // Record modules show the MAC address with capital hex digits, where the element read
        // above has small ones.
        EXPECT_EQ(v.text(W::kMac), "02:00:00:4D:53:54");
        EXPECT_EQ(v.text(W::kSsid), "MST-SIM");
        EXPECT_EQ(v.ipv4(W::kIp), (Ipv4{192, 168, 0, 50}));
        EXPECT_EQ(v.ipv4(W::kDns), (Ipv4{192, 168, 0, 1}));
        EXPECT_EQ(v.text(W::kTcpPort), "9100");
        EXPECT_EQ(v.items(W::kMode), c.modes);
        EXPECT_EQ(v.text(W::kMode), "infrastructure");
        EXPECT_EQ(v.text(W::kChannel), "6");
        EXPECT_EQ(v.text(W::kEncryption), c.encryption);
        EXPECT_EQ(v.items(W::kWpaAuth), c.wpaAuth);
        EXPECT_EQ(v.items(W::kWpaEnc), c.wpaEnc);
        EXPECT_EQ(v.progress(W::kProgress), 100);
        // Get disabled, Save enabled; Reset for QUATECH and INC only; DHCP and the TCP port open.
        EXPECT_FALSE(v.isEnabled(W::kGetInfo));
        EXPECT_TRUE(v.isEnabled(W::kSaveInfo));
        EXPECT_EQ(v.isVisible(W::kReset), c.reset);
        EXPECT_EQ(v.isEnabled(W::kReset), c.reset);
        EXPECT_TRUE(v.isEnabled(W::kDhcp));
        EXPECT_TRUE(v.isEnabled(W::kTcpPort));
        EXPECT_TRUE(v.isVisible(W::kEnterprise));
        EXPECT_EQ(v.isVisible(W::kBand), c.band);
        EXPECT_EQ(v.isVisible(W::kLpdQueue), c.lpd);
        // The queue name is looked at just for the kinds that show its box.
        if (c.lpd) {
            EXPECT_EQ(v.text(W::kLpdQueue), "lp");
        }
        // Entry 0 and the scratch copy hold the record read.
        EXPECT_EQ(rig.entry0().bytes(), rig.tables->scratch.bytes());
        // The two copies being equal would also hold if both were empty; the network name shows
        // that they contain the record.
        EXPECT_EQ(rig.entry0().ssid(), "MST-SIM");
        // One request fetches the whole record, where an element module is asked step by step.
        EXPECT_EQ(rig.link().written.size(), 1u);
        EXPECT_EQ(rig.link().written[0].size(), 1026u);
        ASSERT_EQ(rig.childWindows(), (std::vector<int>{106}));
        EXPECT_EQ(rig.problems(), "");
    }
}

// All six pairs of module kind and language. The keys are put into the module's record before the
// port is opened, so the window can know them from the read alone.
TEST(RecordRead, WriteOnlyKeysAreClearedInEnglishAndKeptInKorean)
{
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        for (WifiModuleKind kind : {WifiModuleKind::Quatech, WifiModuleKind::Other, WifiModuleKind::Inc}) {
            SCOPED_TRACE(std::to_string(int(kind)) + (lang == UiLanguage::Korean ? " ko" : " en"));
            WifiWindowRig rig(moduleOptions(kind), lang);
            WifiSettings r = rig.model.record();
            ASSERT_TRUE(r.setKey(1, "0123456789"));
            ASSERT_TRUE(r.setDigit(field::ENCRYPTION, 1));
            ASSERT_TRUE(r.setDigit(field::WPAAUTH, 0));
            ASSERT_TRUE(r.setWpaKey("secret passphrase"));
            rig.model.setRecord(r);
            ASSERT_TRUE(rig.openAndRead());
            // INC modules show their keys; QUATECH and other modules only in Korean.
            const bool shown = kind == WifiModuleKind::Inc || lang == UiLanguage::Korean;
            EXPECT_EQ(rig.view.text(W::kKey1), shown ? "0123456789" : "");
            // A key that is not shown is not merely hidden: entry 0, the record behind the window,
            // has lost it as well.
            EXPECT_EQ(rig.entry0().key(1), shown ? "0123456789" : "");
            EXPECT_EQ(rig.view.text(W::kWpaKey), shown ? "secret passphrase" : "");
        }
    }
}

TEST(RecordRead, IncKeyOfSpacesShowsEmpty)
{
    WifiWindowRig rig(moduleOptions(WifiModuleKind::Inc));
    WifiSettings r = rig.model.record(); // keys of 26 spaces
    // WEP128 makes the key box one that is in use, so an empty text is the result of the spaces
    // and not of a disabled control.
    ASSERT_TRUE(r.setDigit(field::ENCRYPTION, 2));
    ASSERT_TRUE(r.setDigit(field::WPAAUTH, 0));
    rig.model.setRecord(r);
    ASSERT_TRUE(rig.openAndRead());
    EXPECT_EQ(rig.view.text(W::kEncryption), "WEP128");
    EXPECT_EQ(rig.view.text(W::kKey1), "");
    // Entry 0 holds 26 zero bytes in place of the 26 spaces, so the blanks do not remain behind
    // the empty box as if they were a key.
    EXPECT_EQ(rig.entry0().raw(field::KEY1), std::string(26, '\0'));
    EXPECT_TRUE(rig.view.isEnabled(W::kKey1));
}

TEST(RecordRead, FiveGhzChannelChecksThe80211aOption)
{
    WifiWindowRig rig(moduleOptions(WifiModuleKind::Quatech));
    WifiSettings r = rig.model.record();
    ASSERT_TRUE(r.setDigit(field::MODE, 0)); // adhoc
    // The record has separate fields for the two bands: 36 goes into the 5 GHz one while the
    // ordinary channel keeps its 6. The option decides which of them the channel list shows, so
    // clearing it later brings back 6 without another read.
    ASSERT_TRUE(r.setChannel5g(36, WifiSettings::Align::Left));
    rig.model.setRecord(r);
    ASSERT_TRUE(rig.openAndRead());
    EXPECT_TRUE(rig.view.isChecked(W::kUsing80211a));
    EXPECT_EQ(rig.view.items(W::kChannel).size(), 31u);
    EXPECT_EQ(rig.view.text(W::kChannel), "36");
    // An ad hoc network: DNS disabled, DHCP cleared.
    EXPECT_FALSE(rig.view.isEnabled(W::kDns));
    EXPECT_FALSE(rig.view.isChecked(W::kDhcp));

    // Cleared again: the 2.4 GHz channels, with the record's channel.
    ASSERT_TRUE(rig.view.click(W::kUsing80211a));
    EXPECT_EQ(rig.view.items(W::kChannel).size(), 14u);
    EXPECT_EQ(rig.view.text(W::kChannel), "6");
}

// Two failures in two languages. Silence and a malformed reply have different texts, but both
// leave the window as it was before Get: Get still enabled, Save disabled and nothing filled in.
TEST(RecordRead, ReadingAndSyntaxErrors)
{
    struct Case {
        bool silent;
        UiLanguage language;
        const char* message;
    };
    for (const Case& c : {Case{true, UiLanguage::English, "Reading Error!!!"},
                          Case{true, UiLanguage::Korean, "읽어오기 실패!!!"},
                          Case{false, UiLanguage::English, "Syntex Error!!!"},
                          Case{false, UiLanguage::Korean, "데이터 구조 에러!!!"}}) {
        SCOPED_TRACE(c.message);
        WifiWindowRig rig(moduleOptions(WifiModuleKind::Quatech), c.language);
        ASSERT_TRUE(rig.open());
        // Takes the answer from whatever frame is written, without a prefix, because a record read
        // consists of a single request.
        rig.link().tamper = [&](ByteView, std::vector<Bytes>& answers) {
            answers.clear();
            // A reply that ends as a record does but begins wrongly.
            if (!c.silent) answers.push_back(Bytes{'X', '1', '2', '3', '4', '5', '\r', '\n', 'r', '\r', '\n', 0x03});
        };
        ASSERT_TRUE(rig.view.click(W::kGetInfo));
        ASSERT_EQ(rig.messageTexts(), (std::vector<std::string>{c.message}));
        EXPECT_EQ(rig.host.messages[0].title, "MobileSetupTool");
        EXPECT_TRUE(rig.view.isEnabled(W::kGetInfo));
        EXPECT_FALSE(rig.view.isEnabled(W::kSaveInfo));
        EXPECT_EQ(rig.view.text(W::kSsid), "");
        EXPECT_TRUE(rig.childWindows().empty());
    }
}

// ---- Record modules: saving

// Opens and reads a record module whose record the test may change first.
struct RecordSaveRig : WifiWindowRig {
    // The change is made to the module's record before the port is opened, so it reaches the
    // window through a normal read. Without a change the function object is empty, and calling an
    // empty std::function throws, hence the test. Only the windows are cleared here: the frames of
    // opening and reading stay in the link, and a test that wants to see none must clear them
    // itself.
    explicit RecordSaveRig(WifiModuleKind kind, const std::function<void(WifiSettings&)>& change = {})
        : WifiWindowRig(moduleOptions(kind))
    {
        WifiSettings r = model.record();
        if (change) change(r);
        model.setRecord(r);
        read = r;
        EXPECT_TRUE(openAndRead());
        host.windows.clear();
    }
    // Dereferences the model's last written record, so it may be used only after a save has
    // reached the module.
    const WifiSettings& written() const { return *model.lastWritten(); }
    // Bytes no field covers come back as they were read.
    void expectUntouchedBytes()
    {
        // Returns from this helper alone if nothing was written; the test that called it goes on.
        // It does keep written() below from dereferencing nothing.
        ASSERT_TRUE(model.lastWritten());
        // Both ends of each range are included, and byte 286 between the first two is left out.
        // The last range runs to 1012, the final byte of a 1013-byte record.
        for (auto [from, to] : {std::pair{261, 285}, {287, 301}, {676, 1012}})
            for (int i = from; i <= to; ++i) ASSERT_EQ(written().bytes()[i], read.bytes()[i]) << "byte " << i;
    }
    // The record as the module held it before the save, the standard the written one is compared
    // with.
    WifiSettings read;
};

TEST(RecordSave, QuatechTakesTheWindowsValuesAndAnAsciiKeyAsHex)
{
    RecordSaveRig rig(WifiModuleKind::Quatech);
    MemoryDialogView& v = rig.view;
    // The slash and the quote are here because INC modules get them escaped. This kind takes them
    // as typed: nine characters, then CR LF and 23 spaces fill the field's 34 bytes.
    ASSERT_TRUE(v.type(W::kSsid, "plant/7\"x"));
    ASSERT_TRUE(v.choose(W::kChannel, 5));
    EXPECT_EQ(rig.entry0().raw(field::CHANNEL), "06"); // at once, in entry 0
    ASSERT_TRUE(v.choose(W::kEncryption, 2));           // WEP128
    ASSERT_TRUE(v.choose(W::kKeyId, 1));                // key 2
    ASSERT_TRUE(v.choose(W::kKeyFormat2, 1));           // ASCII
    // Thirteen ASCII characters are the 13 bytes of a WEP128 key. The record stores them as 26 hex
    // digits, from 41 for A to 4D for M.
    ASSERT_TRUE(v.type(W::kKey2, "ABCDEFGHIJKLM"));
    ASSERT_TRUE(v.type(W::kTcpPort, "9101"));
    ASSERT_TRUE(v.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();

    const WifiSettings& w = rig.written();
    EXPECT_EQ(w.raw(field::SSID), std::string("plant/7\"x\r\n") + std::string(23, ' '));
    EXPECT_EQ(w.raw(field::CHANNEL), "06");
    EXPECT_EQ(w.raw(field::ENCRYPTION), "2");
    // The record counts its keys from one, so list position 1 is stored as "2"; the options of an
    // element module count from zero.
    EXPECT_EQ(w.raw(field::USEKEY), "2");
    EXPECT_EQ(w.raw(field::KEY2), "4142434445464748494A4B4C4D");
    // The port is four hex digits as text, high digit first: 9101 is 0x238D.
    EXPECT_EQ(w.raw(field::TCPPORT), "238D");
    EXPECT_EQ(w.raw(field::MacAddress), "0200004D5354");
    rig.expectUntouchedBytes();

    // The window shows the module's answer, its keys cleared; Get and Save wait for a new
    // Open Port.
    EXPECT_EQ(rig.entry0().key(2), "");
    EXPECT_EQ(v.text(W::kKey2), "");
    EXPECT_EQ(v.text(W::kSsid), "plant/7\"x");
    EXPECT_FALSE(v.isEnabled(W::kGetInfo));
    EXPECT_FALSE(v.isEnabled(W::kSaveInfo));
    ASSERT_EQ(rig.childWindows(), (std::vector<int>{106}));
    EXPECT_EQ(rig.host.windows.back().view->caption(), "Save Wi-Fi information");
    EXPECT_EQ(rig.problems(), "");
}

TEST(RecordSave, IncEscapesSlashAndQuote)
{
    RecordSaveRig rig(WifiModuleKind::Inc);
    // Each slash and each quote gets a slash in front, so these five characters become seven. With
    // CR LF and 25 spaces the field again has 34 bytes. The passphrase goes through the same
    // escaping.
    ASSERT_TRUE(rig.view.type(W::kSsid, "a/b\"c"));
    ASSERT_TRUE(rig.view.type(W::kWpaKey, "p/w\"d1234"));
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    EXPECT_EQ(rig.written().raw(field::SSID), std::string("a//b/\"c\r\n") + std::string(25, ' '));
    EXPECT_EQ(rig.written().wpaKey(), "p//w/\"d1234");
    rig.expectUntouchedBytes();
    // INC modules keep their keys in the window after a save.
    EXPECT_EQ(rig.view.text(W::kWpaKey), "p//w/\"d1234");
}

TEST(RecordSave, KindFourTakesTheTypedSsidAndSpacesOverTheFastFields)
{
    // A save that reports success writes what was typed: kind 4 takes the SSID as kind 2 does.
    RecordSaveRig rig(WifiModuleKind::Other);
    ASSERT_TRUE(rig.view.type(W::kSsid, "elsewhere"));
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    // The two fields are joined for one comparison; together they are four bytes, all spaces.
    EXPECT_EQ(rig.written().raw(field::FASTPROVISION) + rig.written().raw(field::FASTSERVERS), "    ");
    EXPECT_EQ(rig.written().ssid(), "elsewhere");
    // Without the extended fields they come back as they were.
    EXPECT_EQ(rig.written().raw(field::LPDQUEUE), rig.read.raw(field::LPDQUEUE));
    EXPECT_EQ(rig.written().raw(field::CHANNEL5G), rig.read.raw(field::CHANNEL5G));
    rig.expectUntouchedBytes();
}

TEST(RecordSave, EnterpriseFieldsTheOperatorNeverOpenedStayWhole)
{
    // The values contain spaces on purpose: a save that cut the text at the first space or rebuilt
    // the fields from the window would change them. The comparison below is of the raw bytes,
    // padding included.
    RecordSaveRig rig(WifiModuleKind::Quatech, [](WifiSettings& r) {
        r.setDigit(field::EAPTYPE, 1);
        r.setDigit(field::ENCRYPTION, 4);
        r.setEapId("field tech");
        r.setEapPassword("pass word");
        r.setCaCert("ca file.pem");
    });
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    for (wifi::Field f : {field::EAPTYPE, field::EAPID, field::EAPPASSWORD, field::CACERT, field::CLIENTCERT,
                          field::PRIVATEKEY})
        EXPECT_EQ(rig.written().raw(f), rig.read.raw(f)) << f.offset;
}

TEST(RecordSave, ACheckThatFailsSendsNothing)
{
    RecordSaveRig rig(WifiModuleKind::Quatech);
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1));
    ASSERT_TRUE(rig.view.type(W::kKey1, "123456789"));
    // The frames of opening and reading are still in the link, and the check for nothing sent
    // would fail on them.
    rig.link().written.clear();
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    EXPECT_EQ(rig.messageTexts(), (std::vector<std::string>{"Key Length is not matched"}));
    EXPECT_EQ(rig.host.messages[0].title, "Error");
    EXPECT_TRUE(rig.link().written.empty());
    // The model's side of the same statement: no record has arrived there.
    EXPECT_FALSE(rig.model.lastWritten());
    EXPECT_TRUE(rig.view.isEnabled(W::kSaveInfo));
}

TEST(RecordSave, NoAnswerIsSavingErrorAndABadAnswerIsSilent)
{
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent);
        RecordSaveRig rig(WifiModuleKind::Inc);
        // Installed after the rig has finished its read, so it affects the save alone. It removes
        // the answer, not the request: the module still receives the record.
        rig.link().tamper = [&](ByteView, std::vector<Bytes>& answers) {
            answers.clear();
            if (!silent) answers.push_back(Bytes{'X', '\r', '\n', 0x03});
        };
        ASSERT_TRUE(rig.view.type(W::kSsid, "next"));
        ASSERT_TRUE(rig.view.click(W::kSaveInfo));
        // The malformed answer brings no message, but no notice either, so the missing child
        // window is what tells it from a completed save.
        EXPECT_EQ(rig.messageTexts(), silent ? std::vector<std::string>{"Saving Error!!!"} : std::vector<std::string>{});
        EXPECT_TRUE(rig.childWindows().empty());
        // The window stays as it was, the port open.
        EXPECT_EQ(rig.view.text(W::kSsid), "next");
        EXPECT_TRUE(rig.dlg.portOpen());
        EXPECT_TRUE(rig.view.isEnabled(W::kSaveInfo));
    }
}

} // namespace
} // namespace mst::ui
