// Text set-up constants: the text string files of every language row and the
// set of secured text ids.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "Const/ConstFileNames.h"

namespace {

using IConstFileNames::PseudoName;

// ---------------------------------------------------------------------------
// Language files.
// ---------------------------------------------------------------------------
struct FileRun {
    // One run fills consecutive files of a language row with consecutive file ids: {2, 10, 500, 3}
    // gives files 10, 11 and 12 of row 2 the ids 500, 501 and 502.
    uint32_t row;
    uint32_t first;
    uint32_t id;
    uint32_t count;
};

constexpr FileRun kFileRuns[] = {
#define TEXT_FILES(row, first, id, count) {row, first, id, count},
#include "Const/data/TextFiles.inc"
#undef TEXT_FILES
};

constexpr bool FileRunsValid() {
    bool used[kConstTextLanguageRows][kConstTextFilesPerRow] = {};
    for (const FileRun &run : kFileRuns) {
        // Rows 11 to 16 exist in the table but may have no files. With 99 files per row, a run
        // from file 97 may count 2 (97 + 2 = 99) but not 3.
        if (run.row >= kConstTextLanguageRows || (run.row >= 11 && run.row <= 16) || run.count == 0 ||
            run.first + run.count > kConstTextFilesPerRow || run.id == 0 || run.id + run.count - 1 > kFileMaxId)
            return false;
        for (uint32_t k = run.first; k < run.first + run.count; ++k) {
            // Overlapping runs are refused because BuildFileNames would let the later one silently
            // overwrite the earlier, and SuppliedFiles would count the file twice.
            if (used[run.row][k])
                return false;
            used[run.row][k] = true;
        }
    }
    return true;
}
static_assert(FileRunsValid(), "data/TextFiles.inc: rows 0..10 and 17, files 0..98, each file once");

struct FileNames {
    PseudoName names[kConstTextLanguageRows][kConstTextFilesPerRow];
};

// Files that no run covers keep the value-initialised name, as do all files of rows 11 to 16.
constexpr FileNames BuildFileNames() {
    FileNames out{};
    for (const FileRun &run : kFileRuns) {
        for (uint32_t k = 0; k < run.count; ++k)
            out.names[run.row][run.first + k] = IConstFileNames::NameOf(run.id + k);
    }
    return out;
}
constexpr FileNames kFileNames = BuildFileNames();

struct FileRows {
    FileName rows[kConstTextLanguageRows][kConstTextFilesPerRow];
};

constexpr FileRows BuildFileRows() {
    FileRows out{};
    for (uint32_t row = 0; row < kConstTextLanguageRows; ++row) {
        for (uint32_t k = 0; k < kConstTextFilesPerRow; ++k)
            out.rows[row][k] = IConstFileNames::Handed(kFileNames.names[row][k]);
    }
    return out;
}
constexpr FileRows kFileRows = BuildFileRows();

// The sum of the counts equals the number of filled cells only because FileRunsValid rules out
// overlaps.
constexpr uint32_t SuppliedFiles() {
    uint32_t count = 0;
    for (const FileRun &run : kFileRuns)
        count += run.count;
    return count;
}
// Rows 0..10 and 17 hold 99 files each.
constexpr uint32_t kFilledRows = 12;

// ---------------------------------------------------------------------------
// Secured ids.
// ---------------------------------------------------------------------------
// The ids from here up are never secured.
constexpr uint32_t kSecuredClearFrom = 100267;

struct IdRange {
    uint32_t first;
    // Inclusive: {5, 9} covers five ids.
    uint32_t last;
};

constexpr IdRange kSecuredRanges[] = {
#define SECURED(first, last) {first, last},
#include "Const/data/SecuredIds.inc"
#undef SECURED
};

constexpr bool SecuredRangesValid() {
    // The lowest id the next range may start at. After {5, 9} it is 10, so {10, 12} may follow
    // directly, while {9, 12} fails.
    uint32_t next = 0;
    for (const IdRange &range : kSecuredRanges) {
        if (range.first < next || range.last < range.first || range.last >= kSecuredClearFrom)
            return false;
        next = range.last + 1;
    }
    return true;
}
static_assert(SecuredRangesValid(), "data/SecuredIds.inc: ascending ranges below 100,267");

struct SecuredWords {
    uint32_t words[kConstTextSecuredWordCount];
};

constexpr SecuredWords BuildSecuredWords() {
    SecuredWords out{};
    for (const IdRange &range : kSecuredRanges) {
        // Sets one bit per id, 32 to a word: id 70 is bit 6 of word 2. The highest id allowed,
        // 100266, falls in word 3133, and a word array too short for an id in the data would stop
        // the build, since this runs at compile time.
        for (uint32_t id = range.first; id <= range.last; ++id)
            out.words[id / 32] |= 1u << (id % 32);
    }
    return out;
}
constexpr SecuredWords kSecured = BuildSecuredWords();

constexpr uint32_t kSecuredIdTotal = 72069;
constexpr uint32_t SuppliedSecured() {
    uint32_t count = 0;
    for (const IdRange &range : kSecuredRanges)
        count += range.last - range.first + 1;
    return count;
}
// An upper limit, not an equality: data with fewer ids still builds, and SecuredStatus reports the
// supplied count against this total.
static_assert(SuppliedSecured() <= kSecuredIdTotal, "data/SecuredIds.inc: at most 72,069 ids");

}  // namespace

const FileName *ConstTextGetLanguageFiles(uint32_t row) {
    ASSERTMSG(row < kConstTextLanguageRows, "ConstText: language row out of range");
    // Points to kConstTextFilesPerRow entries in static storage. Rows 11 to 16 pass the assertion
    // too, but no run fills them.
    return kFileRows.rows[row];
}

const uint32_t *ConstTextGetSecuredIds() {
    // An id below kSecuredClearFrom is secured when bit id % 32 of word id / 32 is set.
    return kSecured.words;
}

IConst::TableStatus IConstText::FileStatus() {
    // The full count is 12 rows of 99 files, 1188.
    return {"text string files", SuppliedFiles(), kFilledRows * kConstTextFilesPerRow};
}

IConst::TableStatus IConstText::SecuredStatus() {
    return {"secured text ids", SuppliedSecured(), kSecuredIdTotal};
}
