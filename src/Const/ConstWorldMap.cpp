// The image tiles of the world-map pages 0..6 at three zoom levels, as archive
// pseudo file names (null where a page has no image).
#include "Base/rtl/ExeBase.h"
#include "Base/files/File.h"
#include "Const/ConstInt.h"

namespace {

constexpr uint32_t kLevels = 3;
constexpr uint32_t kTiledPages = kConstWorldMapPageCount;

constexpr uint32_t kCells[kLevels][kTiledPages] = {
    {512, 32, 192, 32, 192, 32, 128},
    {32, 2, 12, 8, 12, 8, 8},
    {8, 2, 4, 2, 4, 2, 8},
};

constexpr uint32_t CellTotal() {
    uint32_t total = 0;
    for (const auto &level : kCells)
        for (uint32_t cells : level)
            total += cells;
    return total;
}
constexpr uint32_t kCellTotal = CellTotal();

// The first cell of each (level, page) in one run of all cells.
struct Starts {
    uint32_t at[kLevels][kTiledPages];
};
constexpr Starts kStarts = [] {
    Starts s{};
    uint32_t at = 0;
    for (uint32_t level = 0; level < kLevels; ++level)
        for (uint32_t page = 0; page < kTiledPages; ++page) {
            s.at[level][page] = at;
            at += kCells[level][page];
        }
    return s;
}();

struct TileRow {
    uint32_t page;
    uint32_t level;
    uint32_t cell;
    uint32_t file;
};
// Row 0 is a sentinel so that a data file of no rows still makes an array.
constexpr TileRow kWorldMapRows[] = {
    {kTiledPages, kLevels, 0, 0},
#define TILE(page, level, cell, file) {page, level, cell, file},
#include "Const/data/WorldMapTile.inc"
#undef TILE
};
constexpr uint32_t kRowCount = sizeof kWorldMapRows / sizeof kWorldMapRows[0];

constexpr bool RowsValid() {
    bool seen[kCellTotal] = {};
    for (uint32_t i = 1; i < kRowCount; ++i) {
        const TileRow &row = kWorldMapRows[i];
        if (row.page >= kTiledPages || row.level >= kLevels || row.cell >= kCells[row.level][row.page] ||
            row.file == 0 || row.file > kFileMaxId)
            return false;
        const uint32_t at = kStarts.at[row.level][row.page] + row.cell;
        if (seen[at])
            return false;
        seen[at] = true;
    }
    return true;
}
static_assert(RowsValid(), "data/WorldMapTile.inc: pages 0..6, levels 0..2, cells in the grid, file ids, once each");

// The pseudo names, made from the file ids before the main routine, and an
// entry per cell that points at its name or is null.
struct Names {
    char16_t name[kCellTotal][3];
    const char16_t *entry[kCellTotal];
    Names() : name(), entry() {
        for (uint32_t i = 1; i < kRowCount; ++i) {
            const uint32_t at = kStarts.at[kWorldMapRows[i].level][kWorldMapRows[i].page] + kWorldMapRows[i].cell;
            FileIdToName(kWorldMapRows[i].file, name[at]);
            entry[at] = name[at];
        }
    }
};
const Names g_names;

const char16_t *Tile(uint32_t level, uint32_t page, WorldMapCell cell) {
    ASSERT(page < kConstWorldCount);
    if (page >= kTiledPages)
        return nullptr;
    const WorldDef *world = ConstWorldGetRow(page);
    const uint32_t columns[kLevels] = {world->columns0, world->columns1, world->columns2};
    const uint32_t rows[kLevels] = {world->rows0, world->rows1, world->rows2};
    const IConstWorldMap::Grid grid = {&g_names.entry[kStarts.at[level][page]], kCells[level][page], columns[level],
                                       rows[level]};
    return IConstWorldMap::Lookup(grid, cell);
}

}  // namespace

const char16_t *IConstWorldMap::Lookup(const Grid &grid, WorldMapCell cell) {
    ASSERT(cell.x < grid.columns && cell.y < grid.rows);
    const uint32_t index = cell.x + grid.columns * cell.y;
    ASSERT(index < grid.length);
    return grid.entries[index];
}

IConst::TableStatus IConstWorldMap::Status() {
    return {"world-map tiles", kRowCount - 1, kCellTotal};
}

const char16_t *ConstWorldMapGetTile(uint32_t page, WorldMapCell cell) {
    return Tile(0, page, cell);
}

const char16_t *ConstWorldMapGetTile1(uint32_t page, WorldMapCell cell) {
    return Tile(1, page, cell);
}

const char16_t *ConstWorldMapGetTile2(uint32_t page, WorldMapCell cell) {
    return Tile(2, page, cell);
}
