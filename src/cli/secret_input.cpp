#include "cli/secret_input.h"

#include <algorithm>

#include "cli/input_file.h"
#include "printer/bluetooth_commands.h"
#include "printer/settings_texts.h"

namespace mst::cli {

namespace {

// The longest passphrase and its CR LF; one byte more is read to tell a longer input.
constexpr std::size_t kMaxPassphraseInput = 63 + 2;
// The longest PIN and its CR LF; one byte more is read to tell a longer input.
constexpr std::size_t kMaxPinInput = kBtPinMaxBytes + 2;

void wipe(std::string& s)
{
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

void dropLineEnd(std::string& s)
{
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (!s.empty() && s.back() == '\r') s.pop_back();
}

SecretInput refused(std::string& text, ExitCode code, std::string message, std::string detail)
{
    wipe(text);
    SecretInput r;
    r.refusal = SecretRefusal{code, std::move(message), std::move(detail)};
    return r;
}

SecretInput accepted(std::string& text)
{
    SecretInput r;
    r.value = text;
    wipe(text);
    return r;
}

std::optional<SecretRefusal> readSecretFile(const std::string& path, std::size_t maxBytes, const char* command,
                                            const char* what, std::string& text)
{
    std::string problem;
    std::optional<std::string> read = readBoundedInput(path, maxBytes, &problem);
    if (!read)
        return SecretRefusal{ExitCode::File, std::string(command) + ": cannot read " + path + ": " + problem,
                             std::string(what) + " must be a readable file; '-' reads standard input"};
    text = std::move(*read);
    return std::nullopt;
}

} // namespace

SecretInput passphraseFromText(std::string text)
{
    dropLineEnd(text);
    // IEEE 802.11i passphrases are 8 to 63 printable ASCII characters (32 to 126), so a
    // character is a byte; 64 hex digits would be the key itself.
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
    });
    if (text.size() < 8 || text.size() > 63 || !printable)
        return refused(text, ExitCode::Usage,
                       "mst psk: the passphrase must be one line of 8 to 63 printable ASCII characters",
                       "IEEE 802.11i derives keys from passphrases of 8 to 63 printable ASCII characters (codes "
                       "32 to 126: no tab, control character or letter outside ASCII); a final end of line is not "
                       "counted");
    return accepted(text);
}

SecretInput pinFromText(std::string text, UiLanguage language)
{
    dropLineEnd(text);
    if (text.empty() || text.find('\n') != std::string::npos || text.find('\0') != std::string::npos)
        return refused(text, ExitCode::Usage, "mst bt pin: the PIN must be one line of 1 to 8 bytes",
                       "give the PIN on standard input or in the file of --pin-file");
    // The module's limit counts the bytes sent, and the PIN goes out as UTF-8.
    if (!btPinFits(text))
        return refused(text, ExitCode::Usage, std::string(kBtPinTooLong.in(language)),
                       "the PIN has more than 8 bytes in UTF-8; " + std::string(kBtLimitInBytes.en));
    return accepted(text);
}

SecretInput readPassphrase(const std::string& path)
{
    std::string text;
    if (auto refusal = readSecretFile(path, kMaxPassphraseInput, "mst psk", "the passphrase file", text)) {
        SecretInput r;
        r.refusal = std::move(refusal);
        return r;
    }
    return passphraseFromText(std::move(text));
}

SecretInput readPin(const std::string& path, UiLanguage language)
{
    std::string text;
    if (auto refusal = readSecretFile(path, kMaxPinInput, "mst bt pin", "the PIN file", text)) {
        SecretInput r;
        r.refusal = std::move(refusal);
        return r;
    }
    return pinFromText(std::move(text), language);
}

} // namespace mst::cli
