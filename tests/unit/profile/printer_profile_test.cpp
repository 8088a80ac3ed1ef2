// The printer's part of a profile against the in-process printer firmware on virtual time:
// what is read, what a profile may ask of which printer, the bytes written and their order,
// and the read back; and the profile document against the schema file of this tree.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/clock.h"
#include "profile/printer_profile.h"
#include "profile/profile_document.h"
#include "sim/firmware_link.h"
#include "support/hex.h"
#include "support/programs.h"

namespace mst {
namespace {

using profile::PrinterProfile;
using profile::PrinterReading;
using profile::SettingStatus;
using sim::PrinterCode;

// A printer on an open TCP link to the firmware.
struct Printer {
    // Block, model and Bluetooth name go into the firmware, not into the link, so what a test
    // later reads has passed through the protocol. The defaults give a discoverable printer whose
    // name differs from the one the tests ask for.
    explicit Printer(PrinterCode emulation, Bytes block, std::string model = "RX-A1", std::string btName = "RX-PRINTER",
                     bool discoverable = true)
        : settings(test::protocolSettings()),
          firmware(settings, options(emulation, std::move(block), std::move(model), std::move(btName), discoverable)),
          link(firmware, PortKind::Tcp, clock, settings.challengeMask)
    {
        // ASSERT cannot be used in a constructor, so a failed open is recorded and the test goes
        // on.
        EXPECT_EQ(link.openTcp(), TcpOpen::Ok);
        // Starts the record of received bytes afresh, so that nothing from opening the link is
        // counted as written by a test.
        link.clearReceived();
    }
    // Runs while the members are still being initialised, so it is static and works on its
    // arguments alone.
    static sim::FirmwareOptions options(PrinterCode e, Bytes block, std::string model, std::string btName, bool disc)
    {
        sim::FirmwareOptions o;
        o.emulation = e;
        o.model = std::move(model);
        o.settings.block = std::move(block);
        o.settings.deviceName = std::move(btName);
        o.settings.discoverable = disc;
        return o;
    }
    // A failed read is reported as a test failure, but the reading is still returned, in whatever
    // state it was left. Waiting runs on the printer's own clock, so repeated reads take virtual
    // time and not real time.
    PrinterReading read()
    {
        PrinterReading r;
        EXPECT_EQ(profile::readPrinter(link, clock, r), profile::PrinterReadFailure::None);
        return r;
    }

    // The order of these members matters, because they are built in the order declared: the
    // firmware is given the settings, and the link is given the firmware, the clock and the
    // challenge mask from the settings. Moving one of them below its user would hand out an object
    // that is not built yet.
    ManualClock clock;
    ProtocolSettings settings;
    sim::PrinterFirmware firmware;
    sim::FirmwareLink link;
};

// Block positions: language, error clear, peeler, left, TOF, top, -, -, tone, direction.
const Bytes kPlainBlock = {0, 0, 0, 0, 0, 0, 0, 0, 0, 'N', 0, 0};
// It differs from kPlainBlock at every position, so a value that is skipped or taken from the
// wrong position cannot match by chance. 200 and 128 are option bytes from 128 up, read as 127 -
// b, which gives the -73 and -1.
const Bytes kOtherBlock = {1, 1, 1, 5, 200, 3, 7, 7, 128, 'I', 9, 9}; // left 5, TOF -73, top 3, tone -1

// All four printers hold the same block, so the differences in the exported names come from
// emulation and model alone. Direction appears for ZPL, which in turn has no language here, and
// the RX-F6 has neither margins nor density. Bluetooth does not depend on either and is exported
// even where there are no options.
TEST(PrinterProfile, ExportOfferedOptionsOnlyAndBluetooth)
{
    struct Case {
        PrinterCode emulation;
        const char* model;
        std::vector<const char*> options; // the option names the profile holds
    } cases[] = {
        {PrinterCode::EscPos, "RX-A1",
         {"autoErrorClear", "language", "peeler", "leftMargin", "tofMargin", "topMargin", "density"}},
        {PrinterCode::Zpl, "RX-D4", {"autoErrorClear", "peeler", "leftMargin", "tofMargin", "topMargin", "density", "direction"}},
        {PrinterCode::Cpcl, "RX-F6", {"autoErrorClear", "language", "peeler"}},
        {PrinterCode::Epl, "RX-A1", {}},
    };
    for (const Case& c : cases) {
        Printer p(c.emulation, kOtherBlock, c.model, "Shelf 7", false);
        const PrinterProfile exported = profile::printerProfileOf(p.read());
        const auto doc = profile::profileDocument(exported);
        SCOPED_TRACE(doc.dump());
        std::vector<std::string> names;
        if (doc["options"].is_object())
            for (const auto& [k, v] : doc["options"].items()) names.push_back(k);
        std::vector<std::string> expected(c.options.begin(), c.options.end());
        // Both lists are sorted because the check is about which options are present, not about
        // the order in which the document holds them.
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        // A printer without options exports null and not an empty object, which keeps "has none"
        // apart from "none given".
        EXPECT_EQ(doc["options"].is_null(), c.emulation == PrinterCode::Epl);
        EXPECT_EQ(doc["bluetooth"]["name"], "Shelf 7");
        EXPECT_EQ(doc["bluetooth"]["discoverable"], false);
        EXPECT_EQ(doc["bluetooth"]["address"], "00:19:01:AB:CD:EF");
    }
    // The values as options get shows them: signed bytes decoded, the direction as a letter.
    Printer zpl(PrinterCode::Zpl, kOtherBlock);
    const auto doc = profile::profileDocument(profile::printerProfileOf(zpl.read()));
    EXPECT_EQ(doc["emulation"], "ZPL");
    EXPECT_EQ(doc["model"], "RX-A1");
    EXPECT_EQ(doc["options"]["tofMargin"], -73);
    EXPECT_EQ(doc["options"]["density"], -1);
    EXPECT_EQ(doc["options"]["direction"], "I");
}

// The profile of one printer written to another: only what differs goes out, in the order
// name, discoverable, E, L, P, M, T; the read back shows each applied, and the second
// printer's profile is then the first's.
TEST(PrinterProfile, ApplyWritesOnlyTheDifferencesInWindowOrderAndReadsBack)
{
    Printer source(PrinterCode::EscPos, kOtherBlock, "RX-A1", "Shelf 7", false);
    const PrinterProfile wanted = profile::printerProfileOf(source.read());

    // Already equal to the source are error clear 1, left 5 and top 3. Language, peeler, TOF and
    // tone differ, and so do the default name and the discoverable flag. The direction differs as
    // well, but an ESC/POS profile does not hold it.
    Printer target(PrinterCode::EscPos, {0, 1, 0, 5, 0, 3, 0, 0, 0, 'N', 0, 0});
    const PrinterReading before = target.read();
    const profile::PrinterPlanResult planned = profile::planPrinter(wanted, before);
    ASSERT_FALSE(planned.refusal);
    std::map<std::string, SettingStatus> status;
    // Looking up a name that is missing from this map would quietly add a default status. The
    // order check below, which lists the full set of names, is what proves that they are all in
    // the plan.
    for (const auto& s : planned.plan.settings) status[s.name] = s.status;
    EXPECT_EQ(status["emulation"], SettingStatus::Unchanged);
    EXPECT_EQ(status["options.autoErrorClear"], SettingStatus::Unchanged);
    EXPECT_EQ(status["options.leftMargin"], SettingStatus::Unchanged);
    EXPECT_EQ(status["options.language"], SettingStatus::WouldApply);
    EXPECT_EQ(status["options.tofMargin"], SettingStatus::WouldApply);
    EXPECT_EQ(status["bluetooth.name"], SettingStatus::WouldApply);
    std::vector<std::string> order;
    for (const auto& s : planned.plan.settings) order.push_back(s.name);
    // The plan lists unchanged settings too, each margin on its own. The frames do not map one to
    // one: left, TOF and top share a single M, so M goes out with all three although just TOF
    // differs.
    EXPECT_EQ(order, (std::vector<std::string>{"emulation", "bluetooth.name", "bluetooth.discoverable",
                                               "options.autoErrorClear", "options.language", "options.peeler",
                                               "options.leftMargin", "options.tofMargin", "options.topMargin",
                                               "options.density"}));

    // Reading the printer sent requests of its own, and they must not be mixed with the frames of
    // the plan.
    target.link.clearReceived();
    profile::writePrinterPlan(target.link, planned.plan, before);
    // Hand-written frames: ESC b t L code name, discoverable off, then L, P, M (left 5, TOF
    // -73 as 200, top 3), T (-1 as 128); no E (unchanged).
    std::vector<std::string> sent;
    for (const Bytes& b : target.link.received()) sent.push_back(toHex(b));
    // The name frame has length 08: one code byte and the seven characters of "Shelf 7". The frame
    // for discoverable is a code byte alone, so its length is 01. Order counts, and a missing or
    // additional frame fails the comparison too.
    EXPECT_EQ(sent, (std::vector<std::string>{"1B627408815368656C662037", "1B62740106", "1B2376696E7461024C01",
                                              "1B2376696E74610250" "01", "1B2376696E7461044D05C803",
                                              "1B2376696E746102" "5480"}));

    // The check updates the statuses in place, so it gets a copy and the plan stays as it was.
    std::vector<profile::SettingResult> results = planned.plan.settings;
    profile::checkPrinterPlan(results, target.read());
    for (const auto& r : results)
        EXPECT_TRUE(r.status == SettingStatus::Applied || r.status == SettingStatus::Unchanged) << r.name;
    auto exported = profile::profileDocument(profile::printerProfileOf(target.read()));
    // Equal documents also need the same model and emulation on both printers, because the
    // document carries them along with the settings.
    EXPECT_EQ(exported, profile::profileDocument(wanted));

    // Applied twice, nothing differs.
    const auto again = profile::planPrinter(wanted, target.read());
    // The plan is made against a fresh reading, so this shows that the printer really holds the
    // values, not merely that they were sent.
    EXPECT_FALSE(again.plan.changes());
}

TEST(PrinterProfile, ReadBackThatDoesNotHoldTheValueFails)
{
    Printer target(PrinterCode::EscPos, kPlainBlock);
    PrinterProfile wanted;
    // Just one option is set. Settings the profile leaves out do not enter the plan at all, which
    // is why a single result is expected below, without even the emulation.
    wanted.options = profile::OptionsProfile{};
    wanted.options->leftMargin = 12;
    const PrinterReading before = target.read();
    auto planned = profile::planPrinter(wanted, before);
    ASSERT_FALSE(planned.refusal);
    // The write is lost on the way: the printer still holds 0.
    auto results = planned.plan.settings;
    // The old reading stands in for the read back. It still holds 0 where 12 was wanted, so the
    // status must turn to Failed and carry a message.
    profile::checkPrinterPlan(results, before);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, SettingStatus::Failed);
    EXPECT_FALSE(results[0].message.empty());
}

// Two rules show in the table. An option the printer does not offer is refused even when its value
// equals the one held, as with density 0 on the RX-F6. A value that is offered but cannot be
// written is refused just when it would have to be written: language 9 and top margin -128 (option
// byte 255) are taken where the printer holds them already. An empty options section asks for
// nothing, so even EPL takes it, and a foreign Bluetooth address is no reason to refuse.
TEST(PrinterProfile, RefusesWhatThePrinterDoesNotOfferBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        PrinterCode emulation;
        const char* model;
        Bytes block;
        std::string btName;
        // A plain function pointer is enough because the lambdas capture nothing; a case that
        // needs a captured value would not compile.
        void (*set)(PrinterProfile&);
        const char* refused; // the setting named; nullptr: taken
    } cases[] = {
        {"switch outside the family", PrinterCode::EscPos, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.emulation = EmulationKind::Zpl; }, "emulation"},
        {"switch within the family", PrinterCode::EscPos, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.emulation = EmulationKind::Cpcl; }, nullptr},
        {"direction on ESC/POS", PrinterCode::EscPos, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace().direction = uint8_t{'I'}; }, "options.direction"},
        {"language on ZPL", PrinterCode::Zpl, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace().language = 1; }, "options.language"},
        {"margin on RX-F6", PrinterCode::EscPos, "RX-F6", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace().leftMargin = 4; }, "options.leftMargin"},
        {"density on RX-F6, even when equal", PrinterCode::EscPos, "RX-F6", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace().density = 0; }, "options.density"},
        {"peeler on RX-F6", PrinterCode::EscPos, "RX-F6", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace().peeler = 1; }, nullptr},
        {"options on EPL", PrinterCode::Epl, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace().peeler = 1; }, "options"},
        {"empty options on EPL", PrinterCode::Epl, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace(); }, nullptr},
        {"index outside the list", PrinterCode::EscPos, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace().language = 5; }, "options.language"},
        {"index outside the list, held already", PrinterCode::EscPos, "RX-A1", {9, 0, 0, 0, 0, 0, 0, 0, 0, 'N'}, "P",
         [](PrinterProfile& p) { p.options.emplace().language = 9; }, nullptr},
        {"-128 to write", PrinterCode::EscPos, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace().topMargin = -128; }, "options.topMargin"},
        {"-128 held already", PrinterCode::EscPos, "RX-A1", {0, 0, 0, 0, 0, 255, 0, 0, 0, 'N'}, "P",
         [](PrinterProfile& p) { p.options.emplace().topMargin = -128; }, nullptr},
        {"unknown direction to write", PrinterCode::Zpl, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.options.emplace().direction = uint8_t{'X'}; }, "options.direction"},
        {"name of 19 characters", PrinterCode::EscPos, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.bluetooth.emplace().name = std::string(19, 'n'); }, "bluetooth.name"},
        // The module's limit counts bytes: ten e-acute are twenty.
        {"name of 20 bytes in 10 characters", PrinterCode::EscPos, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) {
             // Built from the two UTF-8 bytes of the letter, so the length does not depend on how
             // the source file is encoded.
             std::string name;
             for (int i = 0; i < 10; ++i) name += "\xC3\xA9";
             p.bluetooth.emplace().name = name;
         },
         "bluetooth.name"},
        {"empty name", PrinterCode::EscPos, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.bluetooth.emplace().name = ""; }, "bluetooth.name"},
        {"a module that cannot be renamed", PrinterCode::EscPos, "RX-A1", kPlainBlock, "KELDA",
         [](PrinterProfile& p) { p.bluetooth.emplace().name = "Shelf"; }, "bluetooth.name"},
        {"its own name on such a module", PrinterCode::EscPos, "RX-A1", kPlainBlock, "KELDA",
         [](PrinterProfile& p) { p.bluetooth.emplace().name = "KELDA"; }, nullptr},
        {"another printer's address", PrinterCode::EscPos, "RX-A1", kPlainBlock, "P",
         [](PrinterProfile& p) { p.bluetooth.emplace().address = "11:22:33:44:55:66"; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Printer p(c.emulation, c.block, c.model, c.btName);
        PrinterProfile wanted;
        c.set(wanted);
        // Planning gets a reading and no link, so a refusal comes before any setting could be
        // written.
        const auto planned = profile::planPrinter(wanted, p.read());
        if (c.refused) {
            // The refusal is an optional, so the test has to stop here when it is missing; the
            // lines below dereference it.
            ASSERT_TRUE(planned.refusal);
            EXPECT_EQ(planned.refusal->setting, c.refused);
            EXPECT_FALSE(planned.refusal->message.empty());
        } else {
            // The text after the assertion is evaluated just when it fails, which means when a
            // refusal exists to be dereferenced.
            EXPECT_FALSE(planned.refusal) << planned.refusal->setting << ": " << planned.refusal->message;
        }
    }
}

// A printer in EPL has no options to read; a profile that switches it to ZPL plans its options
// from nothing, and after the switch they are planned on what the printer then holds.
TEST(PrinterProfile, OptionsOfAPrinterSwitchedFromEplArePlannedFromNothing)
{
    Printer p(PrinterCode::Epl, kPlainBlock);
    PrinterProfile wanted;
    // The wanted emulation, not the present one, decides which options may be asked for: without
    // this line the options section would be refused on EPL, and direction is offered because the
    // target is ZPL.
    wanted.emulation = EmulationKind::Zpl;
    wanted.options.emplace().leftMargin = 0;
    wanted.options->direction = uint8_t{'N'};
    const auto planned = profile::planPrinter(wanted, p.read());
    ASSERT_FALSE(planned.refusal);
    // One entry for the emulation and one for each of the two options set.
    ASSERT_EQ(planned.plan.settings.size(), 3u);
    EXPECT_EQ(planned.plan.switchTo, EmulationKind::Zpl);
    for (const auto& s : planned.plan.settings) {
        // The options count as changes although 0 and 'N' are what the block holds, because in EPL
        // the printer could not report them. The empty "from" value records that the old value is
        // unknown, which is not the same as 0.
        EXPECT_EQ(s.status, SettingStatus::WouldApply) << s.name;
        if (s.name != "emulation") {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(s.from)) << s.name;
        }
    }
    // Switched, the printer holds those very values: nothing is left to write.
    p.link.write(setEmulationCommand(EmulationKind::Zpl));
    const auto after = profile::planPrinter(wanted, p.read());
    ASSERT_FALSE(after.refusal);
    EXPECT_FALSE(after.plan.changes());
}

// A file that cannot be opened gives an empty text and no error here, so callers check ok() on the
// schema before relying on it.
std::string schemaText()
{
    std::ifstream in(test::sourcePath("data/profile.schema.json"));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProfileDocument, ExportReadsBackAsTheSameProfile)
{
    const profile::ProfileSchema schema(schemaText());
    ASSERT_TRUE(schema.ok()) << schema.error();
    // This block gives negative margins, a negative density and a direction letter, so the forms
    // that are easiest to lose on the way through text are all covered.
    Printer p(PrinterCode::Zpl, kOtherBlock, "RX-D4", "Shelf 7");
    const auto doc = profile::profileDocument(profile::printerProfileOf(p.read()));
    // Goes through the dumped text and not the document object, so writing, parsing, the schema
    // check and the conversion to a profile are all part of the round trip.
    const profile::DocumentRead read = profile::readProfileDocument(doc.dump(), schema);
    ASSERT_TRUE(read.profile) << read.refusal->setting << ": " << read.refusal->message;
    // Compares documents, so a field that got lost in the profile would be missing from the second
    // one.
    EXPECT_EQ(profile::profileDocument(*read.profile), doc);
}

// Each document is refused with the setting at fault named, and the message holds no value
// of the document (a key put where it does not belong stays out of every message).
TEST(ProfileDocument, RefusesWhatDoesNotFitTheSchemaNamingTheSetting)
{
    const profile::ProfileSchema schema(schemaText());
    ASSERT_TRUE(schema.ok()) << schema.error();
    // The name points to the innermost place at fault. A key that does not belong is named itself,
    // as in options.tone, but a missing key is reported on the object that lacks it: no "schema"
    // gives "profile", and Wi-Fi without settings gives "wifi". For 300 and 1.5 the key is right
    // and the value is not, one by range and the other by type.
    const struct {
        const char* document;
        const char* setting;
    } cases[] = {
        {"not json", "profile"},
        {"[1, 2]", "profile"},
        {R"({"emulation": "ZPL"})", "profile"},
        {R"({"schema": 2})", "schema"},
        {R"({"schema": 1, "emulation": "PCL"})", "emulation"},
        {R"({"schema": 1, "options": {"leftMargin": 300}})", "options.leftMargin"},
        {R"({"schema": 1, "options": {"leftMargin": 1.5}})", "options.leftMargin"},
        {R"({"schema": 1, "options": {"tone": 3}})", "options.tone"},
        {R"({"schema": 1, "options": {"direction": "X"}})", "options.direction"},
        {R"({"schema": 1, "bluetooth": {"discoverable": "yes"}})", "bluetooth.discoverable"},
        {R"({"schema": 1, "bluetooth": {"pin": "Hunter22"}})", "bluetooth.pin"},
        {R"({"schema": 1, "wifi": {"module": {"kind": "element"}, "settings": {"WPAKEY": "Hunter22"}}})",
         "wifi.settings.WPAKEY"},
        {R"({"schema": 1, "wifi": {"module": {"kind": "element"}, "settings": {"KEY1": "(5 bytes) Hunter22"}}})",
         "wifi.settings.KEY1"},
        {R"({"schema": 1, "wifi": {"module": {"kind": "element"}}})", "wifi"},
        {R"({"schema": 1, "wifi": {"module": {"kind": "modem"}, "settings": {}}})", "wifi.module.kind"},
        {R"({"schema": 1, "wifi": {"module": {"kind": "inc"}, "settings": {"MODE": "mesh"}}})", "wifi.settings.MODE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const profile::DocumentRead read = profile::readProfileDocument(c.document, schema);
        // A document gives either a profile or a refusal. Both sides are asserted before the
        // refusal is dereferenced.
        ASSERT_FALSE(read.profile);
        ASSERT_TRUE(read.refusal);
        EXPECT_EQ(read.refusal->setting, c.setting) << read.refusal->message;
        // The marker text is the value in three of the documents, each time under a different key.
        // Setting and message are both searched, since either may end up in front of a user.
        EXPECT_EQ(read.refusal->message.find("Hunter22"), std::string::npos);
        EXPECT_EQ(read.refusal->setting.find("Hunter22"), std::string::npos);
    }
    // The smallest profile: nothing to set.
    EXPECT_TRUE(profile::readProfileDocument(R"({"schema": 1})", schema).profile);
    // A null section means the same as one left out, which matters because an export writes null
    // options for a printer that has none.
    EXPECT_TRUE(profile::readProfileDocument(R"({"schema": 1, "options": null, "wifi": null})", schema).profile);
}

TEST(ProfileDocument, ASchemaThatCannotBeUsedRefusesEveryDocument)
{
    // This text is valid JSON but no valid schema, since "type" cannot be a number; the second one
    // below is not JSON at all. Both must be reported through ok().
    const profile::ProfileSchema broken("{\"type\": 7}");
    EXPECT_FALSE(broken.ok());
    // The same document is accepted under the real schema in the test above, so the refusal here
    // can come just from the broken schema. Without one that works, nothing may pass unchecked.
    const profile::DocumentRead read = profile::readProfileDocument(R"({"schema": 1})", broken);
    EXPECT_FALSE(read.profile);
    const profile::ProfileSchema notJson("schema");
    EXPECT_FALSE(notJson.ok());
}

} // namespace
} // namespace mst
