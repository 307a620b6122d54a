// Skin and hair colours of character appearance: the records per variant,
// the directory by campaign set and profession, and the flag words. Both
// tables share one shape and one set of look-ups.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

using IConstColorTable::Entry;

// Turns the two colour data files into compile-time tables and answers look-ups over them. Each
// data file is included three times with two of its three row macros expanding to nothing, so
// directory, record and flag rows land in separate arrays. Build checks those rows and merges them
// into one Tables value per kind, and a static_assert stops the compilation on a row it rejects.
// At run time set and profession select a run of records, and the variant selects which of two
// parallel record arrays the run is read from.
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
#define COLOR_DIR(set, profession, first, count) {set, profession, {first, count}},
#define COLOR(variant, record, d0, d1, d2, d3, d4)
#define COLOR_FLAG(record, flag)
constexpr DirRow kSkinDir[] = {{0, 0, {0, 0}},
#include "Const/data/ColorSkin.inc"
};
constexpr DirRow kHairDir[] = {{0, 0, {0, 0}},
#include "Const/data/ColorHair.inc"
};
#undef COLOR_DIR
#undef COLOR
#undef COLOR_FLAG

#define COLOR_DIR(set, profession, first, count)
#define COLOR(variant, record, d0, d1, d2, d3, d4) {variant, record, {{d0, d1, d2, d3, d4}}},
#define COLOR_FLAG(record, flag)
constexpr RecordRow kSkinRecords[] = {{0, 0, kConstDyeNeutral},
#include "Const/data/ColorSkin.inc"
};
constexpr RecordRow kHairRecords[] = {{0, 0, kConstDyeNeutral},
#include "Const/data/ColorHair.inc"
};
#undef COLOR_DIR
#undef COLOR
#undef COLOR_FLAG

#define COLOR_DIR(set, profession, first, count)
#define COLOR(variant, record, d0, d1, d2, d3, d4)
#define COLOR_FLAG(record, flag) {record, flag},
constexpr FlagRow kSkinFlags[] = {{0, 0},
#include "Const/data/ColorSkin.inc"
};
constexpr FlagRow kHairFlags[] = {{0, 0},
#include "Const/data/ColorHair.inc"
};
#undef COLOR_DIR
#undef COLOR
#undef COLOR_FLAG

template <uint32_t count>
struct Tables {
    // A run (first index, count) within either variant's records. A pair without a directory row
    // keeps a count of 0.
    Entry directory[4][kConstProfessionCount];
    DyeRecord records[2][count];
    // One word per record index, shared by both variants.
    uint32_t flags[count];
    uint32_t supplied;
    bool valid;
};

// The tables of one kind; valid is false when a row is out of range or
// given twice.
template <uint32_t count, size_t nd, size_t nr, size_t nf>
constexpr Tables<count> Build(const DirRow (&dir)[nd], const RecordRow (&records)[nr], const FlagRow (&flags)[nf]) {
    Tables<count> t{};
    t.valid = true;
    // Each array carries one sentinel, hence the three subtractions; data files without rows give
    // 0.
    t.supplied = nd - 1 + nr - 1 + nf - 1;
    bool seenDir[4][kConstProfessionCount] = {};
    bool seenRecord[2][count] = {};
    bool seenFlag[count] = {};
    // Records without a row must still hold a defined colour, so the neutral one goes in before
    // the rows are applied.
    for (auto &variant : t.records)
        for (DyeRecord &r : variant)
            r = kConstDyeNeutral;
    // Starts past the sentinel: its zeros would otherwise mark set 0, profession 0 as seen and
    // turn the real row for that pair into a duplicate.
    for (size_t i = 1; i < nd; ++i) {
        const DirRow &r = dir[i];
        // The range tests must precede the seenDir look-up, which they keep inside its bounds. A
        // run may end exactly at the last record: in a table of 10, first 7 with count 3 passes
        // and first 8 with count 3 fails.
        if (r.set > 3 || r.profession >= kConstProfessionCount || seenDir[r.set][r.profession] ||
            r.entry.first + r.entry.count > count)
            return t.valid = false, t;
        seenDir[r.set][r.profession] = true;
        t.directory[r.set][r.profession] = r.entry;
    }
    for (size_t i = 1; i < nr; ++i) {
        const RecordRow &r = records[i];
        if (r.variant > 1 || r.record >= count || seenRecord[r.variant][r.record])
            return t.valid = false, t;
        seenRecord[r.variant][r.record] = true;
        t.records[r.variant][r.record] = r.colour;
    }
    for (size_t i = 1; i < nf; ++i) {
        if (flags[i].record >= count || seenFlag[flags[i].record])
            return t.valid = false, t;
        seenFlag[flags[i].record] = true;
        t.flags[flags[i].record] = flags[i].flag;
    }
    return t;
}

constexpr Tables<kConstSkinColorCount> kSkin = Build<kConstSkinColorCount>(kSkinDir, kSkinRecords, kSkinFlags);
constexpr Tables<kConstHairColorCount> kHair = Build<kConstHairColorCount>(kHairDir, kHairRecords, kHairFlags);
static_assert(kSkin.valid, "data/ColorSkin.inc: sets 0..3, professions 0..10, records inside the table, each once");
static_assert(kHair.valid, "data/ColorHair.inc: sets 0..3, professions 0..10, records inside the table, each once");

// Refers to the arrays inside kSkin instead of holding the data itself, so kSkin has to remain an
// object with static storage.
constexpr IConstColorTable::Table kSkinTable = {{kSkin.records[0], kSkin.records[1]}, kSkin.directory, kSkin.flags,
                                                kConstSkinColorCount};
constexpr IConstColorTable::Table kHairTable = {{kHair.records[0], kHair.records[1]}, kHair.directory, kHair.flags,
                                                kConstHairColorCount};

// What a table holds in all: the directory (44 entries), both variants'
// records and the flags.
constexpr uint32_t Total(uint32_t count) {
    // With 100 records this is 4 * 11 + 3 * 100 = 344, the number of rows that makes a kind
    // complete; Tables::supplied counts the same three kinds of row.
    return 4 * kConstProfessionCount + 3 * count;
}

}  // namespace

// Returns the start of *count consecutive records. For an empty run the pointer is not null, so
// callers must go by the count.
const DyeRecord *IConstColorTable::Get(const Table &table, uint32_t set, uint32_t variant, uint32_t profession,
                                       uint32_t *count) {
    ASSERT(set <= 3 && variant <= 1 && profession < kConstProfessionCount && count);
    const Entry &entry = table.directory[set][profession];
    *count = entry.count;
    return &table.records[variant][entry.first];
}

// The index is that of the whole table, not a position in the run from Get. For a run whose first
// is 12, the third colour has its flag at record 14.
uint32_t IConstColorTable::Flag(const Table &table, uint32_t record) {
    ASSERT(record < table.count);
    return table.flags[record];
}

const DyeRecord *ConstSkinColorGet(uint32_t set, uint32_t variant, uint32_t profession, uint32_t *count) {
    return IConstColorTable::Get(kSkinTable, set, variant, profession, count);
}

const DyeRecord *ConstHairColorGet(uint32_t set, uint32_t variant, uint32_t profession, uint32_t *count) {
    return IConstColorTable::Get(kHairTable, set, variant, profession, count);
}

uint32_t ConstSkinColorFlag(uint32_t record) {
    return IConstColorTable::Flag(kSkinTable, record);
}

uint32_t ConstHairColorFlag(uint32_t record) {
    return IConstColorTable::Flag(kHairTable, record);
}

// Supplies the offset that turns a position in Get's run into the record index ConstSkinColorFlag
// expects. It takes no variant because both variants share one directory.
uint32_t ConstSkinColorFirst(uint32_t set, uint32_t profession) {
    ASSERT(set <= 3 && profession < kConstProfessionCount);
    return kSkinTable.directory[set][profession].first;
}

uint32_t ConstHairColorFirst(uint32_t set, uint32_t profession) {
    ASSERT(set <= 3 && profession < kConstProfessionCount);
    return kHairTable.directory[set][profession].first;
}

IConst::TableStatus IConstColorSkin::Status() {
    return {"skin colours", kSkin.supplied, Total(kConstSkinColorCount)};
}

IConst::TableStatus IConstColorHair::Status() {
    return {"hair colours", kHair.supplied, Total(kConstHairColorCount)};
}
