#pragma once
// A printer link for the font tests: it records every write and the capacity of every read,
// can refuse writes from a given one on, and answers either by read number (for timing) or
// by command (a reply becomes readable after the write of that command, at most one read's
// capacity at a time).
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "link/printer_link.h"

namespace mst::test {

class FakeLink final : public PrinterLink {
public:
    PortKind portKind = PortKind::Serial;
    std::vector<Bytes> writes;
    std::vector<std::size_t> readCapacities;
    // From this write on (1-based), writes are refused with `refusedResult`.
    std::optional<int> refuseFromWrite;
    int refusedResult = 0;
    std::map<int, Bytes> byRead;      // read number (1-based) -> bytes
    std::map<Bytes, Bytes> replyTo;   // command -> reply
    // Every read returns this many bytes of 'x' (a printer that never falls silent).
    bool chatter = false;

    int reads() const { return static_cast<int>(readCapacities.size()); }

    PortKind kind() const override { return portKind; }
    bool isOpen() const override { return true; }
    Verify verify() override { return Verify::Ok; }
    int write(ByteView data) override
    {
        writes.emplace_back(data.begin(), data.end());
        if (refuseFromWrite && static_cast<int>(writes.size()) >= *refuseFromWrite) return refusedResult;
        auto it = replyTo.find(writes.back());
        if (it != replyTo.end()) m_pending = it->second;
        return 1;
    }
    int read(std::span<uint8_t> buffer) override
    {
        readCapacities.push_back(buffer.size());
        if (chatter) {
            std::fill(buffer.begin(), buffer.end(), uint8_t{'x'});
            return static_cast<int>(buffer.size());
        }
        const Bytes* source = &m_pending;
        auto it = byRead.find(reads());
        if (it != byRead.end()) source = &it->second;
        const std::size_t n = std::min(buffer.size(), source->size());
        std::copy_n(source->begin(), n, buffer.begin());
        if (source == &m_pending) m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }
    void close() override {}

private:
    Bytes m_pending;
};

} // namespace mst::test
