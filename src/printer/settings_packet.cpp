/*
 * Builds and parses length-prefixed settings frames, converts option values to single bytes and
 * reads the printer's settings block. A write is encoded, traced and handed to the link. A read
 * drops waiting input, sends its request and feeds the arriving pieces to an assembler, whose step
 * decides when collecting ends.
 */
#include "printer/settings_packet.h"

#include <algorithm>
#include <string>

#include "core/trace.h"

namespace mst {

std::optional<Bytes> encodeSettingsPacket(const SettingsPacket& packet)
{
    // Without this limit the length byte would wrap: 255 data bytes plus the letter make 256,
    // which is stored as 0.
    if (packet.data.size() > kMaxSettingsData) return std::nullopt;
    Bytes frame(kSettingsIntroducer.begin(), kSettingsIntroducer.end());
    frame.push_back(static_cast<uint8_t>(packet.data.size() + 1));
    frame.push_back(static_cast<uint8_t>(packet.letter));
    frame.insert(frame.end(), packet.data.begin(), packet.data.end());
    return frame;
}

SettingsFrame parseSettingsFrame(ByteView bytes)
{
    SettingsFrame f;
    // Only the bytes that have come are compared, so a wrong byte is refused at once, while a
    // partial introducer, or no bytes at all, ends as NeedMore.
    const std::size_t head = std::min(bytes.size(), kSettingsIntroducer.size());
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head), kSettingsIntroducer.begin())) {
        f.result = SettingsFrameParse::Invalid;
        return f;
    }
    if (bytes.size() < kSettingsIntroducer.size() + 1) {
        f.result = SettingsFrameParse::NeedMore;
        return f;
    }
    const std::size_t length = bytes[7];
    if (length == 0) {
        f.result = SettingsFrameParse::NoLetter;
        f.used = 8;
        return f;
    }
    // The length counts from the letter on: 4 means the letter and 3 data bytes, 12 bytes in
    // total.
    const std::size_t total = 8 + length;
    if (bytes.size() < total) {
        f.result = SettingsFrameParse::NeedMore;
        return f;
    }
    f.result = SettingsFrameParse::Complete;
    f.used = total;
    f.letter = bytes[8];
    // With length 1 the range is empty. Bytes after the frame are left alone, and `used` tells
    // where they begin.
    f.data.assign(bytes.begin() + 9, bytes.begin() + static_cast<std::ptrdiff_t>(total));
    return f;
}

int decodeSignedOption(uint8_t b) { return b < 128 ? b : 127 - b; }

// Undoes decodeSignedOption for -128 to 127. Beyond that the cast keeps the low 8 bits: -129 gives
// 256, sent as 0.
uint8_t encodeSignedOption(int v) { return static_cast<uint8_t>(v >= 0 ? v : 127 - v); }

uint8_t twosComplementByte(int v) { return static_cast<uint8_t>(v); }

bool settingsPacketsAllowed(EmulationKind emulation)
{
    return emulation == EmulationKind::EscPos || emulation == EmulationKind::Cpcl || emulation == EmulationKind::Zpl;
}

// The emulation is not checked here; readSettingsBlock asks settingsPacketsAllowed before it
// calls.
SettingsSend sendSettingsPacket(PrinterLink& link, const SettingsPacket& packet)
{
    const auto frame = encodeSettingsPacket(packet);
    if (!frame) return SettingsSend::DataTooLong;
    trace::line(std::string("settings packet '") + static_cast<char>(packet.letter) + "', " +
                std::to_string(packet.data.size()) + " data byte(s)");
    trace::frame("settings packet", *frame);
    link.write(*frame);
    return SettingsSend::Sent;
}

SettingsReplyAssembler::Step SettingsReplyAssembler::feed(ByteView piece)
{
    if (m_step != Step::NeedMore || piece.empty()) return m_step;
    // The size test must come first, as it guards the reads of bytes 7 and 8. The count must match
    // exactly: with length byte 5, 13 bytes are whole and 14 are not.
    const auto isWhole = [](ByteView b) { return b.size() >= 9 && b.size() == std::size_t{b[7]} + 8 && b[8] == 'R'; };
    if (m_count == 0 && isWhole(piece)) {
        // A whole reply is at most 263 bytes, so it always fits.
        std::copy(piece.begin(), piece.end(), m_bytes.begin());
        m_count = piece.size();
        m_step = Step::Complete;
        return m_step;
    }
    // m_count never exceeds kCapacity, so the subtraction cannot wrap. With 500 bytes held, a
    // piece of 12 fits and one of 13 overflows, with nothing of it copied.
    if (piece.size() > kCapacity - m_count) {
        m_step = Step::Overflow;
        return m_step;
    }
    std::copy(piece.begin(), piece.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_count));
    m_count += piece.size();
    // A first piece that is not a whole reply is held; later pieces may complete it.
    if (isWhole(ByteView(m_bytes.data(), m_count))) m_step = Step::Complete;
    return m_step;
}

ByteView SettingsReplyAssembler::reply() const
{
    if (m_step != Step::Complete) return {};
    // The view points into the assembler's own array, so it must not outlive the assembler.
    return ByteView(m_bytes.data(), m_count);
}

SettingsReply readSettingsBlock(PrinterLink& link, Clock& clock, EmulationKind emulation)
{
    // This has to precede the request; afterwards it could drop the start of the answer itself.
    link.discardInput();
    // One zero byte goes with the letter, giving length byte 2 and a frame of 10 bytes, so
    // DataTooLong cannot occur.
    if (settingsPacketsAllowed(emulation)) sendSettingsPacket(link, {SettingsLetter::Read, {0}});

    SettingsReplyAssembler assembler;
    const CollectedReply collected =
        collect(link, clock, kSettingsReplySchedule, [&assembler](ByteView, ByteView piece) {
            switch (assembler.feed(piece)) {
            case SettingsReplyAssembler::Step::Complete: return ReplyCheck::Complete;
            case SettingsReplyAssembler::Step::Overflow: return ReplyCheck::Refused;
            case SettingsReplyAssembler::Step::NeedMore: break;
            }
            return ReplyCheck::Incomplete;
        });
    SettingsReply out;
    if (collected.end == CollectEnd::Complete) {
        const ByteView reply = assembler.reply();
        out.result = SettingsRead::Complete;
        out.reply.assign(reply.begin(), reply.end());
        // A complete reply has at least 9 bytes, so the start is never past the end; length byte 1
        // gives an empty block.
        out.block.assign(reply.begin() + 9, reply.end());
        trace::frame("settings reply", reply);
        return out;
    }
    if (collected.end == CollectEnd::Refused || collected.end == CollectEnd::Full)
        trace::line("settings reply: more bytes than any reply can hold; given up as a time-out");
    else
        trace::line("settings reply: none complete after " + std::to_string(kSettingsPolls) + " polls");
    // The result is still the default TimedOut, with both byte fields empty.
    return out;
}

} // namespace mst
