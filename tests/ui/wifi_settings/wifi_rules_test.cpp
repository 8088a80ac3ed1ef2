// The Wi-Fi settings window applies its rules: key entry on the printer link and on a network
// module's entry, WPA authentication per module kind and level, the WPA key's length rule,
// the encryption and mode rules, the enterprise window's round trip, and the band, country and
// 5 GHz channel cases. The rules themselves have their own unit tests; these check that the
// window reads the right controls, stores into the right place and shows what the rule says.
#include <gtest/gtest.h>

#include <algorithm>

#include "wifi/country_table.h"
#include "wifi_window_rig.h"

namespace mst::ui {
namespace {

using testing::WifiWindowRig;
using testing::moduleOptions;
using sim::WifiModuleKind;
using wifi::KeyFormat;
using wifi::WifiSettings;
namespace field = wifi::field;
using W = CWiFiSettings;
using Items = std::vector<std::string>;
// Port index passed to openAndRead in the element module tests. The rigs for record modules call
// it without an argument.
constexpr int kCom1 = 0;

// A record module whose record the test may change first, opened and read.
struct ReadRig : WifiWindowRig {
    // The record change has to come before openAndRead, because the window fills its controls
    // during that read. The constructor uses EXPECT_TRUE since gtest's ASSERT macros return from
    // the function, which a constructor does not allow.
    explicit ReadRig(WifiModuleKind kind, const std::function<void(WifiSettings&)>& change = {},
                     UiLanguage language = UiLanguage::English)
        : WifiWindowRig(moduleOptions(kind), language)
    {
        // The test's change works on a local record that goes back into the model as a whole, so
        // an empty change leaves the module's default record in place.
        WifiSettings r = model.record();
        if (change) change(r);
        model.setRecord(r);
        EXPECT_TRUE(openAndRead());
        // Drops whatever the opening and the read left behind. Tests can then check that messages
        // is empty, or look at windows.back(), and see only the results of their own actions.
        host.messages.clear();
        host.windows.clear();
    }
};

// An element module of the given version, opened and read over COM1.
struct ElementRig : WifiWindowRig {
    // The default version 1.6 is below the level at which WPA2-PSK opens the WPA encryption list.
    // Tests that need the open list pass 2.0.
    explicit ElementRig(std::array<uint8_t, 2> version = {1, 6}) : WifiWindowRig(options(version))
    {
        EXPECT_TRUE(openAndRead(kCom1));
        host.windows.clear();
    }
    // Static because it runs while the base class is being initialised, before this object's own
    // part exists.
    static sim::WifiModuleOptions options(std::array<uint8_t, 2> version)
    {
        sim::WifiModuleOptions o;
        o.firmwareVersion = version;
        return o;
    }
};

// ---- Key entry, printer link

TEST(KeyEntry, HexKeyTakesHexDigitsOnlyAndIsStoredAsTyped)
{
    ReadRig rig(WifiModuleKind::Quatech);
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1)); // WEP64
    EXPECT_TRUE(rig.view.isEnabled(W::kKey1));
    // A WEP64 key has 40 secret bits, that is 5 bytes, so 10 hex digits or 5 ASCII characters.
    // WEP128 has 13 bytes, hence the limit of 26 hex digits further down.
    EXPECT_EQ(rig.view.lengthLimit(W::kKey1), 10);
    EXPECT_EQ(rig.view.characterFilter(W::kKey1), CharacterFilter::HexDigits);
    ASSERT_TRUE(rig.view.type(W::kKey1, "1"));
    ASSERT_TRUE(rig.view.type(W::kKey1, "12"));
    // type hands over the complete new text, not one more character. The G is refused and both the
    // control and the record stay at "12".
    ASSERT_TRUE(rig.view.type(W::kKey1, "12G"));
    EXPECT_EQ(rig.view.text(W::kKey1), "12");
    EXPECT_EQ(rig.entry0().key(1), "12");
}

TEST(KeyEntry, AsciiKeyIsStoredAsItsHexText)
{
    ReadRig rig(WifiModuleKind::Quatech);
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1));
    ASSERT_TRUE(rig.view.choose(W::kKeyFormat1, 1));
    EXPECT_EQ(rig.view.lengthLimit(W::kKey1), 5);
    EXPECT_EQ(rig.view.characterFilter(W::kKey1), CharacterFilter::Any);
    ASSERT_TRUE(rig.view.type(W::kKey1, "abc"));
    // The record holds hex text whatever format is shown: 'a', 'b' and 'c' are 0x61, 0x62 and
    // 0x63.
    EXPECT_EQ(rig.entry0().key(1), "616263");
    // The format tables count keys from 0, whereas key() counts from 1, so index 0 here belongs to
    // the same key as key(1).
    EXPECT_EQ(rig.tables->printerKeyFormats[0][0], KeyFormat::Ascii);
}

TEST(KeyEntry, SwitchingTheFormatShowsTheStoredKeyInIt)
{
    ReadRig rig(WifiModuleKind::Quatech);
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1));
    ASSERT_TRUE(rig.view.type(W::kKey1, "4142"));
    // Changing the format converts only what is shown: the stored "4142" is the bytes 0x41 0x42,
    // which read "AB" in ASCII. Going back must give the same digits and restore the limit of 10.
    ASSERT_TRUE(rig.view.choose(W::kKeyFormat1, 1));
    EXPECT_EQ(rig.view.text(W::kKey1), "AB");
    ASSERT_TRUE(rig.view.choose(W::kKeyFormat1, 0));
    EXPECT_EQ(rig.view.text(W::kKey1), "4142");
    EXPECT_EQ(rig.view.lengthLimit(W::kKey1), 10);
}

TEST(KeyEntry, UsingKeyIdEnablesItsKeyAndStoresIt)
{
    ReadRig rig(WifiModuleKind::Quatech);
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 2)); // WEP128
    // List position 2 is the third key. The record numbers keys from 1, so USEKEY becomes "3", and
    // only the key and format controls of that key are enabled.
    ASSERT_TRUE(rig.view.choose(W::kKeyId, 2));
    EXPECT_EQ(rig.enabledAmong({W::kKey1, W::kKey2, W::kKey3, W::kKey4, W::kKeyFormat1, W::kKeyFormat3}),
              (std::set<int>{W::kKey3, W::kKeyFormat3}));
    EXPECT_EQ(rig.entry0().raw(field::USEKEY), "3");
    EXPECT_EQ(rig.view.lengthLimit(W::kKey3), 26);
    // "None" disables every key again.
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 0));
    EXPECT_TRUE(rig.enabledAmong({W::kKey1, W::kKey2, W::kKey3, W::kKey4, W::kKeyFormat3, W::kKeyId}).empty());
}

TEST(KeyEntry, ElementModuleKeepsItsChoicesAndLeavesEntry0Alone)
{
    ElementRig rig;
    // Taken after the read, so the comparison at the end covers only the edits made below:
    // encryption, key, channel and IP address must all stay out of entry 0.
    const auto before = rig.entry0().bytes();
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1));
    ASSERT_TRUE(rig.view.choose(W::kKeyFormat1, 1));
    // An element module's key format lives in the dialog's own list. The shared printer table must
    // stay at Hex, or a record module's entry would pick up the wrong format.
    EXPECT_EQ(rig.dlg.keyFormats()[0], KeyFormat::Ascii);
    EXPECT_EQ(rig.tables->printerKeyFormats[0][0], KeyFormat::Hex);
    ASSERT_TRUE(rig.view.type(W::kKey1, "abcde"));
    ASSERT_TRUE(rig.view.choose(W::kChannel, 2));
    ASSERT_TRUE(rig.view.enterIpv4(W::kIp, {10, 0, 0, 9}));
    EXPECT_EQ(rig.entry0().bytes(), before);
}

TEST(KeyEntry, ElementModuleShowsItsStoredKeysInTheirFormat)
{
    // The plain rig is used because the keys must be in the model before the read, and ElementRig
    // reads in its constructor.
    WifiWindowRig rig;
    // Four WEP64 keys of 5 bytes each lie one after the other. The first becomes 'A' to 'E', shown
    // as 4142434445, and the others stay zero, so the second key shows as ten zeros and not as an
    // empty field.
    Bytes keys(20, 0);
    for (int i = 0; i < 5; ++i) keys[static_cast<std::size_t>(i)] = static_cast<uint8_t>('A' + i);
    rig.model.setElement(0x09, 0x02, keys);
    ASSERT_TRUE(rig.openAndRead(kCom1));
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1));
    EXPECT_EQ(rig.view.text(W::kKey1), "4142434445");
    EXPECT_EQ(rig.view.text(W::kKey2), "0000000000");
    ASSERT_TRUE(rig.view.choose(W::kKeyFormat1, 1));
    EXPECT_EQ(rig.view.text(W::kKey1), "ABCDE");
    EXPECT_EQ(rig.view.lengthLimit(W::kKey1), 5);
}

// ---- Key entry, a network module's entry

TEST(KeyEntry, NetworkModuleEntryStoresRawKeyBytes)
{
    WifiWindowRig rig;
    netcfg::FoundModule found;
    found.config.mac = {0x02, 0, 0, 0, 0, 0x03};
    found.config.wifiFlags = 1u << 8; // 40-bit WEP
    // The module keeps raw key bytes, not hex text. The first five bytes are key 1, here 0x41 0x42
    // followed by zeros.
    found.config.wep40Keys[0] = 0x41;
    found.config.wep40Keys[1] = 0x42;
    netcfg::DeviceList& list = rig.dlg.network().devices();
    list.listModules({found}, *rig.status);
    // A reference into the list's own entry, so the check of wep40Keys at the end sees what the
    // window stored there. The list must be filled before module(0) is taken.
    netcfg::DeviceConfig& module = list.module(0).config;
    rig.dlg.enterNetworkMode();
    // What the device list's selection will do: list the entry, select it, open its controls.
    rig.view.setItems(W::kDeviceList, {"02:00:00:00:00:03"});
    rig.view.setSelection(W::kDeviceList, 0);
    rig.view.setItems(W::kEncryption, {"None", "WEP64", "WEP128", "WPA", "802.1x"});
    rig.view.setItems(W::kKeyFormat1, {"HEX", "ASCII"});
    rig.view.setSelection(W::kKeyFormat1, 0);
    rig.view.setEnabled(W::kKeyFormat1, true);
    rig.view.setEnabled(W::kKey1, true);

    // The choice shows the selected entry's values again, including the encryption taken from its
    // flags. Trailing zero bytes are left out of the key: it shows as "AB" and then "4142", unlike
    // an element module's zero key, which shows all its digits.
    ASSERT_TRUE(rig.view.choose(W::kKeyFormat1, 1));
    EXPECT_EQ(rig.view.text(W::kKey1), "AB");
    EXPECT_EQ(rig.view.text(W::kEncryption), "WEP64");
    EXPECT_EQ(list.moduleKeyFormats(0)[0], KeyFormat::Ascii);
    EXPECT_TRUE(rig.view.isEnabled(W::kKeyId));
    ASSERT_TRUE(rig.view.choose(W::kKeyFormat1, 0));
    EXPECT_EQ(rig.view.text(W::kKey1), "4142");

    // The control held "4142" before, so "12" can only come from cutting the G off the new text,
    // not from putting the previous text back.
    ASSERT_TRUE(rig.view.type(W::kKey1, "12G"));
    EXPECT_EQ(rig.view.text(W::kKey1), "12");
    // The hex text is packed into bytes and the rest of the key is cleared: "12" becomes 0x12 and
    // the old 0x42 in the second byte is gone.
    EXPECT_EQ(Bytes(module.wep40Keys.begin(), module.wep40Keys.begin() + 5), (Bytes{0x12, 0, 0, 0, 0}));
    // The printer link's record is not touched by a module's keys.
    EXPECT_EQ(rig.entry0().key(1), "");
}

// ---- WPA authentication and key

TEST(WpaAuthentication, WpaEncryptionOpensForWpa2PskOnlyAtLevelThree)
{
    // Version 2.0 stands for level three and 1.6 for a lower level. Both show AES for WPA2-PSK,
    // but only the first enables the list and gives it a fourth item.
    for (auto [version, opens] : {std::pair{std::array<uint8_t, 2>{2, 0}, true}, {std::array<uint8_t, 2>{1, 6}, false}}) {
        SCOPED_TRACE(opens);
        ElementRig rig(version);
        ASSERT_TRUE(rig.view.choose(W::kEncryption, 3));
        ASSERT_TRUE(rig.view.choose(W::kWpaAuth, 1));
        // With WPA-PSK the encryption is fixed to TKIP at both levels, so the list stays closed.
        EXPECT_FALSE(rig.view.isEnabled(W::kWpaEnc));
        EXPECT_EQ(rig.view.text(W::kWpaEnc), "TKIP");
        ASSERT_TRUE(rig.view.choose(W::kWpaAuth, 2));
        EXPECT_EQ(rig.view.isEnabled(W::kWpaEnc), opens);
        EXPECT_EQ(rig.view.text(W::kWpaEnc), "AES");
        EXPECT_EQ(rig.view.items(W::kWpaEnc).size(), opens ? 4u : 3u);
    }
}

TEST(WpaAuthentication, QuatechRefillsWpaEncryption)
{
    ReadRig rig(WifiModuleKind::Quatech); // WPA with WPA-PSK
    ASSERT_TRUE(rig.view.choose(W::kWpaAuth, 1)); // WPA2-PSK
    EXPECT_EQ(rig.view.items(W::kWpaEnc), (Items{"AES", "TKIP+AES"}));
    EXPECT_EQ(rig.view.text(W::kWpaEnc), "AES");
    EXPECT_TRUE(rig.view.isEnabled(W::kWpaEnc));
    // The stored digit is not the list position. AES is the first item in this list but is stored
    // as "1", because TKIP has the digit "0", as the switch back to WPA-PSK shows. A save that
    // wrote the position would turn AES into TKIP.
    EXPECT_EQ(rig.entry0().raw(field::WPAENC), "1");
    ASSERT_TRUE(rig.view.choose(W::kWpaAuth, 0));
    EXPECT_EQ(rig.view.items(W::kWpaEnc), (Items{"TKIP", "AES"}));
    EXPECT_EQ(rig.view.text(W::kWpaEnc), "TKIP");
    EXPECT_FALSE(rig.view.isEnabled(W::kWpaEnc));
    EXPECT_EQ(rig.entry0().raw(field::WPAENC), "0");
}

// A WPA key of 64 hex digits is the 256-bit key itself, while a passphrase may have at most 63
// characters. The window therefore has to look at the content before it can decide on the limit.
TEST(WpaKey, SixtyFourHexDigitsStayAPassphraseIsCutTo63)
{
    ReadRig rig(WifiModuleKind::Quatech);
    const std::string hexKey(64, 'a');
    ASSERT_TRUE(rig.view.type(W::kWpaKey, hexKey));
    EXPECT_EQ(rig.view.text(W::kWpaKey), hexKey);
    EXPECT_EQ(rig.view.lengthLimit(W::kWpaKey), 64);
    std::string passphrase = hexKey;
    // One character that is not a hex digit makes the whole text a passphrase, so the 64th
    // character is cut and the limit drops to 63.
    passphrase[10] = 'x';
    ASSERT_TRUE(rig.view.type(W::kWpaKey, passphrase));
    EXPECT_EQ(rig.view.text(W::kWpaKey), passphrase.substr(0, 63));
    EXPECT_EQ(rig.view.lengthLimit(W::kWpaKey), 63);
    // Saved as shown.
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    // The text after << is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    EXPECT_EQ(rig.model.lastWritten()->wpaKey(), passphrase.substr(0, 63));
}

// ---- Encryption and mode rules

TEST(EncryptionRule, IncAdhocRefusesWpa)
{
    ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { r.setDigit(field::MODE, 0); });
    EXPECT_EQ(rig.view.text(W::kMode), "adhoc");
    EXPECT_EQ(rig.view.text(W::kEncryption), "None");
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 3));
    // The refused choice does not stay in the list: the selection falls back to None, so what is
    // shown remains a combination the module can use.
    EXPECT_EQ(rig.view.text(W::kEncryption), "None");
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1)); // WEP is fine in an ad hoc network
    EXPECT_EQ(rig.view.text(W::kEncryption), "WEP64");
    EXPECT_EQ(rig.entry0().raw(field::ENCRYPTION), "1");
    EXPECT_EQ(rig.view.text(W::kKeyId), "KEY ID 1");
    // In an ad hoc network this module works with key 1 only, so the key ID is shown but locked
    // while the key itself can be edited.
    EXPECT_FALSE(rig.view.isEnabled(W::kKeyId));
    EXPECT_TRUE(rig.view.isEnabled(W::kKey1));
}

// Choosing the soft access point sets several controls at once: encryption, authentication, cipher
// and DHCP. The operator may then change only the authentication and the key. The save must carry
// the locked values too, not just the ones that can be edited.
TEST(ModeRule, IncSoftApTakesWpa2WithAesAndDhcp)
{
    ReadRig rig(WifiModuleKind::Inc);
    ASSERT_TRUE(rig.view.choose(W::kMode, 2));
    EXPECT_EQ(rig.view.text(W::kEncryption), "WPA");
    EXPECT_EQ(rig.view.items(W::kWpaAuth), (Items{"WPA-PSK", "WPA2-PSK"}));
    EXPECT_EQ(rig.view.text(W::kWpaAuth), "WPA2-PSK");
    EXPECT_EQ(rig.view.text(W::kWpaEnc), "AES");
    EXPECT_TRUE(rig.view.isChecked(W::kDhcp));
    EXPECT_EQ(rig.enabledAmong({W::kWpaAuth, W::kWpaKey, W::kWpaEnc, W::kIp, W::kDns, W::kDhcp, W::kEnterprise}),
              (std::set<int>{W::kWpaAuth, W::kWpaKey}));
    EXPECT_EQ(rig.entry0().raw(field::MODE), "2");
    // Saved as a soft access point with WPA2-PSK.
    ASSERT_TRUE(rig.view.type(W::kWpaKey, "softap-pass"));
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    const WifiSettings& w = *rig.model.lastWritten();
    // Joined in field order, so one comparison covers all five: mode 2, encryption 3 (WPA),
    // authentication 2 (WPA2-PSK), cipher 1 (AES) and DHCP 1. The authentication digit is one
    // above the list position, where WPA2-PSK is item 1.
    EXPECT_EQ(w.raw(field::MODE) + w.raw(field::ENCRYPTION) + w.raw(field::WPAAUTH) + w.raw(field::WPAENC) +
                  w.raw(field::DHCP),
              "23211");
}

// The 802.11a box belongs to ad hoc mode. Leaving that mode has to clear the tick as well as hide
// the box, or the long channel list would stay behind a control the operator can no longer see.
TEST(ModeRule, QuatechAdhocOffers80211aWithExtendedFields)
{
    ReadRig rig(WifiModuleKind::Quatech);
    EXPECT_FALSE(rig.view.isVisible(W::kUsing80211a));
    ASSERT_TRUE(rig.view.choose(W::kMode, 0));
    EXPECT_TRUE(rig.view.isVisible(W::kUsing80211a));
    EXPECT_EQ(rig.entry0().raw(field::MODE), "0");
    ASSERT_TRUE(rig.view.click(W::kUsing80211a));
    // With the box ticked the list grows from 14 to 31 channels. Going back to infrastructure
    // restores the 14 and selects channel 6.
    EXPECT_EQ(rig.view.items(W::kChannel).size(), 31u);
    ASSERT_TRUE(rig.view.choose(W::kMode, 1));
    EXPECT_FALSE(rig.view.isVisible(W::kUsing80211a));
    EXPECT_FALSE(rig.view.isChecked(W::kUsing80211a));
    EXPECT_EQ(rig.view.items(W::kChannel).size(), 14u);
    EXPECT_EQ(rig.view.text(W::kChannel), "6");
}

// ---- Enterprise settings

TEST(Enterprise, AcceptStoresIntoEntry0RefreshesTheWindowAndIsSaved)
{
    // The record starts as PEAP (1) with 802.1x (4) and an enterprise authentication (4), so the
    // window opens with the enterprise button enabled.
    ReadRig rig(WifiModuleKind::Quatech, [](WifiSettings& r) {
        r.setDigit(field::EAPTYPE, 1);
        r.setDigit(field::ENCRYPTION, 4);
        r.setDigit(field::WPAAUTH, 4);
        r.setEapId("operator");
    });
    EXPECT_EQ(rig.view.text(W::kEncryption), "802.1x");
    EXPECT_EQ(rig.view.items(W::kWpaAuth), (Items{"WPA-PSK", "WPA2-PSK", "WPA-ENT", "WPA2-ENT"}));
    ASSERT_TRUE(rig.view.isEnabled(W::kEnterprise));

    // The driver is queued before the click because the enterprise window is modal: it runs and
    // closes inside the click, and there is no later moment at which to operate it.
    rig.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_EQ(v.text(CEnterpriseSettingsDlg::kMethod), "PEAP");
        EXPECT_EQ(v.text(CEnterpriseSettingsDlg::kEapId), "operator");
        EXPECT_TRUE(v.choose(CEnterpriseSettingsDlg::kMethod, 0)); // None
        EXPECT_TRUE(v.click(CEnterpriseSettingsDlg::kAccept));
    });
    ASSERT_TRUE(rig.view.click(W::kEnterprise));
    // ASSERT rather than EXPECT, because the next line calls back() on the window list and needs
    // it to hold an entry.
    ASSERT_EQ(rig.childWindows(), (std::vector<int>{163}));
    EXPECT_EQ(rig.host.windows.back().result, IDOK);
    const WifiSettings& e = rig.entry0();
    // EAP type 0, encryption 3 (WPA), authentication 1 (WPA-PSK) and cipher 0 (TKIP). Without an
    // EAP method 802.1x cannot stay, so accepting None moves the entry to a pre-shared key and
    // clears the EAP ID.
    EXPECT_EQ(e.raw(field::EAPTYPE) + e.raw(field::ENCRYPTION) + e.raw(field::WPAAUTH) + e.raw(field::WPAENC), "0310");
    EXPECT_EQ(e.eapId(), "");
    EXPECT_EQ(rig.view.text(W::kEncryption), "WPA");
    EXPECT_EQ(rig.view.items(W::kWpaAuth), (Items{"WPA-PSK", "WPA2-PSK"}));
    EXPECT_EQ(rig.view.text(W::kWpaAuth), "WPA-PSK");

    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    EXPECT_EQ(rig.model.lastWritten()->raw(field::EAPTYPE), "0");
    EXPECT_EQ(rig.model.lastWritten()->eapId(), "");
}

// The driver changes the method before it cancels, so the test shows that edits in the enterprise
// window reach entry 0 only through Accept.
TEST(Enterprise, CancelChangesNothing)
{
    ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) {
        r.setDigit(field::EAPTYPE, 2);
        r.setDigit(field::ENCRYPTION, 4);
        r.setEapId("someone");
    });
    const auto before = rig.entry0().bytes();
    rig.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_EQ(v.items(CEnterpriseSettingsDlg::kMethod), (Items{"None", "PEAP", "TLS", "TTLS"}));
        EXPECT_TRUE(v.choose(CEnterpriseSettingsDlg::kMethod, 0));
        EXPECT_TRUE(v.click(CEnterpriseSettingsDlg::kCancel));
    });
    ASSERT_TRUE(rig.view.click(W::kEnterprise));
    EXPECT_EQ(rig.host.windows.back().result, IDCANCEL);
    EXPECT_EQ(rig.entry0().bytes(), before);
    EXPECT_EQ(rig.view.text(W::kEncryption), "802.1x");
}

// ---- Band, country and 5 GHz channels (INC modules of capability level 3)

void fiveGhz(WifiSettings& r, const char* country, const char* channel, int mode = 1)
{
    // Mode 1 is infrastructure, the default here; the soft access point cases pass 2.
    r.setDigit(field::MODE, mode);
    // '7' is the digit for 5 GHz in the records of INC modules; 2.4 GHz is '2'.
    r.setBand('7');
    r.setCountry(country);
    // The channel goes straight into a copy of the record's bytes, and the record is then built
    // again from them. Exactly three characters are copied, so shorter channels need a leading
    // space, as in " 36".
    auto bytes = r.bytes();
    std::copy_n(channel, 3, bytes.begin() + static_cast<std::ptrdiff_t>(field::CHANNEL5G.offset));
    r = *WifiSettings::fromBytes(bytes);
}

TEST(FiveGhz, KoreaOn149)
{
    ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { fiveGhz(r, "KR", "149"); });
    const MemoryDialogView& v = rig.view;
    EXPECT_EQ(v.items(W::kBand), (Items{"2.4GHz", "5GHz"}));
    EXPECT_EQ(v.text(W::kBand), "5GHz");
    EXPECT_EQ(v.items(W::kCountry).size(), 46u);
    EXPECT_EQ(v.text(W::kCountry), "Korea");
    EXPECT_EQ(v.items(W::kCountryChannel).size(), 21u);
    EXPECT_EQ(v.text(W::kCountryChannel), "149");
    for (int id : {W::kGroup5Ghz, W::kCountryLabel, W::kCountry, W::kCountryChannelLabel, W::kCountryChannel})
        EXPECT_TRUE(v.isVisible(id)) << id;
    EXPECT_FALSE(v.isEnabled(W::kChannel)); // the 2.4 GHz channel is not used
    EXPECT_TRUE(rig.host.messages.empty());
}

// A code that is not in the table must not fall back to some country. The full list is offered
// with nothing selected, and since the channels depend on the country, their list stays empty.
TEST(FiveGhz, UnknownCountrySelectsNothing)
{
    ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { fiveGhz(r, "XX", "149"); });
    EXPECT_EQ(rig.view.items(W::kCountry).size(), 46u);
    EXPECT_EQ(rig.view.selection(W::kCountry), -1);
    EXPECT_TRUE(rig.view.items(W::kCountryChannel).empty());
}

TEST(FiveGhz, AnotherCountryListsItsChannels)
{
    ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { fiveGhz(r, "KR", "149"); });
    // Channel 149 is both the one selected before and the first of Indonesia's set, so this case
    // does not tell keeping the channel apart from taking the first one.
    ASSERT_TRUE(rig.view.choose(W::kCountry, 18));
    EXPECT_EQ(rig.view.text(W::kCountry), "Indonesia");
    EXPECT_EQ(rig.view.items(W::kCountryChannel), (Items{"149", "153", "157", "161", "165"}));
    EXPECT_EQ(rig.view.text(W::kCountryChannel), "149");
}

TEST(FiveGhz, UnitedKingdomSkips136)
{
    ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { fiveGhz(r, "GB", "140"); });
    const Items channels = rig.view.items(W::kCountryChannel);
    // 136 is looked for by itself, and the neighbours are checked below: 132 must be followed
    // directly by 140, which shows that the gap is exactly one channel wide.
    EXPECT_EQ(std::find(channels.begin(), channels.end(), "136"), channels.end());
    const auto at132 = std::find(channels.begin(), channels.end(), "132");
    ASSERT_NE(at132, channels.end());
    EXPECT_EQ(*(at132 + 1), "140");
    EXPECT_EQ(rig.view.text(W::kCountryChannel), "140");
}

TEST(FiveGhz, AdhocCannotUse5GhzAndMovesToInfrastructure)
{
    ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { r.setDigit(field::MODE, 0); });
    EXPECT_EQ(rig.view.text(W::kBand), "2.4GHz");
    // The first choice of 5 GHz only moves the mode. The band already reads 5GHz, but the country
    // fields stay hidden and the channel list still holds the 14 channels of 2.4 GHz, so the
    // operator has to choose the band once more.
    ASSERT_TRUE(rig.view.choose(W::kBand, 1));
    EXPECT_EQ(rig.view.text(W::kMode), "infrastructure");
    EXPECT_EQ(rig.view.text(W::kBand), "5GHz");
    EXPECT_FALSE(rig.view.isVisible(W::kGroup5Ghz));
    EXPECT_EQ(rig.view.items(W::kChannel).size(), 14u);
    // Chosen again, now in infrastructure mode: the countries.
    ASSERT_TRUE(rig.view.choose(W::kBand, 1));
    EXPECT_TRUE(rig.view.isVisible(W::kGroup5Ghz));
    EXPECT_EQ(rig.view.text(W::kCountry), "USA");

    // Back to ad hoc with 5 GHz chosen: the mode rule does the same.
    ASSERT_TRUE(rig.view.choose(W::kMode, 0));
    // Ad hoc is refused here as well, and the country fields close again, which leaves the window
    // as it was after the first choice of the band.
    EXPECT_EQ(rig.view.text(W::kMode), "infrastructure");
    EXPECT_FALSE(rig.view.isVisible(W::kGroup5Ghz));
}

TEST(FiveGhz, SoftAccessPointTakesWpaWithTheNotice)
{
    ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { fiveGhz(r, "US", " 36"); });
    // WEP64 is accepted while the mode is still infrastructure, so it is the change of mode below
    // that replaces it with WPA and brings the notice.
    ASSERT_TRUE(rig.view.choose(W::kEncryption, 1)); // WEP64, which a 5 GHz soft access point refuses
    ASSERT_TRUE(rig.view.choose(W::kMode, 2));
    EXPECT_EQ(rig.view.text(W::kEncryption), "WPA");
    EXPECT_EQ(rig.view.text(W::kCountryChannel), "36"); // the first channel of its set
    ASSERT_EQ(rig.messageTexts(), (std::vector<std::string>{"5GHz(Encryption) is support none and WPA"}));
    EXPECT_EQ(rig.host.messages[0].title, "MobileSetupTool");
}

TEST(FiveGhz, TaiwanSoftAccessPointUses149)
{
    // The record holds channel 56 with the soft access point, a pair not offered for Taiwan, so
    // the read already moves the channel to 149 and the encryption to WPA.
    ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { fiveGhz(r, "TW", " 56", 2); }, UiLanguage::Korean);
    EXPECT_EQ(rig.view.text(W::kCountry), "Taiwan");
    EXPECT_EQ(rig.view.text(W::kCountryChannel), "149");
    EXPECT_EQ(rig.view.text(W::kEncryption), "WPA");
    // The read shows no notice: it comes with the operator's choice, in Korean.
    WifiWindowRig again(moduleOptions(WifiModuleKind::Inc), UiLanguage::Korean);
    // The steps of ReadRig are written out here because its constructor clears the messages, and
    // this part has to see whether the read itself produced one.
    WifiSettings r = again.model.record();
    fiveGhz(r, "TW", " 56", 2);
    again.model.setRecord(r);
    ASSERT_TRUE(again.openAndRead());
    EXPECT_TRUE(again.messageTexts().empty());
    // Leaving 5 GHz and coming back makes the band an operator's choice, which is what brings the
    // notice. Taiwan must still be selected afterwards.
    ASSERT_TRUE(again.view.choose(W::kBand, 0));
    ASSERT_TRUE(again.view.choose(W::kBand, 1));
    EXPECT_EQ(again.messageTexts(), (std::vector<std::string>{"5GHz(암호화)는 none과 WPA를 지원합니다."}));
    EXPECT_EQ(again.view.text(W::kCountry), "Taiwan");
}

TEST(FiveGhz, SaveWritesBandCountryAndChannel)
{
    {
        ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { fiveGhz(r, "KR", "149"); });
        ASSERT_TRUE(rig.view.choose(W::kCountryChannel, 18)); // 157
        ASSERT_TRUE(rig.view.click(W::kSaveInfo));
        ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
        const WifiSettings& w = *rig.model.lastWritten();
        // Band '7', the country code and the three-character channel, joined for one comparison.
        EXPECT_EQ(w.raw(field::BAND) + w.raw(field::COUNTRY) + w.raw(field::CHANNEL5G), "7KR157");
        // After the save the band follows the channel the module answered with.
        EXPECT_EQ(rig.view.text(W::kBand), "5GHz");
    }
    {
        ReadRig rig(WifiModuleKind::Inc, [](WifiSettings& r) { fiveGhz(r, "KR", "149"); });
        ASSERT_TRUE(rig.view.choose(W::kBand, 0));
        EXPECT_FALSE(rig.view.isVisible(W::kGroup5Ghz));
        ASSERT_TRUE(rig.view.choose(W::kChannel, 5));
        ASSERT_TRUE(rig.view.click(W::kSaveInfo));
        ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
        const WifiSettings& w = *rig.model.lastWritten();
        // With 2.4 GHz the 5 GHz channel field takes the 2.4 GHz channel, padded to three
        // characters: list position 5 is channel 6, written as " 06" there and as "06" in the
        // two-character field.
        EXPECT_EQ(w.raw(field::BAND) + w.raw(field::CHANNEL5G), "2 06");
        EXPECT_EQ(w.raw(field::CHANNEL), "06");
        EXPECT_EQ(rig.view.text(W::kBand), "2.4GHz");
        EXPECT_EQ(rig.view.text(W::kChannel), "6");
    }
}

TEST(Band, QuatechBandIsSavedAsItsDigit)
{
    ReadRig rig(WifiModuleKind::Quatech);
    EXPECT_EQ(rig.view.items(W::kBand), (Items{"AUTO", "2.4GHz", "5GHz"}));
    EXPECT_TRUE(rig.view.isVisible(W::kBand));
    ASSERT_TRUE(rig.view.choose(W::kBand, 2));
    EXPECT_FALSE(rig.view.isVisible(W::kGroup5Ghz)); // no countries for QUATECH
    ASSERT_TRUE(rig.view.click(W::kSaveInfo));
    ASSERT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    // For QUATECH the digit is the list position, so "2" means 5 GHz. In an INC record the same
    // digit means 2.4 GHz, so the band must be read together with the module kind.
    EXPECT_EQ(rig.model.lastWritten()->raw(field::BAND), "2");
}

} // namespace
} // namespace mst::ui

namespace mst::ui {
namespace {

using testing::WifiWindowRig;
using testing::moduleOptions;
using W = CWiFiSettings;

TEST(WifiWindowModules, AReadShowsOnlyWhatTheNewModuleHas)
{
    // The printer behind the port changes while the window stays open: an INC module of
    // capability level 3, then an element module, then a QUATECH module.
    WifiWindowRig rig(moduleOptions(sim::WifiModuleKind::Inc));
    // A reference to the window's controls, which stay the same through all three modules; only
    // the model behind the port is replaced.
    auto& v = rig.view;
    ASSERT_TRUE(rig.openAndRead());
    ASSERT_TRUE(v.isVisible(W::kBand));
    // Opens the country fields on purpose. The element module's read then has something to hide,
    // and fields left over from the previous module would be noticed.
    ASSERT_TRUE(v.choose(W::kBand, 1)); // 5GHz: the country fields show
    ASSERT_TRUE(v.isVisible(W::kCountry));
    ASSERT_TRUE(v.isVisible(W::kWps));
    ASSERT_TRUE(v.click(W::kClosePort));

    // Swapped only while the port is closed, so the next openAndRead finds the new module from its
    // start.
    rig.model = sim::WifiModuleModel(rig.settings, moduleOptions(sim::WifiModuleKind::Element));
    ASSERT_TRUE(rig.openAndRead());
    for (int id : {W::kBand, W::kBandLabel, W::kGroup5Ghz, W::kCountry, W::kCountryLabel, W::kCountryChannel,
                   W::kCountryChannelLabel, W::kLpdEnable, W::kLpdQueue, W::kUsing80211a, W::kWps})
        EXPECT_FALSE(v.isVisible(id)) << id;
    EXPECT_EQ(v.text(W::kWpaNote), "WPA Key is a read/writable. WPA Key is 8 to 64 ASCII characters.");
    ASSERT_TRUE(v.click(W::kClosePort));

    // Following the element module, this read has to bring the band list back and not merely leave
    // hidden what was hidden.
    rig.model = sim::WifiModuleModel(rig.settings, moduleOptions(sim::WifiModuleKind::Quatech));
    ASSERT_TRUE(rig.openAndRead());
    EXPECT_EQ(v.text(W::kWpaNote), "WPA Key is a write-only. The input range is 8 to 63 ASCII or 64 hex characters");
    EXPECT_EQ(v.text(W::kWepNote), "WEP Key is a write-only.");
    EXPECT_TRUE(v.isVisible(W::kBand)); // QUATECH modules have a band list
    EXPECT_FALSE(v.isVisible(W::kCountry));
}

TEST(WifiWindowBand, TheFiveGhzNoticeComesWithTheChoiceAndTheChosenCountryStays)
{
    WifiWindowRig rig(moduleOptions(sim::WifiModuleKind::Inc));
    auto& v = rig.view;
    ASSERT_TRUE(rig.openAndRead());
    const std::string notice = "5GHz(Encryption) is support none and WPA";
    // Counts this one text among all messages at the time of the call, so other messages do not
    // disturb the result and each check sees the current total.
    auto notices = [&] {
        const auto texts = rig.messageTexts();
        return std::count(texts.begin(), texts.end(), notice);
    };
    EXPECT_EQ(notices(), 0);
    ASSERT_TRUE(v.choose(W::kBand, 1)); // 5GHz, infrastructure: no notice yet
    // The table index is also the position in the country list, so it serves both for the choice
    // and for the later check of the selection.
    const int japan = *wifi::countryIndexByCode("JP");
    ASSERT_TRUE(v.choose(W::kCountry, japan));
    EXPECT_EQ(notices(), 0);

    // The soft access point on 5 GHz: the notice now, once, and Japan stays chosen.
    ASSERT_TRUE(v.choose(W::kMode, 2));
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(v.selection(W::kCountry), japan);

    // The save and the read after it bring no notice of their own.
    ASSERT_TRUE(v.type(W::kWpaKey, "correct horse battery staple"));
    ASSERT_TRUE(v.click(W::kSaveInfo));
    // Checked before the next line dereferences the result, which would have nothing to point to
    // if the save had been refused.
    ASSERT_TRUE(rig.model.lastWritten());
    EXPECT_EQ(rig.model.lastWritten()->country(), "JP");
    // Still one: saving and reading back fill the controls again but do not count as a choice by
    // the operator.
    EXPECT_EQ(notices(), 1);
}

} // namespace
} // namespace mst::ui
