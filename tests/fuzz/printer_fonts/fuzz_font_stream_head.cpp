// The head of a font download stream as a .tfd file brings it, whatever the file holds: the
// parser looks at no byte past the head, answers the same for every longer input once it has
// decided, and a valid head describes a stream within the size limits.
#include <cstdint>
#include <cstdlib>

#include "printer/font_download.h"

using namespace mst;

namespace {
void require(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteView bytes(data, size);
    const FontStreamHead head = parseFontStreamHead(bytes);
    if (head.status == FontStreamCheck::Valid) {
        require(head.headSize <= size);
        require(head.fontNumber >= kMinFontNumber && head.fontNumber <= kMaxFontNumber);
        require(head.length >= kFontDownloadHeaderSize + kMinFontFileSize);
        require(head.length <= kFontDownloadHeaderSize + kMaxFontFileSize);
        require(head.name.size() <= kFontNameLength);
        // Only the head decides.
        const FontStreamHead again = parseFontStreamHead(bytes.first(head.headSize));
        require(again.status == FontStreamCheck::Valid && again.length == head.length && again.name == head.name);
        // A stream built from the head's fields starts with the same bytes.
        const auto built = FontDownloadStream::make(head.fontNumber, head.target, head.name,
                                                    head.length - kFontDownloadHeaderSize);
        require(built.has_value());
        const Bytes h = built->head();
        require(h.size() == head.headSize);
        // Byte for byte, except the name field after the name's end (the parser keeps the
        // name up to its first zero; what follows the zero is not part of it).
        const std::size_t nameEnd = head.headSize - kFontDownloadHeaderSize + 4 + head.name.size();
        const std::size_t fieldEnd = head.headSize - kFontDownloadHeaderSize + 4 + kFontNameLength;
        for (std::size_t i = 0; i < h.size(); ++i)
            if (i < nameEnd || i >= fieldEnd) require(h[i] == data[i]);
    }
    // Every prefix of an input that is not invalid is not invalid either.
    if (head.status != FontStreamCheck::Invalid && size > 0)
        require(parseFontStreamHead(bytes.first(size - 1)).status != FontStreamCheck::Invalid);
    return 0;
}
