// Arbitrary bytes into the simulator's printer settings model, in arbitrary pieces and
// emulations, streamed as the firmware streams them: every answer must be in shape, every
// refusal named, and no command may claim more bytes than arrived or wait beyond the
// longest command.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "sim/printer_settings_model.h"

using namespace mst;
using namespace mst::sim;

namespace {
// Aborts instead of using assert, so the checks also hold in builds with NDEBUG, and a fuzzer
// reports a failure as a crash.
void require(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const EmulationKind emulation = kAllEmulations[data[0] % kAllEmulations.size()];
    // From 1 to 32 and never 0, which would keep the outer loop at the same place: a byte of 31
    // gives 32, a byte of 32 gives 1.
    const std::size_t pieceSize = data[1] % 32 + 1;
    PrinterSettingsModel model;
    Bytes pending;
    for (std::size_t at = 2; at < size; at += pieceSize) {
        // The last piece may be shorter: with size 10 and pieces of 5, the reads take 5 bytes at 2
        // and 3 at 7.
        const std::size_t n = std::min(pieceSize, size - at);
        pending.insert(pending.end(), data + at, data + at + n);
        while (!pending.empty()) {
            const SettingsFeed f = model.feed(pending, emulation);
            if (f.outcome == SettingsOutcome::NeedMore) {
                require(f.used == 0 && f.replies.empty());
                // An unfinished command stays in pending for the next piece, so this bound keeps
                // the buffer from growing without end.
                require(pending.size() < PrinterSettingsModel::kMaxCommand);
                break;
            }
            std::size_t used = f.used;
            switch (f.outcome) {
            case SettingsOutcome::NotMine:
                require(f.used == 0 && f.replies.empty());
                // Dropping one byte lets the next feed start at the byte after it; with 0 the loop
                // would never end.
                used = 1;
                break;
            case SettingsOutcome::Answered:
                require(f.problem == SettingsProblem::None && f.replies.size() == 1 && !f.replies[0].empty());
                break;
            case SettingsOutcome::Applied:
                require(f.problem == SettingsProblem::None && f.replies.empty());
                break;
            case SettingsOutcome::Refused:
                require(f.problem != SettingsProblem::None && f.replies.empty());
                break;
            case SettingsOutcome::NeedMore: break;
            }
            // Checked before the erase, which would run past the end of pending if more were
            // claimed than it holds.
            require(used >= 1 && used <= pending.size());
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        }
        // The state is checked after each piece, also when a command is still waiting for its
        // rest.
        const PrinterSettingsState& s = model.state();
        require(s.block.size() <= 254);
        require(s.densityLevel >= 1 && s.densityLevel <= 5);
        require(static_cast<int>(s.powerSave) >= 0 && static_cast<int>(s.powerSave) <= 2);
    }
    return 0;
}
