/*
 * Plays the Wi-Fi module as a state machine fed with raw bytes: receive() collects them,
 * parseOne() recognises one command at the front, and answer() shapes what goes back. Nothing but
 * the pass-through switch is understood until that switch has been made. After it, an element
 * module takes text commands in module frames, while the other kinds take whole records. Element
 * changes need an unlock first and land in a working store, which a separate command copies to
 * flash. What a program does wrong is kept as a list of problems beside the answer the module
 * gives.
 */
#include "sim/wifi_module_model.h"

#include <algorithm>
#include <cstdio>

#include "core/trace.h"
#include "wifi/config_element.h"
#include "wifi/wpa_psk.h"

namespace mst::sim {
namespace {

using wifi::kEsc;
using wifi::kEtx;
using wifi::kStx;
using wifi::WifiSettings;
namespace field = wifi::field;

// Answer codes at the start of every answer line.
constexpr std::string_view kOk = "701\r\n";
constexpr std::string_view kRefused = "702\r\n"; // the element is refused or unknown
constexpr std::string_view kLocked = "703\r\n";  // changes need the unlock first
constexpr std::string_view kBad = "704\r\n";     // a command the module cannot take
// What follows the hexadecimal text of a read answer (8 bytes, no hexadecimal digit).
constexpr std::string_view kReadTrailer = "\r\n\r\nOK\r\n";

// Bytes that no program can take for an identification, a "701" answer or a record.
const Bytes kGarbage = {0xA5, 0x3F, 0xEE, 0x7F, 0xC3};

// These addresses have rules of their own in writeCommand(): a key is checked against the
// passphrase and SSID held, and writing the passphrase clears its extension.
constexpr std::pair<uint8_t, uint8_t> kPsk{0x09, 0x05};
constexpr std::pair<uint8_t, uint8_t> kPassphrase{0x09, 0x04};
// Continues kPassphrase when that one fills its 32 bytes: 40 characters are held as 32 here before
// and 8 in this element.
constexpr std::pair<uint8_t, uint8_t> kPassphraseExtended{0x09, 0x15};
constexpr std::pair<uint8_t, uint8_t> kSsid{0x09, 0x01};

std::string_view identificationText(WifiModuleKind kind)
{
    switch (kind) {
    case WifiModuleKind::Element: return "Sollae Systems WLAN module\r\n";
    case WifiModuleKind::Quatech: return "QUATECH Airborne WLAN module\r\n";
    case WifiModuleKind::Inc: return "INC WLAN module\r\n";
    case WifiModuleKind::Other: return "WLAN module ready\r\n";
    }
    return "";
}

// Two upper-case hexadecimal digits, as the program sends them.
std::optional<uint8_t> hexPair(std::string_view t)
{
    // Lower case is refused on purpose: "4D" gives 4 << 4 | 13 = 77, while "4d" gives no value and
    // the command is answered as malformed.
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (t.size() != 2 || digit(t[0]) < 0 || digit(t[1]) < 0) return std::nullopt;
    return static_cast<uint8_t>(digit(t[0]) << 4 | digit(t[1]));
}

std::string address(std::pair<uint8_t, uint8_t> e)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u/%02X", e.first, e.second);
    return buf;
}

// Fixed-size storage: "MST-SIM" in 32 bytes is 7 characters and 25 zeros. Longer text is cut at
// `size` and then has no ending zero.
Bytes area(std::string_view text, std::size_t size)
{
    Bytes b(size, 0);
    std::copy_n(text.begin(), std::min(text.size(), size), b.begin());
    return b;
}

std::string zeroEnded(const Bytes& b)
{
    // With no zero in the area the whole of it is the text, so a result of 32 characters tells
    // writeCommand() that a passphrase may go on in the second element.
    return std::string(b.begin(), std::find(b.begin(), b.end(), uint8_t{0}));
}

} // namespace

std::optional<WifiModuleKind> wifiModuleKindFromName(std::string_view name)
{
    // Compares with wifiModuleKindName(), so each name is spelled in one place; a new kind still
    // has to be added to this list.
    for (WifiModuleKind k : {WifiModuleKind::Element, WifiModuleKind::Quatech, WifiModuleKind::Inc, WifiModuleKind::Other})
        if (wifiModuleKindName(k) == name) return k;
    return std::nullopt;
}

std::string_view wifiModuleKindName(WifiModuleKind kind)
{
    switch (kind) {
    case WifiModuleKind::Element: return "element";
    case WifiModuleKind::Quatech: return "quatech";
    case WifiModuleKind::Inc: return "inc";
    case WifiModuleKind::Other: return "other";
    }
    return "?";
}

std::string_view moduleProblemName(ModuleProblem p)
{
    switch (p) {
    case ModuleProblem::UnknownCommand: return "unknown module command";
    case ModuleProblem::BadCommand: return "malformed module command";
    case ModuleProblem::BadGuard: return "wrong guard word";
    case ModuleProblem::BadElementText: return "malformed element text";
    case ModuleProblem::BadElement: return "malformed element";
    case ModuleProblem::UnknownElement: return "unknown element";
    case ModuleProblem::Locked: return "change without unlock";
    case ModuleProblem::WrongFamily: return "command of the other module family";
    case ModuleProblem::BadRecordFrame: return "malformed record frame";
    }
    return "?";
}

// Gives both stores their first contents and is what a load brings back. It also fixes which
// elements exist and how long each is: writeCommand() refuses an unknown address or another
// length.
WifiModuleModel::ElementStore WifiModuleModel::factoryElements()
{
    ElementStore s;
    s[{0x03, 0x00}] = {192, 168, 0, 50};
    s[{0x03, 0x01}] = {255, 255, 255, 0};
    s[{0x03, 0x02}] = {192, 168, 0, 1};
    s[{0x03, 0x03}] = {192, 168, 0, 1};
    s[kSsid] = area("MST-SIM", 32);
    s[{0x09, 0x00}] = {0x61, 0x40, 0x00, 0x00}; // infrastructure, channel 6, open system
    s[{0x09, 0x02}] = Bytes(20, 0);
    s[{0x09, 0x03}] = Bytes(52, 0);
    s[kPassphrase] = Bytes(32, 0);
    s[kPassphraseExtended] = Bytes(32, 0);
    s[kPsk] = Bytes(32, 0);
    s[{0x05, 0x00}] = {0x02, 0x00, 0x02, 0x00};
    // The bytes run from 0x10 to 0x23, then offsets 8 and 9 take port 9100 (0x238C) as 8C 23. The
    // filling lets a test see whether a writer kept the bytes around the port.
    Bytes net(20);
    for (std::size_t i = 0; i < net.size(); ++i) net[i] = static_cast<uint8_t>(0x10 + i);
    writeLe16(net, 8, 9100);
    s[{0x20, 0x00}] = net;
    return s;
}

WifiSettings WifiModuleModel::factoryRecord(WifiModuleKind kind)
{
    std::array<uint8_t, WifiSettings::kSize> b{};
    // Blank is the ground state of a record: what nothing below sets stays spaces.
    b.fill(' ');
    // Bytes no field covers: a pattern, so that a writer that touches them is seen.
    for (auto [from, to] : {std::pair{261, 285}, {287, 301}, {676, 1012}})
        for (int i = from; i <= to; ++i) b[static_cast<std::size_t>(i)] = static_cast<uint8_t>('a' + i % 26);
    WifiSettings r = *WifiSettings::fromBytes(b);
    // Writes raw text into a field without the setters. Text longer than the field is cut, and
    // shorter text leaves the rest of the field as it was.
    auto put = [&](wifi::Field f, std::string_view text) {
        auto bytes = r.bytes();
        std::copy_n(text.begin(), std::min(text.size(), f.length), bytes.begin() + static_cast<std::ptrdiff_t>(f.offset));
        r = *WifiSettings::fromBytes(bytes);
    };
    put(field::Version, "03");
    r.setMacAddress({0x02, 0x00, 0x00, 0x4D, 0x53, 0x54});
    r.setSsid("MST-SIM");
    r.setDhcp(false);
    r.setIp({192, 168, 0, 50});
    r.setSubnet({255, 255, 255, 0});
    r.setGateway({192, 168, 0, 1});
    r.setDns({192, 168, 0, 1});
    r.setDigit(field::MODE, 1);
    r.setChannel(6);
    // QUATECH modules come set for WPA-PSK with AES, the others open.
    r.setDigit(field::ENCRYPTION, kind == WifiModuleKind::Quatech ? 3 : 0);
    r.setDigit(field::AUTHENTICATION, 1);
    r.setUseKey(1);
    for (int k = 1; k <= 4; ++k) {
        if (kind == WifiModuleKind::Inc) {
            // The four keys lie 26 bytes apart: key 3 starts at KEY1.offset + 52. This kind gets
            // plain spaces, while the others get what setKey() makes of an empty key.
            put({field::KEY1.offset + static_cast<std::size_t>(k - 1) * 26, 26}, std::string(26, ' '));
        } else {
            r.setKey(k, "");
        }
    }
    put(field::WPAAUTH, kind == WifiModuleKind::Inc ? "5" : kind == WifiModuleKind::Quatech ? "1" : "0");
    put(field::WPAENC, kind == WifiModuleKind::Inc ? "2" : kind == WifiModuleKind::Quatech ? "1" : "0");
    // A module set for WPA holds a passphrase (QUATECH's is write-only: an English read shows
    // none); an INC client chooses its WPA kind itself.
    r.setWpaKey(kind == WifiModuleKind::Quatech ? kQuatechFactoryPassphrase
                : kind == WifiModuleKind::Inc     ? kIncFactoryPassphrase
                                                  : "");
    r.setTcpPort(9100);
    put(field::FEATURELEVEL, kind == WifiModuleKind::Inc ? "3" : "0");
    put(field::EAPTYPE, "0");
    r.setEapId("");
    r.setEapPassword("");
    r.setCaCert("");
    r.setClientCert("");
    r.setPrivateKey("");
    put(field::FASTPROVISION, "0");
    r.setFastServers(1);
    if (kind == WifiModuleKind::Other) {
        put(field::LPDQUEUE, std::string(field::LPDQUEUE.length, ' ')); // no extended fields
    } else {
        r.setLpdEnable(false);
        r.setLpdQueue("lp");
        r.setChannel5g(6, WifiSettings::Align::Left);
    }
    r.setBand(kind == WifiModuleKind::Inc ? '2' : kind == WifiModuleKind::Quatech ? '0' : ' ');
    r.setCountry("US");
    return r;
}

// Members are initialised in the order the class declares them, so m_options and m_working must be
// declared before m_record and m_flash. The kind is read from m_options because the parameter has
// been moved from.
WifiModuleModel::WifiModuleModel(const ProtocolSettings& settings, WifiModuleOptions options)
    : m_guards(wifi::ModuleGuards::from(settings)), m_options(std::move(options)), m_working(factoryElements()),
      m_flash(m_working), m_record(factoryRecord(m_options.kind))
{
}

std::optional<Bytes> WifiModuleModel::element(uint8_t type, uint8_t index) const
{
    // Looks in the working store, so a change shows here before it has been written to flash.
    auto it = m_working.find({type, index});
    if (it == m_working.end()) return std::nullopt;
    return it->second;
}

// Puts the data into both stores directly, with no unlock, no length check and no count of a
// write. The first assignment copies because the second one moves.
void WifiModuleModel::setElement(uint8_t type, uint8_t index, Bytes data)
{
    m_working[{type, index}] = data;
    m_flash[{type, index}] = std::move(data);
}

void WifiModuleModel::problem(ModuleProblem p, std::string detail)
{
    // The trace line comes first, since `detail` is moved into the list afterwards.
    trace::line("sim wifi module: " + std::string(moduleProblemName(p)) + ": " + detail);
    m_problems.push_back({p, std::move(detail)});
}

bool WifiModuleModel::silentNow()
{
    // Counts on each call, so a command handler must call this exactly once. With a limit of 2,
    // calls one and two return false and the third true; the callers then consume the command
    // without carrying it out.
    ++m_commands;
    return m_options.silentAfterCommands && m_commands > *m_options.silentAfterCommands;
}

void WifiModuleModel::answer(Bytes bytes, std::vector<Bytes>& replies)
{
    // The order matters: a muted module sends nothing, not even garbage, and an empty answer is
    // not turned into garbage either.
    if (m_options.mute || bytes.empty()) return;
    if (m_options.garbage) bytes = kGarbage;
    const std::size_t n = m_options.splitBytes;
    if (n == 0 || bytes.size() <= n) {
        replies.push_back(std::move(bytes));
        return;
    }
    // With splitBytes 4, ten bytes go out as pieces of 4, 4 and 2.
    for (std::size_t at = 0; at < bytes.size(); at += n)
        replies.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + n)));
}

// Parsing is tried after each byte, so the result does not depend on how the transport cut the
// data. An unfinished command stays in m_stream for the next call, and the replies of one call are
// collected in order.
std::vector<Bytes> WifiModuleModel::receive(ByteView data)
{
    std::vector<Bytes> replies;
    for (uint8_t byte : data) {
        m_stream.push_back(byte);
        while (!m_stream.empty()) {
            std::size_t used = 0;
            const Parse p = parseOne(m_stream, used, replies);
            if (p == Parse::NeedMore) break;
            // Dropping a single byte lets the parser find the next ESC by itself: a stray 'A'
            // before a command costs just that 'A'.
            if (p == Parse::Unknown) used = 1;
            // parseOne() must set `used` to at least 1 for Applied and Answered; with 0 the same
            // bytes would be parsed again without end.
            m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<std::ptrdiff_t>(used));
        }
    }
    return replies;
}

WifiModuleModel::Parse WifiModuleModel::parseOne(ByteView s, std::size_t& used, std::vector<Bytes>& replies)
{
    // Every command starts ESC '['; the third byte says which.
    static constexpr uint8_t kIntro[2] = {kEsc, '['};
    // Compares as many bytes as there are, so a lone ESC counts as a possible start and waits
    // instead of being dropped.
    const std::size_t k = std::min<std::size_t>(s.size(), 2);
    if (!std::equal(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k), kIntro)) return Parse::Unknown;
    if (s.size() < 3) return Parse::NeedMore;
    const uint8_t which = s[2];

    if (which == 'M') {
        if (s.size() < 4) return Parse::NeedMore;
        used = 4;
        // Switching in either direction takes the unlock away, so a program has to unlock again in
        // each session.
        m_unlocked = false;
        // 0x01 enters pass-through and gets the identification. Other values leave it without an
        // answer, and one that is not 0x00 is recorded as a problem too.
        if (s[3] == 0x01) {
            m_passThrough = true;
            if (m_options.identification) {
                answer(bytesOf(*m_options.identification), replies);
            } else {
                answer(bytesOf(identificationText(m_options.kind)), replies);
            }
            // A muted module has added nothing, hence the test. receive() treats Applied and
            // Answered alike.
            return replies.empty() ? Parse::Applied : Parse::Answered;
        }
        if (s[3] != 0x00) problem(ModuleProblem::BadCommand, "pass-through switch with byte " + std::to_string(s[3]));
        m_passThrough = false;
        return Parse::Applied;
    }
    // Outside pass-through the bytes are not the module's: they are dropped one at a time until a
    // switch command turns up.
    if (!m_passThrough) return Parse::Unknown;

    if (which == 'D') {
        // For a record module the fourth byte decides between the factory reset ('S') and a module
        // frame, so it has to be there first. An element module goes straight to moduleFrame().
        if (isRecordKind()) {
            if (s.size() < 4) return Parse::NeedMore;
            if (s[3] == 'S') {
                used = 4;
                if (silentNow()) return Parse::Applied;
                if (m_options.kind == WifiModuleKind::Other) {
                    problem(ModuleProblem::WrongFamily, "factory reset to a module that has none");
                } else {
                    // The reset has no answer; a program sees it only by reading the record again.
                    m_record = factoryRecord(m_options.kind);
                    ++m_resets;
                }
                return Parse::Applied;
            }
        }
        // Record modules get here too, so that a complete frame of the wrong family is recorded as
        // a problem instead of being skipped as noise.
        return moduleFrame(s, used, replies);
    }
    if (which == 'W') {
        if (s.size() < 4) return Parse::NeedMore;
        if (s[3] != 'P') return Parse::Unknown;
        used = 4;
        if (silentNow()) return Parse::Applied;
        if (m_options.kind == WifiModuleKind::Inc) {
            ++m_wpsPresses;
        } else {
            problem(ModuleProblem::WrongFamily, "WPS to a module that has none");
        }
        return Parse::Applied;
    }
    if (which == kStx) return recordFrame(s, used, replies);
    return Parse::Unknown;
}

WifiModuleModel::Parse WifiModuleModel::moduleFrame(ByteView s, std::size_t& used, std::vector<Bytes>& replies)
{
    wifi::ModuleFrame frame;
    const wifi::FrameParse p = wifi::ModuleFrame::decode(s, frame, used);
    if (p == wifi::FrameParse::NeedMore) return Parse::NeedMore;
    // A frame that does not decode counts as unknown, so its bytes are given up one by one and a
    // good command behind the start can still be found.
    if (p != wifi::FrameParse::Complete) return Parse::Unknown;
    if (silentNow()) return Parse::Applied;
    if (isRecordKind()) {
        problem(ModuleProblem::WrongFamily, "module frame to a record module");
        return Parse::Applied;
    }
    // One frame may carry several commands, each ending with CR; they are answered together.
    std::string out;
    // Views into frame.text, which must stay unchanged while the loop eats the view from the
    // front.
    std::string_view text = frame.text;
    while (!text.empty()) {
        const auto cr = text.find('\r');
        // The rest cannot be cut into commands, so it gets one "704". Commands before it in the
        // frame have already been carried out and keep their answers.
        if (cr == std::string_view::npos) {
            problem(ModuleProblem::BadCommand, "command text without CR (" + std::to_string(text.size()) + " characters)");
            out += kBad;
            break;
        }
        // The CR is passed along, so command() gets at least one character and may look at t[0].
        // "r 09 01\rc 0\r" makes two calls, whose answers go back as one reply.
        out += command(text.substr(0, cr + 1));
        text.remove_prefix(cr + 1);
    }
    if (frame.text.empty()) {
        problem(ModuleProblem::BadCommand, "empty module frame");
        out += kBad;
    }
    Bytes reply = bytesOf(out);
    // Halves the joined text, not each answer: a lone "701\r\n" shrinks from 5 bytes to "70".
    if (m_options.cutReplies) reply.resize(reply.size() / 2);
    answer(std::move(reply), replies);
    return replies.empty() ? Parse::Applied : Parse::Answered;
}

bool WifiModuleModel::guardOk(std::string_view digits, uint16_t guard) const
{
    // Four upper-case digits with leading zeros: the guard 0x0A1B matches "0A1B" but neither "A1B"
    // nor "0a1b".
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04X", static_cast<unsigned>(guard));
    return digits == expected;
}

// Checks run in a fixed order: first the form, then the guard words (both answered "704"), then
// the unlock ("703"). A command that fails one of them changes nothing.
std::string WifiModuleModel::command(std::string_view t)
{
    // `t` ends with CR.
    switch (t[0]) {
    case 'r': return readCommand(t);
    case 'w': return writeCommand(t);
    case 'c':
        if (t != "c 0\r") {
            problem(ModuleProblem::BadCommand, "information query of " + std::to_string(t.size()) + " characters");
            return std::string(kBad);
        } else {
            // Firmware version and MAC address go out as a bare block, without the element framing
            // that readCommand() puts around stored data.
            Bytes block = {0x01, 0x00, m_options.firmwareVersion[0], m_options.firmwareVersion[1], 0, 0, 0, 0};
            block.insert(block.end(), m_mac.begin(), m_mac.end());
            return elementReply(block);
        }
    case 'u':
        // "u XXXX YYYY" and CR make 2 + 4 + 1 + 4 + 1 = 12 characters, with the guard words at 2
        // and 7.
        if (t.size() != 12 || t[1] != ' ' || t[6] != ' ') {
            problem(ModuleProblem::BadCommand, "unlock of " + std::to_string(t.size()) + " characters");
            return std::string(kBad);
        }
        if (!guardOk(t.substr(2, 4), m_guards.unlock[0]) || !guardOk(t.substr(7, 4), m_guards.unlock[1])) {
            problem(ModuleProblem::BadGuard, "unlock");
            return std::string(kBad);
        }
        // Holds until the next pass-through switch. A wrong guard word later on does not take it
        // back.
        m_unlocked = true;
        return std::string(kOk);
    case 'e':
        if (t != "e 4\r") {
            problem(ModuleProblem::BadCommand, "erase of " + std::to_string(t.size()) + " characters");
            return std::string(kBad);
        }
        if (!m_unlocked) {
            problem(ModuleProblem::Locked, "erase");
            return std::string(kLocked);
        }
        // Sets just a mark: both stores keep their contents until the load that must follow.
        m_erased = true;
        return std::string(kOk);
    case 'l':
    case 'f': {
        const bool load = t[0] == 'l';
        const char* name = load ? "load" : "flash write";
        // Letter, space, four guard digits and CR: 7 characters.
        if (t.size() != 7 || t[1] != ' ') {
            problem(ModuleProblem::BadCommand, std::string(name) + " of " + std::to_string(t.size()) + " characters");
            return std::string(kBad);
        }
        if (!guardOk(t.substr(2, 4), load ? m_guards.load : m_guards.flashWrite)) {
            problem(ModuleProblem::BadGuard, name);
            return std::string(kBad);
        }
        if (!m_unlocked) {
            problem(ModuleProblem::Locked, name);
            return std::string(kLocked);
        }
        if (load) {
            // The factory settings come back only after an erase.
            if (!m_erased) {
                problem(ModuleProblem::BadCommand, "load without erase");
                return std::string(kBad);
            }
            // Restores the working store alone. Flash keeps the old settings until a flash write
            // follows, and the next load needs a new erase.
            m_working = factoryElements();
            m_erased = false;
        } else {
            // Copies the whole working store, so element writes made since the last flash write
            // are kept together.
            m_flash = m_working;
            ++m_flashWrites;
        }
        return std::string(kOk);
    }
    default:
        problem(ModuleProblem::UnknownCommand, "command letter " + std::to_string(static_cast<uint8_t>(t[0])));
        return std::string(kBad);
    }
}

// Builds "701", the bytes as spaced hexadecimal and the trailer. The overlong variant puts 300
// spaces before the trailer, so a reader waiting for the end must take them all in.
std::string WifiModuleModel::elementReply(ByteView element) const
{
    std::string r(kOk);
    r += toHex(element, " ");
    if (m_options.overlongReplies) r += std::string(300, ' ');
    r += kReadTrailer;
    return r;
}

std::string WifiModuleModel::readCommand(std::string_view t)
{
    std::optional<uint8_t> type, index;
    // "r 09 01" and CR are 8 characters. If the form is wrong both values stay empty, and one test
    // below covers bad form and bad digits alike.
    if (t.size() == 8 && t[1] == ' ' && t[4] == ' ') {
        type = hexPair(t.substr(2, 2));
        index = hexPair(t.substr(5, 2));
    }
    if (!type || !index) {
        problem(ModuleProblem::BadCommand, "element read of " + std::to_string(t.size()) + " characters");
        return std::string(kBad);
    }
    const std::pair<uint8_t, uint8_t> id{*type, *index};
    // Refusals asked for by an option are not the program's mistake, so they are answered "702"
    // without recording a problem. Reading needs no unlock.
    if (m_options.refuseElement == id || (m_options.withoutWpa && id == kPsk)) return std::string(kRefused);
    auto it = m_working.find(id);
    if (it == m_working.end()) {
        problem(ModuleProblem::UnknownElement, "read of " + address(id));
        return std::string(kRefused);
    }
    Bytes element;
    // Stored data is bare; the type, index and framing are added for the answer, and
    // writeCommand() expects the same framing back.
    netcfg::appendElement(element, id.first, id.second, it->second);
    return elementReply(element);
}

std::string WifiModuleModel::writeCommand(std::string_view t)
{
    std::optional<uint8_t> type, index;
    // The shortest write is "w TT II " with one byte and CR: 8 + 3 = 11 characters.
    if (t.size() >= 11 && t[1] == ' ' && t[4] == ' ' && t[7] == ' ') {
        type = hexPair(t.substr(2, 2));
        index = hexPair(t.substr(5, 2));
    }
    if (!type || !index) {
        problem(ModuleProblem::BadCommand, "element write of " + std::to_string(t.size()) + " characters");
        return std::string(kBad);
    }
    const std::pair<uint8_t, uint8_t> id{*type, *index};

    // "XX XX ... XX" CR: three characters a byte.
    const std::string_view hex = t.substr(8);
    Bytes bytes;
    // "00 01" and CR are 6 characters for 2 bytes: a space must follow the first and CR the last.
    // A length divisible by 3 also keeps hex[i + 2] inside the text.
    bool wellFormed = hex.size() % 3 == 0;
    for (std::size_t i = 0; wellFormed && i < hex.size(); i += 3) {
        const auto b = hexPair(hex.substr(i, 2));
        const char separator = i + 3 == hex.size() ? '\r' : ' ';
        wellFormed = b && hex[i + 2] == separator;
        if (b) bytes.push_back(*b);
    }
    if (!wellFormed) {
        problem(ModuleProblem::BadElementText, "write of " + address(id) + ", " + std::to_string(hex.size()) + " characters");
        return std::string(kBad);
    }

    netcfg::ElementWalker walker(bytes);
    netcfg::ElementView view;
    // The text must hold exactly one element, so a second step has to report the end, and the
    // address inside must be the one named in the command.
    const auto step = walker.next(view);
    netcfg::ElementView rest;
    if (step != netcfg::ElementWalker::Step::Element || walker.next(rest) != netcfg::ElementWalker::Step::End ||
        view.type != id.first || view.index != id.second) {
        problem(ModuleProblem::BadElement, "write of " + address(id) + ": framing, CRC or address");
        return std::string(kRefused);
    }
    // Tested after the element itself, so a damaged element is answered "702" even while the
    // module is locked.
    if (!m_unlocked) {
        problem(ModuleProblem::Locked, "write of " + address(id));
        return std::string(kLocked);
    }
    if (m_options.refuseElement == id || (m_options.withoutWpa && id == kPsk)) return std::string(kRefused);
    auto it = m_working.find(id);
    if (it == m_working.end()) {
        problem(ModuleProblem::UnknownElement, "write of " + address(id));
        return std::string(kRefused);
    }
    // The length held decides: a write can change an element's contents but never its size.
    const std::size_t n = it->second.size();
    if (view.length != netcfg::elementLength(n)) {
        problem(ModuleProblem::BadElement, "write of " + address(id) + ": " + std::to_string(view.length) +
                                              " bytes where " + std::to_string(netcfg::elementLength(n)) + " belong");
        return std::string(kRefused);
    }
    Bytes data(view.body.begin(), view.body.begin() + static_cast<std::ptrdiff_t>(n));

    if (id == kPsk) {
        // The module derives its own key from the passphrase and SSID it holds; a PSK that
        // differs was derived from something else.
        std::string passphrase = zeroEnded(m_working[kPassphrase]);
        // The second half counts only when the first is full, so what it holds cannot lengthen a
        // short passphrase.
        if (passphrase.size() == 32) passphrase += zeroEnded(m_working[kPassphraseExtended]);
        wifi::WpaPsk expected{};
        wifi::DeriveWpaPsk(expected, bytesOf(passphrase), m_working[kSsid]);
        // A mismatch is only recorded: the key is stored and answered "701" all the same. To pass
        // this check a program must write the SSID and passphrase before the key.
        if (!std::equal(expected.begin(), expected.end(), data.begin()))
            problem(ModuleProblem::BadElement, "write of 9/05: the key does not belong to the passphrase and SSID held");
    }
    // Changes the working store; flash follows with the 'f' command.
    it->second = std::move(data);
    // A new first half starts a new passphrase: the second half is written after it when
    // there is one.
    if (id == kPassphrase) m_working[kPassphraseExtended] = Bytes(32, 0);
    ++m_elementWrites;
    return std::string(kOk);
}

WifiModuleModel::Parse WifiModuleModel::recordFrame(ByteView s, std::size_t& used, std::vector<Bytes>& replies)
{
    using wifi::RecordFrame;
    // The frame has a fixed size and carries no length, so nothing is judged until all of it is
    // there.
    if (s.size() < RecordFrame::kSize) return Parse::NeedMore;
    // Set before the checks, so a malformed frame is consumed whole and its body is not searched
    // for commands.
    used = RecordFrame::kSize;
    if (silentNow()) return Parse::Applied;
    if (!isRecordKind()) {
        problem(ModuleProblem::WrongFamily, "record frame to an element module");
        return Parse::Applied;
    }
    // Five equal digits after ESC [ STX say what is wanted: "11111" reads the record, "00000"
    // writes it.
    const std::string mode(s.begin() + 3, s.begin() + 8);
    const ByteView body = s.subspan(RecordFrame::kRecordAt, WifiSettings::kSize);
    const bool read = mode == "11111";
    // CR LF stands before the record (8 and 9) and after it (1023 and 1024), with ETX at 1025. A
    // frame that breaks this gets no answer at all.
    if ((!read && mode != "00000") || s[8] != '\r' || s[9] != '\n' || s[1023] != '\r' || s[1024] != '\n' ||
        s[1025] != kEtx) {
        problem(ModuleProblem::BadRecordFrame, "request, CR LF or end of the record frame");
        return Parse::Applied;
    }
    if (read) {
        // Recorded only; the read is answered as usual.
        if (std::any_of(body.begin(), body.end(), [](uint8_t b) { return b != ' '; }))
            problem(ModuleProblem::BadRecordFrame, "read request whose body is not spaces");
    } else {
        WifiSettings written = *WifiSettings::fromBytes(body);
        // Keeps the record as the program sent it, version included; m_record below differs from
        // it in the version.
        m_lastWritten = written;
        // The module keeps its own record version.
        auto bytes = written.bytes();
        std::copy_n(m_record.bytes().begin(), field::Version.length, bytes.begin());
        // The record is replaced at once: this family has no unlock and no separate flash write.
        m_record = *WifiSettings::fromBytes(bytes);
    }
    // Reads and writes are answered alike, with the request digits repeated and the record now
    // held, so a program can compare what it wrote. The answer starts with STX, without the ESC [
    // of the request.
    Bytes reply = {kStx};
    reply.insert(reply.end(), mode.begin(), mode.end());
    reply.insert(reply.end(), {'\r', '\n'});
    reply.insert(reply.end(), m_record.bytes().begin(), m_record.bytes().end());
    // The extra 1100 spaces stand between the record and its end, so CR LF ETX comes far later
    // than the frame size allows.
    if (m_options.overlongReplies) reply.insert(reply.end(), 1100, ' ');
    reply.insert(reply.end(), {'\r', '\n', kEtx});
    // Halving comes last, so an overlong answer is cut too, and the closing ETX is lost.
    if (m_options.cutReplies) reply.resize(reply.size() / 2);
    answer(std::move(reply), replies);
    return replies.empty() ? Parse::Applied : Parse::Answered;
}

} // namespace mst::sim
