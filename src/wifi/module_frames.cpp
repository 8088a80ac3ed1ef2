/*
 * Turns element positions and data into command texts and byte frames, and turns replies back into
 * bytes and a verdict. For a write, buildElement makes the element bytes, elementHexText spells
 * them out and adds the CR, writeElementText puts the address in front and ModuleFrame::encode
 * adds the header. For a read, readElementText asks and judgeReadReply cuts the hexadecimal part
 * out of the reply and decodes it. Both directions take their addresses from one constant table
 * indexed by SettingPosition. Nothing is remembered between calls, so a caller with a partial
 * frame must keep the bytes and pass them again with more.
 */
#include "wifi/module_frames.h"

#include <algorithm>
#include <cstdio>

#include "wifi/config_element.h"

namespace mst::wifi {
namespace {

// Two upper-case hexadecimal digits for every byte value: the element commands name a type
// and an index by the digits of their header bytes ("w 20 00" for type 32).
struct HexPairs {
    std::array<std::array<char, 2>, 256> pairs{};
    constexpr HexPairs()
    {
        constexpr std::string_view kDigits = "0123456789ABCDEF";
        for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {kDigits[i >> 4], kDigits[i & 0x0F]};
    }
};
// The string views in kSettingKeys point into this table, so it must live as long as the program;
// digits built in a local would leave them dangling.
constexpr HexPairs kHexPairs{};

constexpr SettingKey elementKey(netcfg::ElementType type, uint8_t index)
{
    const auto typeByte = static_cast<uint8_t>(type);
    return {std::string_view(kHexPairs.pairs[typeByte].data(), 2), std::string_view(kHexPairs.pairs[index].data(), 2),
            typeByte, index};
}

using T = netcfg::ElementType;
// Entry i belongs to the SettingPosition with value i, so the order must follow that enum and not
// the element index: Ssid (4) is Wifi index 1, WifiFlags (5) is Wifi index 0.
constexpr std::array<SettingKey, 14> kSettingKeys = {{
    elementKey(T::Address, 0),
    elementKey(T::Address, 1),
    elementKey(T::Address, 2),
    elementKey(T::Address, 3),
    elementKey(T::Wifi, 1),
    elementKey(T::Wifi, 0),
    elementKey(T::Wifi, 2),
    elementKey(T::Wifi, 3),
    elementKey(T::Wifi, 4),
    elementKey(T::Wifi, 5),
    {"00", "0", 0x00, 0x00}, // the "c 0" query; never read as an element
    elementKey(T::Options, 0),
    elementKey(T::Wifi, 0x15),
    elementKey(T::NetSettings, 0),
}};

std::string word(uint16_t value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(value));
    return buf;
}

bool startsWith(ByteView bytes, std::string_view prefix)
{
    // The size test comes first because std::equal would read past the end of a shorter reply.
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

} // namespace

Bytes passThroughCommand(bool on) { return {kEsc, '[', 'M', static_cast<uint8_t>(on ? 0x01 : 0x00)}; }
Bytes factoryResetCommand() { return {kEsc, '[', 'D', 'S'}; }
Bytes wpsCommand() { return {kEsc, '[', 'W', 'P'}; }

Bytes ModuleFrame::encode() const
{
    // The count has to fit one byte: without the limit, a text of 256 characters would be sent
    // with the count 0.
    const std::size_t n = std::min(text.size(), kMaxText);
    Bytes out(kHeader + n);
    out[0] = kEsc;
    out[1] = '[';
    out[2] = 'D';
    out[3] = static_cast<uint8_t>(n);
    std::copy_n(text.begin(), n, out.begin() + kHeader);
    return out;
}

FrameParse ModuleFrame::decode(ByteView bytes, ModuleFrame& out, std::size_t& used)
{
    static constexpr uint8_t kIntro[3] = {kEsc, '[', 'D'};
    // Compares only as many intro bytes as have arrived, so a lone ESC, or no bytes at all, gives
    // NeedMore while a wrong byte is Invalid at once.
    const std::size_t k = std::min<std::size_t>(bytes.size(), 3);
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(k), kIntro)) return FrameParse::Invalid;
    if (bytes.size() < kHeader) return FrameParse::NeedMore;
    const std::size_t n = bytes[3];
    if (bytes.size() < kHeader + n) return FrameParse::NeedMore;
    out.text.assign(reinterpret_cast<const char*>(bytes.data()) + kHeader, n);
    // Set only on Complete, like `out`. The text "c 0\r" has count 4 and uses 8 bytes; bytes after
    // them are left for the caller.
    used = kHeader + n;
    return FrameParse::Complete;
}

const SettingKey& settingKey(SettingPosition position)
{
    const auto i = static_cast<std::size_t>(position);
    return kSettingKeys[i < kSettingKeys.size() ? i : 0];
}

std::optional<SettingPosition> settingPositionOf(uint8_t typeByte, uint8_t indexByte)
{
    for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
        // This entry's zero header bytes are placeholders; without the skip, a 00 00 header could
        // be reported as Information.
        if (static_cast<SettingPosition>(i) == SettingPosition::Information) continue;
        if (kSettingKeys[i].typeByte == typeByte && kSettingKeys[i].indexByte == indexByte)
            return static_cast<SettingPosition>(i);
    }
    return std::nullopt;
}

ModuleGuards ModuleGuards::from(const ProtocolSettings& settings)
{
    ModuleGuards g;
    g.unlock = settings.unlockGuard;
    g.load = settings.loadGuard;
    g.flashWrite = settings.flashWriteGuard;
    return g;
}

std::string readElementText(SettingPosition position)
{
    const SettingKey& k = settingKey(position);
    return "r " + std::string(k.type) + " " + std::string(k.index) + "\r";
}

std::string infoQueryText() { return "c 0\r"; }

// Adds no CR of its own: `hexText` must end with one, as the result of elementHexText does.
std::string writeElementText(SettingPosition position, std::string_view hexText)
{
    const SettingKey& k = settingKey(position);
    return "w " + std::string(k.type) + " " + std::string(k.index) + " " + std::string(hexText);
}

std::string unlockText(const ModuleGuards& g) { return "u " + word(g.unlock[0]) + " " + word(g.unlock[1]) + "\r"; }
std::string eraseText() { return "e 4\r"; }
std::string loadText(const ModuleGuards& g) { return "l " + word(g.load) + "\r"; }
std::string flashWriteText(const ModuleGuards& g) { return "f " + word(g.flashWrite) + "\r"; }

std::string factorySequenceText(const ModuleGuards& g)
{
    // Fixed-width words keep the length constant: 12 + 4 + 7 + 7 = 30 characters.
    return unlockText(g) + eraseText() + loadText(g) + flashWriteText(g);
}

Bytes buildElement(SettingPosition position, ByteView data)
{
    const SettingKey& k = settingKey(position);
    Bytes element;
    netcfg::appendElement(element, k.typeByte, k.indexByte, data);
    return element;
}

std::string elementHexText(ByteView element)
{
    std::string text = toHex(element, " ");
    text += '\r';
    return text;
}

Bytes decodeElementHex(ByteView text)
{
    Bytes out;
    out.reserve(text.size() / 2);
    // -1 means no digit is waiting. A skipped character does not clear a waiting digit, so "0 3"
    // still decodes to the byte 03.
    int high = -1;
    for (uint8_t c : text) {
        const int v = hexDigit(static_cast<char>(c));
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

ElementReply judgeWriteReply(ByteView reply)
{
    if (reply.empty()) return ElementReply::NoReply;
    return startsWith(reply, "701") ? ElementReply::Accepted : ElementReply::Refused;
}

ReadReply judgeReadReply(ByteView reply)
{
    ReadReply r;
    if (reply.empty()) return r;
    r.judgement = ElementReply::Refused;
    // The length test also keeps the unsigned subtraction below from wrapping. A reply of exactly
    // 13 bytes passes with an empty element, so check the element's size before reading its
    // header. With 24 bytes, 11 characters remain, enough for "AA BB CC DD".
    if (!startsWith(reply, "701\r\n") || reply.size() < kReadReplyFront + kReadReplyBack) return r;
    r.element = decodeElementHex(reply.subspan(kReadReplyFront, reply.size() - kReadReplyFront - kReadReplyBack));
    r.judgement = ElementReply::Accepted;
    return r;
}

std::string ModuleInfo::macText() const
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return buf;
}

std::optional<ModuleInfo> decodeModuleInfo(ByteView block)
{
    if (block.size() < 14) return std::nullopt;
    ModuleInfo info;
    std::copy_n(block.begin(), 8, info.version.begin());
    std::copy_n(block.begin() + 8, 6, info.mac.begin());
    return info;
}

ModuleFirmwareLevel firmwareLevelFromVersion(uint8_t versionByte2, uint8_t versionByte3)
{
    // The second byte counts only when the first is 1: (1, 5) gives Level1, (1, 6) Level2, (2, 0)
    // Level3 and (0, 9) Level1.
    if (versionByte2 == 1 && versionByte3 > 5) return ModuleFirmwareLevel::Level2;
    if (versionByte2 > 1) return ModuleFirmwareLevel::Level3;
    return ModuleFirmwareLevel::Level1;
}

RecordFrame RecordFrame::read() { return RecordFrame{}; }

RecordFrame RecordFrame::write(const WifiSettings& record)
{
    RecordFrame f;
    f.request = RecordRequest::Write;
    f.record = record;
    return f;
}

Bytes RecordFrame::encode() const
{
    Bytes out(kSize, ' ');
    // Each literal is split after \x02 because a hexadecimal escape would otherwise swallow the
    // digits that follow. Both heads are 10 bytes long, which is kRecordAt.
    const std::string_view head = request == RecordRequest::Read ? "\x1b[\x02" "11111\r\n" : "\x1b[\x02" "00000\r\n";
    std::copy(head.begin(), head.end(), out.begin());
    if (request == RecordRequest::Write) std::copy(record.bytes().begin(), record.bytes().end(), out.begin() + kRecordAt);
    out[kSize - 3] = '\r';
    out[kSize - 2] = '\n';
    out[kSize - 1] = kEtx;
    return out;
}

RecordReply parseRecordReply(ByteView reply)
{
    RecordReply r;
    if (reply.empty()) return r;
    r.status = RecordReplyStatus::BadFraming;
    // At least 8 + 1013 = 1021 bytes are needed, which also makes the indexing below valid. The
    // closing CR LF ETX is not checked here; endsRecordReply looks for it.
    if (reply.size() < kRecordReplyRecordAt + WifiSettings::kSize) return r;
    if (reply[0] != kStx || reply[6] != '\r' || reply[7] != '\n') return r;
    r.record = WifiSettings::fromBytes(reply.subspan(kRecordReplyRecordAt, WifiSettings::kSize));
    r.status = RecordReplyStatus::Accepted;
    return r;
}

bool endsRecordReply(ByteView bytes)
{
    const std::size_t n = bytes.size();
    return n >= 3 && bytes[n - 3] == '\r' && bytes[n - 2] == '\n' && bytes[n - 1] == kEtx;
}

} // namespace mst::wifi
