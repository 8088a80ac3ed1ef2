// Hostile settings files through the whole update the Wi-Fi window makes as it closes: read,
// every key set, written beside and renamed over. The input is split at its first 0xFF byte:
// what comes before chooses the window's values, what follows is the file. Whatever the
// file holds, the update never stores a key or the WPA key, never leaves a temporary file
// behind, keeps the file's mode, and a file it does not report written stays as it was.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "netcfg/settings_file.h"

using namespace mst;
using namespace mst::netcfg;

namespace {

// A private folder in memory (fsync there costs nothing), made once.
const std::string& folder()
{
    // Never destroyed: the clean-up registered below runs after the statics are gone.
    static const std::string& path = *new std::string([] {
        std::string templ = std::filesystem::exists("/dev/shm") ? "/dev/shm/mst-fuzz-ini-XXXXXX" : "/tmp/mst-fuzz-ini-XXXXXX";
        if (!::mkdtemp(templ.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return templ;
    }());
    return path;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr std::string_view kKey = "K3yNeverStored";
constexpr std::string_view kWpaKey = "WpaNeverStored";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = in.find('\xFF');
    const std::string_view choice = in.substr(0, cut == std::string_view::npos ? in.size() : cut);
    const std::string_view file = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
    auto at = [&](std::size_t i) -> uint8_t { return i < choice.size() ? static_cast<uint8_t>(choice[i]) : 0; };

    SettingsFileValues v;
    v.version = std::string(choice.substr(0, std::min<std::size_t>(2, choice.size())));
    v.macText = std::string(choice.substr(std::min<std::size_t>(2, choice.size()), 17));
    v.ssid = std::string(choice.substr(std::min<std::size_t>(19, choice.size())));
    v.dhcp = (at(0) & 1) != 0;
    v.ip = {at(1), at(2), at(3), at(4)};
    v.modeIndex = at(5) % 3;
    v.channelIndex = at(6) % 20;
    v.encryptionIndex = at(7) % 5;
    v.authIndex = at(8) % 4;
    v.keyIndex = at(9) % 6 - 1;
    v.keyInUse = std::string(kKey.substr(0, at(10) % (kKey.size() + 1)));
    v.keyFormat = (at(11) & 1) != 0 ? wifi::KeyFormat::Ascii : wifi::KeyFormat::Hex;
    v.wpaKey = std::string(kWpaKey) + std::string(at(12) % 30, 'x');
    v.tcpPortField = std::string(choice.substr(std::min<std::size_t>(13, choice.size()), 4));

    const std::string path = folder() + "/QX_WIFI.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    const mode_t mode = 0600 | (at(13) & 0066);
    if (::chmod(path.c_str(), mode) != 0) std::abort();
    const auto kind = (at(14) & 1) != 0 ? wifi::ModuleKind::Quatech : wifi::ModuleKind::Inc;

    const SettingsFileUpdate r = updateSettingsFile(path, kind, v);
    const std::string after = readAll(path);
    switch (r) {
    case SettingsFileUpdate::Written:
    case SettingsFileUpdate::KeyTooLong:
    case SettingsFileUpdate::KeyNotMatched:
    case SettingsFileUpdate::WpaKeyTooLong: {
        // Secrets reach the file only if the input held them already (in the file, or in a
        // value that is stored, such as the SSID).
        if (after.find(kKey.substr(0, 4)) != std::string::npos && in.find(kKey.substr(0, 4)) == std::string_view::npos)
            std::abort();
        if (after.find(kWpaKey) != std::string::npos && in.find(kWpaKey) == std::string_view::npos) std::abort();
        if (after.find("USEKEY=") == std::string::npos) std::abort();
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 07777) != mode) std::abort();
        break;
    }
    default:
        if (after != file) std::abort();
        break;
    }
    // Nothing but the file is left in the folder.
    for (const auto& e : std::filesystem::directory_iterator(folder()))
        if (e.path().filename() != "QX_WIFI.ini") std::abort();
    return 0;
}
