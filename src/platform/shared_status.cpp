#include "platform/shared_status.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/trace.h"

namespace mst {

namespace {
constexpr size_t kAreaSize = sizeof(int32_t) * SharedStatus::kFieldCount;

std::string errnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}
} // namespace

std::string SharedStatus::userAreaName()
{
    return "/mobilesetuptool-status-" + std::to_string(geteuid());
}

std::unique_ptr<SharedStatus> SharedStatus::open(const std::string& name, std::string* error)
{
    auto fail = [&](std::string why) -> std::unique_ptr<SharedStatus> {
        if (error) *error = "shared status " + name + ": " + why;
        return nullptr;
    };
    UniqueFd fd(shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return fail(errnoText("shm_open"));
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return fail(errnoText("fstat"));
    // Somebody else's area, or one others may read or write, is not ours to trust.
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) return fail("owned by another user or open to others; not used");
    // A FIFO or device put under the name would make every read wait or never end.
    if (!S_ISREG(st.st_mode)) return fail("not a shared memory file; not used");
    // The first instance sizes it; ftruncate fills with zeros, so all values start at 0.
    if (static_cast<size_t>(st.st_size) < kAreaSize && ftruncate(fd.get(), kAreaSize) != 0)
        return fail(errnoText("ftruncate"));
    return std::unique_ptr<SharedStatus>(new SharedStatus(std::move(fd), name));
}

std::unique_ptr<SharedStatus> SharedStatus::processPrivate()
{
    // A file in memory that no other process can name.
    UniqueFd fd(memfd_create("mobilesetuptool-status", MFD_CLOEXEC));
    if (!fd || ftruncate(fd.get(), kAreaSize) != 0) return nullptr;
    return std::unique_ptr<SharedStatus>(new SharedStatus(std::move(fd), {}));
}

SharedStatus& SharedStatus::forUser()
{
    static std::unique_ptr<SharedStatus> instance = [] {
        std::string error;
        auto s = open(userAreaName(), &error);
        if (!s) {
            trace::line(error + "; using memory of this process only");
            s = processPrivate();
        }
        if (!s) {
            // Not even anonymous memory: nothing sensible can run.
            trace::line("shared status: no memory");
            std::abort();
        }
        return s;
    }();
    return *instance;
}

int32_t SharedStatus::get(Field field) const
{
    // A 4-byte aligned read of a shared memory file is one copy within a page: it sees a
    // value whole. Past the end of an area cut short it reads nothing, which counts as 0.
    int32_t value = 0;
    const auto offset = static_cast<off_t>(sizeof(int32_t) * static_cast<std::size_t>(field));
    ssize_t n;
    do n = pread(m_fd.get(), &value, sizeof value, offset);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof value) ? value : 0;
}

void SharedStatus::set(Field field, int32_t value)
{
    const auto offset = static_cast<off_t>(sizeof(int32_t) * static_cast<std::size_t>(field));
    ssize_t n;
    do n = pwrite(m_fd.get(), &value, sizeof value, offset);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof value)) trace::line(errnoText("shared status: pwrite"));
}

int32_t SharedStatus::listedCount() const
{
    const int64_t printers = std::max<int32_t>(get(PrinterCount), 0);
    const int64_t modules = std::max<int32_t>(get(ModuleCount), 0);
    return static_cast<int32_t>(std::min<int64_t>(printers + modules, std::numeric_limits<int32_t>::max()));
}

} // namespace mst
