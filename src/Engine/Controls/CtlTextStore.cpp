// A control's encoded or plain text and its decoding.
#include "Engine/Controls/CtlTextStore.h"

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"

namespace {

void TextStoreAppend(CArray<char16_t> *array, const char16_t *s) {
    const uint32_t start = array->count, n = StrLenW(s) + 1;
    ArraySetCount(array, start + n, 0);
    MemCopy(array->data + start, s, n * sizeof(char16_t));
}

void Store(CtlTextStore *s, const char16_t *text, int32_t shownStart) {
    ArrayTruncate(&s->text, 0);
    TextStoreAppend(&s->text, text);
    s->shownStart = shownStart;
}

// Index just past the stored text's terminator.
uint32_t StoredEnd(const CtlTextStore *s) {
    for (uint32_t i = 0; i < s->text.count; ++i) {
        if (!s->text.data[i])
            return i + 1;
    }
    return s->text.count;
}

// The decoder may answer at once and its answer grows the array, so it
// reads a copy of the encoded text.
void RequestDecode(HFrame frame, const CtlTextStore *s, uint32_t slot) {
    CArray<char16_t> copy(s->text);
    if (copy.count)
        FrDecodeText(frame, copy.data, slot);
}

}  // namespace

const char16_t *CtlTextStoreShown(const CtlTextStore *s) {
    if (s->shownStart < 0 || uint32_t(s->shownStart) >= s->text.count)
        return nullptr;
    return s->text.data + s->shownStart;
}

bool CtlTextStoreIsPlain(const CtlTextStore *s) {
    return s->shownStart == kCtlTextPlain && s->text.count;
}

void CtlTextStoreSetPlain(CtlTextStore *s, const char16_t *text) {
    ASSERTMSG(text, "CtlTextStore: null text");
    if (text)
        Store(s, text, kCtlTextPlain);
}

void CtlTextStoreSetEncoded(CtlTextStore *s, HFrame frame, const char16_t *encoded) {
    ASSERTMSG(encoded, "CtlTextStore: null encoded text");
    if (!encoded)
        return;
    Store(s, encoded, kCtlTextNotDecoded);
    RequestDecode(frame, s, 0);
}

void CtlTextStoreClear(CtlTextStore *s) {
    ArrayTruncate(&s->text, 0);
    s->shownStart = kCtlTextNotDecoded;
}

bool CtlTextStoreTakeDecoded(CtlTextStore *s, const FrTextDecodedMsg *answer) {
    if (CtlTextStoreIsPlain(s) || !s->text.count)
        return false;
    ArrayTruncate(&s->text, StoredEnd(s));
    s->shownStart = int32_t(s->text.count);
    TextStoreAppend(&s->text, answer->text);
    return true;
}

bool CtlTextStoreRedecode(CtlTextStore *s, HFrame frame, uint32_t slot) {
    if (CtlTextStoreIsPlain(s) || !s->text.count)
        return false;
    ArrayTruncate(&s->text, StoredEnd(s));
    s->shownStart = kCtlTextNotDecoded;
    RequestDecode(frame, s, slot);
    return true;
}
