// Mouse cursors: the show counter. The cursor is shown while the counter is
// >= 0; shows and hides nest, so a hide by playback and one by mouse-look
// capture each need their own show.
#include <cstring>

#include "Engine/Frame/FrPriv.h"

namespace {

struct CursorState {
    int32_t showCount = 0;
};
CursorState g_cursor;

}  // namespace

void FrCursorShow(uint32_t show) {
    g_cursor.showCount += show ? 1 : -1;
}

int32_t FrCursorShowCount() {
    return g_cursor.showCount;
}

void FrShowCursor(uint32_t show) {
    FrCursorShow(show);
}

void FrOnCursorVisibility(EvtInfo *info, const void *payload) {
    ASSERT(info->size == sizeof(uint32_t));
    uint32_t word = 0;
    memcpy(&word, payload, sizeof word);
    FrCursorShow(word);
}

#if VD_TEST_BUILD
void FrCursorResetForTest() {
    g_cursor = CursorState{};
}
#endif
