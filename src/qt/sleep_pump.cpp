#include "qt/sleep_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "core/clock.h"

namespace mst::qt {

namespace {
bool g_active = false;
} // namespace

bool sleepPumpActive()
{
    return g_active;
}

void installSleepPump()
{
    SystemClock::setPump(
        [] {
            if (g_active) return; // a nested sleep inside the pump: just sleep
            g_active = true;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
            g_active = false;
        },
        20);
}

} // namespace mst::qt
