#pragma once
// The passphrase of `mst psk` and the PIN of `mst bt pin`: one line read from a file or from
// standard input ("-"), never from the command line, where other users of the machine could
// see it. The end of line that editors and echo add is not part of it. A refusal names the
// rule, never the secret, and nothing read is left in memory that is not returned.
#include <optional>
#include <string>

#include "cli/options.h"
#include "core/text.h"

namespace mst::cli {

struct SecretRefusal {
    ExitCode code = ExitCode::Usage;
    std::string message;
    std::string detail;
};

struct SecretInput {
    std::string value;                   // the secret, when there is no refusal
    std::optional<SecretRefusal> refusal;
};

// IEEE 802.11i: 8 to 63 printable ASCII characters.
SecretInput readPassphrase(const std::string& path);
// 1 to 8 bytes on one line (the Bluetooth module's limit counts bytes), refused in `language`.
SecretInput readPin(const std::string& path, UiLanguage language);

// The same rules on text already read (what the files held).
SecretInput passphraseFromText(std::string text);
SecretInput pinFromText(std::string text, UiLanguage language);

} // namespace mst::cli
