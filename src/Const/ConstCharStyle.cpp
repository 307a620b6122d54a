// Character appearance choices: how many choices each model feature offers
// per campaign set, profession and variant, and how a set's choice maps to
// the global index that the appearance word stores, and back.
#include <array>
#include <initializer_list>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

constexpr uint32_t kSets = 3;
constexpr uint32_t kVariants = 2;
// Equal to kVariants, so it can never serve as an array index; Build expands such a row into
// variants 0 and 1.
constexpr uint32_t kBoth = 2;  // a row that holds for both variants
constexpr uint32_t kMaxChoices = 16;
constexpr uint32_t kGlobalLimit = 32;  // indexes at or above it count as 0
constexpr uint32_t kFirstProfession = 1;
constexpr uint32_t kCharStyleProfessions = 10;

// Features 0, 1, 2 and 7 have choices; Slot maps them to 0..3.
constexpr uint32_t kFeatureSlots = 4;
// Passes 3..6 through unchanged, and 3 is the slot of feature 7, so HasChoices must rule those
// features out first.
constexpr uint32_t Slot(uint32_t feature) {
    return feature == 7 ? 3 : feature;
}
constexpr bool HasChoices(uint32_t feature) {
    return feature <= 2 || feature == 7;
}

struct CountRow {
    uint32_t feature;
    uint32_t set;
    uint32_t variant;
    // One row covers all ten professions; entry 0 belongs to profession 1.
    uint32_t counts[kCharStyleProfessions];
};
constexpr CountRow kCountRows[] = {
#define STYLE_COUNT(feature, set, variant, ...) {feature, set, variant, {__VA_ARGS__}},
#include "Const/data/CharStyleCount.inc"
#undef STYLE_COUNT
};

struct MapRow {
    uint32_t feature;
    uint32_t profession;
    uint32_t variant;
    uint32_t set;
    uint32_t count;
    // Entry c is the global index of the set's choice c. Entries from count on are zero filler,
    // which is why the length is kept beside the list.
    uint8_t globals[kMaxChoices];
};
// Counts the macro's arguments at compile time, so a row's count cannot drift from its list.
constexpr uint32_t Length(std::initializer_list<int> values) {
    return static_cast<uint32_t>(values.size());
}
// The data file mixes both kinds of row. It is included once for the lists and once for the
// totals, each time with the other macro expanding to nothing.
constexpr MapRow kMapRows[] = {
#define GLOBAL_MAP(feature, profession, variant, set, ...) \
    {feature, profession, variant, set, Length({__VA_ARGS__}), {__VA_ARGS__}},
#define GLOBAL_TOTAL(feature, profession, variant, total)
#include "Const/data/CharGlobalMap.inc"
#undef GLOBAL_MAP
#undef GLOBAL_TOTAL
};
struct TotalRow {
    uint32_t feature;
    uint32_t profession;
    uint32_t variant;
    uint32_t total;
};
constexpr TotalRow kTotalRows[] = {
#define GLOBAL_MAP(feature, profession, variant, set, ...)
#define GLOBAL_TOTAL(feature, profession, variant, total) {feature, profession, variant, total},
#include "Const/data/CharGlobalMap.inc"
#undef GLOBAL_MAP
#undef GLOBAL_TOTAL
};

// Everything indexed [feature slot][set][profession - 1][variant].
struct Styles {
    // Bytes are enough: a count is at most 16 and a global index is below 32.
    uint8_t counts[kFeatureSlots][kSets][kCharStyleProfessions][kVariants];
    uint8_t globals[kFeatureSlots][kSets][kCharStyleProfessions][kVariants][kMaxChoices];
    // Slot 0 is not used for answers, since ConstCharFeature0Total adds up the counts instead.
    uint8_t totals[kFeatureSlots][kCharStyleProfessions][kVariants];
    bool valid;
};

// Runs during compilation and reports bad data through valid, which the static_assert after it
// turns into a build error. The order matters: counts come first because the lists are measured
// against them, then identity maps, then the lists that overwrite them, and last the totals, which
// need the finished maps.
constexpr Styles Build() {
    Styles s{};
    s.valid = true;
    bool counted[kFeatureSlots][kSets][kCharStyleProfessions][kVariants] = {};
    for (const CountRow &r : kCountRows) {
        if (!HasChoices(r.feature) || r.set >= kSets || r.variant > kBoth)
            return s.valid = false, s;
        for (uint32_t v = 0; v < kVariants; ++v) {
            if (r.variant != kBoth && r.variant != v)
                continue;
            for (uint32_t p = 0; p < kCharStyleProfessions; ++p) {
                // A cell may be given only once, so a row for both variants and a row for variant
                // 0 of the same feature and set clash here.
                if (counted[Slot(r.feature)][r.set][p][v] || r.counts[p] > kMaxChoices)
                    return s.valid = false, s;
                counted[Slot(r.feature)][r.set][p][v] = true;
                s.counts[Slot(r.feature)][r.set][p][v] = static_cast<uint8_t>(r.counts[p]);
            }
        }
    }
    for (uint32_t f = 0; f < kFeatureSlots; ++f)
        for (uint32_t set = 0; set < kSets; ++set)
            for (uint32_t p = 0; p < kCharStyleProfessions; ++p)
                for (uint32_t v = 0; v < kVariants; ++v) {
                    // Every feature slot, set, profession and variant needs a count, even if that
                    // count is 0.
                    if (!counted[f][set][p][v])
                        return s.valid = false, s;
                    // Identity unless a list below says otherwise.
                    for (uint32_t c = 0; c < kMaxChoices; ++c)
                        s.globals[f][set][p][v][c] = static_cast<uint8_t>(c);
                }
    // Features 1, 2 and 7: the lists of sets 1 and 2 for professions 1..6.
    bool mapped[kFeatureSlots][kSets][kCharStyleProfessions][kVariants] = {};
    for (const MapRow &r : kMapRows) {
        // Set 0 may have no list because ToGlobal and FromGlobal treat it as identity without
        // reading the map. Feature 0 has none because it numbers its sets by offsets.
        if (r.feature == 0 || !HasChoices(r.feature) || r.set < 1 || r.set >= kSets || r.profession < 1 ||
            r.profession > 6 || r.variant > kBoth)
            return s.valid = false, s;
        for (uint32_t v = 0; v < kVariants; ++v) {
            if (r.variant != kBoth && r.variant != v)
                continue;
            const uint32_t f = Slot(r.feature), p = r.profession - 1;
            // The list must name a global index for exactly as many choices as the set offers;
            // otherwise some choice would keep its identity value unnoticed.
            if (mapped[f][r.set][p][v] || r.count != s.counts[f][r.set][p][v])
                return s.valid = false, s;
            mapped[f][r.set][p][v] = true;
            for (uint32_t c = 0; c < r.count; ++c) {
                // Keeps the value inside the reached array below and out of the range that
                // FromGlobal folds to 0.
                if (r.globals[c] >= kGlobalLimit)
                    return s.valid = false, s;
                s.globals[f][r.set][p][v][c] = r.globals[c];
            }
        }
    }
    // Totals: listed for professions 1..6, one set's count for 7..10. Each
    // must be the number of global indexes the sets reach, and every index
    // below it must be reached.
    bool totalled[kFeatureSlots][kCharStyleProfessions][kVariants] = {};
    for (const TotalRow &r : kTotalRows)
        for (uint32_t v = 0; v < kVariants; ++v)
            if (r.variant == kBoth || r.variant == v) {
                // A profession outside 1..10 would index outside the array here, which constant
                // evaluation refuses, so the build stops.
                totalled[Slot(r.feature)][r.profession - 1][v] = true;
                s.totals[Slot(r.feature)][r.profession - 1][v] = static_cast<uint8_t>(r.total);
            }
    // Starts at 1 because feature 0 has neither map nor stored total.
    for (uint32_t f = 1; f < kFeatureSlots; ++f)
        for (uint32_t p = 0; p < kCharStyleProfessions; ++p)
            for (uint32_t v = 0; v < kVariants; ++v) {
                bool reached[kGlobalLimit] = {};
                uint32_t top = 0;
                for (uint32_t set = 0; set < kSets; ++set)
                    for (uint32_t c = 0; c < s.counts[f][set][p][v]; ++c) {
                        const uint32_t g = s.globals[f][set][p][v][c];
                        reached[g] = true;
                        // One more than the highest index reached. If set 0 has 5 choices (0..4)
                        // and set 1 lists 5, 6, 2, top ends at 7; the shared 2 does no harm.
                        top = g + 1 > top ? g + 1 : top;
                    }
                if (p + 1 <= 6 && !totalled[f][p][v])
                    return s.valid = false, s;
                // Professions 7..10 have identity maps in all sets, so top is simply the largest
                // of the three counts. A listed total is refused for them.
                if (p + 1 > 6) {
                    if (totalled[f][p][v])
                        return s.valid = false, s;
                    s.totals[f][p][v] = static_cast<uint8_t>(top);
                }
                if (s.totals[f][p][v] != top)
                    return s.valid = false, s;
                // Refuses gaps: with top 7, an index 3 that no set reaches fails the build, so
                // every value below the total belongs to a real choice.
                for (uint32_t g = 0; g < top; ++g)
                    if (!reached[g])
                        return s.valid = false, s;
            }
    return s;
}
constexpr Styles kStyles = Build();
static_assert(kStyles.valid,
              "data/CharStyleCount.inc, data/CharGlobalMap.inc: every count once, lists as long as their counts, "
              "totals that every global index below them reaches");

// Professions run from 1 to 10 here; 0 must be refused because the arrays are indexed with
// profession - 1. Callers that have no set pass 0 for it.
void CheckArgs(uint32_t set, uint32_t profession, uint32_t variant) {
    ASSERT(set < kSets);
    ASSERT(profession >= kFirstProfession && profession <= kCharStyleProfessions);
    ASSERT(variant < kVariants);
}

uint32_t ToGlobal(uint32_t feature, uint32_t choice, uint32_t set, uint32_t profession, uint32_t variant) {
    CheckArgs(set, profession, variant);
    // Set 0 is the identity, so its choice is returned as it is, before the bound check that the
    // other sets get.
    if (set == 0)
        return choice;
    const uint32_t f = Slot(feature), p = profession - 1;
    ASSERT(choice < kStyles.counts[f][set][p][variant]);
    return kStyles.globals[f][set][p][variant][choice];
}

// Looks through the sets in order and stops at the first that holds the index, so an index shared
// by several sets comes back as the lowest one. With 5 choices in set 0 and the list 5, 6, 2 in
// set 1, choice 2 of set 1 becomes global 2 and returns as choice 2 of set 0.
void FromGlobal(uint32_t feature, uint32_t global, uint32_t profession, uint32_t variant, uint32_t *choice,
                uint32_t *set) {
    ASSERT(choice && set);
    CheckArgs(0, profession, variant);
    const uint32_t f = Slot(feature), p = profession - 1;
    if (global >= kGlobalLimit)
        global = 0;
    *choice = 0;
    *set = 0;
    // Identity again: a comparison with the count replaces the search.
    if (global < kStyles.counts[f][0][p][variant]) {
        *choice = global;
        return;
    }
    for (uint32_t s = 1; s < kSets; ++s)
        for (uint32_t c = 0; c < kStyles.counts[f][s][p][variant]; ++c)
            if (kStyles.globals[f][s][p][variant][c] == global) {
                *choice = c;
                *set = s;
                return;
            }
    // No set holds it (an index between the total and 31): set 0 choice 0.
}

uint32_t Total(uint32_t feature, uint32_t profession, uint32_t variant) {
    CheckArgs(0, profession, variant);
    return kStyles.totals[Slot(feature)][profession - 1][variant];
}

}  // namespace

uint32_t ConstCharGetStyleCount(uint32_t feature, uint32_t set, uint32_t profession, uint32_t variant) {
    ASSERT(feature <= 7);
    CheckArgs(set, profession, variant);
    // Features 3..6 are legal arguments and simply offer 0 choices.
    return HasChoices(feature) ? kStyles.counts[Slot(feature)][set][profession - 1][variant] : 0;
}

// Feature 0 lays the sets end to end, so no index is shared. With counts 5, 3 and 4, choice 1 of
// set 2 becomes 5 + 3 + 1 = 9.
uint32_t ConstCharFeature0ToGlobal(uint32_t choice, uint32_t set, uint32_t profession, uint32_t variant) {
    CheckArgs(set, profession, variant);
    ASSERT(choice < kStyles.counts[0][set][profession - 1][variant]);
    uint32_t global = choice;
    for (uint32_t s = 0; s < set; ++s)
        global += kStyles.counts[0][s][profession - 1][variant];
    return global;
}

// Undoes the offsets by taking off one set's count at a time: with counts 5, 3 and 4, global 9
// becomes 4, then 1, which is choice 1 of set 2. An index at or past the total leaves choice 0 of
// set 0.
void ConstCharFeature0FromGlobal(uint32_t global, uint32_t profession, uint32_t variant, uint32_t *choice,
                                 uint32_t *set) {
    ASSERT(choice && set);
    CheckArgs(0, profession, variant);
    *choice = 0;
    *set = 0;
    for (uint32_t s = 0; s < kSets; ++s) {
        const uint32_t count = kStyles.counts[0][s][profession - 1][variant];
        if (global < count) {
            *choice = global;
            *set = s;
            return;
        }
        // Cannot wrap, since global is at least count here.
        global -= count;
    }
}

uint32_t ConstCharFeature0Total(uint32_t profession, uint32_t variant) {
    CheckArgs(0, profession, variant);
    uint32_t total = 0;
    for (uint32_t s = 0; s < kSets; ++s)
        total += kStyles.counts[0][s][profession - 1][variant];
    return total;
}

// Hair and skin colours always use the tables of variant 0, in both directions and for their
// totals; only features 0 and 2 depend on the variant.
uint32_t ConstCharHairColorToGlobal(uint32_t choice, uint32_t set, uint32_t profession) {
    return ToGlobal(1, choice, set, profession, 0);
}

uint32_t ConstCharSkinColorToGlobal(uint32_t choice, uint32_t set, uint32_t profession) {
    return ToGlobal(7, choice, set, profession, 0);
}

uint32_t ConstCharFeature2ToGlobal(uint32_t choice, uint32_t set, uint32_t profession, uint32_t variant) {
    return ToGlobal(2, choice, set, profession, variant);
}

void ConstCharHairColorFromGlobal(uint32_t global, uint32_t profession, uint32_t *choice, uint32_t *set) {
    FromGlobal(1, global, profession, 0, choice, set);
}

void ConstCharSkinColorFromGlobal(uint32_t global, uint32_t profession, uint32_t *choice, uint32_t *set) {
    FromGlobal(7, global, profession, 0, choice, set);
}

// The variant comes last here, after the outputs, unlike in ConstCharFeature0FromGlobal.
void ConstCharFeature2FromGlobal(uint32_t global, uint32_t profession, uint32_t *choice, uint32_t *set,
                                 uint32_t variant) {
    FromGlobal(2, global, profession, variant, choice, set);
}

uint32_t ConstCharHairColorTotal(uint32_t profession) {
    return Total(1, profession, 0);
}

uint32_t ConstCharSkinColorTotal(uint32_t profession) {
    return Total(7, profession, 0);
}

uint32_t ConstCharFeature2Total(uint32_t profession, uint32_t variant) {
    return Total(2, profession, variant);
}
