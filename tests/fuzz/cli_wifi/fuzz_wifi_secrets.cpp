// Any bytes as a secrets file of `mst wifi set` / `mst net save`: parsed or refused, and a
// refusal is always one of the parser's own sentences (a line number or a secret's name),
// never a piece of the file: a line may be a secret that lost its name.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/wifi_secrets.h"

using namespace mst::cli;

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

// The text with every run of digits as one '#'.
std::string shape(const std::string& text)
{
    std::string s;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (s.empty() || s.back() != '#') s += '#';
        } else {
            s += c;
        }
    }
    return s;
}

bool ownSentence(const std::string& message)
{
    const std::string s = shape(message);
    if (s == "line # of the secrets is not key=value" || s == "line # of the secrets names no secret this command takes")
        return true;
    for (const char* name : {"wep#", "wpa", "eap-password"})
        if (s == std::string("the secret ") + name + " is given twice") return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    WifiSecrets secrets;
    if (const auto refusal = parseWifiSecrets(text, secrets)) {
        require(refusal->code == ExitCode::Usage);
        require(ownSentence(refusal->message));
        require(shape(refusal->detail) == "the secrets are lines wep#=... to wep#=..., wpa=... and eap-password=..." ||
                refusal->detail == "the names are wep1, wep2, wep3, wep4, wpa and eap-password" ||
                refusal->detail == "give each secret once");
        return 0;
    }
    // What was taken is the text after '=' of one line: no line break in it.
    for (const auto& s : {secrets.wep[0], secrets.wep[1], secrets.wep[2], secrets.wep[3], secrets.wpa, secrets.eapPassword})
        if (s) require(s->find('\n') == std::string::npos);
    return 0;
}
