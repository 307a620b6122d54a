// The explored areas against an independent model
// (gm_map_explored_model.py) over random grids, some of width 0 and some
// with fewer words than cells: every tile mesh vertex and index, and the
// DXT3 alpha blocks of a cell rectangle; the masks' corners by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Map/GmMapApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gm_map_explored_test {

// Each byte becomes two lower-case digits with no separator, so 0x0A gives "0a"; b holds the two
// digits and the terminating null.
std::string Hex(const std::vector<uint8_t> &bytes) {
    std::string s;
    char b[3];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

// Replays the model's output line by line. A "grid" line sets the input, a "tile" line builds a
// mesh, and the "v" and "i" lines that follow are checked against the mesh last built, so the
// order of the lines matters.
TEST(GmMapExplored, MeshesAndAlphaBlocksAreTheModels) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Map/gm_map_explored_model.py") + " 24");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    CBitArray bits{};
    GmMapExploredGrid grid{&bits, 0, 0};
    std::vector<GmMapTileVertex> vertices(kGmMapTileVertices);
    std::vector<uint16_t> indices(kGmMapTileIndices);
    uint32_t v = 0, grids = 0, partlyExplored = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string tag;
        l >> tag;
        if (tag == "grid") {
            // grid keeps its pointer to bits throughout, so the words of the grid before must go
            // first.
            ArrayTruncate(&bits, 0);
            l >> grid.width >> grid.height;
            for (uint32_t w; l >> w;)
                ArrayPush(&bits, w);
            ++grids;
        } else if (tag == "tile") {
            uint32_t c = 0, r = 0;
            l >> c >> r;
            GmMapBuildExploredMesh(grid, c, r, vertices.data(), indices.data());
            v = 0;
        } else if (tag == "v") {
            ASSERT_LT(v, kGmMapTileVertices);
            const GmMapTileVertex &t = vertices[v++];
            char got[96];
            // Formatted to the model's own line layout and compared as text, so these precisions
            // must stay in step with the script's.
            std::snprintf(got, sizeof got, "v %.1f %.1f %.5f %.5f %.2f", t.x, t.y, t.u, t.v, t.a);
            ASSERT_EQ(line, got) << "vertex " << v - 1 << " of grid " << grids;
            ASSERT_EQ(t.a, t.b);
            ASSERT_EQ(t.z, 0.0f);
            partlyExplored += t.a > 0.0f && t.a < 1.0f;
        } else if (tag == "i") {
            // The indices come after the vertices; a tile with vertex lines missing fails here.
            EXPECT_EQ(v, kGmMapTileVertices);
            for (uint32_t k = 0, want; l >> want; ++k) {
                ASSERT_LT(k, kGmMapTileIndices);
                ASSERT_EQ(indices[k], want) << "index " << k;
            }
        } else if (tag == "blocks") {
            uint32_t cx, cy, bw, bh;
            std::string hex;
            l >> cx >> cy >> bw >> bh >> hex;
            // 16 bytes a block, filled with 0xAA so that a byte left unwritten does not pass for a
            // zero.
            std::vector<uint8_t> out(size_t(16) * bw * bh, 0xAA);
            GmMapExploredAlphaBlocks(grid, cx, cy, bw, bh, out.data());
            EXPECT_EQ(Hex(out), hex) << line.substr(0, 40);
        }
    }
    EXPECT_EQ(grids, 24u);
    EXPECT_GT(partlyExplored, 0u) << "the grids reach the corners' blends";
    ArrayDestroy(&bits);
}

TEST(GmMapExplored, MasksAndCornersOfAHandGrid) {
    // 4 x 3, explored: (1, 0), (1, 1), (2, 1).
    CBitArray bits{};
    // A cell's bit is y * width + x: (2, 1) is 1 * 4 + 2 = 6.
    ArrayPush(&bits, (1u << 1) | (1u << 5) | (1u << 6));
    const GmMapExploredGrid g{&bits, 4, 3};
    // The mask covers the 3 x 3 cells around the one asked for, row by row, the cell itself at bit
    // 4: (1, 0) is above it at bit 1, (2, 1) to its right at bit 5.
    EXPECT_EQ(MapExploredMask(g, 1, 1), (1u << 1) | (1u << 4) | (1u << 5));
    EXPECT_EQ(MapExploredMask(g, 0, 0), (1u << 5) | (1u << 8)) << "outside the grid counts as unexplored";
    EXPECT_EQ(MapExploredMask(g, 3, 2), 1u) << "(2, 1) up and left of it";
    float c[4];
    // A corner is the explored share of the four cells that meet there: c[1] takes bits 1, 2, 4
    // and 5, of which three are set, hence 0.75.
    GmMapExploredCorners(MapExploredMask(g, 1, 1), c);
    EXPECT_EQ(c[0], 0.5f);
    EXPECT_EQ(c[1], 0.75f);
    EXPECT_EQ(c[2], 0.25f);
    EXPECT_EQ(c[3], 0.5f);
    const CBitArray none{};
    EXPECT_EQ(MapExploredMask(GmMapExploredGrid{&none, 4, 3}, 1, 1), 0u) << "no words: every mask 0";
    ArrayDestroy(&bits);
}

}  // namespace gm_map_explored_test
