// Physical key ids: the key table and the key-state queries.
//
// A key message's scan code is mapped to a virtual key under the US English
// layout, whatever layout the user types with, so a KeyId names a position
// on the keyboard. The keypad's keys report the navigation virtual keys for
// their scan codes, so they map to the keypad ids whatever Num Lock says;
// only the dedicated navigation keys (extended) map to 19 and 23..31.
#include <algorithm>
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsInput.h"

namespace {

constexpr uint32_t kExtended = 0x80000000u;

struct InputKeyRow {
    uint32_t virtualKey;  // bit 31: the extended-key flag
    uint32_t key;
};

// The rows that are not ranges (letters, digits, keypad digits, F-keys).
constexpr InputKeyRow kSingleRows[] = {
    {kVkBack, kKeyBackspace}, {kVkCapital, kKeyCapsLock}, {kVkControl, kKeyCtrl},
    {kVkEscape, kKeyEscape}, {kVkMenu, kKeyAlt}, {kVkReturn, kKeyEnter}, {kVkShift, kKeyShift},
    {kVkSpace, kKeySpace}, {kVkTab, kKeyTab}, {kVkKana, kKeyKana}, {kVkKanji, kKeyKanji},
    // Keypad keys, by the virtual keys they report with or without Num Lock.
    {kVkAdd, kKeyPadPlus}, {kVkClear, kKeyPad0 + 5}, {kVkDecimal, kKeyPadDecimal},
    {kVkDelete, kKeyPadDecimal}, {kVkDown, kKeyPad0 + 2}, {kVkDivide, kKeyPadSlash},
    {kVkEnd, kKeyPad0 + 1}, {kVkHome, kKeyPad0 + 7}, {kVkInsert, kKeyPad0}, {kVkLeft, kKeyPad0 + 4},
    {kVkMultiply, kKeyPadStar}, {kVkNext, kKeyPad0 + 3}, {kVkRight, kKeyPad0 + 6},
    {kVkSubtract, kKeyPadMinus}, {kVkUp, kKeyPad0 + 8}, {kVkPrior, kKeyPad0 + 9},
    // The punctuation keys of the US layout.
    {186, kKeySemicolon}, {187, kKeyEquals}, {188, kKeyComma}, {189, kKeyMinus}, {190, kKeyPeriod},
    {191, kKeySlash}, {192, kKeyBackquote}, {219, kKeyLeftBracket}, {220, kKeyBackslash},
    {221, kKeyRightBracket}, {222, kKeyQuote},
    // Extended keys: the navigation block, keypad slash and Enter, the right
    // modifiers and Num Lock.
    {kExtended | kVkDelete, kKeyDelete}, {kExtended | 191, kKeyPadSlash}, {kExtended | kVkDown, kKeyDown},
    {kExtended | kVkEnd, kKeyEnd}, {kExtended | kVkHome, kKeyHome}, {kExtended | kVkInsert, kKeyInsert},
    {kExtended | kVkLeft, kKeyLeft}, {kExtended | kVkNext, kKeyPageDown}, {kExtended | kVkNumLock, kKeyNumLock},
    {kExtended | kVkPrior, kKeyPageUp}, {kExtended | kVkReturn, kKeyPadEnter}, {kExtended | kVkRight, kKeyRight},
    {kExtended | kVkUp, kKeyUp}, {kExtended | kVkControl, kKeyRightCtrl}, {kExtended | kVkMenu, kKeyRightAlt},
};

constexpr uint32_t kRowCount = 26 + 10 + 10 + 12 + std::size(kSingleRows);
static_assert(kRowCount == 111);

// The table twice: sorted by virtual key for translation and by KeyId (then
// virtual key) for the reverse look-up. Built on first use.
struct KeyTables {
    InputKeyRow byVirtualKey[kRowCount];
    InputKeyRow byKey[kRowCount];
};

const KeyTables &Tables() {
    static const KeyTables *tables = [] {
        auto *t = new KeyTables;  // never destroyed: input may run while statics end
        uint32_t n = 0;
        for (uint32_t i = 0; i < 26; ++i)
            t->byVirtualKey[n++] = {'A' + i, kKeyA + i};
        for (uint32_t i = 0; i < 10; ++i)
            t->byVirtualKey[n++] = {'0' + i, kKey0 + i};
        for (uint32_t i = 0; i < 10; ++i)
            t->byVirtualKey[n++] = {kVkNumpad0 + i, kKeyPad0 + i};
        for (uint32_t i = 0; i < 12; ++i)
            t->byVirtualKey[n++] = {kVkF1 + i, kKeyF1 + i};
        for (const InputKeyRow &row : kSingleRows)
            t->byVirtualKey[n++] = row;
        std::copy(std::begin(t->byVirtualKey), std::end(t->byVirtualKey), t->byKey);
        std::sort(std::begin(t->byVirtualKey), std::end(t->byVirtualKey),
                  [](const InputKeyRow &a, const InputKeyRow &b) { return a.virtualKey < b.virtualKey; });
        std::sort(std::begin(t->byKey), std::end(t->byKey), [](const InputKeyRow &a, const InputKeyRow &b) {
            return a.key != b.key ? a.key < b.key : a.virtualKey < b.virtualKey;
        });
        return t;
    }();
    return *tables;
}

// The US English layout, loaded once on first use.
PlatKeyLayout UsLayout() {
    static const PlatKeyLayout layout = PlatLoadKeyboardLayout("00000409", 0);
    return layout;
}

bool Down(int16_t state) {
    return (static_cast<uint16_t>(state) & 0x8000) != 0;
}

}  // namespace

KeyId OsInputKeyFromMsg(PlatWParam wparam, PlatLParam lparam) {
    // Print Screen has no table row: the system reports it without a
    // usable scan code.
    if (wparam == kVkSnapshot)
        return kKeyPrintScreen;
    const uint32_t bits = static_cast<uint32_t>(lparam);
    uint32_t virtualKey = PlatMapVirtualKey((bits >> 16) & 0xFF, kMapScanToVk, UsLayout());
    if (bits & kKeyParamExtended)
        virtualKey |= kExtended;
    const KeyTables &t = Tables();
    const InputKeyRow *row = std::lower_bound(std::begin(t.byVirtualKey), std::end(t.byVirtualKey), virtualKey,
                                         [](const InputKeyRow &r, uint32_t vk) { return r.virtualKey < vk; });
    if (row == std::end(t.byVirtualKey) || row->virtualKey != virtualKey)
        return kKeyOther;
    return static_cast<KeyId>(row->key);
}

uint32_t OsInputKeyGetChar(uint32_t key) {
    const KeyTables &t = Tables();
    const InputKeyRow *row = std::lower_bound(std::begin(t.byKey), std::end(t.byKey), key,
                                         [](const InputKeyRow &r, uint32_t k) { return r.key < k; });
    if (row == std::end(t.byKey) || row->key != key)
        return 0;
    // The key's position on a US keyboard, then what the user's layout has there.
    const uint32_t scan = PlatMapVirtualKey(row->virtualKey & ~kExtended, kMapVkToScan, UsLayout());
    const uint32_t virtualKey = PlatMapVirtualKey(scan, kMapScanToVk, 0);
    return PlatMapVirtualKey(virtualKey, kMapVkToChar, 0);
}

uint32_t OsInputKeyIsDown(uint32_t key) {
    static constexpr InputKeyRow kAsyncKeys[] = {
        {kVkMenu, kKeyAlt}, {kVkControl, kKeyCtrl}, {kVkShift, kKeyShift}, {kVkSpace, kKeySpace}, {kVkRight, kKeyRight},
    };
    for (const InputKeyRow &row : kAsyncKeys)
        if (row.key == key)
            return Down(PlatGetAsyncKeyState(row.virtualKey)) ? 1 : 0;
    ASSERTMSG(false, "key has no asynchronous state");
    return 0;
}

uint32_t OsInputShiftIsDown(uint32_t key) {
    ASSERT(key == kKeyShift);
    return Down(PlatGetKeyState(kVkShift)) ? 1 : 0;
}

uint32_t OsInputCapsLockIsOn(uint32_t key) {
    ASSERT(key == kKeyCapsLock);
    return (PlatGetKeyState(kVkCapital) & 1) ? 1 : 0;
}
