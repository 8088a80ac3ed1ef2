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
#include "cli/input_file.h"
#include "cli/json_output.h"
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
    // Read no more than the longest passphrase and its CR LF, and one byte to tell a longer
    // input: a device or an endless pipe given as the file must not make us read forever.
    std::string pass(63 + 2 + 1, '\0');
    auto readFrom = [&pass](std::istream& in) {
        in.read(pass.data(), static_cast<std::streamsize>(pass.size()));
        pass.resize(static_cast<std::size_t>(in.gcount()));
    };
    if (o.passphraseFile == "-") {
        readFrom(std::cin);
    } else {
        std::ifstream in = openInputFile(o.passphraseFile);
        if (!in)
            return reportFailure(g, ExitCode::File, "mst psk: cannot read " + o.passphraseFile,
                                 "the passphrase file must be readable; '-' reads standard input");
        readFrom(in);
    }
    // One line: the end-of-line that editors and echo add is not part of the passphrase.
    if (!pass.empty() && pass.back() == '\n') pass.pop_back();
    if (!pass.empty() && pass.back() == '\r') pass.pop_back();
    ExitCode rc = ExitCode::Ok;
    // IEEE 802.11i passphrases are 8 to 63 printable ASCII characters (32 to 126), so a
    // character is a byte; 64 hex digits would be the key itself. The failure texts name the
    // rule, never the passphrase.
    const bool printable = std::all_of(pass.begin(), pass.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
    });
    if (pass.size() < 8 || pass.size() > 63 || !printable) {
        rc = reportFailure(g, ExitCode::Usage,
                           "mst psk: the passphrase must be one line of 8 to 63 printable ASCII characters",
                           "IEEE 802.11i derives keys from passphrases of 8 to 63 printable ASCII characters (codes "
                           "32 to 126: no tab, control character or letter outside ASCII); a final end of line is not "
                           "counted");
    } else if (o.ssid.size() > 32 || o.ssid.find('\0') != std::string::npos) {
        rc = reportFailure(g, ExitCode::Usage, "mst psk: the SSID may have at most 32 bytes",
                           "the SSID has " + std::to_string(o.ssid.size()) + " bytes");
    } else {
        wifi::WpaPsk psk{};
        wifi::DeriveWpaPsk(psk, ByteView(reinterpret_cast<const uint8_t*>(pass.data()), pass.size()),
                           ByteView(reinterpret_cast<const uint8_t*>(o.ssid.data()), o.ssid.size()));
        std::string hex = toHex(psk);
        for (auto& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (g.json) printJson(nlohmann::json{{"psk", hex}});
        else std::printf("%s\n", hex.c_str());
        psk.fill(0);
    }
    std::fill(pass.begin(), pass.end(), '\0');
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
