/*
 * Maps the results of reading, deleting, opening and sending fonts to the message shown for each.
 * Reading and deleting give a message for success too, while the file and send functions give
 * nothing then. The switches have no default label, so a compiler can warn when a new status is
 * not handled, and the return after each one covers a value outside the enumeration.
 */
#include "printer/font_texts.h"

namespace mst::fonttext {
namespace {
constexpr Text kApplicationTitle{"", ""};
} // namespace

FontMessage fontReadMessage(FontRead status)
{
    switch (status) {
    case FontRead::Ok: return {kReadingSuccess, kApplicationTitle};
    case FontRead::NotSupported: return {kFontsNotSupported, kErrorTitle};
    case FontRead::SendFailed: return {kSendingError, kApplicationTitle};
    case FontRead::NoResponse: return {kNoResponse, kTimeoutTitle};
    case FontRead::InvalidSyntax: return {kInvalidSyntax, kReceiveErrorTitle};
    }
    return {kSendingError, kApplicationTitle};
}

FontMessage fontDeleteMessage(FontDelete status)
{
    switch (status) {
    // deletePrinterFont waits for no answer, so this text means that the command was written to
    // the link.
    case FontDelete::Sent: return {kDeleteSuccess, kApplicationTitle};
    case FontDelete::NotSupported: return {kFontsNotSupported, kErrorTitle};
    case FontDelete::InvalidName: return {kInvalidFontName, kErrorTitle};
    case FontDelete::SendFailed: return {kSendingError, kApplicationTitle};
    }
    return {kSendingError, kApplicationTitle};
}

std::optional<FontMessage> fontFileMessage(FontFileStatus status)
{
    switch (status) {
    case FontFileStatus::Ok: return std::nullopt;
    case FontFileStatus::NotFound: return FontMessage{kFileNotExist, kErrorTitle};
    case FontFileStatus::Unreadable: return FontMessage{kCannotRead, kErrorTitle};
    // Both size results share one message, so a caller that must tell them apart needs the status
    // itself.
    case FontFileStatus::TooSmall:
    case FontFileStatus::TooLarge: return FontMessage{kCheckFileSize, kUpperErrorTitle};
    case FontFileStatus::NotFontStream: return FontMessage{kNotFontStream, kErrorTitle};
    case FontFileStatus::Truncated: return FontMessage{kTruncatedStream, kErrorTitle};
    case FontFileStatus::WriteFailed: return FontMessage{kWriteOpenFailed, kErrorTitle};
    }
    return FontMessage{kCannotRead, kErrorTitle};
}

std::optional<FontMessage> fontSendMessage(FontSend status)
{
    switch (status) {
    case FontSend::Sent: return std::nullopt;
    case FontSend::LinkFailed: return FontMessage{kSendingError, kApplicationTitle};
    case FontSend::Stopped: return FontMessage{kDownloadStopped, kDownloadTitle};
    // Both cases concern the font's source and not the link, so they share the file size message
    // instead of the sending error.
    case FontSend::SourceFailed:
    case FontSend::Empty: return FontMessage{kReadFileSizeError, kUpperErrorTitle};
    }
    return FontMessage{kReadFileSizeError, kUpperErrorTitle};
}

} // namespace mst::fonttext
