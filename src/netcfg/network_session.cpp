#include "netcfg/network_session.h"

#include "core/trace.h"
#include "netcfg/broadcast_frame.h"
#include "netcfg/config_checks.h"
#include "netcfg/net_texts.h"

namespace mst::netcfg {

NetworkSession::NetworkSession(Clock& clock, SharedStatus& status, ReadableWatch& watch,
                               const ProtocolSettings& protocol, NetSettings settings)
    : m_clock(clock), m_status(status), m_watch(watch), m_protocol(protocol), m_settings(std::move(settings))
{
}

NetworkSession::~NetworkSession()
{
    disposeSocket();
}

void NetworkSession::disposeSocket()
{
    m_udp.reset(); // its close listener stops the watch first
}

BroadcastFailure NetworkSession::openBroadcast(std::string& message, int& error)
{
    disposeSocket();
    m_udp = std::make_unique<CUdpSock>(*this, m_status);
    UdpSocketOptions o;
    o.local = {m_settings.bindAddress, m_settings.printerBindPort.value_or(m_settings.printerPort)};
    o.interfaceName = m_settings.allInterfaces() ? std::string() : m_settings.interfaceName;
    const UdpCreateResult created = m_udp->create(o);
    if (!created.ok()) {
        message = created.message;
        error = created.error;
        m_udp.reset();
        return BroadcastFailure::CreateSocket;
    }
    CUdpSock* sock = m_udp.get();
    m_watch.watchReadable(sock->fd(), [sock] { sock->OnReceive(); });
    sock->setCloseListener([this](int fd) { m_watch.unwatchReadable(fd); });
    // The guards before a send: a socket, something to send, somewhere to send it.
    const UiLanguage lang = processUiLanguage();
    if (m_settings.broadcastAddress.empty()) {
        message = texts::kTypeRemoteAddress.in(lang);
        return BroadcastFailure::NoRemote;
    }
    const auto to = printerDestination(m_settings);
    if (!to) {
        message = texts::kBadRemoteAddress.in(lang);
        return BroadcastFailure::NoRemote;
    }
    sock->setDestination(*to);
    return BroadcastFailure::None;
}

SearchResult NetworkSession::search()
{
    SearchResult r;
    m_devices.clear(m_status);
    m_status.set(SharedStatus::SearchDone, 0);

    r.failure = openBroadcast(r.message, r.error);
    if (r.failure != BroadcastFailure::None) return r;
    const BroadcastFrame frame = buildSearchFrame();
    m_udp->load(requestDatagram(frame));
    m_udp->setPurpose(UdpPurpose::Search);
    const SendResult sent = m_udp->SendBuffered();
    if (sent.status == BufferedSend::Failed) {
        r.failure = BroadcastFailure::Send;
        r.message = sent.message;
        r.error = sent.error;
        m_udp.reset();
        return r;
    }
    m_status.markSearchStart(m_clock.nowMs());

    r.modules = searchModules(m_settings, m_clock, m_protocol, m_stored, m_udp.get());
    m_searchRan = true;
    m_devices.listModules(r.modules.modules, m_status);

    m_status.markSearchStart(m_clock.nowMs());
    m_status.set(SharedStatus::SearchDone, 1);
    return r;
}

void NetworkSession::deliverHeld()
{
    if (m_udp) m_udp->deliverHeld();
}

void NetworkSession::onSearchReply(ByteView datagram, uint32_t sender)
{
    const auto record = replyRecord(datagram);
    if (!record) return;
    const auto position = m_devices.appendPrinter(*record, sender, m_status);
    if (!position) {
        trace::line("device list: " + std::to_string(DeviceList::kMaxPrinters) + " printers listed; a further reply is ignored");
        return;
    }
    if (m_listener) m_listener->onPrinterListed(*position);
}

PrinterSaveStart NetworkSession::startPrinterSave(std::size_t position, const wifi::WifiValues& values)
{
    PrinterSaveStart r;
    const DeviceListEntry& e = m_devices.entry(position);
    const wifi::WifiSettings table = m_devices.printer(e.index).record;
    r.check = checkPrinterSave(values);
    if (r.check) return r;

    disposeSocket();
    r.record = buildPrinterSaveRecord(table, values);
    const BroadcastFrame frame = buildSaveFrame(r.record);
    r.failure = openBroadcast(r.message, r.error);
    if (r.failure != BroadcastFailure::None) return r;
    m_udp->load(requestDatagram(frame));
    // Confirmed by the printer of the table record, whatever MAC the window showed.
    m_udp->setExpectedMac(table.raw(wifi::field::MacAddress));
    m_udp->setPurpose(UdpPurpose::Save);
    const SendResult sent = m_udp->SendBuffered();
    if (sent.status == BufferedSend::Failed) {
        r.failure = BroadcastFailure::Send;
        r.message = sent.message;
        r.error = sent.error;
        m_udp.reset();
        return r;
    }
    m_status.set(SharedStatus::SaveResult, 0);
    m_lastSaved = r.record;
    return r;
}

ResultLog NetworkSession::finishPrinterSave()
{
    if (!m_lastSaved) return {};
    return writeResultLog(m_resultLogPath, *m_lastSaved);
}

ModuleSaveResult NetworkSession::saveModule(std::size_t position, const wifi::WifiValues& values)
{
    ModuleSaveResult r;
    const DeviceListEntry& e = m_devices.entry(position);
    FoundModule& module = m_devices.module(e.index);
    DeviceConfig copy = applyModuleSaveValues(module.config, values);
    const UiLanguage lang = processUiLanguage();
    if (!CheckAddress(copy)) {
        r.wrongAddress = true;
        r.message = texts::kWrongLocalIp.in(lang);
        return r;
    }
    traceModuleSave(copy);
    r.write = writeModule(m_settings, m_clock, m_protocol, m_stored, copy);
    if (!r.write.ok()) {
        r.message = moduleWriteMessage(r.write.number(), lang);
        return r;
    }
    module.config = copy;
    return r;
}

} // namespace mst::netcfg
