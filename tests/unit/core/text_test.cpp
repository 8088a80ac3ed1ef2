/*
 * Checks how the interface language follows from a locale name and from the environment, and how a
 * text is picked for it. The precedence test depends on ScopedEnv objects, whose scopes decide
 * which variables are in force at each expectation.
 */
#include <gtest/gtest.h>

#include "core/text.h"
#include "support/environment.h"

using namespace mst;
using mst::test::ScopedEnv;

TEST(UiLanguage, KoreanOnlyForKoreanLocales)
{
    struct Case {
        const char* locale;
        UiLanguage expected;
    } cases[] = {{"ko_KR.UTF-8", UiLanguage::Korean}, {"ko", UiLanguage::Korean},
                 {"en_US.UTF-8", UiLanguage::English}, {"ja_JP.eucJP", UiLanguage::English},
                 {"C", UiLanguage::English}, {"", UiLanguage::English}};
    for (auto c : cases) EXPECT_EQ(uiLanguageFromLocaleName(c.locale), c.expected) << c.locale;
}

TEST(UiLanguage, EnvironmentPrecedence)
{
    ScopedEnv lang("LANG", "ko_KR.UTF-8");
    ScopedEnv messages("LC_MESSAGES", "en_GB.UTF-8");
    {
        // With LC_ALL out of the way, LC_MESSAGES (English) beats LANG (Korean).
        ScopedEnv all("LC_ALL", std::nullopt);
        EXPECT_EQ(uiLanguageFromEnvironment(), UiLanguage::English);
    }
    {
        ScopedEnv all("LC_ALL", "ko_KR.UTF-8");
        EXPECT_EQ(uiLanguageFromEnvironment(), UiLanguage::Korean);
    }
    ScopedEnv all("LC_ALL", std::nullopt);
    // Only LANG is left to decide, so the answer turns Korean.
    ScopedEnv noMessages("LC_MESSAGES", std::nullopt);
    EXPECT_EQ(uiLanguageFromEnvironment(), UiLanguage::Korean);
    Text t{"Error", "에러"};
    EXPECT_EQ(t.in(UiLanguage::Korean), "에러");
    // An empty translation yields the English text.
    EXPECT_EQ((Text{"English only", ""}).in(UiLanguage::Korean), "English only");
}
