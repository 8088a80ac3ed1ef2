// mst font against the virtual printer: a real TrueType file from this machine's fonts goes
// over TCP and over a pseudo-terminal, is listed, and deleted; the .tfd written on the way is
// byte for byte what the printer received. Then the bad input: files that are missing, too
// small, truncated or no font stream, a .tfd that cannot be written, a printer in the wrong
// emulation, and a printer that goes away in the middle of a download.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/bytes.h"
#include "sim_fixture.h"

namespace mst::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The smallest TrueType file of the machine's fonts that a printer can take (so the test is
// quick), by its path; empty when there is none.
std::string machineTrueTypeFont()
{
    std::string best;
    std::uintmax_t bestSize = 0;
    std::error_code ec;
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            std::string ext = p.extension().string();
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".ttf" || !it->is_regular_file(ec)) continue;
            const auto size = it->file_size(ec);
            if (ec || size < 225 || size > 4'194'272) continue;
            if (best.empty() || size < bestSize) {
                best = p.string();
                bestSize = size;
            }
        }
        ec.clear();
    }
    return best;
}

json parsed(const RunResult& r)
{
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "not JSON: " << r.out << r.err;
    return j;
}

// The font name the stream carries: the file name cut at ".ttf" (or ".TTF", or the first dot),
// at most 16 characters.
std::string fontNameOf(const std::string& path)
{
    std::string name = fs::path(path).filename().string();
    std::size_t cut = name.find(".ttf");
    if (cut == std::string::npos) cut = name.find(".TTF");
    if (cut == std::string::npos) cut = name.find('.');
    std::string stored = name.substr(0, cut).substr(0, 16);
    std::replace(stored.begin(), stored.end(), ' ', '_');
    return stored;
}

bool listed(const json& list, const std::string& name, std::uintmax_t size)
{
    for (const json& f : list["fonts"])
        if (f["name"] == name && f["size"] == size) return true;
    return false;
}

// The bytes `transport` received, once they hold `hex` (at or after hex digit `from`): a serial
// write is complete when the bytes are queued in the kernel, so the printer may still be
// reading the last of them. Waits at most 10 s.
std::string receivedHolding(const SimPrinter& sim, const std::string& transport, const std::string& hex,
                            std::size_t from = 0)
{
    std::string received;
    for (int i = 0; i < 200; ++i) {
        received = sim.receivedHex(transport);
        if (received.find(hex, from) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return received;
}

struct Route {
    Via via;
    const char* emulation;
    const char* transport;
};

void PrintTo(const Route& r, std::ostream* os) { *os << viaName(r.via) << "/" << r.emulation; }

class FontRoundTrip : public testing::TestWithParam<Route> {};

TEST_P(FontRoundTrip, DownloadListDelete)
{
    const Route route = GetParam();
    const std::string font = machineTrueTypeFont();
    ASSERT_FALSE(font.empty()) << "no TrueType font on this machine (scripts/setup.sh installs fonts-nanum)";
    const Bytes fontBytes = readFile(font);
    const std::string name = fontNameOf(font);

    SimPrinter sim;
    ASSERT_TRUE(sim.start(route.via, {"--emulation", route.emulation, "--flash-font", "1:GOTHIC:12000"}));
    const std::string tfd = sim.dir() + "/font.tfd";

    RunResult r = sim.mst({"--json", "font", "download", font, "--number", "3", "--tfd", tfd});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    json j = parsed(r);
    EXPECT_EQ(j["font"], name);
    EXPECT_EQ(j["number"], 3);
    EXPECT_EQ(j["memory"], "flash");
    EXPECT_EQ(j["tfd"], tfd);
    EXPECT_EQ(j["emulation"], route.emulation == std::string("cpcl") ? "CPCL" : "ZPL");

    // The .tfd: the text header, the font's own bytes unchanged, the brace.
    const Bytes written = readFile(tfd);
    const std::string textHeader = "\x1D{W,3,A,F," + std::to_string(fontBytes.size() + 32) + ",";
    ASSERT_EQ(written.size(), textHeader.size() + 32 + fontBytes.size() + 1);
    EXPECT_EQ(textOf(ByteView(written).first(textHeader.size())), textHeader);
    EXPECT_TRUE(std::equal(fontBytes.begin(), fontBytes.end(), written.begin() + textHeader.size() + 32));
    EXPECT_EQ(written.back(), '}');
    EXPECT_EQ(j["bytes"], written.size());
    // The printer received exactly those bytes (the font list request follows them).
    const std::string tfdHex = toHex(written);
    const std::string received = receivedHolding(sim, route.transport, tfdHex);
    EXPECT_NE(received.find(tfdHex), std::string::npos) << "the stream the printer received differs from the .tfd";

    // The printer's list, read after the download, holds the font with the size sent.
    EXPECT_EQ(j["listed"]["name"], name) << r.out;
    EXPECT_EQ(j["listed"]["size"], fontBytes.size()) << r.out;

    r = sim.mst({"--json", "font", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    j = parsed(r);
    EXPECT_TRUE(listed(j, "GOTHIC", 12000)) << r.out;
    EXPECT_TRUE(listed(j, name, fontBytes.size())) << r.out;
    // Each font with its number: ZPL printers number them, CPCL printers do not.
    for (const json& f : j["fonts"]) {
        if (route.emulation == std::string("zpl")) EXPECT_EQ(f["number"], f["name"] == "GOTHIC" ? 1 : 3) << r.out;
        else EXPECT_TRUE(f["number"].is_null()) << r.out;
    }
    EXPECT_EQ(j["used"], 12000 + fontBytes.size());
    EXPECT_EQ(j["free"], 8 * 1024 * 1024 - 12000 - fontBytes.size());

    r = sim.mst({"--json", "font", "delete", name});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    j = parsed(r);
    EXPECT_EQ(j["deleted"]["name"], name);
    EXPECT_EQ(j["used"], 12000);

    r = sim.mst({"--json", "font", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    j = parsed(r);
    EXPECT_FALSE(listed(j, name, fontBytes.size())) << r.out;
    EXPECT_TRUE(listed(j, "GOTHIC", 12000)) << r.out;

    // The .tfd sent again on its own: the printer receives it once more, byte for byte (and the
    // font list read after it follows).
    const std::size_t before = sim.receivedHex(route.transport).size();
    r = sim.mst({"--json", "font", "send", tfd});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(parsed(r)["listed"]["size"], fontBytes.size());
    EXPECT_NE(receivedHolding(sim, route.transport, tfdHex, before).find(tfdHex, before), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Transports, FontRoundTrip,
                         testing::Values(Route{Via::Tcp, "zpl", "tcp"}, Route{Via::Serial, "cpcl", "serial"},
                                         Route{Via::Tcp, "cpcl", "tcp"}),
                         [](const testing::TestParamInfo<Route>& i) {
                             return std::string(viaName(i.param.via)) + "_" + i.param.emulation;
                         });

TEST(FontCommands, BuildWritesTheStreamWithoutAPrinter)
{
    TempDir dir;
    const std::string font = dir.write("Tiny Sans.TTF", std::string(300, 'x'));
    const std::string out = dir.path() + "/tiny.tfd";
    RunResult r = run(mstPath(), {"--json", "font", "build", font, "--number", "9", "--memory", "ram", "-o", out},
                      {{"LC_ALL", "C"}});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const json j = parsed(r);
    EXPECT_EQ(j["font"], "Tiny_Sans"); // the blank made '_'
    EXPECT_EQ(j["memory"], "ram");
    const Bytes written = readFile(out);
    ASSERT_EQ(written.size(), 14u + 32 + 300 + 1);
    EXPECT_EQ(textOf(ByteView(written).first(14)), "\x1D{W,9,A,R,332,");
    // The binary header by hand: 04 20, number 9, the name, 00 01 00 00, N = 332, 32.
    EXPECT_EQ(toHex(ByteView(written).subspan(14, 32)),
              "0420" "0900" "54696E795F53616E7300000000000000" "00010000" "4C010000" "20000000");
}

TEST(FontCommands, BadFilesAreRefusedBeforeAnyPrinterIsOpened)
{
    TempDir dir;
    const std::string small = dir.write("Small.ttf", std::string(224, 'x'));
    const std::string fine = dir.write("Fine.ttf", std::string(400, 'x'));
    const std::string notTfd = dir.write("not.tfd", std::string(400, 'x'));
    // A stream cut short: the head of a 400-byte font's stream and 100 of its bytes.
    RunResult built = run(mstPath(), {"font", "build", fine, "--number", "1", "-o", dir.path() + "/whole.tfd"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    Bytes cut = readFile(dir.path() + "/whole.tfd");
    cut.resize(cut.size() - 300);
    const std::string truncated = dir.write("cut.tfd", cut);
    const std::string missing = dir.path() + "/missing.ttf";
    const std::string unwritable = dir.path() + "/no-such-folder/out.tfd";

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"download", missing, "--number", "1"}, 7, missing + " file is not exist"},
        {{"download", dir.path(), "--number", "1"}, 7, "Cannot read " + dir.path()},
        {{"download", small, "--number", "1"}, 6, "Please, check the file size"},
        {{"download", fine, "--number", "1", "--tfd", unwritable}, 7, "Write Open Failed"},
        {{"download", fine, "--number", "0"}, 2, ""},
        {{"download", fine, "--number", "1", "--memory", "eeprom"}, 2, ""},
        {{"send", truncated}, 6, truncated + " is shorter than its header says"},
        {{"send", notTfd}, 6, notTfd + " is not a font download file"},
        {{"send", missing}, 7, missing + " file is not exist"},
        {{"build", small, "--number", "1", "-o", dir.path() + "/x.tfd"}, 6, "Please, check the file size"},
    };
    // A port where nothing listens: reaching for the printer would fail with 3, not these.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--json", "--port", "tcp:127.0.0.1:1", "font"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run(mstPath(), args, {{"LC_ALL", "C"}, {"LANG", "C"}});
        EXPECT_EQ(r.exitCode, c.code) << c.args[1] << ": " << r.out << r.err;
        const json j = parsed(r);
        EXPECT_EQ(j["code"], c.code) << r.out;
        if (!c.error.empty()) {
            EXPECT_EQ(j["error"], c.error) << r.out;
        }
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    EXPECT_FALSE(fs::exists(unwritable));
    EXPECT_FALSE(fs::exists(dir.path() + "/x.tfd"));
}

TEST(FontCommands, APrinterWithoutFontsIsRefused)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--emulation", "escpos"}));
    RunResult r = sim.mst({"--json", "font", "list"});
    EXPECT_EQ(r.exitCode, 8) << r.out << r.err;
    EXPECT_EQ(parsed(r)["error"], "Printer fonts are managed in CPCL and ZPL only");
}

TEST(FontCommands, DeletingAFontThePrinterDoesNotHold)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--emulation", "cpcl", "--flash-font", "0:GOTHIC.FNT:12000"}));
    RunResult r = sim.mst({"--json", "font", "delete", "NO-SUCH-FONT"});
    EXPECT_EQ(r.exitCode, 8) << r.out << r.err;
    EXPECT_EQ(parsed(r)["error"], "no font NO-SUCH-FONT in the printer");
    // Only the list request went out, no delete command.
    EXPECT_FALSE(holdsBytes(sim.receivedHex("tcp"), toHex(bytesOf("! U1 DEL"))));
}

TEST(FontCommands, FontsWithBlanksInTheirNames)
{
    // A printer may already hold a font whose name has a blank: it is listed whole and deleted
    // by that name. A font file with a blank in its name is stored with '_' in its place.
    TempDir dir;
    const std::string font = dir.write("Sample Font.ttf", std::string(400, 'x'));
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--emulation", "cpcl", "--flash-font", "0:Old Font:5000"}));
    RunResult r = sim.mst({"--json", "font", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    json j = parsed(r);
    EXPECT_TRUE(listed(j, "Old Font", 5000)) << r.out;
    EXPECT_EQ(j["free"], 8 * 1024 * 1024 - 5000) << "a name's second word is no free memory figure";

    r = sim.mst({"--json", "font", "download", font, "--number", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(parsed(r)["font"], "Sample_Font");

    r = sim.mst({"--json", "font", "delete", "Old Font"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(parsed(r)["deleted"]["name"], "Old Font");
    r = sim.mst({"--json", "font", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    j = parsed(r);
    ASSERT_EQ(j["fonts"].size(), 1u) << r.out;
    EXPECT_TRUE(listed(j, "Sample_Font", 400)) << r.out;
    EXPECT_EQ(sim.process().stop(), 0);
}

TEST(FontCommands, ZplFontsOfOneNameAreDeletedByNumber)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--emulation", "zpl", "--flash-font", "1:GOTHIC:100", "--flash-font",
                                     "4:GOTHIC:200", "--flash-font", "7:SERIF:300"}));
    RunResult r = sim.mst({"--json", "font", "delete", "GOTHIC"});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(parsed(r)["error"], "2 fonts in the printer are named GOTHIC: numbers 1 and 4");
    EXPECT_FALSE(holdsBytes(sim.receivedHex("tcp"), toHex(bytesOf("\x1D{W,1,C,F}"))));

    struct Case {
        std::vector<std::string> args;
        int code;
    } refused[] = {
        {{"font", "delete"}, 2},                           // neither a name nor a number
        {{"font", "delete", "SERIF", "--number", "7"}, 2}, // both
        {{"font", "delete", "--number", "5"}, 8},          // no such number
    };
    for (const Case& c : refused) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = sim.mst(args);
        EXPECT_EQ(r.exitCode, c.code) << r.out << r.err;
        EXPECT_EQ(parsed(r)["code"], c.code) << r.out;
    }

    r = sim.mst({"--json", "font", "delete", "--number", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    json j = parsed(r);
    EXPECT_EQ(j["deleted"], (json{{"number", 4}, {"name", "GOTHIC"}, {"size", 200}}));
    r = sim.mst({"--json", "font", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    j = parsed(r);
    EXPECT_EQ(j["fonts"], (json::array({{{"number", 1}, {"name", "GOTHIC"}, {"size", 100}},
                                        {{"number", 7}, {"name", "SERIF"}, {"size", 300}}})));
    // Now one font has the name: it is deleted by it.
    r = sim.mst({"--json", "font", "delete", "GOTHIC"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(sim.process().stop(), 0);
}

TEST(FontCommands, AFontThePrinterDidNotStoreFailsTheDownload)
{
    // The printer has too little flash: it takes the stream and stores nothing, which only its
    // font list shows.
    TempDir dir;
    const std::string font = dir.write("Big.ttf", std::string(6000, 'x'));
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {"--emulation", "zpl", "--flash-size", "5000"}));
    sim.expectProblems({"no-room"});
    RunResult r = sim.mst({"--json", "font", "download", font, "--number", "1"});
    EXPECT_EQ(r.exitCode, 8) << r.out << r.err;
    const json j = parsed(r);
    EXPECT_EQ(j["error"], "The printer does not hold the font Big that was sent. Download it again.");
    EXPECT_EQ(j["detail"], "The printer's font list holds no font Big. A printer switched off or unplugged on the way "
                           "loses the start of the font.");
    // RAM fonts are never listed: nothing to check, and the download succeeds.
    r = sim.mst({"--json", "font", "download", font, "--number", "1", "--memory", "ram"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(parsed(r)["listed"].is_null());
}

// SIGINT or SIGTERM in the middle of a slow download: the sending stops, the failure is told
// (the JSON error object under --json), and mst ends by that signal, as a shell loop expects.
TEST(FontCommands, ASignalStopsTheDownload)
{
    const std::string font = machineTrueTypeFont();
    ASSERT_FALSE(font.empty());
    const std::uintmax_t streamSize = fs::file_size(font) + 32 + 20;
    for (int signal : {SIGINT, SIGTERM}) {
        SimPrinter sim;
        // The printer takes a read every 300 ms: the download takes many seconds.
        ASSERT_TRUE(sim.start(Via::Serial, {"--emulation", "cpcl", "--read-pause", "300"}));
        ChildProcess mst;
        std::vector<std::string> args = sim.portArgs();
        args.insert(args.end(), {"--json", "font", "download", font, "--number", "2"});
        ASSERT_TRUE(mst.start(mstPath(), args, {{"MST_PORT_MAP", ""}, {"LC_ALL", "C"}, {"LANG", "C"}}));
        bool started = false;
        for (int i = 0; i < 200 && !started; ++i) {
            started = holdsBytes(sim.receivedHex("serial"), "1D7B572C322C412C462C");
            if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(started) << "the download never began";
        mst.signal(signal);
        const RunResult r = mst.finish(30000);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.termSignal, signal) << r.out << r.err;
        const json j = parsed(r);
        EXPECT_EQ(j["code"], 8) << r.out;
        EXPECT_EQ(j["error"],
                  "The font download was stopped. The printer holds an incomplete font: download it again or delete it.");
        EXPECT_NE(j["detail"].get<std::string>().find(signal == SIGINT ? "SIGINT" : "SIGTERM"), std::string::npos)
            << r.out;
        // Nothing more went out: the printer has far less than the stream.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_LT(sim.receivedHex("serial").size() / 2, streamSize);
    }
}

// The printer goes away after the first part of the stream arrived: mst says so and fails.
TEST(FontCommands, APrinterThatGoesAwayMidDownload)
{
    const std::string font = machineTrueTypeFont();
    ASSERT_FALSE(font.empty());
    SimPrinter sim;
    // The printer takes a read every 300 ms: the download takes many seconds.
    ASSERT_TRUE(sim.start(Via::Serial, {"--emulation", "cpcl", "--read-pause", "300"}));
    ChildProcess mst;
    std::vector<std::string> args = sim.portArgs();
    args.insert(args.end(), {"--json", "font", "download", font, "--number", "2"});
    ASSERT_TRUE(mst.start(mstPath(), args, {{"MST_PORT_MAP", ""}, {"LC_ALL", "C"}, {"LANG", "C"}}));
    // Wait (bounded) until the stream's text header reached the printer.
    bool started = false;
    for (int i = 0; i < 200 && !started; ++i) {
        started = holdsBytes(sim.receivedHex("serial"), "1D7B572C322C412C462C");
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(started) << "the download never began";
    EXPECT_EQ(sim.process().stop(), 0);
    RunResult r = mst.finish(30000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 8) << r.out << r.err;
    const json j = parsed(r);
    EXPECT_EQ(j["error"], "Sending ERROR");
    EXPECT_NE(j["detail"].get<std::string>().find("the printer stopped taking the stream after"), std::string::npos)
        << r.out;
}

} // namespace
} // namespace mst::test
