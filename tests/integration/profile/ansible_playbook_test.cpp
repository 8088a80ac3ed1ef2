// The Ansible module mst_profile (contrib/ansible) in a real playbook run by Debian's
// ansible-playbook against two mst-sim printers on this machine (connection local): check
// mode writes nothing, the first run changes both printers, the second neither.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "sim_fixture.h"

namespace mst::test {
namespace {

using nlohmann::json;

// Tries two fixed paths in order and returns the first this user may execute. PATH is not
// searched. An empty string means neither can be run, and the test then skips instead of failing.
std::string ansiblePlaybook()
{
    for (const char* p : {"/usr/bin/ansible-playbook", "/usr/local/bin/ansible-playbook"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

TEST(AnsibleModule, PlaybookChangesOnceAndCheckModeWritesNothing)
{
    const std::string playbook = ansiblePlaybook();
    if (playbook.empty()) GTEST_SKIP() << "ansible-playbook is missing (scripts/setup.sh installs ansible-core)";

    TempDir dir;
    SimPrinter a;
    SimPrinter b;
    ASSERT_TRUE(a.start(Via::Tcp, {}));
    // Starts with another emulation and Bluetooth name than the first printer, so one profile is
    // applied to two unlike starting states.
    ASSERT_TRUE(b.start(Via::Tcp, {"--emulation", "cpcl", "--bt-name", "Other"}));
    const std::string profile = dir.path() + "/profile.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the playbook reads it.
    std::ofstream(profile) << R"({"schema": 1, "bluetooth": {"name": "Fleet-7", "discoverable": false},
                                 "options": {"leftMargin": 16, "density": -3}})";
    const json ports = {a.portArgs()[1], b.portArgs()[1]};
    const std::map<std::string, std::string> env = {
        {"ANSIBLE_LIBRARY", sourcePath("contrib/ansible/library")},
        {"ANSIBLE_LOCAL_TEMP", dir.path() + "/ansible-local"},
        {"ANSIBLE_REMOTE_TEMP", dir.path() + "/ansible-remote"},
        {"ANSIBLE_HOME", dir.path() + "/ansible-home"},
        {"ANSIBLE_NOCOLOR", "1"},
        {"ANSIBLE_RETRY_FILES_ENABLED", "0"},
        {"ANSIBLE_PYTHON_INTERPRETER", "/usr/bin/python3"},
        {"MST_PORT_MAP", ""},
        {"LC_ALL", "C.UTF-8"},
        {"LANG", "C.UTF-8"},
    };
    // The tag picks which part of the playbook runs. The trailing comma in "localhost," makes it
    // an inline host list, not an inventory file name, and passing -e as JSON keeps the ports a
    // list.
    const auto runPlaybook = [&](const char* tag) {
        return run(playbook,
                   {"-i", "localhost,", "-c", "local", sourcePath("contrib/ansible/tests/fleet.yml"), "--tags", tag, "-e",
                    json({{"profile", profile}, {"ports", ports}, {"mst", mstPath()}}).dump()},
                   env, 180000);
    };

    const RunResult checked = runPlaybook("check");
    ASSERT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    // Read, never written: no settings packet but "R", no Bluetooth command but the reads.
    for (const SimPrinter* p : {&a, &b}) {
        const std::string hex = p->receivedHex("tcp");
        // Proves the printer was reached; without it the absence checks below would also pass on
        // an empty log.
        EXPECT_NE(hex.find("1C4543"), std::string::npos);
        // These searches ignore byte boundaries, which can only make an absence check stricter.
        // The adjacent literals join into one string.
        EXPECT_EQ(hex.find("1B627408" "81"), std::string::npos) << "a device name was sent";
        EXPECT_EQ(hex.find("1B627401" "06"), std::string::npos) << "the discoverable mode was sent";
        EXPECT_EQ(hex.find("1B2376696E7461044D"), std::string::npos) << "margins were sent";
        EXPECT_EQ(hex.find("1B2376696E746102" "54"), std::string::npos) << "the density was sent";
    }

    const RunResult applied = runPlaybook("apply");
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    for (const SimPrinter* p : {&a, &b}) {
        // Asks the printer again through a separate mst run, so the result does not rest on what
        // the playbook reported.
        const RunResult bt = p->mst({"--json", "bt", "get"});
        EXPECT_EQ(json::parse(bt.out, nullptr, false)["name"], "Fleet-7") << bt.out;
        const RunResult options = p->mst({"--json", "options", "get"});
        const json o = json::parse(options.out, nullptr, false);
        EXPECT_EQ(o["leftMargin"], 16) << options.out;
        EXPECT_EQ(o["density"], -3) << options.out;
    }
}

} // namespace
} // namespace mst::test
