// The virtual printer's identity and its misbehaviours, shared by every transport that
// plays the printer (TCP, pseudo-terminal, fake USB).
#include "sim/sim_feature.h"
#include "sim/sim_printer.h"

namespace mst::sim {
namespace {

class PrinterOptionsFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        // The callbacks below capture this reference and run after addOptions has returned, so it
        // has to name the object inside the singleton; a local copy would be gone by then.
        SimPrinterConfig& c = SimPrinter::instance().config();
        // Bound straight into the shared configuration while parsing, so that the firmware
        // is complete whichever transport starts it first.
        app.add_option_function<std::string>(
               "--emulation",
               [&c](const std::string& name) { c.firmware.emulation = *printerCodeFromName(name); },
               "the printer's emulation (default escpos)")
            ->check(CLI::IsMember({"escpos", "cpcl", "mpcl", "zpl", "epl", "dpl"}))
            ->group("Printer");
        app.add_option("--model", c.firmware.model, "the model name the printer reports (default RX-A1)")
            ->group("Printer");
        app.add_flag("--model-without-zero", c.firmware.modelWithoutZero,
                     "answer the model query with the name alone, without the zero byte after it")
            ->group("Printer");
        app.add_option_function<std::string>(
               "--emulation-form",
               [&c](const std::string& form) {
                   // The check below lets through just the two names, so whatever is not "byte" is
                   // "ascii"; a third form would need a branch of its own here.
                   c.firmware.emulationForm = form == "byte" ? EmulationForm::Byte : EmulationForm::Ascii;
               },
               "answer the emulation query with the code's ASCII digit (default) or the byte 0..5")
            ->check(CLI::IsMember({"ascii", "byte"}))
            ->group("Printer");
        // The number is cast straight to TcpAnswerForm, so the list in the check and the values of
        // the enumerators have to stay in step.
        app.add_option_function<int>(
               "--tcp-answer-form", [&c](int n) { c.firmware.tcpAnswerForm = static_cast<TcpAnswerForm>(n); },
               "TCP challenge answer: 5 (the answer alone), 6 (then ETX) or 7 (between STX and ETX, default)")
            ->check(CLI::IsMember({5, 6, 7}))
            ->group("Printer");
        app.add_option_function<std::vector<std::string>>(
               "--challenge-replies",
               [&c](const std::vector<std::string>& names) {
                   // Emptied first so that the given list replaces the configured one instead of
                   // being added to it: "wrong,correct" leaves exactly two entries.
                   c.firmware.challengeReplies.clear();
                   // The optional is dereferenced without a test because CLI11 runs the check
                   // before the callback; a name added to the check must also be known to
                   // challengeReplyFromName.
                   for (const std::string& n : names) c.firmware.challengeReplies.push_back(*challengeReplyFromName(n));
               },
               "how to answer each challenge in turn, the last repeating: wrong,correct answers the first "
               "wrongly and every later one correctly")
            ->delimiter(',')
            ->check(CLI::IsMember({"wrong", "correct"}))
            ->group("Misbehaviour");
        // Fills the same list as --challenge-replies, so the two do not add up: the callback that
        // runs last replaces what the other one stored.
        app.add_flag_callback(
               "--wrong-challenge", [&c] { c.firmware.challengeReplies = {ChallengeReply::Wrong}; },
               "answer every challenge wrongly (--challenge-replies wrong)")
            ->group("Misbehaviour");
        app.add_flag("--silent", c.firmware.silent, "answer the challenge exchange, nothing else")->group("Misbehaviour");
        app.add_flag("--mute", c.firmware.mute, "answer nothing, not even the challenge")->group("Misbehaviour");
        app.add_option_function<std::size_t>(
               "--silent-after", [&c](std::size_t n) { c.firmware.silentAfterQueries = n; },
               "answer N queries (emulation, model, settings block, Bluetooth reads, font lists), then only the "
               "challenge exchange")
            ->group("Misbehaviour");
        app.add_flag("--garbage", c.firmware.garbage, "answer every query with undecodable bytes")
            ->group("Misbehaviour");
        // Kept beside the firmware settings and not among them, since closing a connection is the
        // transport's doing; the read pause, the latency and the log path sit there too.
        app.add_flag("--drop", c.dropAfterChallenge,
                     "TCP: close the connection at the first command after the challenge")
            ->group("Misbehaviour");
        // The range starts at 1 because pieces of zero bytes would never get a reply out. With 4,
        // a reply of 10 bytes goes out as 4, 4 and 2.
        app.add_option("--split", c.firmware.splitBytes, "write every reply in pieces of N bytes, 20 ms apart")
            ->check(CLI::Range(1, 4096))
            ->group("Misbehaviour");
        app.add_option("--read-pause", c.readPauseMs,
                       "serial and USB: wait MS after every read before reading again (a printer busy printing)")
            ->check(CLI::Range(0, 10000))
            ->group("Misbehaviour");
        app.add_option("--serial-latency", c.serialLatencyMs,
                       "serial: milliseconds from a command to its answer (default 80, as over a Bluetooth serial line)")
            ->check(CLI::Range(0, 5000))
            ->group("Printer");
        app.add_option("--log", c.logPath, "write every received frame to FILE as a JSON line")->group("Printer");
    }

    // Nothing to open here: parsing has already filled the configuration, and a transport starts
    // the printer itself.
    bool start(EventLoop&, std::string&) override { return true; }
    void stop() override { SimPrinter::instance().stop(); }
};

// Constructed during static initialisation, which registers the feature without other code naming
// the class.
const RegisterFeature kRegister([] { return std::make_unique<PrinterOptionsFeature>(); });

} // namespace
} // namespace mst::sim
