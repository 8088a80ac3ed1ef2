/*
 * Turns a failed open, a failed check or a silent printer into a FailureCause, and a cause into
 * advice for the user in English or Korean. The texts sit in one table keyed by cause, transport
 * and fact; causeText() picks the row and fillText puts the values in. failureCauseText() first
 * tries the sentences that a PortDiagnosis supports and uses the general advice when there are
 * none. failureDetail() goes one step further back, to the link's own error text, when the cause
 * has no row.
 */
#include "link/failure_cause.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "link/port_names.h"

namespace mst {

namespace {

// What a row says beyond the cause: nothing (the general advice), or one fact of a diagnosis.
enum class Fact {
    // Matched like any other fact, so a search for general advice cannot return a diagnosis row.
    None,
    OwningGroup,        // %s device, %s group, %s group, %s user
    GroupWithoutAccess, // %s the node's mode
    Holders,            // %s device, %s the programs
    Queue,              // %s queue, %s device
    UnboundRfcomm,      // %s device, %s its number
    OtherUsbPrinters,   // %s the ids attached
};

// One row per cause and transport; a row without a transport serves every transport that has
// no row of its own. %s is the port's device or address, unless the row's fact says otherwise.
struct CauseText {
    FailureCause cause;
    std::optional<PortKind> kind;
    Text text;
    Fact fact = Fact::None;
};

// Row order carries no meaning while cause, transport and fact together are unique; of two equal
// rows the first would win with a transport, the last without one. Both languages must take their
// %s in the same order, since one list of values fills either.
constexpr CauseText kCauseTexts[] = {
    {FailureCause::DeviceMissing, PortKind::Serial,
     {"The device %s does not exist. Check that the printer or its serial adapter is plugged in.",
      "%s 장치가 없습니다. 프린터나 시리얼 어댑터가 연결되어 있는지 확인하십시오."}},
    {FailureCause::DeviceMissing, PortKind::Usb,
     {"No USB printer is attached (id 12ee:9485 or 0525:a702). Check the cable and that the printer is switched on.",
      "연결된 USB 프린터(ID 12ee:9485 또는 0525:a702)가 없습니다. 케이블과 프린터 전원을 확인하십시오."}},
    {FailureCause::PermissionDenied, PortKind::Usb,
     {"You have no permission to use the USB printer. Add your user to the lp group (sudo usermod -aG lp $USER, then "
      "log in again) or install a udev rule that gives you access to the printer.",
      "USB 프린터를 사용할 권한이 없습니다. 사용자를 lp 그룹에 추가하거나(sudo usermod -aG lp $USER 실행 후 다시 "
      "로그인) 프린터에 접근을 허용하는 udev 규칙을 설치하십시오."}},
    {FailureCause::PermissionDenied, std::nullopt,
     {"You have no permission to use %s. Add your user to the dialout group (sudo usermod -aG dialout $USER, then "
      "log in again) or install a udev rule that gives you access to the device.",
      "%s 장치를 사용할 권한이 없습니다. 사용자를 dialout 그룹에 추가하거나(sudo usermod -aG dialout $USER 실행 후 "
      "다시 로그인) 이 장치에 접근을 허용하는 udev 규칙을 설치하십시오."}},
    {FailureCause::InUse, PortKind::Usb,
     {"The USB printer is in use by another program. Close that program (or stop the printer queue that prints to "
      "it) and try again.",
      "USB 프린터를 다른 프로그램이 사용하고 있습니다. 그 프로그램을 닫거나 이 프린터로 인쇄하는 프린터 대기열을 "
      "멈춘 뒤 다시 시도하십시오."}},
    {FailureCause::InUse, std::nullopt,
     {"%s is in use by another program. Close that program (or stop the printer queue that prints to it) and try "
      "again.",
      "%s 포트를 다른 프로그램이 사용하고 있습니다. 그 프로그램을 닫거나 이 포트로 인쇄하는 프린터 대기열을 멈춘 뒤 "
      "다시 시도하십시오."}},
    {FailureCause::NotReachable, std::nullopt,
     {"No connection to %s. Check the printer's IP address and TCP port, and that the printer is switched on and "
      "connected to this network.",
      "%s에 연결할 수 없습니다. 프린터의 IP 주소와 TCP 포트를 확인하고, 프린터가 켜져 있고 이 네트워크에 연결되어 "
      "있는지 확인하십시오."}},
    {FailureCause::BadAddress, std::nullopt,
     {"%s is no printer's address: the IP address takes four numbers from 0 to 255, the TCP port a number from 1 to "
      "65535.",
      "%s은(는) 프린터 주소가 아닙니다. IP 주소는 0에서 255까지의 숫자 네 개, TCP 포트는 1에서 65535까지의 "
      "숫자입니다."}},
    {FailureCause::NoAnswer, std::nullopt,
     {"The printer did not answer. Check that it is switched on and not asleep, and on a serial port that the baud "
      "rate and the other line settings are the printer's.",
      "프린터가 응답하지 않습니다. 프린터가 켜져 있고 절전 상태가 아닌지, 시리얼 포트는 통신 속도와 다른 통신 설정이 "
      "프린터와 같은지 확인하십시오."}},
    {FailureCause::Unplugged, PortKind::Usb,
     {"The USB printer was unplugged (or switched off) and did not come back within 30 seconds. Check the cable and "
      "that the printer is switched on.",
      "USB 프린터가 분리되었거나 꺼진 뒤 30초 안에 다시 연결되지 않았습니다. 케이블과 프린터 전원을 확인하십시오."}},
    {FailureCause::Unplugged, std::nullopt,
     {"The printer on %s went away and did not come back. Check the cable and that the printer is switched on.",
      "%s의 프린터가 연결이 끊어진 뒤 다시 연결되지 않았습니다. 케이블과 프린터 전원을 확인하십시오."}},
    {FailureCause::Closed, std::nullopt,
     {"The printer at %s closed the connection. It may have restarted or been switched off, or another program is "
      "connected to it; open the port again.",
      "%s의 프린터가 연결을 끊었습니다. 프린터가 다시 시작되었거나 꺼졌거나, 다른 프로그램이 연결되어 있을 수 "
      "있습니다. 포트를 다시 여십시오."}},
    {FailureCause::WrongAnswer, std::nullopt,
     {"The printer answered wrongly. The device on this port may not be a supported printer, or the line settings or "
      "the protocol settings file do not match the printer.",
      "프린터의 응답이 올바르지 않습니다. 이 포트의 장치가 지원하는 프린터가 아니거나, 통신 설정 또는 프로토콜 설정 "
      "파일이 프린터와 맞지 않습니다."}},

    // What a diagnosis found, in place of the general advice above.
    {FailureCause::PermissionDenied, std::nullopt,
     {"You have no permission to use %s. It belongs to the group %s: add your user to that group (sudo usermod -aG "
      "%s %s), then log in again.",
      "%s 장치를 사용할 권한이 없습니다. 이 장치는 %s 그룹의 것입니다. 사용자를 그 그룹에 추가한 뒤(sudo usermod "
      "-aG %s %s) 다시 로그인하십시오."},
     Fact::OwningGroup},
    {FailureCause::PermissionDenied, std::nullopt,
     {"Its mode (%s) does not let that group read and write it either: install a udev rule that does "
      "(MODE=\"0660\").",
      "장치의 권한(%s)은 그 그룹에도 읽기와 쓰기를 허용하지 않으므로, 그룹에 읽기와 쓰기 권한을 주는 udev 규칙"
      "(MODE=\"0660\")도 설치하십시오."},
     Fact::GroupWithoutAccess},
    {FailureCause::InUse, std::nullopt,
     {"%s is in use by %s. Close that program and try again.",
      "%s 장치를 %s 프로그램이 사용하고 있습니다. 그 프로그램을 닫은 뒤 다시 시도하십시오."},
     Fact::Holders},
    {FailureCause::InUse, std::nullopt,
     {"The printer queue %s prints to %s: stop that queue or move it to another device, and try again.",
      "프린터 대기열 %s이(가) %s 장치로 인쇄합니다. 그 대기열을 멈추거나 다른 장치로 옮긴 뒤 다시 시도하십시오."},
     Fact::Queue},
    {FailureCause::DeviceMissing, PortKind::Serial,
     {"No Bluetooth device is bound to %s. Pair the printer, then bind it: sudo rfcomm bind %s XX:XX:XX:XX:XX:XX "
      "(the printer's Bluetooth address; bluetoothctl devices lists the paired ones).",
      "%s에 연결된 블루투스 장치가 없습니다. 프린터를 페어링한 뒤 연결하십시오: sudo rfcomm bind %s "
      "XX:XX:XX:XX:XX:XX (프린터의 블루투스 주소. bluetoothctl devices가 페어링된 장치를 보여 줍니다)."},
     Fact::UnboundRfcomm},
    {FailureCause::DeviceMissing, PortKind::Usb,
     {"No USB printer with the id 12ee:9485 or 0525:a702 is attached; this program does not talk to the USB printers "
      "that are (%s).",
      "ID가 12ee:9485 또는 0525:a702인 USB 프린터가 연결되어 있지 않습니다. 연결된 USB 프린터(%s)는 이 프로그램이 "
      "통신하지 않는 프린터입니다."},
     Fact::OtherUsbPrinters},
};

// Null when the table has no row for the cause, as with Unknown, or none for the fact on this
// transport. DeviceMissing has general advice for Serial and Usb and is redirected for Tcp, so
// another kind gets null.
const Text* causeText(FailureCause cause, PortKind kind, Fact fact = Fact::None)
{
    // A printer on the network that is not there is one that cannot be reached.
    if (cause == FailureCause::DeviceMissing && kind == PortKind::Tcp) cause = FailureCause::NotReachable;
    const Text* general = nullptr;
    for (const CauseText& row : kCauseTexts) {
        if (row.cause != cause || row.fact != fact) continue;
        // A row for this very transport ends the search, while one without a transport is only
        // remembered, so it does not matter which comes first: PermissionDenied gives the lp
        // advice over Usb and the dialout advice over Serial.
        if (row.kind == kind) return &row.text;
        if (!row.kind) general = &row.text;
    }
    return general;
}

// The separator goes in once the result holds text: "a" and "b" give "a, b", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// The sentences of the facts in `d` that go with `cause`, in `language`; empty when it holds
// none of them.
std::string factsText(FailureCause cause, PortKind kind, std::string_view where, UiLanguage language,
                      const PortDiagnosis& d)
{
    std::string out;
    // A fact without a row for this cause and transport adds nothing, so the cases below need not
    // check the transport: an rfcomm number is ignored over Usb. The values are views and must
    // stay alive until the call returns.
    auto say = [&](Fact fact, std::initializer_list<std::string_view> values) {
        const Text* text = causeText(cause, kind, fact);
        if (!text) return;
        if (!out.empty()) out += ' ';
        out += fillText(text->in(language), values);
    };
    const std::string_view device = d.device.empty() ? where : std::string_view(d.device);
    switch (cause) {
    case FailureCause::PermissionDenied:
        // The second sentence says "that group" and leans on the first, so without a group name
        // neither is given and the general advice stands.
        if (d.group.empty()) break;
        say(Fact::OwningGroup, {device, d.group, d.group, d.user});
        if (d.modeWithoutGroupAccess) {
            char mode[8];
            // The mask drops the file type bits and leaves at most four octal digits, which fit
            // the buffer with the terminating null: 0100600 becomes 0600.
            std::snprintf(mode, sizeof mode, "%04o", *d.modeWithoutGroupAccess & 07777u);
            say(Fact::GroupWithoutAccess, {mode});
        }
        break;
    case FailureCause::InUse: {
        std::vector<std::string> programs;
        for (const DeviceHolder& h : d.holders) programs.push_back(h.name + " (pid " + std::to_string(h.pid) + ")");
        if (!programs.empty()) say(Fact::Holders, {device, joined(programs)});
        // Holders and queue are independent: both found give two sentences, neither found leaves
        // the text empty.
        if (!d.queue.empty()) say(Fact::Queue, {d.queue, device});
        break;
    }
    case FailureCause::DeviceMissing:
        if (d.unboundRfcomm) say(Fact::UnboundRfcomm, {device, std::to_string(*d.unboundRfcomm)});
        if (!d.otherUsbPrinters.empty()) say(Fact::OtherUsbPrinters, {joined(d.otherUsbPrinters)});
        break;
    default: break;
    }
    return out;
}

} // namespace

// ENODEV and ENXIO can come from a node that exists with no device behind it, so they count as
// missing just as ENOENT does.
FailureCause causeOfOpenError(int err)
{
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO: return FailureCause::DeviceMissing;
    case EACCES:
    case EPERM: return FailureCause::PermissionDenied;
    case EBUSY: return FailureCause::InUse;
    // Unknown has no row in the table, so failureDetail() ends up showing the link's own error
    // text for it.
    default: return FailureCause::Unknown;
    }
}

FailureCause causeOf(Verify result)
{
    switch (result) {
    case Verify::NoAnswer: return FailureCause::NoAnswer;
    case Verify::WrongAnswer: return FailureCause::WrongAnswer;
    // Ok is no failure and NotOpen says nothing about an answer, so both become Unknown. Without a
    // default label, a compiler can warn about a Verify value added later and not handled here.
    case Verify::Ok:
    case Verify::NotOpen: break;
    }
    return FailureCause::Unknown;
}

// A COM name whose tty is missing may be mapped to the wrong one: the mapping of that very name
// is what to check.
constexpr Text kComMapping{" Check that %s is mapped to the right device (--map %s=/dev/ttyUSB0).",
                           " %s 포트가 올바른 장치로 지정되어 있는지(--map %s=/dev/ttyUSB0) 확인하십시오."};

std::string failureCauseText(FailureCause cause, PortKind kind, std::string_view where, UiLanguage language,
                             std::string_view portName, const PortDiagnosis& diagnosis)
{
    // Facts replace the general text whole, and the COM mapping hint below with it.
    if (std::string facts = factsText(cause, kind, where, language, diagnosis); !facts.empty()) return facts;
    const Text* text = causeText(cause, kind);
    if (!text) return {};
    std::string out = fillText(text->in(language), {where});
    // The hint is added for a COM name only. With COM3 leading to a missing /dev/ttyS2, the text
    // names /dev/ttyS2 as the device that does not exist, then asks to check the mapping of COM3
    // with --map COM3=/dev/ttyUSB0.
    if (cause == FailureCause::DeviceMissing && kind == PortKind::Serial && comNumber(portName))
        out += fillText(kComMapping.in(language), {portName, portName});
    return out;
}

std::string failureDetail(const PrinterLink& link, std::string_view where, UiLanguage language,
                          std::string_view portName, const PortDiagnosis& diagnosis)
{
    std::string detail = failureCauseText(link.lastCause(), link.kind(), where, language, portName, diagnosis);
    // An empty text means that neither a fact nor a table row fits the link's last cause.
    return detail.empty() ? link.lastError() : detail;
}

FailureCause silenceCause(const PrinterLink& link)
{
    const FailureCause cause = link.lastCause();
    // Both conditions must hold: an open link counts as NoAnswer even if its last cause is
    // Unplugged, and so does a closed link whose last cause is something else, such as InUse.
    if (!link.isOpen() && (cause == FailureCause::Closed || cause == FailureCause::Unplugged)) return cause;
    return FailureCause::NoAnswer;
}

} // namespace mst
