#pragma once
// A printer link whose reads give scripted replies: replies[k] on the k-th read (from 1),
// nothing otherwise. It records every write and the capacity each read offered.
#include <algorithm>
#include <map>
#include <vector>

#include "link/printer_link.h"

namespace mst::test {

class ScriptedLink final : public PrinterLink {
public:
    std::map<int, Bytes> replies;
    std::vector<Bytes> writes;
    std::vector<std::size_t> readCapacities;

    int reads() const { return static_cast<int>(readCapacities.size()); }

    PortKind kind() const override { return PortKind::Tcp; }
    bool isOpen() const override { return true; }
    Verify verify() override { return Verify::Ok; }
    int write(ByteView data) override
    {
        writes.emplace_back(data.begin(), data.end());
        return 1;
    }
    int read(std::span<uint8_t> buffer) override
    {
        readCapacities.push_back(buffer.size());
        auto it = replies.find(reads());
        if (it == replies.end()) return 0;
        const std::size_t n = std::min(buffer.size(), it->second.size());
        std::copy_n(it->second.begin(), n, buffer.begin());
        return static_cast<int>(n);
    }
    void close() override {}
};

// Hexadecimal text to bytes, for expected frames written by hand ("1B 62 74 01 0E").
inline Bytes hex(std::string_view text)
{
    auto b = fromHex(text);
    if (!b) throw std::invalid_argument("bad hex in a test: " + std::string(text));
    return *b;
}

} // namespace mst::test
