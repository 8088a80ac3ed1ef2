// Any bytes as the passphrase file of mst psk or the PIN file of mst bt pin (the first input
// byte chooses which, and the language of the refusals), read from a real file as the
// commands read it. A secret taken keeps the rules it was checked against; a refusal is one
// of the commands' own sentences and never holds what the file held.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "cli/secret_input.h"
#include "printer/bluetooth_commands.h"
#include "printer/settings_texts.h"

using namespace mst;
using namespace mst::cli;

namespace {

const std::string& filePath()
{
    // Never destroyed: the clean-up registered below runs after the statics are gone.
    static const std::string& path = *new std::string([] {
        std::string templ = std::filesystem::exists("/dev/shm") ? "/dev/shm/mst-fuzz-secret-XXXXXX" : "/tmp/mst-fuzz-secret-XXXXXX";
        if (!::mkdtemp(templ.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(filePath()).parent_path()); });
        return templ + "/secret";
    }());
    return path;
}

bool oneOf(const std::string& s, std::initializer_list<std::string_view> known)
{
    for (std::string_view k : known)
        if (s == k) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool pin = (data[0] & 1) != 0;
    const UiLanguage lang = (data[0] & 2) != 0 ? UiLanguage::Korean : UiLanguage::English;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        std::ofstream out(filePath(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const SecretInput r = pin ? readPin(filePath(), lang) : readPassphrase(filePath());
    if (!r.refusal) {
        // What was taken is the file's first line, its end of line not counted.
        std::string line = text;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (r.value != line) std::abort();
        if (pin) {
            if (r.value.empty() || r.value.find('\n') != std::string::npos || r.value.find('\0') != std::string::npos ||
                !btPinFits(r.value))
                std::abort();
        } else {
            if (r.value.size() < 8 || r.value.size() > 63) std::abort();
            for (char c : r.value)
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) std::abort();
        }
        return 0;
    }
    // A refusal is one of the commands' own sentences, so nothing of the file is in it.
    const std::string tooLong(kBtPinTooLong.in(lang));
    const bool known =
        pin ? oneOf(r.refusal->message, {"mst bt pin: the PIN must be one line of 1 to 8 bytes", tooLong}) &&
                  oneOf(r.refusal->detail,
                        {"give the PIN on standard input or in the file of --pin-file",
                         "the PIN has more than 8 bytes in UTF-8; " + std::string(kBtLimitInBytes.en)})
            : r.refusal->message == "mst psk: the passphrase must be one line of 8 to 63 printable ASCII characters" &&
                  r.refusal->detail.rfind("IEEE 802.11i derives keys", 0) == 0;
    if (!known) std::abort();
    return 0;
}
