#pragma once
// Makes SystemClock sleeps in the GUI repaint the windows while taking no user input and no
// socket notifications, so a long wait never looks frozen and events keep their order.
namespace mst::qt {

void installSleepPump();
// True while a sleep is pumping events. Window timers hold a tick that falls due meanwhile
// and deliver it once the wait is over, as a queued timer message would be.
bool sleepPumpActive();

} // namespace mst::qt
