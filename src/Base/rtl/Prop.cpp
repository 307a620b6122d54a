// Per-context module slots.
#include <atomic>
#include <cstdlib>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"

namespace {

// Written at start-up before the first context, read afterwards; atomics keep
// a late registration from being a data race.
std::atomic<PropCreateProc> g_create[kPropSlots];
std::atomic<PropDestroyProc> g_destroy[kPropSlots];
std::atomic<uint32_t> g_teardownRegistered{0};

// Constant-initialised, so it is usable before any static constructor and
// after every static destructor.
constinit CPropContext g_default = {};

thread_local CPropContext *t_current = nullptr;

CPropContext *Effective() {
    return t_current ? t_current : &g_default;
}

// The default context's slots are shared by every thread without a context.
std::atomic_ref<void *> SlotRef(CPropContext *context, uint32_t slot) {
    return std::atomic_ref<void *>(context->slots[slot]);
}

void RunCreates(CPropContext *context) {
    for (uint32_t slot = 0; slot < kPropSlots; ++slot) {
        if (PropCreateProc create = g_create[slot].load(std::memory_order_acquire))
            context->slots[slot] = create();
    }
}

// Slots 23 down to 0; unregister drops each destroy function after its call
// (the exit teardown, so nothing runs twice).
void RunDestroys(CPropContext *context, bool unregister) {
    for (uint32_t slot = kPropSlots; slot-- > 0;) {
        PropDestroyProc destroy = g_destroy[slot].load(std::memory_order_acquire);
        void *value = SlotRef(context, slot).load(std::memory_order_acquire);
        if (destroy && value) {
            destroy(value);
            SlotRef(context, slot).store(nullptr, std::memory_order_release);
            if (unregister)
                g_destroy[slot].store(nullptr, std::memory_order_release);
        }
    }
}

// Runs from an exit handler, not a static destructor: the destroy functions
// still find the allocator and the other modules' statics alive.
void TeardownDefault() {
    ASSERT(t_current == nullptr || t_current == &g_default);
    CPropContext *remembered = t_current;
    t_current = &g_default;
    RunDestroys(&g_default, true);
    t_current = remembered;
}

}  // namespace

CPropContext *PropGetContext() {
    return t_current;
}

void PropSetContext(CPropContext *context) {
    t_current = context;
}

void PropRegisterCreate(uint32_t slot, PropCreateProc create) {
    ASSERT(slot < kPropSlots);
    g_create[slot].store(create, std::memory_order_release);
}

void PropRegisterDestroy(uint32_t slot, PropDestroyProc destroy) {
    ASSERT(slot < kPropSlots);
    if (g_teardownRegistered.exchange(1) == 0)
        atexit(TeardownDefault);
    g_destroy[slot].store(destroy, std::memory_order_release);
}

CPropContext *PropContextCreate(uint32_t flags) {
    auto *context = static_cast<CPropContext *>(MemAlloc(sizeof(CPropContext), kMemZero, "Prop", 90));
    context->flags = 1 - (flags & kPropInteractive);
    CPropContext *remembered = t_current;
    t_current = context;
    if (!(flags & kPropNoCreate))
        RunCreates(context);
    t_current = remembered;
    return context;
}

void PropContextDestroy(CPropContext *context) {
    ASSERT(context != &g_default);
    CPropContext *remembered = t_current;
    t_current = context;
    RunDestroys(context, false);
    t_current = remembered == context ? nullptr : remembered;
    MemFree(context);
}

uint32_t PropIsInteractive() {
    if (t_current == kPropNoContext)
        return 0;
    return Effective()->flags == 0 ? 1 : 0;
}

void *PropGet(uint32_t slot) {
    ASSERT(slot < kPropSlots);
    if (t_current == kPropNoContext)
        return nullptr;
    return SlotRef(Effective(), slot).load(std::memory_order_acquire);
}

void PropSet(uint32_t slot, void *value) {
    ASSERT(slot < kPropSlots);
    ASSERT(t_current != kPropNoContext);
    SlotRef(Effective(), slot).store(value, std::memory_order_release);
}
