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
#include "private_cupsd.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mst {
namespace {

namespace fs = std::filesystem;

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
