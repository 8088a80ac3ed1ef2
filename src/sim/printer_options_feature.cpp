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
        app.add_flag("--wrong-challenge", c.firmware.wrongChallenge, "answer the challenge exchange wrongly")
            ->group("Misbehaviour");
        app.add_flag("--silent", c.firmware.silent, "answer the challenge exchange, nothing else")->group("Misbehaviour");
        app.add_flag("--mute", c.firmware.mute, "answer nothing, not even the challenge")->group("Misbehaviour");
        app.add_flag("--garbage", c.firmware.garbage, "answer every query with undecodable bytes")
            ->group("Misbehaviour");
        app.add_flag("--drop", c.dropAfterChallenge,
                     "TCP: close the connection at the first command after the challenge")
            ->group("Misbehaviour");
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

    bool start(EventLoop&, std::string&) override { return true; }
    void stop() override { SimPrinter::instance().stop(); }
};

const RegisterFeature kRegister([] { return std::make_unique<PrinterOptionsFeature>(); });

} // namespace
} // namespace mst::sim
