// The enterprise settings window: what it offers and selects per module kind, what each EAP
// method shows, the length check of Accept, what Accept stores into the opener's record and
// tells the opener, and that Cancel and the element modules change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/enterprise_settings_dlg.h"
#include "support/scripted_host.h"

namespace mst::ui {
namespace {

using wifi::ModuleKind;
using wifi::WifiSettings;
using wifi::WifiWindowRefresh;
namespace field = wifi::field;
using D = CEnterpriseSettingsDlg;
using Items = std::vector<std::string>;

// Filled by position, so the order of the members matters. {1, 4, 4, 1, 2} sets the four leading
// digits and authentication 2, while provisioning keeps 1 and servers 5.
struct Digits {
    int eapType, encryption, wpaAuth, wpaEnc, authentication = 1, provisioning = 1, servers = 5;
};

// A record as a module sends it: texts padded with CR LF and spaces, the password with zeros.
WifiSettings moduleRecord(const Digits& d)
{
    // Each setter's result is checked, so that a value the record refuses fails here and not later
    // as a puzzling mismatch in the window.
    WifiSettings r;
    EXPECT_TRUE(r.setSsid("plant-net"));
    EXPECT_TRUE(r.setDigit(field::EAPTYPE, d.eapType));
    EXPECT_TRUE(r.setDigit(field::ENCRYPTION, d.encryption));
    EXPECT_TRUE(r.setDigit(field::WPAAUTH, d.wpaAuth));
    EXPECT_TRUE(r.setDigit(field::WPAENC, d.wpaEnc));
    EXPECT_TRUE(r.setDigit(field::AUTHENTICATION, d.authentication));
    EXPECT_TRUE(r.setDigit(field::FASTPROVISION, d.provisioning));
    // The server count is a number of three digits in the record and not a single one: 5 reads
    // back as "005".
    EXPECT_TRUE(r.setFastServers(d.servers));
    EXPECT_TRUE(r.setEapId("operator"));
    EXPECT_TRUE(r.setEapPassword("s3cret"));
    EXPECT_TRUE(r.setCaCert("ca.pem"));
    EXPECT_TRUE(r.setClientCert("client.pem"));
    EXPECT_TRUE(r.setPrivateKey("client.key"));
    return r;
}

// Builds the expected raw content of a text field, which raw() gives in its full width. "ca.pem"
// at width 66 is 6 characters and 60 zeros. A text longer than the width would be cut.
std::string zeroFilled(std::string text, std::size_t width)
{
    text.resize(width, '\0');
    return text;
}

// The members stand in the order they depend on each other: the host takes the clock and the
// dialog takes the host, so both must be built later and destroyed earlier. `entry0` plays the
// opener's record, and `refreshes` collects what Accept reports to the opener.
struct Rig {
    ManualClock clock;
    ScriptedHost host{clock};
    D dlg{host};
    WifiSettings entry0;
    std::vector<WifiWindowRefresh> refreshes;

    // Opens the window on entry0 as the Wi-Fi window does, lets `drive` act while it is shown.
    int open(ModuleKind kind, std::function<void(MemoryDialogView&)> drive)
    {
        // Loading comes before showing, since the window takes its record, module kind and
        // callback from here. The callback holds `this`, so the rig must outlive the dialog's use
        // of it.
        dlg.load(entry0, kind, [this](const WifiWindowRefresh& r) { refreshes.push_back(r); });
        // Queued before runModal(), which lets the driver act while the window is shown. An ASSERT
        // that fails inside `drive` leaves only that lambda, so the checks after open() still run.
        host.modalDrivers.push_back([drive](Dialog&, MemoryDialogView& v) { drive(v); });
        return host.runModal(dlg, nullptr);
    }
};

bool shown(const MemoryDialogView& v, int label, int control) { return v.isVisible(label) && v.isVisible(control); }
// Not the opposite of shown(): a label without its control, or a control without its label,
// satisfies neither of the two.
bool hidden(const MemoryDialogView& v, int label, int control) { return !v.isVisible(label) && !v.isVisible(control); }

// Reads the static template only, without a host or a record, so these are the texts before any
// module kind has changed them. ModuleKind::Other, for one, relabels the authentication list when
// the window opens.
TEST(EnterpriseSettingsDlg, TemplateIdsTextsAndIcons)
{
    const DialogTemplate& t = D::resource();
    EXPECT_EQ(t.id, 163);
    EXPECT_EQ(t.title.en, "Enterprise  Settings");
    struct Expect {
        int id;
        ControlKind kind;
        const char* text;
    };
    // Combo boxes and edits carry an empty caption; their wording is in the label that belongs to
    // them.
    const Expect controls[] = {
        {D::kMethod, ControlKind::ComboBox, ""},
        {D::kMethodLabel, ControlKind::Label, "Enterprise Security : "},
        {D::kWpaType, ControlKind::ComboBox, ""},
        {D::kWpaTypeLabel, ControlKind::Label, "WPA Type : "},
        {D::kEapId, ControlKind::Edit, ""},
        {D::kEapIdLabel, ControlKind::Label, "EAP ID : "},
        {D::kEapPassword, ControlKind::Edit, ""},
        {D::kEapPasswordLabel, ControlKind::Label, "EAP PASSWORD : "},
        {D::kAuthenticationLabel, ControlKind::Label, "Wi-Fi Authentication for WEP-LEAP : "},
        {D::kAuthentication, ControlKind::ComboBox, ""},
        {D::kCaCertLabel, ControlKind::Label, "CA Certificate File Name : "},
        {D::kCaCert, ControlKind::Edit, ""},
        {D::kClientCertLabel, ControlKind::Label, "Client Certificate File Name : "},
        {D::kClientCert, ControlKind::Edit, ""},
        {D::kPrivateKeyLabel, ControlKind::Label, "Private Key File Name : "},
        {D::kPrivateKey, ControlKind::Edit, ""},
        {D::kFastProvisioningLabel, ControlKind::Label, "EAP-FAST Provisioning Type : "},
        {D::kFastProvisioning, ControlKind::ComboBox, ""},
        {D::kFastServersLabel, ControlKind::Label, "Maximum of EAP-FAST Servers : "},
        {D::kFastServers, ControlKind::ComboBox, ""},
        {IDOK, ControlKind::Button, "Accept"},
        {IDCANCEL, ControlKind::Button, "Cancel"},
    };
    for (const auto& c : controls) {
        const ControlTemplate* ct = t.find(c.id);
        // Fatal, because the next checks read through the pointer; the id tells which control the
        // template lacks.
        ASSERT_TRUE(ct) << c.id;
        EXPECT_EQ(ct->kind, c.kind) << c.id;
        EXPECT_EQ(ct->caption.en, c.text) << c.id;
    }
    EXPECT_EQ(t.find(IDOK)->icon, 145);
    EXPECT_EQ(t.find(IDCANCEL)->icon, 132);
    // The style is a set of bits, so only the one bit is tested and other styles may be set beside
    // it.
    EXPECT_TRUE(t.find(D::kWpaType)->style & StyleDisabled);
    EXPECT_TRUE(t.find(D::kEapPassword)->style & StylePassword);
}

// EAPTYPE 4 and 5 are LEAP and FAST, which this module kind does not list. The window must still
// open on such a record, with no method selected.
TEST(EnterpriseSettingsDlg, IncOffersFourMethodsAndNoLeapOrFast)
{
    for (int eapType : {4, 5}) {
        SCOPED_TRACE(eapType);
        Rig rig;
        rig.entry0 = moduleRecord({eapType, 4, 3, 1});
        rig.open(ModuleKind::Inc, [](MemoryDialogView& v) {
            EXPECT_EQ(v.items(D::kMethod), (Items{"None", "PEAP", "TLS", "TTLS"}));
            EXPECT_EQ(v.items(D::kWpaType), (Items{"None", "WPA-PSK", "WPA2-PSK", "WPA-ENT", "WPA2-ENT"}));
            EXPECT_EQ(v.items(D::kAuthentication), (Items{"None", "Open System", "Shared Key", "Both"}));
            EXPECT_EQ(v.items(D::kFastProvisioning), (Items{"Unauthenticated", "Authenticated", "Either"}));
            // The four entries stand for the digits 0 to 3, so neither 4 nor 5 finds a place and
            // the selection is -1.
            EXPECT_EQ(v.selection(D::kMethod), -1);
            EXPECT_FALSE(v.isEnabled(D::kEapId));
            EXPECT_FALSE(v.isEnabled(D::kEapPassword));
            // The identity is loaded from the record even though its edit is disabled for want of
            // a method.
            EXPECT_EQ(v.text(D::kEapId), "operator");
            EXPECT_EQ(v.icon(IDOK), 145);
            EXPECT_EQ(v.icon(IDCANCEL), 132);
        });
    }
}

// Both records hold EAPTYPE 4, so that digit alone cannot tell the two LEAP entries apart.
// ENCRYPTION decides: 3 opens on WPA-LEAP (entry 5) and 4 on WEP-LEAP (entry 4).
TEST(EnterpriseSettingsDlg, QuatechLeapOpensByEncryption)
{
    struct Case {
        int encryption;
        int method;
        const char* methodText;
        int wpaTypeShown;
        bool authenticationShown;
    };
    const Case cases[] = {{3, 5, "WPA-LEAP", 3, false}, {4, 4, "WEP-LEAP", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.methodText);
        Rig rig;
        rig.entry0 = moduleRecord({4, c.encryption, 1, 1});
        rig.open(ModuleKind::Quatech, [&](MemoryDialogView& v) {
            EXPECT_EQ(v.items(D::kMethod),
                      (Items{"None", "PEAP", "TLS", "TTLS", "WEP-LEAP", "WPA-LEAP", "WPA-FAST", "WPA2-FAST"}));
            EXPECT_EQ(v.selection(D::kMethod), c.method);
            EXPECT_EQ(v.text(D::kMethod), c.methodText);
            // WPAAUTH is 1 in both records, so the different WPA types shown, 3 and 0, cannot come
            // from that digit.
            EXPECT_EQ(v.selection(D::kWpaType), c.wpaTypeShown);
            EXPECT_TRUE(v.isEnabled(D::kEapId));
            // LEAP takes 32 characters for the identity, half of what the certificate methods take
            // in the next test.
            EXPECT_EQ(v.lengthLimit(D::kEapId), 32);
            EXPECT_EQ(v.lengthLimit(D::kEapPassword), 32);
            EXPECT_EQ(v.isVisible(D::kAuthentication), c.authenticationShown);
            EXPECT_EQ(v.isVisible(D::kAuthenticationLabel), c.authenticationShown);
            EXPECT_TRUE(hidden(v, D::kCaCertLabel, D::kCaCert));
            EXPECT_TRUE(hidden(v, D::kFastServersLabel, D::kFastServers));
        });
    }
}

// Goes through the methods that open with certificate or FAST controls, and None, which has
// neither. The two FAST rows share EAPTYPE 5 and differ in WPAAUTH: 3 selects entry 6 and 4
// selects entry 7.
TEST(EnterpriseSettingsDlg, MethodsShowTheirGroups)
{
    struct Case {
        ModuleKind kind;
        Digits digits;
        int method;
        bool ca, client, key, provisioning, servers;
    };
    const Case cases[] = {
        {ModuleKind::Quatech, {1, 4, 4, 1}, 1, true, false, false, false, false},  // PEAP
        {ModuleKind::Quatech, {2, 4, 4, 1}, 2, true, true, true, false, false},    // TLS
        {ModuleKind::Inc, {3, 4, 4, 1}, 3, true, false, false, false, false},      // TTLS
        {ModuleKind::Quatech, {5, 4, 3, 1}, 6, true, false, false, true, true},    // WPA-FAST
        {ModuleKind::Quatech, {5, 4, 4, 1}, 7, true, false, false, true, true},    // WPA2-FAST
        {ModuleKind::Quatech, {0, 3, 1, 0}, 0, false, false, false, false, false}, // None
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        Rig rig;
        rig.entry0 = moduleRecord(c.digits);
        rig.open(c.kind, [&](MemoryDialogView& v) {
            // Fatal, since the visibility expected below belongs to this method and would mean
            // nothing for another one.
            ASSERT_EQ(v.selection(D::kMethod), c.method);
            EXPECT_EQ(shown(v, D::kCaCertLabel, D::kCaCert), c.ca);
            EXPECT_EQ(shown(v, D::kClientCertLabel, D::kClientCert), c.client);
            EXPECT_EQ(shown(v, D::kPrivateKeyLabel, D::kPrivateKey), c.key);
            EXPECT_EQ(shown(v, D::kFastProvisioningLabel, D::kFastProvisioning), c.provisioning);
            EXPECT_EQ(shown(v, D::kFastServersLabel, D::kFastServers), c.servers);
            // None of these rows is WEP-LEAP, the one Quatech method here that shows the
            // authentication list.
            EXPECT_FALSE(v.isVisible(D::kAuthentication));
            EXPECT_EQ(v.isEnabled(D::kEapId), c.method != 0);
            if (c.method != 0) {
                EXPECT_EQ(v.lengthLimit(D::kEapId), 64);
            }
        });
    }
}

// Starts from PEAP with WPAAUTH 4 and changes to None inside the window, so each digit checked
// below as 0, 3, 1 and 0 differs from the one loaded (1, 4, 4 and 1).
TEST(EnterpriseSettingsDlg, NoneStoresItsDigitsAndEmptiesIdentityAndPassword)
{
    Rig rig;
    rig.entry0 = moduleRecord({1, 4, 4, 1, 2});
    // A copy taken before the window opens, because Accept writes into `entry0` itself.
    const WifiSettings before = rig.entry0;
    const int result = rig.open(ModuleKind::Quatech, [](MemoryDialogView& v) {
        // Shows that the password was loaded, so that the empty text after the change of method
        // proves it was cleared.
        EXPECT_EQ(v.text(D::kEapPassword), "s3cret");
        ASSERT_TRUE(v.choose(D::kMethod, 0));
        EXPECT_EQ(v.text(D::kEapId), "");
        EXPECT_EQ(v.text(D::kEapPassword), "");
        EXPECT_FALSE(v.isEnabled(D::kEapId));
        EXPECT_FALSE(v.isEnabled(D::kEapPassword));
        EXPECT_EQ(v.text(D::kWpaType), "None");
        EXPECT_TRUE(v.click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    const WifiSettings& r = rig.entry0;
    EXPECT_EQ(r.raw(field::EAPTYPE), "0");
    EXPECT_EQ(r.raw(field::ENCRYPTION), "3");
    EXPECT_EQ(r.raw(field::WPAAUTH), "1");
    EXPECT_EQ(r.raw(field::WPAENC), "0");
    // The texts go back zero-filled; the file names were not touched.
    EXPECT_EQ(r.raw(field::EAPID), std::string(66, '\0'));
    EXPECT_EQ(r.raw(field::EAPPASSWORD), std::string(64, '\0'));
    EXPECT_EQ(r.raw(field::CACERT), zeroFilled("ca.pem", 66));
    // The authentication 2 from the record survives, as None offers no list to change it;
    // provisioning and servers stay as loaded too.
    EXPECT_EQ(r.raw(field::AUTHENTICATION), "2");
    EXPECT_EQ(r.raw(field::FASTPROVISION), "1");
    EXPECT_EQ(r.raw(field::FASTSERVERS), "005");
    // Nothing outside the enterprise fields changed.
    EXPECT_EQ(r.ssid(), before.ssid());
    // The fixture never sets this field, so it stands for the parts of the record that the window
    // must leave as they were.
    EXPECT_EQ(r.raw(field::LPDQUEUE), before.raw(field::LPDQUEUE));

    // The opener learns what its lists show now.
    ASSERT_EQ(rig.refreshes.size(), 1u);
    const WifiWindowRefresh& w = rig.refreshes[0];
    EXPECT_EQ(w.encryptionSelection, 3);
    EXPECT_EQ(w.authenticationSelection, 2);
    // Unset and not 0: for this module kind the opener is not told to move its WPA encryption
    // list. ModuleKind::Other does it the other way round.
    EXPECT_FALSE(w.wpaEncryptionSelection);
    EXPECT_EQ(w.wpaAuthenticationItems, (Items{"WPA-PSK", "WPA2-PSK"}));
    // A position in the two items above and not the digit: WPAAUTH 1 is WPA-PSK, which is entry 0
    // because this list has no "None" in front.
    EXPECT_EQ(w.wpaAuthenticationSelection, 0);
    EXPECT_EQ(rig.dlg.settings().eapType, 0);
}

// Changing the method shortens text that is already in the edit. The record opens on PEAP, whose
// limit of 64 lets all 40 characters in; WEP-LEAP then keeps the first 32.
TEST(EnterpriseSettingsDlg, WepLeapCutsTo32AndStoresItsAuthentication)
{
    Rig rig;
    rig.entry0 = moduleRecord({1, 4, 4, 1, 1});
    const std::string id40(40, 'i');
    rig.open(ModuleKind::Quatech, [&](MemoryDialogView& v) {
        ASSERT_TRUE(v.type(D::kEapId, id40));
        EXPECT_EQ(v.text(D::kEapId), id40);
        ASSERT_TRUE(v.choose(D::kMethod, 4)); // WEP-LEAP
        EXPECT_EQ(v.text(D::kEapId), std::string(32, 'i'));
        EXPECT_EQ(v.lengthLimit(D::kEapId), 32);
        EXPECT_TRUE(shown(v, D::kAuthenticationLabel, D::kAuthentication));
        ASSERT_TRUE(v.choose(D::kAuthentication, 3)); // Both
        EXPECT_TRUE(v.click(IDOK));
    });
    const WifiSettings& r = rig.entry0;
    // The cut text is what gets stored: 32 characters followed by 34 zeros.
    EXPECT_EQ(r.raw(field::EAPID), zeroFilled(std::string(32, 'i'), 66));
    EXPECT_EQ(r.raw(field::EAPTYPE), "4");
    EXPECT_EQ(r.raw(field::ENCRYPTION), "4");
    // The method sets this digit as well: the record came with WPAAUTH 4 and leaves with 1.
    EXPECT_EQ(r.raw(field::WPAAUTH), "1");
    EXPECT_EQ(r.raw(field::WPAENC), "1");
    EXPECT_EQ(r.raw(field::AUTHENTICATION), "3");
    ASSERT_EQ(rig.refreshes.size(), 1u);
    EXPECT_EQ(rig.refreshes[0].authenticationSelection, 3);
    EXPECT_EQ(rig.refreshes[0].encryptionSelection, 4);
    // With ENCRYPTION 4 the opener's list also has the two ENT entries; after None, which stores
    // 3, it had the PSK ones only.
    EXPECT_EQ(rig.refreshes[0].wpaAuthenticationItems, (Items{"WPA-PSK", "WPA2-PSK", "WPA-ENT", "WPA2-ENT"}));
}

// The list runs from "001" to "255", so a count sits at the position one below it: 2 is entry 1
// and 255 is entry 254. A count of 0 has no entry and is raised to the first.
TEST(EnterpriseSettingsDlg, ServerCountBelowTwoSelects001)
{
    struct Case {
        int count;
        int selection;
        const char* stored;
    };
    // 999 lies past the end of the list: nothing is selected, and Accept then leaves the count in
    // the record as it was. The row with 0 shows the opposite, since its selected entry is written
    // back as "001".
    const Case cases[] = {{0, 0, "001"}, {1, 0, "001"}, {2, 1, "002"}, {255, 254, "255"}, {999, -1, "999"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Rig rig;
        rig.entry0 = moduleRecord({5, 4, 3, 1, 1, 1, c.count});
        rig.open(ModuleKind::Quatech, [&](MemoryDialogView& v) {
            EXPECT_EQ(v.items(D::kFastServers).size(), 255u);
            EXPECT_EQ(v.items(D::kFastServers).front(), "001");
            EXPECT_EQ(v.items(D::kFastServers).back(), "255");
            EXPECT_EQ(v.selection(D::kFastServers), c.selection);
            EXPECT_TRUE(v.click(IDOK));
        });
        EXPECT_EQ(rig.entry0.raw(field::FASTSERVERS), c.stored);
    }

    // Choosing an entry stores its number; the provisioning list stores its position.
    Rig rig;
    // Provisioning 7 and one server, both different from what is chosen below, so the stored
    // values must come from the lists.
    rig.entry0 = moduleRecord({5, 4, 4, 1, 1, 7, 1});
    rig.open(ModuleKind::Quatech, [](MemoryDialogView& v) {
        EXPECT_EQ(v.selection(D::kFastProvisioning), 0); // 7 is no provisioning type
        // Entry 41 is the 42nd, hence "042" in the record.
        ASSERT_TRUE(v.choose(D::kFastServers, 41));
        ASSERT_TRUE(v.choose(D::kFastProvisioning, 2));
        EXPECT_TRUE(v.click(IDOK));
    });
    EXPECT_EQ(rig.entry0.raw(field::FASTSERVERS), "042");
    EXPECT_EQ(rig.entry0.raw(field::FASTPROVISION), "2");
}

// The length is checked at Accept and not while typing, so the edit takes 65 characters and the
// button refuses them. The second half then shows that 64, the longest name allowed, goes through
// in the same window.
TEST(EnterpriseSettingsDlg, TooLongFileNameIsRefusedAndTheWindowStays)
{
    Rig rig;
    rig.entry0 = moduleRecord({1, 4, 4, 1});
    const WifiSettings before = rig.entry0;
    const std::string name65(65, 'c'), name64(64, 'c');
    const int result = rig.open(ModuleKind::Quatech, [&](MemoryDialogView& v) {
        ASSERT_TRUE(v.type(D::kCaCert, name65));
        EXPECT_TRUE(v.click(IDOK));
        // The refusal keeps the window open and puts the focus on the edit to correct.
        EXPECT_FALSE(v.closed());
        EXPECT_EQ(v.focus(), D::kCaCert);
        // Compares the whole record from inside the driver, while the window is still up; after
        // the second Accept it would be too late to see a partial store.
        EXPECT_EQ(rig.entry0.bytes(), before.bytes()); // nothing stored yet
        EXPECT_TRUE(rig.refreshes.empty());

        ASSERT_TRUE(v.type(D::kCaCert, name64));
        // A 64-character password is read as its first 63 characters.
        ASSERT_TRUE(v.type(D::kEapPassword, std::string(64, 'p')));
        EXPECT_TRUE(v.click(IDOK));
        EXPECT_TRUE(v.closed());
    });
    EXPECT_EQ(result, IDOK);
    // One message for two presses of Accept: the accepted one says nothing, not even about the
    // password it shortens.
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Please enter no more than 64 characters.");
    EXPECT_EQ(rig.host.messages[0].title, "MobileSetupTool");
    EXPECT_EQ(rig.entry0.raw(field::CACERT), zeroFilled(name64, 66));
    // 63 characters and one zero fill the 64 bytes of the field.
    EXPECT_EQ(rig.entry0.raw(field::EAPPASSWORD), zeroFilled(std::string(63, 'p'), 64));
    EXPECT_EQ(rig.refreshes.size(), 1u);
}

// Record texts may be padded with spaces, so the first space counts as the end of the text, even
// where more words follow: "first second" is shown as "first".
TEST(EnterpriseSettingsDlg, ATextEndsAtItsFirstSpace)
{
    Rig rig;
    rig.entry0 = moduleRecord({1, 4, 4, 1});
    ASSERT_TRUE(rig.entry0.setEapId("first second"));
    rig.open(ModuleKind::Quatech, [](MemoryDialogView& v) {
        EXPECT_EQ(v.text(D::kEapId), "first");
        EXPECT_EQ(v.text(D::kCaCert), "ca.pem");
        EXPECT_EQ(v.text(D::kPrivateKey), "client.key");
    });
}

// For this kind the control that Quatech uses for WEP-LEAP authentication holds the WPA encryption
// instead, under another label, and the WPA type can be chosen by hand. The test follows both from
// the record to the lists and back.
TEST(EnterpriseSettingsDlg, KindFourHasItsOwnLists)
{
    Rig rig;
    rig.entry0 = moduleRecord({2, 4, 4, 1});
    rig.open(ModuleKind::Other, [](MemoryDialogView& v) {
        EXPECT_EQ(v.items(D::kMethod), (Items{"None", "PEAP", "TLS", "TTLS", "LEAP", "FAST"}));
        EXPECT_EQ(v.items(D::kWpaType), (Items{"None", "WPA-ENT", "WPA2-ENT"}));
        EXPECT_EQ(v.items(D::kAuthentication), (Items{"TKIP", "AES"}));
        EXPECT_EQ(v.text(D::kAuthenticationLabel), "Encryption : ");
        EXPECT_EQ(v.selection(D::kMethod), 2);         // TLS
        // This list has no PSK entries, so positions and digits differ: WPAAUTH 4 is shown as
        // entry 2, and entry 1 is stored below as 3.
        EXPECT_EQ(v.selection(D::kWpaType), 2);        // WPA2-ENT
        // WPAENC 1 is AES, and TKIP, entry 0, goes back as 0.
        EXPECT_EQ(v.selection(D::kAuthentication), 1); // AES
        EXPECT_TRUE(v.isEnabled(D::kWpaType));
        EXPECT_TRUE(hidden(v, D::kFastProvisioningLabel, D::kFastProvisioning));
        EXPECT_TRUE(hidden(v, D::kFastServersLabel, D::kFastServers));
        EXPECT_TRUE(shown(v, D::kClientCertLabel, D::kClientCert));
        EXPECT_TRUE(shown(v, D::kAuthenticationLabel, D::kAuthentication));

        ASSERT_TRUE(v.choose(D::kMethod, 3)); // TTLS: the CA certificate only
        EXPECT_TRUE(shown(v, D::kCaCertLabel, D::kCaCert));
        // The client certificate was visible for TLS above, so this shows that a change of method
        // also hides what is no longer needed.
        EXPECT_TRUE(hidden(v, D::kClientCertLabel, D::kClientCert));
        ASSERT_TRUE(v.choose(D::kWpaType, 1));       // WPA-ENT
        ASSERT_TRUE(v.choose(D::kAuthentication, 0)); // TKIP
        EXPECT_TRUE(v.click(IDOK));
    });
    const WifiSettings& r = rig.entry0;
    EXPECT_EQ(r.raw(field::EAPTYPE), "3");
    EXPECT_EQ(r.raw(field::ENCRYPTION), "4");
    EXPECT_EQ(r.raw(field::WPAAUTH), "3");
    EXPECT_EQ(r.raw(field::WPAENC), "0");
    // Kind 4 keeps no WEP-LEAP authentication or EAP-FAST options.
    EXPECT_EQ(r.raw(field::AUTHENTICATION), "1");
    EXPECT_EQ(r.raw(field::FASTSERVERS), "005");
    ASSERT_EQ(rig.refreshes.size(), 1u);
    const WifiWindowRefresh& w = rig.refreshes[0];
    // Here the encryption selection is the one left unset, and the WPA encryption is reported in
    // its place.
    EXPECT_FALSE(w.encryptionSelection);
    EXPECT_EQ(w.wpaEncryptionSelection, 0);
    EXPECT_EQ(w.wpaAuthenticationItems, (Items{"None", "WPA-PSK", "WPA2-PSK", "WPA-ENT", "WPA2-ENT"}));
    // The opener's list for this kind begins with "None", so the position equals the stored digit
    // 3, WPA-ENT.
    EXPECT_EQ(w.wpaAuthenticationSelection, 3);
}

// None locks the WPA type and encryption lists along with the identity, while for the other
// methods of this kind the user may set them.
TEST(EnterpriseSettingsDlg, KindFourNoneDisablesItsLists)
{
    Rig rig;
    rig.entry0 = moduleRecord({1, 4, 3, 1});
    rig.open(ModuleKind::Other, [](MemoryDialogView& v) {
        ASSERT_TRUE(v.choose(D::kMethod, 0));
        EXPECT_EQ(v.text(D::kWpaType), "None");
        EXPECT_FALSE(v.isEnabled(D::kWpaType));
        EXPECT_FALSE(v.isEnabled(D::kAuthentication));
        EXPECT_FALSE(v.isEnabled(D::kEapId));
        EXPECT_EQ(v.text(D::kEapId), "");
        EXPECT_TRUE(v.click(IDOK));
    });
    EXPECT_EQ(rig.entry0.raw(field::EAPTYPE), "0");
    // Stored as 0 here, whereas None on a Quatech module stores 1.
    EXPECT_EQ(rig.entry0.raw(field::WPAAUTH), "0");
    ASSERT_EQ(rig.refreshes.size(), 1u);
    // Without a method the ENT entries are gone from the opener's list, though "None" stays at its
    // head.
    EXPECT_EQ(rig.refreshes[0].wpaAuthenticationItems, (Items{"None", "WPA-PSK", "WPA2-PSK"}));
}

// For these kinds the window opens with empty lists and texts, although the record holds PEAP and
// an identity. Accept must close it as usual without storing or reporting anything.
TEST(EnterpriseSettingsDlg, ElementModulesShowNothingAndChangeNothing)
{
    for (ModuleKind kind : {ModuleKind::Sollae, ModuleKind::None}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Rig rig;
        rig.entry0 = moduleRecord({1, 4, 4, 1});
        const WifiSettings before = rig.entry0;
        const int result = rig.open(kind, [](MemoryDialogView& v) {
            for (int id : {D::kMethod, D::kWpaType, D::kAuthentication, D::kFastProvisioning, D::kFastServers}) {
                EXPECT_TRUE(v.items(id).empty()) << id;
                EXPECT_EQ(v.selection(id), -1) << id;
            }
            EXPECT_EQ(v.text(D::kEapId), "");
            EXPECT_EQ(v.icon(IDOK), 145);
            // Typed so that there is something Accept could store by mistake; the unchanged bytes
            // below show that it does not.
            v.type(D::kEapId, "someone");
            EXPECT_TRUE(v.click(IDOK));
            EXPECT_TRUE(v.closed());
        });
        // The result is IDOK even so, which means the opener cannot tell from it whether the
        // record changed; the missing refresh tells.
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(rig.entry0.bytes(), before.bytes());
        EXPECT_TRUE(rig.refreshes.empty());
        EXPECT_TRUE(rig.host.messages.empty());
    }
}

// Choosing None empties the identity in the window, so the cancelled state differs visibly from
// the record. Neither the record nor the dialog's own settings may take it over.
TEST(EnterpriseSettingsDlg, CancelChangesNothing)
{
    Rig rig;
    rig.entry0 = moduleRecord({2, 4, 4, 1});
    const WifiSettings before = rig.entry0;
    const int result = rig.open(ModuleKind::Quatech, [](MemoryDialogView& v) {
        ASSERT_TRUE(v.choose(D::kMethod, 0));
        EXPECT_TRUE(v.click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(rig.entry0.bytes(), before.bytes());
    EXPECT_TRUE(rig.refreshes.empty());
    // The settings still hold what was loaded; after an Accept with None they gave 0.
    EXPECT_EQ(rig.dlg.settings().eapType, 2);
    EXPECT_EQ(rig.dlg.settings().eapId, "operator");

    // Opened again, the window starts from the record, not from what was cancelled.
    rig.open(ModuleKind::Quatech, [](MemoryDialogView& v) {
        // open() loads the record again, so TLS and its identity are back in the same dialog
        // object.
        EXPECT_EQ(v.selection(D::kMethod), 2);
        EXPECT_EQ(v.text(D::kEapId), "operator");
        // Leaves by pressCancel() this time, where the first round clicked the button; the record
        // must come through both unchanged.
        EXPECT_TRUE(v.pressCancel());
    });
    EXPECT_EQ(rig.entry0.bytes(), before.bytes());
}

} // namespace
} // namespace mst::ui
