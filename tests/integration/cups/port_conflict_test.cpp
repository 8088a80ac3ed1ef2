// The port conflict check against a real, private CUPS scheduler that the test starts on a
// socket in its own temporary directory, with queues made by lpadmin; and against a
// "scheduler" that answers garbage or nothing at all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/printer_queues.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mst {
namespace {

namespace fs = std::filesystem;

bool canConnect(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// A cupsd with its own configuration, state and socket, and serial and socket backends of its
// own so that such queues can be made on a machine without the real backend.
class PrivateCupsd {
public:
    PrivateCupsd() : m_dir(m_temp.path())
    {
        if (m_dir.empty()) return;
        for (const char* d : {"conf", "cache", "state", "spool", "log", "doc", "serverbin/backend"})
            fs::create_directories(m_dir / d);
        fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        if (fs::exists("/usr/lib/cups/daemon")) fs::create_directory_symlink("/usr/lib/cups/daemon", m_dir / "serverbin/daemon");
        for (const char* scheme : {"serial", "socket"}) {
            const fs::path backend = m_dir / "serverbin/backend" / scheme;
            std::ofstream(backend) << "#!/bin/sh\nexit 0\n";
            fs::permissions(backend, fs::perms::owner_read | fs::perms::owner_exec);
        }
        m_socket = (m_dir / "cups.sock").string();
        std::ofstream(m_dir / "conf/cupsd.conf")
            << "Listen " << m_socket << "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream files(m_dir / "conf/cups-files.conf");
        const std::string d = m_dir.string();
        files << "ServerRoot " << d << "/conf\nCacheDir " << d << "/cache\nStateDir " << d << "/state\n"
              << "RequestRoot " << d << "/spool\nTempDir " << d << "/spool\nServerBin " << d << "/serverbin\n"
              << "DocumentRoot " << d << "/doc\nErrorLog " << d << "/log/error_log\nAccessLog " << d
              << "/log/access_log\nPageLog " << d << "/log/page_log\nPrintcap /dev/null\n";
        // cupsd refuses to run its helpers as root; as root it needs an unprivileged account.
        if (geteuid() == 0) files << "User lp\nGroup lp\nSystemGroup root\n";
        files.close();
    }


    // Starts cupsd in the foreground and waits (bounded) until its socket answers.
    bool start(std::string* why)
    {
        for (const char* program : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin"}) {
            if (access(program, X_OK) != 0) {
                *why = std::string(program) + " is not installed (packages cups-daemon, cups-client)";
                return false;
            }
        }
        const std::string conf = (m_dir / "conf/cupsd.conf").string();
        const std::string files = (m_dir / "conf/cups-files.conf").string();
        if (!m_cupsd.start("/usr/sbin/cupsd", {"-f", "-c", conf, "-s", files})) {
            *why = "cannot start cupsd";
            return false;
        }
        for (int i = 0; i < 200; ++i) { // at most 10 s
            if (canConnect(m_socket)) return true;
            if (!m_cupsd.running()) {
                *why = "cupsd ended at start: " + log();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        *why = "cupsd did not open its socket in 10 s: " + log();
        return false;
    }

    bool addQueue(const std::string& name, const std::string& uri)
    {
        return test::run("/usr/sbin/lpadmin", {"-p", name, "-v", uri, "-E"}, {{"CUPS_SERVER", m_socket}}).exitCode == 0;
    }

    const std::string& socketPath() const { return m_socket; }

    std::string log() const
    {
        std::ifstream in(m_dir / "log/error_log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    test::TempDir m_temp;
    fs::path m_dir;
    std::string m_socket;
    test::ChildProcess m_cupsd; // declared after the folder: stopped before the folder goes
};

class CupsConflictTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_cupsd = new PrivateCupsd();
        std::string why;
        if (!s_cupsd->start(&why)) s_skip = why;
    }
    static void TearDownTestSuite()
    {
        delete s_cupsd;
        s_cupsd = nullptr;
    }
    void SetUp() override
    {
        if (!s_skip.empty()) GTEST_SKIP() << "cupsd cannot run here: " << s_skip;
    }
    static PrivateCupsd* s_cupsd;
    static std::string s_skip;
};
PrivateCupsd* CupsConflictTest::s_cupsd = nullptr;
std::string CupsConflictTest::s_skip;

// COM3 resolves to /dev/ttyS2; COM4 to /dev/ttyS3.
TEST_F(CupsConflictTest, QueuesOnThePortBlockItAndTheFirstIsNamed)
{
    const std::string server = s_cupsd->socketPath();
    // No queues yet: the scheduler says "not found", which is no conflict and no failure.
    QueueList empty = listPrinterQueues(server);
    EXPECT_EQ(empty.status, QueueList::Status::Ok) << empty.error;
    EXPECT_TRUE(empty.queues.empty());
    EXPECT_EQ(findPortConflict("/dev/ttyS2", server).status, PortConflict::Status::None);

    ASSERT_TRUE(s_cupsd->addQueue("Both", "serial:/dev/ttyS2,/dev/ttyS3")) << s_cupsd->log();
    EXPECT_EQ(findPortConflict("/dev/ttyS2", server).status, PortConflict::Status::None)
        << "a queue on a list of two ports does not hold either";

    ASSERT_TRUE(s_cupsd->addQueue("Label", "serial:/dev/ttyS2")) << s_cupsd->log();
    ASSERT_TRUE(s_cupsd->addQueue("Receipt", "serial:/dev/ttyS2?baud=9600")) << s_cupsd->log();
    ASSERT_TRUE(s_cupsd->addQueue("Net", "socket://127.0.0.1:9")) << s_cupsd->log();

    const QueueList list = listPrinterQueues(server);
    ASSERT_EQ(list.status, QueueList::Status::Ok) << list.error;
    ASSERT_EQ(list.queues.size(), 4u);

    const PortConflict com3 = findPortConflict("/dev/ttyS2", server);
    EXPECT_EQ(com3.status, PortConflict::Status::Conflict);
    EXPECT_EQ(com3.printerName, "Label"); // the first of the two in the scheduler's order
    EXPECT_EQ(com3.portName, "serial:/dev/ttyS2");

    EXPECT_EQ(findPortConflict("/dev/ttyS3", server).status, PortConflict::Status::None);
}

// A listener on a socket in a temporary directory that plays a broken scheduler.
class FakeScheduler {
public:
    explicit FakeScheduler(std::string reply) : m_reply(std::move(reply))
    {
        m_path = m_dir.path() + "/cups.sock";
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", m_path.c_str());
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(m_fd, 4);
        m_thread = std::thread([this] {
            // Serves connections until told to stop; each gets the reply (or silence) once.
            while (!m_stop) {
                const int c = accept(m_fd, nullptr, nullptr);
                if (c < 0) break;
                if (!m_reply.empty()) {
                    char buf[4096];
                    (void)!read(c, buf, sizeof buf);
                    (void)!write(c, m_reply.data(), m_reply.size());
                    close(c);
                } else {
                    m_silent.push_back(c); // hold it open and say nothing
                }
            }
        });
    }
    ~FakeScheduler()
    {
        m_stop = true;
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        for (int c : m_silent) close(c);
        close(m_fd);
        unlink(m_path.c_str());
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_reply;
    test::TempDir m_dir;
    std::string m_path;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_silent;
    std::thread m_thread;
};

TEST(BrokenScheduler, GarbageOrSilenceIsAFailedListingNotAHang)
{
    const char* replies[] = {
        "garbage\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 5\r\n\r\n\x02\x00\x00",
        "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 9\r\n\r\n\x02\x00\x00\x00\x00\x00\x00\x01\x03",
        "", // accepts and never answers
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        FakeScheduler fake(reply);
        const PortConflict c = findPortConflict("/dev/ttyS2", fake.path(), 1500);
        EXPECT_EQ(c.status, PortConflict::Status::EnumFailed);
        EXPECT_TRUE(c.printerName.empty());
    }
}

} // namespace
} // namespace mst
