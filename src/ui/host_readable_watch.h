#pragma once
// The network operations' socket notifications (netcfg::ReadableWatch) through a window's
// Host: a NetworkSession held by a window hears of its printer socket from the GUI's event
// loop, on the windows' thread.
#include <functional>
#include <utility>

#include "netcfg/readable_watch.h"
#include "ui/host.h"

namespace mst::ui {

class HostReadableWatch final : public netcfg::ReadableWatch {
public:
    explicit HostReadableWatch(Host& host) : m_host(host) {}
    void watchReadable(int fd, std::function<void()> onReadable) override
    {
        m_host.watchReadable(fd, std::move(onReadable));
    }
    void unwatchReadable(int fd) override { m_host.unwatchReadable(fd); }

private:
    Host& m_host;
};

} // namespace mst::ui
