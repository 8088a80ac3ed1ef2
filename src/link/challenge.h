#pragma once
// The challenge exchange by which the program makes sure that a supported printer answers,
// as pure functions: drawing the five challenge bytes, building the frame of each transport,
// the expected answer and the comparison of a reply. The transports do the I/O around them.
//
// The mask is a protocol secret: nothing here or in the transports ever traces, logs or
// reports the mask, the challenge bytes or the answer.
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "core/bytes.h"
#include "link/printer_link.h"

namespace mst {

using ChallengeMask = std::array<uint8_t, 5>;
using ChallengeBytes = std::array<uint8_t, 5>;

// The process-wide kind of the main link: initially Serial. Set before an open is tried
// and kept after a close or a failed open.
PortKind activePortKind();
void setActivePortKind(PortKind kind);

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
const char* failureText(bool answered);

} // namespace challenge
} // namespace mst
