#include "platform/shared_status.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/trace.h"
#include "core/unique_fd.h"

namespace mst {

namespace {
constexpr size_t kAreaSize = sizeof(int32_t) * SharedStatus::kFieldCount;

std::string errnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}
} // namespace

SharedStatus::~SharedStatus()
{
    munmap(m_values, kAreaSize);
}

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
    const UniqueFd fd(shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return fail(errnoText("shm_open"));
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return fail(errnoText("fstat"));
    // Somebody else's area, or one others may read or write, is not ours to trust.
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) return fail("owned by another user or open to others; not used");
    // The first instance sizes it; ftruncate fills with zeros, so all values start at 0.
    if (static_cast<size_t>(st.st_size) < kAreaSize && ftruncate(fd.get(), kAreaSize) != 0)
        return fail(errnoText("ftruncate"));
    // The mapping outlives the descriptor.
    void* p = mmap(nullptr, kAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (p == MAP_FAILED) return fail(errnoText("mmap"));
    return std::unique_ptr<SharedStatus>(new SharedStatus(static_cast<int32_t*>(p), name));
}

std::unique_ptr<SharedStatus> SharedStatus::processPrivate()
{
    void* p = mmap(nullptr, kAreaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    return std::unique_ptr<SharedStatus>(new SharedStatus(static_cast<int32_t*>(p), {}));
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
    // Other processes write the same words: atomic access keeps every read whole.
    return std::atomic_ref<int32_t>(m_values[field]).load(std::memory_order_acquire);
}

void SharedStatus::set(Field field, int32_t value)
{
    std::atomic_ref<int32_t>(m_values[field]).store(value, std::memory_order_release);
}

} // namespace mst
