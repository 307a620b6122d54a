// Textures through the recording back end: references and copy on write,
// the replacement formats, level operations and their change records, the
// level blit callbacks, the name caches over a fake file layer, and the
// queues with their per-frame budget.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTexInt.h"
#include "GrFakeFiles.h"
#include "GrRecorder.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Tests script the fake file layer through this map: an entry's bytes, readable and exists fields
// decide what a lookup by name finds. The map outlives the fixture, so TearDown clears it, or one
// test's files would be found by the next.
auto &g_grTextureFiles = GrFakeFiles::files;
constexpr const GrTexFileOps &kGrTextureFake = GrFakeFiles::kOps;

// Each level is filled with bytes from a seeded generator, then the chain is converted if another
// format is asked for. The same format, size and seed give the same bytes, so a test can rebuild
// the pixels it expects: a file made with seed 5 is compared with Pattern(..., 5). The caller owns
// the result and must destroy it or hand it over with GR_TEX_TAKE_IMAGE.
ImgImage Pattern(ImgFormat format, ImgSize size, uint32_t seed) {
    std::mt19937 rng(seed);
    ImgImage argb = ImgCreate(kImgFmtArgb8888, size, 0, nullptr);
    const uint32_t levels = ImgCalcLevelCount(size);
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t n = ImgCalcLevelSize(kImgFmtArgb8888, size, i);
        // The generator runs on from one level to the next, so a smaller level is not a reduction
        // of the one above. For 8x8 ARGB, level 0 takes the first 256 draws and level 1 the next
        // 64. Code that reads the wrong level therefore meets different bytes.
        for (uint64_t b = 0; b < n; ++b)
            argb[i][b] = uint8_t(rng());
    }
    if (format == kImgFmtArgb8888)
        return argb;
    ImgImage out = ImgCreate(format, size, 0, nullptr);
    // All levels are converted in one call from the ARGB chain. The chain is then destroyed here,
    // because on this path the converted image alone goes to the caller.
    ImgBltConvertLevels(out, nullptr, format, argb, nullptr, kImgFmtArgb8888, size, levels, 0);
    ImgDestroy(argb);
    return out;
}

// Returns a complete DDS file with a full level chain, made by the image writer from Pattern.
// EXPECT is used since ASSERT needs a function that returns void. padTo gives tests a known
// minimum length: a 64x64 ARGB chain holds 21844 bytes of pixels, and padTo 40000 brings the file
// to exactly 40000.
Bytes DdsFile(ImgFormat format, ImgSize size, uint32_t seed, size_t padTo = 0) {
    ImgImage image = Pattern(format, size, seed);
    CArray<uint8_t> out;
    EXPECT_EQ(GrImageWriteMemory(u"dds", image, nullptr, format, size, ImgCalcLevelCount(size), &out), 1);
    Bytes b(out.data, out.data + out.count);
    // Padding can lengthen the file but does not cut it: a padTo at or below the written size
    // leaves the bytes as they are. The zeros go after the image data, so the header and levels
    // stay where the writer put them.
    if (b.size() < padTo)
        b.resize(padTo, 0);
    ImgDestroy(image);
    return b;
}

// Runs each test against one device whose back end is a recorder, with file access going to the
// fake. Textures passed through Keep are closed in TearDown. The commands a test provokes are read
// back with Sent.
class GrTexture : public ::testing::Test {
protected:
    // The global state is reset before anything registers, and the recorder registers as
    // kDdiTypeDx8 before a device of that type is created.
    void SetUp() override {
        GrDdiResetForTest();
        GrPerfResetForTest();
        backEnd.Register(kDdiTypeDx8);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use device
        // and dev without checking them.
        ASSERT_TRUE(device);
        dev = GrDeviceResolve(device);
        GrTexSetFileOpsForTest(&kGrTextureFake);
        // Forgets what creating the device recorded, so that the counts in the tests cover their
        // own commands.
        backEnd.Clear();
    }
    // Textures are closed first, while the device and the fake file layer are still in place. The
    // file operations are global, so they are put back before the next test.
    void TearDown() override {
        for (HGrTexture t : handles)
            HandleClose(HandleOf(t));
        // The budget switch is global and one test turns it off. Without this line the tests after
        // it would run with no budget.
        GrTextureSetUpdateBudget(1);
        GrTextureBudgetReset();
        GrTexSetFileOpsForTest(nullptr);
        GrFakeFiles::Clear();
        GrRecordedDeviceClose(device);
    }
    // Hands the handle to TearDown for closing and returns it, so that creation calls can be
    // wrapped. A handle that a test closes by itself must not go through here, or it would be
    // closed twice.
    HGrTexture Keep(HGrTexture t) {
        handles.push_back(t);
        return t;
    }
    // Looks the data up afresh on each call. A change to a shared texture gives its handle other
    // data, so a pointer kept from before the change may belong to the duplicate; tests call this
    // again after an edit.
    CIGrTexture2dData *Data(HGrTexture t) { return GrTexture2dResolve(t, nullptr); }
    // The back end builds the texture (as after a creation request).
    void Build(HGrTexture t) { DdiIdCreated(dev->id, kGrIdTexture, Data(t)->id); }
    // Picks the recorded commands of one code, in the order they were recorded. The entries are
    // copied, so the result stays usable after backEnd.Clear().
    std::vector<GrSeen> Sent(uint32_t code) {
        std::vector<GrSeen> out;
        for (const GrSeen &s : backEnd.seen)
            if (s.code == code)
                out.push_back(s);
        return out;
    }
    HGrTexture Blank(ImgFormat format, ImgSize size) {
        return Keep(GrTextureCreateBlank(format, size, 0, 0));
    }
    // GR_TEX_TAKE_IMAGE is added to the caller's flags, which is why the image is not destroyed
    // here: the texture call takes care of it whether it keeps the block or copies it.
    HGrTexture FromPattern(ImgFormat format, ImgSize size, uint32_t flags, uint32_t seed = 1) {
        ImgImage image = Pattern(format, size, seed);
        return Keep(GrTextureCreate(image, format, size, ImgCalcLevelCount(size), flags | GR_TEX_TAKE_IMAGE));
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    CGrDevice *dev = nullptr;
    std::vector<HGrTexture> handles;
};

TEST(GrTextureFormats, ReplacementsFollowTheTable) {
    struct Row {
        ImgFormat format;
        std::vector<ImgFormat> replacements;
    };
    // Lists the answers from index 1 on; index 0 is the format itself and is checked apart. A
    // format may appear in its own list, as kImgFmtAl88 does, and a list may be empty, as for
    // kImgFmtVu88.
    const Row rows[] = {
        {kImgFmtArgb8888, {kImgFmtArgb4444}},
        {kImgFmtXrgb8888, {kImgFmtRgb565, kImgFmtRgb555, kImgFmtArgb1555, kImgFmtArgb4444, kImgFmtRgb888, kImgFmtArgb8888}},
        {kImgFmtRgb888, {kImgFmtArgb8888, kImgFmtRgb565, kImgFmtRgb555, kImgFmtArgb1555, kImgFmtArgb4444}},
        {kImgFmtRgb565, {kImgFmtRgb555, kImgFmtArgb1555, kImgFmtArgb4444, kImgFmtRgb888, kImgFmtXrgb8888, kImgFmtArgb8888}},
        {kImgFmtDxt1, {kImgFmtDxt3, kImgFmtArgb1555, kImgFmtArgb4444, kImgFmtArgb8888}},
        {kImgFmtDxt3, {kImgFmtArgb4444, kImgFmtArgb8888}},
        {kImgFmtDxt5, {kImgFmtArgb4444, kImgFmtArgb8888}},
        {kImgFmtDxtA, {kImgFmtDxt5, kImgFmtArgb4444, kImgFmtArgb8888}},
        {kImgFmtAl88, {kImgFmtAl88, kImgFmtArgb4444, kImgFmtArgb8888}},
        {kImgFmtL8, {kImgFmtAl88, kImgFmtRgb565, kImgFmtRgb555, kImgFmtArgb1555, kImgFmtArgb4444, kImgFmtRgb888,
                     kImgFmtXrgb8888, kImgFmtArgb8888}},
        {kImgFmtArgb1555, {kImgFmtArgb4444, kImgFmtArgb8888}},
        {kImgFmtRgb555, {kImgFmtArgb1555, kImgFmtRgb565, kImgFmtArgb4444, kImgFmtRgb888, kImgFmtXrgb8888, kImgFmtArgb8888}},
        {kImgFmtA8, {kImgFmtArgb4444, kImgFmtArgb8888}},
        {kImgFmtVu88, {}},
    };
    for (const Row &r : rows) {
        std::vector<ImgFormat> got;
        EXPECT_EQ(GrTextureFallbackFormat(r.format, 0), r.format);
        // The list ends at the first kImgFmtNone. The longest row has 8 entries, so a limit of 20
        // leaves room, and a function that never ended its list would yield 19 entries and fail
        // the comparison instead of looping for ever.
        for (uint32_t i = 1; i < 20; ++i) {
            const ImgFormat f = GrTextureFallbackFormat(r.format, i);
            if (f == kImgFmtNone)
                break;
            got.push_back(f);
        }
        EXPECT_EQ(got, r.replacements) << "format " << r.format;
    }
}

// Every format against the rule's five steps written on their own
// (make_fallback_ref.py).
TEST(GrTextureFormats, ReplacementsOfEveryFormatMatchTheReference) {
    FILE *f = fopen(VdSourcePath("/tests/Engine/Gr/data/fallback_ref.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    uint32_t rows = 0;
    char line[256];
    // A row longer than the buffer would come back in two pieces and be counted twice, which the
    // row count at the end would show.
    while (fgets(line, sizeof line, f)) {
        std::vector<uint32_t> values;
        for (char *p = strtok(line, " \n"); p; p = strtok(nullptr, " \n"))
            values.push_back(uint32_t(strtoul(p, nullptr, 10)));
        ASSERT_GE(values.size(), 2u);
        const ImgFormat format = values[0];
        // The first value is the format, which is also the answer for index 0. Position i in the
        // row is thus the index to ask for: the second number is the answer for index 1.
        for (uint32_t i = 1; i < values.size(); ++i)
            EXPECT_EQ(GrTextureFallbackFormat(format, i), values[i]) << "format " << format << " index " << i;
        ++rows;
    }
    fclose(f);
    // Guards against a short or empty data file, which would otherwise pass without comparing
    // anything.
    EXPECT_EQ(rows, 23u);
}

TEST_F(GrTexture, DuplicatesShareUntilOneIsChangedThenCopyOnWrite) {
    HGrTexture a = FromPattern(kImgFmtArgb8888, {8, 8}, GR_TEX_EDITABLE);
    HGrTexture b = Keep(GrTextureDuplicate(a));
    // Two levels of sharing are told apart here. An editable texture gets a second reference
    // object over the same data; one that is not editable gets a second handle to the same
    // reference object, as the end of this test checks.
    EXPECT_NE(GrTextureResolve(HandleOf(a)), GrTextureResolve(HandleOf(b)));
    EXPECT_EQ(Data(a), Data(b));
    // Level 0 of an 8x8 ARGB image is 8 * 8 * 4 = 256 bytes. They are copied out, since comparing
    // through the pointer later would not show a change made in place.
    const Bytes before(ImgImage(Data(b)->image)[0], ImgImage(Data(b)->image)[0] + 256);
    const uint32_t changes = GrTextureGetChangeCount();
    GrTextureAdjustColors(a, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(GrTextureGetChangeCount(), changes + 1);
    // After the edit the handles must have parted: b still shows the old bytes, and a holds the
    // changed ones in data of its own.
    ASSERT_NE(Data(a), Data(b));
    EXPECT_EQ(Bytes(ImgImage(Data(b)->image)[0], ImgImage(Data(b)->image)[0] + 256), before);
    EXPECT_NE(Bytes(ImgImage(Data(a)->image)[0], ImgImage(Data(a)->image)[0] + 256), before);

    // Not editable: the same reference behind a second handle.
    HGrTexture c = FromPattern(kImgFmtDxt1, {8, 8}, 0);
    HGrTexture d = Keep(GrTextureDuplicate(c));
    EXPECT_EQ(GrTextureResolve(HandleOf(c)), GrTextureResolve(HandleOf(d)));
}

TEST_F(GrTexture, CallbacksDescribeFormatsAndIds) {
    HGrTexture t = FromPattern(kImgFmtDxt1, {16, 8}, 0);
    const uint32_t id = Data(t)->id;
    const DdiCallbacks *cb = GrDdiGetCallbacks();
    // The same order as the kImgFmtDxt1 row of the replacement table, with the format itself in
    // front. The callback's index 0 is therefore the texture's own format, and 1 to 4 are what a
    // back end can try next.
    const ImgFormat expected[] = {kImgFmtDxt1, kImgFmtDxt3, kImgFmtArgb1555, kImgFmtArgb4444, kImgFmtArgb8888};
    for (uint32_t i = 0; i < 5; ++i) {
        // Starting values that are not expected answers, so a callback that returns 1 without
        // writing its outputs is caught.
        uint32_t f = 99, bpp = 99;
        EXPECT_EQ(cb->textureGetFormat(id, i, &f, &bpp), 1u);
        EXPECT_EQ(f, expected[i]);
        EXPECT_EQ(bpp, ImgFmtGetBitsPerPixel(expected[i]));
    }
    uint32_t f = 0, bpp = 9;
    // Index 5 is one past the last replacement. The callback answers 0 and still writes bpp, which
    // goes from 9 to 0.
    EXPECT_EQ(cb->textureGetFormat(id, 5, &f, &bpp), 0u);
    EXPECT_EQ(bpp, 0u);
    EXPECT_EQ(cb->textureIdInUse(id + 1000), 0u);
    EXPECT_EQ(cb->textureIdInUse(id), 1u);
    EXPECT_EQ(cb->textureGetKind(id), uint32_t(GR_TEX_KIND_2D));
    uint32_t size[2], levels, flags;
    cb->textureDescribe(id, size, &levels, &flags);
    EXPECT_EQ(size[0], 16u);
    EXPECT_EQ(size[1], 8u);
    // The longer side sets the length of the chain: 16x8, 8x4, 4x2, 2x1 and 1x1 make 5 levels.
    EXPECT_EQ(levels, 5u);
    EXPECT_EQ(Data(t)->queued, 0u) << "described: the next change releases the device copies again";

    // A blank texture has no CPU data: the placeholder, 4x4, one level.
    HGrTexture blank = Blank(kImgFmtArgb8888, {64, 64});
    cb->textureDescribe(Data(blank)->id, size, &levels, &flags);
    EXPECT_EQ(size[0], 4u);
    EXPECT_EQ(levels, 1u);
    // The flags are the texture's own even while size and format are the placeholder's. Blank
    // passes no flags, so both of these come from GrTextureCreateBlank.
    EXPECT_EQ(flags & (GR_TEX_EDITABLE | GR_TEX_KEEP_COPY), GR_TEX_EDITABLE | GR_TEX_KEEP_COPY);
    // Asked for as ARGB, yet answered as DXT1: the format has to match the placeholder data that
    // the level blit will deliver, not the format the texture was created with.
    cb->textureGetFormat(Data(blank)->id, 0, &f, &bpp);
    EXPECT_EQ(f, uint32_t(kImgFmtDxt1));
}

TEST_F(GrTexture, LevelBlitGivesTheConvertedLevelOrThePlaceholder) {
    HGrTexture t = FromPattern(kImgFmtDxt5, {16, 16}, 0, 4);
    const DdiCallbacks *cb = GrDdiGetCallbacks();
    for (uint32_t level = 0; level < 3; ++level) {
        // The levels are 16, 8 and 4 pixels wide. At 4 bytes a pixel the row lengths passed in the
        // level record are 64, 32 and 16 bytes.
        const uint32_t side = 16u >> level;
        std::vector<uint8_t> out(side * side * 4), expected(side * side * 4);
        DdiTextureLevel d{kImgFmtArgb8888, side * 4, level};
        cb->textureBltLevel(Data(t)->id, out.data(), &d);
        uint8_t *e = expected.data();
        const uint8_t *src = ImgImage(Data(t)->image)[level];
        // Repeats the conversion directly from the texture's stored DXT5 level, so the callback is
        // checked for the right level, format and row length, and not against fixed colours.
        ImgBltConvert(&e, nullptr, kImgFmtArgb8888, nullptr, &src, nullptr, kImgFmtDxt5, nullptr, {side, side}, 1, 0,
                      nullptr);
        EXPECT_EQ(out, expected) << "level " << level;
    }
    // Without CPU data every level is the placeholder block of 0xFF bytes.
    HGrTexture blank = Blank(kImgFmtArgb8888, {64, 64});
    // The expected pixels come from running the converter over one 4x4 DXT1 block, which is 8
    // bytes long. No colour is written into the test.
    std::vector<uint32_t> placeholder(16, 0);
    uint8_t *p = reinterpret_cast<uint8_t *>(placeholder.data());
    const uint8_t ff[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t *block = ff;
    ImgBltConvert(&p, nullptr, kImgFmtArgb8888, nullptr, &block, nullptr, kImgFmtDxt1, nullptr, {4, 4}, 1, 0, nullptr);
    // Filled with a value that stands out, so pixels the callback leaves unwritten show up in the
    // comparison.
    std::vector<uint32_t> out(16, 0x12345678u);
    DdiTextureLevel d{kImgFmtArgb8888, 16, 0};
    cb->textureBltLevel(Data(blank)->id, out.data(), &d);
    EXPECT_EQ(out, placeholder);
    std::vector<uint32_t> small(4, 0x12345678u);
    d = {kImgFmtArgb8888, 8, 1};
    cb->textureBltLevel(Data(blank)->id, small.data(), &d);
    // Level 1 is 2x2 with rows of 8 bytes, so small[3] is the pixel at (1, 1). In the 4x4
    // placeholder that pixel has index 1 * 4 + 1 = 5.
    EXPECT_EQ(small[0], placeholder[0]);
    EXPECT_EQ(small[3], placeholder[5]);
}

TEST_F(GrTexture, WholeCopiesReleaseAndRectanglesReachTheDevicesThatBuiltThem) {
    HGrTexture src = FromPattern(kImgFmtArgb8888, {32, 32}, 0, 2);
    HGrTexture dst = Blank(kImgFmtArgb8888, {32, 32});
    Data(dst)->queued = 0;  // described by a back end
    Build(dst);
    // The whole-source rectangle {0, 0, -1, -1} is not the texture's size:
    // the fresh copy is zero-filled, and the texture changes as a whole.
    GrTextureCopyRect(dst, {0, 0}, src, {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0, 0);
    // Commands wait in the device's buffer, so the recorder sees the release only after this
    // flush.
    GrDeviceFlush(device);
    ASSERT_EQ(Sent(DDI_CMD_RELEASE).size(), 1u);
    EXPECT_EQ(Sent(DDI_CMD_RELEASE)[0].As<DdiCmdRelease>().id, Data(dst)->id);
    EXPECT_TRUE(Sent(DDI_CMD_TEXTURE_OP).empty());
    EXPECT_EQ(memcmp(ImgImage(Data(dst)->image)[0], ImgImage(Data(src)->image)[0], 32 * 32 * 4), 0);

    // Built again: rectangles merge and go out at the next send.
    Data(dst)->queued = 0;
    // The release made the back end drop its texture. Unless it is reported as built again, the
    // device would not be one that has to hear about rectangles.
    Build(dst);
    backEnd.Clear();
    // Covers x 4 to 12 and y 8 to 16. The next copy covers x 16 to 20 and y 2 to 6, so the one box
    // around both is left 4, top 2, right 20, bottom 16, including pixels that neither copy
    // touched.
    GrTextureCopyRect(dst, {4, 8}, src, {0, 0, 8, 8}, 0, 0);
    GrTextureCopyRect(dst, {16, 2}, src, {0, 0, 4, 4}, 0, 0);
    GrDeviceFlush(device);
    const auto ops = Sent(DDI_CMD_TEXTURE_OP);
    ASSERT_EQ(ops.size(), 1u);
    const auto op = ops[0].As<DdiCmdTextureOp>();
    EXPECT_EQ(op.textureId, Data(dst)->id);
    EXPECT_EQ(op.left, 4u);
    EXPECT_EQ(op.top, 2u);
    EXPECT_EQ(op.right, 20u);
    EXPECT_EQ(op.bottom, 16u);
    EXPECT_TRUE(Sent(DDI_CMD_RELEASE).empty());
}

TEST_F(GrTexture, CopiesOutsideTheLevelsOrBoundsLogAndChangeNothing) {
    HGrTexture src = FromPattern(kImgFmtArgb8888, {16, 16}, 0, 3);
    HGrTexture dst = Blank(kImgFmtArgb8888, {16, 16});
    // A blank texture has no pixel data yet. This copy gives it some, so there is something to
    // compare after the two refused copies.
    GrTextureCopy(dst, {0, 0}, src, 0);
    const Bytes before(ImgImage(Data(dst)->image)[0], ImgImage(Data(dst)->image)[0] + 1024);
    Data(dst)->queued = 0;
    LogCapture log;
    // The texture is 16 wide, so its last column is 15 and a rectangle that starts at x = 16 lies
    // wholly outside.
    GrTextureCopyRect(dst, {16, 0}, src, {0, 0, 4, 4}, 0, 0);
    // A 16x16 chain has the levels 0 to 4, which makes 5 the first offset beyond the data.
    GrTextureCopyRect(dst, {0, 0}, src, {0, 0, 4, 4}, 5, 0);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("ProcessBlt(): Rectangle entirely outside bounds"), std::string::npos) << lines;
    EXPECT_NE(lines.find("ProcessBlt(): Level offset beyond available level data"), std::string::npos) << lines;
    EXPECT_EQ(Bytes(ImgImage(Data(dst)->image)[0], ImgImage(Data(dst)->image)[0] + 1024), before);
    // A refused copy must leave no dirty rectangle either, or the back end would be told to update
    // pixels that did not change.
    EXPECT_EQ(Data(dst)->inDirty, 0u);
}

TEST_F(GrTexture, LevelsAreRemovedDownToTheBlockSide) {
    HGrTexture four = FromPattern(kImgFmtDxt1, {4, 4}, GR_TEX_EDITABLE);
    HGrTexture eight = FromPattern(kImgFmtDxt1, {8, 8}, GR_TEX_EDITABLE);
    LogCapture log;
    // A 4x4 DXT1 texture has 3 levels, but the next one, 2x2, is smaller than a block and cannot
    // become the top level. The request is logged and the chain stays as it was.
    GrTextureRemoveLevel(four, 1);
    EXPECT_NE(log.Take().find("ProcessRemoveLevel(): Attempted to remove last level"), std::string::npos);
    EXPECT_EQ(Data(four)->levelCount, 3u);
    // From 8x8 one level can go: the top becomes 4x4 and 4 levels become 3. That is the same state
    // as the texture above, so the second removal is refused in the same way.
    GrTextureRemoveLevel(eight, 1);
    EXPECT_EQ(Data(eight)->levelCount, 3u);
    EXPECT_EQ(Data(eight)->size.width, 4u);
    EXPECT_TRUE(log.Take().empty());
    GrTextureRemoveLevel(eight, 1);
    EXPECT_NE(log.Take().find("Attempted to remove last level"), std::string::npos);
    EXPECT_EQ(Data(eight)->levelCount, 3u);
}

TEST_F(GrTexture, SamplingAlphaOfDxt5ClampsTheLevelAndAnswersOpaqueForOthers) {
    HGrTexture t = FromPattern(kImgFmtDxt5, {8, 8}, 0, 5);
    const float uv[2] = {1.0f, 0.0f};
    // An 8x8 texture ends at level 3, which is 1x1. Asking for level 9 has to give the same alpha
    // as sampling that level directly.
    const uint32_t last = ImgSampleAlpha(ImgImage(Data(t)->image)[3], kImgFmtDxt5, {1, 1}, 1.0f, 0.0f);
    EXPECT_EQ(GrTextureSampleAlpha(t, uv, 9), last);
    // A missing file's placeholder is DXT1: no stop, 255, logged once.
    HGrTexture other = FromPattern(kImgFmtDxt1, {8, 8}, 0, 5);
    LogCapture log;
    EXPECT_EQ(GrTextureSampleAlpha(other, uv, 0), 255u);
    EXPECT_EQ(GrTextureSampleAlpha(other, uv, 0), 255u);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("GrTextureSampleAlpha"), std::string::npos);
    // The second search starts one character past the first hit, so finding nothing proves that
    // two calls wrote one line.
    EXPECT_EQ(lines.find("GrTextureSampleAlpha", lines.find("GrTextureSampleAlpha") + 1), std::string::npos);
}

TEST_F(GrTexture, FlagsAreNormalisedAndTheLevelCountRuleApplies) {
    // GR_TEX_TAKE_IMAGE concerns the creation call alone and is not kept among the flags. Cursors
    // and render targets gain the flags against mips and skipped levels, and editable textures
    // gain GR_TEX_KEEP_COPY.
    EXPECT_EQ(GrTexNormalizeFlags(GR_TEX_TAKE_IMAGE | GR_TEX_CURSOR), GR_TEX_CURSOR | GR_TEX_NO_MIPS | GR_TEX_NO_LOD_SKIP);
    EXPECT_EQ(GrTexNormalizeFlags(GR_TEX_RENDER_TARGET), GR_TEX_RENDER_TARGET | GR_TEX_NO_MIPS | GR_TEX_NO_LOD_SKIP);
    EXPECT_EQ(GrTexNormalizeFlags(GR_TEX_EDITABLE), GR_TEX_EDITABLE | GR_TEX_KEEP_COPY);
    EXPECT_EQ(GrTexLevelCount(GR_TEX_LEVEL_COUNT, {64, 16}, 2), 2u);
    // A count of 0 asks for the full chain even with GR_TEX_LEVEL_COUNT set. It follows the longer
    // side: 64, 32, 16, 8, 4, 2, 1 is 7 levels. GR_TEX_NO_MIPS wins over any count, so 5 becomes
    // 1.
    EXPECT_EQ(GrTexLevelCount(GR_TEX_LEVEL_COUNT, {64, 16}, 0), 7u);
    EXPECT_EQ(GrTexLevelCount(GR_TEX_NO_MIPS, {64, 16}, 5), 1u);
    // A cursor of the wrong size is logged and left without data.
    LogCapture log;
    HGrTexture cursor = FromPattern(kImgFmtArgb8888, {16, 16}, GR_TEX_CURSOR);
    EXPECT_NE(log.Take().find("Cursor dimensions must be 32x32"), std::string::npos);
    EXPECT_EQ(Data(cursor)->loaded, 0u);
    // 12 is not a power of two. For a size given by the program this is an assertion, while a file
    // with such a size is logged and replaced by the placeholder.
    EXPECT_ASSERTS(GrTextureCreateBlank(kImgFmtArgb8888, {16, 12}, 0, 0));
}

TEST_F(GrTexture, MissingLevelsAreBuiltForFormatsWithoutABoxFilter) {
    // One level of a bump map, as a downloaded file may hold: the chain is
    // completed through the scaler instead of stopping the program.
    ImgImage bump = ImgCreate(kImgFmtVu88, {8, 8}, 1, nullptr);
    // One value everywhere, at 2 bytes a pixel. Whatever weights the scaler uses, the average
    // stays 0x40, so the check on the last level does not depend on the filter.
    memset(bump[0], 0x40, 8 * 8 * 2);
    HGrTexture t = Keep(GrTextureCreate(bump, kImgFmtVu88, {8, 8}, 1, 0));
    // Without GR_TEX_TAKE_IMAGE the caller keeps the image and frees it. The texture is read after
    // this line, so it must hold its own copy.
    ImgDestroy(bump);
    // One level was given, but neither GR_TEX_LEVEL_COUNT nor GR_TEX_NO_MIPS was set, so the
    // texture has the full chain of 8, 4, 2 and 1.
    ASSERT_EQ(Data(t)->levelCount, 4u);
    const uint8_t *last = ImgImage(Data(t)->image)[3];
    EXPECT_EQ(last[0], 0x40);
    EXPECT_EQ(last[1], 0x40);
}

TEST_F(GrTexture, AHandedImageIsTakenOnlyWhenItHoldsTheLevelsElseCopiedAndFreed) {
    // The whole chain handed over: the texture keeps that very block.
    ImgImage whole = Pattern(kImgFmtArgb8888, {8, 8}, 3);
    HGrTexture taken = Keep(GrTextureCreate(whole, kImgFmtArgb8888, {8, 8}, 4, GR_TEX_TAKE_IMAGE));
    // Comparing the pointers shows that nothing was copied. 8x8 needs 4 levels and 4 were handed
    // over, so the block can be used as it is.
    EXPECT_EQ(ImgImage(Data(taken)->image), whole);
    // One level handed over for a chain of four: refused, copied, the rest
    // built, and the handed block freed (the leak check would see it).
    ImgImage one = ImgCreate(kImgFmtArgb8888, {8, 8}, 1, nullptr);
    memset(one[0], 0x5A, 8 * 8 * 4);
    HGrTexture copied = Keep(GrTextureCreate(one, kImgFmtArgb8888, {8, 8}, 1, GR_TEX_TAKE_IMAGE));
    // Stops the test if the chain is short, because level 3 is read below. The block is not
    // destroyed here: it was handed over, and freeing it again would be a double free.
    ASSERT_EQ(Data(copied)->levelCount, 4u);
    EXPECT_EQ(ImgImage(Data(copied)->image)[0][0], 0x5A);
    EXPECT_EQ(ImgImage(Data(copied)->image)[3][0], 0x5A);
}

TEST_F(GrTexture, DeviceCommandsCarryTheTextureIds) {
    HGrTexture target = Keep(GrTextureCreateTarget({64, 32}, 1));
    const uint32_t targetId = Data(target)->id;
    EXPECT_EQ(Data(target)->format, kImgFmtArgb8888);
    EXPECT_EQ(Data(target)->flags, 0x10130u);
    GrDeviceSetRenderTarget(device, target, 1);
    ASSERT_EQ(Sent(DDI_CMD_SET_RENDER_TARGET).size(), 0u) << "the record waits in the frame's buffer";
    EXPECT_ASSERTS(GrDeviceSetRenderTarget(device, target, 0)) << "not inside the texture's open scene";
    GrDeviceSetRenderTarget(device, nullptr, 1);
    const auto targets = Sent(DDI_CMD_SET_RENDER_TARGET);
    // No record was visible after the first call and both are after the switch back, in the order
    // they were made. A null target is sent as kDdiNoTexture.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].As<DdiCmdSetRenderTarget>().textureId, targetId);
    EXPECT_EQ(targets[1].As<DdiCmdSetRenderTarget>().textureId, kDdiNoTexture);

    // A cursor texture is made ready first: its queued work has run.
    HGrTexture cursor = FromPattern(kImgFmtArgb8888, {32, 32}, GR_TEX_CURSOR | GR_TEX_EDITABLE);
    const GrPoint hot{3, 4};
    GrDeviceSetCursor(device, cursor, &hot);
    GrDeviceCopyBackBuffer(device, target);
    GrDevicePreloadTextures(device, 1, &cursor);
    const auto cursors = Sent(DDI_CMD_CURSOR);
    ASSERT_EQ(cursors.size(), 1u);
    EXPECT_EQ(cursors[0].As<DdiCmdCursor>().textureId, Data(cursor)->id);
    EXPECT_EQ(cursors[0].As<DdiCmdCursor>().hotY, 4);
    const auto copies = Sent(DDI_CMD_COPY);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].As<DdiCmdCopy>().textureId, targetId);
    const auto wanted = Sent(DDI_CMD_CREATE_TEXTURES);
    ASSERT_FALSE(wanted.empty());
    const GrSeen &last = wanted.back();
    const uint32_t cursorId = Data(cursor)->id;
    uint32_t word = 0;
    // After the first 12 bytes comes one bit for each texture id, 32 to a word. Id 37, for
    // instance, is bit 5 of the word at byte 16. memcpy is used because the byte buffer promises
    // no alignment for a 32-bit read.
    memcpy(&word, last.bytes.data() + 12 + 4 * (cursorId / 32), 4);
    EXPECT_TRUE(word & (1u << (cursorId % 32)));
    // Takes the cursor off the device before TearDown closes the texture's handle.
    GrDeviceSetCursor(device, nullptr, nullptr);
}

TEST_F(GrTexture, CubeTexturesDescribeAndBlitTheirFaces) {
    ImgCubeImage faces = ImgCreateCube(kImgFmtArgb8888, {8, 8}, 0);
    // Every byte of a level holds 0x10 * face + level, so a pixel tells where it came from: 0x51
    // can only be face 5, level 1.
    for (uint32_t f = 0; f < 6; ++f)
        for (uint32_t i = 0; i < 4; ++i)
            memset(faces[f][i], int(0x10 * f + i), ImgCalcLevelSize(kImgFmtArgb8888, {8, 8}, i));
    HGrTextureCube cube = GrTextureCubeCreate(faces, kImgFmtArgb8888, {8, 8}, 4, GR_TEX_TAKE_IMAGE);
    // Data() resolves 2D textures, so the cube's reference object is fetched by its tag. For the
    // same reason the cube handles are closed by hand below instead of going through Keep.
    auto *reference = static_cast<CIGrTexture *>(HandleGetObject(HandleOf(cube), kGrTagTexture));
    const uint32_t id = reference->data->id;
    uint32_t size[2], levels, flags;
    DdiTextureDescribe(id, size, &levels, &flags);
    EXPECT_EQ(size[0], 8u);
    EXPECT_EQ(levels, 4u);
    EXPECT_EQ(DdiTextureGetKind(id), uint32_t(GR_TEX_KIND_CUBE));
    // Level 1 of an 8x8 face is 4x4, which is 16 pixels in rows of 16 bytes, as the level record
    // states.
    std::vector<uint32_t> out(16, 0);
    const DdiCubeLevel level{out.data(), kImgFmtArgb8888, 16, 1};
    DdiTextureCubeBlt(id, 5, &level);
    EXPECT_EQ(out, std::vector<uint32_t>(16, 0x51515151u));
    EXPECT_ASSERTS(DdiTextureBltLevel(id, out.data(), nullptr)) << "a 2D callback on a cube";
    HandleClose(HandleOf(cube));

    // Opened by a name that has not arrived: 4x4, one level, its flags.
    char16_t name[3];
    FileIdToName(909, name);
    // The name stands for an archive file with no entry in the fake, so the cube stays pending and
    // the description falls back to the placeholder's size.
    HGrTextureCube pending = GrTextureCubeCreateFromFile(name, GR_TEX_NO_MIPS);
    reference = static_cast<CIGrTexture *>(HandleGetObject(HandleOf(pending), kGrTagTexture));
    DdiTextureDescribe(reference->data->id, size, &levels, &flags);
    EXPECT_EQ(size[0], 4u);
    EXPECT_EQ(size[1], 4u);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(flags, GR_TEX_NO_MIPS | GR_TEX_NO_LOD_SKIP);
    HandleClose(HandleOf(pending));
}

// ---------------------------------------------------------------------------
// Name caches
// ---------------------------------------------------------------------------
TEST_F(GrTexture, NamesShareOneTextureByNameAndMipsFlag) {
    g_grTextureFiles[u"/t/a.dds"].bytes = DdsFile(kImgFmtArgb8888, {8, 8}, 1);
    HGrTexture a1 = Keep(GrTextureCreateFromFile(u"/t/a.dds", 0));
    HGrTexture a2 = Keep(GrTextureCreateFromFile(u"/t/a.dds", 0));
    HGrTexture a3 = Keep(GrTextureCreateFromFile(u"/t/a.dds", GR_TEX_NO_MIPS));
    // Equal name and flags give the same reference object, not merely the same data.
    // GR_TEX_NO_MIPS needs a texture of its own, because its chain has 1 level instead of 4.
    EXPECT_EQ(GrTextureResolve(HandleOf(a1)), GrTextureResolve(HandleOf(a2)));
    EXPECT_NE(Data(a1), Data(a3));
    g_grTextureFiles[u"/t/A.dds"].bytes = g_grTextureFiles[u"/t/a.dds"].bytes;
    HGrTexture upper = Keep(GrTextureCreateFromFile(u"/t/A.dds", 0));
    EXPECT_NE(Data(upper), Data(a1)) << "names are hashed as they are spelt";
    EXPECT_EQ(Data(a1)->levelCount, 4u);
    EXPECT_EQ(Data(a3)->levelCount, 1u);
    EXPECT_TRUE(Data(a1)->valid && Data(a1)->loaded);
}

TEST_F(GrTexture, ArchiveNamesWaitSilentlyAndMissingOrBadFilesLeaveThePlaceholder) {
    char16_t archive[3];
    FileIdToName(0x1234, archive);
    LogCapture log;
    // No entry for this name exists in the fake yet. An archive name then counts as still on its
    // way and nothing is logged, whereas the missing disk path below is reported at once.
    HGrTexture pending = Keep(GrTextureCreateFromFile(archive, 0));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(Data(pending)->loaded, 0u);
    uint32_t size[2], levels, flags;
    DdiTextureDescribe(Data(pending)->id, size, &levels, &flags);
    EXPECT_EQ(size[0], 4u);
    EXPECT_EQ(levels, 1u);

    HGrTexture missing = Keep(GrTextureCreateFromFile(u"/t/missing.dds", 0));
    EXPECT_NE(log.Take().find("Texture '/t/missing.dds' file not found"), std::string::npos);
    EXPECT_EQ(Data(missing)->valid, 0u);
    EXPECT_EQ(Data(missing)->format, kImgFmtDxt1);
    EXPECT_EQ(Data(missing)->levelCount, 3u) << "4x4 placeholder, chain by the level count rule";

    struct Bad {
        const char16_t *name;
        Bytes bytes;
        const char *message;
    };
    // One file for each reason to refuse: sides of 2, a side of 48, and 40 bytes that no image
    // reader knows. Each logs its own message and leaves the texture not valid.
    const Bad bad[] = {
        {u"/t/small.dds", DdsFile(kImgFmtArgb8888, {2, 2}, 1), "Texture '/t/small.dds' dimensions too small"},
        {u"/t/odd.dds", DdsFile(kImgFmtArgb8888, {48, 64}, 1), "Texture '/t/odd.dds' dimensions not a power of two"},
        {u"/t/junk.dds", Bytes(40, 0x11), "Texture '/t/junk.dds' format unrecognized"},
    };
    for (const Bad &b : bad) {
        g_grTextureFiles[b.name].bytes = b.bytes;
        HGrTexture t = Keep(GrTextureCreateFromFile(b.name, 0));
        EXPECT_NE(log.Take().find(b.message), std::string::npos) << b.message;
        EXPECT_EQ(Data(t)->valid, 0u);
    }

    // An archive file that arrives undecodable is named by its id.
    g_grTextureFiles[archive].bytes = Bytes(64, 0x22);
    // A pending texture is looked at again after 10 passes, so fewer calls here would not reach
    // the file.
    for (int i = 0; i < 10; ++i)
        GrTextureLoadPass();
    EXPECT_NE(log.Take().find("Texture '0x001234' format unrecognized"), std::string::npos);
    EXPECT_EQ(Data(pending)->valid, 0u);
    // loaded is 1 while valid is 0: the load has come to an end, though without usable pixels. The
    // two fields have to be read together.
    EXPECT_EQ(Data(pending)->loaded, 1u);
}

TEST_F(GrTexture, TheFramePassStopsAfterTheFileThatPassesTheByteBudget) {
    const char16_t *names[] = {u"/t/1.dds", u"/t/2.dds", u"/t/3.dds"};
    std::vector<HGrTexture> t;
    for (const char16_t *n : names) {
        g_grTextureFiles[n].bytes = DdsFile(kImgFmtArgb8888, {64, 64}, 1, 40000);
        // Unreadable at creation, so all three textures become pending instead of loading on the
        // spot. They are made readable together afterwards, which makes them due in the same pass.
        g_grTextureFiles[n].readable = false;
        t.push_back(Keep(GrTextureCreateFromFile(n, 0)));
    }
    for (const char16_t *n : names)
        g_grTextureFiles[n].readable = true;
    for (int i = 0; i < 9; ++i)
        GrTextureLoadPass();
    EXPECT_EQ(Data(t[0])->loaded, 0u) << "looked at again only after 10 passes";
    GrTextureLoadPass();
    EXPECT_EQ(Data(t[0])->loaded, 1u);
    // After the first file the pass stands at 40000 bytes and goes on; after the second, at 80000,
    // it stops. The file that crosses the budget is still loaded whole.
    EXPECT_EQ(Data(t[1])->loaded, 1u);
    EXPECT_EQ(Data(t[2])->loaded, 0u);
    // The third texture is already due, so one more pass is enough and it does not wait another
    // ten.
    GrTextureLoadPass();
    EXPECT_EQ(Data(t[2])->loaded, 1u);
    EXPECT_EQ(Data(t[2])->valid, 1u);
}

TEST_F(GrTexture, ADiskFileRemovedBeforeItsRetryLeavesThePlaceholder) {
    g_grTextureFiles[u"/t/gone.dds"].bytes = DdsFile(kImgFmtArgb8888, {8, 8}, 1);
    HGrTexture t = Keep(GrTextureCreateFromFile(u"/t/gone.dds", GR_TEX_DROP_COPY));
    const uint32_t id = Data(t)->id;
    // The file was there at creation, so the pixels were loaded at once. The test needs them
    // present to show that dropping the copy removes them.
    ASSERT_TRUE(Data(t)->image);
    // The back end uploaded it and dropped the CPU copy; the file goes; the
    // next description asks for a reload that the pass cannot serve.
    DdiTextureDropCopy(id);
    EXPECT_EQ(Data(t)->image, nullptr);
    g_grTextureFiles[u"/t/gone.dds"].exists = false;
    uint32_t size[2], levels, flags;
    DdiTextureDescribe(id, size, &levels, &flags);
    // Describing a texture whose copy was dropped sets it back to not loaded, which is what puts
    // it in front of the load pass again.
    EXPECT_EQ(Data(t)->loaded, 0u);
    LogCapture log;
    for (int i = 0; i < 10; ++i)
        GrTextureLoadPass();
    EXPECT_NE(log.Take().find("Texture '/t/gone.dds' file not found"), std::string::npos);
    EXPECT_EQ(Data(t)->valid, 0u);
    // The failed retry ends the load: loaded goes back to 1, and the file reference is let go.
    EXPECT_EQ(Data(t)->loaded, 1u);
    EXPECT_EQ(Data(t)->file, nullptr);
}

// ---------------------------------------------------------------------------
// Queues and the budget
// ---------------------------------------------------------------------------
TEST_F(GrTexture, FlaggedCopiesRunSixAFrameWithinTheBudget) {
    char16_t name[3];
    FileIdToName(77, name);
    // The file does not exist yet, so the seven copies below cannot run and collect in the
    // texture's queue.
    HGrTexture dst = Keep(GrTextureCreateFromFile(name, GR_TEX_EDITABLE));
    HGrTexture src = FromPattern(kImgFmtArgb8888, {128, 128}, 0, 6);
    for (uint32_t i = 0; i < 7; ++i)
        GrTextureCopyRect(dst, {i * 16, 0}, src, {0, 0, 16, 16}, 0, 1);
    g_grTextureFiles[name].bytes = DdsFile(kImgFmtArgb8888, {128, 128}, 2);
    // The tenth pass loads the file and then serves the waiting queue, which is where the budget
    // takes effect.
    for (int i = 0; i < 10; ++i)
        GrTextureLoadPass();
    ASSERT_EQ(Data(dst)->loaded, 1u);
    uint32_t left = 0;
    // Operations hang in the queues of the textures they involve. This walk follows the link of
    // the destination's queue, where all seven copies were placed.
    for (CIGrTextureOp *op = Data(dst)->opHead; op; op = op->destinationLink.next)
        ++left;
    EXPECT_EQ(left, 1u) << "six copies of 10 units spend the 60";
    GrDeviceEndFrame(device);  // the budget is reset, then the queues served
    EXPECT_EQ(Data(dst)->opHead, nullptr);
}

TEST_F(GrTexture, QueuedWorkRunsInOrderAcrossBothTextures) {
    char16_t nameA[3], nameB[3];
    FileIdToName(101, nameA);
    FileIdToName(102, nameB);
    HGrTexture a = Keep(GrTextureCreateFromFile(nameA, GR_TEX_EDITABLE));
    HGrTexture b = Keep(GrTextureCreateFromFile(nameB, GR_TEX_EDITABLE));
    // An adjustment of A, then a copy from A into B: B sees the adjusted A.
    GrTextureAdjustColors(a, 0.25f, 1.0f, 0.0f, 1.0f, 1.0f);
    GrTextureCopy(b, {0, 0}, a, 0);
    g_grTextureFiles[nameB].bytes = DdsFile(kImgFmtArgb8888, {8, 8}, 3);
    for (int i = 0; i < 10; ++i)
        GrTextureLoadPass();
    ASSERT_EQ(Data(b)->loaded, 1u);
    // B is loaded, but running the copy now would take pixels from a texture that has none. It
    // also has to stay behind the adjustment queued earlier on A.
    EXPECT_NE(Data(b)->opHead, nullptr) << "the copy waits for A";
    g_grTextureFiles[nameA].bytes = DdsFile(kImgFmtArgb8888, {8, 8}, 4);
    for (int i = 0; i < 10; ++i)
        GrTextureLoadPass();
    EXPECT_EQ(Data(a)->opHead, nullptr);
    EXPECT_EQ(Data(b)->opHead, nullptr);
    // Equal textures alone would not prove the order. The comparison with the file's own pixels
    // below shows that the adjustment came first.
    EXPECT_EQ(memcmp(ImgImage(Data(b)->image)[0], ImgImage(Data(a)->image)[0], 256), 0);
    ImgImage raw = Pattern(kImgFmtArgb8888, {8, 8}, 4);  // the file's own pixels
    EXPECT_NE(memcmp(ImgImage(Data(a)->image)[0], raw[0], 256), 0) << "adjusted before it was copied";
    ImgDestroy(raw);
}

TEST_F(GrTexture, ForcingACopyWhoseSourceLoadsAndRunsItMeanwhileLeavesBothSound) {
    // The source is held by the queued copy alone; loading it (forced by
    // the destination) serves its queue, which runs the copy and lets the
    // source go before the destination's loop looks at the copy again.
    char16_t name[3];
    FileIdToName(301, name);
    g_grTextureFiles[name] = GrFakeFile{DdsFile(kImgFmtArgb8888, {8, 8}, 5), true, false};
    // Not passed to Keep, because the test closes this handle itself while the copy is still
    // queued.
    HGrTexture src = GrTextureCreateFromFile(name, 0);
    HGrTexture dst = Blank(kImgFmtArgb8888, {8, 8});
    GrTextureCopy(dst, {0, 0}, src, 0);
    HandleClose(HandleOf(src));
    ASSERT_NE(Data(dst)->opHead, nullptr) << "the copy waits for the source";
    // No load pass has run, so the source is loaded from inside this call, as part of making the
    // destination ready.
    Data(dst)->MakeReady();
    EXPECT_EQ(Data(dst)->opHead, nullptr);
    // Rebuilt with the seed that made the file. A match shows that the pixels came through the
    // source before it was let go.
    ImgImage raw = Pattern(kImgFmtArgb8888, {8, 8}, 5);
    EXPECT_EQ(memcmp(ImgImage(Data(dst)->image)[0], raw[0], 256), 0) << "the destination holds the file's pixels";
    ImgDestroy(raw);
}

TEST_F(GrTexture, ClosingTheLastHandleDiscardsWorkOnlyItWouldSee) {
    char16_t name[3];
    FileIdToName(201, name);
    HGrTexture t = GrTextureCreateFromFile(name, GR_TEX_EDITABLE);
    GrTextureAdjustColors(t, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f);
    GrTextureUnpack(t, 1);
    CIGrTexture2dData *d = Data(t);
    // An extra reference keeps the data alive past the closing of its last handle, so its queue
    // can still be inspected. It is given back at the end of the test.
    d->AddRef();
    HandleClose(HandleOf(t));
    // The file never arrived, so both operations were still waiting. No other texture reads their
    // result, and they are dropped rather than kept for a load.
    EXPECT_EQ(d->opHead, nullptr);
    d->Release();
}

TEST_F(GrTexture, WithTheBudgetOffOneFrameEmptiesEveryLoadedQueue) {
    HGrTexture src = FromPattern(kImgFmtArgb8888, {128, 128}, 0, 6);
    HGrTexture dst = Blank(kImgFmtArgb8888, {128, 128});
    GrTextureCopy(dst, {0, 0}, src, 0);
    // Twenty flagged copies are more than one frame's budget allows, so some must still be queued
    // when the loop ends.
    for (int i = 0; i < 20; ++i)
        GrTextureCopyRect(dst, {0, 0}, src, {0, 0, 8, 8}, 0, 1);
    EXPECT_NE(Data(dst)->opHead, nullptr) << "the budget is spent this frame";
    // Zero turns the budget off. With it on, a frame would again stop partway through the queue.
    GrTextureSetUpdateBudget(0);
    GrTextureBudgetReset();
    GrTextureFrameUpdate();
    EXPECT_EQ(Data(dst)->opHead, nullptr);
}

}  // namespace
