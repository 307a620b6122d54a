// The text-services entry points the IME layer calls. A text-services
// framework serves some keyboard layouts on other desktops; this one has
// none, so CtfStart reports it unavailable and the IME layer never enters
// text-services mode. The other entry points then do nothing: records that a
// future framework posts (WM_APP + 4 .. + 10) are already routed by the IME
// layer.
#pragma once

#include <cstdint>

#include "Platform/PlatWindow.h"

// 1 when a text-services framework is ready for the calling thread; 0 here.
uint32_t CtfStart();
void CtfAttach(PlatWindow *hwnd);
void CtfShutdown();
void CtfActivate();
void CtfDeactivate();
void CtfSetUiMode(bool fullScreen);
void CtfCandidateSelect(uint32_t index);
void CtfCandidateAbort();
// As PlatPeekMessage and PlatGetMessage, through the framework's pump when
// it runs (here: the thread's queue).
bool CtfPeekMessage(PlatMsg *msg, bool remove);
int32_t CtfGetMessage(PlatMsg *msg);
// 1 when the framework ate the key; never here.
uint32_t CtfKeyFilter(const PlatMsg *msg);
void CtfSetText(const char16_t *text, uint32_t count);
void CtfSetSelection(uint32_t activeEnd, uint32_t start, uint32_t end);
void CtfSetCaretRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
