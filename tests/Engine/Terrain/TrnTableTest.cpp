/*
 * Checks the terrain lookup tables byte for byte against records written by a python model, and
 * then against literal values. RunTerrainModel runs the script and returns named byte arrays, and
 * ExpectTableEquals compares one array with the table of that name. The walks over the finest
 * leaves tie the tables to the chunk box: the box supplies node numbers in curve order and
 * nodeOrigin turns them into cells. The tests with literal values do not need python, so they
 * still report when the model cannot run.
 */
#include <cstring>

#include "Engine/Terrain/TrnChunk.h"
#include "Engine/Terrain/TrnTable.h"
#include "TrnTestSupport.h"

namespace {

// T is deduced as the array type, because a reference parameter keeps an array from decaying to a
// pointer; sizeof table is therefore the whole table in bytes. The ASSERTs return from this helper
// only, so the caller goes on to the next table after a mismatch.
template <typename T>
void ExpectTableEquals(const TrnRecords &model, const char *name, const T &table) {
    const auto it = model.find(name);
    ASSERT_NE(it, model.end()) << name;
    ASSERT_EQ(it->second.size(), sizeof table) << name;
    EXPECT_EQ(std::memcmp(it->second.data(), &table, sizeof table), 0) << name << " differs from the model";
}

}  // namespace

TEST(TrnTable, EveryTableEqualsTheModelBuiltFromTheDescription) {
    const TrnRecords model = RunTerrainModel("terrain_tables_model.py", "");
    ASSERT_FALSE(model.empty());
    const TrnTable &t = TrnTables();
    ExpectTableEquals(model, "nodeSize", t.nodeSize);
    ExpectTableEquals(model, "nodeOrigin", t.nodeOrigin);
    ExpectTableEquals(model, "nodeEdges", t.nodeEdges);
    ExpectTableEquals(model, "onBoundary", t.onBoundary);
    ExpectTableEquals(model, "mirror", t.mirror);
    ExpectTableEquals(model, "bintreeOffset", t.bintreeOffset);
    ExpectTableEquals(model, "edgeTriangles", t.edgeTriangles);
    ExpectTableEquals(model, "startChild", t.startChild);
    ExpectTableEquals(model, "nextChild", t.nextChild);
    ExpectTableEquals(model, "bintreeCorners", t.bintreeCorners);
    ExpectTableEquals(model, "vertexCoords", t.vertexCoords);
    ExpectTableEquals(model, "vertexIndex", t.vertexIndex);
    ExpectTableEquals(model, "bintreePartner", t.bintreePartner);
    ExpectTableEquals(model, "bintreeOnEdge", t.bintreeOnEdge);
    ExpectTableEquals(model, "bintreeSquare", t.bintreeSquare);
    ExpectTableEquals(model, "bintreeExtent", t.bintreeExtent);
    ExpectTableEquals(model, "bintreeShape", t.bintreeShape);

    // The finest selection lists its one-cell leaves along the model's curve.
    TrnChainPool pool;
    TrnChunkBox box;
    TrnChunkBoxInit(&box, &pool);
    TrnChunkBoxSetFull(&box);
    TrnChunkBoxBuildLeafList(&box);
    // Two bytes per leaf, x then y: 32 * 32 = 1024 leaves make 2048 bytes, and leaf 3 is read from
    // bytes 6 and 7.
    const std::vector<uint8_t> &cells = model.at("curveCells");
    ASSERT_EQ(box.leafCount, 1024u);
    ASSERT_EQ(cells.size(), 2048u);
    for (uint32_t i = 0; i < 1024; ++i) {
        const TrnCell c = t.nodeOrigin[TrnChunkBoxLeaf(&box, i)];
        ASSERT_EQ(c.x, cells[2 * i]) << "leaf " << i;
        ASSERT_EQ(c.y, cells[2 * i + 1]) << "leaf " << i;
    }
    TrnChunkBoxDestroy(&box);
}

TEST(TrnTable, DescribedCasesHold) {
    // Nodes are numbered level by level, with the children of n at 4n + 1 to 4n + 4. Depth 4
    // therefore starts at 1 + 4 + 16 + 64 = 85 and ends at 340, the 2-cell squares at (0, 0) and
    // (30, 30). Triangle levels start with two and double: level L begins at 2^(L + 1) - 2, so
    // 4093 is the last of level 10.
    const TrnTable &t = TrnTables();
    struct Case {
        const char *what;
        uint32_t got, want;
    } cases[] = {
        {"vertex of (0,0)", t.vertexIndex[0], 1},
        {"vertex of (0,32)", t.vertexIndex[32 * 33], 0},
        {"vertex of (16,16)", t.vertexIndex[16 + 33 * 16], 4},
        {"origin x of 85", t.nodeOrigin[85].x, 0},
        {"origin y of 85", t.nodeOrigin[85].y, 0},
        {"origin x of 340", t.nodeOrigin[340].x, 30},
        {"origin y of 340", t.nodeOrigin[340].y, 30},
        {"size of 340", t.nodeSize[340], 2},
        {"bintree offset of 5", t.bintreeOffset[5], 0},
        {"bintree offset of 8", t.bintreeOffset[8], 768},
        {"bintree offset of 4", t.bintreeOffset[4], 3072},
        {"partner of 0", t.bintreePartner[0], 1},
        {"partner of 2", t.bintreePartner[2], 4},
        {"partner of 3", t.bintreePartner[3], 5},
        {"partner of 6", t.bintreePartner[6], 13},
        {"partner of 14", t.bintreePartner[14], 25},
        {"partner of 15", t.bintreePartner[15], 16},
        {"14 on the edge", t.bintreeOnEdge[14], 1},
        {"15 inside", t.bintreeOnEdge[15], 0},
        {"mirror west of 1", t.mirror[kTrnWest][1], 2},
        {"mirror east of 1", t.mirror[kTrnEast][1], 2},
        {"mirror north of 1", t.mirror[kTrnNorth][1], 3},
        {"mirror south of 3", t.mirror[kTrnSouth][3], 1},
        {"node 0 its own mirror", t.mirror[kTrnSouth][0], 0},
        {"node 0 edges", t.nodeEdges[0], 15},
        {"node 0 first child", t.startChild[0], 0},
        {"node 1 first child", t.startChild[1], 2},
        {"extent of level 1", t.bintreeExtent[2], 32},
        {"extent of level 10", t.bintreeExtent[4093], 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    const uint16_t edgeTriangles[][2] = {{0, 1}, {7, 8}, {9, 10}, {6, 13}, {12, 11},
                                         {37, 38}, {39, 40}, {36, 35}, {34, 41}};
    for (uint32_t n = 0; n < 9; ++n) {
        EXPECT_EQ(t.edgeTriangles[n][0], edgeTriangles[n][0]) << "node " << n;
        EXPECT_EQ(t.edgeTriangles[n][1], edgeTriangles[n][1]) << "node " << n;
    }
    // Node 0 visits 1, 2, 4, 3; node 1 visits 7, 5, 6, 8.
    EXPECT_EQ(t.nextChild[1], 2);
    // The links form a ring: the last child points back at the first, so 3 leads to 1 here and 8
    // to 7 below. startChild picks the entry: for node 1 it is 2, giving 4 * 1 + 1 + 2 = 7.
    EXPECT_EQ(t.nextChild[2], 4);
    EXPECT_EQ(t.nextChild[4], 3);
    EXPECT_EQ(t.nextChild[3], 1);
    EXPECT_EQ(t.nextChild[7], 5);
    EXPECT_EQ(t.nextChild[5], 6);
    EXPECT_EQ(t.nextChild[6], 8);
    EXPECT_EQ(t.nextChild[8], 7);

    // Every vertex number once; a side-2 square keeps the first 14 triangles,
    // whose corners all lie within it when scaled by 2 / 32.
    std::vector<int> seen(kTrnVertices);
    for (uint32_t v : t.vertexIndex)
        ++seen[v];
    // Counting the entries equal to 1 shows both that no number is missing and that none repeats.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), int(kTrnVertices));
    for (uint32_t tri = 0; tri < 14; ++tri)
        for (uint32_t k = 0; k < 3; ++k) {
            const TrnCell c = t.vertexCoords[t.bintreeCorners[tri][k]];
            EXPECT_EQ(c.x % 16, 0) << tri;  // on the side-2 square's own grid
            EXPECT_EQ(c.y % 16, 0) << tri;
        }
    // Triangle 14 opens level 3, after the 2 + 4 + 8 triangles of levels 0 to 2, and already has a
    // corner off that grid, so 14 is the exact limit.
    EXPECT_NE(t.vertexCoords[t.bintreeCorners[14][0]].x % 16, 0);
}

TEST(TrnTable, FinestSelectionStartsAndEndsWhereTheCurveDoes) {
    const TrnTable &t = TrnTables();
    TrnChainPool pool;
    TrnChunkBox box;
    TrnChunkBoxInit(&box, &pool);
    TrnChunkBoxSetFull(&box);
    TrnChunkBoxBuildLeafList(&box);
    const TrnCell first[] = {{0, 15}, {1, 15}, {1, 14}, {0, 14}, {0, 13}};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.nodeOrigin[TrnChunkBoxLeaf(&box, i)].x, first[i].x) << i;
        EXPECT_EQ(t.nodeOrigin[TrnChunkBoxLeaf(&box, i)].y, first[i].y) << i;
    }
    // The last leaf, (0, 16), touches the first, (0, 15), so the curve closes into a loop.
    EXPECT_EQ(t.nodeOrigin[TrnChunkBoxLeaf(&box, 1023)].x, 0);
    EXPECT_EQ(t.nodeOrigin[TrnChunkBoxLeaf(&box, 1023)].y, 16);
    for (uint32_t i = 1; i < 1024; ++i) {
        // A distance of 1 means the two cells share a side; a diagonal step would give 2.
        const TrnCell a = t.nodeOrigin[TrnChunkBoxLeaf(&box, i - 1)], b = t.nodeOrigin[TrnChunkBoxLeaf(&box, i)];
        EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1) << "leaves " << i - 1 << " and " << i;
    }
    TrnChunkBoxDestroy(&box);
}
