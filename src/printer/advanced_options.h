#pragma once
// The advanced options the settings block carries (language, auto error clear, peeler,
// margins, density and, for ZPL, print direction) and the writes that change them: one
// settings packet per changed option, in the order E, L, P, M, T, w.
#include <cstdint>
#include <vector>

#include "core/bytes.h"
#include "printer/emulation.h"
#include "printer/settings_packet.h"

namespace mst {

// Positions in the settings block ("R" data; position 0 follows the letter).
inline constexpr std::size_t kBlockLanguage = 0;
inline constexpr std::size_t kBlockAutoErrorClear = 1;
inline constexpr std::size_t kBlockPeeler = 2;
inline constexpr std::size_t kBlockLeftMargin = 3;
inline constexpr std::size_t kBlockTofMargin = 4;
inline constexpr std::size_t kBlockTopMargin = 5;
inline constexpr std::size_t kBlockTone = 8;
inline constexpr std::size_t kBlockDirection = 9;

// The printer's print direction bytes.
inline constexpr uint8_t kDirectionNormal = 'N';
inline constexpr uint8_t kDirectionInverted = 'I';

// The entries of the direction list; Unknown is only listed when the printer reports a byte
// that is neither 'N' nor 'I'.
enum class PrintDirection : int { Normal = 0, Inverted = 1, Unknown = 2 };

// The list sizes of the three index options; an index outside them selects no entry.
inline constexpr int kLanguageCount = 5;       // English, Korean, Japanese, GB2312, BIG5
inline constexpr int kAutoErrorClearCount = 2; // OFF, ON
inline constexpr int kPeelerCount = 2;         // using the peeler, not using it

// The margins and the density as they are set: the window's range labels say -127 to 127.
inline constexpr int kSignedOptionMin = -127;
inline constexpr int kSignedOptionMax = 127;

// The options a printer offers, as the advanced options window shows them: ZPL printers have
// no language option and the others no print direction; an RX-F6 has neither margins,
// density nor print direction. Every block carries auto error clear and the peeler.
struct OfferedOptions {
    bool language = false;
    bool autoErrorClear = false;
    bool peeler = false;
    bool margins = false;
    bool density = false;
    bool direction = false;
};
// Nothing at all for an emulation that takes no settings packets.
OfferedOptions offeredAdvancedOptions(EmulationKind emulation, int modelIndex);

// One set of option values. Indices are as the printer holds them (the window's "no entry
// selected" is -1, which goes out as 255); margins and tone are signed dots.
struct AdvancedOptions {
    int language = 0;
    int autoErrorClear = 0;
    int peeler = 0;
    int leftMargin = 0;
    int tofMargin = 0;
    int topMargin = 0;
    int tone = 0;
    PrintDirection direction = PrintDirection::Normal; // ZPL only; Normal for the others

    bool operator==(const AdvancedOptions&) const = default;
};

// What was read: the decoded values and the raw block, which the "w" write sends back.
struct AdvancedOptionsBlock {
    AdvancedOptions values;
    Bytes data;                 // the settings block as read
    uint8_t directionByte = 0;  // block position 9 (ZPL), 0 for the other emulations
};

enum class OptionsDecode {
    Ok,       // `block` holds the values
    TooShort, // the block ends before the tone (9 bytes) or, for ZPL, the direction (10
              // bytes): the printer's fault; nothing is decoded
};
struct DecodedOptions {
    OptionsDecode result = OptionsDecode::TooShort;
    AdvancedOptionsBlock block;
};
DecodedOptions decodeAdvancedOptions(ByteView settingsBlock, EmulationKind emulation);

// The direction a block byte stands for.
PrintDirection directionFromByte(uint8_t b);

// An index as its list shows it: none selected (-1) for a value outside the list.
constexpr int listIndex(int value, int count) { return value >= 0 && value < count ? value : -1; }
// The values as the window's lists hold them after a read: a language, auto error clear or
// peeler index outside its list selects no entry (-1), so that it counts as changed and the
// next save sends 255 for it; mst starts its changes from the same values.
AdvancedOptions optionsAsListed(const AdvancedOptions& read);

// Whether a margin or the tone read back after a save is the value sent. After a "w" write
// (`blockWritten`) the printer may keep the value as that block carried it (two's complement)
// or convert it to its signed option form, and either reads back as the value sent.
bool heldAsSent(int sent, int held, bool blockWritten);

// True when any option differs; the direction counts only for ZPL.
bool advancedOptionsChanged(const AdvancedOptions& read, const AdvancedOptions& wanted, EmulationKind emulation);

// The packets that turn `read` into `wanted`, in the order they are sent: "E", "L", "P"
// for a changed index (its low 8 bits), one "M" with all three margins when any margin
// changed, "T" for the tone (signed option bytes), and for ZPL "w" when the direction
// changed: the block as read with positions 3, 4, 5, 8 set to the two's complement bytes of
// left, TOF, top and tone, position 9 to 'I' (Inverted) or 'N', and positions 0, 1, 2 to
// the language, error clear and peeler indices as E, L and P send them (so that the whole
// block does not undo those writes). Nothing at all for an emulation that takes no
// settings packets.
std::vector<SettingsPacket> advancedOptionsChanges(const AdvancedOptionsBlock& read, const AdvancedOptions& wanted,
                                                   EmulationKind emulation);

} // namespace mst
