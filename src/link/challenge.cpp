/*
 * Sends five random bytes to the printer and checks that the reply holds each of them XORed with
 * the mask. exchangeChallenge runs the same steps for every transport: draw, frame, write, timed
 * reads by the transport's schedule, then the comparison at the place where that transport carries
 * the answer. The helpers in the challenge namespace touch no link and keep no state of their own;
 * draw only advances the caller's generator.
 */
#include "link/challenge.h"

#include <algorithm>
#include <string>

#include "core/trace.h"
#include "link/collect.h"

namespace mst {

const ChallengeSchedule& challengeSchedule(PortKind transport)
{
    switch (transport) {
    case PortKind::Usb: return kUsbSchedule;
    case PortKind::Tcp: return kTcpSchedule;
    default: return kSerialSchedule;
    }
}

Verify exchangeChallenge(PrinterLink& link, Clock& clock, const ChallengeMask& mask, std::mt19937& rng)
{
    if (!link.isOpen()) return Verify::NotOpen;
    const PortKind kind = link.kind();
    const ChallengeSchedule& s = challengeSchedule(kind);
    const std::string name(portKindName(kind));
    const ChallengeBytes c = challenge::draw(kind, mask, rng);
    const ChallengeBytes expected = challenge::expectedAnswer(c, mask);
    trace::line(name + ": challenge sent");
    link.write(challenge::frame(kind, c));

    // Room for the first data plus one full read for each collecting wait, for TCP 64 * 3 = 192
    // bytes, so a read of readSize at offset `got` always fits below.
    Bytes reply(s.maxReply());
    std::size_t got = 0;
    clock.sleepMs(s.firstWaitMs);
    // Stops at the first read with data. A silent serial printer costs 100 ms and then 10 gaps of
    // 100 ms, 1100 ms of waits in all.
    for (uint32_t i = 0; i < s.reads && got == 0; ++i) {
        if (i > 0) clock.sleepMs(s.gapMs);
        // A negative result counts as no data, so a read error uses up one try.
        got = static_cast<std::size_t>(std::max(0, link.read(std::span(reply.data(), s.readSize))));
    }
    // Runs only where the schedule sets a gap, which of the three is the serial one.
    if (got > 0 && got < 5 && s.gatherGapMs) {
        CollectSchedule gather;
        gather.readSize = s.readSize;
        // The gap counts from the bytes just read: as many empty reads as fit in it, and the
        // same gap after each later byte.
        gather.silentPolls = s.gatherGapMs / gather.emptyWaitMs;
        gather.quietGapMs = s.gatherGapMs;
        // A ceiling on the reads, so that the gathering ends even if the line keeps bringing bytes
        // slowly.
        gather.maxPolls = 4 * gather.silentPolls + 8;
        // Keeps first data and gathered bytes together within readSize, as the buffer size
        // assumes.
        gather.capacity = s.readSize - got;
        const std::size_t had = got;
        // collect() sees only the new bytes, so those already read are added: 3 before and 2 now
        // make the five.
        const CollectedReply more = collect(link, clock, gather, [had](ByteView kept, ByteView) {
            return had + kept.size() >= 5 ? ReplyCheck::Complete : ReplyCheck::Incomplete;
        });
        std::copy(more.bytes.begin(), more.bytes.end(), reply.begin() + static_cast<std::ptrdiff_t>(got));
        got += more.bytes.size();
    }
    if (got > 0) {
        for (std::size_t w = 0; w < s.collectWaitsMs.count; ++w) {
            clock.sleepMs(s.collectWaitsMs.ms[w]);
            got += static_cast<std::size_t>(std::max(0, link.read(std::span(reply.data() + got, s.readSize))));
        }
    }
    // One to four bytes are a WrongAnswer, not NoAnswer: something replied, but there is no full
    // window to compare.
    const Verify result = got == 0 ? Verify::NoAnswer
                          : challenge::replyMatches(kind, ByteView(reply.data(), got), expected) ? Verify::Ok
                                                                                               : Verify::WrongAnswer;
    trace::line(name + (result == Verify::Ok            ? ": challenge answered"
                        : result == Verify::WrongAnswer ? ": wrong challenge answer"
                                                        : ": no challenge answer"));
    return result;
}

namespace challenge {

ChallengeBytes draw(PortKind transport, const ChallengeMask& mask, std::mt19937& rng)
{
    ChallengeBytes c{};
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Terminates: at most three of the 100 values are refused (1, and those whose answer
        // would be XOFF or XON).
        for (;;) {
            const auto v = static_cast<uint8_t>(rng() % 100 + 1);
            if (v == 1) continue;
            const auto answer = static_cast<uint8_t>(v ^ mask[i]);
            // With a mask byte of 0x20, for example, 0x33 would be answered by 0x13 (XOFF) and
            // 0x31 by 0x11 (XON), so both are drawn again.
            if (transport == PortKind::Serial && (answer == kXoff || answer == kXon)) continue;
            c[i] = v;
            break;
        }
    }
    return c;
}

Bytes frame(PortKind transport, const ChallengeBytes& c)
{
    const bool serial = transport == PortKind::Serial;
    Bytes f;
    f.reserve(serial ? kSerialFrameSize : kUsbTcpFrameSize);
    f.push_back(serial ? 0x1C : 0x1B);
    f.push_back('^');
    f.push_back('?');
    f.insert(f.end(), c.begin(), c.end());
    if (serial) {
        f.push_back(0x00);
    } else {
        f.push_back('\r');
        f.push_back('\n');
    }
    return f;
}

ChallengeBytes expectedAnswer(const ChallengeBytes& c, const ChallengeMask& mask)
{
    ChallengeBytes a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(c[i] ^ mask[i]);
    return a;
}

std::optional<ByteView> answerWindow(PortKind transport, ByteView reply)
{
    if (reply.size() < 5) return std::nullopt;
    // Counted from the end, so extra bytes in front do no harm: 7 bytes give offsets 1 to 5, 8
    // bytes give offsets 2 to 6.
    if (transport == PortKind::Tcp && reply.size() >= 7) return reply.subspan(reply.size() - 6, 5);
    return reply.first(5);
}

bool replyMatches(PortKind transport, ByteView reply, const ChallengeBytes& expected)
{
    const auto window = answerWindow(transport, reply);
    // A reply too short for a window is a mismatch. A window always has five bytes, the length of
    // `expected`.
    return window && std::equal(window->begin(), window->end(), expected.begin());
}

const char* failureText(Verify result)
{
    switch (result) {
    case Verify::Ok: return "";
    case Verify::NoAnswer: return "the printer did not answer the challenge";
    case Verify::WrongAnswer: return "the printer gave a wrong answer to the challenge";
    case Verify::NotOpen: return "the port is not open";
    }
    return "";
}

} // namespace challenge
} // namespace mst
