// The Direct3D 9 back end's textures over the software device: levels
// uploaded from the core's images, the creation bits, the placeholder and a
// render target without a render-target format ("nort"), stage binding,
// levels of detail, the budget as a table, rectangle updates, read back of
// a render target, and the restore order after a lost device.
#include <algorithm>
#include <map>
#include <random>

#include "Base/rtl/Log.h"
#include "Engine/Dx/Dx9ResTestSupport.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Dx/DxTexPattern.h"
#include "Img/ImgApi.h"

namespace {

// Texture ids the core does not own: their description comes from here.
struct FakeTexture {
    uint32_t kind = 0;
    uint32_t width = 8, height = 8, levels = 1, flags = 0;
    // The candidate formats, in the order in which textureGetFormat hands them out by index.
    std::vector<uint32_t> formats = {kImgFmtArgb8888};
};
// The callbacks are plain functions without captures, so they reach the fixture's data through
// these globals. They point at members of the running fixture and are null between tests.
std::map<uint32_t, FakeTexture> *g_fakes = nullptr;
std::vector<uint32_t> *g_heldIds = nullptr;  // ids in the order the device held them
// Receives left, top, right, bottom and the level count of each rectangle update. It stays null
// unless a test wants the record.
std::vector<std::vector<uint32_t>> *g_rects = nullptr;
// The callbacks as they were before the fakes went in; ids without a fake description are passed
// on to these.
DdiCallbacks g_real{};

std::vector<std::u16string> *g_log = nullptr;
// Copies each log line while g_log is set and drops it otherwise.
void LogSinkFn(uint32_t, const char16_t *text) {
    if (g_log)
        g_log->push_back(text);
}

// Puts a lookup in g_fakes in front of the core's texture callbacks. On entry cb must still hold
// the core's functions: if it already held the fakes, g_real would point back at them and an id
// without a fake description would recurse without end.
void InstallFakes(DdiCallbacks &cb) {
    g_real = cb;
    cb.textureGetKind = [](uint32_t id) {
        auto it = g_fakes->find(id);
        return it == g_fakes->end() ? g_real.textureGetKind(id) : it->second.kind;
    };
    cb.textureDescribe = [](uint32_t id, uint32_t *size, uint32_t *levels, uint32_t *flags) {
        auto it = g_fakes->find(id);
        if (it == g_fakes->end())
            return g_real.textureDescribe(id, size, levels, flags);
        size[0] = it->second.width;
        size[1] = it->second.height;
        *levels = it->second.levels;
        *flags = it->second.flags;
    };
    // The answer 0 past the last candidate tells the device that the list has ended. For a known
    // format the bits per pixel come from the image library.
    cb.textureGetFormat = [](uint32_t id, uint32_t i, uint32_t *format, uint32_t *bits) -> uint32_t {
        auto it = g_fakes->find(id);
        if (it == g_fakes->end())
            return g_real.textureGetFormat(id, i, format, bits);
        if (i >= it->second.formats.size())
            return 0;
        *format = it->second.formats[i];
        *bits = ImgFmtGetBitsPerPixel(ImgFormat(*format));
        return 1;
    };
    // A fake texture has no image behind it, so its levels are left unwritten. Tests that compare
    // texels use core textures instead.
    cb.textureBltLevel = [](uint32_t id, void *dst, const DdiTextureLevel *level) {
        if (!g_fakes->count(id))
            g_real.textureBltLevel(id, dst, level);
    };
    cb.textureBltRect = [](uint32_t id, void *dst, uint32_t format, const uint32_t *position, const uint32_t *size,
                           uint32_t pitch, const uint32_t *rect, uint32_t levels) {
        // Recorded before the id is looked up, so updates of fake and core textures both appear.
        if (g_rects)
            g_rects->push_back({rect[0], rect[1], rect[2], rect[3], levels});
        if (!g_fakes->count(id))
            g_real.textureBltRect(id, dst, format, position, size, pitch, rect, levels);
    };
    // The device record here is not the core's: the core is not told.
    cb.idCreated = [](uint32_t, uint32_t kind, uint32_t id) {
        // Only ids reported with kind 11 are noted, and the tests compare these with texture ids.
        if (kind == 11 && g_heldIds)
            g_heldIds->push_back(id);
    };
}

// Fixture for textures of two sorts: real ones of the core, made by Texture, and ones that exist
// only as a description, made by Fake. Both are created through the same back-end call and differ
// only in where the callbacks find their data.
class Dx9Tex : public Dx9ResTest {
  protected:
    void SetUp() override { Start("default"); }
    // Opens a device and puts the fakes in front of it. It is apart from SetUp so that a test can
    // start again on another profile. g_fakes must be set before anything asks about a texture,
    // since the callbacks use it unchecked.
    void Start(const char *profile) {
        Open(profile);
        g_fakes = &fakes;
        g_heldIds = &held;
        InstallFakes(Dx9Global().callbacks);
        Dx9TextureProbeFormats(device);
    }
    // The list is emptied after closing, so a second teardown in the same test does not close a
    // handle twice.
    void CloseCoreObjects() override {
        for (HGrTexture t : textures)
            HandleClose(HandleOf(t));
        textures.clear();
    }
    // The globals are cleared only after the base class has finished, because its teardown may
    // still call back through g_fakes.
    void TearDown() override {
        Dx9ResTest::TearDown();
        g_fakes = nullptr;
        g_heldIds = nullptr;
        g_rects = nullptr;
    }
    // The running number seeds the pattern, so textures within one test get different seeds. The
    // copy is kept because tests compare the device's texels with the core's image afterwards.
    HGrTexture Texture(ImgFormat format, ImgSize size) {
        HGrTexture t = GrTextureCreate(DxTexPattern(format, size, uint32_t(textures.size() + 1)), format, size,
                                       ImgCalcLevelCount(size), GR_TEX_KEEP_COPY | GR_TEX_TAKE_IMAGE);
        textures.push_back(t);
        return t;
    }
    static uint32_t Id(HGrTexture t) { return GrTexture2dResolve(t, nullptr)->id; }
    // The description has to be in the map before the creation call, which asks for size, levels
    // and formats through the callbacks. Using an id again replaces its description.
    Dx9Texture *Fake(uint32_t id, const FakeTexture &f) {
        fakes[id] = f;
        return Dx9TextureCreate(device, id);
    }
    // Null both for an id beyond the table and for an empty slot within it.
    Dx9Texture *At(uint32_t id) { return id < device->textures.count ? device->textures.data[id] : nullptr; }

    std::map<uint32_t, FakeTexture> fakes;
    std::vector<uint32_t> held;
    std::vector<HGrTexture> textures;
};

TEST_F(Dx9Tex, UploadedLevelsEqualTheImageLibrarysLevels) {
    for (ImgFormat format : {kImgFmtDxt5, kImgFmtArgb8888, kImgFmtRgb565, kImgFmtDxt1}) {
        const ImgSize size{64, 32};
        HGrTexture h = Texture(format, size);
        Dx9Texture *t = Dx9TextureCreate(device, Id(h));
        ASSERT_TRUE(t && t->texture);
        EXPECT_EQ(t->format, uint32_t(format));
        // The longer edge decides the count: 64, 32, 16, 8, 4, 2, 1 make seven levels.
        EXPECT_EQ(t->levels, 7u);
        EXPECT_EQ(t->managed, 1u);
        auto *tex = static_cast<IDirect3DTexture9 *>(t->texture);
        const ImgImage image = static_cast<ImgImage>(GrTexture2dResolve(h, nullptr)->image);
        for (uint32_t level = 0; level < t->levels; ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(tex->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            // The rows of the level as the image library lays them out.
            const ImgSize ls{std::max(1u, size.width >> level), std::max(1u, size.height >> level)};
            const uint64_t packed = ImgCalcLevelSize(format, size, level);
            const bool blocks = format == kImgFmtDxt5 || format == kImgFmtDxt1;
            // Compressed formats store rows of 4x4 blocks, rounded up. Level 3 of the 64x32 image
            // is 8x4 and has one block row; level 5 is 2x1 and still has one.
            const uint32_t blockRows = blocks ? (ls.height + 3) / 4 : ls.height;
            // The library's rows are tightly packed while the locked level has its own pitch, so
            // each row is compared by itself and padding is ignored.
            const uint64_t row = packed / blockRows;
            for (uint32_t r = 0; r < blockRows; ++r)
                ASSERT_EQ(memcmp(static_cast<uint8_t *>(locked.pBits) + size_t(r) * uint32_t(locked.Pitch),
                                 image[level] + r * row, row),
                          0)
                    << format << " level " << level << " row " << r;
            tex->UnlockRect(level);
        }
        // Memory: the top level x 4 / 3 for a chain.
        EXPECT_EQ(t->size, 64u * 32u * ImgFmtGetBitsPerPixel(format) / 8u * 4u / 3u);
    }
    EXPECT_EQ(held.size(), 4u) << "each texture held by the device";
}

TEST_F(Dx9Tex, CreateTexturesNamesIdsHighestBitFirst) {
    for (uint32_t id : {1u, 2u, 63u})
        fakes[id] = FakeTexture{};
    // The bit words have to follow the command directly, and header.size has to cover both,
    // because the record's size limits how many words may be read.
    struct {
        DdiCmdCreateTextures cmd;
        uint32_t words[2];
    } rec{};
    rec.cmd.header = {sizeof rec, DDI_CMD_CREATE_TEXTURES};
    rec.cmd.wordCount = 2;
    // Bit b of word w names id 32 x w + b. 0x6 names 1 and 2, and bit 31 of the second word names
    // 63.
    rec.words[0] = 0x6;
    rec.words[1] = 0x80000000u;
    EXPECT_EQ(Dx9CreateTextures(device, &rec.cmd), kDdiOk);
    // Words are taken from the first on, but the bits within a word from the top down, so 2 comes
    // before 1 and 63 comes last.
    EXPECT_EQ(held, (std::vector<uint32_t>{2, 1, 63}));
    EXPECT_EQ(device->textures.count, 65u);
    // Named again in a later frame: marked used, not made again, nothing
    // counted as uploaded.
    device->frameCounter = 5;
    EXPECT_EQ(Dx9CreateTextures(device, &rec.cmd), kDdiOk);
    EXPECT_EQ(held.size(), 3u);
    EXPECT_EQ(At(63)->lastUsed, 5u);
    EXPECT_EQ(device->frameUploadBytes, 0u);
    EXPECT_EQ(ListLast(&device->textureList), At(63)) << "the last named is the most recently used";

    // A word count beyond the record reads only the words it holds.
    rec.cmd.wordCount = 1000000;
    EXPECT_EQ(Dx9CreateTextures(device, &rec.cmd), kDdiOk);
    EXPECT_EQ(device->textures.count, 65u);
}

TEST_F(Dx9Tex, FormatWalkPlaceholderAndLevelOfDetailAtCreation) {
    // No candidate the device takes: a 4x4 one-level A4R4G4B4 stand-in.
    Dx9Texture *p = Fake(3, {0, 64, 64, 7, 0, {kImgFmtP8, kImgFmtAl8}});
    ASSERT_TRUE(p->texture);
    EXPECT_EQ(p->format, 23u);
    D3DSURFACE_DESC9 desc{};
    ASSERT_EQ(static_cast<IDirect3DTexture9 *>(p->texture)->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(p->texture->GetLevelCount(), 1u);
    // 4 x 4 texels of two bytes each, with no addition for a chain because there is one level.
    EXPECT_EQ(p->size, 32u);

    // DXT1 is skipped for one-bit alpha under the workaround.
    const FakeTexture dxt{0, 16, 16, 1, kDxTexDxt1Alpha, {kImgFmtDxt1, kImgFmtDxt3}};
    EXPECT_EQ(Fake(4, dxt)->format, uint32_t(kImgFmtDxt1));
    // The bit stays set for the rest of the test, so the next two textures show that the
    // workaround needs the alpha flag as well.
    device->adapter.compatFlags |= 0x200000;
    EXPECT_EQ(Fake(5, dxt)->format, uint32_t(kImgFmtDxt3));
    FakeTexture plainDxt = dxt;
    plainDxt.flags = 0;
    EXPECT_EQ(Fake(6, plainDxt)->format, uint32_t(kImgFmtDxt1)) << "without the alpha flag";

    // Priority and preload; a level of detail by the reduction at creation.
    PlatD3dRecordStart();
    // The resident flag alone should bring about one priority call and one preload.
    Fake(7, {0, 64, 64, 7, kDxTexResident, {kImgFmtArgb8888}});
    PlatD3dRecordStop();
    EXPECT_EQ(Calls("SetPriority").size(), 1u);
    EXPECT_EQ(Calls("PreLoad").size(), 1u);
    // Read when a texture is created, so it must be set before the textures below are made. The
    // expected level is the reduction held within each texture's own limits.
    device->reductionLevel = 2;
    EXPECT_EQ(Fake(8, {0, 64, 64, 7, 0, {kImgFmtArgb8888}})->lod, 2u);
    // The bias gives one level more detail: 2 - 1 = 1.
    EXPECT_EQ(Fake(9, {0, 64, 64, 7, kDxTexLodBias, {kImgFmtArgb8888}})->lod, 1u);
    EXPECT_EQ(Fake(10, {0, 64, 64, 2, 0, {kImgFmtArgb8888}})->lod, 1u) << "at most the last level";
    EXPECT_EQ(Fake(11, {0, 64, 64, 7, kDxTexNoLodSkip, {kImgFmtArgb8888}})->lod, 0u);
    EXPECT_EQ(Fake(12, {0, 4, 4, 3, 0, {kImgFmtArgb8888}})->lod, 0u);
    // Only the levels in use count. Level 2 of 64x64 is 16x16, which is 1024 bytes, or 1365 with
    // the levels below it.
    EXPECT_EQ(At(8)->size, 16u * 16u * 4u * 4u / 3u);
}

// A device without render-target formats ("nort"): the target becomes a
// plain placeholder after the log line, and asking for it as a target
// answers 7.
TEST_F(Dx9Tex, RenderTargetWithoutATargetFormatLogsAndStandsInAsAPlainTexture) {
    // Closes the device that SetUp opened. The fakes are cleared only afterwards, since the
    // callbacks may look into the map while it closes.
    Dx9ResTest::TearDown();
    fakes.clear();
    held.clear();
    Start("nort");
    EXPECT_EQ(device->renderTargetFormats, 0u);
    EXPECT_FALSE(device->adapter.capsFlags & kDxCapsRenderTargets);
    EXPECT_NE(device->textureFormats, 0u);
    std::vector<std::u16string> log;
    // The sink is attached only around the one creation, so the count of log lines belongs to it
    // alone.
    g_log = &log;
    LogAddSink(&LogSinkFn);
    Dx9Texture *t = Fake(2, {0, 64, 64, 1, kDxTexRenderTarget, {kImgFmtArgb8888, kImgFmtRgb565}});
    LogRemoveSink(&LogSinkFn);
    g_log = nullptr;
    ASSERT_EQ(log.size(), 1u);
    // Position 0 means that the line begins with this text.
    EXPECT_EQ(log[0].find(u"Format 0, BB format "), 0u);
    EXPECT_NE(log[0].find(u", Rt formats 0x0, devCaps 0x"), std::u16string::npos);
    // The flag is dropped from the texture's own record, and from then on it is handled like any
    // managed texture.
    EXPECT_FALSE(t->flags & kDxTexRenderTarget);
    EXPECT_EQ(t->managed, 1u);
    EXPECT_EQ(t->width, 4u);
    IDirect3DSurface9 *s = nullptr;
    uint32_t size[2] = {};
    // The fourth argument asks for the surface as a render target. On refusal the output pointer
    // stays null, so there is nothing to release.
    EXPECT_EQ(Dx9TextureGetSurface(device, 2, 0, 1, nullptr, size, &s), kDdiUnavailable);
    EXPECT_EQ(s, nullptr);
    // As a plain texture it answers its surface.
    EXPECT_EQ(Dx9TextureGetSurface(device, 2, 0, 0, nullptr, size, &s), kDdiOk);
    ASSERT_NE(s, nullptr);
    s->Release();
}

TEST_F(Dx9Tex, StagesBindOnChangeCountAFirstUseOnceAndKeepTheSmallerPriority) {
    Dx9Texture *a = Fake(1, {0, 32, 32, 1, 0, {kImgFmtArgb8888}});
    Fake(2, {0, 32, 32, 1, 0, {kImgFmtArgb8888}});
    // Moved on after the creation, so that the first bind of each texture counts as its first use
    // in a new frame.
    device->frameCounter = 2;
    const uint32_t both[2] = {1, 1};
    PlatD3dRecordStart();
    Dx9TextureBindStages(device, 2, both, 5.0f);
    Dx9TextureBindStages(device, 2, both, 3.0f);  // unchanged: no call
    const uint32_t other[2] = {1, 2};
    // Only stage 1 changes here. Two calls from the first bind and one from this make the three
    // expected below.
    Dx9TextureBindStages(device, 2, other, 1.0f);
    PlatD3dRecordStop();
    // 32 x 32 x 4 = 4096 bytes for each texture; the first is bound to two stages and is still
    // counted once.
    EXPECT_EQ(device->frameUploadBytes, 4096u + 4096u) << "each texture once in the frame";
    EXPECT_EQ(a->priority, 5.0f) << "rebinding an unchanged stage passes no priority";
    EXPECT_EQ(At(2)->priority, 1.0f);
    const auto sets = Calls("SetTexture");
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].args[0], 1u) << "the highest stage first";
    EXPECT_EQ(sets[2].args[0], 1u);

    // A smaller priority in the same frame is kept, a larger one is not.
    const uint32_t first[1] = {1};
    const uint32_t none[1] = {kDx9None};
    // An unchanged stage passes no priority on, so the stage is emptied before each rebind. The
    // 2.0 then replaces 5.0, and the 9.0 is ignored.
    Dx9TextureBindStages(device, 1, none, 0);
    Dx9TextureBindStages(device, 1, first, 2.0f);
    Dx9TextureBindStages(device, 1, none, 0);
    Dx9TextureBindStages(device, 1, first, 9.0f);
    EXPECT_EQ(a->priority, 2.0f);
    EXPECT_EQ(device->frameUploadBytes, 8192u);
    // An unknown id is made on binding.
    fakes[40] = FakeTexture{};
    const uint32_t fresh[1] = {40};
    // Nothing has created id 40 before this call; its description in the map is enough.
    Dx9TextureBindStages(device, 1, fresh, 1.0f);
    EXPECT_NE(At(40), nullptr);
    const uint32_t pair[2] = {2, 1};
    Dx9TextureBindStages(device, 2, pair, 1.0f);
    // Drops the calls recorded earlier in the test, so that only those of the unbinding are
    // counted.
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    Dx9TextureUnbindAll(device);
    PlatD3dRecordStop();
    EXPECT_EQ(device->boundStageCount, 0u);
    ASSERT_EQ(Calls("SetTexture").size(), 2u) << "stages 1 and 0 held textures";
    EXPECT_EQ(Calls("SetTexture")[0].args[0], 1u);
}

TEST_F(Dx9Tex, ReductionSkipsSmallTexturesAndKeepsTheCountBeyondIt) {
    Dx9Texture *small = Fake(1, {0, 4, 4, 3, 0, {kImgFmtArgb8888}});
    Dx9Texture *wide = Fake(2, {0, 8, 4, 4, 0, {kImgFmtArgb8888}});
    Dx9Texture *target = Fake(3, {0, 64, 64, 1, kDxTexRenderTarget, {kImgFmtArgb8888}});
    Dx9Texture *biased = Fake(4, {0, 64, 64, 7, kDxTexLodBias, {kImgFmtArgb8888}});
    Dx9TextureSetReduction(device, 1);
    EXPECT_EQ(small->lod, 0u) << "4 by 4 is never reduced";
    EXPECT_EQ(wide->lod, 1u) << "8 by 4 is";
    // Level 1 of 8x4 is 4x2: 32 bytes, and 42 with the rest of the chain after integer division.
    EXPECT_EQ(wide->size, 4u * 2u * 4u * 4u / 3u);
    EXPECT_EQ(target->lod, 0u);
    // The reduction of 1 less the bias of 1 leaves level 0.
    EXPECT_EQ(biased->lod, 0u) << "one level more detail";
    // The return value says whether the level changed. texturesReduced counts textures above level
    // 0, and wide is the only one here.
    EXPECT_EQ(Dx9TextureSetLod(wide, 3), 1u);
    EXPECT_EQ(device->texturesReduced, 1u);
    // Four levels make 3 the last, so 9 becomes 3 and nothing changes.
    EXPECT_EQ(Dx9TextureSetLod(wide, 9), 0u) << "clamped to the last level, already there";
    Dx9TextureSetReduction(device, 0);
    EXPECT_EQ(wide->lod, 0u);
    EXPECT_EQ(device->texturesReduced, 0u);
}

TEST_F(Dx9Tex, BudgetRaisesUpToFourLevelsAFrameAndLowersOneAfterQuietFrames) {
    // A texture's state before the pass. The priority acts as a distance: larger values are
    // farther away and lose detail first.
    struct Tex {
        uint32_t edge, lod, flags;
        float priority;
    };
    // One row of the table. frameSinceOver is the number of frames since the budget was last
    // exceeded, and lods gives the expected level of each texture in the order of textures.
    struct Case {
        const char *what;
        uint32_t budget, surface, frameSinceOver, reduction;
        std::vector<Tex> textures;
        std::vector<uint32_t> lods;  // after the pass
    };
    constexpr uint32_t MB = 1u << 20;
    // A 512 x 512 ARGB chain: 1,398,101 bytes at level 0, 349,525 at 1.
    const Case cases[] = {
        {"within budget, nothing reduced: nothing moves", 8 * MB, 0, 1000, 0,
         {{512, 0, 0, 1}, {512, 0, 0, 1}}, {0, 0}},
        {"over budget: the least reduced, then the farthest, raised first", 2 * MB, 0, 0, 0,
         {{512, 0, 0, 1}, {512, 0, 0, 7}, {512, 1, 0, 9}}, {0, 1, 1}},
        {"at most four a frame", 1, 0, 0, 0,
         {{512, 0, 0, 1}, {512, 0, 0, 2}, {512, 0, 0, 3}, {512, 0, 0, 4}, {512, 0, 0, 5}}, {0, 1, 1, 1, 1}},
        {"textures that may not be reduced stay", 1, 0, 0, 0,
         {{512, 0, kDxTexNoLodSkip, 1}, {512, 0, kDxTexNoBudget, 1}, {512, 0, 0, 1}}, {0, 0, 1}},
        {"surfaces of 7/8 of the budget: no pass", 8 * MB, 7 * MB, 0, 0, {{512, 0, 0, 1}, {512, 0, 0, 1}},
         {0, 0}},
        {"under budget after 601 quiet frames: the most reduced, nearest, lowered once", 16 * MB, 0, 601, 0,
         {{512, 2, 0, 5}, {512, 2, 0, 1}, {512, 1, 0, 1}}, {2, 1, 1}},
        {"after only 600 quiet frames: nothing", 16 * MB, 0, 600, 0, {{512, 2, 0, 5}}, {2}},
        {"not below the reduction level", 16 * MB, 0, 700, 1, {{512, 1, 0, 5}}, {1}},
        // Used: 2 x 87,381 bytes; a level down adds 262,144 to one of them,
        // past 300,000 = budget - 1 MB.
        {"only when the larger size leaves a megabyte", MB + 300000, 0, 700, 0,
         {{512, 2, 0, 1}, {512, 2, 0, 2}}, {2, 2}},
        {"the first whose larger size fits is lowered", MB + 500000, 0, 700, 0,
         {{512, 2, 0, 1}, {512, 2, 0, 2}}, {1, 2}},
    };
    // In the second row 1,398,101 x 2 + 349,525 = 3,145,727 bytes are in use. Raising the farther
    // full-size texture frees 1,048,576 and leaves 2,097,151, one byte under 2 MB, so a single
    // step is enough. In the last row lowering one texture gives 174,762 + 262,144 = 436,906,
    // which fits within 500,000; the second would not fit as well.
    for (const Case &c : cases) {
        // The argument 1 drops managed textures too, so that ids from 1 on are created afresh for
        // each row.
        Dx9TextureReleaseAll(device, 1);
        fakes.clear();
        device->frameCounter = 1;
        device->reductionLevel = c.reduction;
        device->texturesReduced = 0;
        std::vector<Dx9Texture *> made;
        for (uint32_t i = 0; i < c.textures.size(); ++i) {
            const Tex &t = c.textures[i];
            Dx9Texture *x = Fake(i + 1, {0, t.edge, t.edge, 10, t.flags, {kImgFmtArgb8888}});
            // Sets the starting level outright, whatever level the reduction gave at creation.
            Dx9TextureSetLod(x, t.lod);
            made.push_back(x);
        }
        // Far from creation frame 1, so the binds below are first uses in their frame and store
        // the priorities of the row.
        device->frameCounter = 2000;
        // A distance of 601 gives frame 1399. The rows with 601 and 600 pin the exact limit for
        // lowering.
        device->lastOverBudgetFrame = 2000 - c.frameSinceOver;
        device->videoMemoryLeft = c.budget;
        device->frameUploadBytes = 0;
        // Each texture is bound alone to stage 0, which marks it used in this frame and stores its
        // priority.
        for (uint32_t i = 0; i < made.size(); ++i) {
            const uint32_t id[1] = {i + 1};
            Dx9TextureBindStages(device, 1, id, c.textures[i].priority);
        }
        Dx9TextureUnbindAll(device);
        // The budget pass runs here, on the priorities and use marks left by the binds.
        Dx9TextureFrameEnd(device, c.surface);
        std::vector<uint32_t> lods;
        for (Dx9Texture *x : made)
            lods.push_back(x->lod);
        EXPECT_EQ(lods, c.lods) << c.what;
    }
}

TEST_F(Dx9Tex, RectangleUpdateLocksWithoutDirtyTrackingAndMarksTheClampedRectangle) {
    HGrTexture h = Texture(kImgFmtArgb8888, {32, 32});
    Dx9Texture *t = Dx9TextureCreate(device, Id(h));
    std::vector<std::vector<uint32_t>> rects;
    g_rects = &rects;
    DdiCmdTextureOp op{};
    op.header = {sizeof op, DDI_CMD_TEXTURE_OP};
    op.textureId = t->id;
    op.left = 4;
    op.top = 2;
    // Beyond the 32 texels of the texture, so the rectangle is expected to be cut at 32.
    op.right = 100;
    op.bottom = 8;
    PlatD3dRecordStart();
    EXPECT_EQ(Dx9TextureUpdateRect(device, &op), kDdiOk);
    op.left = 40;  // empty after the clamp
    EXPECT_EQ(Dx9TextureUpdateRect(device, &op), kDdiOk);
    // An id without a texture is answered with success, and the counts below show that it led to
    // no lock and no dirty rectangle.
    op.textureId = 999;  // unknown
    EXPECT_EQ(Dx9TextureUpdateRect(device, &op), kDdiOk);
    PlatD3dRecordStop();
    // A single entry: only the first of the three updates reached the callback. The last number is
    // the six levels of a 32x32 chain.
    EXPECT_EQ(rects, (std::vector<std::vector<uint32_t>>{{4, 2, 32, 8, 6}}));
    const auto locks = Calls("LockRect");
    ASSERT_EQ(locks.size(), 6u) << "every level";
    // Locking without dirty tracking leaves the runtime unaware of the change. The one
    // AddDirtyRect then marks just the updated part and not the whole level.
    for (const PlatD3dCall &c : locks)
        EXPECT_EQ(c.args[4], uint64_t(D3DLOCK_NO_DIRTY_UPDATE));
    EXPECT_EQ(Calls("AddDirtyRect").size(), 1u);
    // The level holds the image's texels in the rectangle.
    const ImgImage image = static_cast<ImgImage>(GrTexture2dResolve(h, nullptr)->image);
    D3DLOCKED_RECT locked{};
    auto *tex = static_cast<IDirect3DTexture9 *>(t->texture);
    ASSERT_EQ(tex->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Row 5 lies within rows 2 to 7. A row of the image is 32 x 4 = 128 bytes, the rectangle
    // starts at texel 4, which is byte 16, and 32 - 4 = 28 texels remain.
    EXPECT_EQ(memcmp(static_cast<uint8_t *>(locked.pBits) + 5 * locked.Pitch + 4 * 4, image[0] + 5 * 128 + 16, 28 * 4),
              0);
    tex->UnlockRect(0);
}

TEST_F(Dx9Tex, RenderTargetReadBackGoesThroughItsSystemMemoryCopy) {
    // A render target lives in the default pool, hence managed is 0 below, and its texels have to
    // be copied to system memory before they can be read.
    Dx9Texture *t = Fake(5, {0, 16, 16, 1, kDxTexRenderTarget, {kImgFmtArgb8888}});
    ASSERT_TRUE(t->texture);
    EXPECT_EQ(t->managed, 0u);
    IDirect3DSurface9 *s = nullptr;
    uint32_t format = 0, size[2] = {};
    EXPECT_EQ(Dx9TextureGetSurface(device, 5, 1, 1, &format, size, &s), kDdiOk);
    ASSERT_NE(s, nullptr);
    D3DSURFACE_DESC9 desc{};
    s->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(format, uint32_t(kImgFmtArgb8888));
    EXPECT_EQ(size[0], 16u);
    s->Release();
    struct Row {
        HRESULT hr;
        DdiResult result;
    };
    // Each failure of the copy must come back as its own result, so that a caller can tell a lost
    // device from a driver error. The pointer must be null again even though s held the address of
    // a released surface before.
    for (const Row &r : {Row{D3DERR_DRIVERINTERNALERROR, kDdiDriverError}, Row{D3DERR_DEVICELOST, kDdiDeviceLost},
                         Row{D3DERR_NOTAVAILABLE, kDdiUnavailable}}) {
        PlatD3dInject("GetRenderTargetData", 1, r.hr);
        EXPECT_EQ(Dx9TextureGetSurface(device, 5, 1, 1, nullptr, nullptr, &s), r.result) << std::hex << r.hr;
        EXPECT_EQ(s, nullptr);
        PlatD3dInjectClear();
    }
    // Without read back: the texture's own surface.
    EXPECT_EQ(Dx9TextureGetSurface(device, 5, 0, 1, nullptr, nullptr, &s), kDdiOk);
    // The description shows which surface came back: the default pool means the target itself and
    // not a copy.
    s->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    s->Release();
}

TEST_F(Dx9Tex, LossReleasesTheDefaultPoolAndRestoreRemakesTargetsFirstThenPriorityThenSize) {
    Dx9Texture *plain = Fake(1, {0, 64, 64, 1, 0, {kImgFmtArgb8888}});
    // Kept to prove that the managed texture is the same object after the loss and after the
    // restore, not one made again.
    IDirect3DBaseTexture9 *kept = plain->texture;
    Fake(2, {0, 16, 16, 1, kDxTexRenderTarget, {kImgFmtArgb8888}});
    Fake(3, {0, 64, 64, 1, kDxTexRenderTarget, {kImgFmtArgb8888}});
    Fake(4, {0, 8, 8, 1, kDxTexRenderTarget | kDxTexResident, {kImgFmtArgb8888}});
    Fake(5, {0, 32, 32, 1, kDxTexRenderTarget, {kImgFmtArgb8888}});
    PlatD3dLoseDevice9(d3d);
    EXPECT_EQ(d3d->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // With 0 only default-pool textures are released. Their records stay in the table with a null
    // texture, which is what the restore works from.
    Dx9TextureReleaseAll(device, 0);
    for (uint32_t id = 2; id <= 5; ++id)
        EXPECT_EQ(At(id)->texture, nullptr) << id;
    EXPECT_EQ(At(1)->texture, kept) << "managed textures survive";
    D3DPRESENT_PARAMETERS9 p = Params();
    // Direct3D 9 refuses a reset while any default-pool resource is alive, so a forgotten
    // reference would fail here.
    ASSERT_EQ(d3d->Reset(&p), D3D_OK) << "nothing of the default pool is left";
    // Emptied so that the list shows only the order of the restore and not that of the creation.
    held.clear();
    // The formats are probed again before the restore, as in Start, since the remade targets
    // depend on them.
    Dx9TextureProbeFormats(device);
    Dx9TextureRestore(device);
    // Id 4 is resident and comes first although it is the smallest. The others follow by size: 64,
    // 32, then 16 texels wide. The managed texture 1 does not appear because it was not remade.
    EXPECT_EQ(held, (std::vector<uint32_t>{4, 3, 5, 2}));
    for (uint32_t id = 2; id <= 5; ++id) {
        ASSERT_NE(At(id)->texture, nullptr) << id;
        EXPECT_TRUE(At(id)->flags & kDxTexRenderTarget);
    }
    EXPECT_EQ(At(1)->texture, kept);
}

}  // namespace
