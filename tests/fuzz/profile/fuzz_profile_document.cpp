// Any bytes as a profile document (a user's file), checked against the schema file the build
// puts beside the programs (share/mobilesetuptool/profile.schema.json), as mst checks it.
// Whatever the bytes, the document is refused with a named setting and a message, or read
// into a profile whose own document the schema takes and which reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "profile/profile_document.h"

using namespace mst::profile;

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

const ProfileSchema& schema()
{
    static const std::unique_ptr<ProfileSchema> loaded = [] {
        std::ifstream in(profileSchemaPath());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto s = std::make_unique<ProfileSchema>(text);
        require(s->ok());
        return s;
    }();
    return *loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const DocumentRead read = readProfileDocument(text, schema());
    require(read.profile.has_value() != read.refusal.has_value());
    if (read.refusal) {
        require(!read.refusal->setting.empty() && !read.refusal->message.empty());
        return 0;
    }
    const nlohmann::ordered_json document = profileDocument(*read.profile);
    const DocumentRead again = readProfileDocument(document.dump(), schema());
    require(again.profile.has_value());
    require(profileDocument(*again.profile) == document);
    return 0;
}
