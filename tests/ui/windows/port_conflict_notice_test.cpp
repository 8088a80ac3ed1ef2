// The operator's view of the port conflict check: both languages' conflict message with the
// queue's names, the listing failure that still lets the port open, and silence otherwise.
#include <gtest/gtest.h>

#include "ui/port_conflict_notice.h"
#include "support/scripted_host.h"

namespace mst::ui {
namespace {

TEST(PortConflictNotice, MessagesAndWhetherThePortMayOpen)
{
    struct Case {
        const char* name;
        UiLanguage lang;
        PortConflict result;
        bool blocks;
        const char* text; // nullptr: no message
        const char* title;
    };
    const PortConflict conflict{PortConflict::Status::Conflict, "Label", "serial:/dev/ttyS2"};
    const Case cases[] = {
        {"ConflictEn", UiLanguage::English, conflict, true,
         "The port(serial:/dev/ttyS2) is already occupied in windows printer driver(Label).\n\nSo, please change your "
         "printer driver port from serial:/dev/ttyS2 to other port\n\nand execute again.",
         "ERROR"},
        {"ConflictKo", UiLanguage::Korean, conflict, true,
         "포트(serial:/dev/ttyS2)가 프린터 드라이버(Label)에서 사용 중입니다.\n\n프린터 드라이버의 포트를 다른 포트로 변경 "
         "후\n\n유틸리티를 다시 실행해 주세요.",
         "에러"},
        {"EnumFailedKo", UiLanguage::Korean, {PortConflict::Status::EnumFailed, "", ""}, false, "EnumPrinters() failed",
         "EnumPrinters() Error"},
        {"NoneEn", UiLanguage::English, {}, false, nullptr, nullptr},
        // A queue name holding '%' is shown as it is, never taken as a pattern.
        {"PercentName", UiLanguage::English, {PortConflict::Status::Conflict, "50%s off", "serial:/dev/ttyS2"}, true,
         "The port(serial:/dev/ttyS2) is already occupied in windows printer driver(50%s off).\n\nSo, please change "
         "your printer driver port from serial:/dev/ttyS2 to other port\n\nand execute again.",
         "ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        ScriptedHost host(clock);
        EXPECT_EQ(reportPortConflict(host, c.lang, c.result), c.blocks);
        if (!c.text) {
            EXPECT_TRUE(host.messages.empty());
            continue;
        }
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.text);
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].buttons, MessageButtons::Ok);
    }
}

} // namespace
} // namespace mst::ui
