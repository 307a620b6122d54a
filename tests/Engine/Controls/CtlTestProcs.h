// The scripted procedures the controls' tests build frames with: a parent
// that records what its children notify, and a procedure stacked above a
// control that sees what the control passes on.
#pragma once

#include "Engine/Frame/FrFixture.h"

inline constexpr FrProc kParent = FrTestProc<1>;
inline constexpr FrProc kAbove = FrTestProc<2>;
