// The Debian package as a user gets it: made by CPack from this build tree, unpacked with
// dpkg-deb into a scratch root. It holds exactly the files it should (the protocol settings in
// /etc only, as a conffile), its programs run from there, its udev rule names the printers the
// program takes, its man pages and bash completion work, and lintian finds no error in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "link/device_tree.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mst::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DebianPackage, BuildsUnpacksRunsAndPassesLintian)
{
    TempDir work;
    ASSERT_FALSE(work.path().empty());
    const fs::path out = fs::path(work.path()) / "out";
    const fs::path root = fs::path(work.path()) / "root";

    // One CPack run over what the build installed; nothing is built again.
    RunResult r = run(MST_CPACK, {"--config", MST_BINARY_DIR "/CPackConfig.cmake", "-B", out.string()}, {}, 400000);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty()) << r.out;
    EXPECT_EQ(deb.filename().string().rfind("mobilesetuptool_" MST_VERSION "_", 0), 0u) << deb;

    r = run("/usr/bin/dpkg-deb", {"-x", deb.string(), root.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    std::set<std::string> expected = {
        "etc/mobilesetuptool/protocol.conf",
        "lib/udev/rules.d/60-mobilesetuptool.rules",
        "usr/bin/mst",
        "usr/bin/mst-sim",
        "usr/share/bash-completion/completions/mst",
        "usr/share/doc/mobilesetuptool/changelog.gz",
        "usr/share/doc/mobilesetuptool/copyright",
        "usr/share/mobilesetuptool/profile.schema.json",
        "usr/share/man/man1/mst.1.gz",
        "usr/share/man/man1/mst-sim.1.gz",
    };
    const bool gui = fs::exists(MST_BINARY_DIR "/bin/mobilesetuptool");
    if (gui) {
        expected.insert({"usr/bin/mobilesetuptool", "usr/share/applications/mobilesetuptool.desktop",
                         "usr/share/icons/hicolor/scalable/apps/mobilesetuptool.svg",
                         "usr/share/man/man1/mobilesetuptool.1.gz"});
    }
    // No copy of the settings beside the programs: it would hide the administrator's /etc.
    EXPECT_EQ(files, expected);

    r = run("/usr/bin/dpkg-deb", {"-I", deb.string(), "conffiles"});
    EXPECT_EQ(r.out, "/etc/mobilesetuptool/protocol.conf\n") << r.err;
    r = run("/usr/bin/dpkg-deb", {"-f", deb.string(), "Package", "Version", "Depends"});
    EXPECT_NE(r.out.find("Package: mobilesetuptool\nVersion: " MST_VERSION "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("libc6"), std::string::npos) << "the libraries' packages are found: " << r.out;
    EXPECT_EQ(readFile(root / "etc/mobilesetuptool/protocol.conf"),
              readFile(MST_SOURCE_DIR "/data/protocol.conf"));

    // The programs run from the scratch root.
    r = run((root / "usr/bin/mst").string(), {"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "mst " MST_VERSION "\n");
    if (gui) {
        r = run((root / "usr/bin/mobilesetuptool").string(), {"--version"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "mobilesetuptool " MST_VERSION "\n");
    }

    // The udev rule gives the lp group exactly the printers the program takes.
    const std::string rules = readFile(root / "lib/udev/rules.d/60-mobilesetuptool.rules");
    const std::regex rule(R"re(ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", GROUP="lp", MODE="0660")re");
    std::set<std::string> ids;
    for (std::sregex_iterator it(rules.begin(), rules.end(), rule), end; it != end; ++it) {
        EXPECT_TRUE(isAcceptedUsbId((*it)[1].str(), (*it)[2].str())) << it->str();
        ids.insert((*it)[1].str() + ":" + (*it)[2].str());
    }
    EXPECT_EQ(ids, (std::set<std::string>{"12ee:9485", "0525:a702"}));

    // The man pages are the programs' own help.
    r = run("/bin/gzip", {"-dc", (root / "usr/share/man/man1/mst.1.gz").string()});
    EXPECT_NE(r.out.find(".TH MST \"1\""), std::string::npos) << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("ports"), std::string::npos);

    // Bash completes mst's commands and options from the program itself.
    const std::string script = "source " + (root / "usr/share/bash-completion/completions/mst").string() +
                               "\nCOMP_WORDS=(mst --port COM1 po); COMP_CWORD=3; _mst; echo \"${COMPREPLY[*]}\"\n"
                               "COMP_WORDS=(mst --js); COMP_CWORD=1; _mst; echo \"${COMPREPLY[*]}\"\n"
                               "COMP_WORDS=(mst bt d); COMP_CWORD=2; _mst; echo \"${COMPREPLY[*]}\"\n"
                               "COMP_WORDS=(mst --port U); COMP_CWORD=2; _mst; echo \"${COMPREPLY[*]}\"\n";
    r = run("/bin/bash", {"-c", script}, {{"PATH", (root / "usr/bin").string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(r.out, "ports power-save\n--json\ndiscoverable\nUSB\n") << r.err;

    // lintian: no error (warnings and notes are its advice, not failures).
    if (!fs::exists("/usr/bin/lintian")) FAIL() << "lintian is not installed (scripts/setup.sh installs it)";
    r = run("/usr/bin/lintian", {"--tag-display-limit", "0", deb.string()}, {}, 400000);
    EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

} // namespace
} // namespace mst::test
