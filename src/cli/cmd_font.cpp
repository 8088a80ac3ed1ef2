// mst font list | download | send | build | delete: the printer's fonts. A TrueType file is
// turned into a font download stream (and, when asked, a .tfd file) and sent in chunks of a
// tenth of its length, at most 1024 bytes; the fonts in the printer's flash are listed with
// its memory figures and deleted one by one. Font files are read chunk by chunk, never held
// whole in memory.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "core/printable_text.h"
#include "printer/emulation.h"
#include "printer/font_check.h"
#include "printer/font_download.h"
#include "printer/font_files.h"
#include "printer/font_texts.h"
#include "printer/printer_fonts.h"

namespace mst::cli {
namespace {

using nlohmann::ordered_json;

// The options of the commands that make a stream from a TrueType file.
struct StreamOptions {
    std::string file;
    int number = 0;
    std::string memory = "flash";
    std::string tfd; // download: empty for none; build: required
};

FontTarget targetOf(const std::string& memory) { return memory == "ram" ? FontTarget::Ram : FontTarget::Flash; }
const char* memoryName(FontTarget t) { return t == FontTarget::Ram ? "ram" : "flash"; }

// A fixed message with its "%s" place filled (texts are ours; the value is never a pattern).
std::string fill(const Text& text, const std::string& value)
{
    std::string out(text.in(processUiLanguage()));
    if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

// A font file or .tfd that could not be opened, read or written: missing, unreadable and
// unwritable files are exit 7; files that are read but cannot be taken (a size outside the
// limits, a .tfd that is truncated or no font stream) exit 6.
ExitCode fileFailure(const GlobalOptions& g, FontFileStatus status, const std::string& path, const std::string& why)
{
    const std::optional<fonttext::FontMessage> m = fonttext::fontFileMessage(status);
    const std::string message = m ? fill(m->text, path) : path;
    std::string detail = why;
    ExitCode code = ExitCode::File;
    switch (status) {
    case FontFileStatus::Ok: break;
    case FontFileStatus::NotFound: detail = path + ": no such file"; break;
    case FontFileStatus::Unreadable: detail = "cannot read " + path + (why.empty() ? "" : ": " + why); break;
    case FontFileStatus::WriteFailed: break;
    case FontFileStatus::TooSmall:
    case FontFileStatus::TooLarge: {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        detail = path + (ec ? std::string() : " holds " + std::to_string(size) + " bytes;") +
                 " a font file must hold 225 to 4194272 bytes";
        code = ExitCode::BadReply;
        break;
    }
    case FontFileStatus::NotFontStream:
        detail = path + " does not hold exactly one font download stream (0x1D \"{W,\" ... \"}\")";
        code = ExitCode::BadReply;
        break;
    case FontFileStatus::Truncated:
        detail = path + " ends before the length its header gives";
        code = ExitCode::BadReply;
        break;
    }
    return reportFailure(g, code, message, detail);
}

// Opens the printer and makes sure it keeps fonts: CPCL and ZPL printers do. On failure the
// failure has been reported (and the link closed); its exit code is returned.
ExitCode openFontPrinter(const GlobalOptions& g, PrinterSession& session, EmulationKind& emulation)
{
    const UiLanguage lang = processUiLanguage();
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;
    switch (queryEmulation(session.link(), session.clock(), emulation)) {
    case EmulationQuery::Ok: break;
    case EmulationQuery::NoReply:
        session.close();
        return reportFailure(g, ExitCode::NoResponse, kNoResponseInPrinter.in(lang), "no reply to the emulation query");
    case EmulationQuery::UnknownCode:
        session.close();
        return reportFailure(g, ExitCode::BadReply, kFailedToReadEmulation.in(lang),
                             "the printer answered an unknown emulation code");
    }
    if (emulation != EmulationKind::Cpcl && emulation != EmulationKind::Zpl) {
        session.close();
        return reportFailure(g, ExitCode::Failed, fonttext::kFontsNotSupported.in(lang),
                             "the printer is in " + std::string(emulationName(emulation)) +
                                 "; mst emulation set cpcl or zpl switches a printer of that family");
    }
    return ExitCode::Ok;
}

// The figures as the emulation's reply gives them: null where it gives none.
ordered_json figure(const std::optional<int64_t>& v)
{
    return v ? ordered_json(*v) : ordered_json();
}

// The progress of a download on standard error, while it is a terminal.
class ProgressBar {
public:
    explicit ProgressBar(bool shown) : m_shown(shown) {}
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void show(int percent)
    {
        if (!m_shown || percent == m_percent) return;
        m_percent = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\rsending [%s%s] %3d %%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kWidth - filled), '-').c_str(), percent);
        std::fflush(stderr);
    }
    void finish()
    {
        if (m_shown && m_percent >= 0) std::fputc('\n', stderr);
        m_percent = -1;
    }

private:
    bool m_shown;
    int m_percent = -1;
};

struct SendOutcome {
    ExitCode code = ExitCode::Ok;
    EmulationKind emulation = EmulationKind::Cpcl;
    double seconds = 0;
    // The printer's row of the font after the download; nothing for a RAM font (never listed).
    std::optional<PrinterFontEntry> listed;
};

// SIGINT and SIGTERM during a download: the handler only notes the signal; the send loop
// stops before its next chunk, so the printer is never handed half a chunk.
volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void noteStopSignal(int signal) { g_stopSignal = signal; }

class StopSignals {
public:
    StopSignals()
    {
        g_stopSignal = 0;
        struct sigaction action{};
        action.sa_handler = noteStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~StopSignals()
    {
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction m_oldInt{};
    struct sigaction m_oldTerm{};
};

// Ends the program by `signal` with its default action, as a program that did not catch it
// would: a shell sees 128 + the signal (130 for SIGINT) and a loop around mst stops.
[[noreturn]] void endBySignal(int signal)
{
    std::fflush(nullptr);
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal); // not reached: the default action ends the process
}

// Opens the printer and sends `stream` to it; then, for a flash font, reads the printer's
// font list to see that it holds the font. SIGINT or SIGTERM stops the sending: the failure
// is reported and the program ends by that signal.
SendOutcome sendToPrinter(const GlobalOptions& g, FontStreamSource& stream, const std::string& path,
                          const SentFont& font)
{
    SendOutcome out;
    const UiLanguage lang = processUiLanguage();
    PrinterSession session(SystemClock::instance());
    if ((out.code = openFontPrinter(g, session, out.emulation)) != ExitCode::Ok) return out;
    ProgressBar bar(!g.json && ::isatty(STDERR_FILENO) == 1);
    const auto start = std::chrono::steady_clock::now();
    FontSendResult sent;
    int stopSignal = 0;
    {
        const StopSignals signals;
        sent = sendFontStream(
            session.link(), session.clock(), stream, [&bar](int percent) { bar.show(percent); },
            [] { return g_stopSignal != 0; });
        stopSignal = g_stopSignal;
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bar.finish();
    const std::string linkError = session.link().lastError();
    const std::string progress = std::to_string(sent.sentBytes) + " of " + std::to_string(stream.size()) + " bytes";
    if (stopSignal != 0) {
        session.close();
        const bool sentSome = sent.sentBytes > 0;
        reportFailure(g, ExitCode::Failed,
                      (sentSome ? fonttext::kDownloadStopped : fonttext::kDownloadStoppedBeforeSending).in(lang),
                      std::string(stopSignal == SIGINT ? "SIGINT" : "SIGTERM") + " stopped the download after " +
                          progress + (sentSome ? "; the printer holds an incomplete font" : "; nothing was sent"));
        endBySignal(stopSignal);
    }
    switch (sent.status) {
    case FontSend::Sent: break;
    case FontSend::LinkFailed:
        session.close();
        out.code = reportFailure(g, ExitCode::Failed, fonttext::kSendingError.in(lang),
                                 "the printer stopped taking the stream after " + progress +
                                     (linkError.empty() ? "" : ": " + linkError) +
                                     "; it holds an incomplete font: download it again");
        return out;
    case FontSend::SourceFailed:
    case FontSend::Empty:
    case FontSend::Stopped:
        session.close();
        out.code = reportFailure(g, ExitCode::File, fonttext::kReadFileSizeError.in(lang),
                                 path + " changed or vanished while it was sent (" + progress + " sent)");
        return out;
    }

    const FontCheckResult check = checkSentFont(session.link(), session.clock(), out.emulation, font);
    session.close();
    switch (check.status) {
    case FontCheck::Stored: out.listed = check.listed; break;
    case FontCheck::NotChecked: break;
    case FontCheck::NotStored:
        out.code = reportFailure(g, ExitCode::Failed, fill(fonttext::kFontNotStored, font.name),
                                 fontCheckDetail(check, font, UiLanguage::English));
        break;
    case FontCheck::ReadFailed: {
        const fonttext::FontMessage m = fonttext::fontReadMessage(check.read);
        const ExitCode code = check.read == FontRead::NoResponse      ? ExitCode::NoResponse
                              : check.read == FontRead::InvalidSyntax ? ExitCode::BadReply
                                                                      : ExitCode::Failed;
        out.code = reportFailure(g, code, m.text.in(lang), fontCheckDetail(check, font, UiLanguage::English));
        break;
    }
    }
    return out;
}

SentFont sentFontOf(const FontFileStream& s)
{
    return {s.fontNumber(), s.target(), s.fontName(), s.fontSize()};
}

void addStreamFields(ordered_json& j, const std::string& file, const FontFileStream& s)
{
    j["file"] = file;
    j["font"] = s.fontName();
    j["number"] = s.fontNumber();
    j["memory"] = memoryName(s.target());
    j["bytes"] = s.size();
}

ordered_json sentJson(const GlobalOptions& g, EmulationKind emulation, const std::string& file,
                      const FontFileStream& s)
{
    ordered_json j;
    j["port"] = g.port;
    j["emulation"] = std::string(emulationName(emulation));
    addStreamFields(j, file, s);
    return j;
}

ordered_json fontJson(const PrinterFontEntry& f, EmulationKind emulation)
{
    // CPCL printers number no fonts: their rows carry none.
    return {{"number", emulation == EmulationKind::Zpl ? ordered_json(f.number) : ordered_json()},
            {"name", f.name},
            {"size", f.size}};
}

void printSent(const GlobalOptions& g, ordered_json j, const SendOutcome& sent)
{
    j["seconds"] = sent.seconds;
    j["listed"] = sent.listed ? fontJson(*sent.listed, sent.emulation) : ordered_json();
    if (g.json) {
        printJson(j);
        return;
    }
    std::printf("sent font %s (number %d, %s) to the %s printer on %s: %s bytes in %.3f s\n",
                j["font"].get<std::string>().c_str(), j["number"].get<int>(), j["memory"].get<std::string>().c_str(),
                std::string(emulationName(sent.emulation)).c_str(), g.port.c_str(), j["bytes"].dump().c_str(),
                sent.seconds);
    if (sent.listed)
        std::printf("the printer lists %s with %lld bytes\n", printableText(sent.listed->name).c_str(),
                    static_cast<long long>(sent.listed->size));
}

ExitCode runDownload(const GlobalOptions& g, const StreamOptions& o)
{
    FontFileOpen font = openFontFile(o.file, o.number, targetOf(o.memory));
    if (font.status != FontFileStatus::Ok) return fileFailure(g, font.status, o.file, font.detail);
    // The .tfd is written before the printer is opened: it is a complete stream whatever the
    // printer does, and a failed write stops the command before anything is sent.
    if (!o.tfd.empty()) {
        const FontFileWrite written = writeFontStreamFile(*font.stream, o.tfd);
        if (written.status != FontFileStatus::Ok) return fileFailure(g, written.status, o.tfd, written.detail);
    }
    const SendOutcome sent = sendToPrinter(g, *font.stream, o.file, sentFontOf(*font.stream));
    if (sent.code != ExitCode::Ok) return sent.code;
    ordered_json j = sentJson(g, sent.emulation, o.file, *font.stream);
    j["tfd"] = o.tfd.empty() ? ordered_json() : ordered_json(o.tfd);
    printSent(g, std::move(j), sent);
    return ExitCode::Ok;
}

ExitCode runSend(const GlobalOptions& g, const std::string& path)
{
    FontFileOpen tfd = openTfdFile(path);
    if (tfd.status != FontFileStatus::Ok) return fileFailure(g, tfd.status, path, tfd.detail);
    const SendOutcome sent = sendToPrinter(g, *tfd.stream, path, sentFontOf(*tfd.stream));
    if (sent.code != ExitCode::Ok) return sent.code;
    printSent(g, sentJson(g, sent.emulation, path, *tfd.stream), sent);
    return ExitCode::Ok;
}

ExitCode runBuild(const GlobalOptions& g, const StreamOptions& o)
{
    FontFileOpen font = openFontFile(o.file, o.number, targetOf(o.memory));
    if (font.status != FontFileStatus::Ok) return fileFailure(g, font.status, o.file, font.detail);
    const FontFileWrite written = writeFontStreamFile(*font.stream, o.tfd);
    if (written.status != FontFileStatus::Ok) return fileFailure(g, written.status, o.tfd, written.detail);
    ordered_json j;
    addStreamFields(j, o.file, *font.stream);
    j["tfd"] = o.tfd;
    if (g.json) {
        printJson(j);
    } else {
        std::printf("wrote %s: font %s (number %d, %s), %s bytes\n", o.tfd.c_str(), font.stream->fontName().c_str(),
                    font.stream->fontNumber(), memoryName(font.stream->target()), j["bytes"].dump().c_str());
    }
    return ExitCode::Ok;
}

// Reads the printer's font list; on failure it has been reported and the link closed.
ExitCode readFonts(const GlobalOptions& g, PrinterSession& session, EmulationKind emulation, PrinterFontRead& read)
{
    read = readPrinterFonts(session.link(), session.clock(), emulation);
    if (read.status == FontRead::Ok) return ExitCode::Ok;
    const std::string linkError = session.link().lastError();
    session.close();
    const fonttext::FontMessage m = fonttext::fontReadMessage(read.status);
    const std::string message(m.text.in(processUiLanguage()));
    switch (read.status) {
    case FontRead::Ok: break;
    case FontRead::SendFailed:
        return reportFailure(g, ExitCode::Failed, message,
                             "the font request could not be written" + (linkError.empty() ? "" : ": " + linkError));
    case FontRead::NoResponse:
        return reportFailure(g, ExitCode::NoResponse, message, "no reply to the font request within 4.1 seconds");
    case FontRead::InvalidSyntax:
        return reportFailure(g, ExitCode::BadReply, message,
                             emulation == EmulationKind::Cpcl ? "the reply does not begin with \"Directory\""
                                                              : "the reply does not begin with the request's echo");
    case FontRead::NotSupported: return reportFailure(g, ExitCode::Failed, message, "");
    }
    return ExitCode::Failed;
}

ExitCode runList(const GlobalOptions& g)
{
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::Cpcl;
    if (const ExitCode rc = openFontPrinter(g, session, emulation); rc != ExitCode::Ok) return rc;
    PrinterFontRead read;
    if (const ExitCode rc = readFonts(g, session, emulation, read); rc != ExitCode::Ok) return rc;
    session.close();
    if (g.json) {
        ordered_json j;
        j["port"] = g.port;
        j["emulation"] = std::string(emulationName(emulation));
        ordered_json fonts = ordered_json::array();
        for (const PrinterFontEntry& f : read.fonts) fonts.push_back(fontJson(f, emulation));
        j["fonts"] = std::move(fonts);
        j["used"] = figure(read.memory.usedBytes);
        j["free"] = figure(read.memory.freeBytes);
        printJson(j);
        return ExitCode::Ok;
    }
    std::printf("port: %s\nemulation: %s\n", g.port.c_str(), std::string(emulationName(emulation)).c_str());
    std::printf("Font #         Name        Size(Bytes)\n");
    // A font's name is the printer's text and may hold any bytes: shown escaped.
    for (const PrinterFontEntry& f : read.fonts) std::printf("%s\n", printableText(printerFontLine(f)).c_str());
    auto line = [](const char* what, const std::optional<int64_t>& v) {
        if (v) std::printf("%s: %lld bytes\n", what, static_cast<long long>(*v));
        else std::printf("%s: not reported\n", what);
    };
    line("used", read.memory.usedBytes);
    line("free", read.memory.freeBytes);
    return ExitCode::Ok;
}

struct DeleteOptions {
    std::string name;
    std::optional<int> number;
};

ExitCode runDelete(const GlobalOptions& g, const DeleteOptions& o)
{
    const UiLanguage lang = processUiLanguage();
    if (o.name.empty() == !o.number)
        return reportFailure(g, ExitCode::Usage, "mst font delete takes a font's NAME or --number N, not both",
                             "mst font list shows the fonts the printer holds, with their numbers");
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::Cpcl;
    if (const ExitCode rc = openFontPrinter(g, session, emulation); rc != ExitCode::Ok) return rc;
    if (o.number && emulation != EmulationKind::Zpl) {
        session.close();
        return reportFailure(g, ExitCode::Usage, "--number deletes a font of a ZPL printer",
                             "a CPCL printer numbers no fonts: give the font's name");
    }
    // The font is looked up in the printer's list first: a ZPL printer deletes by number, and a
    // name the printer does not hold is an error rather than a command that does nothing.
    PrinterFontRead read;
    if (const ExitCode rc = readFonts(g, session, emulation, read); rc != ExitCode::Ok) return rc;
    std::vector<PrinterFontEntry> matches;
    std::copy_if(read.fonts.begin(), read.fonts.end(), std::back_inserter(matches), [&](const PrinterFontEntry& f) {
        return o.number ? f.number == *o.number : f.name == o.name;
    });
    const std::string named = o.number ? "number " + std::to_string(*o.number) : o.name;
    if (matches.empty()) {
        session.close();
        return reportFailure(g, ExitCode::Failed, "no font " + named + " in the printer",
                             "mst font list shows the fonts the printer holds");
    }
    if (matches.size() > 1) {
        // Deleting by a name two fonts share would delete whichever the printer finds first.
        session.close();
        std::string numbers;
        for (std::size_t i = 0; i < matches.size(); ++i)
            numbers += (i == 0 ? "" : i + 1 == matches.size() ? " and " : ", ") + std::to_string(matches[i].number);
        return reportFailure(g, ExitCode::Usage,
                             std::to_string(matches.size()) + " fonts in the printer are named " + named +
                                 ": numbers " + numbers,
                             "mst font delete --number N deletes the one of that number");
    }
    const auto entry = matches.begin();
    const FontDelete deleted = deletePrinterFont(session.link(), emulation, *entry);
    const std::string linkError = session.link().lastError();
    session.close();
    if (deleted != FontDelete::Sent) {
        const fonttext::FontMessage m = fonttext::fontDeleteMessage(deleted);
        return reportFailure(g, ExitCode::Failed, fill(m.text, entry->name),
                             deleted == FontDelete::InvalidName
                                 ? "the name begins or ends with a blank or holds a control character"
                                 : "the delete command could not be written" + (linkError.empty() ? "" : ": " + linkError));
    }
    // The figures after the delete, as the font manager window counts them.
    std::optional<int64_t> freeBytes = read.memory.freeBytes;
    std::optional<int64_t> usedBytes = read.memory.usedBytes;
    if (freeBytes) *freeBytes += entry->size;
    if (usedBytes) *usedBytes -= entry->size;
    if (g.json) {
        ordered_json j;
        j["port"] = g.port;
        j["emulation"] = std::string(emulationName(emulation));
        j["deleted"] = fontJson(*entry, emulation);
        j["used"] = figure(usedBytes);
        j["free"] = figure(freeBytes);
        printJson(j);
    } else {
        std::printf("%s: %s (%lld bytes)\n", std::string(fonttext::kDeleteSuccess.in(lang)).c_str(),
                    printableText(entry->name).c_str(), static_cast<long long>(entry->size));
    }
    return ExitCode::Ok;
}

void addStreamOptions(CLI::App* cmd, StreamOptions& o)
{
    cmd->add_option("FILE", o.file, "the TrueType font file (.ttf)")->required();
    cmd->add_option("--number", o.number, "the font number the printer stores it under, 1 to 9")
        ->required()
        ->check(CLI::Range(kMinFontNumber, kMaxFontNumber));
    cmd->add_option("--memory", o.memory, "where the printer keeps it: flash (the default) or ram")
        ->check(CLI::IsMember({"flash", "ram"}));
}

const RegisterCommand kRegisterFont("font", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* font = app.add_subcommand("font", "download, list and delete the printer's TrueType fonts (CPCL and ZPL)");
    font->require_subcommand(1);
    // The global options (--json, --port, ...) may also follow the command's own.
    font->fallthrough();

    auto* list = font->add_subcommand("list", "list the fonts in the printer's flash with its used and free memory");
    list->callback([&g, &exitCode] { exitCode = runList(g); });

    auto download = std::make_shared<StreamOptions>();
    auto* dl = font->add_subcommand("download", "send a TrueType font to the printer");
    addStreamOptions(dl, *download);
    dl->add_option("--tfd", download->tfd, "also write the stream to this .tfd file (before sending)");
    dl->callback([&g, &exitCode, download] { exitCode = runDownload(g, *download); });

    auto tfd = std::make_shared<std::string>();
    auto* send = font->add_subcommand("send", "send a .tfd font stream written earlier, after checking its header");
    send->add_option("FILE", *tfd, "the .tfd file")->required();
    send->callback([&g, &exitCode, tfd] { exitCode = runSend(g, *tfd); });

    auto build = std::make_shared<StreamOptions>();
    auto* bld = font->add_subcommand("build", "write the download stream of a TrueType font to a .tfd file");
    addStreamOptions(bld, *build);
    bld->add_option("-o,--output", build->tfd, "the .tfd file to write")->required();
    bld->callback([&g, &exitCode, build] { exitCode = runBuild(g, *build); });

    auto doomed = std::make_shared<DeleteOptions>();
    auto* del = font->add_subcommand("delete", "delete a font from the printer's flash by the name or number the list shows");
    del->add_option("NAME", doomed->name, "the font's name as mst font list shows it (quoted when it holds a blank)");
    del->add_option("--number", doomed->number, "the font's number as mst font list shows it (ZPL printers)");
    del->callback([&g, &exitCode, doomed] { exitCode = runDelete(g, *doomed); });
    for (CLI::App* sub : {list, dl, send, bld, del}) sub->fallthrough();
});

} // namespace
} // namespace mst::cli
