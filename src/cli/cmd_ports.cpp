// mst ports: which names reach a printer on this machine. Serial ttys with their driver, the
// USB adapter behind them and the COM name mapped to each; USB printers with their ids and
// whether this program talks to them; the printer queues and the device each prints to.
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "link/device_tree.h"
#include "link/port_names.h"
#include "platform/printer_queues.h"

namespace mst::cli {
namespace {

nlohmann::ordered_json orNull(const std::optional<std::string>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

// A text from outside (a queue's name or URI, a mapped path) made safe for a terminal.
std::string printable(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

// Rows of text in columns as wide as their widest cell, two blanks apart.
void printTable(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    for (const auto& row : rows) {
        std::string line = " ";
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += ' ' + row[i];
            if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 1, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
}

ExitCode runPorts(const GlobalOptions& g)
{
    const PortMapResult maps = buildPortMapFromEnvironment(g.maps);
    if (!maps.error.empty())
        return reportFailure(g, ExitCode::Usage, maps.error, "--map and MST_PORT_MAP take COMn=/path/to/tty");
    const DeviceRoots roots = DeviceRoots::fromEnvironment();
    const std::vector<SerialDevice> serial = listSerialDevices(roots, maps.map);
    const std::vector<UsbPrinter> usb = listUsbPrinters(roots);
    // No scheduler means no queues; a scheduler whose answer is unusable is said on standard
    // error, and the devices are listed all the same.
    const QueueList queues = listPrinterQueues();
    if (queues.status == QueueList::Status::Failed)
        std::fprintf(stderr, "the printer queues could not be listed: %s\n", queues.error.c_str());

    if (g.json) {
        nlohmann::ordered_json j;
        j["serial"] = nlohmann::ordered_json::array();
        for (const SerialDevice& d : serial) {
            nlohmann::ordered_json e;
            e["path"] = d.path;
            e["com"] = orNull(d.com);
            e["driver"] = orNull(d.driver);
            if (d.usb) {
                e["usb"] = {{"vid", d.usb->vendor}, {"pid", d.usb->product}, {"product", orNull(d.usb->name)}};
            } else {
                e["usb"] = nullptr;
            }
            j["serial"].push_back(std::move(e));
        }
        j["usb"] = nlohmann::ordered_json::array();
        for (const UsbPrinter& p : usb)
            j["usb"].push_back({{"path", p.path}, {"vid", p.vendor}, {"pid", p.product}, {"accepted", p.accepted}});
        j["queues"] = nlohmann::ordered_json::array();
        for (const PrinterQueue& q : queues.queues) j["queues"].push_back({{"name", q.name}, {"device", q.deviceUri}});
        printJson(j);
        return ExitCode::Ok;
    }

    std::printf("Serial ports\n");
    std::vector<std::vector<std::string>> rows;
    for (const SerialDevice& d : serial) {
        std::vector<std::string> row{d.com.value_or("-"), printable(d.path), d.driver.value_or("-")};
        if (d.usb) {
            row.push_back("USB " + d.usb->vendor + ":" + d.usb->product);
            if (d.usb->name) row.back() += " " + *d.usb->name;
        }
        rows.push_back(std::move(row));
    }
    if (rows.empty()) rows.push_back({"(none)"});
    printTable(rows);

    std::printf("USB printers\n");
    rows.clear();
    for (const UsbPrinter& p : usb)
        rows.push_back({p.path, p.vendor + ":" + p.product,
                        p.accepted ? "accepted" : std::string("not accepted (the program takes ") + kAcceptedUsbIdsText + ")"});
    if (rows.empty()) rows.push_back({"(none)"});
    printTable(rows);

    std::printf("Printer queues\n");
    rows.clear();
    for (const PrinterQueue& q : queues.queues) rows.push_back({printable(q.name), printable(q.deviceUri)});
    if (rows.empty()) rows.push_back({"(none)"});
    printTable(rows);
    return ExitCode::Ok;
}

const RegisterCommand kRegisterPorts("ports", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* cmd = app.add_subcommand("ports", "list the serial ports, USB printers and printer queues of this machine");
    // The global options (--json, --map) may also follow the command: `mst ports --json`.
    cmd->fallthrough();
    cmd->callback([&g, &exitCode] { exitCode = runPorts(g); });
});

} // namespace
} // namespace mst::cli
