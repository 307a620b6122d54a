// The controls described to readers outside the program (the captures'
// frame trees): their procedures' names and a push button's label.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrNames.h"

// Names every control procedure after itself ("CtlBtnProc", ...) for the
// frame tree's descriptions (FrNameProc); a window bound through
// CtlInstanceProc<T> is named by T::kProcName when T has one.
void CtlNameProcs();
// Empties the array, then the shown label and its terminator, read from the
// button itself (no message reaches the procedures above it); only the
// terminator while no label is shown, nothing for a frame without a button.
void CtlBtnGetText(HFrame frame, CArray<char16_t> *out);
