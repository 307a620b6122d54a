// Cube maps: reading the samples (an unreadable image stands as white), the
// nearest sample, the grey fallback made once, and the first sample's
// handle.
#include <cstring>

#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapCubeMap.h"
#include "MapTestFiles.h"
#include "TestSupport/TestSupport.h"

namespace {

using maptest::Bytes;
using maptest::Put16;
using maptest::Put32;
using maptest::PutF;


// A DDS cube of ARGB 8888 pixels, one level, each face one colour.
Bytes DdsCube(uint32_t side, uint32_t argb) {
    // After the four magic bytes come 28 + 44 + 40 + 12 = 124 bytes, the header size stated in the
    // first field, so the pixels start at offset 128.
    Bytes b = {'D', 'D', 'S', ' '};
    for (uint32_t v : {124u, 0x100Fu, side, side, side * 4, 0u, 1u})
        Put32(&b, v);
    b.resize(b.size() + 44, 0);
    for (uint32_t v : {32u, 0x41u, 0u, 32u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 0x1008u, 0xFE00u})
        Put32(&b, v);
    b.resize(b.size() + 12, 0);
    // Six faces follow one another without padding: a side of 8 gives 6 * 64 = 384 pixels, or 1536
    // bytes.
    for (uint32_t i = 0; i < 6 * side * side; ++i)
        Put32(&b, argb);
    return b;
}

struct Sample {
    float x, y, z;
    uint32_t flags;
    Bytes image;
};

// Writes magic, version, a zero record tag and a u16 count, then for each sample a 20-byte head
// and its image, then the end tag. The version and end arguments exist to build chunks that must
// be refused.
Bytes CubeChunk(const std::vector<Sample> &samples, uint32_t version = 2, bool end = true) {
    Bytes b = {'C', 'U', 'B', 'E'};
    Put32(&b, version);
    b.push_back(0);
    Put16(&b, uint16_t(samples.size()));
    for (const Sample &s : samples) {
        // The image length leads the head, so a reader can find the next sample even when it
        // cannot use this image.
        Put32(&b, uint32_t(s.image.size()));
        PutF(&b, s.x);
        PutF(&b, s.y);
        PutF(&b, s.z);
        Put32(&b, s.flags);
        b.insert(b.end(), s.image.begin(), s.image.end());
    }
    if (end)
        b.push_back(0xFF);
    return b;
}

// An empty vector is passed as null with size 0. The caller owns the set and releases it with
// CubeMapDestroy.
CubeMapSet *LoadCubeMaps(const Bytes &b) {
    return CubeMapLoad(uint32_t(b.size()), b.empty() ? nullptr : b.data(), nullptr);
}

// The first pixel of face 0 and the side of a cube texture.
uint32_t Pixel(HGrTextureCube cube, uint32_t *side = nullptr) {
    // The way from handle to pixels: the handle gives the reference object, its shared data gives
    // the texture id, and the id is what the Ddi calls take.
    auto *reference = static_cast<CIGrTexture *>(HandleGetObject(HandleOf(cube), kGrTagTexture));
    const uint32_t id = reference->data->id;
    uint32_t size[2] = {0, 0}, levels = 0, flags = 0;
    DdiTextureDescribe(id, size, &levels, &flags);
    if (side)
        *side = size[0];
    // The description has to be fetched first, since both this buffer and the row pitch below
    // depend on the side it reports.
    std::vector<uint32_t> out(size_t(size[0]) * size[1], 0);
    const DdiCubeLevel level{out.data(), kImgFmtArgb8888, size[0] * 4, 0};
    DdiTextureCubeBlt(id, 0, &level);
    return out[0];
}

class MapCubeMaps : public ::testing::Test {
protected:
    // Runs after each test, also when an ASSERT has left the body early, so id state does not
    // carry over into the next test.
    void TearDown() override { GrIdResetForTest(); }
};

}  // namespace

TEST_F(MapCubeMaps, SamplesLoadTheirImagesAndAnUnreadableOneStandsAsWhite) {
    LogCapture log;
    // Two images are unusable for different reasons: the second sample's bytes are no image, and
    // the third is a well-formed cube with a side of 2. They sit between good samples to show that
    // the reader stays in step.
    CubeMapSet *set = LoadCubeMaps(CubeChunk({{0, 0, 0, 1, DdsCube(8, 0xFF336699)},
                                      {1, 2, 3, 0, Bytes{'n', 'o', 'p', 'e'}},
                                      {4, 5, 6, 0, DdsCube(2, 0xFF000000)},  // smaller than any cube made
                                      {7, 8, 9, 2, DdsCube(4, 0x80FF0000)}}));
    ASSERT_TRUE(set);
    // One message for each unusable image, and none for the two good ones.
    EXPECT_EQ(log.Take(), "Failed to load cubeMap sample cube texture data.\n"
                          "Failed to load cubeMap sample cube texture data.\n");
    ASSERT_EQ(set->samples.count, 4u);
    uint32_t side = 0;
    EXPECT_EQ(Pixel(set->samples[0].texture, &side), 0xFF336699u);
    EXPECT_EQ(side, 8u);
    EXPECT_EQ(Pixel(set->samples[1].texture, &side), 0xFFFFFFFFu);
    // The white replacement has a side of 4, whatever the image it stands for.
    EXPECT_EQ(side, 4u);
    EXPECT_EQ(Pixel(set->samples[2].texture), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(set->samples[3].texture), 0x80FF0000u) << "samples after a bad one load normally";
    EXPECT_EQ(set->samples[3].x, 7.0f);
    EXPECT_EQ(set->samples[3].flags, 2u);
    CubeMapDestroy(set);
}

TEST_F(MapCubeMaps, MalformedChunksFailWholeAndReleaseWhatWasMade) {
    const Bytes good = CubeChunk({{0, 0, 0, 0, DdsCube(4, 0xFF000000)}});
    Bytes tag1 = good;
    // Offset 8, after magic and version, holds the record tag, which is 0 in a valid chunk.
    tag1[8] = 1;
    // Here one defect fails the whole chunk, unlike an unreadable image. Two bytes off the end
    // take the end tag and the last pixel byte, so the stated image length overruns the data. The
    // head case keeps 19 of 20 bytes, and 10 bytes hold half of the count.
    const struct {
        const char *what;
        Bytes data;
    } cases[] = {
        {"version 1", CubeChunk({}, 1)},
        {"another magic", Bytes{'C', 'U', 'B', 'F', 2, 0, 0, 0, 0, 0, 0, 0xFF}},
        {"record tag 1", tag1},
        {"no end tag", CubeChunk({{0, 0, 0, 0, DdsCube(4, 0)}}, 2, false)},
        {"an image past the end", Bytes(good.begin(), good.end() - 2)},
        {"a head past the end", Bytes(good.begin(), good.begin() + 8 + 1 + 2 + 19)},
        {"no count", Bytes(good.begin(), good.begin() + 10)},
        {"7 bytes", Bytes(good.begin(), good.begin() + 7)},
        {"nothing", Bytes()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LoadCubeMaps(c.data), nullptr) << c.what;
    // A count far beyond the data reserves nothing and fails.
    Bytes huge = {'C', 'U', 'B', 'E', 2, 0, 0, 0, 0, 0xFF, 0xFF};
    // The 11 bytes end right after a count of 65535, whose heads alone would take 65535 * 20 =
    // 1310700 bytes.
    EXPECT_EQ(LoadCubeMaps(huge), nullptr);
}

TEST_F(MapCubeMaps, TheHandAssembledOneByOneSampleLoadsAsItsAnnotationsSay) {
    LogCapture log;
    CubeMapSet *set = LoadCubeMaps(maptest::HexFixture("cubemap1x1.hex"));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->samples.count, 1u);
    const CubeSample &s = set->samples[0];
    EXPECT_EQ(s.x, 1.0f);
    EXPECT_EQ(s.y, -2.0f);
    EXPECT_EQ(s.z, -1000.0f);
    EXPECT_EQ(s.flags, 1u);
    EXPECT_EQ(Pixel(s.texture), 0xFFFFFFFFu) << "too small for a cube texture: the white one";
    // The one-pixel image is reported just like a corrupt one, yet the sample keeps its position
    // and flags.
    EXPECT_EQ(log.Take(), "Failed to load cubeMap sample cube texture data.\n");
    CubeMapDestroy(set);
}

TEST_F(MapCubeMaps, TheNearestSampleWinsAndTheEarlierOfTwoAtOneDistance) {
    CubeMapSet *set = LoadCubeMaps(CubeChunk({{10, 0, 0, 0, DdsCube(4, 0xFF000001)},
                                      {-10, 0, 0, 0, DdsCube(4, 0xFF000002)},
                                      {0, 0, -30, 0, DdsCube(4, 0xFF000003)}}));
    ASSERT_TRUE(set);
    // From the origin the samples are 10, 10 and 30 away. Comparing addresses shows that the
    // result points into the set itself, so it must not be used once the set is destroyed.
    EXPECT_EQ(CubeMapFindNearest(set, 0, 0, 0), &set->samples[0]) << "a tie: the first in the chunk";
    // One step to the left breaks the tie: the distances become 11 and 9.
    EXPECT_EQ(CubeMapFindNearest(set, -1, 0, 0), &set->samples[1]);
    // The third sample is 10 away, while the other two are about 22.4 away. With z left out they
    // would be 0 and 10, and the answer would differ.
    EXPECT_EQ(CubeMapFindNearest(set, 0, 0, -20), &set->samples[2]) << "3-D distance";
    CubeMapSet *empty = CubeMapCreate();
    EXPECT_EQ(CubeMapFindNearest(empty, 0, 0, 0), nullptr);
    CubeMapDestroy(empty);
    CubeMapDestroy(set);
}

TEST_F(MapCubeMaps, TheFirstSampleIsHandedOutOnlyWhenMarkedAndAskedForWithOne) {
    // The second sample is marked as well but has another colour, so the pixel read below tells
    // which one was handed out.
    CubeMapSet *marked = LoadCubeMaps(CubeChunk({{0, 0, 0, 1, DdsCube(4, 0xFF0000AA)}, {5, 5, 5, 1, DdsCube(4, 0)}}));
    CubeMapSet *unmarked = LoadCubeMaps(CubeChunk({{0, 0, 0, 2, DdsCube(4, 0)}}));
    ASSERT_TRUE(marked && unmarked);
    HGrTextureCube first = CubeMapGetFirst(marked, 1);
    ASSERT_TRUE(first);
    EXPECT_NE(first, marked->samples[0].texture) << "a new handle";
    EXPECT_EQ(Pixel(first), 0xFF0000AAu);
    EXPECT_EQ(CubeMapGetFirst(marked, 0), nullptr);
    EXPECT_EQ(CubeMapGetFirst(marked, 2), nullptr);
    // A first sample with flags of 2 does not count as marked, even when asked for with 1.
    EXPECT_EQ(CubeMapGetFirst(unmarked, 1), nullptr);
    EXPECT_EQ(CubeMapGetFirst(nullptr, 1), nullptr);
    // The set goes first on purpose, so that the next read depends on the reference held by the
    // returned handle alone.
    CubeMapDestroy(marked);
    EXPECT_EQ(Pixel(first), 0xFF0000AAu) << "the handle keeps its texture after the set is gone";
    // The handle belongs to the caller and needs its own close; destroying the set does not cover
    // it.
    HandleClose(HandleOf(first));
    CubeMapDestroy(unmarked);
}

TEST_F(MapCubeMaps, AnEmptySetAnswersWithOneGreyTextureMadeOnce) {
    CubeMapSet *set = CubeMapCreate();
    EXPECT_EQ(set->fallback, nullptr) << "made on first need";
    // Unlike the handle from CubeMapGetFirst, this one stays with the set: the second call returns
    // the same value, and the test does not close it.
    HGrTextureCube grey = CubeMapGetFallback(set);
    EXPECT_EQ(CubeMapGetFallback(set), grey);
    uint32_t side = 0;
    EXPECT_EQ(Pixel(grey, &side), 0xFF808080u);
    EXPECT_EQ(side, 4u);
    CubeMapDestroy(set);
}
