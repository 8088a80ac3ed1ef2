#include "sim/printer_firmware.h"

#include <algorithm>

#include "core/trace.h"

namespace mst::sim {
namespace {

enum class Action { WakeUp, Challenge, EmulationQuery, SetEmulation, ModelQuery };

constexpr int kAny = -1; // a byte of the command that can take any value

struct Command {
    std::vector<int> pattern;
    Action action;
    bool serial; // accepted on the serial stream
    bool other;  // accepted on USB and TCP
};

// Every command the firmware understands. The challenge frame has a serial form (0x1C
// introducer, 0x00 trailer) and a USB/TCP form (ESC introducer, CR LF trailer); a frame in
// the other transport's form is not understood, as on the device.
const std::vector<Command>& commands()
{
    static const std::vector<Command> kTable = {
        {{0x00}, Action::WakeUp, true, false},
        {{0x1C, '^', '?', kAny, kAny, kAny, kAny, kAny, 0x00}, Action::Challenge, true, false},
        {{0x1B, '^', '?', kAny, kAny, kAny, kAny, kAny, 0x0D, 0x0A}, Action::Challenge, false, true},
        {{0x1C, 'E', 'C'}, Action::EmulationQuery, true, true},
        {{0x1C, 'E', 'S', kAny}, Action::SetEmulation, true, true},
        {{0x1B, 'v'}, Action::ModelQuery, true, true},
        {{0x1D, 'I', 'C'}, Action::ModelQuery, true, true},
    };
    return kTable;
}

// A reply that no program can take for an emulation code or a model name: no digit,
// no terminating zero, and a last byte outside every code.
const Bytes kGarbage = {0xA5, 0x3F, 0xEE, 0x7F, 0xC3};

} // namespace

std::string_view transportName(Transport t)
{
    switch (t) {
    case Transport::Serial: return "serial";
    case Transport::Usb: return "usb";
    case Transport::Tcp: return "tcp";
    }
    return "?";
}

namespace {
constexpr std::array<std::pair<std::string_view, PrinterCode>, 6> kNames = {{
    {"escpos", PrinterCode::EscPos},
    {"cpcl", PrinterCode::Cpcl},
    {"mpcl", PrinterCode::Mpcl},
    {"zpl", PrinterCode::Zpl},
    {"epl", PrinterCode::Epl},
    {"dpl", PrinterCode::Dpl},
}};
} // namespace

std::optional<PrinterCode> printerCodeFromName(std::string_view name)
{
    for (auto& [n, c] : kNames)
        if (n == name) return c;
    return std::nullopt;
}

std::string_view printerCodeName(PrinterCode code)
{
    for (auto& [n, c] : kNames)
        if (c == code) return n;
    return "?";
}

PrinterFirmware::PrinterFirmware(const ProtocolSettings& settings, FirmwareOptions options)
    : m_mask(settings.challengeMask),
      m_options(std::move(options)),
      m_emulation(m_options.emulation),
      m_fonts(m_options.flashBytes, m_options.flashFonts),
      m_wifi(std::make_unique<WifiModuleModel>(settings, m_options.wifiModule)),
      m_settings(m_options.settings)
{
}

std::vector<ModuleProblemReport> PrinterFirmware::takeWifiModuleProblems()
{
    std::vector<ModuleProblemReport> problems = m_wifi->problems();
    m_wifi->clearProblems();
    return problems;
}

void PrinterFirmware::resetStream(Transport t)
{
    m_pending[static_cast<std::size_t>(t)].clear();
    if (m_fontReaders[static_cast<std::size_t>(t)].reset() == FontProblem::CutOff) fontProblem(FontProblem::CutOff, t);
}

std::vector<Bytes> PrinterFirmware::receive(ByteView data, Transport t)
{
    std::vector<Bytes> replies;
    Bytes& buf = m_pending[static_cast<std::size_t>(t)];
    FontCommandReader& fontReader = m_fontReaders[static_cast<std::size_t>(t)];
    std::size_t skipped = 0;
    for (std::size_t at = 0; at < data.size();) {
        if (fontReader.inDownload() && buf.empty()) {
            // The body of a font download goes to the font store a whole read at a time.
            std::size_t used = 0;
            parseFont(data.subspan(at), t, used, replies);
            at += used;
            continue;
        }
        buf.push_back(data[at++]);
        // Consume every complete command at the front; keep a prefix that may still grow
        // into one. The buffer therefore never holds more than one command's bytes.
        while (!buf.empty()) {
            std::size_t used = 0;
            Parse p = parseOne(buf, t, used, replies);
            if (p == Parse::NeedMore) break;
            if (p == Parse::Unknown) {
                used = 1;
                ++skipped;
            }
            buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(used));
        }
    }
    if (skipped) {
        m_ignored += skipped;
        trace::line("sim firmware: ignored " + std::to_string(skipped) + " byte(s) on " +
                    std::string(transportName(t)));
    }
    return replies;
}

PrinterFirmware::Parse PrinterFirmware::parseOne(const Bytes& buf, Transport t, std::size_t& used,
                                                 std::vector<Bytes>& replies)
{
    // The Wi-Fi module, behind the serial and USB ports: in pass-through every byte is its,
    // otherwise only the ESC '[' 'M' switch; what it does not take is the printer's.
    if (t != Transport::Tcp && (m_wifi->passThrough() || buf.front() == 0x1B)) {
        switch (m_wifi->parseOne(buf, used, replies)) {
        case WifiModuleModel::Parse::Answered:
        case WifiModuleModel::Parse::Applied: return Parse::Done;
        case WifiModuleModel::Parse::NeedMore: return Parse::NeedMore;
        case WifiModuleModel::Parse::Unknown:
            if (m_wifi->passThrough()) return Parse::Unknown; // skipped one byte at a time
            break;
        }
    }

    const bool serial = t == Transport::Serial;
    bool partial = false;
    switch (parseFont(buf, t, used, replies)) {
    case Parse::Done: return Parse::Done;
    case Parse::NeedMore: partial = true; break;
    case Parse::Unknown: break;
    }
    for (const Command& c : commands()) {
        if (!(serial ? c.serial : c.other)) continue;
        const std::size_t n = std::min(buf.size(), c.pattern.size());
        bool match = true;
        for (std::size_t i = 0; i < n && match; ++i) match = c.pattern[i] == kAny || c.pattern[i] == buf[i];
        if (!match) continue;
        if (buf.size() < c.pattern.size()) {
            partial = true;
            continue;
        }
        used = c.pattern.size();
        switch (c.action) {
        case Action::WakeUp:
            break;
        case Action::Challenge:
            if (!m_options.mute) {
                Bytes answer = challengeAnswer(ByteView(buf).subspan(3, 5));
                if (t == Transport::Tcp) {
                    // Over TCP the answer travels between STX and ETX.
                    answer.insert(answer.begin(), 0x02);
                    answer.push_back(0x03);
                }
                reply(std::move(answer), replies);
            }
            break;
        case Action::EmulationQuery:
            if (!m_options.mute && !m_options.silent)
                reply(m_options.garbage ? kGarbage : Bytes{static_cast<uint8_t>('0' + static_cast<uint8_t>(m_emulation))},
                      replies);
            break;
        case Action::SetEmulation: {
            uint8_t code = buf[3];
            if (code >= '0' && code <= '5') code = static_cast<uint8_t>(code - '0');
            if (code <= 5) {
                m_emulation = static_cast<PrinterCode>(code);
                trace::line("sim firmware: emulation switched to " + std::string(printerCodeName(m_emulation)));
            } else {
                trace::line("sim firmware: emulation switch with unknown code ignored");
            }
            break;
        }
        case Action::ModelQuery:
            if (!m_options.mute && !m_options.silent) {
                if (m_options.garbage) {
                    reply(kGarbage, replies);
                } else {
                    Bytes name = bytesOf(m_options.model);
                    name.push_back(0x00);
                    reply(std::move(name), replies);
                }
            }
            break;
        }
        return Parse::Done;
    }
    // Not one of the commands above: the printer's settings.
    const Parse settings = settingsCommand(buf, t, used, replies);
    if (settings == Parse::Unknown && partial) return Parse::NeedMore;
    return settings;
}

PrinterFirmware::Parse PrinterFirmware::settingsCommand(const Bytes& buf, Transport t, std::size_t& used,
                                                        std::vector<Bytes>& replies)
{
    const EmulationKind emulation =
        emulationFromCode(static_cast<uint8_t>(m_emulation)).value_or(EmulationKind::EscPos);
    SettingsFeed feed = m_settings.feed(buf, emulation);
    switch (feed.outcome) {
    case SettingsOutcome::NotMine: return Parse::Unknown;
    case SettingsOutcome::NeedMore: return Parse::NeedMore;
    case SettingsOutcome::Answered:
        for (Bytes& r : feed.replies) answer(std::move(r), replies);
        break;
    case SettingsOutcome::Applied: break;
    case SettingsOutcome::Refused: flagProblem(t, settingsProblemName(feed.problem), feed.detail); break;
    }
    if (feed.outcome != SettingsOutcome::Refused) trace::line("sim firmware: " + feed.detail);
    used = feed.used;
    return Parse::Done;
}

void PrinterFirmware::flagProblem(Transport t, std::string_view problem, std::string_view detail)
{
    ++m_problems;
    trace::line("sim firmware: protocol problem on " + std::string(transportName(t)) + ": " + std::string(problem) +
                " (" + std::string(detail) + ")");
}

void PrinterFirmware::answer(Bytes bytes, std::vector<Bytes>& replies) const
{
    if (m_options.mute || m_options.silent) return;
    reply(m_options.garbage ? kGarbage : std::move(bytes), replies);
}

namespace {
// The font commands a printer in this emulation knows (CPCL's or ZPL's; the others know none).
EmulationKind fontEmulation(PrinterCode code)
{
    switch (code) {
    case PrinterCode::Cpcl: return EmulationKind::Cpcl;
    case PrinterCode::Zpl: return EmulationKind::Zpl;
    default: return EmulationKind::EscPos;
    }
}
} // namespace

PrinterFirmware::Parse PrinterFirmware::parseFont(ByteView buf, Transport t, std::size_t& used,
                                                  std::vector<Bytes>& replies)
{
    FontCommandReader& reader = m_fontReaders[static_cast<std::size_t>(t)];
    FontFeed feed = reader.feed(buf, fontEmulation(m_emulation), m_fonts);
    switch (feed.status) {
    case FontFeedStatus::Answered:
        used = feed.used;
        if (!m_options.mute && !m_options.silent)
            for (Bytes& r : feed.replies) reply(m_options.garbage ? kGarbage : std::move(r), replies);
        return Parse::Done;
    case FontFeedStatus::Applied: used = feed.used; return Parse::Done;
    case FontFeedStatus::NeedMore:
        if (feed.used == 0) return Parse::NeedMore;
        used = feed.used; // a download goes on: its bytes so far are taken
        return Parse::Done;
    case FontFeedStatus::Unknown: return Parse::Unknown;
    case FontFeedStatus::Problem:
        fontProblem(feed.problem, t);
        if (feed.used > 0) {
            used = feed.used;
            return Parse::Done;
        }
        // A download whose closing brace is missing left the front byte: it may begin a command.
        return parseFont(buf, t, used, replies);
    }
    return Parse::Unknown;
}

void PrinterFirmware::fontProblem(FontProblem problem, Transport t)
{
    m_fontProblems.emplace_back(fontProblemName(problem));
    flagProblem(t, fontProblemName(problem), "font frame");
}

void PrinterFirmware::reply(Bytes bytes, std::vector<Bytes>& replies) const
{
    const std::size_t n = m_options.splitBytes;
    if (n == 0 || bytes.size() <= n) {
        replies.push_back(std::move(bytes));
        return;
    }
    for (std::size_t at = 0; at < bytes.size(); at += n)
        replies.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + n)));
}

Bytes PrinterFirmware::challengeAnswer(ByteView challenge) const
{
    Bytes answer(5);
    for (std::size_t i = 0; i < 5; ++i) {
        answer[i] = static_cast<uint8_t>(challenge[i] ^ m_mask[i]);
        if (m_options.wrongChallenge) answer[i] ^= 0xFF;
    }
    return answer;
}

} // namespace mst::sim
