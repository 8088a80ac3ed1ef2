#pragma once
// What a window tells the operator about the port conflict check before it opens a port.
#include "core/text.h"
#include "platform/printer_queues.h"
#include "ui/host.h"

namespace mst::ui {

// Shows the message for `result` and returns true when the port must not be opened: a queue
// prints to the port's device. A failed listing is reported ("EnumPrinters() failed") but does
// not stop the port from opening; no conflict shows nothing.
bool reportPortConflict(Host& host, UiLanguage language, const PortConflict& result);

} // namespace mst::ui
