// Any bytes and any size in the shared status area (every process of the user may write or
// resize it, also while a program holds it): the first input byte is the size the area is
// cut to after it was opened, the rest its contents. Reads never fault, a value read is the
// one the area holds where it reaches and 0 past its end, the listed count is never negative
// and never overflows, and a write puts the area right again.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/unique_fd.h"
#include "platform/shared_status.h"

using namespace mst;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::size_t cutTo = data[0] % 40;
    const std::string name = "/mst-fuzz-status-" + std::to_string(::getpid());
    {
        UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!fd) return 0; // no shared memory here: nothing to fuzz
        if (::write(fd.get(), data + 1, size - 1) != static_cast<ssize_t>(size - 1)) std::abort();
    }
    std::string error;
    auto status = SharedStatus::open(name, &error);
    if (!status) std::abort();
    {
        UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0600));
        if (!fd || ::ftruncate(fd.get(), static_cast<off_t>(cutTo)) != 0) std::abort();
    }
    // What the area holds now: the input (at least 24 bytes after the open sized it), cut.
    uint8_t area[24] = {};
    std::memcpy(area, data + 1, std::min<std::size_t>(size - 1, sizeof area));
    int32_t expected[SharedStatus::kFieldCount] = {};
    for (int f = 0; f < SharedStatus::kFieldCount; ++f)
        if (static_cast<std::size_t>(f + 1) * 4 <= cutTo) std::memcpy(&expected[f], area + f * 4, 4);
    for (int f = 0; f < SharedStatus::kFieldCount; ++f)
        if (status->get(static_cast<SharedStatus::Field>(f)) != expected[f]) std::abort();
    const int64_t sum = static_cast<int64_t>(std::max(expected[SharedStatus::PrinterCount], 0)) +
                        std::max(expected[SharedStatus::ModuleCount], 0);
    if (status->listedCount() != std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())) std::abort();
    (void)status->msSinceSearchStart(static_cast<uint64_t>(expected[SharedStatus::SearchDone]) * 977u);
    status->set(SharedStatus::FoundTotal, 7);
    if (status->foundTotal() != 7) std::abort();
    ::shm_unlink(name.c_str());
    return 0;
}
