// The fixed tables shared by every terrain chunk: the quad-tree of squares
// (1365 nodes), the binary tree of right triangles inside a square (4094
// nodes, vertex numbers 0..1088 over the 33 x 33 grid) and the order in
// which a selection visits a node's children.
//
// Coordinates are chunk-local cells: x = sample column 0..32 to the right,
// y = sample row 0..32 downward. Quad-tree node n has the children 4n+1 ..
// 4n+4 in the slots top-left, top-right, bottom-left, bottom-right; triangle
// t has the children 2t+2 and 2t+3.
//
// Built once, before any terrain exists, by a start-up initialiser; read-only
// afterwards and shared by every thread.
#pragma once

#include <cstdint>

inline constexpr uint32_t kTrnQuadNodes = 1365;
inline constexpr uint32_t kTrnQuadSplittable = 341;  // levels 0..4
inline constexpr uint32_t kTrnTriNodes = 4094;
inline constexpr uint32_t kTrnVertices = 1089;       // 33 x 33
inline constexpr uint32_t kTrnGridSide = 33;

// Sides of a square: the index into onBoundary and mirror, and the bit of
// nodeEdges (1 << side).
enum TrnSide : uint32_t { kTrnWest = 0, kTrnEast = 1, kTrnNorth = 2, kTrnSouth = 3 };

struct TrnCell {
    uint8_t x, y;
};

struct TrnTable {
    // Quad-tree.
    uint8_t nodeSize[kTrnQuadNodes];
    TrnCell nodeOrigin[kTrnQuadNodes];
    uint8_t nodeEdges[kTrnQuadNodes];
    uint8_t onBoundary[4][kTrnQuadNodes];
    uint16_t mirror[4][kTrnQuadNodes];
    uint16_t bintreeOffset[kTrnQuadNodes];
    uint16_t edgeTriangles[kTrnQuadNodes][2];
    // The slot of the first child visited, and for every child node the
    // sibling node visited after it (cyclically).
    uint8_t startChild[kTrnQuadSplittable];
    uint16_t nextChild[kTrnQuadNodes];
    // Triangle tree of a side-32 square; a leaf square of side s uses its
    // first 4 s^2 - 2 nodes scaled by s / 32.
    uint16_t bintreeCorners[kTrnTriNodes][3];  // apex, left, right
    TrnCell vertexCoords[kTrnVertices];
    uint16_t vertexIndex[kTrnVertices];  // by x + 33 y
    uint16_t bintreePartner[kTrnTriNodes];
    uint8_t bintreeOnEdge[kTrnTriNodes];
    TrnCell bintreeSquare[kTrnTriNodes];
    uint8_t bintreeExtent[kTrnTriNodes];
    uint8_t bintreeShape[kTrnTriNodes];
};

// The tables (built on first use when a start-up initialiser has not yet
// run them).
const TrnTable &TrnTables();

// The level (0..10) of triangle t and of quad-tree node n (0..5).
uint32_t TrnTriLevel(uint32_t t);
uint32_t TrnNodeLevel(uint32_t n);
