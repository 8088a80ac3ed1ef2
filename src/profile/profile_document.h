#pragma once
// The profile as a JSON document: checked against the profile schema
// (share/mobilesetuptool/profile.schema.json, the one description of its shape, installed
// for users' own tools too), read into a PrinterProfile, and written back. A document comes
// from a user's file: any bytes give a profile or a refusal that names the setting at fault,
// never a crash.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "profile/profile.h"

namespace mst::profile {

// The largest profile document read: a profile is a few kilobytes.
inline constexpr std::size_t kMaxProfileBytes = 256 * 1024;

// The schema file: share/mobilesetuptool/profile.schema.json beside the running program's
// bin/ folder.
std::string profileSchemaPath();

class ProfileSchema {
public:
    // `error` is set when the text is not a schema this program can check against.
    explicit ProfileSchema(std::string_view schemaText);
    ~ProfileSchema();
    ProfileSchema(const ProfileSchema&) = delete;
    ProfileSchema& operator=(const ProfileSchema&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // Nothing when the document has the profile's shape; otherwise the first setting at
    // fault (the deepest the checker names), with what is wrong with it. The message never
    // holds a value from the document.
    std::optional<Refusal> check(const nlohmann::json& document) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
    std::string m_error;
};

struct DocumentRead {
    std::optional<PrinterProfile> profile; // set when the document is a valid profile
    std::optional<Refusal> refusal;        // otherwise why not ("profile" when it is no JSON)
};

// Parses and checks the text of a profile document.
DocumentRead readProfileDocument(std::string_view text, const ProfileSchema& schema);

// The document of a profile, keys in a fixed order: schema, emulation, model, options,
// bluetooth, wifi (absent parts are null).
nlohmann::ordered_json profileDocument(const PrinterProfile& profile);

// "N", "I", or "0xNN" for another direction byte, as `mst options get` shows it.
std::string directionText(uint8_t directionByte);

} // namespace mst::profile
