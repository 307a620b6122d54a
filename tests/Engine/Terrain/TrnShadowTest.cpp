/*
 * Checks the run-length coding of one-bit terrain shadow images, the packing of 4 x 4 tiles into
 * DXT5 blocks, and the texture step that decodes a chunk's shadows. Hand-written byte lists fix
 * the coded format in both directions, then images from a Python coder confirm it on whole 272 x
 * 272 pictures. The step tests store coded bytes in the terrain's shadow store, run the step with
 * a given budget, and look at the budget, the task and the shared shadow buffer. Output buffers
 * are mostly filled with a marker value first, so that bytes left unwritten show up.
 */
#include "Engine/Terrain/TrnCodec.h"
#include "Engine/Terrain/TrnInt.h"
#include "TrnTestSupport.h"

namespace {

// One 272-bit row: three set bits, 260 clear, nine set.
const char kOneShadowRow[] = R"(
00      # the row starts with a set bit: no clear bits, then flip
03      # three set bits, flip
ff      # 254 clear bits, no flip
06      # six more clear bits (260 in all), flip
09      # nine set bits: 3 + 260 + 9 = 272, the row is complete
)";

std::vector<uint8_t> Encode(const std::vector<uint8_t> &rows, uint32_t length, uint32_t stride, uint32_t count) {
    // A row needs at most one byte per bit plus a leading 0 when it starts set, so this size is
    // never the limit.
    std::vector<uint8_t> out(4 * length * count + 16);
    // The encoder returns the number of bytes it wrote, which trims the buffer to the coded data.
    out.resize(TrnShadowEncode(rows.data(), length, stride, count, out.data(), out.data() + out.size()));
    return out;
}

// Packs length bits, first bit in the top bit of byte 0. Spare low bits of the last byte stay
// clear: one set bit gives 0x80.
std::vector<uint8_t> Bits(uint32_t length, bool (*set)(uint32_t)) {
    std::vector<uint8_t> row((length + 7) / 8);
    for (uint32_t i = 0; i < length; ++i)
        if (set(i))
            row[i / 8] |= uint8_t(0x80 >> (i % 8));
    return row;
}

}  // namespace

// A byte below 255 is a run length followed by a flip; 255 stands for 254 bits without a flip. So
// 272 equal bits are 255, 18 (254 + 18), while exactly 254 fit in the single byte 254.
TEST(TrnShadowCodec, RowsEncodeAsRunsOfAtMost254) {
    struct Case {
        const char *what;
        std::vector<uint8_t> row;
        uint32_t length;
        std::vector<uint8_t> coded;
    } cases[] = {
        {"272 clear bits", Bits(272, [](uint32_t) { return false; }), 272, {255, 18}},
        {"272 set bits", Bits(272, [](uint32_t) { return true; }), 272, {0, 255, 18}},
        {"01010101", Bits(8, [](uint32_t i) { return i % 2 == 1; }), 8, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"254 clear bits", Bits(254, [](uint32_t) { return false; }), 254, {254}},
        {"255 clear bits", Bits(255, [](uint32_t) { return false; }), 255, {255, 1}},
        {"508 clear bits", Bits(508, [](uint32_t) { return false; }), 508, {255, 254}},
        {"one set bit", Bits(1, [](uint32_t) { return true; }), 1, {0, 1}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Encode(c.row, c.length, uint32_t(c.row.size()), 1), c.coded) << c.what;
        // The mixed marker bits mean the decoder has to write clear bits as well as set ones,
        // including the spare bits after a length such as 255.
        std::vector<uint8_t> back(c.row.size(), 0x5A);
        EXPECT_TRUE(TrnShadowDecode(c.coded.data(), uint32_t(c.coded.size()), back.data(), c.length,
                                    uint32_t(back.size()), 1))
            << c.what;
        EXPECT_EQ(back, c.row) << c.what;
    }
    // Writing stops at the output's end.
    const std::vector<uint8_t> ones = Bits(272, [](uint32_t) { return true; });
    uint8_t small[2] = {0x77, 0x77};
    // The full code is 0, 255, 18, but the end pointer leaves room for one byte, so the count is 1
    // and the next byte keeps its marker.
    EXPECT_EQ(TrnShadowEncode(ones.data(), 272, 34, 1, small, small + 1), 1u);
    EXPECT_EQ(small[1], 0x77);
}

// A row is accepted only when its runs sum to exactly 272 bits: 254 + 17 falls short and 254 + 19
// overshoots. Input left over after the last requested row is not an error.
TEST(TrnShadowCodec, DecodingChecksThatEveryRowAddsUp) {
    struct Case {
        const char *what;
        std::vector<uint8_t> coded;
        uint32_t rows;
        int ok;
    } cases[] = {
        {"271 bits", {255, 17}, 1, 0},
        {"273 bits", {255, 19}, 1, 0},
        {"a row, then the next row's run", {255, 18, 5}, 1, 1},
        {"two rows, the second short", {255, 18, 5}, 2, 0},
        {"two rows", {255, 18, 0, 255, 18}, 2, 1},
        {"nothing", {}, 1, 0},
        {"only flips", {0, 0, 0, 0}, 1, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> rows(34 * c.rows);
        EXPECT_EQ(TrnShadowDecode(c.coded.data(), uint32_t(c.coded.size()), rows.data(), 272, 34, c.rows), c.ok)
            << c.what;
    }
    std::vector<uint8_t> rows(68, 0xFF);
    // Each row starts again with clear bits, whatever the last one ended on. Row 0 is 254 + 18
    // clear bits; the 0 then flips at once, so row 1 is all set.
    const uint8_t coded[] = {255, 18, 0, 255, 18};
    ASSERT_TRUE(TrnShadowDecode(coded, 5, rows.data(), 272, 34, 2));
    EXPECT_EQ(std::count(rows.begin(), rows.begin() + 34, 0), 34);
    EXPECT_EQ(std::count(rows.begin() + 34, rows.end(), 0xFF), 34);
}

TEST(TrnShadowCodec, OneRowFixtureDecodes) {
    const std::vector<uint8_t> coded = HexBytes(kOneShadowRow);
    std::vector<uint8_t> row(34, 0x33);
    ASSERT_TRUE(TrnShadowDecode(coded.data(), uint32_t(coded.size()), row.data(), 272, 34, 1));
    std::vector<uint8_t> want(34, 0);
    want[0] = 0xE0;   // bits 0..2
    // The nine set bits start at 3 + 260 = 263, the lowest bit of byte 32.
    want[32] = 0x01;  // bit 263
    want[33] = 0xFF;  // bits 264..271
    EXPECT_EQ(row, want);
    EXPECT_EQ(Encode(row, 272, 34, 1), coded);
}

TEST(TrnShadowCodec, RandomImagesMatchThePythonCoder) {
    const TrnRecords cases = RunTerrainModel("terrain_cases.py", "shadows 105");
    // Stops here if the model gave no records, before the lookups by name below.
    ASSERT_FALSE(cases.empty());
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> &image = cases.at("image" + std::to_string(i));
        const std::vector<uint8_t> &coded = cases.at("coded" + std::to_string(i));
        // The coder reads 272 rows of 34 bytes, so a shorter image would be read past its end.
        ASSERT_EQ(image.size(), kTrnShadowBytes);
        EXPECT_EQ(Encode(image, 272, 34, 272), coded) << "image " << i;
        std::vector<uint8_t> back(kTrnShadowBytes, 0xA5);
        EXPECT_TRUE(TrnShadowDecode(coded.data(), uint32_t(coded.size()), back.data(), 272, 34, 272)) << i;
        EXPECT_EQ(back, image) << "image " << i;
    }
}

TEST(TrnDxt5, TilesBecomeInvertedAlphaBlocksAndHalves) {
    struct Case {
        const char *what;
        uint8_t tile[4][4];
        // The first two bytes are 255 minus the tile's minimum and 255 minus its maximum; 3-bit
        // indices follow, lowest bits first. For the ramp, indices 0, 2, 3, 4, 5, 6, 7, 1 pack to
        // 0x3F58D0, stored as D0 58 3F.
        uint8_t block[8];
        // Each entry is the mean of a 2 x 2 square, rounded down and not inverted: 10, 11, 14, 15
        // sum to 50 and give 12.
        uint8_t half[2][2];
    } cases[] = {
        {"sixteen 40s", {{40, 40, 40, 40}, {40, 40, 40, 40}, {40, 40, 40, 40}, {40, 40, 40, 40}},
         {215, 215, 0, 0, 0, 0, 0, 0}, {{40, 40}, {40, 40}}},
        // 0 -> k 0 -> index 0, 255 -> k 7 -> index 1: 0b001000 per pair.
        {"columns of 0 and 255", {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}},
         {255, 0, 0x08, 0x82, 0x20, 0x08, 0x82, 0x20}, {{127, 127}, {127, 127}}},
        // max - min = 7: each step of 1 is one k; k 0..7 -> 0, 2, 3, 4, 5, 6, 7, 1.
        {"ramp 10..17", {{10, 11, 12, 13}, {14, 15, 16, 17}, {10, 10, 10, 10}, {10, 10, 10, 10}},
         {245, 238, 0xD0, 0x58, 0x3F, 0x00, 0x00, 0x00}, {{12, 14}, {10, 10}}},
    };
    for (const Case &c : cases) {
        uint8_t block[16], half[2 * 5];
        std::memset(block, 0xCC, sizeof block);
        TrnDxt5TileEncode(&c.tile[0][0], 4, 0x12345678, block, half, 5);
        EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(c.block, c.block + 8)) << c.what;
        // The colour half holds the given value in little-endian order, then zero indices, so
        // every texel takes the first endpoint, 0x5678.
        EXPECT_EQ(std::vector<uint8_t>(block + 8, block + 16),
                  (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0}))
            << c.what;
        EXPECT_EQ(half[0], c.half[0][0]) << c.what;
        EXPECT_EQ(half[1], c.half[0][1]) << c.what;
        // The half-size output has a stride of 5, so its second row starts at index 5.
        EXPECT_EQ(half[5], c.half[1][0]) << c.what;
        EXPECT_EQ(half[6], c.half[1][1]) << c.what;
    }
}

namespace {

// A map of two chunks by one in which only chunk (1, 0) has a record. The shadow buffer starts as
// 0xEE, so a test can tell whether the step touched it.
struct TrnShadowStep : testing::Test {
    std::unique_ptr<CTerrain> terrain = std::make_unique<CTerrain>();
    void SetUp() override {
        TrnMapInit(&terrain->maps, 64, 32);
        TrnShadowStoreInitFlat(&terrain->maps.shadows);
        TrnChunkTableInit(&terrain->chunks, 2, 1);
        TrnChunkTableGetOrCreate(&terrain->chunks, 1, 0);
        std::memset(terrain->tex.shadowBuffer, 0xEE, kTrnShadowBytes);
    }
    void TearDown() override {
        TrnChunkTableDestroy(&terrain->chunks);
        TrnMapDestroy(&terrain->maps);
    }
};

}  // namespace

TEST_F(TrnShadowStep, CostsThreeHundredAndDecodesTheChunk) {
    // Chunk (1, 0) gets its own image: one set row in the middle.
    std::vector<uint8_t> image(kTrnShadowBytes);
    std::memset(image.data() + 100 * 34, 0xFF, 34);
    const std::vector<uint8_t> coded = Encode(image, 272, 34, 272);
    TrnShadowStore &store = terrain->maps.shadows;
    // The offset has to be taken before the append, while the count still marks where the new
    // bytes will begin.
    store.entries[1].offset = store.data.count;
    store.entries[1].size = uint32_t(coded.size());
    ArrayAppendBytes(&store.data, coded.data(), uint32_t(coded.size()));

    TrnTexTask task{1, 0, 1, 77};
    // One short of the step's cost of 300: the step must return 0 and leave budget, task and
    // buffer as they were, so it can be tried again later.
    TrnBudget budget = 299;
    EXPECT_EQ(TrnTexShadowStep(terrain.get(), &task, &budget), 0);
    EXPECT_EQ(budget, 299);
    EXPECT_EQ(task.step, 1u);
    EXPECT_EQ(terrain->tex.shadowBuffer[0], 0xEE);

    budget = 1000;
    EXPECT_EQ(TrnTexShadowStep(terrain.get(), &task, &budget), 1);
    EXPECT_EQ(budget, 700);
    EXPECT_EQ(task.step, 2u);
    EXPECT_EQ(task.stepProgress, 0u);
    EXPECT_EQ(std::memcmp(terrain->tex.shadowBuffer, image.data(), kTrnShadowBytes), 0);

    // Chunk (0, 0) has no record. The 700 left in the budget covers the cost, so lack of budget
    // cannot be what stops this call.
    TrnTexTask missing{0, 0, 1, 0};
    EXPECT_ASSERTS(TrnTexShadowStep(terrain.get(), &missing, &budget));
}

// A corrupt block, and a chunk without coded shadows (what a compact payload
// without its shadow table leaves), are drawn unshadowed; only the corrupt
// one is a failure.
TEST_F(TrnShadowStep, ACorruptOrEmptyBlockLeavesTheChunkUnshadowed) {
    struct Case {
        // 255, 17 adds up to 271 bits, one short of a row; the empty list gives the entry a size
        // of 0.
        std::vector<uint8_t> coded;
        bool logged;
    } cases[] = {{{255, 17}, true}, {{}, false}};
    for (const Case &c : cases) {
        TrnShadowStore &store = terrain->maps.shadows;
        store.entries[1].offset = store.data.count;
        store.entries[1].size = uint32_t(c.coded.size());
        ArrayAppendBytes(&store.data, c.coded.data(), uint32_t(c.coded.size()));
        std::memset(terrain->tex.shadowBuffer, 0xEE, kTrnShadowBytes);
        TrnTexTask task{1, 0, 1, 5};
        // A budget equal to the cost is enough and ends at 0.
        TrnBudget budget = 300;
        LogCapture log;
        // Both cases still finish the step and move the task on, so a bad block cannot hold up the
        // chunk's texture.
        EXPECT_EQ(TrnTexShadowStep(terrain.get(), &task, &budget), 1);
        EXPECT_EQ(budget, 0);
        EXPECT_EQ(task.step, 2u);
        EXPECT_EQ(log.Take().find("Shadow decompression failure") != std::string::npos, c.logged)
            << c.coded.size() << " coded bytes";
        // Clear bits mean no shadow. The whole buffer must be zeroed, or the chunk would show the
        // marker or the remains of a partial decode.
        EXPECT_EQ(std::count(terrain->tex.shadowBuffer, terrain->tex.shadowBuffer + kTrnShadowBytes, 0),
                  int(kTrnShadowBytes));
    }
}
