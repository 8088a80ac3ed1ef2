#pragma once
// The challenge exchange by which the program makes sure that a supported printer answers:
// the pure parts (drawing the five challenge bytes, the frame of each transport, the
// expected answer, where a reply holds it), the reading schedule of each transport, and the
// one exchange function over a PrinterLink that every transport runs (the serial open,
// UsbLink and TcpLink verify, and the simulator's in-process link), so that a change of a
// schedule reaches every peer and every test.
//
// The mask is a protocol secret: nothing here or in the transports ever traces, logs or
// reports the mask, the challenge bytes or the answer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/printer_link.h"

namespace mst {

using ChallengeMask = std::array<uint8_t, 5>;
using ChallengeBytes = std::array<uint8_t, 5>;

// Waits after the first data came, each followed by one more read whose bytes are appended
// (TCP collects an answer that arrives in more than one segment).
struct CollectWaits {
    std::array<uint32_t, 4> ms{};
    std::size_t count = 0;

    constexpr CollectWaits() = default;
    constexpr CollectWaits(std::initializer_list<uint32_t> waits)
    {
        for (uint32_t w : waits) ms[count++] = w;
    }
};

// How a transport reads the answer to the challenge frame.
struct ChallengeSchedule {
    uint32_t firstWaitMs = 0;   // after the frame, before the first read
    uint32_t reads = 0;         // reads until one returns data; none at all is a failure
    uint32_t gapMs = 0;         // between two of those reads
    std::size_t readSize = 0;   // the capacity of every read
    CollectWaits collectWaitsMs; // after data came
    // After data came with fewer than the five answer bytes: reads go on (within readSize)
    // until five bytes came or the line was quiet this long after the last one. The serial
    // line's gap between two bytes: a tty read returns what has come, and a slow line may
    // bring the answer in more than one read.
    uint32_t gatherGapMs = 0;

    // The most bytes a reply can have: the first read and the collecting reads.
    constexpr std::size_t maxReply() const { return readSize * (1 + collectWaitsMs.count); }
};

// Serial (inside open): 100 ms, then up to 11 reads of 64 bytes 100 ms apart; an answer that
// came in part is gathered until the line is quiet for 50 ms.
inline constexpr ChallengeSchedule kSerialSchedule{100, 11, 100, 64, {}, 50};
// USB (verify): 100 ms, then one read of 16 bytes; no data is a failure at once.
inline constexpr ChallengeSchedule kUsbSchedule{100, 1, 100, 16, {}};
// TCP (verify): 100 ms, up to 21 reads of 64 bytes 100 ms apart, then 200 ms and one more
// read, 100 ms and one more (at most 192 bytes in all).
inline constexpr ChallengeSchedule kTcpSchedule{100, 21, 100, 64, {200, 100}};

// The schedule of Serial, Usb or Tcp (None has no exchange and gets Serial's).
const ChallengeSchedule& challengeSchedule(PortKind transport);

// The challenge exchange over an open `link`, by the schedule of link.kind(): draws the
// bytes, writes the frame through link.write, reads the reply and compares it. The outcome
// of a failed write shows as NoAnswer at the end of the schedule.
Verify exchangeChallenge(PrinterLink& link, Clock& clock, const ChallengeMask& mask, std::mt19937& rng);

namespace challenge {

// The serial answer must never hold XOFF or XON: with software flow control on, the tty
// takes either for flow control and drops it from the input, and the answer arrives short.
inline constexpr uint8_t kXoff = 0x13;
inline constexpr uint8_t kXon = 0x11;
// Frame lengths: introducer, '^', '?', five bytes, trailer.
inline constexpr std::size_t kSerialFrameSize = 9;
inline constexpr std::size_t kUsbTcpFrameSize = 10;

// Five bytes, each from 2 to 100 (a draw of rand % 100 + 1, drawn again while it is 1).
// For Serial a byte is also drawn again while byte XOR mask would be XOFF or XON.
ChallengeBytes draw(PortKind transport, const ChallengeMask& mask, std::mt19937& rng);

// Serial: 0x1C '^' '?' c1..c5 0x00. USB and TCP: ESC '^' '?' c1..c5 CR LF.
Bytes frame(PortKind transport, const ChallengeBytes& c);

// Byte i of the answer is c[i] XOR mask[i].
ChallengeBytes expectedAnswer(const ChallengeBytes& c, const ChallengeMask& mask);

// Where the five answer bytes of a reply are, or nothing when the reply is too short:
// Serial and USB: the first five bytes. TCP: with 1 to 6 bytes received the first five,
// with 7 or more the five that end one byte before the last (the printer frames its answer
// with one byte on each side).
std::optional<ByteView> answerWindow(PortKind transport, ByteView reply);

// True when the reply holds the expected answer where the transport puts it.
bool replyMatches(PortKind transport, ByteView reply, const ChallengeBytes& expected);

// The operator's detail line for a failed exchange; it names no byte of the exchange.
const char* failureText(Verify result);

} // namespace challenge
} // namespace mst
