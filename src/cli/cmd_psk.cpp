// mst psk: the WPA pre-shared key of a passphrase and an SSID, in hexadecimal. The
// passphrase is read from a file or standard input, never from the command line, where
// other users of the machine could see it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/secret_input.h"
#include "core/bytes.h"
#include "wifi/wpa_psk.h"

namespace mst::cli {
namespace {

struct PskOptions {
    std::string ssid;
    std::string passphraseFile = "-";
};

ExitCode runPsk(const PskOptions& o, const GlobalOptions& g)
{
    SecretInput pass = readPassphrase(o.passphraseFile);
    if (pass.refusal) return reportFailure(g, pass.refusal->code, pass.refusal->message, pass.refusal->detail);
    ExitCode rc = ExitCode::Ok;
    if (o.ssid.size() > 32 || o.ssid.find('\0') != std::string::npos) {
        rc = reportFailure(g, ExitCode::Usage, "mst psk: the SSID may have at most 32 bytes",
                           "the SSID has " + std::to_string(o.ssid.size()) + " bytes");
    } else {
        wifi::WpaPsk psk{};
        wifi::DeriveWpaPsk(psk, ByteView(reinterpret_cast<const uint8_t*>(pass.value.data()), pass.value.size()),
                           ByteView(reinterpret_cast<const uint8_t*>(o.ssid.data()), o.ssid.size()));
        std::string hex = toHex(psk);
        for (auto& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (g.json) printJson(nlohmann::json{{"psk", hex}});
        else std::printf("%s\n", hex.c_str());
        psk.fill(0);
    }
    std::fill(pass.value.begin(), pass.value.end(), '\0');
    return rc;
}

const RegisterCommand kRegisterPsk("psk", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto o = std::make_shared<PskOptions>();
    auto* cmd = app.add_subcommand("psk", "print the WPA pre-shared key (hex) of a passphrase and an SSID");
    cmd->add_option("--ssid", o->ssid, "the network name (at most 32 bytes)")->required();
    cmd->add_option("--passphrase-file", o->passphraseFile, "file holding the passphrase; '-' (default) reads standard input");
    cmd->callback([o, &g, &exitCode] { exitCode = runPsk(*o, g); });
});

} // namespace
} // namespace mst::cli
