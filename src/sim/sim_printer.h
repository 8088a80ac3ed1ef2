#pragma once
// The one printer that mst-sim plays. Its TCP port, pseudo-terminal and fake USB device
// are three doors to the same firmware, so an emulation switched over TCP is what the
// serial side reports next. Options are filled in while the command line is parsed;
// start() loads the protocol settings and opens the frame log once, whichever transport
// starts first.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "sim/event_loop.h"
#include "sim/module_secret_mask.h"
#include "sim/pin_mask.h"
#include "sim/printer_firmware.h"

namespace mst::sim {

struct SimPrinterConfig {
    FirmwareOptions firmware;
    std::string logPath;             // --log: one JSON line per received frame
    bool dropAfterChallenge = false; // --drop: TCP connection closed at the first command after the challenge
    uint32_t readPauseMs = 0;        // --read-pause: serial and USB sides read at most once per this many ms
    // --serial-latency: time from a serial command to the first byte of its answer. A real
    // printer's answer crosses the line (and often a Bluetooth serial link) after the
    // command did; a pseudo-terminal answers within microseconds, sooner than a program
    // that discards stale input after each write could ever see it. The default leaves that
    // program a margin even on a loaded machine.
    uint32_t serialLatencyMs = 80;
};

// Every frame received, one JSON line each: {"t":ms,"transport":"tcp","hex":"1C4543"}, t
// in milliseconds since the log was opened, and "problems":[{"name":..,"detail":..}] added
// when the frame departed from the protocol (detail left out when empty). A problem found
// when a stream ended (a download cut off) has a line of its own without "hex". Flushed per
// line so that tests can read it while the simulator runs. The characters of a Bluetooth PIN,
// and the guard words and keys sent to the Wi-Fi module, are logged as '*'; a detail never
// holds a key, guard word or the mask.
class FrameLog {
public:
    FrameLog() = default;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    ~FrameLog() = default;
    bool open(const std::string& path, std::string& error);
    void write(Transport t, ByteView frame, const std::vector<FrameProblem>& problems = {});
    // The peer on `t` went away, leaving these problems (a line only when there are some).
    void resetStream(Transport t, const std::vector<FrameProblem>& problems = {});
    void close();

private:
    void writeLine(Transport t, const ByteView* frame, const std::vector<FrameProblem>& problems);
    struct Fclose {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Fclose> m_file;
    uint64_t m_startMs = 0;
    std::array<PinMask, 3> m_masks; // per transport
    std::array<ModuleSecretMask, 3> m_moduleMasks;
};

class SimPrinter {
public:
    static SimPrinter& instance();

    SimPrinterConfig& config() { return m_config; }
    // Loads the protocol settings, builds the firmware and opens the log; later calls do
    // nothing. False with `error` set when the settings or the log cannot be had.
    bool start(std::string& error);
    void stop();
    bool started() const { return m_firmware != nullptr; }

    // One read's worth of bytes from a transport: logged, then fed to the firmware.
    std::vector<Bytes> receive(ByteView frame, Transport t);
    void resetStream(Transport t);
    PrinterFirmware& firmware() { return *m_firmware; }

    // Gap between the chunks of a reply that --split cut.
    static constexpr uint32_t kSplitGapMs = 20;

private:
    SimPrinterConfig m_config;
    std::unique_ptr<PrinterFirmware> m_firmware;
    FrameLog m_log;
};

// Writes reply chunks to a non-blocking descriptor: `latencyMs` after they were made (at
// once when 0), and kSplitGapMs apart when the firmware cut the reply. A peer that does not read loses what does not fit: at most
// kMaxQueued bytes wait, and a write that would block drops the rest of its chunk, so a
// stalled peer never makes the simulator buffer without bound or block.
class ReplySender {
public:
    ReplySender(EventLoop& loop, int fd, Transport t, uint32_t latencyMs = 0)
        : m_loop(loop), m_fd(fd), m_transport(t), m_latencyMs(latencyMs)
    {
    }
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;
    ~ReplySender() { cancel(); }

    void send(std::vector<Bytes> chunks, bool spaced);
    // Forgets queued chunks (the descriptor is about to be closed).
    void cancel();

    static constexpr std::size_t kMaxQueued = 64 * 1024;

private:
    void writeNow(const Bytes& chunk);
    void writeDue();

    EventLoop& m_loop;
    int m_fd;
    Transport m_transport;
    uint32_t m_latencyMs;
    bool m_spaced = false;
    std::vector<Bytes> m_queue;
    std::size_t m_queued = 0;
    int m_timer = 0;
};

} // namespace mst::sim
