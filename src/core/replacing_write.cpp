/*
 * Builds the new content under a temporary name in the target's own folder and renames it into
 * place as the last step. The same folder is needed because rename() cannot cross file systems. A
 * failure after the create removes the temporary file and returns the failed step with its errno.
 */
#include "core/replacing_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/unique_fd.h"

namespace mst {

namespace {

// For "out/a.bin", process 41 and n = 0 this gives "out/.a.bin.41.0.tmp".
std::string temporaryName(const std::string& path, unsigned n)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
}

} // namespace

ReplacingWrite writeReplacing(const std::string& path, ByteView bytes, const mode_t* keepMode)
{
    static std::atomic<unsigned> counter{0};
    ReplacingWrite r;
    auto fail = [&r](const char* step, int error) {
        r.step = step;
        r.error = error != 0 ? error : EIO;
        return r;
    };
    UniqueFd fd;
    std::string temp;
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        temp = temporaryName(path, counter++);
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        // Only a name already taken is worth another try with the next counter value; other errors
        // would repeat.
        if (!fd && errno != EEXIST) return fail("create", errno);
    }
    if (!fd) return fail("create", EEXIST);
    auto discard = [&](const char* step, int error) {
        ::unlink(temp.c_str());
        // `error` was copied from errno at the call, before unlink() could change it.
        return fail(step, error);
    };
    if (keepMode && ::fchmod(fd.get(), *keepMode & 07777) != 0) return discard("chmod", errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return discard("write", n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (::fsync(fd.get()) != 0) return discard("write", errno);
    // release() comes first so that the destructor does not close the same number again.
    if (::close(fd.release()) != 0) return discard("write", errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return discard("rename", errno);
    return r;
}

} // namespace mst
