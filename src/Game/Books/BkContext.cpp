// The one book context of the process: what the open book is and which of
// its pages are present.
#include "Base/rtl/ExeBase.h"
#include "Game/Books/BkApi.h"

namespace {

BkContext *g_context = nullptr;

}  // namespace

BkContext *BkContextCreate() {
    ASSERTMSG(!g_context, "Books: a second book context");
    if (!g_context)
        g_context = new BkContext{};
    *g_context = BkContext{};
    g_context->bookIndex = kConstBookEmpty;
    g_context->layout = kBookKindNone;
    g_context->titleId = kConstTextNone;
    return g_context;
}

BkContext *BkContextGet() {
    ASSERTMSG(g_context, "Books: no book context");
    return g_context;
}

void BkContextDestroy() {
    delete g_context;
    g_context = nullptr;
}

uint32_t BkContextExists() {
    return g_context ? 1 : 0;
}

