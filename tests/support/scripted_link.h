#pragma once
// A PrinterLink whose reads give scripted replies: replies[k] on the k-th read (from 1),
// nothing otherwise. It records what was written and how often it was read, so a protocol
// operation can be tested on virtual time without any device.
#include <algorithm>
#include <map>
#include <vector>

#include "link/printer_link.h"

namespace mst::test {

class ScriptedLink final : public PrinterLink {
public:
    explicit ScriptedLink(PortKind kind = PortKind::Tcp) : m_kind(kind) {}

    std::map<int, Bytes> replies;
    std::vector<Bytes> writes;
    std::vector<std::size_t> readSizes; // the capacity of every read
    int reads = 0;

    PortKind kind() const override { return m_kind; }
    bool isOpen() const override { return true; }
    Verify verify() override { return Verify::Ok; }
    int write(ByteView data) override
    {
        writes.emplace_back(data.begin(), data.end());
        return 1;
    }
    int read(std::span<uint8_t> buffer) override
    {
        readSizes.push_back(buffer.size());
        auto it = replies.find(++reads);
        if (it == replies.end()) return 0;
        const std::size_t n = std::min(buffer.size(), it->second.size());
        std::copy_n(it->second.begin(), n, buffer.begin());
        return static_cast<int>(n);
    }
    void close() override {}

private:
    PortKind m_kind;
};

} // namespace mst::test
