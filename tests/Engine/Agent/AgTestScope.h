// A fresh agent context, current for one scope, and agents in both sets.
#pragma once

#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgInt.h"

class AgContextScope {
public:
    AgContextScope() {
        AgModuleRegister();
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
    }
    ~AgContextScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    AgContextScope(const AgContextScope &) = delete;
    AgContextScope &operator=(const AgContextScope &) = delete;

    AgClock *Clock(uint32_t set) { return &AgGetContext()->sets[set].clock; }

    // Both copies of an agent; the server copy registers handler and data.
    static void AddAgent(uint32_t id, uint32_t type, AgEventHandler handler, uint32_t data) {
        AgSetStoreAgent(new CAgent(kAgSetServer, id, type));
        AgSetStoreAgent(new CAgent(kAgSetDisplay, id, type));
        AgTrackAddAgent(id);
        AgTrackAddAgent(id);
        AgNotifyRegister(id, handler, data);
    }

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};
