// Terrain texture blending and lighting of one chunk against the python
// models: corner order codes, layer codes, the colour composite, the light
// values and the light texture; the stages' costs; the atlas.
#include <cstdlib>
#include <cstring>

#include "Engine/Gr/GrApi.h"
#include "Engine/Terrain/TrnInt.h"
#include "TrnTestSupport.h"

namespace {

// A chunk away from the origin, so that a missing 32 * kCx or 32 * kCy offset changes the result.
// Chunk (1, 1) covers cells 32 to 63 in both directions.
constexpr uint32_t kCx = 1, kCy = 1;

// A flat 64 x 64 terrain (2 x 2 chunks) whose chunk (1, 1) carries the
// model's texture indices, priorities and variants, with the model's
// textures in the texture list.
struct BlendTerrain {
    CTerrain *t = nullptr;
    std::vector<TrnTexture *> textures;
    // Lent to the terrain only when it has no work buffer of its own; savedWork keeps the
    // terrain's pointer, null in that case, for the destructor to put back.
    std::vector<uint8_t> work = std::vector<uint8_t>(kTrnTexWorkBytes);
    uint8_t *savedWork = nullptr;

    // Each record is optional. An empty model gives a flat terrain with one solid texture, the
    // starting point for the tests that set their own maps.
    explicit BlendTerrain(const TrnRecords &m) {
        const float rect[4] = {0, 0, 64 * 96, 64 * 96};
        t = TrnTerrainCreate(rect, 0);
        const uint32_t count = m.count("count") ? RecordAs<uint32_t>(m, "count").at(0) : 1;
        if (m.count("priorities")) {
            const std::vector<uint8_t> priorities = RecordAs<uint8_t>(m, "priorities");
            TrnMapSetPriorities(&t->maps, uint32_t(priorities.size()), priorities.data());
        }
        if (m.count("indices")) {
            const std::vector<uint8_t> indices = RecordAs<uint8_t>(m, "indices");
            // 33 corners bound 32 cells, so the last row and column reach index 64, the far edge
            // of the terrain.
            for (uint32_t r = 0; r < 33; ++r)
                for (uint32_t c = 0; c < 33; ++c)
                    *TrnTiledMapAt(&t->maps.textureIndex, 32 * kCx + c, 32 * kCy + r) = indices[r * 33 + c];
        }
        if (m.count("variants")) {
            const std::vector<uint8_t> variants = RecordAs<uint8_t>(m, "variants");
            for (uint32_t r = 0; r < 32; ++r)
                for (uint32_t c = 0; c < 32; ++c) {
                    const uint32_t x = 32 * kCx + c, y = 32 * kCy + r;
                    // Two bits a cell, four cells a byte, lowest bits first. Cell (33, 32) goes to
                    // byte (32 * 64 + 33) / 4 = 520, shifted by 2. The OR gives the right value
                    // only while those bits are still 0, so a cell can be written just once.
                    t->maps.variants.bits.data[(y * 64 + x) / 4] |= uint8_t(variants[r * 32 + c] << (2 * (x % 4)));
                }
        }
        const std::vector<uint8_t> cells = m.count("cells") ? RecordAs<uint8_t>(m, "cells") : std::vector<uint8_t>();
        ArrayTruncate(&t->tex.textures, 0);
        for (uint32_t i = 0; i < count; ++i) {
            TrnTexture *texture = TrnTextureCreateSolid();
            // One texture's four levels take 16 * (1024 + 256 + 64 + 16) = 21760 bytes: 16-byte
            // blocks, 32 x 32 of them at level 0 and half the side at each further level.
            size_t at = i * 21760;
            for (uint32_t level = 0; level < 4 && !cells.empty(); ++level) {
                const size_t bytes = size_t(16) * (32 >> level) * (32 >> level);
                std::memcpy(texture->cellImage[level], cells.data() + at, bytes);
                at += bytes;
            }
            textures.push_back(texture);
            ArrayPush(&t->tex.textures, texture);
        }
        savedWork = t->tex.workBuffer;
        if (!savedWork)
            t->tex.workBuffer = work.data();
    }
    // The order keeps ownership apart. The texture list is emptied and the saved work buffer
    // pointer put back before TrnTerrainDestroy runs, so the terrain meets neither the test's
    // textures nor the vector's memory. The textures are destroyed last, through this struct's own
    // list.
    ~BlendTerrain() {
        for (ImgImage *image : {&t->tex.lightImage, &t->tex.colorImage}) {
            if (*image)
                GrImageDestroy(*image);
            *image = nullptr;
        }
        TrnTexAtlasDestroy(&t->tex.atlas);
        ArrayTruncate(&t->tex.textures, 0);
        t->tex.workBuffer = savedWork;
        TrnTerrainDestroy(t);
        for (TrnTexture *texture : textures)
            TrnTextureDestroy(texture);
    }
    // Returns the chunk under test, creating it on first use. textureLevel sets the detail at
    // which the light and composite steps work; flags are added to those already set.
    TrnChunk *Chunk(int32_t textureLevel, uint32_t flags = 0) {
        TrnChunk *chunk = TrnChunkTableGetOrCreate(&t->chunks, kCx, kCy);
        chunk->textureLevel = textureLevel;
        chunk->flags |= flags;
        return chunk;
    }
};

// The script runs once per process, at the first call, and the tests that use it share the
// records.
const TrnRecords &BlendModel() {
    static const TrnRecords records = RunTerrainModel("terrain_blend_model.py", "7");
    return records;
}

// Joins the compressed levels from the full size down, the layout the model's image records use.
// Side 32 has the six levels 32, 16, 8, 4, 2 and 1.
std::vector<uint8_t> ImageBytes(ImgImage image, ImgFormat format, uint32_t side) {
    std::vector<uint8_t> out;
    const uint32_t levels = GrImageLevelCount({side, side});
    for (uint32_t level = 0; level < levels; ++level) {
        const uint64_t size = ImgCalcLevelSize(format, {side, side}, level);
        out.insert(out.end(), image[level], image[level] + size);
    }
    return out;
}

}  // namespace

TEST(TrnTexBlend, CornerOrdersAndLayerCodesFollowTheModel) {
    const TrnRecords &m = BlendModel();
    BlendTerrain b(m);
    TrnTexCornerOrders(&b.t->tex, b.t, kCx, kCy);
    EXPECT_EQ(std::vector<uint8_t>(b.t->tex.orders.codes, b.t->tex.orders.codes + 1024), RecordAs<uint8_t>(m, "orders"));
    // The layer codes, with the generator reseeded for the chunk and drawn
    // once per cell in row-major order.
    TrnTexReseed(&b.t->tex, kCx, kCy);
    std::vector<uint32_t> codes;
    for (uint32_t r = 0; r < 32; ++r)
        for (uint32_t c = 0; c < 32; ++c) {
            // The cell's four corner textures, its order code and its variant together give three
            // layer codes, so codes ends with 3 * 1024 = 3072 entries.
            uint32_t textures[4], layer[3];
            TrnTexCornerTextures(b.t, 32 * kCx + c, 32 * kCy + r, textures);
            const uint32_t variant = TrnTexCellVariant(&b.t->tex, b.t, 32 * kCx + c, 32 * kCy + r);
            TrnTexLayerCodes(b.t, textures, b.t->tex.orders.codes[r * 32 + c], variant, layer);
            codes.insert(codes.end(), layer, layer + 3);
        }
    EXPECT_EQ(codes, RecordAs<uint32_t>(m, "layers"));
}

TEST(TrnTexBlend, OrderCodesOfThePartsCases) {
    const uint32_t a[4] = {1, 1, 0, 0}, b[4] = {0, 1, 1, 0}, same[4] = {2, 2, 2, 2};
    // Each two-bit field names a corner, the lowest priority in the lowest bits. For a that reads
    // 2, 3, 0, 1, or 2 + 12 + 0 + 64 = 78. Equal priorities need not stay in corner order: b gives
    // 0, 3, 2, 1, with corner 2 before corner 1.
    EXPECT_EQ(TrnTexOrderCode(a), 2u | 3u << 2 | 0u << 4 | 1u << 6);
    EXPECT_EQ(TrnTexOrderCode(b), 0u | 3u << 2 | 2u << 4 | 1u << 6);
    EXPECT_EQ(TrnTexOrderCode(same), 0u | 1u << 2 | 2u << 4 | 3u << 6);
}

// The task starts at step 3, which composes; step 4 finishes the mips and leads to step 5. Each
// call has a fixed cost: with a smaller budget it returns 0 and the task waits, otherwise it
// returns 1 and takes the cost off the budget.
TEST(TrnTexBlend, TheCompositeOfEachTextureLevelFollowsTheModelWithinItsBudget) {
    const TrnRecords &m = BlendModel();
    for (int32_t lod = 0; lod < 4; ++lod) {
        BlendTerrain b(m);
        b.Chunk(lod);
        TrnTexTask task{kCx, kCy, 3, 0};
        TrnBudget budget = 999;
        EXPECT_EQ(TrnTexCompositeStep(b.t, &task, &budget), 0);
        EXPECT_EQ(budget, 999);
        EXPECT_EQ(b.t->tex.colorImage, nullptr) << "nothing happens below the cost";
        uint32_t calls = 0;
        while (task.step == 3 && calls < 100) {
            budget = 1000;
            ASSERT_EQ(TrnTexCompositeStep(b.t, &task, &budget), 1);
            EXPECT_EQ(budget, 0) << "every call costs 1000";
            ++calls;
        }
        // Detail 0 a cell row a call, 1 four rows, 2 sixteen, 3 all.
        const uint32_t perLevel[4] = {32, 8, 2, 1};
        // A level also composes every coarser detail down to 3: level 0 takes 32 + 8 + 2 + 1 = 43
        // calls, level 2 takes 2 + 1 = 3.
        uint32_t expected = 0;
        for (int32_t d = lod; d < 4; ++d)
            expected += perLevel[d];
        EXPECT_EQ(calls, expected) << "level " << lod;
        ASSERT_EQ(task.step, 4u);
        budget = 264;
        EXPECT_EQ(TrnTexCompositeMips(b.t, &task, &budget), 0);
        budget = 265;
        EXPECT_EQ(TrnTexCompositeMips(b.t, &task, &budget), 1);
        EXPECT_EQ(budget, 0);
        EXPECT_EQ(task.step, 5u);
        const std::vector<uint8_t> got = ImageBytes(b.t->tex.colorImage, kImgFmtDxt1, 1024u >> lod);
        const std::vector<uint8_t> want = RecordAs<uint8_t>(m, "composite" + std::to_string(lod));
        ASSERT_EQ(got.size(), want.size());
        // DXT1 blocks are 8 bytes; counting the differing ones gives one message per level instead
        // of thousands.
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); i += 8)
            wrong += std::memcmp(got.data() + i, want.data() + i, 8) != 0;
        EXPECT_EQ(wrong, 0u) << "blocks unlike the model at texture level " << lod;
    }
}

TEST(TrnTexBlend, EncodingKeepsTheShadesOfASmallKeyRange) {
    // Keys 0 and 1 apart: the block keeps both colours.
    uint8_t texels[16][3] = {};
    // Rows 2 and 3 of the block get blue 1. As a 5-6-5 colour that is the value 1, and its key is
    // 1 against 0 for the first two rows.
    for (uint32_t i = 8; i < 16; ++i)
        texels[i][2] = 1;
    uint8_t block[8];
    TrnDxtEncode(texels, block);
    EXPECT_EQ(block[0] | block[1] << 8, 1);
    EXPECT_EQ(block[2] | block[3] << 8, 0);
    // Rows 0, 1 the smallest key (colour1, index 1), rows 2, 3 the largest.
    const uint8_t rows[4] = {0x55, 0x55, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(block + 4, block + 8), std::vector<uint8_t>(rows, rows + 4));
}

TEST(TrnTexBlend, OutOfRangeTextureIndicesStandForTextureZero) {
    TrnRecords m;
    BlendTerrain b(m);  // one texture
    *TrnTiledMapAt(&b.t->maps.textureIndex, 33, 32) = 200;
    uint32_t textures[4];
    TrnTexCornerTextures(b.t, 32, 32, textures);
    // Corner 1 of cell (32, 32) is vertex (33, 32), which holds 200 while the list has a single
    // texture.
    EXPECT_EQ(textures[1], 0u);
}

TEST(TrnTexBlend, TheAtlasOfOneTextureIsTwoSlotsTheFirstBlank) {
    TrnRecords m;
    BlendTerrain b(m);
    TrnTexAtlas atlas;
    // One texture and the blank make 2 slots of 256 texels, an atlas of 512 x 256; hence 1 / 512
    // for a texel across and 0.25 for the middle of the blank first slot.
    TrnTexAtlasReset(&atlas, 1);
    EXPECT_EQ(atlas.columns, 2u);
    EXPECT_EQ(atlas.rows, 1u);
    EXPECT_FLOAT_EQ(atlas.slotU, 0.5f);
    EXPECT_FLOAT_EQ(atlas.texelU, 1.0f / 512);
    EXPECT_FLOAT_EQ(atlas.blankCenterU, 0.25f);
    EXPECT_FLOAT_EQ(atlas.blankCenterV, 0.5f);
    // A quadrant is half a slot, 128 texels. Each side is inset by 8.5 texels, which leaves a
    // window of 128 - 17 = 111 texels, or 0.25 - 17 / 512 of the width.
    EXPECT_FLOAT_EQ(atlas.windowU, 0.25f - 17.0f / 512);
    EXPECT_FLOAT_EQ(atlas.quadrantOffset[3].x, 0.25f + 8.5f / 512);
    EXPECT_FLOAT_EQ(atlas.quadrantOffset[3].y, 0.5f + 8.5f / 256);
    TrnTexture *texture = TrnTextureCreateSolid();
    TrnTexAtlasAdd(&atlas, texture);
    EXPECT_FLOAT_EQ(texture->atlasU, 0.5f);
    EXPECT_FLOAT_EQ(texture->atlasV, 0.0f);
    EXPECT_EQ(texture->fullImage, nullptr);
    // The blank slot counts too: 63 + 1 = 64 slots make 8 x 8. With 4 + 1 = 5 the grid becomes 4 x
    // 2, leaving three slots unused.
    TrnTexAtlasReset(&atlas, 63);
    EXPECT_EQ(atlas.columns, 8u);
    EXPECT_EQ(atlas.rows, 8u);
    TrnTexAtlasReset(&atlas, 4);
    EXPECT_EQ(atlas.columns, 4u);
    EXPECT_EQ(atlas.rows, 2u);
    TrnTexAtlasDestroy(&atlas);
    TrnTextureDestroy(texture);
}

TEST(TrnTexBlend, AHigherTextureOnTheDiagonalGivesTheTurnedQuadrantThenTheQuadrant) {
    TrnRecords m;
    BlendTerrain b(m);
    const uint8_t priorities[2] = {0, 1};
    TrnMapSetPriorities(&b.t->maps, 2, priorities);
    TrnTexture *second = TrnTextureCreateSolid();
    ArrayPush(&b.t->tex.textures, second);
    // Listed here as well as in the terrain, because the destructor of BlendTerrain destroys the
    // textures in its own vector.
    b.textures.push_back(second);
    TrnTexAtlasReset(&b.t->tex.atlas, 2);
    for (TrnTexture *texture : b.textures) {
        if (!texture->fullImage)
            texture->fullImage = GrImageCreate(kImgFmtDxt3, {256, 256}, 9, nullptr);
        TrnTexAtlasAdd(&b.t->tex.atlas, texture);
    }
    const uint32_t textures[4] = {0, 1, 1, 0};
    const uint32_t p[4] = {0, 1, 1, 0};
    const uint32_t order = TrnTexOrderCode(p);
    uint32_t codes[3];
    EXPECT_EQ(TrnTexLayerCodes(b.t, textures, order, 2, codes), 3u);
    // A code holds the texture in the low bits, the quadrant from bit 16 and the turned flag in
    // bit 31. The base layer takes the variant, 2, as its quadrant; 0x80010000 is quadrant 1
    // turned.
    EXPECT_EQ(codes[0], 0u | 2u << 16);
    EXPECT_EQ(codes[1], 1u | 0x80010000u);
    EXPECT_EQ(codes[2], 1u | 1u << 16);
    // One row per corner, with u and v of the base layer in columns 0 and 1, of layer 1 in 2 and
    // 3, and of layer 2 in 4 and 5. Unturned, corner 1 adds windowU, corner 2 adds windowV and
    // corner 3 adds both.
    float out[4][6];
    TrnTexAtlasLayers(&b.t->tex, b.t, textures, order, 2, out);
    const TrnTexAtlas &a = b.t->tex.atlas;
    // Layer 1 is quadrant 1 of texture 1 turned: corner 0 takes corner 3's
    // coordinates.
    const float u1 = second->atlasU + a.quadrantOffset[1].x, v1 = second->atlasV + a.quadrantOffset[1].y;
    EXPECT_FLOAT_EQ(out[0][2], u1 + a.windowU);
    EXPECT_FLOAT_EQ(out[0][3], v1 + a.windowV);
    EXPECT_FLOAT_EQ(out[3][2], u1);
    EXPECT_FLOAT_EQ(out[3][3], v1);
    EXPECT_FLOAT_EQ(out[1][4], u1 + a.windowU);
    EXPECT_FLOAT_EQ(out[1][5], v1);
    // The base layer: quadrant 2 of texture 0, not turned.
    const TrnTexture *base = b.textures[0];
    EXPECT_FLOAT_EQ(out[0][0], base->atlasU + a.quadrantOffset[2].x);
    EXPECT_FLOAT_EQ(out[2][1], base->atlasV + a.quadrantOffset[2].y + a.windowV);
    // A cell of one texture: the two upper layers sit on the blank slot.
    const uint32_t one[4] = {0, 0, 0, 0};
    TrnTexAtlasLayers(&b.t->tex, b.t, one, TrnTexOrderCode(p), 0, out);
    EXPECT_FLOAT_EQ(out[0][4], a.blankCenterU);
    EXPECT_FLOAT_EQ(out[3][5], a.blankCenterV + a.texelV);
}

// ---------------------------------------------------------------------------
// Lighting.
// ---------------------------------------------------------------------------
TEST(TrnTexLight, LightValuesAndTheLightTextureFollowTheModel) {
    const TrnRecords m = RunTerrainModel("terrain_light_model.py", "11");
    const std::vector<uint8_t> intensity = RecordAs<uint8_t>(m, "intensity");
    const std::vector<uint8_t> shadow = RecordAs<uint8_t>(m, "shadow");
    const std::vector<uint8_t> cells = RecordAs<uint8_t>(m, "cells");
    const uint32_t color = RecordAs<uint32_t>(m, "color").at(0);
    const uint32_t fillCost[4] = {1000, 1000, 210, 125}, fillSteps[4] = {2, 1, 1, 1};
    const uint32_t compressCost[4] = {1000, 601, 151, 38};
    for (int32_t level = 0; level < 4; ++level) {
        TrnRecords none;
        BlendTerrain b(none);
        for (uint32_t r = 0; r < 33; ++r)
            for (uint32_t c = 0; c < 33; ++c)
                *TrnTiledMapAt(&b.t->maps.intensity, 32 * kCx + c, 32 * kCy + r) = intensity[r * 33 + c];
        std::memcpy(b.t->tex.shadowBuffer, shadow.data(), kTrnShadowBytes);
        // Entry 1 + 1 * 2 = 3, the terrain being two chunks wide. The 128 bytes hold one bit for
        // each of the 32 * 32 cells.
        std::memcpy(b.t->maps.shadows.entries[kCx + kCy * 2].block, cells.data(), 128);
        b.t->tex.shadowColor = color;
        b.Chunk(level, level == 3 ? kTrnChunkNear : 0);
        TrnTexTask task{kCx, kCy, 2, 0};
        for (uint32_t step = 0; step < fillSteps[level]; ++step) {
            TrnBudget budget = fillCost[level] - 1;
            EXPECT_EQ(TrnTexLightStep(b.t, &task, &budget), 0);
            budget = fillCost[level];
            EXPECT_EQ(TrnTexLightStep(b.t, &task, &budget), 1);
            EXPECT_EQ(budget, 0) << "fill step " << step << " at level " << level;
        }
        // This value marks the fill as complete: the next paid call compresses the values instead
        // of filling more.
        EXPECT_EQ(task.stepProgress, 0x10000u);
        const uint32_t side = 256u >> level;
        EXPECT_EQ(std::vector<uint8_t>(b.t->tex.workBuffer, b.t->tex.workBuffer + side * side),
                  RecordAs<uint8_t>(m, "values" + std::to_string(level)))
            << "level " << level;
        TrnBudget budget = compressCost[level] - 1;
        EXPECT_EQ(TrnTexLightStep(b.t, &task, &budget), 0);
        EXPECT_EQ(b.t->tex.lightImage, nullptr);
        budget = compressCost[level];
        EXPECT_EQ(TrnTexLightStep(b.t, &task, &budget), 1);
        EXPECT_EQ(budget, 0);
        // Level 3 alone has kTrnChunkNear here, and its task goes from step 2 straight to 5, past
        // the composite steps 3 and 4.
        EXPECT_EQ(task.step, level == 3 ? 5u : 3u) << "atlas chunks skip the composite";
        EXPECT_EQ(task.stepProgress, 0u);
        ASSERT_TRUE(b.t->tex.lightImage);
        EXPECT_EQ(ImageBytes(b.t->tex.lightImage, kImgFmtDxt5, side), RecordAs<uint8_t>(m, "image" + std::to_string(level)))
            << "level " << level;
    }
}

TEST(TrnTexLight, ACellInFullShadowIsDarkestAndTheLightTextureIsTheChunks) {
    TrnRecords none;
    BlendTerrain b(none);
    TrnTiledMapFill(&b.t->maps.intensity, uint8_t{251});
    b.t->maps.shadows.entries[kCx + kCy * 2].block[0] = 0x80;  // cell (0, 0)
    TrnChunk *chunk = b.Chunk(3);
    TrnTexTask task{kCx, kCy, 2, 0};
    // One budget covers both calls: at level 3 the fill costs 125 and the compression 38, together
    // 163 of the 1000.
    TrnBudget budget = 1000;
    ASSERT_EQ(TrnTexLightStep(b.t, &task, &budget), 1);
    ASSERT_EQ(TrnTexLightStep(b.t, &task, &budget), 1);
    // At level 3 a texel covers one cell, and a DXT5 block starts with its two alpha end values.
    // Block 0 holds the shaded cell and 15 lit ones, so they are 255 and 4; the next block, 16
    // bytes on, has only lit texels.
    const uint8_t *shaded = b.t->tex.lightImage[0];
    EXPECT_EQ(shaded[0], 255) << "alpha 255: the full shadow colour";
    EXPECT_EQ(shaded[1], 4) << "its block's lit texels: 255 - 251";
    const uint8_t *lit = b.t->tex.lightImage[0] + 16;
    EXPECT_EQ(lit[0], 4);
    EXPECT_EQ(lit[1], 4);

    // Preset to a value that the call must overwrite. The chunk exists but lacks kTrnChunkBuilt,
    // so the answer is null and level 0.
    uint32_t level = 7;
    EXPECT_EQ(TrnTexGetLightTexture(b.t, 40, 40, &level), nullptr);
    EXPECT_EQ(level, 0u) << "no built chunk";
    HGrTexture texture = GrTextureCreate(b.t->tex.lightImage, kImgFmtDxt5, {32, 32}, 6, GR_TEX_TAKE_IMAGE);
    // GR_TEX_TAKE_IMAGE hands the image to the texture, so the pointer is cleared to keep the
    // destructor of BlendTerrain from destroying it again.
    b.t->tex.lightImage = nullptr;
    TrnChunkSetLightTexture(chunk, texture);
    chunk->flags |= kTrnChunkBuilt;
    HGrTexture got = TrnTexGetLightTexture(b.t, 63, 63, &level);
    EXPECT_NE(got, nullptr);
    EXPECT_EQ(level, 3u);
    if (got)
        HandleClose(HandleOf(got));
    HandleClose(HandleOf(texture));
    EXPECT_ASSERTS(TrnTexGetLightTexture(b.t, 64, 0, &level));
}

TEST(TrnTexBlend, TheAtlasAndTheCompositeDrawTheSameVariantOfEveryCell) {
    // Chunk (3, 5) of a terrain of one texture without stored variants: the
    // generator picks every cell's variant, the same in both ways.
    const float rect[4] = {0, 0, 128 * 96, 192 * 96};
    // 128 x 192 cells are 4 x 6 chunks, so (3, 5) is the last one, and swapped chunk coordinates
    // would fall outside the terrain.
    CTerrain *t = TrnTerrainCreate(rect, 0);
    ASSERT_GE(t->tex.textures.count, 1u);
    TrnTexture *texture = TrnTextureCreateSolid();
    // The terrain's own texture is set aside and put back before TrnTerrainDestroy, so that the
    // marked texture is destroyed by the test alone.
    TrnTexture *listed = t->tex.textures.data[0];
    t->tex.textures.data[0] = texture;
    // Cell c of the cell image: one colour per cell (colour0 c + 1).
    for (uint32_t level = 0; level < 4; ++level) {
        const uint32_t n = 8 >> level;
        for (uint32_t cell = 0; cell < 16; ++cell)
            for (uint32_t b = 0; b < n * n; ++b) {
                // Cells follow one another within a level, each with n * n blocks: at level 1, n =
                // 4 and cell 2 starts at block 32.
                uint8_t *block = texture->cellImage[level] + 16 * (cell * n * n + b);
                std::memset(block, 0xFF, 8);
                block[8] = uint8_t(cell + 1);
                block[9] = 0;
            }
    }
    TrnTexAtlasReset(&t->tex.atlas, 1);
    TrnTexAtlasAdd(&t->tex.atlas, texture);
    const TrnTexAtlas &a = t->tex.atlas;
    std::vector<uint32_t> atlasVariants;
    for (uint32_t r = 0; r < 32; ++r)
        for (uint32_t c = 0; c < 32; ++c) {
            float out[4][6];
            TrnTexNearBlend(t, 3, 5, c, r, out);
            uint32_t variant = 4;
            // The base layer's corner 0 names the quadrant. The exact float comparison expects the
            // same sum of atlas origin and quadrant offset; variant stays 4 when no quadrant
            // matches.
            for (uint32_t q = 0; q < 4; ++q)
                if (out[0][0] == texture->atlasU + a.quadrantOffset[q].x &&
                    out[0][1] == texture->atlasV + a.quadrantOffset[q].y)
                    variant = q;
            atlasVariants.push_back(variant);
        }
    TrnChunk *chunk = TrnChunkTableGetOrCreate(&t->chunks, 3, 5);
    chunk->textureLevel = 3;
    TrnTexTask task{3, 5, 3, 0};
    TrnBudget budget = 1000;
    ASSERT_EQ(TrnTexCompositeStep(t, &task, &budget), 1);
    ASSERT_EQ(task.step, 4u) << "one call composes the whole chunk at detail 3";
    std::vector<uint32_t> compositeVariants;
    // The variant picks one of the 16 cells of the cell image: variant 0 shows cell 12, so its
    // block carries colour 13.
    const uint32_t cellOfVariant[4] = {12, 2, 5, 8};
    for (uint32_t i = 0; i < 1024; ++i) {
        // At detail 3 a cell is a single 8-byte block, so block i is cell i in row order, as in
        // atlasVariants. A colour byte of 0 would wrap to a number outside the table and count as
        // 4.
        const uint32_t cell = t->tex.colorImage[0][8 * i] - 1u;
        uint32_t variant = 4;
        for (uint32_t v = 0; v < 4; ++v)
            if (cellOfVariant[v] == cell)
                variant = v;
        compositeVariants.push_back(variant);
    }
    EXPECT_EQ(atlasVariants, compositeVariants);
    std::vector<uint32_t> seen(5);
    for (uint32_t v : atlasVariants)
        ++seen[v];
    EXPECT_EQ(seen[4], 0u);
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_GT(seen[v], 150u) << "variant " << v << " drawn about a quarter of the time";
    t->tex.textures.data[0] = listed;
    TrnTextureDestroy(texture);
    TrnTerrainDestroy(t);
}

TEST(TrnTexBlend, AMixedLayerOverOneColourDecodesToTheLayersItSelects) {
    // One colour below, one colour above with a texel-by-texel mask: the
    // composed block, read by the image library's decoder, shows exactly the
    // colour each texel selects whenever the two colours' keys (blue + 5
    // green + 3 red) are 7 or more apart (closer keys share positions on the
    // encoder's line).
    uint32_t seed = 99, checked = 0;
    // A fixed seed repeats the same cases on each run. The low 8 bits are dropped because they
    // have short periods in a generator modulo 2^32.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    auto key = [](uint32_t c) { return int32_t((c & 31) + 5 * (c >> 5 & 63) + 3 * (c >> 11)); };
    for (int n = 0; n < 300; ++n) {
        const uint16_t below = uint16_t(next()), above = uint16_t(next());
        if (std::abs(key(below) - key(above)) < 7)
            continue;
        ++checked;
        // DXT3 layout: 8 bytes of 4-bit alphas, then 8 of colour. l2 stays zero, which is alpha 0
        // throughout, so it must not show in the result.
        uint8_t l0[16], l1[16], l2[16] = {};
        std::memset(l0, 0xFF, 8);
        const uint32_t mask = next() & 0xFFFF;
        // Byte i holds the alphas of texels 2i and 2i + 1, the first in the low nibble; a set mask
        // bit makes its texel opaque.
        for (uint32_t i = 0; i < 8; ++i)
            l1[i] = uint8_t(((mask >> (2 * i)) & 1 ? 0x0F : 0) | ((mask >> (2 * i + 1)) & 1 ? 0xF0 : 0));
        for (uint8_t *b : {l0, l1}) {
            const uint16_t c = b == l0 ? below : above;
            b[8] = b[10] = uint8_t(c);
            b[9] = b[11] = uint8_t(c >> 8);
            std::memset(b + 12, uint8_t(next()), 4);  // any indices: one colour
        }
        uint8_t out[8];
        TrnDxtComposite(l0, l1, l2, out);
        uint32_t texels[16], belowArgb[16], aboveArgb[16];
        ImgDxtDecodeBlock(texels, out, kImgDxtAlphaNone, kImgDxtColorPlain);
        ImgDxtDecodeBlock(belowArgb, l0, kImgDxtAlphaExplicit, kImgDxtColorPlain);
        ImgDxtDecodeBlock(aboveArgb, l1, kImgDxtAlphaExplicit, kImgDxtColorPlain);
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t want = (mask >> i) & 1 ? aboveArgb[i] : belowArgb[i];
            EXPECT_EQ(texels[i] & 0xFFFFFF, want & 0xFFFFFF) << "case " << n << " texel " << i;
        }
    }
    // Keeps the test from passing by skipping: keys closer than 7 should be rare among 300 random
    // pairs.
    EXPECT_GT(checked, 250u);
}
