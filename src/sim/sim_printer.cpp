/*
 * Passes what a transport read to the one shared firmware, then counts and logs the problems found
 * along with that frame. The caller hands the returned chunks to its ReplySender, which writes
 * them at once or queues them behind a single event loop timer. Until start() has succeeded,
 * receive() gives no replies.
 */
#include "sim/sim_printer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/protocol_settings.h"
#include "core/trace.h"
#include "sim/problem_tally.h"

namespace mst::sim {

bool FrameLog::open(const std::string& path, std::string& error)
{
    m_file.reset(std::fopen(path.c_str(), "w"));
    if (!m_file) {
        error = "cannot write the frame log " + path + ": " + std::strerror(errno);
        return false;
    }
    m_startMs = monotonicMs();
    return true;
}

namespace {
// A JSON string: quotes and backslashes escaped, every byte outside printable ASCII as \u00XX.
std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b > 0x7E) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}
} // namespace

void FrameLog::write(Transport t, ByteView frame, const std::vector<FrameProblem>& problems)
{
    writeLine(t, &frame, problems);
}

void FrameLog::resetStream(Transport t, const std::vector<FrameProblem>& problems)
{
    // Masking must start afresh with each peer, or what one left unfinished would carry over into
    // the next one's bytes.
    m_masks[static_cast<std::size_t>(t)].reset();
    m_moduleMasks[static_cast<std::size_t>(t)].reset();
    if (!problems.empty()) writeLine(t, nullptr, problems);
}

void FrameLog::writeLine(Transport t, const ByteView* frame, const std::vector<FrameProblem>& problems)
{
    if (!m_file) return;
    std::string line = "{\"t\":" + std::to_string(monotonicMs() - m_startMs) + ",\"transport\":\"" +
                       std::string(transportName(t)) + "\"";
    if (frame) {
        const auto i = static_cast<std::size_t>(t);
        // Both masks run over each logged frame once and in order, the module mask on what the PIN
        // mask returns, before anything becomes hex.
        line += ",\"hex\":\"" + toHex(m_moduleMasks[i].apply(m_masks[i].apply(*frame))) + "\"";
    }
    if (!problems.empty()) {
        line += ",\"problems\":[";
        for (std::size_t i = 0; i < problems.size(); ++i) {
            if (i) line += ',';
            line += "{\"name\":" + jsonString(problems[i].name);
            if (!problems[i].detail.empty()) line += ",\"detail\":" + jsonString(problems[i].detail);
            line += '}';
        }
        line += ']';
    }
    line += "}\n";
    std::fputs(line.c_str(), m_file.get());
    std::fflush(m_file.get());
}

void FrameLog::close() { m_file.reset(); }

SimPrinter& SimPrinter::instance()
{
    static SimPrinter printer;
    return printer;
}

bool SimPrinter::start(std::string& error)
{
    // m_firmware is set last, so it marks a complete start; after a failure the next call tries
    // everything again.
    if (m_firmware) return true;
    auto load = loadProtocolSettings();
    if (!load.settings) {
        error = load.error + " (set MST_PROTOCOL_SETTINGS to the protocol settings file)";
        return false;
    }
    if (!m_config.logPath.empty() && !m_log.open(m_config.logPath, error)) return false;
    // Works on a copy, so the parsed options stay as given. A split size set for the module itself
    // is kept.
    FirmwareOptions firmware = m_config.firmware;
    // --split cuts the Wi-Fi module's answers too: they leave through the same port.
    if (firmware.wifiModule.splitBytes == 0) firmware.wifiModule.splitBytes = firmware.splitBytes;
    m_firmware = std::make_unique<PrinterFirmware>(*load.settings, firmware);
    return true;
}

void SimPrinter::stop()
{
    // firmware() dereferences the pointer released here, so it must not be called again before
    // another successful start().
    m_log.close();
    m_firmware.reset();
}

std::vector<Bytes> SimPrinter::receive(ByteView frame, Transport t)
{
    if (!m_firmware) {
        m_log.write(t, frame);
        return {};
    }
    // --read-pause reads late on purpose: the serial wake-up pause cannot be seen then.
    const bool timed = m_config.readPauseMs == 0;
    std::vector<Bytes> replies =
        m_firmware->receive(frame, t, timed ? std::optional<uint64_t>(monotonicMs()) : std::nullopt);
    // The frame's line names what it did wrong, whichever machine behind the port found it.
    const std::vector<FrameProblem> problems = m_firmware->takeProblems();
    addProblems(problems.size());
    m_log.write(t, frame, problems);
    return replies;
}

void SimPrinter::resetStream(Transport t)
{
    std::vector<FrameProblem> problems;
    if (m_firmware) {
        // The firmware goes first, because ending the stream can itself raise problems, which are
        // then collected for the log.
        m_firmware->resetStream(t);
        problems = m_firmware->takeProblems();
        addProblems(problems.size());
    }
    m_log.resetStream(t, problems);
}

void ReplySender::send(std::vector<Bytes> chunks, bool spaced)
{
    m_spaced = spaced;
    // The direct path needs an empty queue; otherwise new chunks would overtake older ones still
    // waiting.
    if (m_latencyMs == 0 && !spaced && m_queue.empty()) {
        for (auto& c : chunks) writeNow(c);
        return;
    }
    for (auto& c : chunks) {
        // A chunk is queued whole or not at all. With 65000 bytes waiting, one of 600 would make
        // 65600, above 65536, and is dropped, while a following one of 500 still fits.
        if (m_queued + c.size() > kMaxQueued) {
            trace::line("sim: reply dropped, the peer does not read");
            continue;
        }
        m_queued += c.size();
        m_queue.push_back(std::move(c));
    }
    // One timer serves the whole queue. Arming a second would overwrite m_timer and put the first
    // out of reach of cancel().
    if (m_timer != 0 || m_queue.empty()) return; // already on its way
    if (m_latencyMs == 0) {
        writeDue();
    } else {
        m_timer = m_loop.after(m_latencyMs, [this] {
            // Cleared before writeDue(), which may arm the next timer and store its id here.
            m_timer = 0;
            writeDue();
        });
    }
}

void ReplySender::writeDue()
{
    // Unspaced: everything queued goes now. Spaced: one piece now, the next kSplitGapMs later.
    while (!m_queue.empty()) {
        Bytes next = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        m_queued -= next.size();
        writeNow(next);
        if (m_spaced) break;
    }
    // With a latency of 80 ms and three spaced chunks, the writes fall at about 80, 100 and 120
    // ms.
    if (!m_queue.empty())
        m_timer = m_loop.after(SimPrinter::kSplitGapMs, [this] {
            m_timer = 0;
            writeDue();
        });
}

void ReplySender::cancel()
{
    // The timer's callback holds this object's address, so it must not outlive the sender.
    if (m_timer) m_loop.cancel(m_timer);
    m_timer = 0;
    m_queue.clear();
    m_queued = 0;
}

void ReplySender::writeNow(const Bytes& chunk)
{
    std::size_t at = 0;
    while (at < chunk.size()) {
        // If 6 of 10 bytes are taken, the loop offers the other 4. An interrupted call is
        // repeated; any other failure, a full buffer included, gives up this chunk only.
        ssize_t n = ::write(m_fd, chunk.data() + at, chunk.size() - at);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        trace::line("sim: " + std::string(transportName(m_transport)) + " reply cut short: " +
                    (n < 0 ? std::strerror(errno) : "nothing written"));
        return;
    }
}

} // namespace mst::sim
