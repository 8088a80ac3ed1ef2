// Any bytes through mst's JSON printer: the output must always be valid JSON (a strict parser
// takes it) and every text that was valid UTF-8 must come back unchanged. The first byte picks
// the input: a tree of texts and numbers built from the bytes, a network module's record
// decoded from them, or a printer's 1013-byte Wi-Fi record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/json_output.h"
#include "cli/netcfg_json.h"
#include "netcfg/device_config.h"
#include "wifi/wifi_settings.h"

using nlohmann::json;

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    std::string text()
    {
        const size_t len = std::min<size_t>(byte() % 24, n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

json tree(Reader& r, int depth)
{
    const uint8_t kind = r.byte();
    if (depth > 4) return r.text();
    switch (kind % 5) {
    case 0: return r.text();
    case 1: return static_cast<int>(r.byte()) - 100;
    case 2: {
        json a = json::array();
        for (int i = r.byte() % 4; i > 0 && r.n; --i) a.push_back(tree(r, depth + 1));
        return a;
    }
    case 3: {
        json o = json::object();
        for (int i = r.byte() % 4; i > 0 && r.n; --i) o[r.text()] = tree(r, depth + 1);
        return o;
    }
    default: return r.byte() % 2 == 0;
    }
}

bool validUtf8(const std::string& s)
{
    try {
        (void)json(s).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

// Every string of `in` that was valid UTF-8 equals its counterpart in `out`.
void compare(const json& in, const json& out)
{
    if (in.is_string()) {
        if (!out.is_string()) std::abort();
        if (validUtf8(in.get<std::string>()) && in != out) std::abort();
    } else if (in.is_array()) {
        if (!out.is_array() || out.size() != in.size()) std::abort();
        for (size_t i = 0; i < in.size(); ++i) compare(in[i], out[i]);
    } else if (in.is_object()) {
        if (!out.is_object()) std::abort();
        for (auto it = in.begin(); it != in.end(); ++it)
            if (validUtf8(it.key()) && (!out.contains(it.key()) || (compare(it.value(), out[it.key()]), false)))
                std::abort();
    }
}

void check(const json& j)
{
    for (int indent : {-1, 2}) {
        const std::string text = mst::cli::jsonText(j, indent);
        json back = json::parse(text, nullptr, false); // strict: invalid UTF-8 is refused
        if (back.is_discarded()) std::abort();
        compare(j, back);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    Reader r{data + 1, size - 1};
    switch (data[0] % 3) {
    case 0: check(tree(r, 0)); break;
    case 1: {
        mst::netcfg::DeviceConfig c;
        if (mst::netcfg::DecodeElements(mst::ByteView(r.p, r.n), c) == mst::netcfg::DecodeStatus::Ok)
            check(mst::cli::moduleConfigJson(c));
        break;
    }
    default: {
        mst::Bytes record(r.p, r.p + std::min<size_t>(r.n, 1013));
        record.resize(1013, 0);
        if (auto w = mst::wifi::WifiSettings::fromBytes(record)) check(mst::cli::printerRecordJson(*w));
        break;
    }
    }
    return 0;
}
