#include "core/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/unique_fd.h"

namespace mst {

BoundedFile readBoundedFile(const std::string& path, std::size_t maxBytes)
{
    BoundedFile r;
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        r.error = errno;
        return r;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        r.result = FileRead::ReadFailed;
        r.error = errno;
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.result = FileRead::NotRegular;
        return r;
    }
    // The size fstat gives is not trusted (sysfs says 4096 for every attribute, and the file
    // may grow while it is read): at most one byte past the bound is read.
    std::string text(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.result = FileRead::ReadFailed;
            r.error = errno;
            return r;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) {
        r.result = FileRead::TooLarge;
        return r;
    }
    text.resize(got);
    r.result = FileRead::Ok;
    r.text = std::move(text);
    return r;
}

std::string boundedFileProblem(const BoundedFile& read, std::size_t maxBytes)
{
    switch (read.result) {
    case FileRead::Ok: return {};
    case FileRead::CannotOpen: return std::string("cannot be opened: ") + std::strerror(read.error);
    case FileRead::NotRegular: return "is not a regular file";
    case FileRead::TooLarge: return "is larger than " + std::to_string(maxBytes) + " bytes";
    case FileRead::ReadFailed: return std::string("cannot be read: ") + std::strerror(read.error);
    }
    return {};
}

} // namespace mst
