// Printer replies and port strings from outside: the challenge reply comparison of every
// transport, the emulation and model reply decoding, and the port string and map parsers.
// Each must stay inside what arrived and agree with its stated rule.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/challenge.h"
#include "link/link_factory.h"
#include "link/port_names.h"
#include "printer/emulation.h"
#include "printer/model.h"

using namespace mst;

namespace {
void require(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteView reply(data, size);
    const ChallengeMask mask = {0x5A, 0xC3, 0x2E, 0x91, 0x7D};
    const ChallengeBytes c = {2, 17, 50, 99, 100};
    const ChallengeBytes expected = challenge::expectedAnswer(c, mask);

    const bool serial = challenge::replyMatches(PortKind::Serial, reply, expected);
    const bool usb = challenge::replyMatches(PortKind::Usb, reply, expected);
    const bool tcp = challenge::replyMatches(PortKind::Tcp, reply, expected);
    require(serial == usb);
    if (size < 5) require(!serial && !tcp);
    if (size <= 6) require(tcp == serial);
    if (tcp && size >= 7) require(std::equal(expected.begin(), expected.end(), data + size - 6));
    // The answers the printer would send are always accepted.
    if (size >= 1) {
        Bytes framed = {data[0]};
        framed.insert(framed.end(), expected.begin(), expected.end());
        framed.push_back(0x03);
        require(challenge::replyMatches(PortKind::Tcp, framed, expected));
    }

    const auto kind = decodeEmulationReply(reply);
    require(kind.has_value() == (size > 0 && emulationFromCode(data[size - 1]).has_value()));
    if (kind) require(emulationCode(*kind) == (data[size - 1] >= '0' ? data[size - 1] - '0' : data[size - 1]));

    const int model = modelIndexFromReply(reply);
    require(model >= 0 && model < static_cast<int>(kModelNames.size()));

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PortMap map;
    std::string error;
    addPortMapEntries(map, text, error);
    const PortResolution r = resolvePort(text, map);
    require(r.port.has_value() != !r.error.empty());
    return 0;
}
