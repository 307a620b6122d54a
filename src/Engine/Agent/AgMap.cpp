// The agent map: a coarse grid of 2048-unit cells over the world bounds in
// which every placed agent is registered in the cells its circle touches, so
// that neighbour searches look at a few cells instead of every agent.
#include "Engine/Agent/AgInt.h"

void AgMapResize(AgMap *map, const AgCellRect &grid) {
    ASSERTMSG(grid.minX <= grid.maxX && grid.minY <= grid.maxY, "agent map grid inside out");
    map->grid = grid;
    const size_t count = size_t(grid.maxX - grid.minX) * size_t(grid.maxY - grid.minY);
    for (std::vector<CBitArray> &cells : map->layers)
        cells.resize(count);
}
