// A CPCL printer's font list reply, whatever it holds: the parser stays inside the reply,
// keeps at most 100 entries of at most 19 characters, sees nothing past byte 2047, and the
// used figure is the sum of the sizes whenever the free figure came; a name of several words
// comes back as the delete command takes it.
#include <cstdint>
#include <cstdlib>

#include "printer/printer_fonts.h"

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
    const PrinterFontList list = parseCpclFontList(reply);
    require(list.fonts.size() <= kMaxPrinterFonts);
    require(list.memory.freeBytes.has_value() == list.memory.usedBytes.has_value());
    if (list.status != FontReplyParse::Valid) require(list.fonts.empty() && !list.memory.freeBytes);
    // The used figure is the sum of the sizes, held at the 64-bit limits.
    int64_t used = 0;
    for (const PrinterFontEntry& e : list.fonts) {
        require(e.number == 0);
        require(!e.name.empty() && e.name.size() <= kPrinterFontNameLength);
        // A name of several words is joined with single blanks, none at either end, so the
        // delete command takes it back as listed (unless the printer sent control bytes).
        require(e.name.front() != ' ' && e.name.back() != ' ' && e.name.find("  ") == std::string::npos);
        bool control = false;
        for (char c : e.name) control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        require(control || cpclDeleteCommand(e.name).has_value());
        if (__builtin_add_overflow(used, e.size, &used)) used = e.size > 0 ? INT64_MAX : INT64_MIN;
    }
    if (list.memory.freeBytes) {
        require(*list.memory.freeBytes >= 0);
        require(*list.memory.usedBytes == used);
    }
    if (size > kFontReplyLimit) {
        const PrinterFontList cut = parseCpclFontList(reply.first(kFontReplyLimit));
        require(cut.status == list.status && cut.fonts == list.fonts && cut.memory == list.memory);
    }
    return 0;
}
