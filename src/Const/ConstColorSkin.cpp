// Skin colours of character appearance: the records per variant, the
// directory by campaign set and profession, and the flag words.
#include <array>

#include "Base/exe/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

constexpr uint32_t kCount = kConstSkinColorCount;
using IConstColorTable::Entry;

// Gives one set and profession a run of records, as a first index and a count.
struct DirRow {
    uint32_t set;
    uint32_t profession;
    Entry entry;
};
struct RecordRow {
    uint32_t variant;
    uint32_t record;
    DyeRecord colour;
};
struct FlagRow {
    uint32_t record;
    uint32_t flag;
};
// Row 0 of each is a sentinel so that a data file of no rows still makes an
// array.
constexpr DirRow kDirRows[] = {
    {0, 0, {0, 0}},
#define SKIN_DIR(set, profession, first, count) {set, profession, {first, count}},
#define SKIN(variant, record, d0, d1, d2, d3, d4)
#define SKIN_FLAG(record, flag)
#include "Const/data/ColorSkin.inc"
#undef SKIN_DIR
#undef SKIN
#undef SKIN_FLAG
};
// Each of the three arrays includes the same data file and keeps one kind of row, with the other
// two macros expanding to nothing. All three macros must therefore be defined at every include.
constexpr RecordRow kRecordRows[] = {
    {0, 0, kConstDyeNeutral},
#define SKIN_DIR(set, profession, first, count)
#define SKIN(variant, record, d0, d1, d2, d3, d4) {variant, record, {{d0, d1, d2, d3, d4}}},
#define SKIN_FLAG(record, flag)
#include "Const/data/ColorSkin.inc"
#undef SKIN_DIR
#undef SKIN
#undef SKIN_FLAG
};
constexpr FlagRow kFlagRows[] = {
    {0, 0},
#define SKIN_DIR(set, profession, first, count)
#define SKIN(variant, record, d0, d1, d2, d3, d4)
#define SKIN_FLAG(record, flag) {record, flag},
#include "Const/data/ColorSkin.inc"
#undef SKIN_DIR
#undef SKIN
#undef SKIN_FLAG
};
// The three row counts include the sentinel, so loops over the rows start at 1 and Status takes 1
// off each.
constexpr uint32_t kDirRowCount = sizeof kDirRows / sizeof kDirRows[0];
constexpr uint32_t kRecordRowCount = sizeof kRecordRows / sizeof kRecordRows[0];
constexpr uint32_t kFlagRowCount = sizeof kFlagRows / sizeof kFlagRows[0];

constexpr bool RowsValid() {
    bool dir[4][kConstProfessionCount] = {};
    // Starting at 0 would mark set 0, profession 0 as seen through the sentinel, and a real row
    // for it would then count as a duplicate. The loops over records and flags start at 1 for the
    // same reason.
    for (uint32_t i = 1; i < kDirRowCount; ++i) {
        const DirRow &r = kDirRows[i];
        // A run may end exactly at the table's end, so first + count may equal kCount but not pass
        // it.
        if (r.set > 3 || r.profession >= kConstProfessionCount || dir[r.set][r.profession] ||
            r.entry.first + r.entry.count > kCount)
            return false;
        dir[r.set][r.profession] = true;
    }
    bool record[2][kCount] = {};
    for (uint32_t i = 1; i < kRecordRowCount; ++i) {
        const RecordRow &r = kRecordRows[i];
        if (r.variant > 1 || r.record >= kCount || record[r.variant][r.record])
            return false;
        record[r.variant][r.record] = true;
    }
    bool flag[kCount] = {};
    for (uint32_t i = 1; i < kFlagRowCount; ++i) {
        // Flags belong to a record number alone, so both variants share them.
        if (kFlagRows[i].record >= kCount || flag[kFlagRows[i].record])
            return false;
        flag[kFlagRows[i].record] = true;
    }
    return true;
}
static_assert(RowsValid(), "data/ColorSkin.inc: sets 0..3, professions 0..10, records inside the table, each once");

struct Tables {
    Entry directory[4][kConstProfessionCount];
    DyeRecord records[2][kCount];
    uint32_t flags[kCount];
};
// Every record is made neutral before the rows are copied, so a record without a row stays neutral
// and not all zero. Flags without a row stay 0.
constexpr Tables kTables = [] {
    Tables t{};
    for (auto &variant : t.records)
        for (DyeRecord &r : variant)
            r = kConstDyeNeutral;
    for (uint32_t i = 1; i < kDirRowCount; ++i)
        t.directory[kDirRows[i].set][kDirRows[i].profession] = kDirRows[i].entry;
    for (uint32_t i = 1; i < kRecordRowCount; ++i)
        t.records[kRecordRows[i].variant][kRecordRows[i].record] = kRecordRows[i].colour;
    for (uint32_t i = 1; i < kFlagRowCount; ++i)
        t.flags[kFlagRows[i].record] = kFlagRows[i].flag;
    return t;
}();

// Holds pointers into kTables and copies nothing; the position in the records pair is the variant
// number.
constexpr IConstColorTable::Table kTable = {{kTables.records[0], kTables.records[1]}, kTables.directory,
                                            kTables.flags, kCount};

}  // namespace

const DyeRecord *ConstSkinColorGet(uint32_t set, uint32_t variant, uint32_t profession, uint32_t *count) {
    return IConstColorTable::Get(kTable, set, variant, profession, count);
}

uint32_t ConstSkinColorFlag(uint32_t record) {
    return IConstColorTable::Flag(kTable, record);
}

// Compares the rows supplied with the rows a full table would have. Without the three sentinels a
// data file of no rows reports 0, and the full size is 44 directory entries plus 3 * kCount: two
// variants of records and one set of flags.
IConst::TableStatus IConstColorSkin::Status() {
    // The directory (44 entries), both variants' records and the flags.
    return {"skin colours", kDirRowCount - 1 + kRecordRowCount - 1 + kFlagRowCount - 1,
            4 * kConstProfessionCount + 3 * kCount};
}
