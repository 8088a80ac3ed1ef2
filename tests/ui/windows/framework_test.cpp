// The window framework itself: what the memory view lets an operator do, radio groups, the
// member/control transfer and its refusal of a bad number, the handler table, and the order
// in which the scripted host fires timers.
#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "support/scripted_host.h"

namespace mst::ui {
namespace {

// Puts a small dialog built from a fixed template in front of a scripted host and exercises it
// through the host's in-memory view. The fixture shows the dialog, whose onInit binds members to
// controls and fills them. Tests then act on the view as an operator would, or call the dialog
// directly, and compare members, control texts and the messages the host recorded. Timers run on
// the host's manual clock, so ticks come only when a test advances it.
const DialogTemplate& testTemplate()
{
    // Each control gives one test its case: 11 is disabled, 13 hidden and 12 takes digits only.
    // Order matters for the radios: 20 opens a group that 21 joins, and 22 opens a second one.
    static const DialogTemplate t{
        900,
        {"Test", "시험"},
        200,
        200,
        0,
        {
            {10, ControlKind::Button, {"Go", "가"}, 130, StyleNone, {}},
            {11, ControlKind::Button, {"Off", ""}, 0, StyleDisabled, {}},
            {12, ControlKind::Edit, {"", ""}, 0, StyleNumber, {}},
            {13, ControlKind::Edit, {"", ""}, 0, StyleHidden, {}},
            {20, ControlKind::Radio, {"A", ""}, 0, StyleGroupStart, {}},
            {21, ControlKind::Radio, {"B", ""}, 0, StyleNone, {}},
            {22, ControlKind::Radio, {"C", ""}, 0, StyleGroupStart, {}},
            {30, ControlKind::ComboBox, {"", ""}, 0, StyleNone, {}},
            {40, ControlKind::IpAddress, {"", ""}, 0, StyleNone, {}},
        }};
    return t;
}

// Counts handler calls and makes two base functions public so that tests can call them directly.
class TestDlg final : public Dialog {
public:
    explicit TestDlg(Host& host) : Dialog(host, testTemplate()) {}
    int clicks = 0;
    int selections = 0;
    int port = 9100;
    std::string name;
    Ipv4 address{192, 168, 10, 222};
    using Dialog::applyTemplateTexts;
    using Dialog::updateData;
    // Ids in firing order; the timer test compares the whole sequence, not just totals.
    std::vector<int> timerTicks;
    void onTimer(int id) override { timerTicks.push_back(id); }

protected:
    void onInit() override
    {
        // The bindings must exist before updateData below, which copies the bound members into
        // their controls.
        bindInt(12, port);
        bindText(13, name);
        bindIpv4(40, address);
        view().setItems(30, {"x", "y"});
        updateData(false);
    }
    bool handle(int id, Event event) override
    {
        // A row is matched on both id and event, so a selection change on 30 never reaches onGo.
        static const Handler<TestDlg> table[] = {
            {10, Event::Clicked, &TestDlg::onGo},
            {30, Event::SelectionChanged, &TestDlg::onSelect},
        };
        return dispatchTable<TestDlg>(this, table, id, event);
    }

private:
    void onGo() { ++clicks; }
    void onSelect() { ++selections; }
};

class FrameworkTest : public testing::Test {
protected:
    // Declaration order counts: the host is built on the clock and the dialog on the host, and
    // they are destroyed in reverse.
    ManualClock clock;
    ScriptedHost host{clock};
    TestDlg dlg{host};
    MemoryDialogView* view = nullptr;
    void SetUp() override { view = &host.show(dlg); }
};

TEST_F(FrameworkTest, OperatorCanOnlyUseEnabledVisibleControls)
{
    EXPECT_TRUE(view->click(10));
    EXPECT_FALSE(view->click(11)); // disabled by its style
    EXPECT_FALSE(view->type(13, "hidden"));
    // Button 10 worked a moment ago; clicks staying at 1 below shows that neither refused click
    // reached a handler.
    view->setEnabled(10, false);
    EXPECT_FALSE(view->click(10));
    EXPECT_EQ(dlg.clicks, 1);
    EXPECT_FALSE(view->choose(30, 2)); // no third item
    EXPECT_TRUE(view->choose(30, 1));
    EXPECT_EQ(dlg.selections, 1);
    EXPECT_EQ(view->text(30), "y"); // a list's text is its selected item
    // Setting a list's text selects the item of that name, and a text that matches no item clears
    // the selection to -1.
    view->setText(30, "x");
    EXPECT_EQ(view->selection(30), 0);
    view->setText(30, "z");
    EXPECT_EQ(view->selection(30), -1);
    EXPECT_FALSE(view->type(12, "12a")); // digits only
    EXPECT_THROW(view->text(999), std::logic_error);
}

TEST_F(FrameworkTest, RadioButtonsAreExclusiveWithinTheirGroupOnly)
{
    // Checked first, so that the clicks in the other group get a chance to clear it by mistake.
    EXPECT_TRUE(view->click(22));
    EXPECT_TRUE(view->click(20));
    EXPECT_TRUE(view->click(21));
    EXPECT_FALSE(view->isChecked(20));
    EXPECT_TRUE(view->isChecked(21));
    EXPECT_TRUE(view->isChecked(22)); // another group
}

TEST_F(FrameworkTest, TransferShowsMembersAndTakesThemBack)
{
    EXPECT_EQ(view->text(12), "9100");
    EXPECT_EQ(view->ipv4(40), (Ipv4{192, 168, 10, 222}));
    EXPECT_TRUE(view->type(12, "9101"));
    view->setIpv4(40, {10, 0, 0, 1});
    EXPECT_TRUE(dlg.updateData(true));
    EXPECT_EQ(dlg.port, 9101);
    EXPECT_EQ(dlg.address, (Ipv4{10, 0, 0, 1}));

    // Not a whole number: refused with a message, the member keeps its value, focus moves there.
    for (const char* bad : {"", "99999999999", "12x"}) {
        SCOPED_TRACE(bad);
        host.messages.clear();
        // setText gets past the digits-only filter that type() applies, so the refusal has to come
        // from updateData itself.
        view->setText(12, bad);
        EXPECT_FALSE(dlg.updateData(true));
        EXPECT_EQ(dlg.port, 9101);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Please enter an integer.");
        EXPECT_EQ(view->focus(), 12);
    }
}

TEST_F(FrameworkTest, KoreanTextsReplaceOnlyControlsThatHaveThem)
{
    dlg.applyTemplateTexts(UiLanguage::Korean);
    EXPECT_EQ(view->caption(), "시험");
    EXPECT_EQ(view->text(10), "가");
    EXPECT_EQ(view->text(20), "A");
    dlg.applyTemplateTexts(UiLanguage::English);
    EXPECT_EQ(view->text(10), "Go");
}

TEST_F(FrameworkTest, TimersFireInTimeOrderAndStopWithTheWindow)
{
    host.startTimer(dlg, 1, 300);
    host.startTimer(dlg, 2, 200);
    host.advance(650);
    // Timer 2 is due at 200, 400 and 600, timer 1 at 300 and 600.
    EXPECT_EQ(dlg.timerTicks, (std::vector<int>{2, 1, 2, 1, 2})); // at 600 both: the older timer first
    host.startTimer(dlg, 2, 1000); // restarting replaces the period
    dlg.timerTicks.clear();
    host.advance(1000);
    // Timer 1 keeps its rhythm at 900, 1200 and 1500, while timer 2, restarted at 650, is next due
    // at 1650.
    EXPECT_EQ(dlg.timerTicks, (std::vector<int>{1, 1, 1, 2}));
    dlg.timerTicks.clear();
    EXPECT_TRUE(view->pressCancel());
    EXPECT_TRUE(view->closed());
    EXPECT_EQ(view->closeResult(), IDCANCEL);
    host.advance(5000);
    EXPECT_TRUE(dlg.timerTicks.empty());
    EXPECT_FALSE(view->click(10)); // an ended window takes no input
}

TEST_F(FrameworkTest, MessageBoxesAnswerFromQueueThenFirstButton)
{
    host.answers = {Answer::No};
    EXPECT_EQ(host.messageBox("q1", "t", MessageButtons::YesNo, MessageIcon::Question), Answer::No);
    // The single queued answer is used up, so this box falls back to its first button.
    EXPECT_EQ(host.messageBox("q2", "t", MessageButtons::YesNo, MessageIcon::Question), Answer::Yes);
    EXPECT_EQ(host.messageBox("m", "t", MessageButtons::Ok, MessageIcon::None), Answer::Ok);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[1].text, "q2");
    EXPECT_EQ(host.messages[1].answer, Answer::Yes);
}

TEST_F(FrameworkTest, ModalChildWithoutDriverIsCancelledAndMarked)
{
    TestDlg child(host);
    // No modal driver is queued, so the host ends the child itself; endedByHost tells this from an
    // operator's cancel.
    EXPECT_EQ(host.runModal(child, &dlg), IDCANCEL);
    EXPECT_TRUE(host.windows.back().endedByHost);
}

} // namespace
} // namespace mst::ui
