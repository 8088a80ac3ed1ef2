/*
 * Builds the JSON objects for a module's configuration and a printer's Wi-Fi record. Secret fields
 * pass through maskedLength, which receives only a size, so their content does not reach the
 * result. Values the printer record lacks become null. The objects are plain nlohmann::json, which
 * sorts its keys, so the order written here is not the order printed.
 */
#include "cli/netcfg_json.h"

#include "netcfg/net_settings.h"

namespace mst::cli {

using nlohmann::json;

std::string maskedLength(std::size_t n)
{
    return "(" + std::to_string(n) + " bytes)";
}

// A field with no zero byte is taken in full. Bytes are copied as they stand, without a check of
// their encoding.
std::string zeroFilledText(ByteView field)
{
    std::string s;
    for (uint8_t x : field) {
        if (x == 0) break;
        s += static_cast<char>(x);
    }
    return s;
}

json moduleConfigJson(const netcfg::DeviceConfig& c)
{
    json ports = json::array();
    // Absent ports are skipped, so a place in the array is not a port number; "port" carries the
    // index. With only port 1 present, the array has one entry with "port" 1.
    for (std::size_t i = 0; i < c.ports.size(); ++i)
        if (c.ports[i].present)
            ports.push_back({{"port", i}, {"localPort", c.ports[i].localPort()}, {"mode", c.ports[i].portMode()}});
    return {{"productCode", c.productCode},
            {"productCodeExt", c.productCodeExt},
            {"localIp", netcfg::ipv4Text(c.localIp)},
            {"subnetMask", netcfg::ipv4Text(c.subnetMask)},
            {"gateway", netcfg::ipv4Text(c.gateway)},
            {"dnsServer", netcfg::ipv4Text(c.dnsServer)},
            {"options", c.options},
            {"ports", ports},
            {"hasIo", c.hasIo},
            {"hasWifi", c.hasWifi},
            {"wifiFlags", c.wifiFlags},
            {"ssid", zeroFilledText(c.ssid)},
            {"wpaPassphrase", maskedLength(zeroFilledText(c.wpaPassphrase).size())},
            {"password", maskedLength(c.password.size())}};
}

json printerRecordJson(const wifi::WifiSettings& r)
{
    namespace f = wifi::field;
    auto address = [](const std::optional<wifi::Ipv4>& a) -> json {
        if (!a) return nullptr;
        return std::to_string((*a)[0]) + "." + std::to_string((*a)[1]) + "." + std::to_string((*a)[2]) + "." +
               std::to_string((*a)[3]);
    };
    // A negative number means there is no value and becomes null, while 0 is a value and is kept.
    auto digit = [](int d) -> json { return d < 0 ? json(nullptr) : json(d); };
    // key() counts from 1, so the first entry is key 1. All four are listed, an empty one as "(0
    // bytes)".
    json keys = json::array();
    for (int k = 1; k <= 4; ++k) keys.push_back(maskedLength(r.key(k).size()));
    const auto channel = r.channel();
    const auto port = r.tcpPort();
    return {{"version", r.raw(f::Version)},
            {"macAddress", r.raw(f::MacAddress)},
            {"ssid", r.ssid()},
            {"dhcp", r.dhcp()},
            {"ip", address(r.ip())},
            {"subnet", address(r.subnet())},
            {"gateway", address(r.gateway())},
            {"dns", address(r.dns())},
            {"mode", digit(r.mode())},
            {"channel", channel ? json(*channel) : json(nullptr)},
            {"encryption", digit(r.encryption())},
            {"authentication", digit(r.authentication())},
            {"useKey", r.useKey()},
            {"keys", keys},
            {"wpaAuth", digit(r.wpaAuth())},
            {"wpaEnc", digit(r.wpaEnc())},
            {"wpaKey", maskedLength(r.wpaKey().size())},
            {"tcpPort", port ? json(*port) : json(nullptr)},
            {"eapType", digit(r.eapType())},
            {"eapPassword", maskedLength(r.eapPassword().size())}};
}

} // namespace mst::cli
