// The tree described from outside: the root's handle, the procedures of a
// frame and the names procedures are given. Whoever describes the tree to a
// reader outside the program (the captures' frame trees, the input
// script's and the captures' triggers) names frames by their procedures: a
// procedure has no name of its own in the program, so the code that owns it
// names it once (FrNameProc); an unnamed procedure reads null.
#include <cstring>

#include "Engine/Frame/FrNames.h"
#include "Engine/Frame/FrPriv.h"

namespace {

struct ProcName {
    FrProc proc;
    const char *name;
    bool shared;
};

// The names outlive the frame system's start and end: procedures are code,
// and a name given once holds for the run.
CArray<ProcName> g_procNames{32};

void NameProc(FrProc proc, const char *name, bool shared) {
    ASSERT(proc && name && *name);
    if (!proc || !name || !*name)
        return;
    for (ProcName &n : g_procNames) {
        if (n.proc == proc) {
            n.name = name;
            n.shared = shared;
            return;
        }
    }
    ArrayPush(&g_procNames, ProcName{proc, name, shared});
}

const ProcName *Find(FrProc proc) {
    for (const ProcName &n : g_procNames) {
        if (n.proc == proc)
            return &n;
    }
    return nullptr;
}

}  // namespace

HFrame FrGetRootFrame() {
    return FrHandleOf(FrRoot());
}

void FrNameProc(FrProc proc, const char *name) {
    NameProc(proc, name, false);
}

void FrNameSharedProc(FrProc proc, const char *name) {
    NameProc(proc, name, true);
}

const char *FrGetProcName(FrProc proc) {
    const ProcName *n = Find(proc);
    return n ? n->name : nullptr;
}

uint32_t FrGetProcs(HFrame frame, FrProc *procs, uint32_t capacity) {
    ASSERT(frame);
    const CFrame *f = FrLookup(frame);
    uint32_t count = 0;
    for (uint32_t level = f->msg.procs.count; level-- > 0;) {
        const FrProc proc = f->msg.procs.data[level].proc;
        if (!proc)
            continue;
        if (count < capacity)
            procs[count] = proc;
        ++count;
    }
    return count;
}

const char *FrGetFrameName(HFrame frame) {
    FrProc procs[32];
    const uint32_t count = FrGetProcs(frame, procs, 32);
    const char *shared = nullptr;
    for (uint32_t i = 0; i < count && i < 32; ++i) {
        if (const ProcName *n = Find(procs[i])) {
            if (!n->shared)
                return n->name;
            if (!shared)
                shared = n->name;
        }
    }
    return shared;
}

uint32_t FrHasProcNamed(HFrame frame, const char *name) {
    if (!name)
        return 0;
    FrProc procs[32];
    const uint32_t count = FrGetProcs(frame, procs, 32);
    for (uint32_t i = 0; i < count && i < 32; ++i) {
        const char *own = FrGetProcName(procs[i]);
        if (own && strcmp(own, name) == 0)
            return 1;
    }
    return 0;
}
