// Names of keys and of the actions a key can be bound to, the actions'
// descriptions, and the default bindings.
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsInput.h"
#include "Const/ConstInt.h"
#include "Text/TextApi.h"

namespace {

// Produces encoded text for keys and bindable actions, which share one id space: ids below
// kConstKeyCount are keys and the action range lies apart from them. ConstKeyGetName prefers the
// character the keyboard layout gives a key and falls back to a text id from the key table. Action
// names and descriptions both come from ActionText, which fills in up to two numbers. The default
// bindings are copied at compile time out of the key table.
constexpr uint32_t kTextCharacter = 8;  // one literal character, %str1%
constexpr uint32_t kLiteral1 = 7;       // parameter codes
constexpr uint32_t kNumber1 = 1;
constexpr uint32_t kNumber2 = 2;
constexpr uint32_t kActionCount = kConstActionLast - kConstActionFirst + 1;  // 170

struct KeyRow {
    uint32_t key;
    uint32_t nameId;
    uint32_t binding;
};
constexpr KeyRow kKeys[] = {
#define KEY(key, name, binding) {key, name, binding},
#include "Const/data/Key.inc"
#undef KEY
};
static_assert(sizeof kKeys / sizeof kKeys[0] == kConstKeyCount, "data/Key.inc: 117 rows");
// Row i must describe key i, because ConstKeyGetName and kDefaults index the table without
// searching.
static_assert(IConst::EveryRow(kKeys,
                               [](const KeyRow &r, uint32_t i) {
                                   return r.key == i && r.nameId < kConstTextNone &&
                                          (r.binding == i || r.binding == kConstKeyNone ||
                                           (r.binding >= kConstActionFirst && r.binding <= kConstActionLast));
                               }),
              "data/Key.inc: rows in order, bindings an action, the key itself or 116");
static_assert(kKeyIdCount == kConstKeyCount, "the keyboard layer's key ids");

struct ActionRow {
    uint32_t action;
    uint32_t nameId;
    uint32_t descriptionId;
    uint32_t number1;  // 0: none
    uint32_t number2;
};
constexpr ActionRow kActions[] = {
#define ACTION(action, name, description, number1, number2) {action, name, description, number1, number2},
#include "Const/data/KeyAction.inc"
#undef ACTION
};
static_assert(sizeof kActions / sizeof kActions[0] == kActionCount, "data/KeyAction.inc: 170 rows");
// ActionText tests number2 first and then passes both numbers, so a second without a first would
// put a 0 into the text.
static_assert(IConst::EveryRow(kActions,
                               [](const ActionRow &r, uint32_t i) {
                                   return r.action == kConstActionFirst + i && r.nameId < kConstTextNone &&
                                          r.descriptionId < kConstTextNone && (r.number1 != 0 || r.number2 == 0);
                               }),
              "data/KeyAction.inc: rows in order, text ids, a second number only after a first");

// Wraps the array so that the lambda below can return it by value; a plain array cannot be
// returned.
struct Bindings {
    uint32_t b[kConstKeyCount];
};
constexpr Bindings kDefaults = [] {
    Bindings d{};
    for (uint32_t i = 0; i < kConstKeyCount; ++i)
        d.b[i] = kKeys[i].binding;
    return d;
}();

// The numeric pad's keys are named by their text, whatever the layout prints.
bool IsPadKey(uint32_t key) {
    // Relies on the pad's key ids being contiguous, from plus to minus.
    return key >= kKeyPadPlus && key <= kKeyPadMinus;
}

const char16_t *ActionText(uint32_t action, bool description) {
    ASSERT(action >= kConstActionFirst && action <= kConstActionLast);
    // Actions start at kConstActionFirst, so that id is row 0; the check above keeps the index
    // within the table.
    const ActionRow &r = kActions[action - kConstActionFirst];
    const uint32_t id = description ? r.descriptionId : r.nameId;
    if (r.number2)
        return TextEncodeIdParams(id, {{kNumber1, r.number1}, {kNumber2, r.number2}});
    if (r.number1)
        return TextEncodeIdParams(id, {{kNumber1, r.number1}});
    return TextEncodeId(id);
}

}  // namespace

const char16_t *ConstKeyGetName(uint32_t id) {
    if (id < kConstKeyCount) {
        if (!IsPadKey(id)) {
            const uint32_t c = OsInputKeyGetChar(id);
            // Codes up to 32 are control characters and the space, and 127 is delete. None of them
            // shows as a visible name, so such keys use their text instead.
            if (c >= 33 && c != 127) {
                const char16_t text[2] = {static_cast<char16_t>(c & 0xFFFF), 0};
                return TextEncodeIdParams(kTextCharacter, {{kLiteral1, text}});
            }
        }
        const uint32_t nameId = kKeys[id].nameId;
        // Keys of a numbered group pass their number as a parameter. Here id 32 gives 1, so the
        // offset 31 has to follow kKeyF1 if the key ids move.
        if (id >= kKeyF1 && id <= kKeyF12)
            return TextEncodeIdParams(nameId, {{kNumber1, id - 31}});
        // The digit itself is the parameter, so kKeyPad0 gives 0 and the ninth key after it gives
        // 9.
        if (id >= kKeyPad0 && id <= kKeyPad0 + 9)
            return TextEncodeIdParams(nameId, {{kNumber1, id - kKeyPad0}});
        if (id >= 107 && id <= 111)  // mouse buttons 1..5
            return TextEncodeIdParams(nameId, {{kNumber1, id - 106}});
        return TextEncodeId(nameId);
    }
    // An id at or above kConstKeyCount has to be an action; otherwise the range check in
    // ActionText fails.
    return ActionText(id, false);
}

const char16_t *ConstKeyGetActionDescription(uint32_t action) {
    return ActionText(action, true);
}

// The array is indexed by key id and holds kConstKeyCount entries: an action, the key itself, or
// kConstKeyNone.
const uint32_t *ConstKeyGetDefaultBindings() {
    return kDefaults.b;
}
