// A plain property context for a module's tests.
#pragma once

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"

// Makes a context (not current), of PropContextCreate's flags, whose event
// time record starts at the live clocks. Once a test in the same process has run an event context, the
// event slot is registered for good: every later context is an event
// context too, event time is on while it lives, and the clocks read this
// record, which must then hold a time.
inline CPropContext *PlainContextCreate(uint32_t flags = 0) {
    TimeRegister();
    CPropContext *context = PropContextCreate(flags);
    CPropContext *previous = PropGetContext();
    PropSetContext(context);
    TimeContextStart(ExeTimeGetMs(), ExeTimeGetFileTime());
    PropSetContext(previous);
    return context;
}

// A plain context, current for the scope's life; the context that was
// current before is current again after it.
class PlainContextScope {
public:
    PlainContextScope() : m_previous(PropGetContext()), m_context(PlainContextCreate()) { PropSetContext(m_context); }
    ~PlainContextScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    PlainContextScope(const PlainContextScope &) = delete;
    PlainContextScope &operator=(const PlainContextScope &) = delete;

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};
