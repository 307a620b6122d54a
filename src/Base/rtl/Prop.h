// Per-context module slots.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Per-context module slots: every game module keeps its state in a numbered
// slot of the calling thread's current context. Modules register a create
// function (builds the slot's value for a new context) and a destroy function
// (frees it) at start-up, before the first context is made; contexts build
// their slots in ascending order and tear them down in descending order.
//
// The current context is per thread (0 on a new thread); the default context
// stands in while none is current and is torn down by an exit handler. A
// current context of kPropNoContext reads as no context at all. A context is
// used by one thread at a time; the default context is shared by every
// thread without one, so its slots are read and written atomically.
// ---------------------------------------------------------------------------
inline constexpr unsigned kPropSlots = 24;

struct CPropContext {
    void *slots[kPropSlots];
    uint32_t flags;  // 0 interactive, 1 otherwise
};

inline CPropContext *const kPropNoContext = reinterpret_cast<CPropContext *>(~uintptr_t(0));

// PropContextCreate flags.
inline constexpr uint32_t kPropInteractive = 1;  // may show windows and use the devices
inline constexpr uint32_t kPropNoCreate = 2;     // leave the slots empty

using PropCreateProc = void *(*)();
using PropDestroyProc = void (*)(void *value);

CPropContext *PropGetContext();
void PropSetContext(CPropContext *context);
// REQUIRES: slot < kPropSlots.
void PropRegisterCreate(uint32_t slot, PropCreateProc create);
void PropRegisterDestroy(uint32_t slot, PropDestroyProc destroy);
CPropContext *PropContextCreate(uint32_t flags);
// Runs the destroy functions (slots 23 down to 0) and frees the context. A
// thread whose current context this was is left without one.
void PropContextDestroy(CPropContext *context);
uint32_t PropIsInteractive();
void *PropGet(uint32_t slot);
void PropSet(uint32_t slot, void *value);
