/*
 * Writes and reads the framed elements of a configuration stream, with appendElement producing
 * exactly the length, padding and CRC that ElementWalker checks.
 */
#include "wifi/config_element.h"

#include "wifi/crc16.h"

namespace mst::netcfg {

void appendElement(Bytes& stream, uint8_t type, uint8_t index, ByteView data)
{
    const std::size_t start = stream.size();
    const std::size_t length = elementLength(data.size());
    stream.resize(start + length, 0);
    // Taken after the resize, which may move the buffer; for the same reason data must not point
    // into stream. Five data bytes make 12: head 4, pad 1, CRC 2.
    std::span<uint8_t> e(stream.data() + start, length);
    e[0] = type;
    e[1] = index;
    writeLe16(e, 2, static_cast<uint16_t>(length));
    std::copy(data.begin(), data.end(), e.begin() + 4);
    writeLe16(e, length - 2, Crc16AugCcitt(ByteView(e.data(), length - 2)));
}

ElementWalker::Step ElementWalker::next(ElementView& out)
{
    const std::size_t left = m_stream.size() - m_pos;
    if (left == 0) return Step::End;
    if (left < 4) return Step::Truncated;
    ByteView e = m_stream.subspan(m_pos);
    const std::size_t length = readLe16(e, 2);
    if (left < length) return Step::Truncated;
    // The minimum is tested first, since length - 6 would wrap around below 6.
    if (length < kMinElementLength || length - 6 > kElementDataArea) return Step::BadLength;
    if (Crc16AugCcitt(e.first(length - 2)) != readLe16(e, length - 2)) return Step::BadCrc;
    out.type = e[0];
    out.index = e[1];
    out.offset = m_pos;
    out.length = length;
    out.body = e.subspan(4, length - 6);
    m_pos += length;
    return Step::Element;
}

} // namespace mst::netcfg
