// Per-context module slots.
#include "Base/rtl/RtlApi.h"

namespace {
thread_local CPropContext *t_current = nullptr;
}

CPropContext *PropGetContext() {
    return t_current;
}

void PropSetContext(CPropContext *context) {
    t_current = context;
}
