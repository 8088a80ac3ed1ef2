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

std::optional<ChallengeReply> challengeReplyFromName(std::string_view name)
{
    if (name == "correct") return ChallengeReply::Correct;
    if (name == "wrong") return ChallengeReply::Wrong;
    return std::nullopt;
}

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

std::vector<FrameProblem> PrinterFirmware::takeProblems()
{
    std::vector<FrameProblem> problems;
    problems.swap(m_newProblems);
    return problems;
}

void PrinterFirmware::collectWifiProblems(Transport t)
{
    for (const ModuleProblemReport& p : m_wifi->problems()) flagProblem(t, moduleProblemName(p.problem), p.detail);
    m_wifi->clearProblems();
}

void PrinterFirmware::resetStream(Transport t)
{
    m_pending[static_cast<std::size_t>(t)].clear();
    m_timing[static_cast<std::size_t>(t)] = {};
    if (m_fontReaders[static_cast<std::size_t>(t)].reset() == FontProblem::CutOff) fontProblem(FontProblem::CutOff, t);
}

std::vector<Bytes> PrinterFirmware::receive(ByteView data, Transport t, std::optional<uint64_t> nowMs)
{
    m_nowMs = nowMs;
    std::vector<Bytes> replies;
    StreamTiming& timing = m_timing[static_cast<std::size_t>(t)];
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
        if (buf.empty()) timing.commandStartMs = nowMs;
        buf.push_back(data[at++]);
        // Consume every complete command at the front; keep a prefix that may still grow
        // into one. The buffer therefore never holds more than one command's bytes.
        while (!buf.empty()) {
            std::size_t used = 0;
            m_wakeUpParsed = false;
            Parse p = parseOne(buf, t, used, replies);
            if (p == Parse::NeedMore) break;
            if (p == Parse::Unknown) {
                used = 1;
                ++skipped;
            }
            if (m_wakeUpParsed) {
                ++timing.zeros;
                timing.lastZeroMs = nowMs;
            } else {
                timing.zeros = 0;
            }
            buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(used));
            // What is left of the read after this command is the next command's start.
            timing.commandStartMs = nowMs;
        }
    }
    if (skipped) {
        m_ignored += skipped;
        flagProblem(t, "unknown bytes", std::to_string(skipped) + " byte(s) that begin no command");
    }
    return replies;
}

PrinterFirmware::Parse PrinterFirmware::parseOne(const Bytes& buf, Transport t, std::size_t& used,
                                                 std::vector<Bytes>& replies)
{
    // The Wi-Fi module, behind the serial and USB ports: in pass-through every byte is its,
    // otherwise only the ESC '[' 'M' switch; what it does not take is the printer's.
    if (t != Transport::Tcp && (m_wifi->passThrough() || buf.front() == 0x1B)) {
        const WifiModuleModel::Parse taken = m_wifi->parseOne(buf, used, replies);
        collectWifiProblems(t);
        switch (taken) {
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
        case Action::WakeUp: m_wakeUpParsed = true; break;
        case Action::Challenge: challenge(ByteView(buf).first(used), t, replies); break;
        case Action::EmulationQuery:
            if (answersQuery()) {
                const auto code = static_cast<uint8_t>(m_emulation);
                const uint8_t shown = m_options.emulationForm == EmulationForm::Byte ? code : static_cast<uint8_t>('0' + code);
                reply(m_options.garbage ? kGarbage : Bytes{shown}, replies);
            }
            break;
        case Action::SetEmulation: setEmulation(buf[3], t); break;
        case Action::ModelQuery:
            if (answersQuery()) {
                if (m_options.garbage) {
                    reply(kGarbage, replies);
                } else {
                    Bytes name = bytesOf(m_options.model);
                    if (!m_options.modelWithoutZero) name.push_back(0x00);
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
        if (answersQuery())
            for (Bytes& r : feed.replies) reply(m_options.garbage ? kGarbage : std::move(r), replies);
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
    m_newProblems.push_back({std::string(problem), std::string(detail)});
    trace::line("sim firmware: protocol problem on " + std::string(transportName(t)) + ": " + std::string(problem) +
                " (" + std::string(detail) + ")");
}

bool PrinterFirmware::answersQuery()
{
    if (m_options.mute || m_options.silent) return false;
    if (m_options.silentAfterQueries && m_queriesAnswered >= *m_options.silentAfterQueries) return false;
    ++m_queriesAnswered;
    return true;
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
        if (answersQuery())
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

namespace {
constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;

// A wrong answer byte: the correct one inverted, but never XOFF (a serial line with software
// flow control would swallow it, and the program would see a short answer, not a wrong one).
uint8_t wrongAnswerByte(uint8_t correct)
{
    const auto inverted = static_cast<uint8_t>(correct ^ 0xFF);
    return inverted == kXoff ? static_cast<uint8_t>(correct ^ 0xFE) : inverted;
}
} // namespace

void PrinterFirmware::challenge(ByteView frame, Transport t, std::vector<Bytes>& replies)
{
    const ByteView drawn = frame.subspan(3, 5);
    // Only the position is named: the log line holds the frame itself.
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i] < 2 || drawn[i] > 100) {
            flagProblem(t, "challenge byte out of range", "byte " + std::to_string(i + 1) + " of 5 is outside 2..100");
            break;
        }
    }
    if (t == Transport::Serial) {
        const StreamTiming& timing = m_timing[static_cast<std::size_t>(Transport::Serial)];
        if (timing.zeros < 2) {
            flagProblem(t, "challenge without wake-up",
                        std::to_string(timing.zeros) + " of the 2 wake-up bytes came before it");
        } else if (timing.lastZeroMs && timing.commandStartMs &&
                   *timing.commandStartMs - *timing.lastZeroMs < kMinWakeUpPauseMs) {
            flagProblem(t, "challenge without wake-up pause",
                        std::to_string(*timing.commandStartMs - *timing.lastZeroMs) +
                            " ms after the wake-up, 350 ms expected");
        }
    }
    const std::vector<ChallengeReply>& plan = m_options.challengeReplies;
    const ChallengeReply how = plan.empty() ? ChallengeReply::Correct : plan[std::min(m_challenges, plan.size() - 1)];
    ++m_challenges;

    Bytes answer(5);
    for (std::size_t i = 0; i < 5; ++i) answer[i] = static_cast<uint8_t>(drawn[i] ^ m_mask[i]);
    if (t == Transport::Serial && std::find(answer.begin(), answer.end(), kXoff) != answer.end()) {
        // The program draws again where the answer would hold XOFF; a printer must not send
        // one, so the answer is withheld.
        flagProblem(t, "challenge answer would hold XOFF", "a challenge byte the drawing rule excludes");
        return;
    }
    if (m_options.mute) return;
    if (how == ChallengeReply::Wrong)
        for (uint8_t& b : answer) b = wrongAnswerByte(b);
    if (t == Transport::Tcp) {
        switch (m_options.tcpAnswerForm) {
        case TcpAnswerForm::Bare: break;
        case TcpAnswerForm::Trailed: answer.push_back(kEtx); break;
        case TcpAnswerForm::Framed:
            answer.insert(answer.begin(), kStx);
            answer.push_back(kEtx);
            break;
        }
    }
    reply(std::move(answer), replies);
}

void PrinterFirmware::setEmulation(uint8_t code, Transport t)
{
    // The switch carries the code as a byte; the ASCII digit is a reply form only.
    if (code >= '0' && code <= '5') {
        flagProblem(t, "emulation code in the wrong form", "the digit '" + std::string(1, static_cast<char>(code)) +
                                                              "' where the byte " + std::to_string(code - '0') +
                                                              " belongs");
        return;
    }
    if (code > 5) {
        flagProblem(t, "unknown emulation code", "code " + std::to_string(code));
        return;
    }
    m_emulation = static_cast<PrinterCode>(code);
    trace::line("sim firmware: emulation switched to " + std::string(printerCodeName(m_emulation)));
}

} // namespace mst::sim
