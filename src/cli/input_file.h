#pragma once
// An input file named on mst's command line (a secrets, PIN, passphrase or JSON file, a
// datagram to decode). It is opened without blocking, so that a FIFO nobody writes to cannot
// hold the open for ever; then read normally, so that a pipe from process substitution
// (<(printf ...)) gives what its writer writes. A FIFO that gives nothing had no writer and
// is refused, as is a folder (on Linux it opens and then reads as nothing, which would pass
// for an empty file). The read is bounded: a device or an endless pipe cannot make a command
// read for ever.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "core/unique_fd.h"

namespace mst::cli {

enum class InputRead {
    Ok,         // `text` holds at most maxBytes + 1 bytes (more than maxBytes: the file is too long)
    CannotOpen, // missing or not open to us (`error`)
    Folder,     // a folder, not a file
    NoWriter,   // a FIFO or pipe that gave nothing: nobody writes to it
    ReadFailed, // the system refused a read (`error`)
};

struct InputFile {
    InputRead result = InputRead::CannotOpen;
    std::string text;
    int error = 0;
};

inline InputFile readInputFile(const std::string& path, std::size_t maxBytes)
{
    InputFile r;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        r.error = errno;
        return r;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        r.result = InputRead::ReadFailed;
        r.error = errno;
        return r;
    }
    if (S_ISDIR(st.st_mode)) {
        r.result = InputRead::Folder;
        return r;
    }
    // Reads wait for a writer that is there; with none, a FIFO reads as empty at once.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    std::string text(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fill(text.begin(), text.end(), '\0');
            r.result = InputRead::ReadFailed;
            r.error = errno;
            return r;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (got == 0 && S_ISFIFO(st.st_mode)) {
        r.result = InputRead::NoWriter;
        return r;
    }
    r.result = InputRead::Ok;
    r.text = std::move(text);
    return r;
}

// Why a read failed, to follow the file's name in a message ("is a folder", ...).
inline std::string inputFileProblem(const InputFile& read)
{
    switch (read.result) {
    case InputRead::Ok: return {};
    case InputRead::CannotOpen: return std::string("cannot be opened: ") + std::strerror(read.error);
    case InputRead::Folder: return "is a folder, not a file";
    case InputRead::NoWriter: return "is a FIFO or pipe that nothing was written to";
    case InputRead::ReadFailed: return std::string("cannot be read: ") + std::strerror(read.error);
    }
    return {};
}

// At most `maxBytes + 1` bytes of the file at `path`, or of standard input for "-": a result
// longer than `maxBytes` tells the caller the file was too long. Nothing when the file cannot
// be read; then `problem`, when given, says why.
inline std::optional<std::string> readBoundedInput(const std::string& path, std::size_t maxBytes,
                                                   std::string* problem = nullptr)
{
    if (path == "-") {
        std::string text(maxBytes + 1, '\0');
        std::cin.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(std::cin.gcount()));
        return text;
    }
    InputFile read = readInputFile(path, maxBytes);
    if (read.result != InputRead::Ok) {
        if (problem) *problem = inputFileProblem(read);
        return std::nullopt;
    }
    return std::move(read.text);
}

} // namespace mst::cli
