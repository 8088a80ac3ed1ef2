// The options of `mst wifi set` onto a module's form: the form the window shows after a read
// (wifi/record_form.h, wifi/element_form.h), then each given option as the transition of its control, in the order
// an operator would go (mode, band, country, channel, encryption, authentication, enterprise
// settings, key in use and keys, WPA, then the boxes). The edit is made on a copy; the record
// and the values are handed back only when every transition was allowed.
#include "cli/wifi_options.h"
#include "wifi/element_form.h"
#include "wifi/record_form.h"

namespace mst::cli {
namespace {

// The window's list entry a choice stands for.
std::string wpaEntry(WpaChoice c)
{
    switch (c) {
    case WpaChoice::None: return "None";
    case WpaChoice::WpaPsk: return "WPA-PSK";
    case WpaChoice::Wpa2Psk: return "WPA2-PSK";
    case WpaChoice::WpaEnt: return "WPA-ENT";
    case WpaChoice::Wpa2Ent: return "WPA2-ENT";
    case WpaChoice::Auto: return "AUTO";
    }
    // Reached only for a value outside the enumerators; the switch has no default.
    return "";
}

std::string cipherEntry(CipherChoice c)
{
    switch (c) {
    case CipherChoice::None: return "None Use";
    // The cipher list says "None Use" where the WPA list above says "None", so the two texts are
    // not interchangeable.
    case CipherChoice::Tkip: return "TKIP";
    case CipherChoice::Aes: return "AES";
    case CipherChoice::TkipAes: return "TKIP+AES";
    case CipherChoice::Auto: return "AUTO";
    }
    return "";
}

std::string bandEntry(BandChoice c)
{
    switch (c) {
    case BandChoice::Auto: return "AUTO";
    case BandChoice::Ghz24: return "2.4GHz";
    case BandChoice::Ghz5: return "5GHz";
    }
    return "";
}

} // namespace

// Runs the given options through a RecordForm. Each step returns an empty result when it is
// allowed, and the first refusal ends the run, so later options are not tried. Options not given
// are skipped, but bandSettled, editEnterprise, typeAddresses, setLpd and readyToSave are called
// every time, with empty fields where nothing was given.
std::optional<WifiRefusal> planRecordSave(wifi::WifiSettings& entry0, wifi::ModuleKind kind, UiLanguage language,
                                          const WifiEdit& e, wifi::WifiValues& values)
{
    wifi::RecordForm form(entry0, kind, language, e.keyFormat.value_or(wifi::KeyFormat::Hex));
    auto run = [&]() -> wifi::FormResult {
        if (e.mode)
            if (auto r = form.chooseMode(*e.mode)) return r;
        if (e.band)
            if (auto r = form.chooseBand(bandEntry(*e.band))) return r;
        // Called with or without a new band, and before the country and channel are chosen.
        if (auto r = form.bandSettled()) return r;
        if (e.country)
            if (auto r = form.chooseCountry(*e.country)) return r;
        if (e.channel)
            if (auto r = form.chooseChannel(*e.channel)) return r;
        if (e.encryption)
            if (auto r = form.chooseEncryption(*e.encryption)) return r;
        if (e.auth)
            if (auto r = form.chooseAuthentication(*e.auth)) return r;
        wifi::EnterpriseEdit enterprise;
        enterprise.eap = e.eap;
        enterprise.eapId = e.eapIdentity;
        enterprise.eapPassword = e.secrets.eapPassword;
        enterprise.caCert = e.caCert;
        enterprise.clientCert = e.clientCert;
        enterprise.privateKey = e.privateKey;
        enterprise.fastProvisioning = e.fastProvisioning;
        enterprise.fastServers = e.fastServers;
        // The enterprise step also gets the authentication, WPA and cipher choices. The
        // authentication was chosen just above, but the WPA and cipher controls are changed only
        // further down, so this is how the step learns of them beforehand.
        enterprise.authentication = e.auth;
        if (e.wpa) enterprise.wpaEntry = wpaEntry(*e.wpa);
        if (e.cipher) enterprise.cipherEntry = cipherEntry(*e.cipher);
        if (auto r = form.editEnterprise(enterprise)) return r;
        if (e.keyId)
            if (auto r = form.chooseKeyId(*e.keyId)) return r;
        // Keys are numbered 1 to 4 for the form but stored from index 0: key 2 comes from wep[1].
        // A slot without a key is passed over and leaves the form's key alone.
        for (int k = 1; k <= 4; ++k)
            if (const auto& key = e.secrets.wep[static_cast<std::size_t>(k - 1)])
                if (auto r = form.typeWepKey(k, *key)) return r;
        if (e.wpa)
            if (auto r = form.chooseWpaAuthentication(wpaEntry(*e.wpa))) return r;
        if (e.cipher)
            if (auto r = form.chooseWpaEncryption(cipherEntry(*e.cipher))) return r;
        if (e.secrets.wpa)
            if (auto r = form.typeWpaKey(*e.secrets.wpa)) return r;
        if (e.ssid)
            if (auto r = form.typeSsid(*e.ssid)) return r;
        if (e.dhcp)
            if (auto r = form.setDhcp(*e.dhcp)) return r;
        // The last argument says whether a DHCP choice was given at all, not which one: DHCP set
        // to off still passes true.
        if (auto r = form.typeAddresses(e.ip, e.netmask, e.gateway, e.dns, e.dhcp.has_value())) return r;
        if (e.tcpPort)
            if (auto r = form.typeTcpPort(*e.tcpPort)) return r;
        if (auto r = form.setLpd(e.lpdEnable, e.lpdQueue)) return r;
        // The form has the last word once all edits are in; a refusal here leaves entry0 and
        // values untouched, like one from an earlier step.
        return form.readyToSave();
    };
    if (auto refusal = run()) return WifiRefusal{std::move(refusal->message), std::move(refusal->detail), ExitCode::Usage};
    entry0 = form.record();
    values = form.values();
    return std::nullopt;
}

// Same pattern as planRecordSave on an ElementForm, but the state read is const, so the result
// comes back through values alone.
std::optional<WifiRefusal> planElementSave(const wifi::WifiState& read, wifi::ModuleFirmwareLevel level,
                                           const WifiEdit& e, wifi::WifiValues& values)
{
    wifi::ElementForm form(read, level, e.keyFormat.value_or(wifi::KeyFormat::Hex));
    auto run = [&]() -> wifi::FormResult {
        // These four groups return before any transition is made, so the other options never reach
        // the form. The order decides which answer is given: with both a band and a country, only
        // the band's is returned.
        if (e.band) return wifi::ElementForm::chooseBand();
        if (e.country) return wifi::ElementForm::chooseCountry();
        if (e.enterpriseGiven()) return wifi::ElementForm::editEnterprise();
        if (e.lpdEnable || e.lpdQueue) return wifi::ElementForm::setLpd();
        if (e.mode)
            if (auto r = form.chooseMode(*e.mode)) return r;
        if (e.channel)
            if (auto r = form.chooseChannel(*e.channel)) return r;
        if (e.encryption)
            if (auto r = form.chooseEncryption(*e.encryption)) return r;
        if (e.auth)
            if (auto r = form.chooseAuthentication(*e.auth)) return r;
        if (e.keyId)
            if (auto r = form.chooseKeyId(*e.keyId)) return r;
        for (int k = 1; k <= 4; ++k)
            if (const auto& key = e.secrets.wep[static_cast<std::size_t>(k - 1)])
                if (auto r = form.typeWepKey(k, *key)) return r;
        // An element module's lists name "no WPA" and "no cipher" "None Use".
        if (e.wpa)
            if (auto r = form.chooseWpaAuthentication(*e.wpa == WpaChoice::None ? "None Use" : wpaEntry(*e.wpa))) return r;
        // cipherEntry already gives "None Use" for CipherChoice::None, so only the WPA entry needs
        // replacing.
        if (e.cipher)
            if (auto r = form.chooseWpaEncryption(cipherEntry(*e.cipher))) return r;
        if (e.secrets.wpa)
            if (auto r = form.typeWpaKey(*e.secrets.wpa)) return r;
        if (e.ssid)
            if (auto r = form.typeSsid(*e.ssid)) return r;
        // Here the addresses come before the DHCP choice, the reverse of the record form, and the
        // call takes no flag for DHCP.
        if (auto r = form.typeAddresses(e.ip, e.netmask, e.gateway, e.dns)) return r;
        if (e.dhcp)
            if (auto r = form.setDhcp(*e.dhcp)) return r;
        if (e.tcpPort)
            if (auto r = form.typeTcpPort(*e.tcpPort)) return r;
        return std::nullopt;
    };
    // A refusal keeps the form's own message and detail and is returned as a usage error, before
    // values is assigned.
    if (auto refusal = run()) return WifiRefusal{std::move(refusal->message), std::move(refusal->detail), ExitCode::Usage};
    values = form.values();
    return std::nullopt;
}

} // namespace mst::cli
