/*
 * Checks how a printer's model is found: a command chosen by emulation goes out, the link is
 * polled, and the reply text is searched for a known model name. The index that results drives the
 * rules on media and cable use. Index 0 is both the first model and the fallback for an unknown
 * one, so askModel also reports whether a name was really found.
 */
#include <gtest/gtest.h>

#include "printer/model.h"
#include "support/scripted_link.h"

using namespace mst;
using mst::test::ScriptedLink;

TEST(Model, IndexFromReplyText)
{
    struct Case {
        const char* what;
        Bytes reply;
        // Names are tried in list order, not in order of appearance: "RX-F6 RX-A1" gives 0 because
        // RX-A1 is tried first. A 0 alone cannot tell RX-A1 from no match.
        int index;
    } cases[] = {
        {"exact", bytesOf("RX-C3"), 2},
        {"inside other text", bytesOf("Printer RX-E5 v1.20\r\n"), 4},
        {"zero terminated", cat({bytesOf("RX-D4"), Bytes{0, 'x'}}), 3},
        {"text ends at the first zero", cat({bytesOf("ab"), Bytes{0}, bytesOf("RX-C3")}), 0},
        {"list order wins over position", bytesOf("RX-F6 RX-A1"), 0},
        {"list order: B2 before F6", bytesOf("RX-F6/RX-B2"), 1},
        {"no name", bytesOf("RX-G7"), 0},
        {"case matters", bytesOf("rx-c3"), 0},
        {"empty", {}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(modelIndexFromReply(c.reply), c.index) << c.what;
}

TEST(Model, AReplyThatNamesNoModelKeepsItsText)
{
    ScriptedLink link;
    link.replies[1] = cat({bytesOf("QL-320"), Bytes{0, 'x'}});
    ManualClock clock;
    const ModelReply r = askModel(link, clock, EmulationKind::Cpcl);
    EXPECT_EQ(r.result, ModelQuery::Ok);
    // An empty nameIndex is what separates an unknown model from RX-A1, since index is 0 for both.
    EXPECT_FALSE(r.nameIndex);
    EXPECT_EQ(r.index, 0) << "index 0 for the rules";
    EXPECT_EQ(r.text, "QL-320");
    EXPECT_EQ(link.reads(), 1) << "the zero byte ends the reply";

    ScriptedLink named;
    named.replies[1] = bytesOf("RX-E5 v2");
    const ModelReply n = askModel(named, clock, EmulationKind::EscPos);
    EXPECT_EQ(n.nameIndex, 4);
    EXPECT_EQ(n.text, "RX-E5 v2");
}

TEST(Model, QueryFormPerEmulation)
{
    struct Case {
        EmulationKind kind;
        // No value means that the emulation has no model query; nothing may be written then.
        std::optional<Bytes> command;
    } cases[] = {{EmulationKind::EscPos, Bytes{0x1D, 'I', 'C'}}, {EmulationKind::Cpcl, Bytes{0x1B, 'v'}},
                 {EmulationKind::Zpl, Bytes{0x1B, 'v'}},        {EmulationKind::Mpcl, std::nullopt},
                 {EmulationKind::Epl, std::nullopt},            {EmulationKind::Dpl, std::nullopt}};
    for (const auto& c : cases) {
        ScriptedLink link;
        link.replies[3] = cat({bytesOf("RX-F6"), Bytes{0}});
        ManualClock clock;
        // No model has this index, so the NoQuery rows can prove that the variable was not
        // touched.
        int index = -7;
        const ModelQuery r = queryModel(link, clock, c.kind, index);
        if (c.command) {
            EXPECT_EQ(r, ModelQuery::Ok);
            EXPECT_EQ(index, 5);
            ASSERT_EQ(link.writes.size(), 1u);
            EXPECT_EQ(link.writes[0], *c.command);
        } else {
            EXPECT_EQ(r, ModelQuery::NoQuery) << emulationName(c.kind);
            EXPECT_EQ(index, -7);
            EXPECT_TRUE(link.writes.empty()) << emulationName(c.kind);
        }
    }
}

TEST(Model, NoReplyLeavesTheIndex)
{
    ScriptedLink link;
    ManualClock clock;
    int index = 4;
    EXPECT_EQ(queryModel(link, clock, EmulationKind::EscPos, index), ModelQuery::NoReply);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(link.reads(), 201);
    // 201 reads with 10 ms between them make 200 waits.
    EXPECT_EQ(clock.sleptMs(), 2000u);
}

TEST(Model, RulesOfTheIndex)
{
    // RX-B2 and RX-C3 have no continuous media; RX-F6 on a cable is limited.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(modelHasContinuousMedia(i), i != 1 && i != 2) << kModelNames[static_cast<std::size_t>(i)];
    // Serial and USB count as a cable, TCP does not. Index 5 is RX-F6; the neighbouring index 4
    // shows that the port alone does not decide.
    EXPECT_TRUE(isRxF6OnCable(5, PortKind::Serial));
    EXPECT_TRUE(isRxF6OnCable(5, PortKind::Usb));
    EXPECT_FALSE(isRxF6OnCable(5, PortKind::Tcp));
    EXPECT_FALSE(isRxF6OnCable(4, PortKind::Serial));
}
