/*
 * Keeps the device list as a position map whose entries give a kind and an index into either the
 * printer or the module table. Text and MAC lookups go from position through that map to the
 * record. Methods that change the tables finish by copying both counts into the shared status,
 * which is never read back here.
 */
#include "netcfg/device_list.h"

#include <algorithm>
#include <cctype>

#include "netcfg/broadcast_frame.h"

namespace mst::netcfg {

namespace {
void mirror(const DeviceList& list, SharedStatus& status)
{
    status.set(SharedStatus::PrinterCount, static_cast<int32_t>(list.printerCount()));
    status.set(SharedStatus::ModuleCount, static_cast<int32_t>(list.moduleCount()));
}

std::string upperNoColons(std::string_view text)
{
    std::string s;
    // The cast to unsigned char matters because toupper is undefined for negative char values.
    for (char c : text)
        if (c != ':') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

void DeviceList::clear(SharedStatus& status)
{
    m_printers.clear();
    m_modules.clear();
    m_map.clear();
    m_printerKeyFormats.clear();
    m_moduleKeyFormats.clear();
    mirror(*this, status);
}

void DeviceList::grow(DeviceListEntry e)
{
    // Both key-format tables get an entry whatever the kind, so one list position indexes all
    // three vectors.
    m_map.push_back(e);
    m_printerKeyFormats.push_back({});
    m_moduleKeyFormats.push_back({});
}

void DeviceList::listModules(std::vector<FoundModule> modules, SharedStatus& status)
{
    m_modules = std::move(modules);
    if (m_modules.size() > kMaxModules) m_modules.resize(kMaxModules);
    // Modules come first in the list: a printer listed before them moves behind them.
    std::vector<DeviceListEntry> printers;
    // Printer entries keep their order and table index, but their positions shift and their key
    // formats start afresh. With two printers at 0 and 1, listing three modules moves them to 3
    // and 4.
    for (const auto& e : m_map)
        if (e.kind == DeviceKind::Printer) printers.push_back(e);
    m_map.clear();
    m_printerKeyFormats.clear();
    m_moduleKeyFormats.clear();
    for (std::size_t i = 0; i < m_modules.size(); ++i) grow({DeviceKind::Module, static_cast<uint32_t>(i)});
    for (const auto& e : printers) grow(e);
    mirror(*this, status);
}

std::optional<std::size_t> DeviceList::appendPrinter(const wifi::WifiSettings& record, uint32_t sender,
                                                     SharedStatus& status, uint16_t senderPort)
{
    if (m_printers.size() >= m_printerLimit) return std::nullopt;
    m_printers.push_back({record, sender, senderPort});
    grow({DeviceKind::Printer, static_cast<uint32_t>(m_printers.size() - 1)});
    mirror(*this, status);
    // This is a list position, not a printer index: after three modules the first printer has
    // index 0 but position 3.
    return m_map.size() - 1;
}

std::string DeviceList::listText(std::size_t position) const
{
    const DeviceListEntry& e = m_map.at(position);
    if (e.kind == DeviceKind::Module) return moduleMacText(m_modules.at(e.index).config.mac);
    return printerListText(m_printers.at(e.index).record);
}

std::optional<std::size_t> DeviceList::findByMac(std::string_view mac) const
{
    const std::string wanted = upperNoColons(mac);
    for (std::size_t p = 0; p < m_map.size(); ++p)
        if (upperNoColons(listText(p)) == wanted) return p;
    return std::nullopt;
}

std::string moduleMacText(const Mac& mac)
{
    return toHex(mac, ":");
}

std::optional<Mac> parseMac(std::string_view text)
{
    const std::string digits = upperNoColons(text);
    // Counted after colons are dropped: "0a:01:01:07:00:ff" becomes "0A01010700FF", 12 characters
    // for six bytes.
    if (digits.size() != 12) return std::nullopt;
    auto bytes = fromHex(digits);
    if (!bytes || bytes->size() != 6) return std::nullopt;
    Mac m{};
    std::copy(bytes->begin(), bytes->end(), m.begin());
    return m;
}

} // namespace mst::netcfg
