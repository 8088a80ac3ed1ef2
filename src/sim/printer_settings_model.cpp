/*
 * Recognises settings commands at the front of a byte buffer, applies them to an in-memory state
 * and builds the replies to reads from that same state. feed() chooses a parser by the first
 * bytes: ESC # packets, ESC b Bluetooth commands, "!" text lines, and fixed() for the rest. Each
 * parser returns a SettingsFeed saying whether it needs more bytes, does not own them, or has
 * applied, answered or refused a command, and how many bytes that took. Incomplete input is not
 * stored, so the caller has to offer the same bytes again with more behind them. Serial line
 * values from text lines are the exception to immediate effect: they wait as pending members until
 * a separate apply command.
 */
#include "sim/printer_settings_model.h"

#include <algorithm>
#include <array>

#include "printer/bluetooth_commands.h"
#include "printer/settings_packet.h"

namespace mst::sim {
namespace {

using Outcome = SettingsOutcome;
using Problem = SettingsProblem;

// Both this and notMine() report 0 bytes used, so the caller still holds everything it offered.
SettingsFeed needMore() { return {Outcome::NeedMore, 0, {}, Problem::None, {}}; }
SettingsFeed notMine() { return {Outcome::NotMine, 0, {}, Problem::None, {}}; }
SettingsFeed applied(std::size_t used, std::string detail)
{
    return {Outcome::Applied, used, {}, Problem::None, std::move(detail)};
}
SettingsFeed answered(std::size_t used, Bytes reply, std::string detail)
{
    return {Outcome::Answered, used, {std::move(reply)}, Problem::None, std::move(detail)};
}
// A refusal still carries the length of the command, so the caller can skip all of it and stay in
// step with the stream. The parsers refuse before they touch the state.
SettingsFeed refused(std::size_t used, Problem problem, std::string detail)
{
    return {Outcome::Refused, used, {}, problem, std::move(detail)};
}

enum class Match { Whole, Partial, No };

// Whether `bytes` begins with `pattern` (Whole) or is a proper beginning of it (Partial).
Match matchPrefix(ByteView bytes, ByteView pattern)
{
    // Only the length both share is compared. ESC 'b' against ESC 'b' 't' agrees over 2 bytes and
    // is Partial; ESC 'b' 'x' differs in the third and is No.
    const std::size_t n = std::min(bytes.size(), pattern.size());
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), pattern.begin())) return Match::No;
    return bytes.size() >= pattern.size() ? Match::Whole : Match::Partial;
}

// Gates the block read, the single-byte settings, the margins and the tone. The block write has a
// narrower rule of its own, and the BLE switch has none.
bool isAdvancedEmulation(EmulationKind e) { return settingsPacketsAllowed(e); }
// Gates the 0x1C media commands G, L and U. 0x1C J is left out because it is taken in Epl alone:
// Zpl and Mpcl have the two texts below for continuous media.
bool isLabelMediaEmulation(EmulationKind e)
{
    return e == EmulationKind::Mpcl || e == EmulationKind::Zpl || e == EmulationKind::Epl;
}

std::string emulationNote(EmulationKind e) { return " (emulation " + std::string(emulationName(e)) + ")"; }

// Returned by reference to a static, like the three below, so it is built once and keeps one
// address; fixed() compares these addresses to tell which text matched.
const Bytes& mpclContinuous()
{
    static const Bytes kText = bytesOf("{,I,B,3,0,0,0|}");
    return kText;
}
const Bytes& zplContinuous()
{
    static const Bytes kText = bytesOf("^MNZ");
    return kText;
}
// Ten bytes: 0x1C, two '#' and the seven letters. The level follows as the eleventh.
const Bytes& densityHead()
{
    static const Bytes kHead = cat({Bytes{0x1C, '#', '#'}, bytesOf("DENSITY")});
    return kHead;
}
const Bytes& codePageTableBytes()
{
    static const Bytes kTable = codePageTable();
    return kTable;
}

} // namespace

std::string_view settingsProblemName(SettingsProblem problem)
{
    switch (problem) {
    case Problem::None: return "none";
    case Problem::WrongLength: return "wrong length";
    case Problem::UnknownLetter: return "unknown settings letter";
    case Problem::UnknownBtCode: return "unknown Bluetooth code";
    case Problem::MalformedFrame: return "malformed frame";
    case Problem::ValueOutOfRange: return "value out of range";
    case Problem::WrongEmulation: return "not taken in this emulation";
    case Problem::UnknownSetting: return "unknown setting";
    case Problem::MalformedText: return "malformed text line";
    case Problem::LineTooLong: return "text line too long";
    }
    // Reached just for a value outside the enumeration. With no default label in the switch,
    // compilers can warn when a new problem has no name.
    return "?";
}

PrinterSettingsModel::PrinterSettingsModel(PrinterSettingsState initial) : m_state(std::move(initial))
{
    // Cuts an oversized block, because the "R" reply dereferences the encoder's result without a
    // test. Later writes keep to the limit: setBlockByte reaches index 8 at most and a block write
    // keeps the length.
    if (m_state.block.size() > kMaxSettingsData) m_state.block.resize(kMaxSettingsData);
}

void PrinterSettingsModel::setBlockByte(std::size_t at, uint8_t value)
{
    // Setting a byte beyond the end grows the block with zeros: the tone at index 8 turns an empty
    // block into 9 bytes. From then on a block write has to have the new length.
    if (m_state.block.size() <= at) m_state.block.resize(at + 1, 0);
    m_state.block[at] = value;
}

SettingsFeed PrinterSettingsModel::feed(ByteView bytes, EmulationKind emulation)
{
    // Lets the parsers read bytes[0] without a test of their own.
    if (bytes.empty()) return notMine();
    switch (bytes[0]) {
    case 0x1B:
        // The second byte is needed to choose a parser, and fixed() reads bytes[1] after ESC
        // without testing the size again.
        if (bytes.size() < 2) return needMore();
        if (bytes[1] == '#') return settingsPacket(bytes, emulation);
        if (bytes[1] == 'b') return bluetooth(bytes);
        return fixed(bytes, emulation);
    case '!': return textLine(bytes, emulation);
    default: return fixed(bytes, emulation);
    }
}

// Takes the frame apart first, then checks length, emulation and value in that order where they
// apply, so a packet with several problems is reported under the first of them.
SettingsFeed PrinterSettingsModel::settingsPacket(ByteView bytes, EmulationKind emulation)
{
    const SettingsFrame f = parseSettingsFrame(bytes);
    switch (f.result) {
    case SettingsFrameParse::Invalid: return notMine();
    case SettingsFrameParse::NeedMore: return needMore();
    // The frame is complete but has no letter to act on, so it is consumed and refused instead of
    // waiting for more.
    case SettingsFrameParse::NoLetter: return refused(f.used, Problem::WrongLength, "settings packet with L = 0");
    case SettingsFrameParse::Complete: break;
    }
    const std::string what = std::string("settings packet '") + static_cast<char>(f.letter) + "'";
    const auto expectSize = [&](std::size_t n) { return f.data.size() == n; };
    const auto wrongLength = [&] {
        return refused(f.used, Problem::WrongLength, what + " with " + std::to_string(f.data.size()) + " data byte(s)");
    };
    const auto wrongEmulation = [&] {
        return refused(f.used, Problem::WrongEmulation, what + emulationNote(emulation));
    };
    const auto outOfRange = [&](int v) {
        return refused(f.used, Problem::ValueOutOfRange, what + " with value " + std::to_string(v));
    };

    // Any byte can be cast here; a letter without a case falls through to the refusal after the
    // switch.
    switch (static_cast<SettingsLetter>(f.letter)) {
    case SettingsLetter::Read: {
        if (!expectSize(1)) return wrongLength();
        if (!isAdvancedEmulation(emulation)) return wrongEmulation();
        if (f.data[0] != 0) return outOfRange(f.data[0]);
        // Copied because the encoder is given a block it may move from, while the state has to
        // keep its own for the next read.
        Bytes block = m_state.block;
        return answered(f.used, *encodeSettingsPacket({SettingsLetter::Read, std::move(block)}),
                        "settings block read (" + std::to_string(m_state.block.size()) + " bytes)");
    }
    case SettingsLetter::AutoErrorClear:
    case SettingsLetter::Language:
    case SettingsLetter::Peeler: {
        if (!expectSize(1)) return wrongLength();
        if (!isAdvancedEmulation(emulation)) return wrongEmulation();
        const SettingsLetter l = static_cast<SettingsLetter>(f.letter);
        // The language may be 0 to 4, the other two 0 or 1: a language of 5 is refused, and so is
        // a peeler value of 2.
        const int count = l == SettingsLetter::Language ? 5 : 2;
        if (f.data[0] >= count) return outOfRange(f.data[0]);
        // The positions in the block that "R" reports: language 0, auto error clear 1, peeler 2.
        const std::size_t at = l == SettingsLetter::Language ? 0 : l == SettingsLetter::AutoErrorClear ? 1 : 2;
        setBlockByte(at, f.data[0]);
        return applied(f.used, what + " set to " + std::to_string(f.data[0]));
    }
    case SettingsLetter::Margins:
        if (!expectSize(3)) return wrongLength();
        if (!isAdvancedEmulation(emulation)) return wrongEmulation();
        // The bytes are stored as they came, already in the signed option form, and without a
        // range check; decoding serves the detail text only.
        setBlockByte(3, f.data[0]);
        setBlockByte(4, f.data[1]);
        setBlockByte(5, f.data[2]);
        return applied(f.used, "margins set to " + std::to_string(decodeSignedOption(f.data[0])) + ", " +
                                   std::to_string(decodeSignedOption(f.data[1])) + ", " +
                                   std::to_string(decodeSignedOption(f.data[2])));
    case SettingsLetter::Tone:
        if (!expectSize(1)) return wrongLength();
        if (!isAdvancedEmulation(emulation)) return wrongEmulation();
        // The tone shares byte 8 with the density of a block write. The density level set by the
        // 0x1C command is a separate field and does not change here.
        setBlockByte(8, f.data[0]);
        return applied(f.used, "tone set to " + std::to_string(decodeSignedOption(f.data[0])));
    case SettingsLetter::WriteBlock: {
        // The block goes back at the length it was read, and only a block that reaches the
        // print direction can carry it.
        if (f.data.size() != m_state.block.size() || f.data.size() < 10) return wrongLength();
        if (emulation != EmulationKind::Zpl) return wrongEmulation();
        // Narrower than what the block may hold at the start: --print-direction can put another
        // byte there, and a program that writes that block back unchanged is refused.
        if (f.data[9] != 'N' && f.data[9] != 'I') return outOfRange(f.data[9]);
        // In this block the margins and the tone come as two's complement bytes; the
        // printer keeps them in its own signed option form, the one "R" reports, unless it
        // is one that keeps the block as it came.
        Bytes block = f.data;
        // The cast gives the byte its sign before it is encoded: 0xFE goes into encodeSignedOption
        // as -2, not 254. The other bytes are copied unchanged, and the length check above keeps
        // index 8 inside the block.
        if (!m_state.keepsBlockAsSent)
            for (std::size_t at : {std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{8}})
                block[at] = encodeSignedOption(static_cast<int8_t>(f.data[at]));
        m_state.block = std::move(block);
        return applied(f.used, std::string("settings block written, direction ") + static_cast<char>(f.data[9]));
    }
    case SettingsLetter::Ble:
        // Taken in every emulation and kept outside the block, so "R" does not show it.
        if (!expectSize(1)) return wrongLength();
        if (f.data[0] > 1) return outOfRange(f.data[0]);
        m_state.ble = f.data[0] == 1;
        return applied(f.used, m_state.ble ? "BLE enabled" : "BLE disabled");
    }
    return refused(f.used, Problem::UnknownLetter, what);
}

// Parses ESC 'b' 't' L code data, where L counts the code and the data. There is no emulation
// parameter because these commands are taken in all of them.
SettingsFeed PrinterSettingsModel::bluetooth(ByteView bytes)
{
    static const Bytes kHead = {0x1B, 'b', 't'};
    switch (matchPrefix(bytes, kHead)) {
    case Match::No: return notMine();
    case Match::Partial: return needMore();
    case Match::Whole: break;
    }
    if (bytes.size() < 4) return needMore();
    const std::size_t length = bytes[3];
    // With L = 0 there is no code byte, so only the four header bytes are consumed.
    if (length == 0) return refused(4, Problem::WrongLength, "ESC bt with L = 0");
    const std::size_t used = 4 + length;
    if (bytes.size() < used) return needMore();
    const uint8_t code = bytes[4];
    // One less than L, as the code is counted in it: L = 5 makes a command of 9 bytes with 4 data
    // bytes starting at index 5.
    const ByteView data = bytes.subspan(5, length - 1);
    const std::string what = "ESC bt code " + toHex(Bytes{code});
    const auto expectSize = [&](std::size_t n) { return data.size() == n; };
    const auto wrongLength = [&] {
        return refused(used, Problem::WrongLength, what + " with " + std::to_string(data.size()) + " data byte(s)");
    };

    switch (static_cast<BtCode>(code)) {
    case BtCode::ReadAddress:
        if (!expectSize(0)) return wrongLength();
        // The reply to a Bluetooth read is bare text with no header or length, unlike the framed
        // settings block.
        return answered(used, bytesOf(m_state.btAddress), "Bluetooth address read");
    case BtCode::ReadDiscoverable:
        if (!expectSize(0)) return wrongLength();
        return answered(used, bytesOf(m_state.discoverable ? "on" : "off"), "discoverable mode read");
    case BtCode::ReadName:
        if (!expectSize(0)) return wrongLength();
        // The name alone is sent between double quotes; the address and the on/off answer go
        // without.
        return answered(used, bytesOf("\"" + m_state.deviceName + "\""), "device name read");
    case BtCode::DiscoverableOn:
    case BtCode::DiscoverableOff:
        if (!expectSize(0)) return wrongLength();
        // Both codes share this case, so the code itself decides the new value.
        m_state.discoverable = static_cast<BtCode>(code) == BtCode::DiscoverableOn;
        return applied(used, m_state.discoverable ? "discoverable on" : "discoverable off");
    case BtCode::SetPin: {
        const std::string pin = textOf(data);
        // The length rule lives in btPinFits, so an empty or overlong PIN is judged there. The
        // detail texts give the number of bytes and not the PIN.
        if (!btPinFits(pin))
            return refused(used, Problem::ValueOutOfRange, "PIN of " + std::to_string(pin.size()) + " bytes");
        m_state.pin = pin;
        return applied(used, "PIN set (" + std::to_string(pin.size()) + " bytes)");
    }
    case BtCode::SetName: {
        const std::string name = textOf(data);
        if (!btNameFits(name))
            return refused(used, Problem::ValueOutOfRange, "device name of " + std::to_string(name.size()) + " bytes");
        m_state.deviceName = name;
        return applied(used, "device name set to \"" + name + "\"");
    }
    case BtCode::IosAutoConnection:
        if (!expectSize(1)) return wrongLength();
        // This switch takes the bytes 0 and 1, whereas numeric comparison below takes the letters
        // 'N' and 'Y'.
        if (data[0] > 1)
            return refused(used, Problem::ValueOutOfRange, what + " with value " + std::to_string(data[0]));
        m_state.iosAutoConnection = data[0] == 1;
        return applied(used, m_state.iosAutoConnection ? "iOS auto connection on" : "iOS auto connection off");
    case BtCode::NumericComparison:
        if (!expectSize(1)) return wrongLength();
        if (data[0] != 'Y' && data[0] != 'N')
            return refused(used, Problem::ValueOutOfRange, what + " with value " + toHex(Bytes{data[0]}));
        m_state.numericComparison = data[0] == 'Y';
        return applied(used, m_state.numericComparison ? "numeric comparison on" : "numeric comparison off");
    }
    return refused(used, Problem::UnknownBtCode, what);
}

// Handles one line of the form ! U1 setvar "name" "value" or ! U1 do "name", ended by CR LF.
// Nothing is judged until the line is complete, so a refusal consumes all of it.
SettingsFeed PrinterSettingsModel::textLine(ByteView bytes, EmulationKind emulation)
{
    static const Bytes kSetvar = bytesOf("! U1 setvar ");
    static const Bytes kAction = bytesOf("! U1 do ");
    const Match s = matchPrefix(bytes, kSetvar);
    const Match d = matchPrefix(bytes, kAction);
    if (s == Match::No && d == Match::No) return notMine(); // other "! U1" lines belong to the fonts
    // Both keywords start with "! U1 ", so a short buffer can be a partial match of both. One more
    // letter rules one out, and the other still has to arrive in full.
    if (s != Match::Whole && d != Match::Whole) return needMore();

    static constexpr std::array<uint8_t, 2> kCrLf = {'\r', '\n'};
    const auto cr = std::search(bytes.begin(), bytes.end(), kCrLf.begin(), kCrLf.end());
    // The limit includes the CR LF. An ending found too far along counts as none, and the buffer
    // is then longer than the limit, so the line is refused below.
    if (cr == bytes.end() || cr - bytes.begin() + 2 > static_cast<std::ptrdiff_t>(kMaxTextLine)) {
        // Below the limit the ending may still come. At the limit exactly kMaxTextLine bytes are
        // dropped, and whatever follows is offered as new input.
        if (bytes.size() >= kMaxTextLine)
            return refused(kMaxTextLine, Problem::LineTooLong, "\"! U1\" line without CR LF");
        return needMore();
    }
    const std::size_t used = static_cast<std::size_t>(cr - bytes.begin()) + 2;
    const std::string line = textOf(bytes.first(used - 2));
    if (emulation != EmulationKind::Cpcl)
        return refused(used, Problem::WrongEmulation, "\"" + line + "\"" + emulationNote(emulation));

    // The rest after the keyword: "name" "value" for setvar, "name" for do; nothing else.
    const auto quoted = [](std::string_view text, std::size_t& at, std::string& out) {
        // Expects the opening quote exactly at `at` and moves `at` past the closing one; on
        // failure `at` and `out` stay as they were. There is no escape, so a value cannot contain
        // a quote.
        if (at >= text.size() || text[at] != '"') return false;
        const std::size_t end = text.find('"', at + 1);
        if (end == std::string_view::npos) return false;
        out = std::string(text.substr(at + 1, end - at - 1));
        at = end + 1;
        return true;
    };
    std::string name;
    std::string value;
    const std::string_view text(line);
    if (s == Match::Whole) {
        std::size_t at = kSetvar.size();
        // Exactly one space may separate the two and nothing may follow. For "comm.baud" "9600",
        // `at` goes from 12 to 23, ++at steps over the space to 24, and the value ends at 30, the
        // length of the line. The order of the conditions matters, since each relies on `at` as
        // the one before left it.
        if (!quoted(text, at, name) || at >= text.size() || text[at] != ' ' || !quoted(text, ++at, value) ||
            at != text.size())
            return refused(used, Problem::MalformedText, "\"" + line + "\"");
        const auto outOfRange = [&] {
            return refused(used, Problem::ValueOutOfRange, name + " = \"" + value + "\"");
        };
        if (name == "comm.baud") {
            // Compared as text, so the value has to be written just as std::to_string gives it:
            // "9600" can match, "09600" cannot.
            const auto rate = std::find_if(kPrinterBaudRates.begin(), kPrinterBaudRates.end(),
                                           [&](int r) { return std::to_string(r) == value; });
            if (rate == kPrinterBaudRates.end()) return outOfRange();
            // Only remembered, like parity and stop bits below; the line in the state keeps its
            // old rate until comm.comm_apply.
            m_pendingBaud = *rate;
        } else if (name == "comm.parity") {
            if (value == "n") m_pendingParity = Parity::None;
            else if (value == "o") m_pendingParity = Parity::Odd;
            else if (value == "e") m_pendingParity = Parity::Even;
            else return outOfRange();
        } else if (name == "comm.stop_bits") {
            if (value == "1") m_pendingStopBits = StopBits::One;
            else if (value == "2") m_pendingStopBits = StopBits::Two;
            else return outOfRange();
        } else if (name == "media.sense_mode") {
            // The media settings act at once, unlike the comm ones, because no apply command
            // exists for them.
            if (value == "gap") m_state.media = MediaMode::Gap;
            else if (value == "bar") m_state.media = MediaMode::BlackMark;
            else return outOfRange();
        } else if (name == "media.BM_sense_pos") {
            // Changes the sensor position alone; the media mode stays as it was.
            if (value == "lower") m_state.sensor = SensorPosition::Lower;
            else if (value == "upper") m_state.sensor = SensorPosition::Upper;
            else return outOfRange();
        } else if (name == "media.type") {
            if (value != "journal") return outOfRange();
            m_state.media = MediaMode::Continuous;
        } else {
            return refused(used, Problem::UnknownSetting, "setvar \"" + name + "\"");
        }
        return applied(used, name + " = \"" + value + "\"");
    }

    std::size_t at = kAction.size();
    if (!quoted(text, at, name) || at != text.size()) return refused(used, Problem::MalformedText, "\"" + line + "\"");
    if (name != "comm.comm_apply") return refused(used, Problem::UnknownSetting, "do \"" + name + "\"");
    // Just the values sent since the last apply are taken over: after a lone comm.baud the parity
    // and the stop bits stay as they are.
    if (m_pendingBaud) m_state.serialLine.baud = *m_pendingBaud;
    if (m_pendingParity) m_state.serialLine.parity = *m_pendingParity;
    if (m_pendingStopBits) m_state.serialLine.stopBits = *m_pendingStopBits;
    // Cleared so that a second apply cannot bring old values back over a line that was changed in
    // between by the 0x1D S C command.
    m_pendingBaud.reset();
    m_pendingParity.reset();
    m_pendingStopBits.reset();
    return applied(used, "serial line applied");
}

// Handles commands recognised by fixed leading bytes and, at the end, by whole texts. Each case
// asks for more bytes only while the ones so far still fit a command it knows.
SettingsFeed PrinterSettingsModel::fixed(ByteView bytes, EmulationKind emulation)
{
    const auto wrongEmulation = [&](std::size_t used, std::string what) {
        return refused(used, Problem::WrongEmulation, what + emulationNote(emulation));
    };

    switch (bytes[0]) {
    case 0x1B: // ESC 'a' n: justification (the code page test print centres its table)
        if (bytes[1] != 'a') return notMine();
        if (bytes.size() < 3) return needMore();
        {
            // Takes the number as a byte or as an ASCII digit: 0x31 becomes 1 and 2 stays 2. The
            // digit '3' is not converted, so it stays 51 and is refused.
            const uint8_t n = bytes[2] >= '0' && bytes[2] <= '2' ? static_cast<uint8_t>(bytes[2] - '0') : bytes[2];
            if (n > 2) return refused(3, Problem::ValueOutOfRange, "ESC a with " + toHex(Bytes{bytes[2]}));
            m_state.justification = n;
            return applied(3, "justification " + std::to_string(n));
        }
    case 0x1C:
        if (bytes.size() < 2) return needMore();
        switch (bytes[1]) {
        case 'E':
            if (bytes.size() < 3) return needMore();
            if (bytes[2] != 'P') return notMine(); // the emulation query and switch
            if (bytes.size() < 4) return needMore();
            {
                const uint8_t code = bytes[3];
                if (!hasCodePages(emulation)) return wrongEmulation(4, "code page " + std::to_string(code));
                // The code is looked up for the current emulation, so one that is valid in another
                // can be out of range here.
                if (!codePageIndexByCode(emulation, code))
                    return refused(4, Problem::ValueOutOfRange, "code page " + std::to_string(code));
                m_state.codePage = code;
                return applied(4, "code page " + std::to_string(code));
            }
        case '#':
            switch (matchPrefix(bytes, densityHead())) {
            case Match::No: return notMine();
            case Match::Partial: return needMore();
            case Match::Whole: break;
            }
            if (bytes.size() < densityHead().size() + 1) return needMore();
            {
                const uint8_t level = bytes[densityHead().size()];
                const std::size_t used = densityHead().size() + 1;
                // The level is a raw byte, not a digit: 3 is taken, while the character '3' is 51
                // and refused.
                if (level < 1 || level > 5)
                    return refused(used, Problem::ValueOutOfRange, "density level " + std::to_string(level));
                m_state.densityLevel = level;
                return applied(used, "density level " + std::to_string(level));
            }
        case 'G':
        case 'L':
        case 'U':
            if (!isLabelMediaEmulation(emulation))
                return wrongEmulation(2, std::string("media 0x1C ") + static_cast<char>(bytes[1]));
            m_state.media = bytes[1] == 'G' ? MediaMode::Gap : MediaMode::BlackMark;
            // L and U both mean black mark and differ in the sensor, lower or upper. G leaves the
            // sensor position alone.
            if (bytes[1] != 'G') m_state.sensor = bytes[1] == 'U' ? SensorPosition::Upper : SensorPosition::Lower;
            return applied(2, std::string("media 0x1C ") + static_cast<char>(bytes[1]));
        case 'J':
            if (emulation != EmulationKind::Epl) return wrongEmulation(2, "media 0x1C J");
            m_state.media = MediaMode::Continuous;
            return applied(2, "media continuous");
        default: return notMine();
        }
    case 0x1D:
        if (bytes.size() < 2) return needMore();
        if (bytes[1] != 'S') return notMine();
        if (bytes.size() < 3) return needMore();
        if (bytes[2] == 'P') {
            // Both bytes after the 'P' have to be there before the mode is judged, so a refusal
            // also consumes the minutes.
            if (bytes.size() < 5) return needMore();
            if (bytes[3] > 2)
                return refused(5, Problem::ValueOutOfRange, "power save mode " + std::to_string(bytes[3]));
            // The range check above makes this cast land on one of the modes 0 to 2. The minutes
            // are taken without a limit.
            m_state.powerSave = static_cast<PowerSaveMode>(bytes[3]);
            m_state.powerSaveMinutes = bytes[4];
            return applied(5, "power save mode " + std::to_string(bytes[3]) + ", " + std::to_string(bytes[4]) +
                                  " minute(s)");
        }
        if (bytes[2] == 'C') {
            // Nine bytes in all: three of header, the 0x01 and five codes. Every refusal below
            // consumes all nine, so the codes are not read as new commands.
            if (bytes.size() < 9) return needMore();
            if (bytes[3] != 0x01)
                return refused(9, Problem::MalformedFrame, "serial line command with " + toHex(bytes.subspan(3, 1)));
            const auto line = decodeSerialLineCommand(bytes.first(9));
            // The codes are judged before the emulation, the reverse of the settings packets, so
            // bad codes are reported as out of range even where the command would not be taken at
            // all.
            if (!line || checkSerialLine(*line) != SerialLineCheck::Ok)
                return refused(9, Problem::ValueOutOfRange, "serial line codes " + toHex(bytes.subspan(4, 5), " "));
            if (emulation == EmulationKind::Cpcl || emulation == EmulationKind::Mpcl || emulation == EmulationKind::Dpl)
                return wrongEmulation(9, "serial line command");
            // Takes effect at once and leaves the pending text line values alone; a later
            // comm.comm_apply still lays them over this line.
            m_state.serialLine = *line;
            return applied(9, "serial line " + std::to_string(line->baud));
        }
        return notMine();
    default: break;
    }

    // The texts and the code page table.
    for (const Bytes* text : {&zplContinuous(), &mpclContinuous(), &codePageTableBytes()}) {
        // A partial match ends the search until more bytes decide it. The break for a whole match
        // leaves this switch only and goes on below, while continue moves on to the next text.
        switch (matchPrefix(bytes, *text)) {
        case Match::No: continue;
        case Match::Partial: return needMore();
        case Match::Whole: break;
        }
        const std::size_t used = text->size();
        // The table is taken in every emulation and just counted, so a test print can be observed
        // in the state.
        if (text == &codePageTableBytes()) {
            ++m_state.codePageTablesPrinted;
            return applied(used, "code page table printed");
        }
        const bool zpl = text == &zplContinuous();
        // Each text belongs to a single emulation. In another one it is still recognised and
        // consumed whole, but refused.
        if (emulation != (zpl ? EmulationKind::Zpl : EmulationKind::Mpcl))
            return wrongEmulation(used, zpl ? "\"^MNZ\"" : "MPCL continuous text");
        m_state.media = MediaMode::Continuous;
        return applied(used, "media continuous");
    }
    return notMine();
}

} // namespace mst::sim
