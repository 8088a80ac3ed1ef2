/*
 * Moves the enterprise part of a Wi-Fi record to and from an editable struct and works out what
 * the windows show for it. loadEnterprise fills the struct, the selection functions turn its
 * digits into list positions, applyMethod rewrites the digits for a chosen EAP method, and
 * storeEnterprise puts the fields back. refreshAfterEnterprise then reads the stored record, so it
 * has to follow the store. For module kinds without enterprise settings, loading gives a default
 * struct and storing writes nothing.
 */
#include "wifi/enterprise_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace mst::wifi {

namespace {

// Returns the value if it is a valid position in a list of that size, otherwise -1, which stands
// for no selection.
int indexIn(int value, std::size_t size)
{
    return value >= 0 && value < static_cast<int>(size) ? value : -1;
}

// A record text as the window shows it: up to the first space, CR, LF or zero byte.
std::string windowText(const WifiSettings& record, Field f)
{
    std::string s = record.raw(f);
    // The length 4 is given because the set contains a zero byte; built from the literal alone,
    // the view would end before it.
    auto end = s.find_first_of(std::string_view(" \r\n\0", 4));
    if (end != std::string::npos) s.resize(end);
    return s;
}

// The enterprise window writes its texts zero-filled (no CR LF); the module save writes
// them again in the record's CR LF form.
void putZeroFilled(std::array<uint8_t, WifiSettings::kSize>& bytes, Field f, std::string_view text)
{
    // Text beyond the field width is cut, and text of exactly that width leaves no zero byte at
    // the end. Clearing first removes the rest of a longer old text.
    auto* p = bytes.data() + f.offset;
    std::fill(p, p + f.length, uint8_t{0});
    std::memcpy(p, text.data(), std::min(text.size(), f.length));
}

constexpr EnterpriseGroups kNoGroups{};
constexpr EnterpriseGroups kCaOnly{true, false, false, false, false, false};
constexpr EnterpriseGroups kCertificates{true, true, true, false, false, false};

} // namespace

bool hasEnterpriseSettings(ModuleKind kind)
{
    return kind == ModuleKind::Quatech || kind == ModuleKind::Inc || kind == ModuleKind::Other;
}

EnterpriseSettings loadEnterprise(const WifiSettings& record, ModuleKind kind)
{
    EnterpriseSettings s;
    if (!hasEnterpriseSettings(kind)) return s;
    s.eapId = windowText(record, field::EAPID);
    s.eapPassword = windowText(record, field::EAPPASSWORD);
    s.caCert = windowText(record, field::CACERT);
    s.clientCert = windowText(record, field::CLIENTCERT);
    s.privateKey = windowText(record, field::PRIVATEKEY);
    s.eapType = record.eapType();
    s.encryption = record.encryption();
    s.wpaType = record.wpaAuth();
    s.wpaEncryption = record.wpaEnc();
    // Kind Other leaves these three at their defaults, and storeEnterprise skips the same three,
    // so their record bytes survive a load and store.
    if (kind != ModuleKind::Other) {
        s.wepLeapAuthentication = record.authentication();
        s.fastProvisioning = record.fastProvision();
        s.fastServers = record.fastServers().value_or(0);
    }
    return s;
}

// Positions carry meaning: for QUATECH and INC they are EapMethod values, for kind Other EapType
// values. Reordering a list would break methodSelection and the table in applyMethod.
std::vector<std::string> eapMethodList(ModuleKind kind)
{
    switch (kind) {
    case ModuleKind::Quatech:
        return {"None", "PEAP", "TLS", "TTLS", "WEP-LEAP", "WPA-LEAP", "WPA-FAST", "WPA2-FAST"};
    case ModuleKind::Inc: return {"None", "PEAP", "TLS", "TTLS"};
    case ModuleKind::Other: return {"None", "PEAP", "TLS", "TTLS", "LEAP", "FAST"};
    default: return {};
    }
}

std::vector<std::string> eapWpaTypeList(ModuleKind kind)
{
    if (kind == ModuleKind::Other) return {"None", "WPA-ENT", "WPA2-ENT"};
    if (hasEnterpriseSettings(kind)) return {"None", "WPA-PSK", "WPA2-PSK", "WPA-ENT", "WPA2-ENT"};
    return {};
}

std::vector<std::string> eapAuthenticationList(ModuleKind kind)
{
    if (kind == ModuleKind::Other) return {"TKIP", "AES"};
    if (hasEnterpriseSettings(kind)) return wifiAuthenticationList();
    return {};
}

std::vector<std::string> fastProvisioningList() { return {"Unauthenticated", "Authenticated", "Either"}; }

std::vector<std::string> fastServerList()
{
    std::vector<std::string> items;
    for (int n = 1; n <= 255; ++n) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%03d", n);
        items.emplace_back(buf);
    }
    return items;
}

// Reverses applyMethod. One EAP type can stand for two methods, so a second digit decides: LEAP
// with encryption 3 is WPA-LEAP and with 4 WEP-LEAP, while FAST with WPA type 3 is WPA-FAST and
// with 4 WPA2-FAST. Other pairs of these digits select nothing.
int methodSelection(const EnterpriseSettings& s, ModuleKind kind)
{
    const std::size_t size = eapMethodList(kind).size();
    if (kind == ModuleKind::Other) return indexIn(s.eapType, size);
    if (!hasEnterpriseSettings(kind)) return -1;
    int method = -1;
    switch (s.eapType) {
    case 0:
    case 1:
    case 2:
    case 3: method = s.eapType; break;
    case static_cast<int>(EapType::Leap):
        if (s.encryption == 3) method = static_cast<int>(EapMethod::WpaLeap);
        else if (s.encryption == 4) method = static_cast<int>(EapMethod::WepLeap);
        break;
    case static_cast<int>(EapType::Fast):
        if (s.wpaType == 3) method = static_cast<int>(EapMethod::WpaFast);
        else if (s.wpaType == 4) method = static_cast<int>(EapMethod::Wpa2Fast);
        break;
    default: break;
    }
    // INC lists no LEAP or FAST method: such a record opens with none selected.
    return indexIn(method, size);
}

int wpaTypeSelection(const EnterpriseSettings& s, ModuleKind kind)
{
    // This kind's list leaves out the two PSK types, so 3 (WPA-ENT) becomes position 1 and 4
    // (WPA2-ENT) position 2; type 1 gives -1.
    if (kind == ModuleKind::Other) return s.wpaType == 0 ? 0 : indexIn(s.wpaType - 2, 3);
    if (!hasEnterpriseSettings(kind)) return -1;
    return indexIn(s.wpaType, 5);
}

int authenticationSelection(const EnterpriseSettings& s, ModuleKind kind)
{
    if (kind == ModuleKind::Other) return indexIn(s.wpaEncryption, 2);
    if (!hasEnterpriseSettings(kind)) return -1;
    return indexIn(s.wepLeapAuthentication, 4);
}

int fastProvisioningSelection(const EnterpriseSettings& s)
{
    const int i = indexIn(s.fastProvisioning, 3);
    return i < 0 ? 0 : i;
}

int fastServerSelection(const EnterpriseSettings& s)
{
    // Entry 0 is "001", so a count of 2 is position 1 and 255 position 254; 0 and negative counts
    // fall back to the first entry.
    if (s.fastServers < 2) return 0;
    return indexIn(s.fastServers - 1, 255);
}

int kindFourWpaType(int selection)
{
    switch (selection) {
    case 0: return 0;
    case 1: return 3;
    case 2: return 4;
    default: return -1;
    }
}

// Changes the struct and describes the matching window state in one step. An invalid selection or
// a kind without enterprise settings returns before the struct is touched, with the identity and
// password edits disabled.
MethodView applyMethod(EnterpriseSettings& s, ModuleKind kind, int selection, int authSelection)
{
    MethodView v;
    if (!hasEnterpriseSettings(kind) || indexIn(selection, eapMethodList(kind).size()) < 0) {
        v.idPasswordEnabled = false; // no method: nothing else changes
        return v;
    }

    // Empties the struct and asks the window to do likewise, so texts of an earlier method are not
    // stored under None.
    auto clear = [&] {
        v.clearIdPassword = true;
        s.eapId.clear();
        s.eapPassword.clear();
    };

    if (kind == ModuleKind::Other) {
        s.eapType = selection;
        EnterpriseGroups g = kNoGroups;
        if (selection == static_cast<int>(EapType::Tls)) g = kCertificates;
        if (selection == static_cast<int>(EapType::Ttls)) g = kCaOnly;
        g.authentication = true; // the encryption list stays in view
        v.groups = g;
        v.idPasswordLimit = static_cast<int>(kMaxTextLength);
        if (selection == static_cast<int>(EapType::None)) {
            clear();
            v.idPasswordEnabled = false;
            v.wpaTypeSelection = 0;
            v.listsEnabled = false;
        } else {
            v.idPasswordEnabled = true;
            v.listsEnabled = true;
        }
        return v;
    }

    // Kinds 2 and 3: each method stands for an EAP type, an encryption and a WPA type.
    struct Row {
        // wpaType goes into the record and wpaTypeShown into the list. They differ for None and
        // WEP-LEAP, which store 1 but show position 0.
        int eapType, encryption, wpaType, wpaTypeShown, wpaEncryption;
        EnterpriseGroups groups;
        int limit; // 0: no limit set
    };
    constexpr EnterpriseGroups kFast{true, false, false, true, true, false};
    constexpr EnterpriseGroups kWepLeap{false, false, false, false, false, true};
    static constexpr Row kRows[] = {
        {0, 3, 1, 0, 0, kNoGroups, 0},     // None
        {1, 4, 4, 4, 1, kCaOnly, 64},      // PEAP
        {2, 4, 4, 4, 1, kCertificates, 64}, // TLS
        {3, 4, 4, 4, 1, kCaOnly, 64},      // TTLS
        {4, 4, 1, 0, 1, kWepLeap, 32},     // WEP-LEAP
        {4, 3, 3, 3, 1, kNoGroups, 32},    // WPA-LEAP
        {5, 4, 3, 3, 1, kFast, 64},        // WPA-FAST
        {5, 4, 4, 4, 1, kFast, 64},        // WPA2-FAST
    };
    // The check at the top bounds the index: eight methods for QUATECH, the first four rows for
    // INC. Choosing TTLS, position 3, stores EAP type 3, encryption 4, WPA type 4 and WPA
    // encryption 1.
    const Row& row = kRows[selection];
    s.eapType = row.eapType;
    s.encryption = row.encryption;
    s.wpaType = row.wpaType;
    s.wpaEncryption = row.wpaEncryption;
    v.wpaTypeSelection = row.wpaTypeShown;
    v.groups = row.groups;
    // INC keeps no EAP-FAST provisioning or server count.
    if (kind == ModuleKind::Inc) v.groups->fastProvisioning = v.groups->fastServers = false;
    if (row.limit) v.idPasswordLimit = row.limit;

    switch (static_cast<EapMethod>(selection)) {
    case EapMethod::None:
        clear();
        v.idPasswordEnabled = false;
        break;
    case EapMethod::WepLeap:
    case EapMethod::WpaLeap:
        if (selection == static_cast<int>(EapMethod::WepLeap) && authSelection >= 0)
            s.wepLeapAuthentication = authSelection;
        v.cutIdPasswordTo32 = true;
        if (s.eapId.size() > kLeapTextLength) s.eapId.resize(kLeapTextLength);
        if (s.eapPassword.size() > kLeapTextLength) s.eapPassword.resize(kLeapTextLength);
        v.idPasswordEnabled = true;
        break;
    default: v.idPasswordEnabled = true; break;
    }
    return v;
}

std::string tooManyCharactersMessage(std::size_t limit)
{
    return "Please enter no more than " + std::to_string(limit) + " characters.";
}

std::optional<LengthRefusal> enterpriseLengthCheck(const EnterpriseSettings& s)
{
    // The array order decides which text is reported when several are too long. A text of 64
    // characters passes, one of 65 does not.
    const std::pair<EnterpriseText, const std::string*> texts[] = {
        {EnterpriseText::EapId, &s.eapId},           {EnterpriseText::EapPassword, &s.eapPassword},
        {EnterpriseText::CaCert, &s.caCert},         {EnterpriseText::ClientCert, &s.clientCert},
        {EnterpriseText::PrivateKey, &s.privateKey},
    };
    for (const auto& [which, text] : texts)
        if (text->size() > kMaxTextLength) return LengthRefusal{which, tooManyCharactersMessage(kMaxTextLength)};
    return std::nullopt;
}

void storeEnterprise(const EnterpriseSettings& s, ModuleKind kind, WifiSettings& record)
{
    if (!hasEnterpriseSettings(kind)) return;
    auto bytes = record.bytes();
    putZeroFilled(bytes, field::EAPID, s.eapId);
    putZeroFilled(bytes, field::EAPPASSWORD, s.eapPassword);
    putZeroFilled(bytes, field::CACERT, s.caCert);
    putZeroFilled(bytes, field::CLIENTCERT, s.clientCert);
    putZeroFilled(bytes, field::PRIVATEKEY, s.privateKey);
    // Replaces the whole record by the edited copy. The digits have to be set after this line; set
    // on the record between the copy and here, they would be overwritten.
    record = *WifiSettings::fromBytes(bytes);
    // A value that is no digit (as loaded from a byte that held none) leaves its byte alone.
    record.setDigit(field::EAPTYPE, s.eapType);
    record.setDigit(field::ENCRYPTION, s.encryption);
    record.setDigit(field::WPAAUTH, s.wpaType);
    record.setDigit(field::WPAENC, s.wpaEncryption);
    if (kind != ModuleKind::Other) {
        record.setDigit(field::AUTHENTICATION, s.wepLeapAuthentication);
        record.setDigit(field::FASTPROVISION, s.fastProvisioning);
        if (s.fastServers >= 0) record.setFastServers(s.fastServers);
    }
}

WifiWindowRefresh refreshAfterEnterprise(const WifiSettings& record, ModuleKind kind)
{
    WifiWindowRefresh r;
    if (!hasEnterpriseSettings(kind)) return r;
    // Taken as the raw character because the list function expects the digit itself, not its
    // value.
    const char eapDigit = static_cast<char>(record.bytes()[field::EAPTYPE.offset]);
    auto selection = [](int v) { return v < 0 ? -1 : v; };
    if (kind == ModuleKind::Other) {
        r.wpaEncryptionSelection = selection(record.wpaEnc());
        r.wpaAuthenticationItems = wpaAuthenticationList(ModuleKind::Other, eapDigit);
        r.wpaAuthenticationSelection = selection(record.wpaAuth());
    } else {
        r.encryptionSelection = selection(record.encryption());
        r.authenticationSelection = selection(record.authentication());
        // Both kinds get "WPA-PSK", "WPA2-PSK" and the enterprise pair: the QUATECH list (INC's
        // own list would add "AUTO").
        r.wpaAuthenticationItems = wpaAuthenticationList(ModuleKind::Quatech, eapDigit);
        // The QUATECH list starts at WPA-PSK without a None entry, so type 1 is position 0. Type 0
        // gives -1 and a byte without a digit -2, which the lambda turns into -1, no selection.
        r.wpaAuthenticationSelection = selection(record.wpaAuth() - 1);
    }
    return r;
}

} // namespace mst::wifi
