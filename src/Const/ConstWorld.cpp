// The geometry of the world-map pages.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Holds the grid sizes and area of each world-map page, checked at compile time, and returns them
// by page index, with a test build's supplied row taking precedence.
struct WorldRow {
    uint32_t page;
    WorldDef def;
};
constexpr WorldRow kRows[] = {
#define WORLD(page, ...) {page, WorldDef{__VA_ARGS__}},
#include "Const/data/World.inc"
#undef WORLD
};
static_assert(sizeof kRows / sizeof kRows[0] == kConstWorldCount, "data/World.inc: 9 rows");

static_assert(IConst::EveryRow(kRows,
                               [](const WorldRow &r, uint32_t i) {
                                   const WorldDef &w = r.def;
                                   // Zero columns or rows are refused at all three levels; an area
                                   // may have equal edges.
                                   return r.page == i && w.columns0 && w.rows0 && w.columns1 && w.rows1 &&
                                          w.columns2 && w.rows2 && w.left <= w.right && w.top <= w.bottom;
                               }),
              "data/World.inc: rows in order, grids not empty, areas not inverted");

}  // namespace

const WorldDef *ConstWorldGetRow(uint32_t page) {
    ASSERT(page < kConstWorldCount);
#if VD_TEST_BUILD
    // Null from TestWorld means nothing was supplied for this page, so the built-in row serves.
    if (const WorldDef *row = IConst::TestWorld(page))
        return row;
#endif
    return &kRows[page].def;
}
