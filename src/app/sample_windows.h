#pragma once
// The windows `mobilesetuptool --show NAME` opens on their own, each with sample contents
// that show most of it (for screenshots and a look at each window), and the Wi-Fi window's
// own link set, which the main window's program uses too.
#include <string_view>
#include <utility>

#include "core/protocol_settings.h"
#include "link/link_factory.h"
#include "link/port_names.h"
#include "wifi/module_frames.h"
#include "netcfg/net_settings.h"
#include "qt/qt_host.h"

namespace mst::app {

// The Wi-Fi settings window's own link set (the Wi-Fi module is reached through a link of
// its own, never the main window's), the process-wide tables and what else it is given.
struct WifiWindowSetup {
    WifiWindowSetup(mst::qt::QtHost& host, const mst::ProtocolSettings& settings, mst::netcfg::NetSettings net)
        : links(host.clock(), settings.challengeMask),
          guards(mst::wifi::ModuleGuards::from(settings)),
          protocol(settings),
          network(std::move(net))
    {
    }
    mst::SystemPortLinks links;
    mst::wifi::ModuleGuards guards;
    mst::ProtocolSettings protocol;
    mst::netcfg::NetSettings network;
};

// Whether `name` is one of the windows --show opens.
bool isWindowName(std::string_view name);

// Opens the window named by `name`; false when there is no such window.
bool showWindow(mst::qt::QtHost& host, std::string_view name, const mst::ProtocolSettings& settings,
                const mst::netcfg::NetSettings& network, const mst::PortMap& map, int& exitCode);

} // namespace mst::app
