// The text-id bit table and the text module's slot of a context.
#include "Const/TextApi.h"

#include <mutex>
#include <new>

#include "Base/exe/ExeBase.h"
#include "Base/rtl/Prop.h"

namespace {

// The text module's slot of a module context.
constexpr uint32_t kTextPropSlot = 6;

struct TextState {
    uint32_t idBitCount;
    const uint8_t *idBits;
};

void DestroyTextState(void *value) {
    MemFree(value);
}

// The state of the current context, made on first use.
TextState *CurrentState() {
    ASSERTMSG(PropGetContext(), "no current context");
    static std::once_flag once;
    std::call_once(once, [] { PropRegisterDestroy(kTextPropSlot, DestroyTextState); });
    auto *state = static_cast<TextState *>(PropGet(kTextPropSlot));
    if (!state) {
        state = static_cast<TextState *>(MemAlloc(sizeof(TextState), kMemZero, "TextApi", __LINE__));
        PropSet(kTextPropSlot, state);
    }
    return state;
}

// No text id is marked until the text module's constant tables replace
// this one.
constexpr uint32_t kTextIdBytes = (kTextIdCount + 7) / 8;
constexpr uint8_t kTextIdBits[kTextIdBytes] = {};

}  // namespace

void TextSetIdBits(uint32_t bitCount, const uint8_t *bits) {
    ASSERT(bits);
    TextState *state = CurrentState();
    ASSERTMSG(state->idBits == nullptr || state->idBitCount == bitCount, "TextApi: text-id table size changed");
    state->idBitCount = bitCount;
    state->idBits = bits;
}

const uint8_t *TextGetIdBits(uint32_t *bitCount) {
    TextState *state = CurrentState();
    *bitCount = state->idBitCount;
    return state->idBits;
}

const uint8_t *ConstGetTextIdBits() {
    return kTextIdBits;
}
