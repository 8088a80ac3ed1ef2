// A ZPL printer's memory and font list replies, whatever they hold: both parsers stay inside
// the reply, see nothing past byte 2047, keep at most 100 entries of at most 19 characters,
// and reject every reply without the echo at its start.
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
    const ZplMemoryReply memory = parseZplMemory(reply);
    const PrinterFontList list = parseZplFontList(reply);
    if (size < 8 || data[0] != '{') {
        require(memory.status == FontReplyParse::InvalidSyntax);
        require(list.status == FontReplyParse::InvalidSyntax);
    }
    if (memory.status != FontReplyParse::Valid) require(memory.memory == FontMemory{});
    if (!memory.memory.freeBytes) require(!memory.memory.usedBytes);
    require(list.fonts.size() <= kMaxPrinterFonts);
    if (list.status != FontReplyParse::Valid) require(list.fonts.empty());
    for (const PrinterFontEntry& e : list.fonts) require(e.name.size() <= kPrinterFontNameLength);
    if (size > kFontReplyLimit) {
        const ByteView cut = reply.first(kFontReplyLimit);
        const ZplMemoryReply m2 = parseZplMemory(cut);
        const PrinterFontList l2 = parseZplFontList(cut);
        require(m2.status == memory.status && m2.memory == memory.memory);
        require(l2.status == list.status && l2.fonts == list.fonts);
    }
    return 0;
}
