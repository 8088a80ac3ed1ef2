#pragma once
// The result log of a printer save over the network ("result.out" in the current folder):
// the 1013-byte record that was sent, with the four WEP keys, the WPA key and the EAP
// password written as zero bytes. It is replaced at every printer save, read back, and its
// fields are traced (never a key).
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"
#include "wifi/wifi_settings.h"

namespace mst::netcfg {

inline constexpr std::string_view kResultLogName = "result.out";

enum class ResultLogWrite {
    Written,    // the file holds the record; `readBack` holds what was read from it
    NotCreated, // the file could not be created or written: ".\result.out is not created !"
    NotOpened,  // it could not be read back: ".\result.out is not opened !"
};

struct ResultLog {
    ResultLogWrite status = ResultLogWrite::Written;
    std::optional<wifi::WifiSettings> readBack;
};

// The record with its secrets zeroed, as the log holds it.
wifi::WifiSettings withoutSecrets(const wifi::WifiSettings& record);

// Replaces the file at `path` (through a new file renamed over it, so a symlink there is
// replaced, never followed) and reads it back.
ResultLog writeResultLog(const std::string& path, const wifi::WifiSettings& sent);
// The record a read-back of the log gives from the bytes read: what the file holds, zero
// bytes after a short file, nothing of a longer one past the record.
wifi::WifiSettings resultLogRecord(ByteView fileBytes);
// The message of a failure, or nothing.
std::optional<Text> resultLogMessage(ResultLogWrite status);
// The trace lines of a record, in the log's order (no key, no password).
void traceResultRecord(const wifi::WifiSettings& record);

} // namespace mst::netcfg
