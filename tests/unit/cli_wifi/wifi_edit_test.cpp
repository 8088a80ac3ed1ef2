// The options and secrets of mst wifi set, and the record a change makes for a record
// module as the settings window would make it. Every record here is written by hand: a
// module's record as read, and for each change the same bytes with the fields the change
// touches written over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/wifi_options.h"
#include "module/module_write_flow.h"

namespace mst::cli {
namespace {

using wifi::ModuleKind;
using wifi::WifiSettings;

// ---- Records written by hand

void put(Bytes& r, std::size_t offset, std::string_view text)
{
    // Writes in place without a bounds check, so offset plus text length must stay inside the
    // record. Bytes behind the text keep their old value, so a shorter value needs its padding
    // spelled out by the caller.
    std::copy(text.begin(), text.end(), r.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Text fields are padded with blanks to their full width: "Home\r\n" and 28 spaces fill the 34
// bytes from 14 up to the next field at 48.
std::string spaces(std::size_t n) { return std::string(n, ' '); }
// The string carries its length, so the null bytes survive the conversion to string_view. A
// literal of nulls would end at the first one and write nothing.
std::string zeros(std::size_t n) { return std::string(n, '\0'); }

// A QUATECH module on WPA-PSK with AES, with the LPD fields.
Bytes quatechRecord()
{
    // A filler that differs from blanks and nulls makes a save that strays outside the known
    // fields show up in the comparison.
    Bytes r(1013, 'Q'); // bytes no field covers
    put(r, 0, "03");
    put(r, 2, "0011223344AA");
    put(r, 14, "Home\r\n" + spaces(28));
    put(r, 48, "0");
    // Four addresses of eight hex digits each, 32 characters that end right before the field at
    // 81.
    put(r, 49, "C0A80032FFFFFF00C0A8000108080808"); // 192.168.0.50/24, gateway .1, DNS 8.8.8.8
    put(r, 81, "1"); // infrastructure
    put(r, 82, "06");
    put(r, 84, "3"); // WPA
    put(r, 85, "1"); // open system
    put(r, 86, "1");
    // Four keys of 26 hex digits each, at 87, 113, 139 and 165.
    put(r, 87, zeros(104));
    put(r, 191, "11"); // WPA-PSK, AES
    // 15 characters and 49 nulls make the 64 bytes of the field.
    put(r, 193, "Home-Passphrase" + zeros(49));
    // The port is kept as four hex digits: 0x238C is 9100.
    put(r, 257, "238C"); // 9100
    put(r, 286, "0");
    put(r, 302, "0");
    // An empty text field starts with its CR LF, and the 64 blanks behind it complete the 66
    // bytes.
    put(r, 303, "\r\n" + spaces(64));
    put(r, 369, zeros(64));
    put(r, 433, "\r\n" + spaces(64));
    put(r, 499, "\r\n" + spaces(64));
    put(r, 565, "\r\n" + spaces(64));
    put(r, 631, "0001");
    put(r, 635, "0");
    put(r, 636, "lp\r\n" + zeros(30));
    // Left-aligned here, while the INC record holds the same three bytes right-aligned as " 06".
    // The expected records below keep to that difference.
    put(r, 670, "6  ");
    put(r, 673, "0");
    put(r, 674, "US");
    return r;
}

// An INC module of capability level 3 as an infrastructure client on 2.4 GHz (with WPA, which
// it chooses itself there), its keys reported as 26 spaces.
Bytes incRecord()
{
    // Starts from the QUATECH record, so whatever is not overwritten here, such as the addresses,
    // the port and the passphrase, is the same in both. A change to quatechRecord() also reaches
    // this record and otherRecord().
    Bytes r = quatechRecord();
    put(r, 87, spaces(104));
    put(r, 191, "52");
    put(r, 286, "3");
    put(r, 670, " 06");
    put(r, 673, "2");
    return r;
}

// A module of kind 4 without the LPD fields.
Bytes otherRecord()
{
    Bytes r = quatechRecord();
    put(r, 84, "0");
    put(r, 191, "00");
    // No passphrase is stored, so a case that turns WPA on must bring one in its secrets.
    // WpaWithoutAnyKey relies on this to be refused.
    put(r, 193, zeros(64));
    put(r, 636, spaces(34));
    put(r, 670, spaces(3));
    put(r, 673, " ");
    return r;
}

// Either refusal is set and record is empty, or refusal is empty and record holds the complete
// bytes after the save. Look at refusal before using record.
struct Outcome {
    std::optional<std::string> refusal;
    Bytes record;
};

// The options and secrets through the option parsing, the window's rules and the save's build.
Outcome save(const Bytes& asRead, ModuleKind kind, const WifiSetOptions& o, const std::string& secrets = "")
{
    // The secrets are parsed before the options, so a fault in the secrets text is the one
    // reported when both are wrong.
    WifiSecrets s;
    if (auto r = parseWifiSecrets(secrets, s)) return {r->message, {}};
    WifiEdit e;
    // The secrets are moved into the edit here, so s must not be read after this line.
    if (auto r = parseWifiEdit(o, std::move(s), e)) return {r->message, {}};
    // The result is dereferenced unchecked: asRead has to be a record that fromBytes accepts, as
    // the three hand-written ones are.
    WifiSettings entry0 = *WifiSettings::fromBytes(asRead);
    // An English read of a module whose keys are write-only takes them out of the record shown.
    wifi::HeldKeys held;
    // Must come before planRecordSave, so that the rules see the record without its keys, as the
    // window does. The keys taken out go to buildSaveRecord in held; for the other kinds held
    // stays as constructed.
    if (wifi::keysAreWriteOnly(kind)) held = wifi::takeKeys(entry0);
    wifi::WifiValues v;
    // Applies the edit to what the record shows and fills v with the resulting values. The rules
    // that depend on the module kind can refuse here, before entry0 is built anew.
    if (auto r = planRecordSave(entry0, kind, UiLanguage::English, e, v)) return {r->message, {}};
    if (auto m = wifi::buildSaveRecord(entry0, kind, v, held)) return {*m, {}};
    // buildSaveRecord changes entry0 itself, so the outcome is read from there and copied out
    // before the local goes away.
    return {std::nullopt, Bytes(entry0.bytes().begin(), entry0.bytes().end())};
}

// Where two records differ, for a readable failure.
std::string differences(const Bytes& got, const Bytes& want)
{
    // Each difference is listed with its offset and both bytes as decimal numbers. With DHCP
    // wrongly left on, for example, the text is " @48 got 49 want 48", the codes of '1' and '0'.
    std::string s;
    // Stopping at the shorter length keeps both indexes valid when the sizes differ.
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i]) s += " @" + std::to_string(i) + " got " + std::to_string(got[i]) + " want " + std::to_string(want[i]);
    return s.empty() ? "(same)" : s;
}

// One successful save. The changed list must name each field that ends up different, including
// those the options do not mention, because every other byte is expected to equal asRead.
struct RecordCase {
    const char* name;
    ModuleKind kind;
    Bytes asRead;
    WifiSetOptions options;
    std::string secrets;
    std::vector<std::pair<std::size_t, std::string>> changed; // hand-written fields of the expected record
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

// Lets a case fill in its options inside the Values list. The parameter is a plain function
// pointer, so the lambdas passed in cannot capture anything.
WifiSetOptions with(void (*f)(WifiSetOptions&))
{
    WifiSetOptions o;
    f(o);
    return o;
}

class RecordSave : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordSave, WritesTheChangeAndWhatTheWindowChangesWithIt)
{
    const RecordCase& c = GetParam();
    const Outcome got = save(c.asRead, c.kind, c.options, c.secrets);
    // Has to be an ASSERT: after a refusal the record is empty and the comparison below would only
    // add noise.
    ASSERT_FALSE(got.refusal) << *got.refusal;
    // The expectation is built from the bytes as read and the hand-written fields alone, not with
    // the code under test. The fields are written in list order, so a later one would win where
    // two overlap.
    Bytes want = c.asRead;
    for (const auto& [offset, text] : c.changed) put(want, offset, text);
    EXPECT_EQ(got.record, want) << differences(got.record, want);
}

// The last argument turns each case's name into the test name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Changes, RecordSave,
    testing::Values(
        RecordCase{"QuatechSsidAndChannel", ModuleKind::Quatech, quatechRecord(),
                   with([](WifiSetOptions& o) {
                       // The channel is stored twice: "11" at 82 and, padded to three characters,
                       // "11 " at 670. The shorter run of 26 blanks keeps the SSID field at 34
                       // bytes.
                       o.ssid = "Office";
                       o.channel = 11;
                   }),
                   "",
                   {{14, "Office\r\n" + spaces(26)}, {82, "11"}, {670, "11 "}}},
        // Nothing given differs from the record: the save writes back what it read.
        RecordCase{"QuatechSameValues", ModuleKind::Quatech, quatechRecord(),
                   with([](WifiSetOptions& o) {
                       o.mode = "infrastructure";
                       o.encryption = "wpa";
                       o.wpa = "wpa-psk";
                       o.cipher = "aes";
                   }),
                   "",
                   {}},
        RecordCase{"QuatechWep128AsciiKeyTwo", ModuleKind::Quatech, quatechRecord(),
                   with([](WifiSetOptions& o) {
                       // The second key starts at 87 + 26 = 113. Its 13 ASCII characters are
                       // stored as 26 hex digits, 'A' as "41" through 'M' as "4D".
                       o.encryption = "wep128";
                       o.keyId = 2;
                       o.keyFormat = "ascii";
                   }),
                   "wep2=ABCDEFGHIJKLM\n",
                   // Leaving WPA: WPA-PSK with TKIP, the first entries.
                   {{84, "2"}, {86, "2"}, {113, "4142434445464748494A4B4C4D"}, {191, "10"}}},
        RecordCase{"QuatechWpa2WithBothCiphers", ModuleKind::Quatech, quatechRecord(),
                   with([](WifiSetOptions& o) {
                       // The two characters at 191 are the authentication and the cipher: "11"
                       // becomes "22". The new passphrase is longer than the 15 characters it
                       // replaces, and the nulls behind it are already there, so no padding is
                       // listed.
                       o.wpa = "wpa2-psk";
                       o.cipher = "tkip+aes";
                   }),
                   "wpa=correct horse battery staple\n",
                   {{191, "22"}, {193, "correct horse battery staple"}}},
        RecordCase{"QuatechPeap", ModuleKind::Quatech, quatechRecord(),
                   with([](WifiSetOptions& o) {
                       // The identity and the certificate name end in CR LF and are padded to 66
                       // bytes, while the password goes over a field of nulls.
                       o.encryption = "802.1x";
                       o.eap = "peap";
                       o.eapIdentity = "alice";
                       o.caCert = "ca.pem";
                   }),
                   "eap-password=s3cret\n",
                   // PEAP stands for 802.1x with WPA2-ENT; the cipher stays as it was.
                   {{84, "4"}, {191, "41"}, {302, "1"}, {303, "alice\r\n" + spaces(59)}, {369, "s3cret"},
                    {433, "ca.pem\r\n" + spaces(58)}}},
        RecordCase{"QuatechFiveGhzBand", ModuleKind::Quatech, quatechRecord(),
                   with([](WifiSetOptions& o) { o.band = "5"; }), "", {{673, "2"}}},
        // INC: '/' and '"' escaped; the keys of 26 spaces read as no key; the channel again in
        // CHANNEL5G, right-aligned.
        RecordCase{"IncEscapedSsid", ModuleKind::Inc, incRecord(),
                   with([](WifiSetOptions& o) { o.ssid = "a/b\"c"; }), "",
                   {{14, "a//b/\"c\r\n" + spaces(25)}, {87, zeros(104)}}},
        RecordCase{"IncKorea149", ModuleKind::Inc, incRecord(),
                   with([](WifiSetOptions& o) {
                       // The country is accepted in lower case and stored as "KR". Channel 149
                       // goes only into the three characters at 670; the field at 82 keeps its
                       // "06".
                       o.band = "5";
                       o.country = "kr";
                       o.channel = 149;
                   }),
                   "", {{87, zeros(104)}, {670, "149"}, {673, "7"}, {674, "KR"}}},
        RecordCase{"IncKoreaFirstChannel", ModuleKind::Inc, incRecord(),
                   with([](WifiSetOptions& o) {
                       // With no channel given, the band change cannot keep channel 6 and takes
                       // 36, right-aligned.
                       o.band = "5";
                       o.country = "KR";
                   }),
                   "", {{87, zeros(104)}, {670, " 36"}, {673, "7"}, {674, "KR"}}},
        // A soft access point: WPA2-PSK with AES, DHCP, and the 2.4 GHz list back on "1".
        RecordCase{"IncSoftAp", ModuleKind::Inc, incRecord(), with([](WifiSetOptions& o) { o.mode = "softap"; }),
                   "wpa=password1\n",
                   {{48, "1"}, {81, "2"}, {82, "01"}, {84, "3"}, {87, zeros(104)}, {191, "21"}, {193, "password1" + zeros(55)},
                    {670, " 01"}}},
        // Kind 4: WPA codes are the list positions; the EAP-FAST fields become blanks.
        RecordCase{"OtherWpa2Aes", ModuleKind::Other, otherRecord(),
                   with([](WifiSetOptions& o) {
                       // The stored codes were "00", so both characters change: 2 for WPA2-PSK and
                       // 1 for AES.
                       o.encryption = "wpa";
                       o.wpa = "wpa2-psk";
                       o.cipher = "aes";
                   }),
                   "wpa=Other-Passphrase\n", {{84, "3"}, {191, "21"}, {193, "Other-Passphrase"}, {631, spaces(4)}}},
        // Kind 4 takes the SSID as kind 2 does.
        RecordCase{"OtherSsid", ModuleKind::Other, otherRecord(), with([](WifiSetOptions& o) { o.ssid = "Net"; }), "",
                   {{14, "Net\r\n" + spaces(29)}, {631, spaces(4)}}},
        // A module with WPA and no passphrase at all: the save needs one.
        RecordCase{"OtherWpaWithItsPassphrase", ModuleKind::Other, otherRecord(),
                   with([](WifiSetOptions& o) { o.encryption = "wpa"; }), "wpa=Other-Passphrase\n",
                   {{84, "3"}, {193, "Other-Passphrase"}, {631, spaces(4)}}},
        RecordCase{"DhcpAndTcpPort", ModuleKind::Quatech, quatechRecord(),
                   with([](WifiSetOptions& o) {
                       // 515 is 0x0203, written with its leading zero. Turning DHCP on changes
                       // only the flag at 48; the fixed addresses stay in the record.
                       o.dhcp = "on";
                       o.port = 515;
                   }),
                   "", {{48, "1"}, {257, "0203"}}}),
    [](const testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

// One save that must be refused. The secrets take part too, as some cases are refused for the key
// they carry.
struct RefusalCase {
    const char* name;
    ModuleKind kind;
    Bytes asRead;
    WifiSetOptions options;
    std::string secrets;
    // Compared as a prefix, so a case may stop before the part of the message it does not care
    // about, as "channel 15 is neither" does.
    const char* message; // the start of the refusal
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RecordRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RecordRefusal, TheWindowsMessageAndNoRecord)
{
    const RefusalCase& c = GetParam();
    const Outcome got = save(c.asRead, c.kind, c.options, c.secrets);
    // Has to be an ASSERT, since the lines below dereference the refusal.
    ASSERT_TRUE(got.refusal) << "saved";
    // rfind with position 0 can only match at the start, so a result of 0 means the message begins
    // with the expected text.
    EXPECT_EQ(got.refusal->rfind(c.message, 0), 0u) << *got.refusal;
    // A refusal never repeats a secret.
    for (const char* secret : {"TopSecret9", "0123456789ABCDEF"})
        EXPECT_EQ(got.refusal->find(secret), std::string::npos) << *got.refusal;
}

// Each case should break a single rule, or the message may come from another check. The lengths
// sit just past a limit where there is one: an SSID of 33, a WPA key of 65, a 25-digit key for
// WEP128, port 65536.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RecordRefusal,
    testing::Values(
        RefusalCase{"SsidTooLong", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.ssid = std::string(33, 's'); }), "",
                    "SSID Key length should be less than 32"},
        // An English read shows no keys of a QUATECH module: WEP needs the key in use.
        RefusalCase{"WepWithoutItsKey", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.encryption = "wep64"; }), "", "Key Length is not matched"},
        RefusalCase{"Wep128HexKeyOneShort", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.encryption = "wep128"; }), "wep1=0123456789ABCDEF012345678\n",
                    "Key Length is not matched"},
        RefusalCase{"AsciiKeyTooLong", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) {
                        // Ten characters would be the right count for a hex WEP64 key; as ASCII
                        // the limit is five, so the format is what makes this key too long.
                        o.encryption = "wep64";
                        o.keyFormat = "ascii";
                    }),
                    "wep1=TopSecret9\n", "Key Length is too long"},
        RefusalCase{"HexKeyWithALetterG", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.encryption = "wep64"; }), "wep1=012345678G\n",
                    "Key Length is not matched"},
        RefusalCase{"WpaKeyTooLong", ModuleKind::Quatech, quatechRecord(), {}, "wpa=" + std::string(65, 'k') + "\n",
                    "WPA Key Length is too long"},
        RefusalCase{"WpaPassphraseOf64", ModuleKind::Quatech, quatechRecord(), {}, "wpa=" + std::string(64, 'k') + "\n",
                    "a WPA key of 64 characters is 64 hexadecimal digits"},
        RefusalCase{"WpaKeyWithoutWpa", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.encryption = "none"; }), "wpa=TopSecret9\n",
                    "the WPA key is entered with WPA encryption"},
        RefusalCase{"AdhocWithDot1x", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) {
                        o.mode = "adhoc";
                        o.encryption = "802.1x";
                    }),
                    "", "an ad hoc network takes no WPA or 802.1x encryption"},
        RefusalCase{"SoftApWithWep", ModuleKind::Inc, incRecord(),
                    with([](WifiSetOptions& o) {
                        // The key is a well-formed ten-digit one, so the refusal comes from the
                        // mode and not from the key length.
                        o.mode = "softap";
                        o.encryption = "wep64";
                    }),
                    "wep1=0123456789\n", "a soft access point takes no WEP encryption"},
        RefusalCase{"SoftApOnQuatech", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.mode = "softap"; }), "", "the module offers the modes adhoc, infrastructure"},
        RefusalCase{"AdhocOnFiveGhz", ModuleKind::Inc, incRecord(),
                    with([](WifiSetOptions& o) {
                        o.mode = "adhoc";
                        o.band = "5";
                    }),
                    "", "an ad hoc network cannot use the 5 GHz band"},
        RefusalCase{"CountryNotInTheTable", ModuleKind::Inc, incRecord(),
                    with([](WifiSetOptions& o) { o.country = "XX"; }), "", "XX is not a country of the country table"},
        RefusalCase{"ChannelOutsideTheCountry", ModuleKind::Inc, incRecord(),
                    with([](WifiSetOptions& o) {
                        // Channel 36 is accepted for Korea above, so the list depends on the
                        // country chosen in the same command. The message gives the country's
                        // name, not its code.
                        o.band = "5";
                        o.country = "ID";
                        o.channel = 36;
                    }),
                    "", "channel 36 is not a 5 GHz channel of Indonesia"},
        RefusalCase{"UnitedKingdomHasNo136", ModuleKind::Inc, incRecord(),
                    with([](WifiSetOptions& o) {
                        o.band = "5";
                        o.country = "GB";
                        o.channel = 136;
                    }),
                    "", "channel 136 is not a 5 GHz channel of United Kingdom"},
        RefusalCase{"CountryWithoutTheFiveGhzBand", ModuleKind::Inc, incRecord(),
                    with([](WifiSetOptions& o) { o.country = "KR"; }), "", "the country is chosen for the 5 GHz band"},
        RefusalCase{"CountryOnQuatech", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) {
                        // The 5 GHz band alone is accepted on this kind (QuatechFiveGhzBand),
                        // which leaves the country as the reason.
                        o.band = "5";
                        o.country = "KR";
                    }),
                    "", "the module has no country list"},
        RefusalCase{"AutoBandOnInc", ModuleKind::Inc, incRecord(), with([](WifiSetOptions& o) { o.band = "auto"; }), "",
                    "the module offers the bands 2.4 and 5"},
        RefusalCase{"BandOnOther", ModuleKind::Other, otherRecord(), with([](WifiSetOptions& o) { o.band = "2.4"; }), "",
                    "the module offers no choice of band"},
        RefusalCase{"FiveGhzChannelOnInfrastructure", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.channel = 36; }), "", "the module offers the channels 1 to 14"},
        RefusalCase{"ChannelNotAChannel", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.channel = 15; }), "", "channel 15 is neither"},
        RefusalCase{"QuatechWpaPskTakesTkipOrItsAes", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.cipher = "tkip+aes"; }), "", "the module offers the WPA encryptions tkip, aes"},
        RefusalCase{"EnterpriseWpaTypeWithoutEap", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.wpa = "wpa2-ent"; }), "", "the module offers the WPA authentications"},
        RefusalCase{"IncChoosesItsOwnWpa", ModuleKind::Inc, incRecord(),
                    with([](WifiSetOptions& o) {
                        o.encryption = "wpa";
                        o.wpa = "wpa-psk";
                    }),
                    "", "the WPA authentication cannot be chosen here"},
        RefusalCase{"EapWithoutDot1x", ModuleKind::Quatech, quatechRecord(), with([](WifiSetOptions& o) { o.eap = "peap"; }),
                    "", "enterprise settings are made with the 802.1x encryption"},
        RefusalCase{"IncHasNoLeap", ModuleKind::Inc, incRecord(),
                    with([](WifiSetOptions& o) {
                        // LEAP is missing only from this kind's list: on QUATECH the next case
                        // gets past the method and fails on the identity length.
                        o.encryption = "802.1x";
                        o.eap = "leap";
                    }),
                    "", "the module offers the EAP methods none, peap, tls, ttls"},
        RefusalCase{"LeapIdentityOver32", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) {
                        // LEAP limits the identity to 32 characters although the field has room
                        // for 64.
                        o.encryption = "802.1x";
                        o.eap = "leap";
                        o.eapIdentity = std::string(33, 'i');
                    }),
                    "", "Please enter no more than 32 characters."},
        RefusalCase{"CertificateNameOver64", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) {
                        // One character over the 64 that fit before the CR LF.
                        o.encryption = "802.1x";
                        o.eap = "tls";
                        o.clientCert = std::string(65, 'c');
                    }),
                    "", "Please enter no more than 64 characters."},
        RefusalCase{"PeapTakesNoClientCertificate", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) {
                        o.encryption = "802.1x";
                        o.eap = "peap";
                        o.clientCert = "client.pem";
                    }),
                    "", "the EAP method takes no client certificate"},
        RefusalCase{"WpaWithoutAnyKey", ModuleKind::Other, otherRecord(), with([](WifiSetOptions& o) { o.encryption = "wpa"; }),
                    "", "WPA Key is a write-only. The input range is 8 to 63 ASCII or 64 hex characters"},
        RefusalCase{"TcpPortOutOfRange", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.port = 65536; }), "", "TCP Port should be 0 to 65535"},
        RefusalCase{"NotAnAddress", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) { o.ip = "192.168.0.256"; }), "", "--ip 192.168.0.256 is not an IPv4 address"},
        RefusalCase{"DnsOfAnAdhocNetwork", ModuleKind::Quatech, quatechRecord(),
                    with([](WifiSetOptions& o) {
                        o.mode = "adhoc";
                        o.dns = "1.1.1.1";
                    }),
                    "", "an ad hoc network takes no DNS server"},
        RefusalCase{"KeyIdWithoutWep", ModuleKind::Quatech, quatechRecord(), with([](WifiSetOptions& o) { o.keyId = 3; }),
                    "", "the key in use is chosen with WEP64 or WEP128 encryption"}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// ---- Secrets

TEST(WifiSecretsFile, KeyValueLinesAndWhatIsRefused)
{
    WifiSecrets s;
    // Comment lines, blank lines and CR LF endings are skipped or stripped, and a value runs from
    // the first '=' to the end of the line, so it may contain '=' itself.
    ASSERT_FALSE(parseWifiSecrets("# keys\r\nwep1=0123456789\r\n\nwpa=pass=with=equals\neap-password=\n", s));
    // The names count from 1 and the array from 0: wep1 is wep[0].
    EXPECT_EQ(s.wep[0], "0123456789");
    EXPECT_FALSE(s.wep[1]);
    EXPECT_EQ(s.wpa, "pass=with=equals");
    // An empty value is accepted and not taken as a malformed line.
    EXPECT_EQ(s.eapPassword, "");

    struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"TopSecret9\n", "line 1 of the secrets is not key=value"},
        {"# c\nwep5=TopSecret9\n", "line 2 of the secrets names no secret this command takes"},
        {"password=TopSecret9\n", "line 1 of the secrets names no secret this command takes"},
        {"wpa=TopSecret9\nwpa=TopSecret9\n", "the secret wpa is given twice"},
    };
    for (const auto& r : refused) {
        // A fresh object for each text, so that a secret set by one row cannot make the next one
        // look like a duplicate.
        WifiSecrets t;
        const auto refusal = parseWifiSecrets(r.text, t);
        ASSERT_TRUE(refusal) << r.text;
        EXPECT_EQ(refusal->message, r.message);
        EXPECT_EQ(refusal->code, ExitCode::Usage);
        // Neither the message nor the detail may quote the offending line, because it can hold a
        // password even when the key name is wrong.
        EXPECT_EQ(refusal->message.find("TopSecret9"), std::string::npos);
        EXPECT_EQ(refusal->detail.find("TopSecret9"), std::string::npos);
    }
    WifiSecrets none;
    const auto missing = readWifiSecrets("/nonexistent/secrets", none);
    ASSERT_TRUE(missing);
    // A file that cannot be read has its own exit code, apart from Usage for bad contents.
    EXPECT_EQ(missing->code, ExitCode::File);
}

TEST(WifiSecretsFile, MovedSecretsLeaveNothingBehind)
{
    WifiSecrets a;
    ASSERT_FALSE(parseWifiSecrets("wpa=TopSecret9\nwep3=ABCDE\n", a));
    WifiSecrets b(std::move(a));
    // A standard move does not promise this: a moved-from std::string is left with unspecified
    // contents, so WifiSecrets has to clear its source itself.
    EXPECT_FALSE(a.any()); // the moved-from object holds no copy
    EXPECT_EQ(b.wpa, "TopSecret9");
    EXPECT_EQ(b.wep[2], "ABCDE");
}

} // namespace
} // namespace mst::cli
