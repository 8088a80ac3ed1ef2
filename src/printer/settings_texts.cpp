/*
 * Builds the confirmation messages for power save, code page and density. Each function picks a
 * two-language pattern, takes the side for `language` and has `fill` put one value into it: the
 * minutes as decimal digits, or a list entry that `entry` looks up by index. Nothing is kept
 * between calls.
 */
#include "printer/settings_texts.h"

#include <span>
#include <string_view>

#include "printer/device_commands.h"

namespace mst {
namespace {

constexpr Text kPowerOff{"Printer does not support the power save mode.", "프린터 파워 저장 기능을 사용하지 않습니다."};
constexpr Text kPowerOffAfter{"The printer power will be off after %d minute.", "%d분 후에 프린터 전원이 자동으로 끄집니다."};
constexpr Text kPowerSaveAfter{"The printer goes into power save mode after %d minute.",
                               "%d분 후에 프린터가 자동으로 파워 절약 모드가 됩니다."};
constexpr Text kCodePageChanged{"Code Page changed to %s.", "코드 페이지가 %s로 변경되었습니다."};
constexpr Text kDensityChanged{"Printer Density changed to %s.", "프린터의 인쇄 농도가 %s로 변경되었습니다."};

// Puts `value` where the pattern's one "%d" or "%s" stands; the value itself is never read
// as a pattern.
std::string fill(std::string_view pattern, std::string_view value)
{
    // "%d" is looked for before "%s" and the first hit returns, so one place is filled per call:
    // "%d분 후에" with "5" gives "5분 후에".
    std::string out(pattern);
    for (std::string_view place : {"%d", "%s"}) {
        const std::size_t at = out.find(place);
        if (at != std::string::npos) return out.replace(at, place.size(), value);
    }
    return out;
}

std::string_view entry(std::span<const std::string_view> list, int index)
{
    // An index equal to the size is already outside. The empty view still goes through `fill`, so
    // the message then reads "Code Page changed to .".
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
    return list[static_cast<std::size_t>(index)];
}

} // namespace

std::string powerSaveMessage(UiLanguage language, int mode, int minutes)
{
    switch (mode) {
    case 0: return std::string(kPowerOff.in(language));
    case 1: return fill(kPowerOffAfter.in(language), std::to_string(minutes));
    case 2: return fill(kPowerSaveAfter.in(language), std::to_string(minutes));
    default: return {};
    }
}

std::string codePageMessage(UiLanguage language, bool epl, int index)
{
    // The explicit span gives both arms of the conditional one type, whatever the lengths of the
    // two lists.
    const auto list = epl ? std::span<const std::string_view>(kEplCodePages) : kEscPosCodePages;
    return fill(kCodePageChanged.in(language), entry(list, index));
}

std::string densityMessage(UiLanguage language, int index)
{
    return fill(kDensityChanged.in(language), entry(kDensityNames, index));
}

} // namespace mst
