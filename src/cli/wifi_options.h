#pragma once
// The Wi-Fi setting options of `mst wifi set`, the secrets that go with them, and how both
// become the changes they ask for and then a settings record. Kept apart from the commands so
// that `mst net save` takes the same options for a network device: addWifiSetOptions()
// registers them (with exactly these names), readWifiSecrets() reads the keys, passphrase and
// EAP password (never from the command line), parseWifiEdit() checks what needs no device,
// and planRecordSave() maps the changes onto a record the way the settings window would.
//
// Secrets are never part of a message, a detail or a trace: refusals name the secret
// (`wpa`, `wep2`), never its value.
#include <CLI/CLI.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/wifi_secrets.h"
#include "wifi/network_form.h"
#include "wifi/wifi_values.h"
#include "core/text.h"
#include "module/module_write_flow.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_validation.h"

namespace mst::cli {

// The options as given (nothing: not given). --from-json fills those the command line left out.
struct WifiSetOptions {
    std::optional<std::string> ssid, mode, dhcp, ip, netmask, gateway, dns, encryption, auth, wpa, cipher;
    std::optional<long> port; // the printer's TCP port in the module's settings
    std::optional<int> channel;
    std::optional<std::string> band, country, keyFormat;
    std::optional<int> keyId;
    std::optional<std::string> eap, eapIdentity, caCert, clientCert, privateKey, fastProvisioning;
    std::optional<int> fastServers;
    // Only from --from-json: the window's LPD controls.
    std::optional<bool> lpdEnable;
    std::optional<std::string> lpdQueue;

    std::optional<std::string> secretsFile; // --secrets-file F ('-': standard input)
};

// Adds --ssid ... --fast-servers and --secrets-file to `cmd`. Values of a fixed set are checked
// by the parser (exit 2).
void addWifiSetOptions(CLI::App& cmd, WifiSetOptions& o);

// ---- The changes, in the window's terms

enum class WpaChoice { None, WpaPsk, Wpa2Psk, WpaEnt, Wpa2Ent, Auto };
enum class CipherChoice { None, Tkip, Aes, TkipAes, Auto };
enum class BandChoice { Auto, Ghz24, Ghz5 };

struct WifiEdit {
    std::optional<std::string> ssid;
    std::optional<int> mode;    // Wi-Fi Mode index: 0 adhoc, 1 infrastructure, 2 SoftAP
    std::optional<int> channel; // a channel number: 1..14 or a 5 GHz channel
    std::optional<bool> dhcp;
    std::optional<wifi::Ipv4> ip, netmask, gateway, dns;
    std::optional<long> tcpPort;
    std::optional<int> encryption; // Wi-Fi Encryption index (wifi::EncryptionIndex)
    std::optional<int> auth;       // Wi-Fi Authentication index
    std::optional<WpaChoice> wpa;
    std::optional<CipherChoice> cipher;
    std::optional<BandChoice> band;
    std::optional<std::string> country; // a code of the country table, upper case
    std::optional<wifi::KeyFormat> keyFormat;
    std::optional<int> keyId; // 1..4
    std::optional<int> eap;   // EAPTYPE (wifi::EapType)
    std::optional<std::string> eapIdentity, caCert, clientCert, privateKey;
    std::optional<int> fastProvisioning; // 0 unauthenticated, 1 authenticated, 2 either
    std::optional<int> fastServers;      // 1..255
    std::optional<bool> lpdEnable;
    std::optional<std::string> lpdQueue;
    WifiSecrets secrets;

    bool enterpriseGiven() const;
    bool empty() const;
};

// Forms and the checks that need no device: addresses, the channel (1 to 14, or a 5 GHz
// channel; in the country's set when --country is given), the country code, the TCP port,
// the lengths the window's edits and validation allow, the characters of a HEX key. The
// secrets move into the result.
std::optional<WifiRefusal> parseWifiEdit(const WifiSetOptions& o, WifiSecrets&& secrets, WifiEdit& out);

// ---- Names shared with `mst wifi get`

// Option values of the lists ("adhoc", "wep64", "open", "wpa2-psk", "tkip+aes", "2.4", "peap",
// "either"); the record's digits are list indices unless the kind codes them (WPAAUTH,
// WPAENC, BAND).
const std::vector<std::string>& modeNames();           // adhoc infrastructure softap
const std::vector<std::string>& encryptionNames();     // none wep64 wep128 wpa 802.1x
const std::vector<std::string>& authenticationNames(); // none open shared both
const std::vector<std::string>& eapNames();            // none peap tls ttls leap fast
const std::vector<std::string>& fastProvisioningNames();
std::string_view wpaChoiceName(WpaChoice c);
std::string_view cipherChoiceName(CipherChoice c);
std::string_view bandChoiceName(BandChoice c);
// What a record module's WPAAUTH, WPAENC and BAND characters stand for, by kind; nothing for
// a character the kind does not use.
std::optional<WpaChoice> recordWpaChoice(wifi::ModuleKind kind, char code);
std::optional<CipherChoice> recordCipherChoice(wifi::ModuleKind kind, char code);
std::optional<BandChoice> recordBandChoice(wifi::ModuleKind kind, char code);

// ---- Onto a record, as the window does it

// A record module's save: `entry0` is the record as read (the keys of QUATECH and other
// modules already cleared by an English read); on success it holds what the window keeps in
// entry 0 before the save (typed keys, enterprise settings) and `values` what its controls
// show. Only the given changes are made, with what the window's rules change along with them;
// a change the window would not allow (a disabled control, an entry the module's lists do not
// offer, a value the window would correct) is refused. The checks of the save itself
// (buildSaveRecord) come after this.
std::optional<WifiRefusal> planRecordSave(wifi::WifiSettings& entry0, wifi::ModuleKind kind, UiLanguage language,
                                          const WifiEdit& edit, wifi::WifiValues& values);

// An element module's save: `read` is what the read showed; on success `values` holds what
// the window's controls show after the given changes, each made as the window makes it.
std::optional<WifiRefusal> planElementSave(const wifi::WifiState& read, wifi::ModuleFirmwareLevel level,
                                           const WifiEdit& edit, wifi::WifiValues& values);

// ---- `mst net save`: the same settings for a device found on the network
//
// Values: --mode adhoc|infrastructure, --channel 1..14, --dhcp on|off, --ip/--netmask/--gateway/
// --dns A.B.C.D, --port 0..65535, --encryption none|wep64|wep128|wpa|802.1x, --auth
// none|open|shared|both, --wpa none|wpa-psk|wpa2-psk, --cipher none|tkip|aes|tkip+aes,
// --key-id 1..4, --key-format hex|ascii. Secrets come only from --secrets-file F as for
// `mst wifi set` (wifi_secrets.h), without eap-password.

struct NetSaveOptions {
    std::optional<std::string> ssid, mode, dhcp, ip, netmask, gateway, dns, encryption, auth, wpa, cipher, keyFormat;
    std::optional<int> channel, keyId;
    std::optional<long> port;
    std::string secretsFile; // empty: no secrets given
};

void addNetSaveOptions(CLI::App& cmd, NetSaveOptions& o);

// The option values on their own, before any device is asked: forms, ranges and list
// members (of the printer's or the module's lists), a netmask of contiguous one bits. The
// message of the first that is wrong, or nothing.
std::optional<std::string> checkNetSaveOptions(const NetSaveOptions& o);

// What a device is saved as: the form filled from the device, with the options and secrets
// applied as the transitions of their controls (the form's lists say what the device offers:
// a module has no "802.1x", "TKIP+AES" from firmware level 3). The message of the first
// option that is wrong, or nothing.
std::optional<std::string> applyNetSaveOptions(const NetSaveOptions& o, const WifiSecrets& secrets, wifi::NetworkForm& form);

} // namespace mst::cli
