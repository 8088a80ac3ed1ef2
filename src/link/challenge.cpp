#include "link/challenge.h"

#include <algorithm>
#include <atomic>

namespace mst {
namespace {
std::atomic<int> g_activePortKind{static_cast<int>(PortKind::Serial)};
} // namespace

PortKind activePortKind() { return static_cast<PortKind>(g_activePortKind.load()); }
void setActivePortKind(PortKind kind) { g_activePortKind = static_cast<int>(kind); }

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
    if (transport == PortKind::Tcp && reply.size() >= 7) return reply.subspan(reply.size() - 6, 5);
    return reply.first(5);
}

bool replyMatches(PortKind transport, ByteView reply, const ChallengeBytes& expected)
{
    const auto window = answerWindow(transport, reply);
    return window && std::equal(window->begin(), window->end(), expected.begin());
}

const char* failureText(bool answered)
{
    return answered ? "the printer gave a wrong answer to the challenge" : "the printer did not answer the challenge";
}

} // namespace challenge
} // namespace mst
