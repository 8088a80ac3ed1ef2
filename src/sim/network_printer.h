#pragma once
// A printer of the broadcast protocol as the simulator plays it: it answers a search request
// with its WifiSettings record in a 1024-byte frame, and a save request whose record names its
// MAC by taking the record's bytes that arrived (the first 504; the request is 512 bytes) and
// answering with its record, which names its MAC at bytes 3-14. Datagram in, datagrams out:
// the socket side is network_devices.h, and tests drive this class directly.
//
// As strict as the device: a request that is not 512 bytes, STX and "11111" or "00000" (a save
// with CR LF after the command) is answered with nothing and noted in problems().
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "wifi/wifi_settings.h"

namespace mst::sim {

class NetworkPrinter {
public:
    explicit NetworkPrinter(wifi::WifiSettings record);

    // Replies to one datagram (none, one, or the same one again when repeating).
    std::vector<Bytes> handle(ByteView datagram);

    const wifi::WifiSettings& record() const { return m_record; }
    // Each reply sent this many times (a printer whose answer arrives twice).
    void setRepeat(unsigned times) { m_repeat = times == 0 ? 1 : times; }
    // Answers nothing at all.
    void setSilent(bool on) { m_silent = on; }
    // Saves are taken but not confirmed.
    void setNoSaveReply(bool on) { m_noSaveReply = on; }

    const std::vector<std::string>& problems() const { return m_problems; }
    unsigned searches() const { return m_searches; }
    unsigned saves() const { return m_saves; }
    // The record bytes of the last save request that named this printer, as they arrived.
    const std::optional<Bytes>& lastSave() const { return m_lastSave; }

private:
    Bytes framedRecord() const;

    wifi::WifiSettings m_record;
    unsigned m_repeat = 1;
    bool m_silent = false;
    bool m_noSaveReply = false;
    std::vector<std::string> m_problems;
    unsigned m_searches = 0, m_saves = 0;
    std::optional<Bytes> m_lastSave;
};

// The record of simulated printer `number` (1, 2, ...): MAC 00:1B:0A:xx:xx:xx from the number,
// version "21", SSID "SimPrinter-N", infrastructure on channel 6, WPA2-PSK with AES, address
// 10.0.<n/250>.<n%250 + 2>/16, TCP port 9100, no extended fields.
wifi::WifiSettings simulatedPrinterRecord(unsigned number);

} // namespace mst::sim
