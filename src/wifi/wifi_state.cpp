/*
 * Decodes the elements a module reports into a WifiState, and moves or clears the keys of a
 * settings record. applyElementData() handles one element per call, checking its length before
 * copying, so a full state builds up over several calls. The basic passphrase has to be applied
 * before the extended one, which is appended to it.
 */
#include "wifi/wifi_state.h"

#include <algorithm>

#include "wifi/wifi_flags.h"

namespace mst::wifi {
namespace {

using P = SettingPosition;

// Data bytes each position uses (the element's data starts after its 4-byte header).
std::size_t dataNeeded(SettingPosition p)
{
    // These sizes guard the unchecked copies in applyElementData(), so a longer read there needs a
    // larger number here. The key sizes are 4 x 5 = 20 and 4 x 13 = 52.
    switch (p) {
    case P::Ip:
    case P::Netmask:
    case P::Gateway:
    case P::Dns: return 4;
    case P::Ssid:
    case P::WpaPassphrase:
    case P::WpaPassphraseExtended: return 32;
    case P::WifiFlags: return 3;
    case P::Wep40Keys: return 20;
    case P::Wep104Keys: return 52;
    case P::Options: return 1;
    case P::NetParams: return 20;
    default: return 0;
    }
}

std::string zeroEndedText(ByteView bytes)
{
    // With no zero byte the search gives the end, so a full 32-byte text is taken whole.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
}

template <std::size_t N>
void storeKeys(std::array<WepKey<N>, 4>& keys, ByteView data)
{
    for (std::size_t k = 0; k < 4; ++k) {
        // Key k starts at k * N: for N = 13, index 2 covers bytes 26 to 38.
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(k * N), N, keys[k].raw.begin());
        keys[k].hex = toHex(keys[k].raw);
    }
}

} // namespace

void WifiState::clearKeys()
{
    wepKeys40 = {};
    wepKeys104 = {};
    wpaKeyText.clear();
}

bool applyElementData(SettingPosition position, ByteView element, WifiState& state)
{
    // Handled before the size check because this block is passed whole to its own decoder, without
    // skipping an element header.
    if (position == P::Information) {
        const auto info = decodeModuleInfo(element);
        if (!info) return false;
        state.macText = info->macText();
        return true;
    }
    if (element.size() < kElementHeader + dataNeeded(position)) return false;
    const ByteView data = element.subspan(kElementHeader);
    auto address = [&](Ipv4& a) { std::copy_n(data.begin(), 4, a.begin()); };
    switch (position) {
    case P::Ip: address(state.ip); break;
    case P::Netmask: address(state.subnet); break;
    case P::Gateway: address(state.gateway); break;
    case P::Dns: address(state.dns); break;
    case P::Ssid: state.ssid = zeroEndedText(data.first(32)); break;
    case P::WifiFlags: {
        // Three bytes are enough: the highest named field ends at bit 20.
        const WifiFlags flags = WifiFlags::fromElementData(data.first(3));
        state.modeIndex = flags.mode;
        state.channel = flags.channel;
        state.encryptionIndex = flags.wepKind;
        state.keyIndex = flags.keyIndex;
        state.authIndex = flags.authIndex;
        state.wpaMode = flags.wpaMode;
        state.wpaCipher = flags.wpaCipher;
        break;
    }
    case P::Wep40Keys: storeKeys(state.wepKeys40, data); break;
    case P::Wep104Keys: storeKeys(state.wepKeys104, data); break;
    case P::WpaPassphrase: state.wpaKeyText = zeroEndedText(data.first(32)); break;
    case P::WpaPassphraseExtended:
        // Cutting to 32 characters first means that applying this element again replaces the tail
        // instead of adding a second one.
        state.wpaKeyText = state.wpaKeyText.substr(0, 32) + zeroEndedText(data.first(32));
        break;
    case P::Options: state.dhcp = (data[0] & 0x08) != 0; break;
    case P::NetParams:
        std::copy_n(data.begin(), state.netParams.size(), state.netParams.begin());
        state.tcpPort = readLe16(data, 8);
        break;
    default: break; // 9/5: only whether the reply is acceptable matters
    }
    return true;
}

bool keysAreWriteOnly(ModuleKind kind) { return kind == ModuleKind::Quatech || kind == ModuleKind::Other; }

void clearKeys(WifiSettings& record)
{
    // An empty text makes the setter fill the whole field with zeros.
    for (int k = 1; k <= 4; ++k) record.setKey(k, "");
    record.setWpaKey("");
}

HeldKeys::~HeldKeys()
{
    // The loop variable is a reference; wiping copies would leave the members as they were.
    for (auto& k : wep) std::fill(k.begin(), k.end(), '\0');
    std::fill(wpa.begin(), wpa.end(), '\0');
}

HeldKeys takeKeys(WifiSettings& record)
{
    HeldKeys held;
    for (int k = 1; k <= 4; ++k) held.wep[static_cast<std::size_t>(k - 1)] = record.key(k);
    held.wpa = record.wpaKey();
    // Has to follow the copies above, or held would receive empty keys.
    clearKeys(record);
    return held;
}

} // namespace mst::wifi
