// The look-ups shared by the skin and the hair colour tables.
#include "Base/exe/ExeBase.h"
#include "Const/ConstInt.h"

const DyeRecord *IConstColorTable::Get(const Table &table, uint32_t set, uint32_t variant, uint32_t profession,
                                       uint32_t *count) {
    ASSERT(set <= 3 && variant <= 1 && profession < kConstProfessionCount && count);
    const Entry &entry = table.directory[set][profession];
    *count = entry.count;
    return &table.records[variant][entry.first];
}

uint32_t IConstColorTable::Flag(const Table &table, uint32_t record) {
    ASSERT(record < table.count);
    return table.flags[record];
}
