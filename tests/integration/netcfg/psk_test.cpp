// mst psk, the real program, against wpa_passphrase on the same SSID and passphrase.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/programs.h"
#include "support/temp_dir.h"
#include "wpa_reference.h"

using namespace mst::test;

namespace {

enum class From { File, Stdin };


// Hands mst the content byte for byte, either in a file named "pass" or on standard input, which
// "-" selects. Line ends are the caller's business, since they are part of what is tested.
RunResult runPsk(const TempDir& dir, const std::string& ssid, const std::string& content, From from,
                 bool json = false)
{
    std::vector<std::string> args;
    // The option is global and goes before the command name.
    if (json) args.push_back("--json");
    args.insert(args.end(), {"psk", "--ssid", ssid});
    if (from == From::File) {
        args.insert(args.end(), {"--passphrase-file", dir.write("pass", content)});
        return run(programPath("mst"), args);
    }
    args.insert(args.end(), {"--passphrase-file", "-"});
    return runWithInput(programPath("mst"), args, content);
}

TEST(MstPsk, MatchesWpaPassphrase)
{
    if (!haveWpaPassphrase()) GTEST_SKIP() << "wpa_passphrase is not installed (package wpasupplicant)";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case {
        std::string ssid;
        std::string passphrase;
        std::string lineEnd; // what the file or input adds after it
        From from;
        bool json;
    } cases[] = {
        {"IEEE", "password", "\n", From::File, false},
        {"ThisIsASSID", "ThisIsAPassword", "", From::Stdin, false},
        {"Lab Net 5", "Kite Harbor 7713 Quartz!", "\n", From::Stdin, false},
        {"a", "12345678", "\r\n", From::File, false},                                                   // shortest
        {std::string(32, 'Z'), std::string(63, 'a'), "\n", From::File, false},                          // longest
        {"Caf\xC3\xA9-\xED\x95\x9C\xEA\xB8\x80", " spaced \"quoted\" \\ ", "", From::Stdin, false},   // UTF-8 SSID
        {"JsonNet", "json-form-passphrase", "\n", From::File, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ssid + (k.from == From::File ? " (file)" : " (stdin)"));
        auto reference = wpaPassphraseReference(k.ssid, k.passphrase);
        ASSERT_TRUE(reference) << "wpa_passphrase refused the case";
        // Only mst gets the case's line end; the reference was given the bare passphrase. Equal
        // keys therefore show that "\n" or "\r\n" is not counted into the passphrase.
        auto r = runPsk(dir, k.ssid, k.passphrase + k.lineEnd, k.from, k.json);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        if (k.json) {
            // With exceptions off, bad JSON gives a discarded value, so the next check fails and
            // prints the output instead of ending the test with an exception.
            auto j = nlohmann::json::parse(r.out, nullptr, false);
            ASSERT_TRUE(j.is_object()) << r.out;
            EXPECT_EQ(j.value("psk", ""), *reference);
        } else {
            EXPECT_EQ(r.out, *reference + "\n");
        }
    }
}

TEST(MstPsk, RefusesWhatIsNotAPassphraseWithoutShowingIt)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case {
        const char* name;
        std::string ssid;
        // A std::string, because one case holds a zero byte. It passes the length 17 (9 + 1 + 7
        // characters), as a plain literal would end at the zero.
        std::string content;
        From from;
        int exitCode;
    } cases[] = {
        {"7 characters", "Net", "Seven77\n", From::File, 2},
        {"7 characters on stdin", "Net", "Seven77", From::Stdin, 2},
        {"64 characters", "Net", std::string(64, 'q') + "\n", From::File, 2},
        {"65 characters", "Net", std::string(65, 'q'), From::Stdin, 2},
        {"empty", "Net", "", From::File, 2},
        {"only an end of line", "Net", "\n", From::Stdin, 2},
        {"two lines", "Net", "FirstLine-Secret\nSecondLine-Secret\n", From::File, 2},
        {"a zero byte", "Net", std::string("Zero-Byte\0-Secret", 17), From::Stdin, 2},
        {"SSID of 33 bytes", std::string(33, 'S'), "Valid-But-Secret\n", From::File, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto r = runPsk(dir, k.ssid, k.content, k.from);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err;
        EXPECT_EQ(r.out, "");
        // Searching backwards from position 0 can only match at the start, so this demands that
        // the message begins with the prefix.
        EXPECT_EQ(r.err.rfind("mst psk: ", 0), 0u) << r.err;
        // No part of the passphrase is echoed, not even a line of it.
        for (std::size_t at = 0; at < k.content.size();) {
            // Splits at line ends and zero bytes. The explicit length 2 keeps the zero in the set.
            // "Zero-Byte\0-Secret" splits at 9, and the next piece starts at 10, so both halves
            // are looked for.
            auto nl = k.content.find_first_of(std::string("\n\0", 2), at);
            std::string piece = k.content.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
            // Shorter pieces could turn up in an ordinary message by chance. The empty piece of a
            // bare line end would be found in any text.
            if (piece.size() >= 4) {
                EXPECT_EQ(r.err.find(piece), std::string::npos);
                EXPECT_EQ(r.out.find(piece), std::string::npos);
            }
            // Steps over the separator, without which the loop would find the same one again; with
            // none left it moves to the end and stops.
            at = nl == std::string::npos ? k.content.size() : nl + 1;
        }
    }

    // Input that never ends (a device, a pipe left open) is read only as far as a passphrase can go.
    auto endless = runWithInput(programPath("mst"), {"psk", "--ssid", "Net", "--passphrase-file", "-"},
                              std::string(100, 'e'), 10000, true);
    // 100 characters are already more than the longest passphrase of 63, so mst can refuse without
    // seeing an end of input.
    EXPECT_EQ(endless.exitCode, 2) << endless.err;
    EXPECT_FALSE(endless.timedOut);

    auto missing = run(programPath("mst"), {"psk", "--ssid", "Net", "--passphrase-file", dir.path() + "/none"});
    // A file that can't be read exits with 7, apart from the 2 for content that was read and
    // refused.
    EXPECT_EQ(missing.exitCode, 7);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

} // namespace
