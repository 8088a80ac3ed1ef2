#pragma once
// The wait cursor over the whole program while a window waits on a peer. A handler that
// blocks holds one for the length of its exchange; scopes nest, and only the outermost one
// takes the cursor away again, on every path out (return, early failure, exception).
#include "ui/host.h"

namespace mst::ui {

class WaitCursor {
public:
    explicit WaitCursor(Host& host) : m_host(host)
    {
        if (depth()++ == 0) m_host.setWaitCursor(true);
    }
    ~WaitCursor()
    {
        if (--depth() == 0) m_host.setWaitCursor(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    // Windows run on one thread, so one count serves every host.
    static int& depth()
    {
        static int d = 0;
        return d;
    }
    Host& m_host;
};

} // namespace mst::ui
