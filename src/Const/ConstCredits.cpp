// The credits window's entries, sorted by category, and their enumeration.
#include <algorithm>
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Builds the credits entries at compile time as one array sorted by category, and lets a caller
// step through a category with a cursor. The category file supplies run lengths, which fix the
// category of each entry; the text file then fills in text ids by entry number. Next depends on
// that sorting twice: for its binary search and for ending at the first entry of another category.
struct CategoryRun {
    uint32_t category;
    uint32_t count;
};
constexpr CategoryRun kRuns[] = {
#define CREDITS_CATEGORY(category, count) {category, count},
#include "Const/data/CreditsCategory.inc"
#undef CREDITS_CATEGORY
};
constexpr bool RunsValid() {
    uint32_t total = 0;
    for (uint32_t i = 0; i < sizeof kRuns / sizeof kRuns[0]; ++i) {
        // Strictly ascending categories make each category a single run, and an empty run would
        // have no first entry to carry its heading.
        if (kRuns[i].count == 0 || (i > 0 && kRuns[i].category <= kRuns[i - 1].category))
            return false;
        total += kRuns[i].count;
    }
    // The total has to match exactly: kEntries writes one element per counted entry, so a larger
    // sum would run past the array and a smaller one would leave entries without a category.
    return total == kConstCreditsCount;
}
static_assert(RunsValid(), "data/CreditsCategory.inc: ascending categories, 209 entries in all");

// A whole entry, or (wholeRow 0) only its heading. Row 0 is a sentinel so that
// a data file of no rows still makes an array.
struct TextRow {
    uint32_t entry;
    // Holds 0 or 1 so that WholeRows can simply add it up.
    uint32_t wholeRow;
    uint32_t texts[4];
};
constexpr TextRow kCreditsRows[] = {
    {kConstCreditsCount, 0, {}},
#define CREDITS(entry, heading, subHeading, line1, line2) {entry, 1, {heading, subHeading, line1, line2}},
#define CREDITS_HEADING(entry, heading) {entry, 0, {heading, kConstTextNone, kConstTextNone, kConstTextNone}},
#include "Const/data/Credits.inc"
#undef CREDITS_HEADING
#undef CREDITS
};
constexpr uint32_t kCreditsRowCount = sizeof kCreditsRows / sizeof kCreditsRows[0];
static_assert(IConst::IdsUniqueBelow<kConstCreditsCount>(kCreditsRows, 1, [](const TextRow &r) { return r.entry; }),
              "data/Credits.inc: entries 0..208, each once");
static_assert(IConst::EveryRow(kCreditsRows,
                               [](const TextRow &r, uint32_t) {
                                   // kConstTextNone is both the mark for no text and the highest
                                   // value allowed.
                                   for (uint32_t t : r.texts)
                                       if (t > kConstTextNone)
                                           return false;
                                   return true;
                               }),
              "data/Credits.inc: text ids");

// Leaves out heading-only rows, so entries known by heading alone still show as missing in Status.
constexpr uint32_t WholeRows() {
    uint32_t n = 0;
    for (uint32_t i = 1; i < kCreditsRowCount; ++i)
        n += kCreditsRows[i].wholeRow;
    return n;
}

constexpr std::array<CreditsEntry, kConstCreditsCount> kEntries = [] {
    std::array<CreditsEntry, kConstCreditsCount> t{};
    uint32_t at = 0;
    // Runs {1, 2} and {4, 3} would give entries 0 and 1 category 1, and entries 2 to 4 category 4.
    // Entries without a text row keep the ids set here.
    for (const CategoryRun &run : kRuns)
        for (uint32_t i = 0; i < run.count; ++i, ++at)
            t[at] = {run.category, kConstTextNone, kConstTextNone, kConstTextNone, kConstTextNone};
    // The sentinel must be skipped: its entry number is kConstCreditsCount, one past the end of t.
    for (uint32_t i = 1; i < kCreditsRowCount; ++i) {
        CreditsEntry &e = t[kCreditsRows[i].entry];
        e.headingId = kCreditsRows[i].texts[0];
        e.subHeadingId = kCreditsRows[i].texts[1];
        e.line1Id = kCreditsRows[i].texts[2];
        e.line2Id = kCreditsRows[i].texts[3];
    }
    return t;
}();

// Once every entry is supplied: 33 carry a heading, among them the first of
// each category.
constexpr bool HeadingsValid() {
    // Incomplete data passes. Entry numbers are unique, so reaching the full count means that
    // every entry has a whole row.
    if (WholeRows() < kConstCreditsCount)
        return true;
    uint32_t headings = 0;
    for (uint32_t i = 0; i < kConstCreditsCount; ++i) {
        const bool first = i == 0 || kEntries[i - 1].category != kEntries[i].category;
        if (first && kEntries[i].headingId == kConstTextNone)
            return false;
        headings += kEntries[i].headingId != kConstTextNone;
    }
    return headings == 33;
}
static_assert(HeadingsValid(), "data/Credits.inc: 33 headings, one on the first entry of each category");

}  // namespace

IConst::TableStatus IConstCredits::Status() {
    return {"credits entries", WholeRows(), kConstCreditsCount};
}

// The caller sets *cursor to 0 to begin and passes the same category on each call; afterwards the
// cursor holds the index after the entry last returned.
const CreditsEntry *IConstCredits::Next(const CreditsEntry *table, uint32_t count, uint32_t category,
                                        uint32_t *cursor) {
    ASSERT(cursor);
    // Index 0 cannot be confused with the start, as returning entry 0 already moves the cursor to
    // 1.
    if (*cursor == 0) {
        // The first entry whose category is not below the one asked for.
        const CreditsEntry *found = std::lower_bound(
            table, table + count, category, [](const CreditsEntry &e, uint32_t c) { return e.category < c; });
        *cursor = static_cast<uint32_t>(found - table);
    }
    // Also covers an absent category, where the search stops at a higher one or at the end. For a
    // run at 40 to 42, the cursor goes to 41, 42 and 43, and the fourth call returns null.
    if (*cursor >= count || table[*cursor].category != category)
        return nullptr;
    return &table[(*cursor)++];
}

const CreditsEntry *ConstCreditsNext(uint32_t category, uint32_t *cursor) {
    return IConstCredits::Next(kEntries.data(), kConstCreditsCount, category, cursor);
}
