// Keyboard layouts: which virtual key and which characters each physical key
// (set-1 scan code) gives. Both layouts share the keys that do not print
// (function keys, keypad, modifiers); they differ in the printing keys.
#include <atomic>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowPriv.h"

namespace {

// Translates between scan codes, virtual keys and characters for a US and a French layout. Each
// layout is a table of 128 rows indexed by scan code, built once on first use from the shared
// rows, its own printing rows, its letters and the function keys. Lookups in the other direction
// search that table. One atomic handle names the current layout for the whole process; loading
// with the activate flag or activating changes it, and the key functions read it at each call.
// Keypad and extended keys are settled before the table is consulted, since they share scan codes
// with other keys.
struct KeyRow {
    uint8_t scan;
    uint8_t vk;
    char16_t normal;
    char16_t shift;
};

// Keys alike in both layouts.
constexpr KeyRow kCommonRows[] = {
    {0x01, kVkEscape, 27, 27},  {0x0E, kVkBack, 8, 8},       {0x0F, kVkTab, 9, 9},
    {0x1C, kVkReturn, 13, 13},  {0x1D, kVkControl, 0, 0},    {0x2A, kVkShift, 0, 0},
    {0x36, kVkShift, 0, 0},     {0x37, kVkMultiply, u'*', u'*'}, {0x38, kVkMenu, 0, 0},
    {0x39, kVkSpace, u' ', u' '}, {0x3A, kVkCapital, 0, 0}, {0x45, kVkNumLock, 0, 0},
    {0x46, kVkScroll, 0, 0},    {0x47, kVkHome, 0, 0},       {0x48, kVkUp, 0, 0},
    {0x49, kVkPrior, 0, 0},     {0x4A, kVkSubtract, u'-', u'-'}, {0x4B, kVkLeft, 0, 0},
    {0x4C, kVkClear, 0, 0},     {0x4D, kVkRight, 0, 0},      {0x4E, kVkAdd, u'+', u'+'},
    {0x4F, kVkEnd, 0, 0},       {0x50, kVkDown, 0, 0},       {0x51, kVkNext, 0, 0},
    {0x52, kVkInsert, 0, 0},    {0x53, kVkDelete, 0, 0},     {0x57, kVkF1 + 10, 0, 0},
    {0x58, kVkF1 + 11, 0, 0},   {0x5B, kVkLWin, 0, 0},       {0x5C, kVkRWin, 0, 0},
    {0x5D, kVkApps, 0, 0},      {0x70, kVkKana, 0, 0},       {0x71, kVkKanji, 0, 0},
    {0x72, kVkKana, 0, 0},
};

// The virtual key of a punctuation key belongs to the layout, not the position: 0x1A is 219 here
// and 221 in the French table.
constexpr KeyRow kUsRows[] = {
    {0x02, '1', u'1', u'!'}, {0x03, '2', u'2', u'@'}, {0x04, '3', u'3', u'#'},  {0x05, '4', u'4', u'$'},
    {0x06, '5', u'5', u'%'}, {0x07, '6', u'6', u'^'}, {0x08, '7', u'7', u'&'},  {0x09, '8', u'8', u'*'},
    {0x0A, '9', u'9', u'('}, {0x0B, '0', u'0', u')'}, {0x0C, 189, u'-', u'_'},  {0x0D, 187, u'=', u'+'},
    {0x1A, 219, u'[', u'{'}, {0x1B, 221, u']', u'}'}, {0x27, 186, u';', u':'},  {0x28, 222, u'\'', u'"'},
    {0x29, 192, u'`', u'~'}, {0x2B, 220, u'\\', u'|'}, {0x33, 188, u',', u'<'}, {0x34, 190, u'.', u'>'},
    {0x35, 191, u'/', u'?'}, {0x56, 226, u'\\', u'|'},
};
// Letters in the order of the scan codes below, one string per keyboard row; entry i of one
// belongs to entry i of the other.
constexpr char kUsLetters[] = "QWERTYUIOP" "ASDFGHJKL" "ZXCVBNM";
constexpr uint8_t kLetterScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                                    0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
                                    0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};

// AZERTY: digits on the shifted level, A/Q and Z/W swapped, M on the home row.
constexpr KeyRow kFrenchRows[] = {
    {0x02, '1', u'&', u'1'},      {0x03, '2', u'\u00E9', u'2'}, {0x04, '3', u'"', u'3'},
    {0x05, '4', u'\'', u'4'},     {0x06, '5', u'(', u'5'},      {0x07, '6', u'-', u'6'},
    {0x08, '7', u'\u00E8', u'7'}, {0x09, '8', u'_', u'8'},      {0x0A, '9', u'\u00E7', u'9'},
    {0x0B, '0', u'\u00E0', u'0'}, {0x0C, 219, u')', u'\u00B0'}, {0x0D, 187, u'=', u'+'},
    {0x1A, 221, u'^', u'\u00A8'}, {0x1B, 186, u'$', u'\u00A3'}, {0x28, 192, u'\u00F9', u'%'},
    {0x29, 222, u'\u00B2', 0},    {0x2B, 220, u'*', u'\u00B5'}, {0x32, 188, u',', u'?'},
    {0x33, 190, u';', u'.'},      {0x34, 191, u':', u'/'},      {0x35, 223, u'!', u'\u00A7'},
    {0x56, 226, u'<', u'>'},
};
constexpr char kFrenchLetters[] = "AZERTYUIOP" "QSDFGHJKLM" "WXCVBN";
// The home row runs on to 0x27 for M, and the bottom row stops at 0x31, because 0x32 is the comma
// in the French rows.
constexpr uint8_t kFrenchLetterScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                                          0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
                                          0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31};
// The string's terminator is not counted. A letter without a scan code would make Fill read past
// the scan array, so a mismatch must not build.
static_assert(sizeof kUsLetters - 1 == sizeof kLetterScans);
static_assert(sizeof kFrenchLetters - 1 == sizeof kFrenchLetterScans);

struct Layout {
    PlatKeyLayout handle;
    const char *name;
    // Indexed by scan code; a row left at zero means that the layout has no such key.
    KeyRow byScan[128];
};

void Fill(Layout *layout, const KeyRow *rows, size_t rowCount, const char *letters, const uint8_t *letterScans) {
    // Clears the rows first, because new Layout[2] leaves them uninitialised and the lookups rely
    // on zero for absent keys.
    memset(layout->byScan, 0, sizeof layout->byScan);
    for (const KeyRow &row : kCommonRows)
        layout->byScan[row.scan] = row;
    for (size_t i = 0; i < rowCount; ++i)
        layout->byScan[rows[i].scan] = rows[i];
    for (size_t i = 0; letters[i]; ++i) {
        const char upper = letters[i];
        // A letter's virtual key is its capital's ASCII code. For scan 0x10 the US table stores
        // 'Q' with q and Q, the French one 'A' with a and A.
        layout->byScan[letterScans[i]] = {letterScans[i], static_cast<uint8_t>(upper),
                                          static_cast<char16_t>(upper - 'A' + 'a'), static_cast<char16_t>(upper)};
    }
    // F1 to F10 lie in a row from 0x3B to 0x44; F11 and F12 have scan codes elsewhere and come
    // from the common rows.
    for (uint8_t f = 0; f < 10; ++f)
        layout->byScan[0x3B + f] = {static_cast<uint8_t>(0x3B + f), static_cast<uint8_t>(kVkF1 + f), 0, 0};
}

const Layout *Layouts() {
    // The initialiser of a function static runs once even when several threads arrive together,
    // and the tables are only read afterwards.
    static Layout *layouts = [] {
        auto *all = new Layout[2];  // never destroyed: the host source may outlive statics
        all[0].handle = kPlatLayoutUs;
        all[0].name = "00000409";
        Fill(&all[0], kUsRows, std::size(kUsRows), kUsLetters, kLetterScans);
        all[1].handle = kPlatLayoutFrench;
        all[1].name = "0000040C";
        Fill(&all[1], kFrenchRows, std::size(kFrenchRows), kFrenchLetters, kFrenchLetterScans);
        return all;
    }();
    return layouts;
}

const Layout *Find(PlatKeyLayout handle) {
    for (int i = 0; i < 2; ++i)
        if (Layouts()[i].handle == handle)
            return &Layouts()[i];
    return nullptr;
}

std::atomic<PlatKeyLayout> g_current{kPlatLayoutUs};

// Handle 0 stands for the current layout, and an unknown handle gives null. The current handle is
// only ever set to one from the table, so Resolve(0) finds a layout.
const Layout *Resolve(PlatKeyLayout handle) {
    return Find(handle ? handle : g_current.load());
}

// Keypad keys in the order of their scan codes 0x47..0x53 with Num Lock on.
constexpr uint8_t kKeypadDigits[] = {kVkNumpad0 + 7, kVkNumpad0 + 8, kVkNumpad0 + 9, 0,
                                     kVkNumpad0 + 4, kVkNumpad0 + 5, kVkNumpad0 + 6, 0,
                                     kVkNumpad0 + 1, kVkNumpad0 + 2, kVkNumpad0 + 3, kVkNumpad0 + 0,
                                     kVkDecimal};

}  // namespace

PlatKeyLayout PlatLoadKeyboardLayout(const char *name, uint32_t flags) {
    if (!name)
        return 0;
    for (int i = 0; i < 2; ++i) {
        // Names are compared without regard to case, so "0000040c" finds the French layout too.
        if (strcasecmp(Layouts()[i].name, name) == 0) {
            if (flags & kKlfActivate)
                g_current.store(Layouts()[i].handle);
            return Layouts()[i].handle;
        }
    }
    return 0;
}

PlatKeyLayout PlatActivateKeyboardLayout(PlatKeyLayout layout) {
    // Checked before the exchange, so an unknown handle leaves the current layout alone. On
    // success the previous handle is returned.
    if (!Find(layout))
        return 0;
    return g_current.exchange(layout);
}

PlatKeyLayout PlatGetKeyboardLayout() {
    return g_current.load();
}

uint32_t PlatMapVirtualKey(uint32_t code, uint32_t mapType, PlatKeyLayout handle) {
    const Layout *layout = Resolve(handle);
    if (!layout)
        return 0;
    switch (mapType) {
    case kMapScanToVk:
        // The bound protects the 128-row table from larger codes.
        return code < 128 ? layout->byScan[code].vk : 0;
    case kMapVkToScan:
        // The keypad's own keys sit on the scan codes of the navigation keys.
        for (uint32_t i = 0; i < std::size(kKeypadDigits); ++i)
            if (kKeypadDigits[i] && kKeypadDigits[i] == code)
                return 0x47 + i;
        // Divide and Snapshot are not in the table, because their scan codes belong there to the
        // keys without the extended prefix: slash or its French counterpart, and keypad multiply.
        if (code == kVkDivide)
            return 0x35;
        if (code == kVkSnapshot)
            return 0x37;
        // The lowest matching scan code wins: Shift sits on 0x2A and 0x36 and gives 0x2A.
        for (uint32_t scan = 1; scan < 128; ++scan)
            if (layout->byScan[scan].vk == code)
                return scan;
        return 0;
    case kMapVkToChar:
        if (code >= kVkNumpad0 && code <= kVkNumpad0 + 9)
            return u'0' + (code - kVkNumpad0);
        if (code == kVkDecimal)
            return u'.';
        if (code == kVkDivide)
            return u'/';
        for (uint32_t scan = 1; scan < 128; ++scan) {
            const KeyRow &row = layout->byScan[scan];
            // Letters answer with their capital, other keys with the unshifted character: '1'
            // gives 1 on the US layout and & on the French one.
            if (row.vk == code)
                return (code >= 'A' && code <= 'Z') ? row.shift : row.normal;
        }
        return 0;
    default:
        return 0;
    }
}

// Turns a physical key into a virtual key under the current layout. Extended keys not listed in
// the switch fall through to the table, so 0x47 gives Home with the prefix, whatever Num Lock
// says.
uint32_t PlatKeyVirtualKey(uint32_t scanCode, bool extended, bool numLock) {
    if (scanCode >= 128)
        return 0;
    if (extended) {
        // The E0 keys that are not simply the navigation twins of the keypad.
        switch (scanCode) {
        case 0x35: return kVkDivide;
        case 0x37: return kVkSnapshot;
        case 0x45: return kVkNumLock;
        default: break;
        }
    } else {
        // Without the prefix 0x45 is Pause and with it Num Lock, so this must be settled before
        // the table, which knows only Num Lock.
        if (scanCode == 0x45)
            return kVkPause;
        // The zero entries are keypad minus and plus, which Num Lock does not change; they go on
        // to the table. Scan 0x4B has index 4 and becomes keypad 4.
        if (numLock && scanCode >= 0x47 && scanCode <= 0x53 && kKeypadDigits[scanCode - 0x47])
            return kKeypadDigits[scanCode - 0x47];
    }
    return PlatMapVirtualKey(scanCode, kMapScanToVk, 0);
}

char16_t PlatKeyCharacter(uint32_t virtualKey, uint32_t scanCode, bool shift, bool control, bool capsLock) {
    // The keypad's digits come first, because the table holds the navigation keys at their scan
    // codes and the match below would reject them.
    if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad0 + 9)
        return static_cast<char16_t>(u'0' + (virtualKey - kVkNumpad0));
    if (virtualKey == kVkDecimal)
        return u'.';
    if (virtualKey == kVkDivide)
        return u'/';
    const Layout *layout = Resolve(0);
    // The virtual key must be the one the current layout has at this scan code; a pair that does
    // not agree yields no character.
    if (scanCode >= 128 || !layout || layout->byScan[scanCode].vk != virtualKey)
        return 0;
    const KeyRow &row = layout->byScan[scanCode];
    const bool letter = virtualKey >= 'A' && virtualKey <= 'Z';
    // Control is decided before Shift and Caps Lock, so neither changes the result: Ctrl+C is 3
    // with or without them.
    if (control) {
        // Control characters: Ctrl+letter 1..26, Ctrl+Backspace DEL.
        if (letter)
            return static_cast<char16_t>(virtualKey - 'A' + 1);
        if (virtualKey == kVkBack)
            return 0x7F;
        if (virtualKey == kVkReturn)
            return 10;
        return 0;
    }
    // Caps Lock inverts Shift for letters only, so both together give a lower-case letter. On the
    // French layout Caps Lock leaves the digit row on its unshifted characters.
    return (shift != (letter && capsLock)) ? row.shift : row.normal;
}

bool PlatKeyLayoutHasAltGr() {
    // Reads the current layout at each call, so the answer can change after an activation.
    return g_current.load() == kPlatLayoutFrench;
}
