/*
 * Decodes the printer's settings block into option values and works out which packets turn the
 * values read into the values wanted. The raw block travels with the decoded values because a
 * direction change is made by writing the whole block back, not by a packet of its own. That block
 * goes last and has to agree with the packets queued before it. The functions keep no state
 * between calls, so the caller carries the result of the read over to the save.
 */
#include "printer/advanced_options.h"

#include "printer/model.h"

namespace mst {

// The match is exact, so a lowercase 'n' gives Unknown. decodeAdvancedOptions keeps the raw byte
// beside this value, so an unexpected one is not lost.
PrintDirection directionFromByte(uint8_t b)
{
    if (b == kDirectionNormal) return PrintDirection::Normal;
    if (b == kDirectionInverted) return PrintDirection::Inverted;
    return PrintDirection::Unknown;
}

DecodedOptions decodeAdvancedOptions(ByteView settingsBlock, EmulationKind emulation)
{
    DecodedOptions out;
    const bool zpl = emulation == EmulationKind::Zpl;
    // The highest position read sets the length, so this one test covers every index below. A
    // short block returns with the initial TooShort, default values and empty data.
    const std::size_t needed = (zpl ? kBlockDirection : kBlockTone) + 1;
    if (settingsBlock.size() < needed) return out;

    AdvancedOptions& v = out.block.values;
    v.language = settingsBlock[kBlockLanguage];
    v.autoErrorClear = settingsBlock[kBlockAutoErrorClear];
    v.peeler = settingsBlock[kBlockPeeler];
    v.leftMargin = decodeSignedOption(settingsBlock[kBlockLeftMargin]);
    v.tofMargin = decodeSignedOption(settingsBlock[kBlockTofMargin]);
    v.topMargin = decodeSignedOption(settingsBlock[kBlockTopMargin]);
    v.tone = decodeSignedOption(settingsBlock[kBlockTone]);
    if (zpl) {
        out.block.directionByte = settingsBlock[kBlockDirection];
        v.direction = directionFromByte(out.block.directionByte);
    }
    // The whole block is kept, including positions such as 6 and 7 that are not decoded, so that a
    // later block write returns them unchanged.
    out.block.data.assign(settingsBlock.begin(), settingsBlock.end());
    out.result = OptionsDecode::Ok;
    return out;
}

// With five languages, a language byte of 7 becomes -1 while 4 stays 4. Margins, tone and
// direction pass through as read.
AdvancedOptions optionsAsListed(const AdvancedOptions& read)
{
    AdvancedOptions shown = read;
    shown.language = listIndex(read.language, kLanguageCount);
    shown.autoErrorClear = listIndex(read.autoErrorClear, kAutoErrorClearCount);
    shown.peeler = listIndex(read.peeler, kPeelerCount);
    return shown;
}

// A "w" block carries -5 as 0xFB. If the printer keeps that byte, a read passes it through
// decodeSignedOption, so the same conversion is applied to `sent` here before comparing. Without a
// block write only an equal value counts.
bool heldAsSent(int sent, int held, bool blockWritten)
{
    return held == sent || (blockWritten && held == decodeSignedOption(twosComplementByte(sent)));
}

OfferedOptions offeredAdvancedOptions(EmulationKind emulation, int modelIndex)
{
    OfferedOptions o;
    if (!settingsPacketsAllowed(emulation)) return o;
    const bool zpl = emulation == EmulationKind::Zpl;
    const bool rxF6 = modelIndex == kRxF6ModelIndex;
    o.language = !zpl;
    o.autoErrorClear = true;
    o.peeler = true;
    o.margins = !rxF6;
    o.density = !rxF6;
    o.direction = zpl && !rxF6;
    return o;
}

// The fields are compared one by one because operator== would also count a direction difference
// for emulations that have no direction.
bool advancedOptionsChanged(const AdvancedOptions& read, const AdvancedOptions& wanted, EmulationKind emulation)
{
    return read.language != wanted.language || read.autoErrorClear != wanted.autoErrorClear ||
           read.peeler != wanted.peeler || read.leftMargin != wanted.leftMargin ||
           read.tofMargin != wanted.tofMargin || read.topMargin != wanted.topMargin || read.tone != wanted.tone ||
           (emulation == EmulationKind::Zpl && read.direction != wanted.direction);
}

std::vector<SettingsPacket> advancedOptionsChanges(const AdvancedOptionsBlock& read, const AdvancedOptions& wanted,
                                                   EmulationKind emulation)
{
    std::vector<SettingsPacket> out;
    if (!settingsPacketsAllowed(emulation)) return out;
    const AdvancedOptions& was = read.values;
    const auto index = [](int i) { return Bytes{static_cast<uint8_t>(i)}; };

    if (was.autoErrorClear != wanted.autoErrorClear)
        out.push_back({SettingsLetter::AutoErrorClear, index(wanted.autoErrorClear)});
    if (was.language != wanted.language) out.push_back({SettingsLetter::Language, index(wanted.language)});
    if (was.peeler != wanted.peeler) out.push_back({SettingsLetter::Peeler, index(wanted.peeler)});
    // The packet has no way to name a single margin, so the unchanged ones are sent again with the
    // value they already have.
    if (was.leftMargin != wanted.leftMargin || was.tofMargin != wanted.tofMargin || was.topMargin != wanted.topMargin)
        out.push_back({SettingsLetter::Margins,
                       {encodeSignedOption(wanted.leftMargin), encodeSignedOption(wanted.tofMargin),
                        encodeSignedOption(wanted.topMargin)}});
    if (was.tone != wanted.tone) out.push_back({SettingsLetter::Tone, {encodeSignedOption(wanted.tone)}});

    // A block too short to carry the direction cannot be written back whole.
    if (emulation == EmulationKind::Zpl && was.direction != wanted.direction && read.data.size() > kBlockDirection) {
        // The block as read would put back the language, error clear and peeler bytes that
        // E, L and P have just changed, undoing them; it carries them as just written.
        Bytes block = read.data;
        // The length test above guarantees at least 10 bytes, so positions 0 to 9 can be written
        // without growing the block.
        block[kBlockLanguage] = static_cast<uint8_t>(wanted.language);
        block[kBlockAutoErrorClear] = static_cast<uint8_t>(wanted.autoErrorClear);
        block[kBlockPeeler] = static_cast<uint8_t>(wanted.peeler);
        // Margins and tone take another byte form here than in the M and T packets, which is why
        // heldAsSent accepts two readings after a block write.
        block[kBlockLeftMargin] = twosComplementByte(wanted.leftMargin);
        block[kBlockTofMargin] = twosComplementByte(wanted.tofMargin);
        block[kBlockTopMargin] = twosComplementByte(wanted.topMargin);
        block[kBlockTone] = twosComplementByte(wanted.tone);
        block[kBlockDirection] = wanted.direction == PrintDirection::Inverted ? kDirectionInverted : kDirectionNormal;
        out.push_back({SettingsLetter::WriteBlock, std::move(block)});
    }
    return out;
}

} // namespace mst
