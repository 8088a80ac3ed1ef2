#pragma once
// A private CUPS scheduler for the tests: its own configuration, state and socket in a
// temporary directory, with serial and socket backends of its own so that such queues can be
// made on a machine without the real backends.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace mst {

inline bool canConnect(const std::string& path)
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
            std::filesystem::create_directories(m_dir / d);
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec);
        if (std::filesystem::exists("/usr/lib/cups/daemon")) std::filesystem::create_directory_symlink("/usr/lib/cups/daemon", m_dir / "serverbin/daemon");
        for (const char* scheme : {"serial", "socket"}) {
            const std::filesystem::path backend = m_dir / "serverbin/backend" / scheme;
            std::ofstream(backend) << "#!/bin/sh\nexit 0\n";
            std::filesystem::permissions(backend, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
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
    std::filesystem::path m_dir;
    std::string m_socket;
    test::ChildProcess m_cupsd; // declared after the folder: stopped before the folder goes
};

} // namespace mst
