/*
 * Answers broadcast protocol datagrams from one stored record. handle() tells searches from saves,
 * lets a save overwrite the start of the record, and only then builds the replies, so a
 * confirmation already shows the new values. Requests in the wrong form are noted as problems and
 * get no reply. A separate function makes the starting record for a given printer number.
 */
#include "sim/network_printer.h"

#include <algorithm>

#include "core/trace.h"
#include "netcfg/broadcast_frame.h"

namespace mst::sim {

using namespace mst::netcfg;

NetworkPrinter::NetworkPrinter(wifi::WifiSettings record) : m_record(std::move(record)) {}

Bytes NetworkPrinter::framedRecord() const
{
    // Starts zeroed, so whatever the STX, the record and the trailer do not cover is sent as
    // zeros.
    Bytes f(kFrameSize, 0);
    f[0] = kFrameStx;
    const auto& r = m_record.bytes();
    std::copy(r.begin(), r.end(), f.begin() + kReplyRecordAt);
    std::copy(kFrameTrailer.begin(), kFrameTrailer.end(), f.begin() + kTrailerAt);
    return f;
}

std::vector<Bytes> NetworkPrinter::handle(ByteView d)
{
    std::vector<Bytes> out;
    const bool search = isSearchCommand(d);
    const bool save = isSaveCommand(d);
    // Replies of other printers on the same port are not requests: not ours to judge.
    if (!search && !save) {
        if (!replyFramed(d)) m_problems.push_back("a datagram of " + std::to_string(d.size()) + " bytes that is no request");
        return out;
    }
    // Guards the fixed offsets read below: past this point the datagram is known to be 512 bytes
    // long.
    if (d.size() != kRequestDatagramSize || d[0] != kFrameStx) {
        m_problems.push_back("a request of " + std::to_string(d.size()) + " bytes (512 expected, STX first)");
        return out;
    }
    if (search) {
        ++m_searches;
    } else {
        // STX takes byte 0 and the five command characters bytes 1 to 5, so CR LF belongs at 6 and
        // 7.
        if (d[6] != 0x0D || d[7] != 0x0A) {
            m_problems.push_back("a save request without CR LF after its command");
            return out;
        }
        // The record's first 504 bytes arrived; its MacAddress says which printer it is for.
        const ByteView arrived = d.subspan(kSaveRecordAt);
        const auto& mac = wifi::field::MacAddress;
        const auto& own = m_record.bytes();
        // A save that names another printer is no problem: it is dropped without a note and
        // without being counted.
        if (!std::equal(arrived.begin() + static_cast<std::ptrdiff_t>(mac.offset),
                        arrived.begin() + static_cast<std::ptrdiff_t>(mac.offset + mac.length),
                        own.begin() + static_cast<std::ptrdiff_t>(mac.offset)))
            return out;
        ++m_saves;
        m_lastSave = Bytes(arrived.begin(), arrived.end());
        // Begins as the full old record because the request carries only the first 504 bytes; the
        // fields beyond them keep their values.
        Bytes next(own.begin(), own.end());
        std::copy(arrived.begin(), arrived.end(), next.begin());
        m_record = *wifi::WifiSettings::fromBytes(next);
        // Comes after the record has changed, so the save counts and holds and only its
        // confirmation is missing.
        if (m_noSaveReply) return out;
    }
    // A silent printer still counts searches and takes saves.
    if (m_silent) return out;
    for (unsigned i = 0; i < m_repeat; ++i) out.push_back(framedRecord());
    return out;
}

wifi::WifiSettings simulatedPrinterRecord(unsigned number)
{
    wifi::WifiSettings r;
    Bytes b(r.bytes().begin(), r.bytes().end());
    b[0] = '2';
    b[1] = '1';
    r = *wifi::WifiSettings::fromBytes(b);
    // The low 24 bits of the number fill the last three bytes: 258 gives 00:1B:0A:00:01:02.
    r.setMacAddress({0x00, 0x1B, 0x0A, static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 8),
                     static_cast<uint8_t>(number)});
    r.setSsid("SimPrinter-" + std::to_string(number));
    r.setDhcp(false);
    r.setIp({10, 0, static_cast<uint8_t>(number / 250), static_cast<uint8_t>(number % 250 + 2)});
    r.setSubnet({255, 255, 0, 0});
    r.setGateway({10, 0, 0, 1});
    r.setDns({10, 0, 0, 1});
    r.setDigit(wifi::field::MODE, 1);
    r.setChannel(6);
    r.setDigit(wifi::field::ENCRYPTION, 3);
    r.setDigit(wifi::field::AUTHENTICATION, 1);
    r.setUseKey(1);
    r.setDigit(wifi::field::WPAAUTH, 2);
    r.setDigit(wifi::field::WPAENC, 1);
    r.setWpaKey("sim-printer-" + std::to_string(number) + "-passphrase");
    r.setTcpPort(9100);
    r.setDigit(wifi::field::EAPTYPE, 0);
    // No extended fields: a space at the start of LPDQUEUE.
    Bytes c(r.bytes().begin(), r.bytes().end());
    c[wifi::field::LPDQUEUE.offset] = ' ';
    return *wifi::WifiSettings::fromBytes(c);
}

} // namespace mst::sim
