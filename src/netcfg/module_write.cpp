/*
 * Saves one configuration record to a network module. writeModule runs the checks first, so a
 * refused record opens no socket, then resolves the destination, opens the module socket and hands
 * over to runModuleWrite. That sends the patched request twice and polls for replies until
 * AcceptReply takes one or the wait ends. Each outcome leaves as a ModuleWriteResult, whose number
 * moduleWriteMessage turns into text.
 */
#include "netcfg/module_write.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/trace.h"
#include "netcfg/config_checks.h"
#include "netcfg/module_search.h"
#include "netcfg/net_texts.h"

namespace mst::netcfg {

namespace {
struct CodeText {
    int number;
    Text text;
};
// Keyed by the numeric values of ModuleWriteCode, so a new negative code needs a row here or it is
// shown as an invalid code. Errno values are positive and so never match a row.
constexpr CodeText kMessages[] = {
    {-100, texts::kPasswordMismatch}, {-200, texts::kNoResponse},  {-300, texts::kLocalIpError},
    {-400, texts::kMacroSyntax},      {-500, texts::kIoAddress},   {-600, texts::kLocalPort},
    {-601, texts::kPort23},           {-602, texts::kModbusPort},  {-603, texts::kPort80},
    {-604, texts::kPort50005},        {-605, texts::kPort50006},   {-700, texts::kProductMismatch},
    {-800, texts::kUnknownError},     {-900, texts::kNothingToWrite}, {-901, texts::kTooLarge},
};

ModuleWriteResult result(ModuleWriteCode code, int error = 0)
{
    return {code, error};
}

bool allZero(ByteView b)
{
    return std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; });
}
} // namespace

std::string moduleWriteMessage(int number, UiLanguage language)
{
    for (const auto& m : kMessages)
        if (m.number == number) return std::string(m.text.in(language));
    return texts::withNumber(texts::kInvalidCode, language, number);
}

ModuleWriteResult checkModuleWrite(const DeviceConfig& record, const StoredStreamList& stored)
{
    if (!stored.find(record.mac)) return result(ModuleWriteCode::NothingToWrite);
    if (!CheckAddress(record)) return result(ModuleWriteCode::LocalAddress);
    // The cast has no range check, so PortCheck values have to land on ModuleWriteCode when 500 is
    // subtracted: -100 becomes -600 (LocalPortDuplicate) and -105 becomes -605 (Port50006).
    if (const PortCheck c = CheckPorts(record); c != PortCheck::Ok)
        return result(static_cast<ModuleWriteCode>(static_cast<int>(c) - 500));
    // Bit 0x02 of the first option byte decides: 0x03 has it set, 0x05 does not. With it clear, or
    // on a product outside the check, the macros cannot stop the save.
    const bool macrosOn = (record.ioOptions[0] & 0x02) != 0;
    if (isPortCheckedIoProduct(record.productCode, record.productCodeExt) && macrosOn &&
        CheckMacros(record) != kMacrosValid)
        return result(ModuleWriteCode::MacroSyntax);
    if (!checkIoAddresses(record)) return result(ModuleWriteCode::IoAddress);
    return result(ModuleWriteCode::Ok);
}

ModuleWriteResult runModuleWrite(UdpSocket& socket, Clock& clock, const Ipv4Endpoint& to,
                                 const ProtocolSettings& protocol, StoredStreamList& stored, DeviceConfig& record)
{
    // A copy, so the password swap does not touch the caller's record, which stays as it was
    // unless a reply is accepted.
    DeviceConfig request = record;
    // A module with a password takes the one of the settings file (the window has no entry
    // for it).
    if (!allZero(request.password)) request.password = protocol.modulePassword;
    const WriteRequest built = buildWriteRequest(request, stored, protocol);
    if (built.error == WriteRequestError::NoStoredStream) return result(ModuleWriteCode::NothingToWrite);
    if (built.error == WriteRequestError::TooLarge) return result(ModuleWriteCode::TooLarge);

    ConfigExchange ex;
    ex.command = ConfigCommand::Write;
    ex.request = request;
    ex.stored = &stored;
    socket.sendTo(built.datagram, to); // only the second send's failure counts
    clock.sleepMs(kRequestRepeatGapMs);
    if (const int error = socket.sendTo(built.datagram, to); error != 0)
        return result(ModuleWriteCode::SocketError, error);

    // The deadline is fixed after the second send, so the gap between the two requests does not
    // shorten the wait.
    const uint64_t end = clock.nowMs() + kModuleWriteWaitMs;
    std::array<uint8_t, kMaxDatagram> buf{};
    const int fd = socket.fd();
    for (std::size_t n = 0; n < kMaxWindowWakeups; ++n) {
        if (waitReadable(clock, std::span<const int>(&fd, 1), end) < 0) break;
        const auto got = socket.receive(buf);
        if (got.status == UdpReceive::Error) break;
        // An empty wake-up or a cut-off datagram is passed over and the wait resumes with the same
        // deadline; it does not count as the module's answer.
        if (got.status == UdpReceive::Nothing || got.truncated) continue;
        if (AcceptReply(ex, got.sender, ByteView(buf.data(), got.length), protocol, got.senderPort) ==
            AcceptResult::Accepted) {
            // The record is replaced before the status is looked at, so a refusal changes it too.
            // A caller that wants to keep its values on failure passes a copy.
            record = ex.modules.front().config;
            switch (ex.modules.front().header.status()) {
            case static_cast<uint8_t>(ConfigStatus::Done): return result(ModuleWriteCode::Ok);
            case static_cast<uint8_t>(ConfigStatus::PasswordMismatch): return result(ModuleWriteCode::PasswordMismatch);
            case static_cast<uint8_t>(ConfigStatus::ProductMismatch): return result(ModuleWriteCode::ProductMismatch);
            default: return result(ModuleWriteCode::UnknownError);
            }
        }
        // A socket with more datagrams queued stays readable, so the deadline is also tested after
        // each datagram that was not accepted.
        if (clock.nowMs() >= end) break;
    }
    return result(ModuleWriteCode::NoResponse);
}

ModuleWriteResult writeModule(const NetSettings& settings, Clock& clock, const ProtocolSettings& protocol,
                              StoredStreamList& stored, DeviceConfig& record)
{
    if (auto checked = checkModuleWrite(record, stored); !checked.ok()) return checked;
    const auto to = moduleDestination(settings);
    // Broadcast text that does not parse sets no errno of its own, so one is supplied here;
    // number() would otherwise have nothing to show for this SocketError.
    if (!to) return result(ModuleWriteCode::SocketError, EDESTADDRREQ);
    UdpSocket socket;
    if (openModuleSocket(socket, settings) != UdpOpen::Ok) {
        trace::line("module write: no socket on port " + std::to_string(settings.modulePort) + " (errno " +
                    std::to_string(socket.lastErrno()) + ")");
        return result(ModuleWriteCode::SocketError, socket.lastErrno());
    }
    return runModuleWrite(socket, clock, *to, protocol, stored, record);
}

} // namespace mst::netcfg
