// Records of the map that the map's own modules and the terrain and path
// modules below it share: the map settings, sizes and rectangles, and the
// points of the altitude, path and surface queries.
//
// Thread rules: plain records; their owners' rules apply.
#pragma once

#include <cstdint>

struct MapSize {
    float width;
    float height;
};

// World units; x and y span the ground plane.
struct MapRect {
    float minX, minY, maxX, maxY;
};

// The map settings: the rectangle, the flags word (bits 24..31 the level;
// bit 5 set whenever the level is 3 or more) and the four GUID words that
// identify the map to the path and sight modules.
struct MapParams {
    MapRect rect;
    uint32_t flags;
    uint32_t guid[4];
};

// A point of the altitude, path and surface queries: plane 0 is the
// terrain, other planes are walkable surfaces of props numbered by the path
// module.
struct MapPoint {
    float x, y;
    uint32_t plane;
};

// A point of a path result: the point and one word the path module fills.
struct MapPathPoint {
    MapPoint point;
    uint32_t word;
};
