// Costume items: their auras and the part values each profession wears.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Builds two families of costume tables at compile time from one list of tagged rows: the first
// has four part values per profession, the second a single value, and both have an aura per row.
// Rows are numbered from 1 in the data and in the interface but stored from 0, while the column
// arguments of the run-time functions already count from 0. The getters go from row to value; the
// Find functions go from value back to row and use 0 for no match.
constexpr uint32_t kProfessionColumns = 10;
constexpr uint32_t kCostumeParts = 4;
constexpr uint32_t kNoAura = kConstAuraCount;  // 44

// The order matters: the table builder takes a field up to kPart as the first family and the rest
// as the second.
enum CostumeField : uint32_t { kAura, kPart, kAura2, kValue2 };
struct CostumeRow {
    CostumeField field;
    uint32_t row;
    uint32_t profession;
    // kPart rows use all four; the other kinds use the first element alone.
    uint32_t values[kCostumeParts];
};
constexpr CostumeRow kCostumeRows[] = {
    {kAura, 0, 0, {}},
#define COSTUME_AURA(row, aura) {kAura, row, 0, {aura}},
#define COSTUME_PART(row, profession, p0, p1, p2, p3) {kPart, row, profession, {p0, p1, p2, p3}},
#define COSTUME2_AURA(row, aura) {kAura2, row, 0, {aura}},
#define COSTUME2_VALUE(row, profession, value) {kValue2, row, profession, {value}},
#include "Const/data/Costume.inc"
#undef COSTUME_AURA
#undef COSTUME_PART
#undef COSTUME2_AURA
#undef COSTUME2_VALUE
};
constexpr uint32_t kCostumeRowCount = sizeof kCostumeRows / sizeof kCostumeRows[0];

struct CostumeTables {
    uint32_t aura[kConstCostumeRows];
    uint32_t parts[kConstCostumeRows][kProfessionColumns][kCostumeParts];
    uint32_t aura2[kConstCostume2Rows];
    uint32_t values2[kConstCostume2Rows][kProfessionColumns];
    bool valid;
};
constexpr CostumeTables kCostumeTables = [] {
    CostumeTables t{};
    t.valid = true;
    bool seenAura[kConstCostumeRows] = {}, seenPart[kConstCostumeRows][kProfessionColumns] = {};
    bool seenAura2[kConstCostume2Rows] = {}, seenValue2[kConstCostume2Rows][kProfessionColumns] = {};
    // A row without aura data must read as kNoAura, because 0 is an aura value of its own.
    for (uint32_t &a : t.aura)
        a = kNoAura;
    for (uint32_t &a : t.aura2)
        a = kNoAura;
    for (uint32_t i = 1; i < kCostumeRowCount; ++i) {
        const CostumeRow &r = kCostumeRows[i];
        const uint32_t rows = r.field <= kPart ? kConstCostumeRows : kConstCostume2Rows;
        const bool hasProfession = r.field == kPart || r.field == kValue2;
        // Rows and professions count from 1, so 0 has to be refused before the subtraction below.
        if (r.row < 1 || r.row > rows || (hasProfession && (r.profession < 1 || r.profession > kProfessionColumns)))
            return t.valid = false, t;
        // For aura rows the profession is 0 and column wraps to the largest uint32_t; the aura
        // branches do not use it.
        const uint32_t at = r.row - 1, column = r.profession - 1;
        bool *seen = r.field == kAura    ? &seenAura[at]
                     : r.field == kAura2 ? &seenAura2[at]
                     : r.field == kPart  ? &seenPart[at][column]
                                         : &seenValue2[at][column];
        // kNoAura itself is accepted, so a data row may state it outright.
        if (*seen || ((r.field == kAura || r.field == kAura2) && r.values[0] > kNoAura))
            return t.valid = false, t;
        *seen = true;
        switch (r.field) {
        case kAura: t.aura[at] = r.values[0]; break;
        case kAura2: t.aura2[at] = r.values[0]; break;
        case kPart:
            for (uint32_t p = 0; p < kCostumeParts; ++p)
                t.parts[at][column][p] = r.values[p];
            break;
        case kValue2: t.values2[at][column] = r.values[0]; break;
        }
    }
    return t;
}();
static_assert(kCostumeTables.valid, "data/Costume.inc: rows 1..23 and 1..59, professions 1..10, auras 0..44, each once");

// Must come before a getter computes row - 1, which would wrap for row 0.
void CheckRow(uint32_t row, uint32_t rows) {
    ASSERT(row >= 1 && row <= rows);
}

}  // namespace

// Searches one column of a flat table in which each row takes stride values. The lowest matching
// row wins, and the result counts from 1 so that 0 can mean not found.
uint32_t IConstCostume::Find(const uint32_t *values, uint32_t rows, uint32_t stride, uint32_t column, uint32_t key) {
    for (uint32_t row = 0; row < rows; ++row)
        if (values[size_t(row) * stride + column] == key)
            return row + 1;
    return 0;
}

uint32_t ConstCostumeGetAura(uint32_t row) {
    CheckRow(row, kConstCostumeRows);
    return kCostumeTables.aura[row - 1];
}

uint32_t ConstCostume2GetAura(uint32_t row) {
    CheckRow(row, kConstCostume2Rows);
    return kCostumeTables.aura2[row - 1];
}

uint32_t ConstCostumeGetPart(uint32_t row, uint32_t part, uint32_t column) {
    CheckRow(row, kConstCostumeRows);
    ASSERT(part < kCostumeParts && column < kProfessionColumns);
    return kCostumeTables.parts[row - 1][column][part];
}

uint32_t ConstCostume2Get(uint32_t row, uint32_t column) {
    CheckRow(row, kConstCostume2Rows);
    ASSERT(column < kProfessionColumns);
    return kCostumeTables.values2[row - 1][column];
}

// For column 2 the stride is 10 * 4 = 40 and the offset 2 * 4 + 3 = 11, so row 5 is compared at
// index 4 * 40 + 11 = 171. Cells without data hold 0, so a key of 0 matches them.
uint32_t ConstCostumeFind(uint32_t key, uint32_t column) {
    ASSERT(column < kProfessionColumns);
    // Part 3 of the column's four.
    return IConstCostume::Find(&kCostumeTables.parts[0][0][0], kConstCostumeRows, kProfessionColumns * kCostumeParts,
                               column * kCostumeParts + 3, key);
}

uint32_t ConstCostume2Find(uint32_t key, uint32_t column) {
    ASSERT(column < kProfessionColumns);
    return IConstCostume::Find(&kCostumeTables.values2[0][0], kConstCostume2Rows, kProfessionColumns, column, key);
}

// A COSTUME_PART row counts once although it carries four values. With 23 and 59 rows the full
// number is (23 + 59) * 11 = 902.
IConst::TableStatus IConstCostume::Status() {
    // Every aura and value of both tables.
    return {"costumes", kCostumeRowCount - 1,
            kConstCostumeRows * (1 + kProfessionColumns) + kConstCostume2Rows * (1 + kProfessionColumns)};
}
