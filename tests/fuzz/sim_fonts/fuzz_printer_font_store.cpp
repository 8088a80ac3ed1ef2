// Arbitrary bytes into the printer's font commands, cut into reads of arbitrary sizes and
// kept between reads as a firmware keeps a stream's unparsed bytes: the reader never takes
// more than it was given, never asks to keep more than the longest command, always makes
// progress, and the flash never holds more than it has room for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/printer_font_store.h"

namespace {
void require(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mst::sim;
    if (size < 1) return 0;
    // The first byte picks the emulation and the flash size.
    const auto emulation = data[0] & 1 ? mst::EmulationKind::Zpl : mst::EmulationKind::Cpcl;
    PrinterFontStore store((data[0] & 2) ? 4096 : kDefaultFlashBytes, {{1, "GOTHIC", 1200}, {2, "MY FONT", 500}});
    FontCommandReader reader;
    mst::Bytes pending;
    std::size_t at = 1;
    while (at < size) {
        const uint8_t control = data[at++];
        const std::size_t len = std::min<std::size_t>(control % 64 + 1, size - at);
        pending.insert(pending.end(), data + at, data + at + len);
        at += len;
        // Bounded: every call either takes bytes, changes state or stops for more.
        for (int guard = 0; !pending.empty(); ++guard) {
            require(guard < 100000);
            const bool downloading = reader.inDownload();
            const FontFeed f = reader.feed(pending, emulation, store);
            require(f.used <= pending.size());
            std::size_t drop = f.used;
            switch (f.status) {
            case FontFeedStatus::Answered:
                require(f.used > 0 && f.replies.size() == 1 && !f.replies[0].empty());
                break;
            case FontFeedStatus::Applied:
                require(f.used > 0 && f.replies.empty());
                break;
            case FontFeedStatus::NeedMore:
                if (f.used == 0) require(!reader.inDownload() && pending.size() < FontCommandReader::kLongestCommand);
                break;
            case FontFeedStatus::Unknown:
                require(f.used == 0);
                drop = 1; // as the firmware skips a byte it does not understand
                break;
            case FontFeedStatus::Problem:
                require(f.problem != FontProblem::None && !reader.inDownload());
                require(f.used > 0 || downloading); // a missing brace may take nothing
                break;
            }
            if (f.status != FontFeedStatus::Problem) require(f.problem == FontProblem::None);
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(drop));
            if (f.status == FontFeedStatus::NeedMore && f.used == 0) break;
            if (f.status == FontFeedStatus::NeedMore && pending.empty()) break;
        }
        require(store.usedBytes() <= store.flashBytes());
        for (const StoredFont& font : store.flashFonts()) require(!font.name.empty());
    }
    reader.reset();
    require(!reader.inDownload());
    return 0;
}
