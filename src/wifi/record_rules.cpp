#include "wifi/record_rules.h"

#include "wifi/band_rules.h"
#include "wifi/wifi_validation.h"

namespace mst::wifi {
namespace {

constexpr int kWep64 = static_cast<int>(EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);
constexpr int kDot1x = static_cast<int>(EncryptionIndex::Dot1x);
constexpr int kAdhoc = static_cast<int>(WifiModeIndex::Adhoc);
constexpr int kInfrastructure = static_cast<int>(WifiModeIndex::Infrastructure);
constexpr int kSoftAp = static_cast<int>(WifiModeIndex::SoftAp);

bool isWep(int encryption) { return encryption == kWep64 || encryption == kWep128; }

// The first `n` entries of a list.
std::vector<std::string> firstOf(std::vector<std::string> items, std::size_t n)
{
    if (items.size() > n) items.resize(n);
    return items;
}

// QUATECH: after WPA-PSK the first two ciphers, after WPA2-PSK the list for WPA2-PSK.
std::vector<std::string> quatechCiphers(bool wpa2Psk)
{
    return wpa2Psk ? wpaEncryptionList(ModuleKind::Quatech, true, 0)
                   : firstOf(wpaEncryptionList(ModuleKind::Quatech, false, 0), 2);
}

// INC modules without an EAP method: WPA-PSK, WPA2-PSK and the client's own choice.
std::vector<std::string> incAuthentications() { return wpaAuthenticationList(ModuleKind::Inc, '0'); }

} // namespace

RecordEncryptionResult recordEncryptionChanged(const RecordEncryptionInput& in)
{
    RecordEncryptionResult r;
    const int e = in.encryption;
    if ((in.mode == kAdhoc && (e == kWpa || e == kDot1x)) || (in.mode == kSoftAp && isWep(e))) {
        r.revert = true;
        return r;
    }
    auto noWpa = [&] {
        r.clearWpaCodes = true;
        r.wpaAuthenticationSelection = 0;
        r.wpaEncryptionSelection = 0;
    };
    switch (in.kind) {
    case ModuleKind::Quatech:
        if (e != kWpa) {
            r.wpaEncryptionItems = quatechCiphers(false);
            noWpa();
        } else if (in.wpaAuthSelection == 1) {
            r.wpaEncryptionItems = quatechCiphers(true);
            r.wpaEncryptionSelection = 1;
        } else {
            r.wpaEncryptionItems = quatechCiphers(false);
            r.wpaEncryptionSelection = 0;
        }
        break;
    case ModuleKind::Inc:
        if (e != kWpa) noWpa();
        else r.wpaEncryptionSelection = in.wpaAuthSelection;
        break;
    default:
        if (e < kWpa) noWpa();
        else r.wpaEncryptionSelection = in.wpaAuthSelection;
        break;
    }
    if (!in.keepCipher.empty()) {
        const std::vector<std::string>& list = r.wpaEncryptionItems ? *r.wpaEncryptionItems : in.wpaEncryptionItems;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == in.keepCipher) r.wpaEncryptionSelection = static_cast<int>(i);
    }
    // The WPA controls and the enterprise button, as the rule leaves them.
    if (e < kWpa) {
        r.enterpriseEnabled = false;
    } else if (e == kWpa && in.eapType == '0') {
        r.wpaControlsEnabled = true;
        r.wpaEncryptionEnabled = in.kind == ModuleKind::Other;
    } else {
        r.enterpriseEnabled = true;
    }
    return r;
}

std::string recordCipherEntry(const WifiSettings& record, ModuleKind kind)
{
    const auto list = wpaEncryptionList(kind, false, 0);
    const int digit = record.wpaEnc();
    return digit >= 0 && static_cast<std::size_t>(digit) < list.size() ? list[static_cast<std::size_t>(digit)] : std::string();
}

IncModeResult incWpaByMode(const IncModeInput& in)
{
    IncModeResult r;
    const int e = in.encryption;
    r.applies = in.mode == kAdhoc || in.mode == kInfrastructure || in.mode == kSoftAp;
    if (in.mode == kAdhoc) {
        r.wpaAuthenticationSelection = 0;
        r.wpaEncryptionSelection = 0;
        r.wpaKeyEnabled = false;
        // An ad hoc network uses the first key: its edit is the one to type into.
        if (isWep(e)) {
            r.firstKeyOnly = true;
            r.usingKeyIdEnabled = false;
        }
    } else if (in.mode == kInfrastructure) {
        r.wpaAuthenticationItems = incAuthentications();
        r.wpaAuthenticationSelection = 2;
        r.wpaEncryptionSelection = 2; // "AUTO"
        if (e == kWpa || e == kDot1x) r.wpaKeyEnabled = true;
        if (isWep(e)) r.usingKeyIdEnabled = true;
    } else if (in.mode == kSoftAp) {
        const int kept = in.wpaAuthSelection;
        const int selection = kept >= 0 && kept < 2 ? kept : 0;
        r.wpaAuthenticationItems = firstOf(incAuthentications(), 2); // no "AUTO" for an access point
        r.wpaAuthenticationSelection = selection;
        r.wpaEncryptionSelection = selection;
        r.wpaAuthenticationEnabled = true;
        r.wpaKeyEnabled = true;
    }
    return r;
}

} // namespace mst::wifi
