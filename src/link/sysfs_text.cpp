/*
 * Validates short kernel texts and refuses a bad one whole instead of cutting it to fit.
 * attributeValue and processName share firstLine, differing in their limit and in whether an empty
 * line passes.
 */
#include "link/sysfs_text.h"

namespace mst {
namespace {

// The first line of `text` made safe to show, or nothing when it is longer than `limit`.
std::optional<std::string> firstLine(std::string_view text, std::size_t limit)
{
    // With no newline `end` is npos, and substr then takes the whole text.
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.size() > limit) return std::nullopt;
    if (line.find('\0') != std::string_view::npos) return std::nullopt;
    std::string out(line);
    for (char& c : out) {
        // Where char is signed, UTF-8 bytes from 0x80 up would otherwise compare below 0x20 and
        // become '?'.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    return out;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

std::optional<std::string> attributeValue(std::string_view fileText)
{
    return firstLine(fileText, kMaxAttributeValueBytes);
}

std::optional<std::string> usbIdValue(std::string_view fileText)
{
    const std::string_view line = fileText.substr(0, fileText.find('\n'));
    if (line.size() != 4) return std::nullopt;
    for (char c : line)
        if (!isHexDigit(c)) return std::nullopt;
    return std::string(line);
}

std::optional<std::string> processName(std::string_view fileText)
{
    std::optional<std::string> name = firstLine(fileText, 64);
    if (name && name->empty()) return std::nullopt;
    return name;
}

std::optional<int> deviceIndex(std::string_view name, std::string_view prefix)
{
    // The `<=` also refuses the bare prefix, so `digits` is never empty below.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    // Six digits keep `n` at 999999 or less, so it cannot overflow; "0" passes, "07" does not.
    if (digits.size() > 6 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace mst
