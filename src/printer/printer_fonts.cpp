/*
 * Reads the printer's font list and memory figures and deletes fonts, in CPCL or ZPL.
 * readPrinterFonts sends a command through request(), which collects the reply, and hands the
 * bytes to a parser: CPCL needs one exchange, ZPL one for the memory and then one for the list.
 * The parsers split the reply into views of its bytes, so those bytes must stay in place until
 * parsing ends; names are copied out. Numbers are held at their limits instead of overflowing.
 */
#include "printer/printer_fonts.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/trace.h"

namespace mst {
namespace {

// The reply as the text it is: at most 2047 bytes, ending at the first zero byte.
std::string_view replyText(ByteView reply)
{
    // The result is a view into `reply` and is valid only as long as those bytes are.
    reply = reply.first(std::min(reply.size(), kFontReplyLimit));
    const auto end = std::find(reply.begin(), reply.end(), uint8_t{0});
    return {reinterpret_cast<const char*>(reply.data()), static_cast<std::size_t>(end - reply.begin())};
}

// The non-empty pieces of `text` between any of `separators`.
std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    // A run of separators counts as one, so an empty field vanishes and later ones move up: "a,,b"
    // split at commas gives "a" and "b".
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(separators, at);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        pieces.push_back(text.substr(start, end - start));
        at = end;
    }
    return pieces;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A leading integer as the C library reads one: blanks, a sign, digits, and nothing (0) when
// no digit follows. Saturates instead of overflowing.
int64_t leadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, because the product itself could overflow. After
        // 922337203685477580 a digit 7 still fits exactly, while an 8 gives kMax, and further
        // digits leave it there.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

// Sizes come from the printer: a sum that would overflow stays at the limit.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // The builtin returns true on overflow. That needs two operands of the same sign, so the sign
    // of `b` tells which limit was passed.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int32_t toInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Tells sizes from name parts in the CPCL list. A sign or a letter makes a token part of a name,
// so "-5" and "12pt" are not numbers.
bool allDigits(std::string_view token)
{
    return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// At most 19 characters; a joined name cut after a blank does not keep it at its end.
std::string keepName(std::string_view name)
{
    std::string kept(name.substr(0, kPrinterFontNameLength));
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept;
}

// The echo at the start of a ZPL reply. The check looks at '{' 'W' '0' and the two letters at
// positions 0, 2, 4, 6 and 8 and at nothing between them; the echo as printers send it,
// "{W,0,M,F" with the letters at 0, 1, 3, 5 and 7, is taken as well.
bool hasZplEcho(std::string_view text, char first, char second)
{
    // The length is tested first because positions up to 8 are read directly. "{,W,0,M,F" is a
    // text that passes this form.
    if (text.size() > 8 && text[0] == '{' && text[2] == 'W' && text[4] == '0' && text[6] == first &&
        text[8] == second)
        return true;
    // The array has no terminating zero, so its length of 8 is passed explicitly. A shorter text
    // compares unequal.
    const char echo[] = {'{', 'W', ',', '0', ',', first, ',', second};
    return text.substr(0, sizeof echo) == std::string_view(echo, sizeof echo);
}

// The pieces of a ZPL reply after its echo.
std::vector<std::string_view> zplRecords(std::string_view text)
{
    std::vector<std::string_view> pieces = split(text, "|\n");
    std::vector<std::string_view> records;
    // Piece 0 holds the echo, so the records start at 1. Pieces under 5 characters are dropped,
    // for example a closing brace on a line of its own.
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (pieces[i].size() >= 5) records.push_back(pieces[i]);
    return records;
}

// Puts the byte 0x1D in front, as the list, memory and ZPL delete commands need it. The CPCL
// delete command is built without it.
Bytes gsCommand(std::string_view text)
{
    return bytesOf("\x1D" + std::string(text));
}

} // namespace

// After the heading come pairs of name and size, then a number without a name, the free bytes.
// "Directory Sample Font 1200 B.TTF 300 5000" gives "Sample Font" with 1200, "B.TTF" with 300,
// 5000 bytes free and 1500 used, the sum of the sizes.
PrinterFontList parseCpclFontList(ByteView reply)
{
    PrinterFontList list;
    const std::vector<std::string_view> tokens = split(replyText(reply), " \r\n");
    std::size_t at = 0;
    // A single character ahead of the heading is stepped over.
    if (!tokens.empty() && tokens[0].size() == 1) at = 1;
    if (at >= tokens.size() || tokens[at].substr(0, 9) != "Directory") return list;
    list.status = FontReplyParse::Valid;
    int64_t used = 0;
    // The memory figures are set only when the closing number is reached. A list that stops at
    // kMaxPrinterFonts or is cut short is still Valid, with those figures at their defaults.
    for (++at; at < tokens.size() && list.fonts.size() < kMaxPrinterFonts;) {
        const std::string_view token = tokens[at];
        // Where a name is due, a number can only be the free bytes, and it ends the list.
        if (allDigits(token)) {
            list.memory.freeBytes = leadingInteger(token);
            list.memory.usedBytes = used;
            break;
        }
        // A name may hold blanks ("Sample Font"): the tokens up to the next number are one
        // name, rejoined with single blanks.
        std::string name(token);
        std::size_t next = at + 1;
        for (; next < tokens.size() && !allDigits(tokens[next]); ++next) {
            // Joining stops once the name is longer than keepName will keep, so a long reply
            // without numbers does not build up a large string.
            if (name.size() <= kPrinterFontNameLength) name += ' ' + std::string(tokens[next]);
        }
        // A name with no size after it is dropped, and the fonts already read are kept.
        if (next >= tokens.size()) break;
        const int64_t size = leadingInteger(tokens[next]);
        // The number is 0 because this list has none; deletePrinterFont goes by the name in CPCL.
        list.fonts.push_back({0, keepName(name), size});
        used = saturatingAdd(used, size);
        at = next + 1;
    }
    return list;
}

ZplMemoryReply parseZplMemory(ByteView reply)
{
    ZplMemoryReply result;
    const std::string_view text = replyText(reply);
    if (!hasZplEcho(text, 'M', 'F')) return result;
    result.status = FontReplyParse::Valid;
    const std::vector<std::string_view> records = zplRecords(text);
    // The echo alone makes the reply Valid, and without a record the figures keep their defaults.
    if (records.empty()) return result;
    // Only the last record counts. Its first field is the free bytes, and the last field at an odd
    // index gives the used bytes: both "5000,1200" and "5000,10,x,1200" end with 5000 free and
    // 1200 used.
    const std::vector<std::string_view> fields = split(records.back(), ",\n");
    if (fields.empty()) return result;
    result.memory.freeBytes = leadingInteger(fields[0]);
    // Fields at even positions, counting from 1: indices 1, 3, 5, ...
    for (std::size_t i = 1; i < fields.size(); i += 2) result.memory.usedBytes = leadingInteger(fields[i]);
    return result;
}

PrinterFontList parseZplFontList(ByteView reply)
{
    PrinterFontList list;
    const std::string_view text = replyText(reply);
    if (!hasZplEcho(text, 'H', 'Z')) return list;
    list.status = FontReplyParse::Valid;
    for (std::string_view record : zplRecords(text)) {
        if (list.fonts.size() == kMaxPrinterFonts) break;
        // The record is cut to its length limit before it is split, so text beyond the limit
        // cannot add fields.
        const std::vector<std::string_view> fields = split(record.substr(0, kFlashRecordLength), ",\n");
        PrinterFontEntry entry;
        // A record without fields is read as number 0, and a number beyond 32 bits is held at the
        // limit.
        entry.number = toInt32(leadingInteger(fields.empty() ? std::string_view{} : fields[0]));
        if (fields.size() > 1) entry.name = keepName(fields[1]);
        if (fields.size() > 2) entry.size = leadingInteger(fields[2]);
        // Each further complete group of three replaces the name and size but not the number: the
        // fields 3, A, 100, 4, B, 200 give number 3, name B and size 200.
        for (std::size_t g = 3; g + 2 < fields.size(); g += 3) {
            entry.name = keepName(fields[g + 1]);
            entry.size = leadingInteger(fields[g + 2]);
        }
        list.fonts.push_back(std::move(entry));
    }
    return list;
}

Bytes cpclFontListCommand() { return gsCommand("{W,0,H,F}"); }
// The letters here and in the ZPL list command are the ones hasZplEcho looks for in the replies,
// so command and parser must change together.
Bytes zplMemoryCommand() { return gsCommand("{W,0,M,F}"); }
Bytes zplFontListCommand() { return gsCommand("{W,0,H,Z}"); }

Bytes zplDeleteCommand(int32_t number)
{
    return gsCommand("{W," + std::to_string(number) + ",C,F}");
}

// The name becomes part of a command line that ends at CR LF. A control character is refused
// because a line break inside the name would end the command early and leave the rest to be read
// as another one.
std::optional<Bytes> cpclDeleteCommand(std::string_view name)
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return std::nullopt;
    for (char c : name) {
        // char may be signed, and without the cast bytes from 0x80 up would be negative and be
        // refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return std::nullopt;
    }
    return bytesOf("! U1 DEL " + std::string(name) + "\r\n");
}

std::string printerFontLine(const PrinterFontEntry& entry)
{
    // The widths are minimums, so a longer value pushes the columns after it to the right.
    // snprintf cuts the line at 63 characters.
    char line[64];
    std::snprintf(line, sizeof line, "%3d %16s %10lld", static_cast<int>(entry.number),
                  entry.name.c_str(), static_cast<long long>(entry.size));
    return line;
}

// The CPCL list has schedules of its own and both ZPL requests share the others; the port kind
// then selects one of the set.
const CollectSchedule& fontReplySchedule(PortKind kind, FontRequest request)
{
    return (request == FontRequest::CpclList ? kCpclListReplySchedules : kZplReplySchedules).of(kind);
}

CollectedFontReply collectFontReply(PrinterLink& link, Clock& clock, const CollectSchedule& schedule)
{
    CollectedFontReply reply;
    CollectedReply r = collect(link, clock, schedule, {});
    // A link that closes after some bytes still counts as a reply, and the parsers decide whether
    // it is usable. Only a reply with no bytes goes back as no response.
    if (r.end == CollectEnd::NoReply || (r.end == CollectEnd::Closed && r.bytes.empty())) {
        trace::line("fonts: no reply within " + std::to_string(schedule.silentPolls) + " polls");
        return reply;
    }
    if (r.end == CollectEnd::Full) trace::line("fonts: the reply fills " + std::to_string(r.bytes.size()) + " bytes; cut there");
    reply.status = FontReplyWait::Complete;
    reply.bytes = std::move(r.bytes);
    trace::frame("fonts: reply", reply.bytes);
    return reply;
}

namespace {

// How the exchange went on the link; whether the reply makes sense is left to the parsers.
enum class Exchange { Ok, SendFailed, NoResponse };

// `reply` is replaced only with Ok and keeps its earlier content otherwise.
Exchange request(PrinterLink& link, Clock& clock, const Bytes& command, FontRequest what, Bytes& reply)
{
    trace::frame("fonts: request", command);
    if (!writeSucceeded(link.write(command))) return Exchange::SendFailed;
    CollectedFontReply r = collectFontReply(link, clock, fontReplySchedule(link.kind(), what));
    if (r.status == FontReplyWait::NoResponse) return Exchange::NoResponse;
    reply = std::move(r.bytes);
    return Exchange::Ok;
}

// For failures only: Ok passed in here would come out as NoResponse, so callers test for it first.
FontRead readStatus(Exchange e)
{
    return e == Exchange::SendFailed ? FontRead::SendFailed : FontRead::NoResponse;
}

} // namespace

PrinterFontRead readPrinterFonts(PrinterLink& link, Clock& clock, EmulationKind emulation)
{
    PrinterFontRead result;
    Bytes reply;
    if (emulation == EmulationKind::Cpcl) {
        const Exchange e = request(link, clock, cpclFontListCommand(), FontRequest::CpclList, reply);
        if (e != Exchange::Ok) {
            result.status = readStatus(e);
            return result;
        }
        PrinterFontList list = parseCpclFontList(reply);
        if (list.status != FontReplyParse::Valid) {
            result.status = FontRead::InvalidSyntax;
            return result;
        }
        result.status = FontRead::Ok;
        result.fonts = std::move(list.fonts);
        // CPCL brings the memory figures in the same reply as the list, so no second request is
        // needed.
        result.memory = list.memory;
        return result;
    }
    if (emulation == EmulationKind::Zpl) {
        Exchange e = request(link, clock, zplMemoryCommand(), FontRequest::ZplMemory, reply);
        if (e != Exchange::Ok) {
            result.status = readStatus(e);
            return result;
        }
        const ZplMemoryReply memory = parseZplMemory(reply);
        if (memory.status != FontReplyParse::Valid) {
            result.status = FontRead::InvalidSyntax;
            return result;
        }
        // Stored before the list is requested, so the caller still has the memory figures when the
        // second exchange fails or its reply is refused.
        result.memory = memory.memory;
        result.memoryAnswered = true;
        e = request(link, clock, zplFontListCommand(), FontRequest::ZplList, reply);
        if (e != Exchange::Ok) {
            result.status = readStatus(e);
            return result;
        }
        PrinterFontList list = parseZplFontList(reply);
        if (list.status != FontReplyParse::Valid) {
            result.status = FontRead::InvalidSyntax;
            return result;
        }
        result.status = FontRead::Ok;
        result.fonts = std::move(list.fonts);
        return result;
    }
    // For other emulations nothing is sent and the result goes back as constructed.
    return result;
}

// CPCL deletes by name and ZPL by number, so `entry` should come from a list read in the same
// emulation. A CPCL entry carries number 0, which names no particular font to ZPL. An unsuitable
// name or emulation returns before anything is written.
FontDelete deletePrinterFont(PrinterLink& link, EmulationKind emulation, const PrinterFontEntry& entry)
{
    Bytes command;
    if (emulation == EmulationKind::Cpcl) {
        auto c = cpclDeleteCommand(entry.name);
        if (!c) return FontDelete::InvalidName;
        command = std::move(*c);
    } else if (emulation == EmulationKind::Zpl) {
        command = zplDeleteCommand(entry.number);
    } else {
        return FontDelete::NotSupported;
    }
    trace::frame("fonts: delete", command);
    return writeSucceeded(link.write(command)) ? FontDelete::Sent : FontDelete::SendFailed;
}

} // namespace mst
