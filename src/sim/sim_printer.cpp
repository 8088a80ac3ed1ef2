#include "sim/sim_printer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/protocol_settings.h"
#include "core/trace.h"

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

void FrameLog::write(Transport t, ByteView frame)
{
    if (!m_file) return;
    const Bytes shown = m_masks[static_cast<std::size_t>(t)].apply(frame);
    std::fprintf(m_file.get(), "{\"t\":%llu,\"transport\":\"%s\",\"hex\":\"%s\"}\n",
                 static_cast<unsigned long long>(monotonicMs() - m_startMs), std::string(transportName(t)).c_str(),
                 toHex(shown).c_str());
    std::fflush(m_file.get());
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

void FrameLog::problem(std::string_view name, std::string_view detail)
{
    if (!m_file) return;
    std::fprintf(m_file.get(), "{\"t\":%llu,\"problem\":%s,\"detail\":%s}\n",
                 static_cast<unsigned long long>(monotonicMs() - m_startMs), jsonString(name).c_str(),
                 jsonString(detail).c_str());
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
    if (m_firmware) return true;
    auto load = loadProtocolSettings();
    if (!load.settings) {
        error = load.error + " (set MST_PROTOCOL_SETTINGS to the protocol settings file)";
        return false;
    }
    if (!m_config.logPath.empty() && !m_log.open(m_config.logPath, error)) return false;
    FirmwareOptions firmware = m_config.firmware;
    // --split cuts the Wi-Fi module's answers too: they leave through the same port.
    if (firmware.wifiModule.splitBytes == 0) firmware.wifiModule.splitBytes = firmware.splitBytes;
    m_firmware = std::make_unique<PrinterFirmware>(*load.settings, firmware);
    return true;
}

void SimPrinter::stop()
{
    m_log.close();
    m_firmware.reset();
}

std::vector<Bytes> SimPrinter::receive(ByteView frame, Transport t)
{
    m_log.write(t, frame);
    if (!m_firmware) return {};
    std::vector<Bytes> replies = m_firmware->receive(frame, t);
    // What the Wi-Fi module found at fault in these bytes, by name.
    for (const ModuleProblemReport& p : m_firmware->takeWifiModuleProblems())
        m_log.problem(moduleProblemName(p.problem), p.detail);
    return replies;
}

void SimPrinter::resetStream(Transport t)
{
    m_log.resetStream(t);
    if (m_firmware) m_firmware->resetStream(t);
}

void ReplySender::send(std::vector<Bytes> chunks, bool spaced)
{
    m_spaced = spaced;
    if (m_latencyMs == 0 && !spaced && m_queue.empty()) {
        for (auto& c : chunks) writeNow(c);
        return;
    }
    for (auto& c : chunks) {
        if (m_queued + c.size() > kMaxQueued) {
            trace::line("sim: reply dropped, the peer does not read");
            continue;
        }
        m_queued += c.size();
        m_queue.push_back(std::move(c));
    }
    if (m_timer != 0 || m_queue.empty()) return; // already on its way
    if (m_latencyMs == 0) {
        writeDue();
    } else {
        m_timer = m_loop.after(m_latencyMs, [this] {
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
    if (!m_queue.empty())
        m_timer = m_loop.after(SimPrinter::kSplitGapMs, [this] {
            m_timer = 0;
            writeDue();
        });
}

void ReplySender::cancel()
{
    if (m_timer) m_loop.cancel(m_timer);
    m_timer = 0;
    m_queue.clear();
    m_queued = 0;
}

void ReplySender::writeNow(const Bytes& chunk)
{
    std::size_t at = 0;
    while (at < chunk.size()) {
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
