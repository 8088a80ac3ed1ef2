#pragma once
// Decoding of the scheduler's CUPS-Get-Printers answer; apart so that the fuzz target can
// feed it answers read from arbitrary bytes.
#include <cups/ipp.h>

#include "platform/printer_queues.h"

namespace mst {

// The local queues in an answer, in order: every printer group with a printer-name, its
// device-uri (empty when absent) and a printer-type without the remote bit. An answer with
// an error status gives Failed, except "not found", which is how CUPS says "no printers".
QueueList decodeQueueAnswer(ipp_t* answer);

} // namespace mst
