// mst options get | set: the advanced options the printer's settings block carries
// (language, auto error clear, peeler, margins, density and, for ZPL, the print direction),
// read with one "R" request. set writes only what changed, one settings packet per option in
// the window's order (E, L, P, M, T, w), then reads the block back and reports any setting
// the printer did not take.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_command.h"
#include "printer/advanced_options.h"
#include "printer/model.h"
#include "printer/settings_packet.h"
#include "printer/settings_texts.h"

namespace mst::cli {
namespace {

// The options the operator asked to change; unset ones stay as the printer holds them.
struct OptionsRequest {
    // Each field is optional so that "not given" stays apart from 0, which is a real value here:
    // --language 0 asks for English and --left-margin 0 for no margin.
    std::optional<int> language;
    std::optional<int> autoErrorClear;
    std::optional<int> peeler;
    std::optional<int> leftMargin;
    std::optional<int> tofMargin;
    std::optional<int> topMargin;
    std::optional<int> density;
    std::optional<std::string> direction; // "N" or "I"

    // Tests presence, not value, so a request of only --peeler 0 is not empty.
    bool empty() const
    {
        return !language && !autoErrorClear && !peeler && !leftMargin && !tofMargin && !topMargin && !density &&
               !direction;
    }
    // Language, auto error clear and peeler are left out on purpose: a request for only those
    // makes runSet skip the model query.
    bool touchesModelOptions() const { return leftMargin || tofMargin || topMargin || density || direction; }
};

// "N", "I", or the byte in hex ("0x58") for a direction the program does not know.
std::string directionText(uint8_t b)
{
    if (b == kDirectionNormal || b == kDirectionInverted) return std::string(1, static_cast<char>(b));
    return "0x" + toHex(Bytes{b});
}

// Both output forms are built from this object. ordered_json keeps the keys in the order they are
// assigned, so moving a line here moves it in the JSON and in the text.
nlohmann::ordered_json optionsJson(const GlobalOptions& g, const AdvancedOptionsBlock& block, EmulationKind emulation)
{
    const AdvancedOptions& v = block.values;
    nlohmann::ordered_json j;
    j["port"] = g.port;
    j["language"] = v.language;
    j["autoErrorClear"] = v.autoErrorClear;
    j["peeler"] = v.peeler;
    j["leftMargin"] = v.leftMargin;
    j["tofMargin"] = v.tofMargin;
    j["topMargin"] = v.topMargin;
    j["density"] = v.tone;
    // Outside ZPL the key stays in the output but is null, so the set of keys is the same for
    // every emulation; the text form shows it as "-".
    j["direction"] = emulation == EmulationKind::Zpl ? nlohmann::ordered_json(directionText(block.directionByte))
                                                     : nlohmann::ordered_json();
    return j;
}

void printOptionsText(const nlohmann::ordered_json& j)
{
    for (const auto& [key, value] : j.items()) {
        // Strings are taken out with get because dump would put quotes around them: direction
        // prints as N, not "N", while a number such as -5 goes through dump.
        const std::string shown = value.is_null() ? "-" : value.is_string() ? value.get<std::string>() : value.dump();
        std::printf("%s: %s\n", key.c_str(), shown.c_str());
    }
}

// Opens the printer, asks its emulation and makes sure it takes settings packets.
ExitCode openForOptions(const GlobalOptions& g, PrinterSession& session, EmulationKind& emulation)
{
    // The emulation is known only after the printer has been asked, so the refusal below can come
    // only once the port is open. A failure code from the opening is passed on unchanged.
    if (const ExitCode rc = openWithEmulation(g, session, emulation); rc != ExitCode::Ok) return rc;
    if (!settingsPacketsAllowed(emulation))
        return refuseForEmulation(g, session, "Advanced options", emulation,
                                  "the settings block is read and written on ESC/POS, CPCL and ZPL printers only");
    return ExitCode::Ok;
}

// The "R" exchange and its decoding; on failure it has been reported and the link closed.
ExitCode readOptions(const GlobalOptions& g, PrinterSession& session, EmulationKind emulation,
                     AdvancedOptionsBlock& block)
{
    const UiLanguage lang = processUiLanguage();
    const SettingsReply reply = readSettingsBlock(session.link(), session.clock(), emulation);
    // Any result other than Complete ends here as NoResponse. The link is closed before the
    // report, so callers just return the code and must not use the session again.
    if (reply.result != SettingsRead::Complete) {
        session.close();
        return reportFailure(g, ExitCode::NoResponse, kSettingsTimeout.in(lang),
                             "no complete \"R\" reply within " + std::to_string(kSettingsPolls) + " polls");
    }
    // The same bytes are decoded according to the emulation, so this must be the one the printer
    // reported. A complete reply can still fail here, which gives BadReply rather than NoResponse.
    DecodedOptions decoded = decodeAdvancedOptions(reply.block, emulation);
    if (decoded.result != OptionsDecode::Ok) {
        session.close();
        return reportFailure(g, ExitCode::BadReply, kSettingsBlockTooShort.in(lang),
                             "the settings block has " + std::to_string(reply.block.size()) + " byte(s)");
    }
    // Assigned only after both checks have passed; on a failure the caller's block keeps what it
    // had.
    block = std::move(decoded.block);
    return ExitCode::Ok;
}

ExitCode runGet(const GlobalOptions& g)
{
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openForOptions(g, session, emulation); rc != ExitCode::Ok) return rc;
    AdvancedOptionsBlock block;
    if (const ExitCode rc = readOptions(g, session, emulation, block); rc != ExitCode::Ok) return rc;
    // Everything to show is already in block, so the port is released before any output is
    // written.
    session.close();
    const auto j = optionsJson(g, block, emulation);
    if (g.json) printJson(j);
    else printOptionsText(j);
    return ExitCode::Ok;
}

// The requested options the block read back does not hold, as "name: sent V, holds W".
// `blockWritten`: a "w" write went out, after which margins and tone may be held either way.
std::vector<std::string> notTaken(const OptionsRequest& req, const AdvancedOptions& wanted,
                                  const AdvancedOptionsBlock& back, bool blockWritten)
{
    std::vector<std::string> out;
    const auto report = [&](const char* name, int want, int holds) {
        out.push_back(std::string(name) + ": sent " + std::to_string(want) + ", holds " + std::to_string(holds));
    };
    // Only options the operator asked for are compared. Another option that differs after the read
    // back is not reported here.
    const auto check = [&](const char* name, bool asked, int want, int holds) {
        if (asked && want != holds) report(name, want, holds);
    };
    // Margins and density go through heldAsSent instead of a plain comparison, since after a block
    // write an equal setting may be read back in another form. Using check here could report a
    // setting the printer did take.
    const auto checkSigned = [&](const char* name, bool asked, int want, int holds) {
        if (asked && !heldAsSent(want, holds, blockWritten)) report(name, want, holds);
    };
    const AdvancedOptions& b = back.values;
    check("language", req.language.has_value(), wanted.language, b.language);
    check("autoErrorClear", req.autoErrorClear.has_value(), wanted.autoErrorClear, b.autoErrorClear);
    check("peeler", req.peeler.has_value(), wanted.peeler, b.peeler);
    checkSigned("leftMargin", req.leftMargin.has_value(), wanted.leftMargin, b.leftMargin);
    checkSigned("tofMargin", req.tofMargin.has_value(), wanted.tofMargin, b.tofMargin);
    checkSigned("topMargin", req.topMargin.has_value(), wanted.topMargin, b.topMargin);
    checkSigned("density", req.density.has_value(), wanted.tone, b.tone);
    if (req.direction && b.direction != wanted.direction)
        out.push_back("direction: sent " + *req.direction + ", holds " + directionText(back.directionByte));
    return out;
}

ExitCode runSet(const GlobalOptions& g, const OptionsRequest& req)
{
    // Checked before the session exists, so a bare "mst options set" never touches the port.
    if (req.empty())
        return reportFailure(g, ExitCode::Usage, "mst options set: nothing to set",
                             "give at least one of --language, --auto-error-clear, --peeler, --left-margin, "
                             "--tof-margin, --top-margin, --density, --direction");
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openForOptions(g, session, emulation); rc != ExitCode::Ok) return rc;
    // Direction and language are decided with 0 in place of a model, as the model has not been
    // asked yet. Both refusals come before the first settings packet is sent.
    if (req.direction && !offeredAdvancedOptions(emulation, 0).direction)
        return refuseForEmulation(g, session, "The print direction", emulation,
                                  "the print direction is set on ZPL printers only");
    if (req.language && !offeredAdvancedOptions(emulation, 0).language)
        return refuseForEmulation(g, session, "The language", emulation,
                                  "ZPL printers have no language option");
    if (req.touchesModelOptions()) {
        // The model decides the rest (an RX-F6 has neither margins, density nor direction).
        int model = 0;
        // Only a model that answered and offers no margins stops the command. When the query gives
        // no model, the first condition is false and the set goes on. The margins flag stands for
        // density and direction here too.
        if (queryModel(session.link(), session.clock(), emulation, model) == ModelQuery::Ok &&
            !offeredAdvancedOptions(emulation, model).margins) {
            session.close();
            return reportFailure(g, ExitCode::Usage,
                                 "An RX-F6 printer has no margin, density or print direction option; nothing was sent",
                                 "leave out --left-margin, --tof-margin, --top-margin, --density and --direction");
        }
    }

    AdvancedOptionsBlock read;
    // The present values are needed before any write: they fill in the options not asked for and
    // are what the changes are worked out against.
    if (const ExitCode rc = readOptions(g, session, emulation, read); rc != ExitCode::Ok) return rc;
    // What the window's lists would hold: an index outside its list goes out as 255, as the
    // window's save sends it.
    AdvancedOptions wanted = optionsAsListed(read.values);
    // Requested values are laid over the ones read. With a left margin of 8 and a density of 0
    // held, --density 5 leaves wanted at margin 8 and density 5.
    if (req.language) wanted.language = *req.language;
    if (req.autoErrorClear) wanted.autoErrorClear = *req.autoErrorClear;
    if (req.peeler) wanted.peeler = *req.peeler;
    if (req.leftMargin) wanted.leftMargin = *req.leftMargin;
    if (req.tofMargin) wanted.tofMargin = *req.tofMargin;
    if (req.topMargin) wanted.topMargin = *req.topMargin;
    if (req.density) wanted.tone = *req.density;
    if (req.direction) wanted.direction = *req.direction == "I" ? PrintDirection::Inverted : PrintDirection::Normal;

    // Compares with the block as read, not with its listed form. The vector's order is the order
    // of sending, as the loop below does not sort it.
    const std::vector<SettingsPacket> packets = advancedOptionsChanges(read, wanted, emulation);
    nlohmann::ordered_json sent = nlohmann::ordered_json::array();
    for (const SettingsPacket& p : packets) {
        sendSettingsPacket(session.link(), p);
        // Keeps the letter of each packet as a one-character string, so the output can name what
        // went out, for example ["E","T"].
        sent.push_back(std::string(1, static_cast<char>(p.letter)));
    }

    // Read back what the printer now holds (nothing to read when nothing changed).
    AdvancedOptionsBlock back = read;
    if (!packets.empty()) {
        // A failure here comes after the writes: the command returns the read's error code
        // although the printer may already hold the new values.
        if (const ExitCode rc = readOptions(g, session, emulation, back); rc != ExitCode::Ok) return rc;
    }
    session.close();
    // Tells notTaken whether a "w" packet was among those sent, which changes how margins and
    // density are compared.
    const bool blockWritten = std::any_of(packets.begin(), packets.end(), [](const SettingsPacket& p) {
        return p.letter == SettingsLetter::WriteBlock;
    });
    if (const auto missing = notTaken(req, wanted, back, blockWritten); !missing.empty()) {
        std::string detail;
        // Joins the entries with "; " between them and none in front, so a single entry stands as
        // it is.
        for (const auto& m : missing) detail += (detail.empty() ? "" : "; ") + m;
        return reportFailure(g, ExitCode::Failed, "The printer did not take every setting", detail);
    }

    // Built from the block read back, so the output shows what the printer holds and not what was
    // requested.
    auto j = optionsJson(g, back, emulation);
    j["sent"] = sent;
    if (g.json) {
        printJson(j);
    } else {
        std::string letters;
        for (const auto& l : sent) letters += (letters.empty() ? "" : " ") + l.get<std::string>();
        // The letters get their own line first; left in the object, the array would be printed a
        // second time by printOptionsText.
        j.erase("sent");
        std::printf("sent: %s\n", letters.empty() ? "nothing (every option already held its value)" : letters.c_str());
        printOptionsText(j);
    }
    return ExitCode::Ok;
}

const RegisterCommand kRegisterOptions("options", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* cmd = app.add_subcommand("options", "read or change the printer's advanced options (settings block)");
    // Exactly one of get and set must follow, so "mst options" alone is a usage error from the
    // parser.
    cmd->require_subcommand(1);
    auto* get = cmd->add_subcommand("get", "show the advanced options as the printer holds them");
    get->callback([&g, &exitCode] { exitCode = runGet(g); });

    auto* set = cmd->add_subcommand("set", "change advanced options; only what differs is sent, then read back");
    // The parser writes into these fields after this function has returned, and the callback reads
    // them later still. The shared pointer held by the callback keeps them alive; a local struct
    // would be gone by then.
    auto req = std::make_shared<OptionsRequest>();
    const auto range = [](int lo, int hi) { return CLI::Range(lo, hi); };
    // CLI::Range includes both ends, hence the count less one: a count of 5 allows 0 to 4.
    set->add_option("--language", req->language, "0 English, 1 Korean, 2 Japanese, 3 GB2312, 4 BIG5")
        ->check(range(0, kLanguageCount - 1));
    set->add_option("--auto-error-clear", req->autoErrorClear, "0 off, 1 on")->check(range(0, kAutoErrorClearCount - 1));
    set->add_option("--peeler", req->peeler, "0 using the peeler, 1 not using it")->check(range(0, kPeelerCount - 1));
    set->add_option("--left-margin", req->leftMargin, "dots, -127..127 (8 dots = 1 mm)")->check(range(kSignedOptionMin, kSignedOptionMax));
    set->add_option("--tof-margin", req->tofMargin, "dots, -127..127")->check(range(kSignedOptionMin, kSignedOptionMax));
    set->add_option("--top-margin", req->topMargin, "dots, -127..127")->check(range(kSignedOptionMin, kSignedOptionMax));
    set->add_option("--density", req->density, "the density (tone), -127..127")->check(range(kSignedOptionMin, kSignedOptionMax));
    set->add_option("--direction", req->direction, "N normal, I inverted (ZPL printers)")
        ->check(CLI::IsMember({"N", "I"}));
    set->callback([&g, &exitCode, req] { exitCode = runSet(g, *req); });
});

} // namespace
} // namespace mst::cli
