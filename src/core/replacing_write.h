#pragma once
// Writing a file in a folder that others may write to (the current folder): the bytes go to a
// new file beside it, created exclusively and never through a symlink (O_EXCL | O_NOFOLLOW),
// which is then renamed over the name. A symlink planted under the name is replaced, never
// followed, and a crash or a full disk leaves the old file whole.
#include <string>
#include <sys/types.h>

#include "core/bytes.h"

namespace mst {

struct ReplacingWrite {
    int error = 0;     // 0: written and renamed over the name; else the errno of the step that failed
    std::string step;  // which step failed ("create", "write", "rename", ...), for a trace
    bool ok() const { return error == 0; }
};

// Writes `bytes` to `path` through a temporary file in the same folder. With `keepMode` the
// new file gets that mode (the old file's, say); without it, 0666 less the umask, as a file
// created by open() would.
ReplacingWrite writeReplacing(const std::string& path, ByteView bytes, const mode_t* keepMode = nullptr);

} // namespace mst
