// A character client context of its own for one fuzz input: the module
// registered, a fresh property context current with the character context
// in it, and the context's UI posts sent to the fuzz target's reader. The
// previous context is current again at the scope's end.
#pragma once

#include <cstdint>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliInt.h"

class ChCliFuzzScope {
public:
    explicit ChCliFuzzScope(void (*postUi)(uint32_t code, uintptr_t data))
        : m_previous(PropGetContext()), m_prop(nullptr) {
        ChCliModuleRegister();
        m_prop = PropContextCreate(0);
        PropSetContext(m_prop);
        ChCliContext *context = ChCliGetContext();
        m_world = *context->world;
        m_world.postUi = postUi;
        context->world = &m_world;
    }
    ~ChCliFuzzScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_prop);
    }
    ChCliFuzzScope(const ChCliFuzzScope &) = delete;
    ChCliFuzzScope &operator=(const ChCliFuzzScope &) = delete;

private:
    CPropContext *m_previous;
    CPropContext *m_prop;
    ChCliWorld m_world;
};
