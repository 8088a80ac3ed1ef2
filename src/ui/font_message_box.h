#pragma once
// The font windows' message boxes: a text of the font layer in the window's language, its "%s"
// filled with a path or a font name, under its own title or the program's.
#include <string>
#include <string_view>

#include "printer/font_texts.h"
#include "ui/host.h"
#include "ui/text_format.h"

namespace mst::ui {

// The title of the program's own message boxes, where a message names no title of its own.
inline constexpr std::string_view kFontProgramTitle = "MobileSetupTool";

inline Answer showFontMessage(Host& host, UiLanguage language, const fonttext::FontMessage& message,
                              std::string_view value = {}, MessageButtons buttons = MessageButtons::Ok,
                              MessageIcon icon = MessageIcon::None, std::string_view detail = {})
{
    const std::string text = fillText(message.text.in(language), {value});
    const std::string_view title = message.title.en.empty() ? kFontProgramTitle : message.title.in(language);
    return host.messageBox(text, title, buttons, icon, detail);
}

} // namespace mst::ui
