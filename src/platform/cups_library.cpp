#include "platform/cups_library.h"

#include <dlfcn.h>

namespace mst {

namespace {

// The soname the Debian package depends on (libcups2); the development link name
// (libcups.so) is not installed on a machine that only runs the program.
constexpr const char* kCupsSoname = "libcups.so.2";

template <typename F>
bool bind(void* handle, const char* name, F& function, std::string& why)
{
    // dlsym hands back an object pointer; POSIX guarantees it converts to the function's type.
    function = reinterpret_cast<F>(dlsym(handle, name)); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    if (function) return true;
    why = std::string(kCupsSoname) + " has no " + name;
    return false;
}

struct Loaded {
    CupsLibrary library;
    bool ok = false;
    std::string why;
};

Loaded load()
{
    Loaded l;
    // Kept open for the life of the process: the functions are called from any thread after.
    void* handle = dlopen(kCupsSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        l.why = std::string("cannot load ") + kCupsSoname + (error ? std::string(": ") + error : std::string());
        return l;
    }
    CupsLibrary& c = l.library;
    l.ok = bind(handle, "cupsServer", c.cupsServer, l.why) && bind(handle, "ippPort", c.ippPort, l.why) &&
           bind(handle, "cupsSetPasswordCB2", c.cupsSetPasswordCB2, l.why) &&
           bind(handle, "httpConnect2", c.httpConnect2, l.why) &&
           bind(handle, "httpSetTimeout", c.httpSetTimeout, l.why) &&
           bind(handle, "httpClose", c.httpClose, l.why) && bind(handle, "ippNewRequest", c.ippNewRequest, l.why) &&
           bind(handle, "ippAddStrings", c.ippAddStrings, l.why) &&
           bind(handle, "cupsDoRequest", c.cupsDoRequest, l.why) &&
           bind(handle, "cupsLastErrorString", c.cupsLastErrorString, l.why) &&
           bind(handle, "ippDelete", c.ippDelete, l.why) &&
           bind(handle, "ippGetStatusCode", c.ippGetStatusCode, l.why) &&
           bind(handle, "ippErrorString", c.ippErrorString, l.why) &&
           bind(handle, "ippFirstAttribute", c.ippFirstAttribute, l.why) &&
           bind(handle, "ippNextAttribute", c.ippNextAttribute, l.why) &&
           bind(handle, "ippGetName", c.ippGetName, l.why) && bind(handle, "ippGetGroupTag", c.ippGetGroupTag, l.why) &&
           bind(handle, "ippGetValueTag", c.ippGetValueTag, l.why) &&
           bind(handle, "ippGetCount", c.ippGetCount, l.why) && bind(handle, "ippGetString", c.ippGetString, l.why) &&
           bind(handle, "ippGetInteger", c.ippGetInteger, l.why);
    return l;
}

} // namespace

const CupsLibrary* cupsLibrary(std::string& why)
{
    static const Loaded kLoaded = load();
    if (!kLoaded.ok) {
        why = kLoaded.why;
        return nullptr;
    }
    return &kLoaded.library;
}

} // namespace mst
