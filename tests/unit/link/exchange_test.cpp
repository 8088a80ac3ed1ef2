#include <gtest/gtest.h>

#include "link/exchange.h"
#include "support/scripted_link.h"

using namespace mst;
using mst::test::ScriptedLink;

TEST(Exchange, FirstReplyTakesTheFirstNonEmptyReadWithinItsPolls)
{
    struct Case {
        const char* what;
        std::map<int, Bytes> replies;
        std::optional<Bytes> reply;
        int reads;
    } cases[] = {
        {"at once", {{1, {7, 8}}}, Bytes{7, 8}, 1},
        {"on the last poll; later bytes stay unread", {{4, {1}}, {5, {2}}}, Bytes{1}, 4},
        {"cut to the read size", {{2, {1, 2, 3, 4, 5, 6}}}, Bytes{1, 2, 3, 4}, 2},
        {"one poll too late", {{5, {1}}}, std::nullopt, 4},
        {"nothing", {}, std::nullopt, 4},
    };
    const PollSchedule s{4, 25, 4};
    for (const auto& c : cases) {
        ScriptedLink link;
        link.replies = c.replies;
        ManualClock clock;
        EXPECT_EQ(query(link, clock, Bytes{0x1C, 'E', 'C'}, s), c.reply) << c.what;
        EXPECT_EQ(link.reads(), c.reads) << c.what;
        EXPECT_EQ(clock.sleptMs(), 25u * static_cast<unsigned>(c.reads - 1)) << c.what << ": no sleep before the first read";
        EXPECT_EQ(link.readSizes, std::vector<std::size_t>(static_cast<std::size_t>(c.reads), 4)) << c.what;
        EXPECT_EQ(link.writes, std::vector<Bytes>{(Bytes{0x1C, 'E', 'C'})}) << c.what;
    }
}
