// mst netcfg decode: a received configuration-protocol datagram as JSON, for debugging
// modules. Fields that carry keys, passphrases or passwords are shown by length only.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/input_file.h"
#include "cli/json_output.h"
#include "cli/netcfg_json.h"
#include "core/bytes.h"
#include "core/protocol_settings.h"
#include "wifi/config_element.h"
#include "netcfg/config_exchange.h"
#include "netcfg/device_config.h"

namespace mst::cli {
namespace {

using nlohmann::json;

std::string macText(const netcfg::Mac& m) { return toHex(m, ":"); }

// Elements whose data are secrets: the module password (and its companion block), the
// WEP keys, the WPA passphrase and PSK, and wifiExtra (which holds a protocol default).
bool secretElement(const netcfg::ElementView& e)
{
    constexpr uint8_t kFirstKey = 2; // Wi-Fi index 2, 3: WEP keys; 4 passphrase; 5 PSK; 6 wifiExtra
    constexpr uint8_t kLastKey = 6;
    return e.is(netcfg::ElementType::Password) ||
           (e.is(netcfg::ElementType::Wifi) && e.index >= kFirstKey && e.index <= kLastKey);
}

ExitCode runDecode(const std::string& path, const GlobalOptions& g)
{
    // One byte more than a datagram may have tells a longer file without reading all of it
    // (a device or an endless pipe given as FILE must not make us read forever).
    std::string problem;
    const std::optional<std::string> read = readBoundedInput(path, netcfg::kMaxDatagram, &problem);
    if (!read)
        return reportFailure(g, ExitCode::File, "mst netcfg decode: cannot read " + path + ": " + problem,
                             "FILE must be a readable file, or '-' for standard input");
    const Bytes data = bytesOf(*read);
    auto loaded = loadProtocolSettings();
    if (!loaded.settings)
        return reportFailure(g, ExitCode::Settings, "mst netcfg decode: " + loaded.error,
                             "the body is enciphered with a key from the protocol settings");
    if (data.size() < netcfg::kHeaderSize || data.size() > netcfg::kMaxDatagram) {
        const std::string has = data.size() > netcfg::kMaxDatagram ? "more" : std::to_string(data.size());
        return reportFailure(g, ExitCode::BadReply,
                             "mst netcfg decode: a datagram has 32 to " + std::to_string(netcfg::kMaxDatagram) +
                                 " bytes, this file has " + has,
                             "a configuration-protocol datagram is a 32-byte header and its body");
    }
    netcfg::ConfigHeader h;
    std::copy_n(data.begin(), netcfg::kHeaderSize, h.bytes.begin());
    if (!h.magicOk())
        return reportFailure(g, ExitCode::BadReply,
                             "mst netcfg decode: not a configuration-protocol datagram (wrong magic)",
                             "the first four bytes are not the protocol's magic");
    json out;
    out["header"] = {{"reply", h.isReply()},         {"flags", h.flags()},
                     {"doNotStore", h.doNotStore()}, {"command", h.command()},
                     {"status", h.status()},         {"crc", h.crc()},
                     {"mac", macText(h.mac())},      {"model", h.modelByte()},
                     {"version", std::to_string(h.version(1)) + "." + std::to_string(h.version(2)) + "." +
                                     std::to_string(h.version(3))}};
    Bytes stream = netcfg::openBody(data, *loaded.settings);
    json elements = json::array();
    netcfg::ElementWalker walker(stream);
    netcfg::ElementView e;
    const char* failure = nullptr;
    for (bool more = true; more;) {
        switch (walker.next(e)) {
        case netcfg::ElementWalker::Step::End: more = false; break;
        case netcfg::ElementWalker::Step::Truncated: failure = "an element runs past the end of the body"; more = false; break;
        case netcfg::ElementWalker::Step::BadLength: failure = "an element has an impossible length"; more = false; break;
        case netcfg::ElementWalker::Step::BadCrc: failure = "an element's CRC is wrong (or the body is not enciphered with this key)"; more = false; break;
        case netcfg::ElementWalker::Step::Element:
            elements.push_back({{"type", e.type},
                                {"index", e.index},
                                {"length", e.length},
                                {"data", secretElement(e) ? maskedLength(e.body.size()) : toHex(e.body)}});
            break;
        }
    }
    out["elements"] = elements;
    if (failure) {
        // Text mode shows what could be read before the failure; --json gives the error alone.
        if (!g.json) printJson(out, 2);
        return reportFailure(g, ExitCode::BadReply, std::string("mst netcfg decode: ") + failure,
                             "after " + std::to_string(elements.size()) + " readable element(s)");
    }
    netcfg::DeviceConfig c;
    netcfg::DecodeElements(stream, c);
    out["config"] = moduleConfigJson(c);
    printJson(out, 2);
    return ExitCode::Ok;
}

const RegisterCommand kRegisterNetcfg("netcfg", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* netcfg = app.add_subcommand("netcfg", "network-module configuration protocol tools");
    netcfg->require_subcommand(1);
    auto path = std::make_shared<std::string>();
    auto* decode = netcfg->add_subcommand("decode", "print a received datagram's header and elements as JSON "
                                                    "(secret fields shown by length only)");
    decode->add_option("FILE", *path, "the datagram as received, or '-' for standard input")->required();
    decode->callback([path, &g, &exitCode] { exitCode = runDecode(*path, g); });
});

} // namespace
} // namespace mst::cli
