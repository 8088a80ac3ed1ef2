#pragma once
// A running mst-sim in a private temporary folder, reached through one transport, and
// the mst command line that talks to it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace mst::test {

enum class Via { Serial, Tcp, Usb };

inline const char* viaName(Via v)
{
    return v == Via::Serial ? "Serial" : v == Via::Tcp ? "Tcp" : "Usb";
}

inline void PrintTo(Via v, std::ostream* os) { *os << viaName(v); }

inline std::string mstPath() { return programPath("mst"); }
inline std::string simPath() { return programPath("mst-sim"); }

class SimPrinter {
public:
    SimPrinter() = default;
    SimPrinter(const SimPrinter&) = delete;
    SimPrinter& operator=(const SimPrinter&) = delete;
    // The simulator must end cleanly on SIGTERM: a crash or a sanitizer report in it fails
    // the test that used it. The whole run must have departed from no protocol, unless the
    // test said which problems it provokes (expectProblems).
    ~SimPrinter() { finish(); }

    // The problems this run is to produce, by name and in order (a test that sends a bad
    // frame on purpose); none when never called. A problem repeated in a row counts once
    // here: how many reads a stream of unknown bytes took is the kernel's choice.
    void expectProblems(std::vector<std::string> names) { m_expectedProblems = std::move(names); }

    // Stops the simulator and checks how the run went: a clean end, the problems the log
    // names exactly the expected ones, and as many as mst-sim counted at its end.
    void finish()
    {
        if (!m_proc.running()) {
            m_proc.stop();
            return;
        }
        m_proc.signal(SIGTERM);
        const RunResult end = m_proc.finish(10000);
        EXPECT_EQ(end.exitCode, 0) << "mst-sim did not end cleanly: " << end.err;
        const auto found = problemList();
        std::vector<std::string> names;
        for (const auto& [name, detail] : found)
            if (names.empty() || names.back() != name) names.push_back(name);
        std::vector<std::string> expected;
        for (const std::string& name : m_expectedProblems)
            if (expected.empty() || expected.back() != name) expected.push_back(name);
        std::string shown;
        for (const std::string& p : problems()) shown += "\n  " + p;
        EXPECT_EQ(names, expected) << "the simulator found:" << shown;
        EXPECT_NE(end.out.find("problems: " + std::to_string(found.size()) + "\n"), std::string::npos)
            << "mst-sim's count at its end differs from its log (" << found.size() << "): " << end.out;
    }

    // Starts mst-sim on `via` with the extra options; false (with a test failure) when it
    // does not report ready within 10 s.
    bool start(Via via, std::vector<std::string> options)
    {
        m_via = via;
        options.insert(options.end(), {"--log", logPath()});
        switch (via) {
        case Via::Serial: options.insert(options.end(), {"--pty-link", ptyLink()}); break;
        case Via::Tcp: options.insert(options.end(), {"--tcp", "127.0.0.1:0"}); break;
        case Via::Usb: options.insert(options.end(), {"--usb-root", usbRoot()}); break;
        }
        return startWith(options);
    }

    // Starts mst-sim with exactly these options (plus nothing); waits for every ready line
    // the options ask for.
    bool startWith(const std::vector<std::string>& options)
    {
        EXPECT_TRUE(m_proc.start(simPath(), options)) << "cannot start " << simPath();
        auto has = [&](const char* o) { return std::find(options.begin(), options.end(), o) != options.end(); };
        if (has("--pty-link") && !m_proc.waitForLine("pty: ", 10000)) return failed("pty");
        if (has("--usb-root") && !m_proc.waitForLine("usb: plugged ", 10000)) return failed("usb");
        if (has("--tcp")) {
            auto line = m_proc.waitForLine("tcp: listening ", 10000);
            if (!line) return failed("tcp");
            m_tcpPort = std::stoi(line->substr(line->rfind(':') + 1));
        }
        return true;
    }

    // The mst arguments and environment that reach this printer on `via`.
    std::vector<std::string> portArgs(Via via) const
    {
        switch (via) {
        case Via::Serial: return {"--port", "COM1", "--map", "COM1=" + ptyLink()};
        case Via::Tcp: return {"--port", "tcp:127.0.0.1:" + std::to_string(m_tcpPort)};
        case Via::Usb: return {"--port", "USB"};
        }
        return {};
    }
    std::vector<std::string> portArgs() const { return portArgs(m_via); }

    // Runs `mst <port options> <args>` in the C locale (English messages).
    RunResult mst(const std::vector<std::string>& args, Via via) const
    {
        std::vector<std::string> all = portArgs(via);
        all.insert(all.end(), args.begin(), args.end());
        return run(mstPath(), all, {{"MST_USB_ROOT", usbRoot()}, {"MST_PORT_MAP", ""}, {"LC_ALL", "C"}, {"LANG", "C"}},
                   60000);
    }
    RunResult mst(const std::vector<std::string>& args) const { return mst(args, m_via); }

    // The same with `input` on standard input and more environment (MST_TRACE=2, ...).
    RunResult mst(const std::vector<std::string>& args, const std::string& input,
                  const std::map<std::string, std::string>& moreEnv) const
    {
        std::vector<std::string> all = portArgs(m_via);
        all.insert(all.end(), args.begin(), args.end());
        std::map<std::string, std::string> env = {
            {"MST_USB_ROOT", usbRoot()}, {"MST_PORT_MAP", ""}, {"LC_ALL", "C"}, {"LANG", "C"}};
        for (const auto& [k, v] : moreEnv) env[k] = v;
        ChildProcess child;
        if (!child.start(mstPath(), all, env, input)) return {};
        return child.finish(120000);
    }

    // Every byte the printer received on `transport` ("serial", "usb", "tcp"), in order.
    std::string receivedHex(const std::string& transport) const
    {
        std::ifstream in(logPath(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The simulator may be half-way through writing its last line: only whole lines count.
        text.erase(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
        std::istringstream lines(text);
        std::string all;
        for (std::string line; std::getline(lines, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded()) {
                ADD_FAILURE() << "frame log line is not JSON: " << line;
                continue;
            }
            // Lines without a frame (the problems the simulator found) are not bytes.
            if (j.contains("hex") && j["transport"] == transport) all += j["hex"].get<std::string>();
        }
        return all;
    }

    // The protocol problems the simulator found so far, "name: detail" each.
    std::vector<std::string> problems() const
    {
        std::vector<std::string> found;
        for (const auto& [name, detail] : problemList()) found.push_back(name + ": " + detail);
        return found;
    }

    // The same as (name, detail) pairs, in the order of the log.
    std::vector<std::pair<std::string, std::string>> problemList() const
    {
        std::istringstream lines(logText());
        std::vector<std::pair<std::string, std::string>> found;
        for (std::string line; std::getline(lines, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.contains("problems")) continue;
            for (const auto& p : j["problems"]) found.emplace_back(p["name"], p.value("detail", std::string()));
        }
        return found;
    }

    std::string logText() const
    {
        std::ifstream in(logPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    ChildProcess& process() { return m_proc; }
    int tcpPort() const { return m_tcpPort; }
    std::string ptyLink() const { return m_dir.path() + "/printer"; }
    std::string usbRoot() const { return m_dir.path() + "/usb"; }
    std::string logPath() const { return m_dir.path() + "/frames.jsonl"; }
    const std::string& dir() const { return m_dir.path(); }

private:
    bool failed(const char* what)
    {
        ADD_FAILURE() << "mst-sim did not report its " << what << " side ready; it said:\n"
                      << m_proc.finish(2000).err;
        return false;
    }

    TempDir m_dir;
    ChildProcess m_proc; // declared after the folder: stopped before the folder goes
    Via m_via = Via::Tcp;
    int m_tcpPort = 0;
    std::vector<std::string> m_expectedProblems;
};

// The hex text with the five drawn bytes of every challenge frame (serial 1C 5E 3F, USB and
// TCP 1B 5E 3F) written as "??", so that a whole stream can be compared with one written by
// hand; the simulator checks the drawn bytes themselves.
inline std::string maskChallenges(std::string hex)
{
    for (const std::string intro : {"1C5E3F", "1B5E3F"})
        for (auto at = hex.find(intro); at != std::string::npos; at = hex.find(intro, at + 1))
            if (at % 2 == 0 && hex.size() >= at + 16) hex.replace(at + 6, 10, std::string(10, '?'));
    return hex;
}

// True when the hex text holds these bytes at a byte boundary (for streams too long to write
// out whole, such as a font download).
inline bool holdsBytes(const std::string& hex, const std::string& bytesHex)
{
    for (auto at = hex.find(bytesHex); at != std::string::npos; at = hex.find(bytesHex, at + 1))
        if (at % 2 == 0) return true;
    return false;
}

} // namespace mst::test
