/*
 * Checks how a printer's command language is named, selected, queried and switched, without a
 * device. A scripted link hands out replies by read number and records what is written, and a
 * manual clock adds up the waits, so the polling limits can be checked exactly. The numbers the
 * set command sends are the ones the reply decoder accepts, so a change to either side must be
 * made to both.
 */
#include <gtest/gtest.h>

#include "printer/emulation.h"
#include "support/scripted_link.h"

using namespace mst;
using mst::test::ScriptedLink;

TEST(Emulation, NamesAndCodes)
{
    struct Case {
        EmulationKind kind;
        const char* name;
        // Last byte of the set command. It does not follow the order of this table: CPCL is 0 and
        // ESC/POS is 1.
        uint8_t code;
    } cases[] = {{EmulationKind::EscPos, "ESC/POS", 1}, {EmulationKind::Cpcl, "CPCL", 0},
                 {EmulationKind::Mpcl, "MPCL", 2},      {EmulationKind::Zpl, "ZPL", 3},
                 {EmulationKind::Epl, "EPL", 4},        {EmulationKind::Dpl, "DPL", 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(emulationName(c.kind), c.name);
        EXPECT_EQ(setEmulationCommand(c.kind), (Bytes{0x1C, 'E', 'S', c.code})) << c.name;
    }
}

TEST(Emulation, ReplyDecodedByItsLastByte)
{
    // A code may arrive as a raw byte (0x05) or as an ASCII digit ('4'). {0x41, 0x42, 0x33} ends
    // in '3' and gives ZPL, while {'3', 'x'} ends in 'x' and gives nothing.
    struct Case {
        Bytes reply;
        std::optional<EmulationKind> kind;
    } cases[] = {
        {{0x01}, EmulationKind::EscPos}, {{'1'}, EmulationKind::EscPos}, {{0x00}, EmulationKind::Cpcl},
        {{'0'}, EmulationKind::Cpcl},     {{'2'}, EmulationKind::Mpcl},   {{0x41, 0x42, 0x33}, EmulationKind::Zpl},
        {{'4'}, EmulationKind::Epl},      {{0x05}, EmulationKind::Dpl},   {{'3', 'x'}, std::nullopt},
        {{'9'}, std::nullopt},            {{0x06}, std::nullopt},         {{0x31 + 0x80}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeEmulationReply(c.reply), c.kind) << toHex(c.reply);
}

TEST(Emulation, QueryPollsUntilTheFirstReply)
{
    struct Case {
        const char* what;
        std::map<int, Bytes> replies;
        EmulationQuery result;
        EmulationKind kind;
        int reads;
    } cases[] = {
        {"reply at once", {{1, {'3'}}}, EmulationQuery::Ok, EmulationKind::Zpl, 1},
        {"reply on the fifth poll", {{5, {0x00}}}, EmulationQuery::Ok, EmulationKind::Cpcl, 5},
        {"only the first reply counts", {{2, {'A'}}, {3, {'1'}}}, EmulationQuery::UnknownCode, EmulationKind::Dpl, 2},
        {"reply on the last poll", {{201, {'1'}}}, EmulationQuery::Ok, EmulationKind::EscPos, 201},
        {"too late", {{202, {'1'}}}, EmulationQuery::NoReply, EmulationKind::Dpl, 201},
        {"nothing", {}, EmulationQuery::NoReply, EmulationKind::Dpl, 201},
    };
    for (const auto& c : cases) {
        ScriptedLink link;
        link.replies = c.replies;
        ManualClock clock;
        // No successful row yields DPL, so a failed query that wrote to kind would show.
        EmulationKind kind = EmulationKind::Dpl; // left alone on failure
        EXPECT_EQ(queryEmulation(link, clock, kind), c.result) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(link.reads(), c.reads) << c.what;
        // The 10 ms waits lie between reads, not after the last one: 201 reads make 200 waits,
        // 2000 ms.
        EXPECT_EQ(clock.sleptMs(), 10u * static_cast<unsigned>(c.reads - 1)) << c.what;
        EXPECT_EQ(link.readSizes.front(), 256u) << c.what;
        ASSERT_EQ(link.writes.size(), 1u);
        EXPECT_EQ(link.writes[0], (Bytes{0x1C, 'E', 'C'}));
    }
}

TEST(Emulation, SwitchStaysInTheFamily)
{
    using E = EmulationKind;
    struct Case {
        E current;
        E first, second; // what the two buttons switch to
    } cases[] = {
        {E::EscPos, E::Cpcl, E::EscPos}, {E::Cpcl, E::Cpcl, E::EscPos}, {E::Zpl, E::Zpl, E::Epl},
        {E::Epl, E::Zpl, E::Epl},        {E::Mpcl, E::Cpcl, E::EscPos}, {E::Dpl, E::Cpcl, E::EscPos},
    };
    for (const auto& c : cases) {
        // MPCL and DPL have no button of their own and get the CPCL pair, yet canSwitch below
        // refuses to leave either. A target from here is therefore no proof that the switch is
        // allowed.
        EXPECT_EQ(switchTarget(c.current, SwitchButton::First), c.first) << emulationName(c.current);
        EXPECT_EQ(switchTarget(c.current, SwitchButton::Second), c.second) << emulationName(c.current);
    }
    // What mst may switch to: within the family, never from MPCL or DPL.
    struct Allowed {
        E from, to;
        bool ok;
    } allowed[] = {
        {E::Cpcl, E::EscPos, true}, {E::EscPos, E::Cpcl, true}, {E::EscPos, E::EscPos, true},
        {E::Zpl, E::Epl, true},     {E::Epl, E::Zpl, true},     {E::Cpcl, E::Zpl, false},
        {E::Epl, E::EscPos, false}, {E::Mpcl, E::Cpcl, false},  {E::Dpl, E::EscPos, false},
    };
    for (const auto& a : allowed)
        EXPECT_EQ(canSwitch(a.from, a.to), a.ok) << emulationName(a.from) << " to " << emulationName(a.to);
}
