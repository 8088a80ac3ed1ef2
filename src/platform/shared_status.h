#pragma once
// The six values through which a network search and a printer save report to the progress
// window. They live in POSIX shared memory created for the user only (mode 0600), so every
// running instance of the program of the same user sees and changes the same values.
//
// Any process of the user can resize the area or write any number into it. So the values
// are read and written on the descriptor (pread, pwrite), never through a mapping: an area cut
// short reads as zeros past its end instead of killing the program with SIGBUS, and a write
// puts it back. Counts read from it are checked before any arithmetic.
#include <cstdint>
#include <memory>
#include <string>

#include "core/unique_fd.h"

namespace mst {

class SharedStatus {
public:
    enum Field : int {
        SearchDone = 0,
        SaveResult = 1,
        SearchStartTime = 2, // millisecond tick, truncated to 32 bits; compare with elapsedMs
        PrinterCount = 3,
        ModuleCount = 4,
        FoundTotal = 5,
    };
    static constexpr int kFieldCount = 6;

    ~SharedStatus() = default;
    SharedStatus(const SharedStatus&) = delete;
    SharedStatus& operator=(const SharedStatus&) = delete;

    // The area of this user ("/mobilesetuptool-status-<uid>"). When shared memory cannot be
    // used (no /dev/shm, or the name is held by another user or with wider permissions) the
    // program goes on with memory of its own and says so in the trace.
    static SharedStatus& forUser();
    // Opens or creates the named area; on failure returns null and describes why in `error`.
    static std::unique_ptr<SharedStatus> open(const std::string& name, std::string* error = nullptr);
    // Memory of this process only (tests, and the fallback above).
    static std::unique_ptr<SharedStatus> processPrivate();
    static std::string userAreaName();

    int32_t get(Field field) const;
    void set(Field field, int32_t value);

    int32_t searchDone() const { return get(SearchDone); }
    int32_t saveResult() const { return get(SaveResult); }
    int32_t printerCount() const { return get(PrinterCount); }
    int32_t moduleCount() const { return get(ModuleCount); }
    int32_t foundTotal() const { return get(FoundTotal); }
    // printerCount + moduleCount, the entries a search has listed: a negative count counts as
    // none and the sum stops at INT32_MAX, whatever another process left there.
    int32_t listedCount() const;
    // Stores the tick `nowMs` as the search start time.
    void markSearchStart(uint64_t nowMs) { set(SearchStartTime, static_cast<int32_t>(static_cast<uint32_t>(nowMs))); }
    // Milliseconds from the stored search start to `nowMs`, correct across the 32-bit wrap.
    uint32_t msSinceSearchStart(uint64_t nowMs) const
    {
        return static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(get(SearchStartTime));
    }

    const std::string& name() const { return m_name; } // empty for process-private memory

private:
    SharedStatus(UniqueFd fd, std::string name) : m_fd(std::move(fd)), m_name(std::move(name)) {}
    UniqueFd m_fd;
    std::string m_name;
};

} // namespace mst
