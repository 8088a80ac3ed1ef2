/*
 * Turns a record module's raw record into the lists, selections, box texts and flags the settings
 * window shows. The work is done on a copy of entry 0, and the decoded numbers go into the state
 * first, because most selections are computed from them. Later steps overwrite earlier ones: a 5
 * GHz channel replaces the channel list, and the closing QUATECH step replaces the WPA encryption
 * choice. The order of the steps is therefore part of the result.
 */
#include "wifi/module_record_fill.h"

#include <algorithm>

namespace mst::wifi {
namespace {

// With four entries, index 3 stays 3, while 4 and -1 both give -1, the value that selects nothing.
int inList(int index, const std::vector<std::string>& list)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? index : -1;
}

uint8_t byteAt(const WifiSettings& r, Field f) { return r.bytes()[f.offset]; }

} // namespace

std::vector<std::string> fiveGhzChannelList()
{
    std::vector<std::string> r;
    for (int c : kFiveGhzChannels) r.push_back(std::to_string(c));
    return r;
}

RecordFill fillFromRecord(const WifiSettings& entry0, ModuleKind kind, UiLanguage language)
{
    RecordFill f;
    f.record = entry0;
    WifiSettings& r = f.record;
    // Kept as a raw character, so the digit '0' (0x30) and a zero byte are different cases in the
    // tests below.
    const char eapType = static_cast<char>(byteAt(r, field::EAPTYPE));

    // Lists.
    f.modes = wifiModeList(kind);
    f.authentications = wifiAuthenticationList();
    f.encryptions = wifiEncryptionList();
    f.channels = wifiChannelList();
    f.keyFormats = wepKeyFormatList();
    f.keyIds = usingKeyIdList(language == UiLanguage::Korean);
    f.wpaEncryptions = wpaEncryptionList(kind, false, 0);
    f.wpaAuthentications = wpaAuthenticationList(kind, eapType);

    // INC modules report an unset key as 26 spaces.
    if (kind == ModuleKind::Inc) {
        for (int k = 1; k <= 4; ++k) {
            // Relies on the four key fields lying back to back with equal length: key 3 starts two
            // lengths after KEY1.
            const Field kf{field::KEY1.offset + static_cast<std::size_t>(k - 1) * field::KEY1.length, field::KEY1.length};
            // Must run before the key boxes are filled below. Only a field made up entirely of
            // spaces is cleared, and only in the copy, since r refers to f.record.
            if (r.raw(kf) == std::string(kf.length, ' ')) r.setKey(k, "");
        }
    }

    // Boxes.
    f.macText = r.macText();
    f.ssid = r.ssid();
    f.ip = r.ip().value_or(Ipv4{});
    f.subnet = r.subnet().value_or(Ipv4{});
    f.gateway = r.gateway().value_or(Ipv4{});
    f.dns = r.dns().value_or(Ipv4{});
    f.wpaKey = r.wpaKey();
    if (auto port = r.tcpPort()) f.tcpPortText = std::to_string(*port);
    for (int k = 1; k <= 4; ++k) f.keys[static_cast<std::size_t>(k - 1)] = r.key(k);

    // Values.
    WifiState& s = f.state;
    s.modeIndex = r.mode();
    // An unreadable channel becomes -1, so the position computed below is -2 and nothing is
    // selected.
    s.channel = r.channel().value_or(-1);
    s.encryptionIndex = r.encryption();
    s.authIndex = r.authentication();
    s.keyIndex = r.useKey() - 1;
    s.wpaMode = r.wpaAuth();
    s.wpaCipher = r.wpaEnc();

    if (kind == ModuleKind::Quatech && eapType != '0') {
        // The list has to be narrowed before wpaEncSelection is worked out, because that index is
        // checked against the list's size.
        if (s.wpaMode == 0 || s.wpaMode == 1) f.wpaEncryptions = {"TKIP", "AES"};
        if (s.wpaMode == 2) f.wpaEncryptions = {"AES", "TKIP+AES"};
    }

    // Selections.
    f.modeSelection = inList(s.modeIndex, f.modes);
    // Channel numbers start at 1 and positions at 0, so channel 6 selects position 5. An INC
    // module's channel 0 selects the first entry; for other kinds it selects nothing.
    f.channelSelection = inList(kind == ModuleKind::Inc && s.channel == 0 ? 0 : s.channel - 1, f.channels);
    f.authSelection = inList(s.authIndex, f.authentications);
    f.keyIdSelection = inList(s.keyIndex, f.keyIds);
    f.usingKeyIdEnabled = s.encryptionIndex == 1 || s.encryptionIndex == 2;

    int wpaAuthSelection = -1;
    if (kind == ModuleKind::Other) {
        if (s.wpaMode >= 0 && s.wpaMode <= 2) wpaAuthSelection = s.wpaMode;
    } else {
        // Here modes 0 and 1 share the first entry, whereas for kind Other each mode has its own
        // position.
        if (s.wpaMode == 0 || s.wpaMode == 1) wpaAuthSelection = 0;
        if (s.wpaMode == 2) wpaAuthSelection = 1;
    }
    f.wpaAuthSelection = inList(wpaAuthSelection, f.wpaAuthentications);
    f.wpaEncryptionEnabled = s.wpaMode == 1 || s.wpaMode == 2;
    f.wpaEncSelection = inList(s.wpaCipher, f.wpaEncryptions);

    const bool wpaInUse = s.wpaMode > 0;
    int encryption = s.encryptionIndex;
    // A WPA mode above 0 takes precedence over the encryption digit, except that digit 4 survives
    // when EAPTYPE is not '0'. Digit 4 with WPA mode 2 gives 3 for EAPTYPE '0' and 4 for '1'. The
    // state keeps the record's own digit.
    if (eapType == '0') {
        if (wpaInUse) encryption = 3;
    } else if (encryption != 4 && wpaInUse) {
        encryption = 3;
    }
    f.encryptionSelection = inList(encryption, f.encryptions);

    f.dhcpChecked = r.dhcp();

    // LPD and 802.11a.
    f.extendedFieldsPresent = r.extendedFieldsPresent();
    if (f.extendedFieldsPresent) {
        f.lpdQueue = r.lpdQueue();
        f.lpdEnable = r.lpdEnable();
        f.show80211a = s.modeIndex == 0;
        f.channel5g = r.channel5g().value_or(0);
        if (f.channel5g >= 36) {
            f.checked80211a = true;
            f.channels = fiveGhzChannelList();
            // Drops the position found in the 2.4 GHz list. Channel 44 then selects position 4,
            // while 50 is not in the table and stays at -1.
            f.channelSelection = -1;
            for (std::size_t i = 0; i < kFiveGhzChannels.size(); ++i)
                if (kFiveGhzChannels[i] == f.channel5g) f.channelSelection = static_cast<int>(i);
        }
    }

    if (kind == ModuleKind::Inc) {
        switch (s.modeIndex) {
        case 0: f.incModeEnables = RecordFill::WpaEnables{false, false, false}; break;
        case 1: f.incModeEnables = RecordFill::WpaEnables{false, false, true}; break;
        case 2: f.incModeEnables = RecordFill::WpaEnables{true, false, true}; break;
        // Other modes leave the optional empty, which differs from three controls set to false.
        default: break;
        }
    }

    // Band.
    const char band = r.band();
    if (kind == ModuleKind::Quatech) {
        f.bands = wifiBandList(kind);
        f.bandSelection = band == '1' ? 1 : band == '2' ? 2 : 0;
        f.bandShown = true;
    } else if (kind == ModuleKind::Inc) {
        f.bands = wifiBandList(kind);
        // A negative level counts as 0. Below level 3 the band list is filled, but bandShown stays
        // false and no band is selected.
        f.capabilityLevel = std::max(0, r.featureLevel());
        if (f.capabilityLevel >= 3) {
            f.fiveGhzControls = true;
            f.bandShown = true;
            f.bandSelection = band == '7' ? 1 : 0;
            f.country = r.country();
            f.countryChannel = r.channel5g().value_or(0);
            f.fiveGhzOn = band == '7';
        }
    }

    // QUATECH: the WPA encryption list follows the WPA authentication in the record.
    if (kind == ModuleKind::Quatech && byteAt(r, field::EAPTYPE) != 0) {
        const uint8_t auth = byteAt(r, field::WPAAUTH);
        const uint8_t enc = byteAt(r, field::WPAENC);
        if (auth == '0' || auth == 0x01) {
            f.wpaEncryptions = {"TKIP", "AES"};
            f.wpaEncSelection = 0;
            f.wpaEncryptionEnabled = false;
        } else if (auth == '2') {
            f.wpaEncryptions = {"AES", "TKIP+AES"};
            // Replaces the selection made from the plain digit: '1' would have been position 1,
            // but here '0' and '1' both mean AES, and '2' means TKIP+AES.
            f.wpaEncSelection = enc == '0' || enc == '1' ? 0 : enc == '2' ? 1 : -1;
            f.wpaEncryptionEnabled = true;
        }
    }
    return f;
}

} // namespace mst::wifi
