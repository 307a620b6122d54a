#include "Engine/Terrain/TrnTable.h"

TEST(TrnTable, VertexNumbersCoverTheGrid) {
    const TrnTable &t = TrnTables();
    EXPECT_EQ(t.vertexIndex[0], 1);
    EXPECT_EQ(t.vertexIndex[32 * 33], 0);
    EXPECT_EQ(t.vertexIndex[16 + 33 * 16], 4);
}
