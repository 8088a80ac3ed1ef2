#pragma once
// The options of `mst wifi set` that apply to a device found on the network, as `mst net save`
// takes them, and the secrets file both commands read. `mst wifi set` keeps its own option
// header, written at the same time; the two are meant to become one.
//
// Values: --mode adhoc|infrastructure, --channel 1..14, --dhcp on|off, --ip/--netmask/--gateway/
// --dns A.B.C.D, --port 0..65535, --encryption none|wep64|wep128|wpa|802.1x, --auth
// none|open|shared|both, --wpa none|wpa-psk|wpa2-psk, --cipher none|tkip|aes|tkip+aes,
// --key-id 1..4, --key-format hex|ascii. Secrets come only from --secrets-file F ('-' for
// standard input) as key=value lines: wep1..wep4, wpa. They are never on the command line,
// never echoed, never traced.
#include <CLI/CLI.hpp>

#include <array>
#include <optional>
#include <string>

#include "netcfg/printer_save.h"

namespace mst::cli {

struct NetSaveOptions {
    std::optional<std::string> ssid, mode, dhcp, ip, netmask, gateway, dns, encryption, auth, wpa, cipher, keyFormat;
    std::optional<int> channel, keyId;
    std::optional<long> port;
    std::string secretsFile; // empty: no secrets given
};

void addNetSaveOptions(CLI::App& cmd, NetSaveOptions& o);

struct Secrets {
    std::array<std::optional<std::string>, 4> wep; // wep1..wep4
    std::optional<std::string> wpa;
    ~Secrets();
};

// Reads `path` ('-' standard input). Nothing with `error` set when the file cannot be read,
// or holds a line that is not key=value with a known key (the error names the line and key,
// never a value).
std::optional<Secrets> readSecrets(const std::string& path, std::string& error, bool& unreadable);

// What a device is saved as: its current values with the options and secrets applied.
// `forModule`: the module lists ("None", "TKIP", "AES", "TKIP+AES"; no "802.1x"),
// `moduleLevel3`: "TKIP+AES" offered. Nothing with `error` set for a value out of its list.
std::optional<std::string> applyNetSaveOptions(const NetSaveOptions& o, const Secrets& secrets, bool forModule,
                                               bool moduleLevel3, netcfg::NetworkSaveValues& v);

} // namespace mst::cli
