// Named shader constants: a name becomes a small id (from 0, in order of
// first registration, never reused) with the number of 4-float registers it
// occupies. Devices and model parts store values by id; the back ends'
// generated shaders register the names they use.
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrInt.h"

namespace {

struct ConstRecord {
    const char *name;  // the record's own copy, right after it
    uint32_t id;
    uint32_t registers;
    CHashLink link;  // stored hash, all-records link, bucket link
};

struct ConstRegistry {
    CHashTable<ConstRecord> table{offsetof(ConstRecord, link), 8};
    uint32_t nextId = 0;
};

// Lives for the whole run.
ConstRegistry &Registry() {
    static ConstRegistry *registry = new ConstRegistry;
    return *registry;
}

}  // namespace

uint32_t GrMatConstRegister(const char *name, uint32_t registers) {
    ConstRegistry &r = Registry();
    const uint32_t hash = StrHashA(name);
    ConstRecord *found =
        HashFind(&r.table, hash, [&](const ConstRecord *e) { return StrCompareA(e->name, name) == 0; });
    if (found) {
        if (found->registers != registers) {
            LogPrintf(2, "Constant %s already specified as %u registers not %u.", name, found->registers,
                      registers);
            if (registers < found->registers)
                found->registers = registers;
        }
        return found->id;
    }
    const uint32_t bytes = StrSizeA(name);
    auto *record = static_cast<ConstRecord *>(MEM_ALLOC(sizeof(ConstRecord) + bytes, kMemZero));
    new (record) ConstRecord{};
    char *copy = reinterpret_cast<char *>(record + 1);
    memcpy(copy, name, bytes);
    record->name = copy;
    record->id = r.nextId++;
    record->registers = registers;
    HashInsert(&r.table, record, hash);
    return record->id;
}

uint32_t GrMatConstGetId(const char *name) {
    return GrMatConstRegister(name, 1);
}

const char *GrMatConstGetName(uint32_t id) {
    const CHashTable<ConstRecord> &table = Registry().table;
    for (ConstRecord *e = ListFirst(&table.all); e; e = ListNext(&table.all, e)) {
        if (e->id == id)
            return e->name;
    }
    return "";
}

uint32_t DdiShaderConstantRegister(const char *name, uint32_t registers) {
    return GrMatConstRegister(name, registers);
}

const char *DdiShaderConstantGetName(uint32_t constantId) {
    return GrMatConstGetName(constantId);
}
