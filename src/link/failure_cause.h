#pragma once
// What the operator is told about why a printer could not be reached or did not take part:
// the detail under "Serial Port Open Failed", "No Response in printer" and the other failure
// messages, in the window's message box (in the UI language) and on mst's detail line (in
// English). The transports name the cause where they fail (PrinterLink::lastCause()); the
// words for each cause live here, once.
#include <string>
#include <string_view>

#include "core/text.h"
#include "link/port_diagnosis.h"
#include "link/printer_link.h"

namespace mst {

// The cause of the errno of a failed open of a device node: ENOENT, ENODEV, ENXIO and EIO
// (a tty without hardware behind it) are DeviceMissing; EACCES, EPERM PermissionDenied; EBUSY
// InUse; anything else Unknown.
FailureCause causeOfOpenError(int err);

// NoAnswer and WrongAnswer for the challenge exchange's results; Unknown for Ok and NotOpen.
FailureCause causeOf(Verify result);

// The operator's text for `cause` on a port of `kind` that reaches `where` (the device path or
// "HOST:PORT" of ResolvedPort::describe()), in `language`. Empty for Unknown. With the facts
// of a diagnosis (port_diagnosis.h) that go with the cause, the text says them instead of the
// general advice: the device's group and the command adding the user to it, the programs
// and the queue holding it, the rfcomm bind command, the ids of the USB printers attached.
// `portName` is the port as the operator named it ("COM3"): a COM name whose tty is missing
// gets the advice to check that name's mapping.
std::string failureCauseText(FailureCause cause, PortKind kind, std::string_view where, UiLanguage language,
                             std::string_view portName = {}, const PortDiagnosis& diagnosis = {});

// The detail of a failure of `link`: the text of its lastCause(), or its lastError() (in
// English, the system's words) when it names no cause.
std::string failureDetail(const PrinterLink& link, std::string_view where, UiLanguage language,
                          std::string_view portName = {}, const PortDiagnosis& diagnosis = {});

// Why a printer that was connected gave no reply: the link's own cause when it lost the
// printer (Closed, Unplugged), else NoAnswer.
FailureCause silenceCause(const PrinterLink& link);

} // namespace mst
