/*
 * Turns an nlohmann value into text by walking it recursively, because the library's own dump
 * throws by default on a string that is not valid UTF-8. Both value types go through the same
 * templates, and members come out in the order the type iterates them. The text is built whole in
 * one string before any of it goes to standard output.
 */
#include "cli/json_output.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace mst::cli {
namespace {

// The length of the valid UTF-8 sequence at the front of `s` (1 to 4), or 0 when its first
// byte begins none (a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF, or a sequence cut short).
std::size_t utf8SequenceLength(std::string_view s)
{
    // The cast matters where char is signed: 0xC3 would otherwise compare as a negative number.
    // `b` does not check its index, so `s` must not be empty, and each look at b(1) comes after
    // cont(1) has proved that the byte exists.
    const auto b = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
    const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const uint8_t first = b(0);
    if (first < 0x80) return 1;
    if (first >= 0xC2 && first <= 0xDF) return cont(1) ? 2 : 0;
    if (first >= 0xE0 && first <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (first == 0xE0 && b(1) < 0xA0) return 0; // overlong
        if (first == 0xED && b(1) > 0x9F) return 0; // surrogate
        return 3;
    }
    if (first >= 0xF0 && first <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (first == 0xF0 && b(1) < 0x90) return 0; // overlong
        if (first == 0xF4 && b(1) > 0x8F) return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

void appendEscape(std::string& out, uint8_t byte)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

void appendString(std::string& out, std::string_view s)
{
    out += '"';
    while (!s.empty()) {
        const auto c = static_cast<uint8_t>(s.front());
        const std::size_t n = utf8SequenceLength(s);
        if (n == 0) {
            appendEscape(out, c);
            s.remove_prefix(1);
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // JSON allows no raw control character in a string. A multi-byte sequence starts at
            // 0xC2 or above, so it matches no case here and is copied whole.
            if (c < 0x20) appendEscape(out, c);
            else out.append(s.substr(0, n));
        }
        s.remove_prefix(n);
    }
    out += '"';
}

// `depth` is the level of the closing bracket, and children stand one deeper: with indent 2,
// members of the outermost object get 2 spaces and its brace none. An indent of 0 still breaks
// lines.
template <class Json>
void appendValue(std::string& out, const Json& j, int indent, int depth)
{
    const bool pretty = indent >= 0;
    const auto newline = [&](int level) {
        if (!pretty) return;
        out += '\n';
        out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
    };
    if (j.is_object()) {
        // Returning here keeps an empty object as {} in pretty output too, with no line break
        // between the braces.
        if (j.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            appendString(out, it.key());
            out += pretty ? ": " : ":";
            appendValue(out, it.value(), indent, depth + 1);
        }
        newline(depth);
        out += '}';
    } else if (j.is_array()) {
        if (j.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& item : j) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            appendValue(out, item, indent, depth + 1);
        }
        newline(depth);
        out += ']';
    } else if (j.is_string()) {
        appendString(out, j.template get_ref<const typename Json::string_t&>());
    } else {
        // Numbers, booleans and null hold no text of outside origin.
        out += j.dump();
    }
}

template <class Json>
std::string textOf(const Json& j, int indent)
{
    std::string out;
    appendValue(out, j, indent, 0);
    return out;
}

void print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

std::string jsonText(const nlohmann::json& j, int indent) { return textOf(j, indent); }
std::string jsonText(const nlohmann::ordered_json& j, int indent) { return textOf(j, indent); }

void printJson(const nlohmann::json& j, int indent) { print(jsonText(j, indent)); }
void printJson(const nlohmann::ordered_json& j, int indent) { print(jsonText(j, indent)); }

} // namespace mst::cli
