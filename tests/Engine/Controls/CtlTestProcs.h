// The scripted procedures the controls' tests build frames with: a parent
// that records what its children notify, and a procedure stacked above a
// control that sees what the control passes on.
#pragma once

#include <string>

#include "Engine/Frame/FrFixture.h"
#include "Text/TextApi.h"

inline constexpr FrProc kParent = FrTestProc<1>;
inline constexpr FrProc kAbove = FrTestProc<2>;

// An encoded string: a text id the fixture has no file for, then the text
// as a literal run, which the text system appends to the id's stand-in.
inline std::u16string EncodedLiteral(const std::u16string &text) {
    std::u16string words(TextEncodeId(2050));
    return words + char16_t(CONCAT_LITERAL) + text + char16_t(TERM_INTERMEDIATE);
}
