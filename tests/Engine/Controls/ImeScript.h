// A scripted input method under the IME layer (a PlatImeBackend table) for
// the controls' tests: a Japanese layout, always open and native, whose
// composition, result and candidate list the test sets in g_imeScript; the
// notifications it is given are written down there.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/PlatIme.h"

struct ImeScript {
    std::u16string comp, result;
    std::vector<int32_t> caretRect;  // the last one the layer passed on
    int32_t cursor = 0;
    std::vector<uint32_t> clauses;
    std::vector<uint8_t> attrs;
    std::vector<uint32_t> completions;  // composition notifications (complete or cancel)
    std::vector<std::u16string> candidates;
    PlatImeCandidateInfo info{};
    std::vector<std::vector<uint32_t>> notes;  // every notification {action, index, value}
};
inline ImeScript g_imeScript;

namespace ime_script {

inline int32_t Copy(const void *from, size_t bytes, void *buffer, uint32_t size) {
    if (buffer && bytes)
        memcpy(buffer, from, bytes < size ? bytes : size);
    return int32_t(bytes);
}

inline PlatKeyLayout Layout() {
    return PlatKeyLayout(0x04110411);  // Japanese
}
inline bool Open() {
    return true;
}
inline uint32_t Mode() {
    return kImeCmodeNative;
}
inline uint32_t Zero() {
    return 0;
}

inline int32_t CompositionString(uint32_t part, void *buffer, uint32_t bytes) {
    const ImeScript &g = g_imeScript;
    switch (part) {
    case kGcsCompStr:
        return Copy(g.comp.data(), g.comp.size() * 2, buffer, bytes);
    case kGcsResultStr:
        return Copy(g.result.data(), g.result.size() * 2, buffer, bytes);
    case kGcsCursorPos:
        return g.cursor;
    case kGcsCompClause:
        return Copy(g.clauses.data(), g.clauses.size() * 4, buffer, bytes);
    case kGcsCompAttr:
        return Copy(g.attrs.data(), g.attrs.size(), buffer, bytes);
    default:
        return -1;
    }
}

inline bool CandidateInfo(PlatImeCandidateInfo *out) {
    *out = g_imeScript.info;
    return !g_imeScript.candidates.empty();
}

inline uint32_t Candidate(uint32_t i, char16_t *out, uint32_t max) {
    const std::vector<std::u16string> &all = g_imeScript.candidates;
    const std::u16string c = i < all.size() ? all[i] : u"";
    const uint32_t n = std::min(uint32_t(c.size()), max - 1);
    memcpy(out, c.data(), n * 2);
    out[n] = 0;
    return n;
}

inline bool Notify(uint32_t action, uint32_t index, uint32_t value) {
    if (action == kNiCompositionStr)
        g_imeScript.completions.push_back(index);
    g_imeScript.notes.push_back({action, index, value});
    return true;
}

inline void Associate(bool) {}

inline void CaretRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    g_imeScript.caretRect = {left, top, right, bottom};
}

}  // namespace ime_script

inline const PlatImeBackend kScriptedIme = {
    ime_script::Layout,    ime_script::Open,   ime_script::Mode,      ime_script::CompositionString,
    ime_script::CandidateInfo, ime_script::Candidate, ime_script::Zero, ime_script::Notify,
    ime_script::Associate, ime_script::CaretRect, ime_script::Zero,
};
