/*
 * Turns profile text into a `PrinterProfile`, and a profile back into JSON. `readProfileDocument`
 * bounds the size, parses, has `ProfileSchema::check` validate the document and only then lets
 * `fromDocument` read the fields; the first step that fails gives a `Refusal`. The schema is
 * compiled once, in the constructor, and a failure there is kept in `m_error` for `check` to
 * return. `profileDocument` goes the other way and writes the direction in the form that
 * `fromDocument` reads back.
 */
#include "profile/profile_document.h"

#include <filesystem>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include "core/bytes.h"

namespace mst::profile {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;


// The match is exact, case included. An unknown name gives nothing, which in a profile means that
// no emulation is asked for.
std::optional<EmulationKind> emulationByName(const std::string& name)
{
    for (EmulationKind k : kAllEmulations)
        if (emulationName(k) == name) return k;
    return std::nullopt;
}

// "<root>", "[options]", "[leftMargin]" -> "options.leftMargin"; array items as "[2]".
std::string pathOf(const std::vector<std::string>& context)
{
    std::string path;
    for (const std::string& part : context) {
        if (part == "<root>") continue;
        std::string name = part;
        // The size is tested first because front() and back() need a string that is not empty.
        if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
        path += (path.empty() ? "" : ".") + name;
    }
    return path;
}

// The checker words its bounds as doubles ("127.000000"); the profile's are integers.
std::string tidyMessage(std::string message)
{
    // Seven is the length of ".000000". The search goes on from the same position, since the rest
    // of the text has moved there; a bound such as "0.500000" is left alone.
    for (auto at = message.find(".000000"); at != std::string::npos; at = message.find(".000000", at))
        message.erase(at, 7);
    return message;
}

// A missing member and a null one both give nothing. A value of another type makes get() throw,
// which `readProfileDocument` turns into a refusal.
template <typename T>
std::optional<T> member(const json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return it->get<T>();
}

PrinterProfile fromDocument(const json& d)
{
    PrinterProfile p;
    if (auto name = member<std::string>(d, "emulation")) p.emulation = emulationByName(*name);
    p.model = member<std::string>(d, "model");
    // A null part leaves `p.options` unset, while an empty object sets it with no option named.
    if (const auto it = d.find("options"); it != d.end() && it->is_object()) {
        OptionsProfile o;
        o.language = member<int>(*it, "language");
        o.autoErrorClear = member<int>(*it, "autoErrorClear");
        o.peeler = member<int>(*it, "peeler");
        o.leftMargin = member<int>(*it, "leftMargin");
        o.tofMargin = member<int>(*it, "tofMargin");
        o.topMargin = member<int>(*it, "topMargin");
        o.density = member<int>(*it, "density");
        if (auto dir = member<std::string>(*it, "direction")) {
            if (dir->size() == 1) {
                o.direction = static_cast<uint8_t>((*dir)[0]);
            } else if (const auto b = fromHex(dir->substr(2)); b && b->size() == 1) {
                o.direction = (*b)[0];
            }
        }
        p.options = o;
    }
    if (const auto it = d.find("bluetooth"); it != d.end() && it->is_object()) {
        BluetoothProfile b;
        b.address = member<std::string>(*it, "address");
        b.name = member<std::string>(*it, "name");
        b.discoverable = member<bool>(*it, "discoverable");
        p.bluetooth = b;
    }
    if (const auto it = d.find("wifi"); it != d.end() && it->is_object()) {
        WifiProfile w;
        // On a const document operator[] does not check for a missing key, so this relies on the
        // schema to require the module's kind and the settings.
        w.moduleKind = (*it)["module"]["kind"].get<std::string>();
        w.settings = ordered_json::object();
        // `json` keeps its keys sorted, so the settings arrive here in that order and not in the
        // order of the text.
        for (const auto& [key, value] : (*it)["settings"].items()) w.settings[key] = ordered_json(value);
        p.wifi = std::move(w);
    }
    return p;
}

} // namespace

struct ProfileSchema::Compiled {
    valijson::Schema schema;
};

std::string profileSchemaPath()
{
    std::error_code ec;
    // The path is taken from the running program: /usr/bin/mst gives
    // /usr/share/mobilesetuptool/profile.schema.json. If the link cannot be read, the path is
    // relative to the working directory.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "share/mobilesetuptool/profile.schema.json";
    return (exe.parent_path().parent_path() / "share" / "mobilesetuptool" / "profile.schema.json").string();
}

ProfileSchema::ProfileSchema(std::string_view schemaText) : m_compiled(std::make_unique<Compiled>())
{
    // With exceptions turned off, a syntax error comes back as a discarded value and has to be
    // tested for.
    const json doc = json::parse(schemaText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        m_error = "the profile schema is not a JSON object";
        return;
    }
    try {
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        const valijson::adapters::NlohmannJsonAdapter adapter(doc);
        parser.populateSchema(adapter, m_compiled->schema);
    } catch (const std::exception& e) {
        m_error = std::string("the profile schema cannot be used: ") + e.what();
    }
}

// Defined here because deleting `Compiled` through the unique_ptr needs the complete type.
ProfileSchema::~ProfileSchema() = default;

std::optional<Refusal> ProfileSchema::check(const json& document) const
{
    if (!ok()) return Refusal{"profile", m_error};
    // Strong types keep the text "5" from passing as a number.
    valijson::Validator validator(valijson::Validator::kStrongTypes);
    valijson::ValidationResults results;
    const valijson::adapters::NlohmannJsonAdapter adapter(document);
    try {
        if (validator.validate(m_compiled->schema, adapter, &results)) return std::nullopt;
    } catch (const std::exception& e) {
        return Refusal{"profile", std::string("the profile cannot be checked: ") + e.what()};
    }
    // The deepest error names the setting; the ones above it only say that a part failed.
    valijson::ValidationResults::Error deepest;
    valijson::ValidationResults::Error error;
    bool any = false;
    while (results.popError(error)) {
        // The strict comparison keeps the first of several equally deep errors.
        if (!any || error.context.size() > deepest.context.size()) deepest = error;
        any = true;
    }
    std::string path = pathOf(deepest.context);
    // A name the profile does not have is named by the checker inside its message.
    const std::string unknown = "constraints: '";
    // With the path "options" and a message that quotes 'colour', the refusal names
    // "options.colour". The last quote ends the name, so a quote inside the name does not cut it
    // short.
    if (const auto at = deepest.description.find(unknown); at != std::string::npos) {
        std::string name = deepest.description.substr(at + unknown.size());
        if (const auto end = name.rfind('\''); end != std::string::npos) name.erase(end);
        return Refusal{path.empty() ? name : path + "." + name, "not a setting of a profile"};
    }
    return Refusal{path.empty() ? "profile" : path, tidyMessage(deepest.description)};
}

DocumentRead readProfileDocument(std::string_view text, const ProfileSchema& schema)
{
    DocumentRead out;
    // Checked before parsing, so the parser does not see an oversized text; exactly
    // `kMaxProfileBytes` is still accepted.
    if (text.size() > kMaxProfileBytes) {
        out.refusal = Refusal{"profile", "longer than " + std::to_string(kMaxProfileBytes / 1024) + " KiB"};
        return out;
    }
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        out.refusal = Refusal{"profile", "not JSON"};
        return out;
    }
    if (auto refusal = schema.check(doc)) {
        out.refusal = std::move(refusal);
        return out;
    }
    try {
        out.profile = fromDocument(doc);
    } catch (const std::exception& e) {
        // The schema admits only what fromDocument reads; a schema file changed by hand may not.
        out.refusal = Refusal{"profile", std::string("a value of an unexpected type: ") + e.what()};
    }
    return out;
}

std::string directionText(uint8_t directionByte)
{
    if (directionByte == 'N' || directionByte == 'I') return std::string(1, static_cast<char>(directionByte));
    // Even a printable byte is written in hex here: 0x41 becomes "0x41", not "A".
    return "0x" + toHex(Bytes{directionByte});
}

ordered_json profileDocument(const PrinterProfile& p)
{
    ordered_json d;
    d["schema"] = kProfileSchemaVersion;
    // The emulation and the model are written even when unknown, as null, which `member` reads
    // back as nothing. Inside the options and Bluetooth parts an unset value is left out instead.
    d["emulation"] = p.emulation ? ordered_json(std::string(emulationName(*p.emulation))) : ordered_json();
    d["model"] = p.model ? ordered_json(*p.model) : ordered_json();
    if (p.options) {
        ordered_json o = ordered_json::object();
        const auto put = [&o](const char* name, const std::optional<int>& v) {
            if (v) o[name] = *v;
        };
        put("language", p.options->language);
        put("autoErrorClear", p.options->autoErrorClear);
        put("peeler", p.options->peeler);
        put("leftMargin", p.options->leftMargin);
        put("tofMargin", p.options->tofMargin);
        put("topMargin", p.options->topMargin);
        put("density", p.options->density);
        if (p.options->direction) o["direction"] = directionText(*p.options->direction);
        d["options"] = o;
    } else {
        d["options"] = nullptr;
    }
    if (p.bluetooth) {
        ordered_json b = ordered_json::object();
        if (p.bluetooth->address) b["address"] = *p.bluetooth->address;
        if (p.bluetooth->name) b["name"] = *p.bluetooth->name;
        if (p.bluetooth->discoverable) b["discoverable"] = *p.bluetooth->discoverable;
        d["bluetooth"] = b;
    } else {
        d["bluetooth"] = nullptr;
    }
    if (p.wifi) {
        ordered_json w;
        // The inner pair of a string and a value makes this an object with the key "kind", not an
        // array.
        w["module"] = {{"kind", p.wifi->moduleKind}};
        w["settings"] = p.wifi->settings;
        d["wifi"] = w;
    } else {
        d["wifi"] = nullptr;
    }
    return d;
}

} // namespace mst::profile
