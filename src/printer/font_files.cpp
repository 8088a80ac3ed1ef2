/*
 * Turns a TrueType file or a stored .tfd file into a font download stream, and copies such a
 * stream into a file. Both open functions go through openRegular, check size or header, and only
 * then move the descriptor into a FontFileStream. A stream is read in order as head bytes from
 * memory, the file's bytes and an optional closing byte, with m_at as the one position across
 * them. File reads name their own offset, so the descriptor's offset plays no part.
 * writeFontStreamFile rewinds its source, copies it to a temporary file and renames that at the
 * end.
 */
#include "printer/font_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/trace.h"

namespace mst {
namespace {

std::string errnoText(int err) { return std::strerror(err); }

// Reads up to out.size() bytes at `offset`, retrying short reads and interruptions. The count
// read (less only at the end of the file), or nothing on an error.
std::optional<std::size_t> readAt(int fd, std::span<uint8_t> out, uint64_t offset)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // errno still holds pread's error here, and openTfdFile turns it into its detail text, so
        // nothing that may change errno belongs before the return.
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// write may take only part of the data, so the loop goes on from `done`. On false, part of the
// data may already be in the file.
bool writeAll(int fd, ByteView data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// What openRegular hands back; `fd` and `size` are meant for use only when `status` is Ok.
struct OpenedFile {
    FontFileStatus status;
    std::string detail;
    UniqueFd fd;
    uint64_t size = 0;
};

// The file is opened first and then examined through its descriptor, so the type and size belong
// to the file that is read later, even if the path is replaced in between.
OpenedFile openRegular(const std::string& path)
{
    // O_NONBLOCK: a FIFO given as the font cannot hold the open; it is refused below.
    OpenedFile f{FontFileStatus::Ok, {}, UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)), 0};
    if (!f.fd) {
        // Copied at once, because later calls may change errno.
        const int err = errno;
        f.status = err == ENOENT ? FontFileStatus::NotFound : FontFileStatus::Unreadable;
        f.detail = errnoText(err);
        return f;
    }
    struct stat st{};
    if (::fstat(f.fd.get(), &st) != 0) {
        f.status = FontFileStatus::Unreadable;
        f.detail = errnoText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        // A folder can be opened read-only without an error, so it is refused here and not by the
        // open.
        f.status = FontFileStatus::Unreadable;
        f.detail = "not a regular file";
    } else {
        f.size = static_cast<uint64_t>(st.st_size);
    }
    return f;
}

} // namespace

uint64_t FontFileStream::size() const
{
    return m_head.size() + m_fileBytes + (m_tail ? 1 : 0);
}

// Resetting the position is enough, since reads do not depend on the descriptor's offset. False
// means that the object holds no open file.
bool FontFileStream::rewind()
{
    m_at = 0;
    return m_fd.valid();
}

// One call may cross the parts: with a 40-byte head, a first read of 100 takes 40 bytes from
// memory and 60 from file offset 0. A count below out.size() means the end of the stream. After a
// failure m_at may already have passed the head bytes, so rewind before reading again.
std::optional<std::size_t> FontFileStream::read(std::span<uint8_t> out)
{
    if (!m_fd) return std::nullopt;
    std::size_t done = 0;
    // Head bytes from memory.
    if (m_at < m_head.size()) {
        const std::size_t n = std::min<std::size_t>(out.size(), m_head.size() - static_cast<std::size_t>(m_at));
        std::copy_n(m_head.begin() + static_cast<std::ptrdiff_t>(m_at), n, out.begin());
        done += n;
        m_at += n;
    }
    // File bytes. The file ending early means it changed since it was opened.
    const uint64_t fileEnd = m_head.size() + m_fileBytes;
    if (done < out.size() && m_at < fileEnd) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(out.size() - done, fileEnd - m_at));
        // m_at counts the head as well, so the head's size is taken off to get the file offset.
        const auto got = readAt(m_fd.get(), out.subspan(done, want), m_at - m_head.size());
        if (!got || *got != want) return std::nullopt;
        done += want;
        m_at += want;
    }
    // Giving out the closing byte moves m_at past fileEnd, so the next read returns 0 and does not
    // repeat it.
    if (done < out.size() && m_tail && m_at == fileEnd) {
        out[done++] = FontDownloadStream::kTail;
        ++m_at;
    }
    return done;
}

FontFileOpen openFontFile(const std::string& path, int fontNumber, FontTarget target)
{
    FontFileOpen result;
    OpenedFile f = openRegular(path);
    if (f.status != FontFileStatus::Ok) {
        result.status = f.status;
        result.detail = f.detail;
        return result;
    }
    switch (checkFontFileSize(f.size)) {
    case FontFileSize::TooSmall: result.status = FontFileStatus::TooSmall; return result;
    case FontFileSize::TooLarge: result.status = FontFileStatus::TooLarge; return result;
    case FontFileSize::Ok: break;
    }
    // Only the last part of the path is used: "fonts/Sample.ttf" passes on "Sample.ttf".
    const std::string fileName = std::filesystem::path(path).filename().string();
    const auto stream = FontDownloadStream::make(fontNumber, target, fontNameFromFileName(fileName), f.size);
    if (!stream) {
        result.status = FontFileStatus::Unreadable;
        result.detail = "font number " + std::to_string(fontNumber) + " is not 1 to 9";
        return result;
    }
    FontFileStream s;
    s.m_fd = std::move(f.fd);
    // The font file holds neither the head nor the closing brace, so the stream adds both around
    // its bytes.
    s.m_head = stream->head();
    s.m_fileBytes = f.size;
    s.m_tail = true;
    s.m_fontNumber = stream->fontNumber();
    s.m_target = stream->target();
    s.m_fontName = stream->fontName();
    s.m_fontSize = f.size;
    result.status = FontFileStatus::Ok;
    result.stream = std::move(s);
    return result;
}

// The checks run from the head, through the length it gives, to the last byte. The font bytes
// between are not examined.
FontFileOpen openTfdFile(const std::string& path)
{
    FontFileOpen result;
    OpenedFile f = openRegular(path);
    if (f.status != FontFileStatus::Ok) {
        result.status = f.status;
        result.detail = f.detail;
        return result;
    }
    // The head is at most 1 + 23 text bytes and the 32-byte header.
    uint8_t start[64];
    const auto got = readAt(f.fd.get(), start, 0);
    if (!got) {
        result.status = FontFileStatus::Unreadable;
        result.detail = errnoText(errno);
        return result;
    }
    const FontStreamHead head = parseFontStreamHead(ByteView(start, *got));
    // An empty file is not reported as cut off: with *got at 0 it goes on to NotFontStream.
    if (head.status == FontStreamCheck::NeedMore && *got > 0) {
        result.status = FontFileStatus::Truncated;
        return result;
    }
    if (head.status != FontStreamCheck::Valid) {
        result.status = FontFileStatus::NotFontStream;
        return result;
    }
    const uint64_t expected = head.streamSize();
    // This has to come before the read of the last byte, so that expected - 1 lies inside the
    // file. If the head says 1000 bytes, a file of 900 is Truncated here and one of 1100 is
    // refused as NotFontStream below.
    if (f.size < expected) {
        result.status = FontFileStatus::Truncated;
        return result;
    }
    // If the file has shrunk since its size was taken, the read gets no byte, `last` stays 0 and
    // the closing brace test fails.
    uint8_t last = 0;
    const auto lastRead = readAt(f.fd.get(), std::span<uint8_t>(&last, 1), expected - 1);
    if (!lastRead) {
        result.status = FontFileStatus::Unreadable;
        result.detail = errnoText(errno);
        return result;
    }
    if (f.size > expected || last != FontDownloadStream::kTail) {
        result.status = FontFileStatus::NotFontStream;
        return result;
    }
    FontFileStream s;
    // m_head and m_tail keep their defaults: the file already contains the head and the closing
    // byte, and adding them would send them twice.
    s.m_fd = std::move(f.fd);
    s.m_fileBytes = f.size;
    s.m_fontNumber = head.fontNumber;
    s.m_target = head.target;
    s.m_fontName = head.name;
    s.m_fontSize = head.length - kFontDownloadHeaderSize;
    result.status = FontFileStatus::Ok;
    result.stream = std::move(s);
    return result;
}

FontFileWrite writeFontStreamFile(FontStreamSource& source, const std::string& path)
{
    FontFileWrite result;
    const std::filesystem::path target(path);
    // A private name beside the target, so the rename that publishes it stays on one file
    // system. Created exclusively, with the mode a new file would get (the umask applies).
    static std::atomic<unsigned> counter{0};
    UniqueFd fd;
    std::string temp;
    int err = 0;
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        std::filesystem::path p = target;
        // For "out/a.tfd", process 1234 first tries "out/.a.tfd.1234.0.part". The process number
        // and the counter keep simultaneous writers apart; a leftover file of that name gives
        // EEXIST and the next counter value is tried, while another error ends the loop.
        p.replace_filename("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                           std::to_string(counter++) + ".part");
        temp = p.string();
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        err = errno;
        if (!fd && err != EEXIST) break;
    }
    if (!fd) {
        result.detail = "cannot create " + path + ": " + errnoText(err);
        return result;
    }
    // Callers build `what` before the unlink runs, so errno text in it is still that of the failed
    // step. The status stays at its default, WriteFailed.
    auto fail = [&](const std::string& what) {
        result.detail = what;
        ::unlink(temp.c_str());
        return result;
    };
    if (!source.rewind()) return fail("the font stream cannot be read from its start");
    Bytes buffer(64 * 1024);
    uint64_t left = source.size();
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(left, buffer.size()));
        const std::span<uint8_t> piece(buffer.data(), want);
        const auto got = source.read(piece);
        if (!got || *got != want) return fail("the font file could not be read to its end");
        if (!writeAll(fd.get(), piece)) return fail("cannot write " + path + ": " + errnoText(errno));
        left -= want;
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd.get()) != 0) return fail("cannot write " + path + ": " + errnoText(errno));
    // release() gives up ownership first, so the descriptor is not closed a second time. close can
    // itself report a late write error, which must stop the rename.
    if (::close(fd.release()) != 0) return fail("cannot write " + path + ": " + errnoText(errno));
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot create " + path + ": " + errnoText(errno));
    trace::line("font: wrote " + std::to_string(source.size()) + " bytes to " + path);
    result.status = FontFileStatus::Ok;
    return result;
}

} // namespace mst
