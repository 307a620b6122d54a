// The name entry control: the edit in which a player types a new character
// name, guild name or guild tag, with the naming languages the account's
// region allows, a line per naming rule that turns from a cross to a check
// mark as the rule is met, the characters the language refuses marked in
// the edit, and a line telling how many characters are left. The checks
// are the text floor's (Text/GmNameApi.h); the control shows their
// results. The dialog that holds it reads the name and whether it passed.
//
//   FrCreate(dialog, 0x300, id, UiNameCreatorProc, (uintptr_t)&kind, nullptr)
//
// where kind is a uint32_t 0, 1 or 2 (a null pointer means 0).
//
// Thread rules: the frame system's thread only. Misuse asserts.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

enum : uint32_t {
    kUiNameKindCharacter = 0,
    kUiNameKindGuild = 1,
    kUiNameKindTag = 2,
};

// The control's messages.
enum UiNameCreatorMsg : uint32_t {
    kUiNameMsgText = 70,    // value: the buffer's characters (terminator included); out: the buffer
    kUiNameMsgLength = 71,  // out: uint32_t, the edit's text length
    kUiNameMsgValid = 72,   // out: uint32_t, 1 when the last check failed no rule
};
// Told to the parent whenever the language or the text changed and the
// check has run.
inline constexpr uint32_t kUiNameNotifyChecked = 6;

// Its children.
enum : uint32_t {
    kUiNameChildLanguages = 0,
    kUiNameChildEdit = 1,
    kUiNameChildHint = 2,
    kUiNameChildLabel = 3,
    kUiNameChildMessage = 4,
    kUiNameChildRuleFirst = 5,  // 5 + the rule number, 0..5
};
// A rule line's messages: the language (0..4) and met (0/1).
enum UiNameRuleMsg : uint32_t {
    kUiNameRuleMsgLanguage = 70,
    kUiNameRuleMsgMet = 71,
};
// A rule line's children: the mark and its text.
enum : uint32_t { kUiNameRuleChildMark = 0, kUiNameRuleChildText = 1 };

uintptr_t UiNameCreatorProc(const FrameMsg *msg, uintptr_t value, void *out);

// The mark list the rule lines and the rename dialog share: the 64 x 64
// picture 157942 cut into 32 x 32 cells, cell 1 a met condition, cell 3 an
// unmet one. The caller closes the handle.
inline constexpr int32_t kUiNameMarkMet = 1, kUiNameMarkUnmet = 3;
HFrameImageList UiNameMarksCreate();

// The text of a rule line (the rule's id when unmet, id + 1 when met);
// language 5 (none yet) shows text 3. The lengths are those of the kind
// and language. REQUIRES: kind <= 2, rule <= 5.
const char16_t *UiNameRuleText(uint32_t kind, uint32_t rule, uint32_t language, uint32_t met);
