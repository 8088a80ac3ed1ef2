// mst's input files, the real program: a FIFO that nobody writes to is refused at once (exit
// 7, the file named) instead of holding the open for ever, and a pipe from process
// substitution still gives what its writer writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/programs.h"
#include "support/temp_dir.h"

using namespace mst::test;

namespace {

TEST(MstInputFiles, AFifoWithoutAWriterIsRefusedAtOnce)
{
    TempDir dir;
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No printer, module or network is reached: each command refuses its file first (the
    // port and addresses are only there to make the command complete).
    const std::vector<std::vector<std::string>> commands = {
        {"psk", "--ssid", "Lab", "--passphrase-file", fifo},
        {"--port", "tcp:127.0.0.1:1", "bt", "pin", "--pin-file", fifo},
        {"netcfg", "decode", fifo},
        {"--port", "tcp:127.0.0.1:1", "wifi", "set", "--from-json", fifo},
        {"--port", "tcp:127.0.0.1:1", "wifi", "set", "--ssid", "Dock", "--secrets-file", fifo},
        {"net", "save", "--mac", "00:30:F9:00:00:01", "--broadcast", "127.0.0.2", "--secrets-file", fifo},
        {"font", "build", fifo, "--number", "1", "-o", dir.path() + "/out.tfd"},
        {"--port", "tcp:127.0.0.1:1", "font", "send", fifo},
        {"--port", "tcp:127.0.0.1:1", "font", "download", fifo, "--number", "1"},
    };
    for (const auto& args : commands) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        const RunResult r = run(programPath("mst"), args, {}, 15000);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 7) << r.err;
        EXPECT_NE(r.err.find(fifo), std::string::npos) << r.err;
    }
}

TEST(MstInputFiles, ProcessSubstitutionStillWorks)
{
    if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "needs bash for process substitution";
    // A writer that starts late: the read waits for it.
    const RunResult psk = run("/bin/bash",
                              {"-c", "exec \"$0\" psk --ssid IEEE --passphrase-file <(sleep 0.3; printf 'password\\n')",
                               programPath("mst")},
                              {}, 15000);
    ASSERT_EQ(psk.exitCode, 0) << psk.err;
    // IEEE 802.11i's own test vector (passphrase "password", SSID "IEEE").
    EXPECT_EQ(psk.out, "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e\n");
    // A pipe that closes without a word is as empty as a FIFO without a writer.
    const RunResult empty = run(
        "/bin/bash", {"-c", "exec \"$0\" psk --ssid IEEE --passphrase-file <(true)", programPath("mst")}, {}, 15000);
    EXPECT_EQ(empty.exitCode, 7) << empty.err;
}

} // namespace
