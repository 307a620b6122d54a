// The input-method seam: what the IME layer (Base/os/OsIme) asks of the
// desktop's input method, shaped after the Win32 input-method manager so
// that the layer's rules (status, paging, clauses, key filter) stand as the
// Win32 program has them. The messages keep their Win32 numbers
// (PlatWindow.h); the values below are the published Win32 ones.
//
// Without a backend there is no input method: no records, status off.
#pragma once

#include <cstdint>

#include "Platform/PlatWindow.h"

// WM_IME_NOTIFY wparam.
inline constexpr uint32_t kImnChangeCandidate = 0x0003;
inline constexpr uint32_t kImnCloseCandidate = 0x0004;
inline constexpr uint32_t kImnOpenCandidate = 0x0005;
inline constexpr uint32_t kImnSetConversionMode = 0x0006;
inline constexpr uint32_t kImnSetOpenStatus = 0x0008;
inline constexpr uint32_t kImnPrivate = 0x000E;
// WM_IME_COMPOSITION lparam and composition-string parts.
inline constexpr uint32_t kGcsCompStr = 0x0008;
inline constexpr uint32_t kGcsCompAttr = 0x0010;
inline constexpr uint32_t kGcsCompClause = 0x0020;
inline constexpr uint32_t kGcsCursorPos = 0x0080;
inline constexpr uint32_t kGcsResultStr = 0x0800;
// Clause attributes.
inline constexpr uint32_t kAttrInput = 0;
inline constexpr uint32_t kAttrFixedConverted = 5;
// Notifications to the input method (ImmNotifyIME).
inline constexpr uint32_t kNiCloseCandidate = 0x0011;
inline constexpr uint32_t kNiSelectCandidateStr = 0x0012;
inline constexpr uint32_t kNiCompositionStr = 0x0015;
inline constexpr uint32_t kNiSetCandidatePageStart = 0x0016;
inline constexpr uint32_t kCpsComplete = 0x0001;
inline constexpr uint32_t kCpsCancel = 0x0004;
// Conversion mode bit: native (not alphanumeric) input.
inline constexpr uint32_t kImeCmodeNative = 0x0001;

// A candidate list's figures (the list header of ImmGetCandidateList).
struct PlatImeCandidateInfo {
    uint32_t count;
    uint32_t selection;
    uint32_t pageStart;
    uint32_t pageSize;
};

// The backend. Every entry may be null: that operation then gives nothing
// (a failed query counts as off / empty).
struct PlatImeBackend {
    // The keyboard layout the input method serves (a Win32 HKL value).
    PlatKeyLayout (*layout)();
    bool (*openStatus)();
    uint32_t (*conversionMode)();
    // A part of the composition (kGcs* part): its byte count; with a buffer,
    // copies at most bytes of it. Strings are UTF-16, clauses u32 offsets,
    // attributes one byte per character, the cursor position the value
    // itself (buffer unused). Negative when there is none.
    int32_t (*compositionString)(uint32_t part, void *buffer, uint32_t bytes);
    bool (*candidateInfo)(PlatImeCandidateInfo *out);
    // Candidate index's text (at most maxUnits - 1 units, terminated); its
    // length.
    uint32_t (*candidate)(uint32_t index, char16_t *out, uint32_t maxUnits);
    // The key the input method holds while it reports VK_PROCESSKEY.
    uint32_t (*virtualKey)();
    bool (*notify)(uint32_t action, uint32_t index, uint32_t value);
    // Gives the window the input context (enable) or takes it away.
    void (*associate)(bool enable);
    // Where the focused edit control's caret is, in screen pixels.
    void (*caretRect)(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The input method's version id (major << 24 | minor << 16 | language)
    // for the input methods that have one; 0 on desktops without.
    uint32_t (*imeId)();
};

// The desktop's input method as the host window layer reports it through the
// composition seam (PlatInputComposition, PlatWindowHost.h): the composition
// string and its caret, open while a composition is in progress, native
// conversion while open. The desktop draws its own candidate list and
// commits through typed text, so the backend has no candidates, results or
// clauses; the caret rectangle goes to the host (PlatSetCompositionRect),
// which places the desktop's candidate window there. Taking the input context away (associate false) hides the
// compositions from the window until it is given back.
const PlatImeBackend *PlatImeHostBackend();
