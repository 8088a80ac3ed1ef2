#pragma once
// A link whose far side hands out the fuzz input in pieces, then nothing.
#include <algorithm>

#include "core/bytes.h"
#include "link/printer_link.h"

namespace mst::fuzz {

class PieceLink final : public PrinterLink {
public:
    PieceLink(PortKind kind, ByteView bytes, std::size_t piece) : m_kind(kind), m_bytes(bytes), m_piece(piece ? piece : 1) {}
    PortKind kind() const override { return m_kind; }
    bool isOpen() const override { return true; }
    Verify verify() override { return Verify::Ok; }
    int write(ByteView) override { return 1; }
    int read(std::span<uint8_t> buffer) override
    {
        // Every other poll is empty, so that the empty-poll counts are exercised too.
        if (m_quiet = !m_quiet; m_quiet) return 0;
        const std::size_t n = std::min({buffer.size(), m_piece, m_bytes.size() - m_at});
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), n, buffer.begin());
        m_at += n;
        return static_cast<int>(n);
    }
    void close() override {}

private:
    PortKind m_kind;
    ByteView m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
    bool m_quiet = true;
};

} // namespace mst::fuzz
