// Id managers: small integer ids mapped to objects. Id 0 is never handed
// out and always reads as null; freed ids are reused last in, first out.
//
// Thread rules: none inside; each id manager belongs to one owner, which
// serialises its use.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

struct CIdMgr {
    CArray<void *> objects{kIdMgrStep};   // indexed by id; slot 0 is always null
    CArray<uint32_t> freeIds{kIdMgrStep};  // last in, first out

    static constexpr uint32_t kIdMgrStep = 64;
};

// Both arrays empty, then null appended as id 0.
void IdMgrInit(CIdMgr *manager);
// REQUIRES: object not null. Reuses the most recently freed id, else appends.
uint32_t IdMgrAdd(CIdMgr *manager, void *object);
// REQUIRES: id in range and, for id != 0, in use. Id 0 reads null.
void *IdMgrGet(const CIdMgr *manager, uint32_t id);
// Nonzero when the id is in range and in use.
uint32_t IdMgrIsValid(const CIdMgr *manager, uint32_t id);
// REQUIRES: id in range and in use (so never id 0).
void IdMgrRemove(CIdMgr *manager, uint32_t id);
// Frees both arrays; the objects are the owner's.
void IdMgrDestroy(CIdMgr *manager);
