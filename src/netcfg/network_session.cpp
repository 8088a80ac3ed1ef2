/*
 * Runs the searches and saves behind the device list over one printer broadcast socket, replaced
 * for each operation, and a separate module exchange. search() sends the printer request, blocks
 * for the module window while printer replies are held, and lists the modules; printers are then
 * added one by one through onSearchReply as the socket delivers them. Saves take a position in
 * that list. A printer save only starts here and its result log is written later by
 * finishPrinterSave, while saveModule waits for the module's answer.
 */
#include "netcfg/network_session.h"

#include <algorithm>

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
    // The old socket goes first because the new one binds the same local port.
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
    // The watch callback keeps this bare pointer, so it must be gone before the socket is
    // destroyed; the close listener set below removes it.
    CUdpSock* sock = m_udp.get();
    sock->setHoldLimit(m_printerLimit);
    m_watch.watchReadable(sock->fd(), [sock] { sock->OnReceive(); });
    sock->setCloseListener([this](int fd) { m_watch.unwatchReadable(fd); });
    // The guards before a send: a socket, something to send, somewhere to send it.
    const UiLanguage lang = processUiLanguage();
    // A failure from here on returns with the socket still open and watched, unlike a failed
    // create; the next openBroadcast or disposeSocket closes it.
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
    // Old results are cleared before anything can fail, so a failed search leaves an empty list
    // and SearchDone at 0.
    m_devices.clear(m_status);
    m_drops = {};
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
    // The send time also stands in as the last reply time, so listenForPrinters has a start for
    // its quiet period when no printer answers.
    m_searchSentMs = m_lastPrinterReplyMs = m_clock.nowMs();
    m_status.markSearchStart(m_searchSentMs);

    // Blocks for the whole module window. Handing over the printer socket has its replies held, so
    // the modules are in the list before the first printer is appended.
    r.modules = searchModules(m_settings, m_clock, m_protocol, m_stored, m_udp.get());
    m_searchRan = true;
    m_drops.modules = r.modules.dropped;
    m_devices.listModules(r.modules.modules, m_status);

    m_windowEndMs = m_clock.nowMs();
    // Replaces the mark made at the send, so time measured from it leaves out the module window:
    // sent at 1000 with the window over at 3000, the mark is 3000.
    m_status.markSearchStart(m_windowEndMs);
    m_status.set(SharedStatus::SearchDone, 1);
    return r;
}

void NetworkSession::setPrinterLimit(std::size_t limit)
{
    m_devices.setPrinterLimit(limit);
    // Read back from the list, so the socket holds as many replies as the list really takes,
    // whatever it made of `limit`.
    m_printerLimit = m_devices.printerLimit();
    if (m_udp) m_udp->setHoldLimit(m_printerLimit);
}

void NetworkSession::deliverHeld()
{
    if (m_udp) m_udp->deliverHeld();
}

void NetworkSession::onSearchReply(ByteView datagram, const Ipv4Endpoint& sender, std::optional<uint64_t> heldSinceMs)
{
    const auto record = replyRecord(datagram);
    if (!record) return;
    const auto position = m_devices.appendPrinter(*record, sender.address, m_status, sender.port);
    if (!position) {
        // Each reply that finds no place is counted, but only the first after a search starts is
        // traced, which keeps a crowded network from filling the trace.
        if (m_drops.printers++ == 0)
            trace::line("device list: " + std::to_string(m_devices.printerLimit()) +
                        " printers listed; further replies are counted, not listed");
        return;
    }
    // A held reply counts from the time it was held, not from its delivery, and the maximum keeps
    // the time from running backwards: held at 1500 with the last reply at 1800, it stays 1800.
    m_lastPrinterReplyMs = std::max(m_lastPrinterReplyMs, heldSinceMs.value_or(m_clock.nowMs()));
    if (m_listener) m_listener->onPrinterListed(*position);
}

std::optional<std::string> searchDropNotice(const SearchDrops& drops, UiLanguage language)
{
    if (drops.total() == 0) return std::nullopt;
    return texts::withNumber(texts::kMoreAnswered, language, static_cast<long>(drops.total()));
}

uint64_t listenForPrinters(NetworkSession& session, PolledWatch& watch, Clock& clock, uint32_t quietMs)
{
    const uint64_t windowEnd = session.windowEndMs();
    // The cap is fixed before listening, while the deadline below is worked out anew from the last
    // reply. Sent at 0, window end 2000 and quietMs 3000: with no reply it ends at 3000, a reply
    // at 2500 moves that to 5500, and no reply moves it past 3000 plus kPrinterListenCapMs.
    const uint64_t cap = std::max(windowEnd, session.searchSentMs() + quietMs) + kPrinterListenCapMs;
    watch.runUntil(clock, [&] {
        return std::min(cap, std::max(windowEnd, session.lastPrinterReplyMs() + quietMs));
    });
    return clock.nowMs();
}

PrinterSaveStart NetworkSession::startPrinterSave(std::size_t position, const wifi::WifiValues& values)
{
    PrinterSaveStart r;
    // The position must be that of a printer, since its index is looked up in the printer table;
    // saveModule needs a module's position in the same way.
    const DeviceListEntry& e = m_devices.entry(position);
    const wifi::WifiSettings table = m_devices.printer(e.index).record;
    // Checked before the socket is touched, so refused values leave the current socket open and
    // send nothing.
    r.check = checkPrinterSave(values);
    if (r.check) return r;

    disposeSocket();
    r.record = buildPrinterSaveRecord(table, values);
    const BroadcastFrame frame = buildSaveFrame(r.record);
    r.failure = openBroadcast(r.message, r.error);
    if (r.failure != BroadcastFailure::None) return r;
    m_udp->load(requestDatagram(frame));
    // Confirmed by the printer of the table record, whatever MAC the window showed, and only
    // from where it answered the search.
    m_udp->setExpectedMac(table.raw(wifi::field::MacAddress));
    const ListedPrinter& listed = m_devices.printer(e.index);
    m_udp->setExpectedSender(Ipv4Endpoint{listed.sender, listed.senderPort});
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
    // Set only once the send has not failed, so finishPrinterSave logs the last record that went
    // out and returns an empty log when there is none.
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
    // The edits go into a copy, and the listed module changes only after the write succeeds.
    DeviceConfig copy = applyModuleSaveValues(module.config, values);
    const UiLanguage lang = processUiLanguage();
    // checkModuleWrite tests the address again, but catching it here gives the window its own flag
    // and text instead of the message for code -300.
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
    // By now the copy holds what the module answered, not the values sent, so the list shows the
    // module's own view of its settings.
    module.config = copy;
    return r;
}

} // namespace mst::netcfg
