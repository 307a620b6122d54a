// Small character tables: the item name builder's word lists, the map and
// reward texts, the mercenary type map, the special model tags and the
// countries of the account forms.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"
#include "Text/TextApi.h"

namespace {

// The enumerators index kWordFirst, kWordCount and the first dimension of kWordTable, so their
// order must match those arrays, and kWordListCount must stay last.
enum WordList : uint32_t { A, B, C, D, E, MAP, REWARD, kWordListCount };

struct WordRow {
    WordList list;
    uint32_t index;
    uint32_t textId;
};
constexpr WordRow kWords[] = {
#define WORD(list, index, text) {list, index, text},
#include "Const/data/CharWord.inc"
#undef WORD
};

// The first index and the number of entries of each list.
constexpr uint32_t kWordFirst[kWordListCount] = {0, 0, 0, 0, 0, 0, 1};
// Together with kWordFirst this sets the legal indexes: MAP takes 0..3, but REWARD starts at 1 and
// takes 1..3.
constexpr uint32_t kWordCount[kWordListCount] = {9, 14, 14, 12, 12, 4, 3};
// The largest entry of kWordCount. It is the width of every list in the table, so a longer list
// needs it raised too.
constexpr uint32_t kWordMax = 14;

using WordTable = uint32_t[kWordListCount][kWordMax];
// Wraps the array because a function cannot return a bare array, and the initialiser of kWordTable
// returns one by value.
struct Words {
    WordTable t;
};

// No slot may be filled twice and the total must be 68 rows, so together the two tests prove that
// no slot of any list is empty.
constexpr bool WordsValid() {
    bool seen[kWordListCount][kWordMax] = {};
    for (const WordRow &row : kWords) {
        // For REWARD index 0 this wraps to 4294967295; the first test below rejects the row before
        // the value can index seen.
        const uint32_t at = row.index - kWordFirst[row.list];
        if (row.index < kWordFirst[row.list] || at >= kWordCount[row.list] || seen[row.list][at] ||
            row.textId > kConstTextNone)
            return false;
        seen[row.list][at] = true;
    }
    return sizeof kWords / sizeof kWords[0] == 9 + 14 + 14 + 12 + 12 + 4 + 3;
}
static_assert(WordsValid(), "data/CharWord.inc: every list complete, indexes in range, text ids");

// Stores each list from column 0: REWARD index 1 lands in column 0 and index 3 in column 2.
// Columns past a list's count stay 0, and Word asserts before reaching them.
constexpr Words kWordTable = [] {
    Words w{};
    for (const WordRow &row : kWords)
        w.t[row.list][row.index - kWordFirst[row.list]] = row.textId;
    return w;
}();

uint32_t Word(WordList list, uint32_t index) {
    ASSERT(index >= kWordFirst[list] && index - kWordFirst[list] < kWordCount[list]);
    return kWordTable.t[list][index - kWordFirst[list]];
}

struct CountryRow {
    uint32_t country;
    // Two letters and the terminating zero, so ConstGetCountryCode can hand the array out as a
    // string.
    char16_t code[3];
    uint32_t nameId;
};
constexpr CountryRow kCountries[] = {
#define COUNTRY(country, code, name) {country, code, name},
#include "Const/data/Country.inc"
#undef COUNTRY
};
static_assert(sizeof kCountries / sizeof kCountries[0] == kConstCountryCount, "data/Country.inc: 196 rows");

constexpr bool CountriesValid() {
    for (uint32_t i = 0; i < kConstCountryCount; ++i) {
        const CountryRow &c = kCountries[i];
        if (c.country != i || c.nameId > kConstTextNone)
            return false;
        for (uint32_t k = 0; k < 2; ++k)
            if (c.code[k] < u'A' || c.code[k] > u'Z')
                return false;
    }
    return true;
}
static_assert(CountriesValid(), "data/Country.inc: rows in order, two capital letters, text ids");

// The four-character codes whose bytes read "cnon" and "nnon" in memory.
constexpr uint32_t kSpecialModelTags[] = {1852796515, 1852796526};

}  // namespace

uint32_t ConstCharGetItemWordA(uint32_t index) {
    return Word(A, index);
}

uint32_t ConstCharGetItemWordB(uint32_t index) {
    return Word(B, index);
}

uint32_t ConstCharGetItemWordC(uint32_t index) {
    return Word(C, index);
}

uint32_t ConstCharGetItemWordD(uint32_t index) {
    return Word(D, index);
}

uint32_t ConstCharGetItemWordE(uint32_t index) {
    return Word(E, index);
}

uint32_t ConstCharGetMapText(uint32_t index) {
    return Word(MAP, index);
}

uint32_t ConstCharGetRewardKindText(uint32_t kind) {
    return Word(REWARD, kind);
}

// The four factions' names: no row is supplied yet, so each answers the
// empty text until the game data gives them.
constexpr uint32_t kConstCharFactionCount = 4;
constexpr uint32_t kFactionTexts[kConstCharFactionCount] = {kConstTextNone, kConstTextNone, kConstTextNone,
                                                            kConstTextNone};
// Written by hand and not derived from kFactionTexts, so it has to change together with that
// array.
constexpr uint32_t kFactionTextsSupplied = 0;

uint32_t ConstCharFactionText(uint32_t faction) {
    ASSERT(faction < kConstCharFactionCount);
    return kFactionTexts[faction < kConstCharFactionCount ? faction : 0];
}

IConst::TableStatus IConstChar::FactionStatus() {
    return {"faction names", kFactionTextsSupplied, kConstCharFactionCount};
}

// Types 0..7 map to 28..35, so type 3 gives 31; 8 and everything above share 38.
uint32_t ConstCharTypeMap(uint32_t type) {
    return type <= 7 ? 28 + type : 38;
}

uint32_t ConstIsSpecialModelTag(uint32_t tag) {
    for (uint32_t special : kSpecialModelTags)
        if (tag == special)
            return 1;
    return 0;
}

// A country out of range gives null here and in ConstGetCountryName, with no assert, so callers
// must be ready for it.
const char16_t *ConstGetCountryCode(uint32_t country) {
    return country < kConstCountryCount ? kCountries[country].code : nullptr;
}

const char16_t *ConstGetCountryName(uint32_t country) {
    return country < kConstCountryCount ? TextEncodeId(kCountries[country].nameId) : nullptr;
}
