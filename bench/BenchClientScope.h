// A property context for the benchmarks that reach the game's clients: the
// mission client's slot registered (its context is made with the property
// context), current while it lives; and the preferences at their defaults,
// saved nowhere, for the benchmarks whose messages read or store them.
#pragma once

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCliInt.h"

class BenchClientScope {
public:
    explicit BenchClientScope(uint32_t flags = 0) {
        MsCliModuleRegister();
        m_previous = PropGetContext();
        m_context = PropContextCreate(flags);
        PropSetContext(m_context);
    }
    ~BenchClientScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    BenchClientScope(const BenchClientScope &) = delete;
    BenchClientScope &operator=(const BenchClientScope &) = delete;

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};

inline void BenchPrefsAtDefaults() {
    static const bool loaded = [] {
        static constexpr PrefSaveHooks kNoSaves = {[] { return 0u; }, [](uint32_t, float) {}, [](uint32_t) {}};
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kNoSaves);
        PrefLoad();
        return true;
    }();
    (void)loaded;
}
