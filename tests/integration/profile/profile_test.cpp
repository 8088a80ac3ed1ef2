// Printer profiles end to end: the real mst against real mst-sim printers over a
// pseudo-terminal (the Wi-Fi module is reached there) and TCP on 127.0.0.1. Every profile
// mst exports is checked against the installed schema by python3-jsonschema, an
// implementation independent of mst's; what a printer received is read from its frame log.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "sim_fixture.h"

namespace mst::test {
namespace {

using nlohmann::json;

const std::map<std::string, std::string> kEnv = {{"MST_PORT_MAP", ""}, {"LC_ALL", "C"}, {"LANG", "C"}};

std::string writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string schemaPath() { return std::string(MST_BINARY_DIR) + "/share/mobilesetuptool/profile.schema.json"; }

// The documents against the schema, checked by python3-jsonschema: empty when each is as
// expected (valid, or with `invalid` refused), else what it said.
std::string schemaCheck(const std::vector<std::string>& documents, bool invalid = false)
{
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> args = {sourcePath("tests/integration/profile/check_profile_schema.py"), schemaPath()};
    if (invalid) args.push_back("--invalid");
    args.insert(args.end(), documents.begin(), documents.end());
    const RunResult r = run(python, args, {}, 60000);
    if (r.exitCode == 0) return {};
    return "python3-jsonschema (exit " + std::to_string(r.exitCode) + "): " + r.out + r.err;
}

// The first frame in a printer's received bytes that writes something, or empty: settings
// packets other than "R", Bluetooth commands other than the three reads, the emulation
// switch, and module command texts other than the element reads ("r ...") and the
// information query ("c 0").
std::string firstWrite(const std::string& hex)
{
    const auto at = [&](std::size_t i) { return i + 2 <= hex.size() ? hex.substr(i, 2) : std::string(); };
    for (std::size_t i = 0; i + 2 <= hex.size(); i += 2) {
        const std::string rest = hex.substr(i);
        if (rest.rfind("1B2376696E7461", 0) == 0 && at(i + 16) != "52") return "settings packet " + at(i + 16);
        if (rest.rfind("1B6274", 0) == 0) {
            const std::string code = at(i + 8);
            if (code != "0E" && code != "56" && code != "80") return "Bluetooth command " + code;
        }
        if (rest.rfind("1C4553", 0) == 0) return "emulation switch";
        if (rest.rfind("1B5B44", 0) == 0 && at(i + 8) != "72" && at(i + 8) != "63")
            return "module command " + at(i + 8);
    }
    return {};
}

// A printer on a pseudo-terminal (Via::Serial) or TCP.
struct Sim {
    Sim(Via via, std::vector<std::string> options) : via(via) { started = sim.start(via, std::move(options)); }
    RunResult mst(std::vector<std::string> args, const std::string& input = "") const
    {
        return sim.mst(args, input, {});
    }
    std::string port() const
    {
        const auto a = sim.portArgs(via);
        return via == Via::Tcp ? a[1] : "COM1";
    }
    Via via;
    SimPrinter sim;
    bool started = false;
};

json parsed(const RunResult& r)
{
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "not JSON: " << r.out << r.err;
    return j;
}

std::map<std::string, std::string> statuses(const json& outcome)
{
    std::map<std::string, std::string> s;
    for (const json& e : outcome["settings"]) s[e["name"]] = e["status"];
    return s;
}

// A printer whose every setting differs from the simulator's defaults, Wi-Fi module included.
const std::vector<std::string> kConfigured = {"--emulation", "cpcl", "--settings-block", "0201000AF80000007E4E0000",
                                              "--bt-name", "Dock 3", "--bt-discoverable", "off"};
const std::string kSecrets = "wpa=correct horse battery\n";

TEST(ProfileCommands, ExportApplyExportGivesTheSameProfileAndASecondApplyChangesNothing)
{
    TempDir dir;
    Sim source(Via::Serial, kConfigured);
    Sim target(Via::Serial, {});
    ASSERT_TRUE(source.started && target.started);
    const std::string secrets = writeFile(dir.path() + "/secrets", kSecrets);
    const RunResult set = source.mst({"wifi", "set", "--ssid", "Warehouse-7", "--channel", "11", "--encryption", "wpa",
                                      "--wpa", "wpa2-psk", "--secrets-file", secrets});
    ASSERT_EQ(set.exitCode, 0) << set.err;

    const std::string exported = dir.path() + "/source.json";
    const RunResult exp = source.mst({"profile", "export", "--output", exported});
    ASSERT_EQ(exp.exitCode, 0) << exp.err;
    const json profile = json::parse(readFile(exported));
    EXPECT_EQ(profile["emulation"], "CPCL");
    EXPECT_EQ(profile["options"]["leftMargin"], 10);
    EXPECT_EQ(profile["options"]["tofMargin"], -121);
    EXPECT_EQ(profile["bluetooth"]["name"], "Dock 3");
    EXPECT_EQ(profile["wifi"]["settings"]["SSID"], "Warehouse-7");
    EXPECT_EQ(profile["wifi"]["settings"]["WPAKEY"], "(21 bytes)");
    EXPECT_EQ(readFile(exported).find("correct horse"), std::string::npos);

    const RunResult applied = target.mst({"--json", "profile", "apply", exported, "--secrets-file", secrets});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    const json outcome = parsed(applied);
    EXPECT_EQ(outcome["port"], "COM1");
    EXPECT_EQ(outcome["changed"], true);
    auto s = statuses(outcome);
    EXPECT_EQ(s["emulation"], "applied");
    EXPECT_EQ(s["bluetooth.name"], "applied");
    EXPECT_EQ(s["bluetooth.discoverable"], "applied");
    EXPECT_EQ(s["options.language"], "applied");
    EXPECT_EQ(s["options.peeler"], "unchanged");
    EXPECT_EQ(s["wifi.settings.SSID"], "applied");
    EXPECT_EQ(s["wifi.settings.WPAKEY"], "applied");
    for (const json& e : outcome["settings"]) {
        EXPECT_NE(e["status"], "failed") << e.dump();
        if (e["name"] == "wifi.settings.WPAKEY") {
            EXPECT_TRUE(e["from"].is_null() && e["to"].is_null());
        }
    }
    EXPECT_EQ(applied.out.find("correct horse"), std::string::npos);
    // The Wi-Fi module first, then the printer: the emulation before its other settings.
    std::vector<std::string> order;
    for (const json& e : outcome["settings"]) order.push_back(e["name"]);
    EXPECT_EQ(order.front().rfind("wifi.", 0), 0u);
    const auto emulationAt = std::find(order.begin(), order.end(), "emulation");
    ASSERT_NE(emulationAt, order.end());
    EXPECT_LT(emulationAt, std::find(order.begin(), order.end(), "options.language"));

    const std::string again = dir.path() + "/target.json";
    ASSERT_EQ(target.mst({"profile", "export", "-o", again}).exitCode, 0);
    EXPECT_EQ(json::parse(readFile(again)), profile);
    EXPECT_EQ(schemaCheck({exported, again}), "");

    const RunResult second = target.mst({"--json", "profile", "apply", exported, "--secrets-file", secrets});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    const json unchanged = parsed(second);
    EXPECT_EQ(unchanged["changed"], false);
    for (const json& e : unchanged["settings"]) EXPECT_EQ(e["status"], "unchanged") << e.dump();
}

TEST(ProfileCommands, DryRunReadsAndShowsButSendsNoWriteFrame)
{
    TempDir dir;
    Sim source(Via::Serial, kConfigured);
    Sim target(Via::Serial, {});
    ASSERT_TRUE(source.started && target.started);
    ASSERT_EQ(source.mst({"wifi", "set", "--ssid", "Warehouse-7"}).exitCode, 0);
    const std::string exported = dir.path() + "/source.json";
    ASSERT_EQ(source.mst({"profile", "export", "-o", exported}).exitCode, 0);
    const std::string before = dir.path() + "/before.json";
    ASSERT_EQ(target.mst({"profile", "export", "-o", before}).exitCode, 0);

    const std::size_t logged = target.sim.receivedHex("serial").size();
    const RunResult dry = target.mst({"--json", "profile", "apply", exported, "--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.out << dry.err;
    const json outcome = parsed(dry);
    EXPECT_EQ(outcome["changed"], true);
    auto s = statuses(outcome);
    EXPECT_EQ(s["emulation"], "would apply");
    EXPECT_EQ(s["bluetooth.name"], "would apply");
    EXPECT_EQ(s["wifi.settings.SSID"], "would apply");
    EXPECT_EQ(s["options.peeler"], "unchanged");
    const std::string sent = target.sim.receivedHex("serial").substr(logged);
    EXPECT_NE(sent.find("1C4543"), std::string::npos) << "the printer was read";
    EXPECT_EQ(firstWrite(sent), "") << sent;

    const std::string after = dir.path() + "/after.json";
    ASSERT_EQ(target.mst({"profile", "export", "-o", after}).exitCode, 0);
    EXPECT_EQ(json::parse(readFile(after)), json::parse(readFile(before)));

    // As text: a line per setting.
    const RunResult text = target.mst({"profile", "apply", exported, "--dry-run"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("emulation: would apply (\"ESC/POS\" -> \"CPCL\")\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("options.peeler: unchanged (0)\n"), std::string::npos) << text.out;
}

// A profile that does not fit the schema, or asks for a setting this printer does not have,
// is refused with exit 2 and the setting named before anything is written.
TEST(ProfileCommands, RefusedProfilesNameTheSettingAndWriteNothing)
{
    TempDir dir;
    Sim printer(Via::Tcp, {});
    ASSERT_TRUE(printer.started);
    const struct {
        const char* document;
        const char* setting;
        bool schemaFault; // refused by the schema itself (python3-jsonschema must agree)
    } cases[] = {
        {R"({"schema": 1, "options": {"leftMargin": 128}})", "options.leftMargin", true},
        {R"({"schema": 1, "bluetooth": {"name": "Dock", "pin": "1234"}})", "bluetooth.pin", true},
        {R"({"schema": 1, "wifi": {"module": {"kind": "element"}, "settings": {"WPAKEY": "Hunter22"}}})",
         "wifi.settings.WPAKEY", true},
        {R"({"schema": 2})", "schema", true},
        {R"({"schema": 1, "bluetooth": {"name": "Dock"}, "options": {"direction": "I"}})", "options.direction", false},
        {R"({"schema": 1, "emulation": "ZPL"})", "emulation", false},
        {R"({"schema": 1, "options": {"language": 7}})", "options.language", false},
        {R"({"schema": 1, "wifi": {"module": {"kind": "element"}, "settings": {"SSID": "x"}}})", "wifi", false},
    };
    std::vector<std::string> schemaFaults;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const std::string path = writeFile(dir.path() + "/bad" + std::to_string(n++) + ".json", c.document);
        if (c.schemaFault) schemaFaults.push_back(path);
        const RunResult r = printer.mst({"--json", "profile", "apply", path});
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        const json j = parsed(r);
        EXPECT_EQ(j["code"], 2);
        EXPECT_NE(j["error"].get<std::string>().find(c.setting), std::string::npos) << j.dump();
        EXPECT_EQ(r.out.find("Hunter22"), std::string::npos);
    }
    EXPECT_EQ(firstWrite(printer.sim.receivedHex("tcp")), "");
    EXPECT_EQ(schemaCheck(schemaFaults, true), "");

    // Files that cannot be read, and secrets that are no secrets file.
    EXPECT_EQ(printer.mst({"profile", "apply", dir.path() + "/missing.json"}).exitCode, 7);
    EXPECT_EQ(printer.mst({"profile", "apply", dir.path()}).exitCode, 7);
    const std::string ok = writeFile(dir.path() + "/ok.json", R"({"schema": 1, "wifi": null})");
    const std::string badSecrets = writeFile(dir.path() + "/secrets", "Hunter22\n");
    const RunResult r = printer.mst({"profile", "apply", ok, "--secrets-file", badSecrets});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.find("Hunter22"), std::string::npos);
}

// Three printers, the second of which stops answering half-way: the others still get the
// profile, the summary names the failed printer and the setting, and the exit code is 8.
TEST(ProfileCommands, ManyPortsGoOnPastAPrinterThatGoesSilent)
{
    TempDir dir;
    Sim first(Via::Tcp, {});
    // Answers the six reads of apply (emulation, model, settings block, three Bluetooth reads).
    Sim silent(Via::Tcp, {"--silent-after", "6"});
    Sim third(Via::Tcp, {"--emulation", "cpcl"});
    ASSERT_TRUE(first.started && silent.started && third.started);
    const std::string profile =
        writeFile(dir.path() + "/p.json", R"({"schema": 1, "bluetooth": {"name": "Fleet-01"}, "options": {"leftMargin": 8}})");
    const std::string ports = first.port() + "," + silent.port() + "," + third.port();

    const RunResult r = run(mstPath(), {"--json", "profile", "apply", profile, "--ports", ports}, kEnv, 120000);
    EXPECT_EQ(r.exitCode, 8) << r.out << r.err;
    const json list = parsed(r);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 3u);
    for (std::size_t i : {0u, 2u}) {
        EXPECT_EQ(list[i]["changed"], true) << list[i].dump();
        EXPECT_FALSE(list[i].contains("error")) << list[i].dump();
        EXPECT_EQ(statuses(list[i])["options.leftMargin"], "applied");
    }
    EXPECT_EQ(list[1]["port"], silent.port());
    EXPECT_EQ(list[1]["code"], 8);
    EXPECT_EQ(statuses(list[1])["bluetooth.name"], "failed");
    EXPECT_EQ(statuses(list[1])["options.leftMargin"], "failed");

    // As text, with another printer that goes silent: the summary names it and its setting;
    // the others hold the profile already.
    Sim silentToo(Via::Tcp, {"--silent-after", "6"});
    ASSERT_TRUE(silentToo.started);
    const RunResult again = run(mstPath(), {"profile", "apply", profile, "--ports",
                                            first.port() + "," + silentToo.port() + "," + third.port()},
                                kEnv, 120000);
    EXPECT_EQ(again.exitCode, 8);
    std::istringstream lines(again.out.substr(again.out.find("PORT")));
    std::map<std::string, std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        std::vector<std::string> row;
        for (std::string cell; cells >> cell;) row.push_back(cell);
        if (!row.empty()) rows[row[0]] = row;
    }
    ASSERT_EQ(rows.size(), 4u) << again.out;
    EXPECT_EQ(rows[first.port()], (std::vector<std::string>{first.port(), "0", "0", rows[first.port()][3]}));
    ASSERT_GE(rows[silentToo.port()].size(), 5u) << again.out;
    EXPECT_EQ(rows[silentToo.port()][4], "bluetooth.name:") << again.out;

    // Exported over TCP, a profile has no Wi-Fi part; it passes the schema.
    const std::string exported = dir.path() + "/tcp.json";
    ASSERT_EQ(first.mst({"profile", "export", "-o", exported}).exitCode, 0);
    EXPECT_TRUE(json::parse(readFile(exported))["wifi"].is_null());
    EXPECT_EQ(schemaCheck({exported}), "");
}

TEST(ProfileCommands, PortsListMustNameEachPort)
{
    TempDir dir;
    const std::string profile = writeFile(dir.path() + "/p.json", R"({"schema": 1})");
    for (const std::string ports : {"", "COM1,,COM2", "COM1,", "COM1,LPT1"}) {
        const RunResult r = run(mstPath(), {"profile", "apply", profile, "--ports", ports}, kEnv);
        EXPECT_EQ(r.exitCode, 2) << ports << ": " << r.err;
    }
}

} // namespace
} // namespace mst::test
