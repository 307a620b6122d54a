#include "Base/os/OsCtf.h"

uint32_t CtfStart() {
    return 0;
}

void CtfAttach(PlatWindow *) {}
void CtfShutdown() {}
void CtfActivate() {}
void CtfDeactivate() {}
void CtfSetUiMode(bool) {}
void CtfCandidateSelect(uint32_t) {}
void CtfCandidateAbort() {}

bool CtfPeekMessage(PlatMsg *msg, bool remove) {
    return PlatPeekMessage(msg, remove);
}

int32_t CtfGetMessage(PlatMsg *msg) {
    return PlatGetMessage(msg);
}

uint32_t CtfKeyFilter(const PlatMsg *) {
    return 0;
}

void CtfSetText(const char16_t *, uint32_t) {}
void CtfSetSelection(uint32_t, uint32_t, uint32_t) {}
void CtfSetCaretRect(int32_t, int32_t, int32_t, int32_t) {}
