// Arbitrary bytes into the printer firmware model, cut into reads of arbitrary sizes on
// arbitrary transports (and streams dropped in between): it must never crash, read out of
// bounds or answer out of shape, in the emulations with font commands as in the others.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/printer_firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mst::sim;
    if (size < 1) return 0;
    mst::ProtocolSettings settings;
    settings.challengeMask = {0x11, 0x22, 0x33, 0x44, 0x55};
    // The first byte picks the misbehaviours and the split size.
    const uint8_t flags = data[0];
    FirmwareOptions options;
    if (flags & 0x01) options.challengeReplies = {ChallengeReply::Wrong, ChallengeReply::Correct};
    // The answer forms follow from the input's length, so that every form meets every input.
    options.emulationForm = size % 2 ? EmulationForm::Byte : EmulationForm::Ascii;
    options.tcpAnswerForm = static_cast<TcpAnswerForm>(5 + size % 3);
    options.silent = flags & 0x02;
    options.garbage = flags & 0x04;
    options.splitBytes = (flags >> 4) & 0x07;
    options.emulation = (flags & 0x08) ? PrinterCode::Cpcl : (flags & 0x80) ? PrinterCode::Zpl : PrinterCode::EscPos;
    options.flashBytes = 64 * 1024;
    options.flashFonts = {{1, "GOTHIC", 12000}};
    PrinterFirmware fw(settings, options);
    std::size_t at = 1;
    uint64_t now = 1000;
    while (at < size) {
        // Each read: a control byte (transport and length), then that many bytes.
        const uint8_t control = data[at++];
        if (control == 0xFF) {
            // A dropped stream: the next byte says which.
            if (at < size) fw.resetStream(static_cast<Transport>(data[at++] % 3));
            continue;
        }
        const auto transport = static_cast<Transport>(control % 3);
        const std::size_t len = std::min<std::size_t>(control / 3 + 1, size - at);
        // Reads arrive 0 to 255 ms apart (the length byte doubles as the gap).
        now += control;
        auto replies = fw.receive(mst::ByteView(data + at, len), transport, now);
        for (const auto& r : replies) {
            if (r.empty()) std::abort();
            if (options.splitBytes && r.size() > options.splitBytes) std::abort();
        }
        // Every problem counted is reported once, with a name.
        for (const FrameProblem& p : fw.takeProblems())
            if (p.name.empty()) std::abort();
        at += len;
    }
    return 0;
}
