// A control's text: an encoded text that the text system decodes into the
// current language, or a plain text shown as it stands. The static text,
// the push button and the selectable text keep their texts this way.
//
// The array holds the stored text and its terminator, then (once decoded)
// the decoded text and its terminator. A decoding answers late, maybe after
// the text changed: an answer is dropped once a plain text replaced the
// encoded one or the text was cleared, and a second answer replaces the
// first. A language change drops the decoded part and asks again.
//
// Thread rules: the frame system's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"

inline constexpr int32_t kCtlTextNotDecoded = -1;  // no text, or not decoded yet
inline constexpr int32_t kCtlTextPlain = 0;

struct CtlTextStore {
    CArray<char16_t> text{128};
    int32_t shownStart = kCtlTextNotDecoded;  // where the shown text begins
};

// The shown text (decoded or plain), or null while there is none.
const char16_t *CtlTextStoreShown(const CtlTextStore *s);
// A plain text is stored.
bool CtlTextStoreIsPlain(const CtlTextStore *s);
// REQUIRES: text not null.
void CtlTextStoreSetPlain(CtlTextStore *s, const char16_t *text);
// Stores the encoded text and asks frame's decoding of it (slot 0); nothing
// is shown until the answer. REQUIRES: encoded not null.
void CtlTextStoreSetEncoded(CtlTextStore *s, HFrame frame, const char16_t *encoded);
void CtlTextStoreClear(CtlTextStore *s);
// Message 54: true when the answer was taken and is now shown.
bool CtlTextStoreTakeDecoded(CtlTextStore *s, const FrTextDecodedMsg *answer);
// Message 64: drops the decoded part of an encoded text and asks its
// decoding again in slot; false (nothing done) without an encoded text.
bool CtlTextStoreRedecode(CtlTextStore *s, HFrame frame, uint32_t slot);
