/*
 * Stores the record of a printer save in a file with its secrets blanked, then reads that file
 * back and traces its fields. writeResultLog drives the sequence, and the trace comes from the
 * bytes read, not from the record passed in, so it shows what the file really holds. Either
 * failure ends it early with a status and no readBack; resultLogMessage turns that status into
 * text for the user.
 */
#include "netcfg/result_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "core/replacing_write.h"
#include "core/trace.h"
#include "core/unique_fd.h"
#include "netcfg/net_texts.h"

namespace mst::netcfg {

namespace {
using wifi::Field;
namespace field = wifi::field;

std::string addressLine(const char* name, const wifi::WifiSettings& r, Field f)
{
    const std::string text = r.raw(f);
    int o[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        o[i] = static_cast<int>(std::strtol(text.substr(static_cast<std::size_t>(i) * 2, 2).c_str(), nullptr, 16));
    return std::string(name) + "[" + text + "]=" + std::to_string(o[0]) + "." + std::to_string(o[1]) + "." +
           std::to_string(o[2]) + "." + std::to_string(o[3]);
}

// The character of a one-character field chooses one of `names`; anything else is unknown.
template <std::size_t N>
std::string choice(const wifi::WifiSettings& r, Field f, const std::array<const char*, N>& names)
{
    // The range test keeps a digit from reading past the table: 3 in WPAAUTH, which has three
    // names, gives the unknown text.
    const int d = r.digit(f);
    if (d >= 0 && static_cast<std::size_t>(d) < N) return names[static_cast<std::size_t>(d)];
    return std::string(traces::kUnknownSetting);
}
} // namespace

// Works on a copy, so the caller's record keeps its keys. The fields are zeroed rather than
// removed, which keeps the size and every offset. A new field that holds a secret must be added to
// this list, or it will reach the file and possibly the trace.
wifi::WifiSettings withoutSecrets(const wifi::WifiSettings& record)
{
    Bytes b(record.bytes().begin(), record.bytes().end());
    for (const Field f : {field::KEY1, field::KEY2, field::KEY3, field::KEY4, field::WPAKEY, field::EAPPASSWORD})
        std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(f.offset), f.length, 0);
    return *wifi::WifiSettings::fromBytes(b);
}

wifi::WifiSettings resultLogRecord(ByteView fileBytes)
{
    // A short file reads as what it holds followed by zero bytes; bytes past the record are
    // not part of it.
    std::array<uint8_t, wifi::WifiSettings::kSize> back{};
    std::copy_n(fileBytes.begin(), std::min(fileBytes.size(), back.size()), back.begin());
    return *wifi::WifiSettings::fromBytes(back);
}

ResultLog writeResultLog(const std::string& path, const wifi::WifiSettings& sent)
{
    ResultLog log;
    const wifi::WifiSettings record = withoutSecrets(sent);
    // A new file renamed over the name: a symlink planted there is replaced, not written
    // through, and a crash leaves the previous log whole.
    if (const ReplacingWrite written = writeReplacing(path, record.view()); !written.ok()) {
        trace::line("result log " + path + ": " + written.step + " failed (errno " + std::to_string(written.error) + ")");
        log.status = ResultLogWrite::NotCreated;
        return log;
    }
    // The name may have changed since the write, so the open refuses a symlink and does not block
    // on a FIFO. The type is then checked on the open descriptor, not on the path, so the file
    // checked is the file read.
    const UniqueFd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        log.status = ResultLogWrite::NotOpened;
        return log;
    }
    std::array<uint8_t, wifi::WifiSettings::kSize> back{};
    std::size_t got = 0;
    // One read may return less than asked for, so reading goes on until the record is full. An
    // interrupted call is repeated; end of file or another error stops the loop, and
    // resultLogRecord fills the rest with zeros.
    while (got < back.size()) {
        const ssize_t n = ::read(in.get(), back.data() + got, back.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    log.readBack = resultLogRecord(ByteView(back.data(), got));
    traceResultRecord(*log.readBack);
    return log;
}

std::optional<Text> resultLogMessage(ResultLogWrite status)
{
    switch (status) {
    case ResultLogWrite::Written: return std::nullopt;
    case ResultLogWrite::NotCreated: return texts::kResultNotCreated;
    case ResultLogWrite::NotOpened: return texts::kResultNotOpened;
    }
    // Reached only for a value outside the enumerators. With no default case, the compiler can
    // warn when a new status is not handled.
    return std::nullopt;
}

void traceResultRecord(const wifi::WifiSettings& r)
{
    trace::line("PacketVersion=" + r.raw(field::Version));
    trace::line("MAC=" + r.raw(field::MacAddress));
    trace::line("SSID=" + r.ssid());
    const int dhcp = r.digit(field::DHCP);
    trace::line(dhcp == 1 ? "DHCP ENABLE" : dhcp == 0 ? "DHCP DISABLE" : std::string(traces::kUnknownSetting));
    trace::line(addressLine("IP", r, field::IP));
    trace::line(addressLine("NETMASK", r, field::SUBNET));
    trace::line(addressLine("GATEWAY", r, field::GATEWAY));
    trace::line(addressLine("DNS", r, field::DNS));
    trace::line(choice(r, field::MODE, std::array<const char*, 2>{"Ad-hoc", "Infrastructure"}));
    // The mode is traced again as its raw byte, which shows a value the names above do not cover:
    // the character '1' gives "Mode=49 1". The unsigned cast keeps bytes above 127 positive, and a
    // zero byte is shown as a space so that no NUL enters the line.
    const char mode = static_cast<char>(r.bytes()[field::MODE.offset]);
    trace::line("Mode=" + std::to_string(static_cast<int>(static_cast<unsigned char>(mode))) + " " +
                std::string(1, mode == 0 ? ' ' : mode));
    trace::line("CHANNEL=" + r.raw(field::CHANNEL));
    // The names stand in the order of the list indexes that buildPrinterSaveRecord writes as
    // digits; reordering either side would mislabel the trace.
    trace::line(choice(r, field::ENCRYPTION,
                       std::array<const char*, 4>{"Wi-Fi Encryption : None", "Wi-Fi Encryption : WEP-40Bit",
                                                  "Wi-Fi Encryption : WEP-104Bit", "Wi-Fi Encryption : WPA"}));
    trace::line(choice(r, field::AUTHENTICATION,
                       std::array<const char*, 4>{"Wi-Fi Authentication : None", "Wi-Fi Authentication : Open",
                                                  "Wi-Fi Authentication : Shared", "Wi-Fi Authentication : Both"}));
    trace::line("KEY USE : " + std::to_string(r.useKey()));
    trace::line(choice(r, field::WPAAUTH,
                       std::array<const char*, 3>{"WPA KEY Type : None", "WPA KEY Type : WPA-PSK",
                                                  "WPA KEY Type : WPA2-PSK"}));
    trace::line(choice(r, field::WPAENC,
                       std::array<const char*, 2>{"WPA Encryption Type : TKIP", "WPA Encryption Type : AES"}));
    // The port is stored as hex text: "238C" is traced as 9100.
    trace::line("TCP PORT=" + std::to_string(std::strtol(r.raw(field::TCPPORT).c_str(), nullptr, 16)));
}

} // namespace mst::netcfg
