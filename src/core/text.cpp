/*
 * Chooses English or Korean and keeps the choice in one atomic for the whole process. The
 * environment is consulted at the first query, unless a language was set before; a later set call
 * replaces the choice.
 */
#include "core/text.h"

#include <atomic>
#include <cstdlib>

namespace mst {

UiLanguage uiLanguageFromLocaleName(std::string_view name)
{
    // Only the first two characters count: "ko_KR.UTF-8" is Korean, "C" is English.
    return name.substr(0, 2) == "ko" ? UiLanguage::Korean : UiLanguage::English;
}

UiLanguage uiLanguageFromEnvironment()
{
    // The same precedence as setlocale(LC_MESSAGES, ""): the first variable that is set wins.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return uiLanguageFromLocaleName(v);
    }
    return UiLanguage::English;
}

namespace {
// -1: not decided yet; otherwise the UiLanguage value.
std::atomic<int> g_language{-1};
} // namespace

UiLanguage processUiLanguage()
{
    int v = g_language.load();
    if (v < 0) {
        v = static_cast<int>(uiLanguageFromEnvironment());
        int expected = -1;
        // If another thread stored a language in the meantime, the exchange fails and puts that
        // value in `expected`; it wins, so a forced language is not overwritten.
        if (!g_language.compare_exchange_strong(expected, v)) v = expected;
    }
    return static_cast<UiLanguage>(v);
}

void setProcessUiLanguage(UiLanguage language)
{
    g_language = static_cast<int>(language);
}

bool setProcessUiLanguage(std::string_view code)
{
    if (code == "en") {
        setProcessUiLanguage(UiLanguage::English);
    } else if (code == "ko") {
        setProcessUiLanguage(UiLanguage::Korean);
    } else {
        return false;
    }
    return true;
}

} // namespace mst
