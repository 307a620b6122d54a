// The images guild tabards are composed of: emblems, shapes with their trims
// and patterns. The look-ups never fail: an index past a table gives its
// first entry, so a tabard with an unknown part still draws.
#include <array>

#include "Const/ConstInt.h"

namespace {

// Supplies the file numbers for a tabard's three parts from constant tables. Emblems are stored
// compactly as stepped runs and expanded at compile time, while shapes and patterns have one
// checked row per index. Each getter has a matching count function; callers that must tell a real
// entry from the fallback have to compare with that count themselves.
struct EmblemRun {
    uint32_t first;
    uint32_t last;
    uint32_t step;
};
constexpr EmblemRun kEmblemRuns[] = {
#define EMBLEM_RUN(first, last, step) {first, last, step},
#include "Const/data/TabardEmblem.inc"
#undef EMBLEM_RUN
};
constexpr uint32_t kEmblemCount = 174;

constexpr bool EmblemRunsValid() {
    uint32_t n = 0;
    for (const EmblemRun &r : kEmblemRuns) {
        // A zero step would divide by zero here and never end the expansion loop.
        if (r.step == 0 || r.last < r.first || (r.last - r.first) % r.step != 0)
            return false;
        // Both ends belong to the run: 10 to 16 in steps of 2 gives 6 / 2 + 1 = 4 emblems.
        n += (r.last - r.first) / r.step + 1;
    }
    return n == kEmblemCount;
}
static_assert(EmblemRunsValid(), "data/TabardEmblem.inc: runs that end on a step, 174 emblems in all");

// An emblem's index is its place in the joined runs, so inserting or reordering runs renumbers
// those after the change. The total checked above makes the runs fill the array exactly.
constexpr std::array<uint32_t, kEmblemCount> kEmblems = [] {
    std::array<uint32_t, kEmblemCount> t{};
    uint32_t at = 0;
    for (const EmblemRun &r : kEmblemRuns)
        for (uint32_t id = r.first; id <= r.last; id += r.step)
            t[at++] = id;
    return t;
}();

struct ShapeRow {
    uint32_t shape;
    TabardShapeFiles files;
};
constexpr ShapeRow kShapes[] = {
#define SHAPE(shape, image, trim) {shape, {image, trim}},
#include "Const/data/TabardShape.inc"
#undef SHAPE
};
constexpr uint32_t kShapeCount = sizeof kShapes / sizeof kShapes[0];
static_assert(kShapeCount == 9, "data/TabardShape.inc: 9 rows");
static_assert(IConst::EveryRow(kShapes, [](const ShapeRow &r, uint32_t i) { return r.shape == i; }),
              "data/TabardShape.inc: rows in order");

struct PatternRow {
    uint32_t pattern;
    uint32_t file;
};
constexpr PatternRow kPatterns[] = {
#define PATTERN(pattern, file) {pattern, file},
#include "Const/data/TabardPattern.inc"
#undef PATTERN
};
constexpr uint32_t kPatternCount = sizeof kPatterns / sizeof kPatterns[0];
static_assert(kPatternCount == 32, "data/TabardPattern.inc: 32 rows");
static_assert(IConst::EveryRow(kPatterns, [](const PatternRow &r, uint32_t i) { return r.pattern == i; }),
              "data/TabardPattern.inc: rows in order");

}  // namespace

uint32_t ConstTabardGetEmblemFile(uint32_t index) {
    // Indexes 0 to 173 are real entries; 174 already gives entry 0.
    return kEmblems[index < kEmblemCount ? index : 0];
}

uint32_t ConstTabardEmblemCount() {
    return kEmblemCount;
}

const TabardShapeFiles *ConstTabardGetShapeFiles(uint32_t index) {
    return &kShapes[index < kShapeCount ? index : 0].files;
}

uint32_t ConstTabardShapeCount() {
    return kShapeCount;
}

uint32_t ConstTabardGetPatternFile(uint32_t index) {
    return kPatterns[index < kPatternCount ? index : 0].file;
}

uint32_t ConstTabardPatternCount() {
    return kPatternCount;
}
