#pragma once
// Texts shown in English or Korean, and the rule that picks the language.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mst {

enum class UiLanguage { English, Korean };

// A text with its Korean form; a text given in English only has an empty `ko` and stays
// English in both languages. Both are UTF-8.
struct Text {
    std::string_view en;
    std::string_view ko;

    std::string_view in(UiLanguage language) const
    {
        return language == UiLanguage::Korean && !ko.empty() ? ko : en;
    }
};

// Fills the %d and %s places of a fixed message text, in order. The patterns are our own
// constants; values never act as patterns, so a value holding '%' is shown as it is.
inline std::string fillText(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'd' || pattern[i + 1] == 's') &&
            next != values.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Korean exactly when the locale's language is Korean (the first set of LC_ALL,
// LC_MESSAGES and LANG starts with "ko"); English for every other locale.
UiLanguage uiLanguageFromLocaleName(std::string_view localeName);
UiLanguage uiLanguageFromEnvironment();

// The language of this process: read from the environment once, or forced by --lang.
UiLanguage processUiLanguage();
void setProcessUiLanguage(UiLanguage language);
// "en" or "ko"; anything else gives false and changes nothing.
bool setProcessUiLanguage(std::string_view code);

} // namespace mst
