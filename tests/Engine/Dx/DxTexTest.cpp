// Device textures of the Direct3D 8 back end over the software device and
// the core's textures: upload, format choice and its skip rules, the
// placeholder, wanted bits, rectangle updates, stage binding, detail levels
// and the memory budget.
#include <cstring>
#include <random>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Dx/DxTexPattern.h"
#include "Img/ImgApi.h"

namespace {

// Exercises the device-side textures by making core textures of seeded random bytes, reaching each
// one's device object by id and checking its fields, its pixels or the recorded Direct3D calls.
// Tests call SetUpDevice themselves, so one that needs another device profile can set it first.
// Find creates the device texture on the first lookup, so the point where a test calls it decides
// which caps, flags and detail reduction the creation sees. Handles kept in the shared list are
// closed in TearDown before the base fixture's teardown runs.
class DxTex : public DxTest {
  protected:
    void SetUpDevice() {
        d = MakeWindowed();
        x = Dx(d);
        ASSERT_TRUE(x && x->d3dDevice);
    }
    void TearDown() override {
        for (HGrTexture t : textures)
            HandleClose(HandleOf(t));
        textures.clear();
        DxTest::TearDown();
    }
    // Levels of 0 ask for the full chain. The seed is the list size plus one, so textures made in
    // one test hold different bytes. The handle joins the list that TearDown closes, so a test
    // that closes it early must also take it off the list.
    HGrTexture Texture(ImgFormat format, ImgSize size, uint32_t flags = 0, uint32_t levels = 0) {
        if (!levels)
            levels = ImgCalcLevelCount(size);
        HGrTexture t = GrTextureCreate(DxTexPattern(format, size, uint32_t(textures.size() + 1)), format, size,
                                       levels, flags | GR_TEX_TAKE_IMAGE);
        textures.push_back(t);
        return t;
    }
    static uint32_t Id(HGrTexture t) { return GrTexture2dResolve(t, nullptr)->id; }
    DxTexture *Find(HGrTexture t) { return DxTexFind(x, Id(t)); }

    HGrDevice d = nullptr;
    DxDevice *x = nullptr;
    std::vector<HGrTexture> textures;
};

TEST_F(DxTex, UploadedLevelsEqualTheImageLibrarysData) {
    SetUpDevice();
    for (ImgFormat format : {kImgFmtDxt5, kImgFmtArgb8888, kImgFmtRgb565}) {
        const ImgSize size{64, 32};
        HGrTexture h = Texture(format, size, GR_TEX_KEEP_COPY);
        DxTexture *t = Find(h);
        ASSERT_TRUE(t->texture);
        EXPECT_EQ(t->format, uint32_t(format));
        // A 64x32 chain halves its longer side down to one texel: 64, 32, 16, 8, 4, 2, 1, which is
        // seven levels.
        EXPECT_EQ(t->levels, 7u);
        EXPECT_EQ(t->pool, uint32_t(D3DPOOL_MANAGED));
        const ImgImage image = static_cast<ImgImage>(GrTexture2dResolve(h, nullptr)->image);
        for (uint32_t level = 0; level < t->levels; ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(t->texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            const uint64_t n = ImgCalcLevelSize(format, size, level);
            // Compares the level as one run of bytes, which relies on the locked rows following
            // each other without padding, as they do in the core's image.
            EXPECT_EQ(memcmp(locked.pBits, image[level], n), 0) << format << " level " << level;
            t->texture->UnlockRect(level);
        }
        // Memory: the top level x 4 / 3 for a chain.
        EXPECT_EQ(t->memorySize, 64u * 32u * ImgFmtGetBitsPerPixel(format) / 8u * 4u / 3u);
    }
}

TEST_F(DxTex, WantedBitsCreateTexturesWithoutCountingTheirFirstFrame) {
    SetUpDevice();
    HGrTexture a = Texture(kImgFmtDxt1, {16, 16});
    HGrTexture b = Texture(kImgFmtDxt1, {32, 32});
    // The command is followed directly by its bit words, one bit per texture id. Two words reach
    // ids 0 to 63, so both ids must stay below 64.
    struct {
        DdiCmdCreateTextures cmd;
        uint32_t words[2];
    } rec{};
    const uint32_t ia = Id(a), ib = Id(b);
    rec.cmd.wordCount = 2;
    // Id 37, for example, would set bit 5 of word 1. The OR keeps both bits when the two ids fall
    // into the same word.
    rec.words[ia / 32] |= 1u << (ia % 32);
    rec.words[ib / 32] |= 1u << (ib % 32);
    rec.cmd.header = {sizeof rec, DDI_CMD_CREATE_TEXTURES};
    x->textureBytesUsed = 0;
    DxDdiEntry(x->id, sizeof rec, &rec.cmd.header);
    ASSERT_GE(x->textures.count, 65u);
    ASSERT_TRUE(x->textures.data[ia] && x->textures.data[ib]);
    EXPECT_EQ(x->textureBytesUsed, 0u) << "made this frame: not counted when wanted in it";
    // Next frame, wanted again: counted once each.
    ++x->frameNumber;
    // The same record goes out twice in one frame, and the second must add nothing. By the 4/3
    // chain rule the expected sum is 170 bytes for the 16x16 texture plus 682 for the 32x32 one,
    // 852 in all.
    DxDdiEntry(x->id, sizeof rec, &rec.cmd.header);
    DxDdiEntry(x->id, sizeof rec, &rec.cmd.header);
    EXPECT_EQ(x->textureBytesUsed, x->textures.data[ia]->memorySize + x->textures.data[ib]->memorySize);
    // Released by id through the core's handle at the next send.
    HandleClose(HandleOf(a));
    // The closed handle is the first in the list; left there, TearDown would close it a second
    // time.
    textures.erase(textures.begin());
    GrDeviceFlush(d);
    EXPECT_EQ(x->textures.data[ia], nullptr);
}

TEST_F(DxTex, FormatSkipsAndThePlaceholder) {
    // Without render-target formats a target becomes a 4x4 placeholder and
    // loses its flag.
    PlatD3dProfile nort;
    ASSERT_TRUE(PlatD3dProfileByName("nort", &nort));
    // The profile has to be in place before the device is made, since the render-target formats
    // checked next are already settled by then.
    PlatD3dSetProfile(nort);
    SetUpDevice();
    EXPECT_EQ(x->renderTargetFormats, 0u);
    EXPECT_FALSE(x->record.capsFlags & kDxCapsRenderTargets);
    HGrTexture target = GrTextureCreateTarget({64, 64}, 1);
    textures.push_back(target);
    DxTexture *t = Find(target);
    ASSERT_TRUE(t->texture);
    EXPECT_EQ(t->format, 23u);
    EXPECT_FALSE(t->flags & kDxTexRenderTarget);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(t->texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(t->texture->GetLevelCount(), 1u);
    IDirect3DSurface8 *s = nullptr;
    EXPECT_EQ(DxTexGetSurface(x, Id(target), 0, 1, nullptr, nullptr, &s), uint32_t(kDdiUnavailable));
    EXPECT_EQ(s, nullptr);

    // DXT1 whose one-bit alpha matters is skipped under the workaround.
    HGrTexture plain = Texture(kImgFmtDxt1, {16, 16});
    HGrTexture alpha = Texture(kImgFmtDxt1, {16, 16}, GR_TEX_DXT1_ALPHA);
    // Called only for its effect: the device texture is created now, while DXT1 with alpha is
    // still accepted. Without this lookup it would first be made under the workaround and get the
    // other format.
    Find(alpha);
    x->record.compatFlags |= kDxCompatNoDxt1Alpha;
    HGrTexture alphaSkipped = Texture(kImgFmtDxt1, {16, 16}, GR_TEX_DXT1_ALPHA);
    // This one is first looked up with the workaround already on, and it keeps DXT1 because it
    // lacks the alpha flag.
    EXPECT_EQ(Find(plain)->format, uint32_t(kImgFmtDxt1));
    EXPECT_EQ(Find(alpha)->format, uint32_t(kImgFmtDxt1)) << "made before the workaround";
    EXPECT_EQ(Find(alphaSkipped)->format, uint32_t(kImgFmtDxt3)) << "the next candidate";
}

TEST_F(DxTex, RenderTargetsLiveInTheDefaultPoolAndComeBackAfterAReset) {
    SetUpDevice();
    HGrTexture target = GrTextureCreateTarget({64, 32}, 1);
    textures.push_back(target);
    DxTexture *t = Find(target);
    ASSERT_TRUE(t->texture);
    EXPECT_EQ(t->pool, uint32_t(D3DPOOL_DEFAULT));
    EXPECT_TRUE(t->flags & kDxTexRenderTarget);
    EXPECT_TRUE(DxTexFormatHasAlpha(t->format));
    IDirect3DSurface8 *s = nullptr;
    ASSERT_EQ(DxTexGetSurface(x, Id(target), 1, 1, nullptr, nullptr, &s), 0u);
    ASSERT_TRUE(s);
    D3DSURFACE_DESC desc{};
    s->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM) << "the lockable copy";
    s->Release();
    const uint64_t before = PlatD3dVideoMemoryUsed(x->d3dDevice);
    EXPECT_GT(before, 0u);
    // Direct3D 8 requires default-pool resources to be released before a device reset, while
    // managed ones survive it, so a target has to be created anew.
    GrDeviceReset(d);
    // Goes through the table by id again rather than through t, so the check does not depend on
    // the old pointer outliving the reset.
    ASSERT_TRUE(x->textures.data[Id(target)]);
    EXPECT_TRUE(x->textures.data[Id(target)]->texture) << "made again after the reset";
}

TEST_F(DxTex, DetailReductionSparesSmallTexturesAndTheNoSkipFlag) {
    SetUpDevice();
    HGrTexture small = Texture(kImgFmtDxt1, {4, 4});
    HGrTexture wide = Texture(kImgFmtDxt1, {8, 4});
    HGrTexture kept = Texture(kImgFmtDxt1, {64, 64}, GR_TEX_NO_LOD_SKIP);
    HGrTexture biased = Texture(kImgFmtDxt1, {64, 64}, GR_TEX_LOD_BIAS);
    // Creates all four at full detail first, so that the reduction below has to change existing
    // textures.
    for (HGrTexture h : {small, wide, kept, biased})
        Find(h);
    DxTexSetDetailReduction(x, 2);
    EXPECT_EQ(Find(small)->detail, 0u);
    // At 8x4 the texture is just large enough to be reduced: skipping two levels leaves 2x1 as its
    // largest.
    EXPECT_EQ(Find(wide)->detail, 2u);
    EXPECT_EQ(Find(wide)->texture->GetLOD(), 2u);
    EXPECT_EQ(Find(kept)->detail, 0u);
    // The bias flag takes one off the reduction: 2 becomes 1.
    EXPECT_EQ(Find(biased)->detail, 1u);
    // Made under the reduction: reduced at creation.
    HGrTexture later = Texture(kImgFmtDxt1, {64, 64});
    EXPECT_EQ(Find(later)->detail, 2u);
    // Detail 2 turns 64x64 into 16x16. DXT1 takes half a byte a texel, so that is 128 bytes, and
    // 170 with the rest of the chain.
    EXPECT_EQ(Find(later)->memorySize, 16u * 16u / 2u * 4u / 3u);
    DxTexSetDetailReduction(x, 0);
    EXPECT_EQ(Find(wide)->detail, 0u);
    EXPECT_EQ(x->texturesAboveReduction, 0u);
}

TEST_F(DxTex, StagesUnbindFromTheTopAndKeepUnchangedOnes) {
    SetUpDevice();
    HGrTexture a = Texture(kImgFmtDxt1, {8, 8});
    HGrTexture b = Texture(kImgFmtDxt1, {8, 8});
    const int32_t both[2] = {int32_t(Id(a)), int32_t(Id(b))};
    const int32_t first[2] = {int32_t(Id(a)), -1};
    PlatD3dRecordStart();
    DxTexBindStages(x, 2, both, 5.0f);
    // Drops the calls of the first bind while recording goes on, so only what the second bind
    // changes is counted.
    PlatD3dRecordClear();
    DxTexBindStages(x, 2, first, 3.0f);
    PlatD3dRecordStop();
    // Stage 0 keeps its texture and needs no call; stage 1 goes from a texture to -1, which shows
    // as a single SetTexture with a null pointer.
    const auto sets = Calls("SetTexture");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].args[0], 1u);
    EXPECT_EQ(sets[0].args[1], 0u);
    EXPECT_EQ(x->boundStages[0], int32_t(Id(a)));
    EXPECT_EQ(x->boundStages[1], -1);
    EXPECT_ASSERTS(DxTexBindStages(x, 8, both, 1.0f));
    DxTexUnbindStages(x);
    EXPECT_EQ(x->boundStageCount, 0u);
}

TEST_F(DxTex, CubesWithoutCubeMipFilteringHaveOneLevel) {
    SetUpDevice();
    // Clearing the flag on the live device is enough, because the cube's device texture is not
    // created until DxTexFind below.
    x->record.capsFlags &= ~kDxCapsCubeMipFilter;
    const ImgSize size{16, 16};
    ImgCubeImage faces = ImgCreateCube(kImgFmtArgb8888, size, 0);
    HGrTextureCube cube = GrTextureCubeCreate(faces, kImgFmtArgb8888, size, 5, GR_TEX_TAKE_IMAGE);
    ASSERT_TRUE(cube);
    uint32_t id = 0;
    // Id resolves 2D textures only, so the cube's id is found by scanning for the first id whose
    // kind is 2.
    for (uint32_t i = 1; i < 64 && !id; ++i)
        if (DxCallbacks().textureGetKind(i) == 2)
            id = i;
    ASSERT_NE(id, 0u);
    DxTexture *t = DxTexFind(x, id);
    ASSERT_TRUE(t->cube);
    EXPECT_EQ(t->levels, 1u);
    EXPECT_EQ(t->cube->GetLevelCount(), 1u);
    // The cube never joined the list, so TearDown would not close it.
    HandleClose(HandleOf(cube));
}

TEST_F(DxTex, RectangleUpdatesWriteOnlyTheRectangleAndMarkItDirty) {
    SetUpDevice();
    const ImgSize size{16, 16};
    HGrTexture h = Texture(kImgFmtArgb8888, size, GR_TEX_EDITABLE | GR_TEX_KEEP_COPY, 1);
    // Uploads the original bytes; this must come before the image is changed below.
    DxTexture *t = Find(h);
    ImgImage image = static_cast<ImgImage>(GrTexture2dResolve(h, nullptr)->image);
    std::vector<uint8_t> before(image[0], image[0] + 16 * 16 * 4);
    // Flipping every bit makes each texel differ from its uploaded value, so a texel written
    // outside the rectangle, or missed inside it, shows up.
    for (size_t i = 0; i < before.size(); ++i)
        image[0][i] ^= 0xFF;
    PlatD3dRecordStart();
    const uint32_t rect[4] = {2, 3, 40, 7};  // clipped to 16 wide
    DxTexUpdateRect(t, rect);
    // Recording ends before the test's own LockRect, which would otherwise be counted among the
    // update's locks.
    PlatD3dRecordStop();
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(t->texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t xx = 0; xx < 16; ++xx) {
            const bool inside = xx >= 2 && y >= 3 && y < 7;
            const uint8_t *got = static_cast<uint8_t *>(locked.pBits) + y * uint32_t(locked.Pitch) + xx * 4;
            const uint8_t *want = inside ? image[0] + (y * 16 + xx) * 4 : before.data() + (y * 16 + xx) * 4;
            ASSERT_EQ(memcmp(got, want, 4), 0) << xx << "," << y;
        }
    t->texture->UnlockRect(0);
    const auto locks = Calls("LockRect");
    ASSERT_EQ(locks.size(), t->levels) << "every level";
    // With this flag a lock does not mark its area as changed, so the single AddDirtyRect call is
    // what tells the runtime which part to upload.
    for (const PlatD3dCall &c : locks)
        EXPECT_EQ(c.args[4], uint64_t(D3DLOCK_NO_DIRTY_UPDATE));
    const auto dirty = Calls("AddDirtyRect");
    ASSERT_EQ(dirty.size(), 1u);
    // Left equals right, so the rectangle is empty although it is four rows high, and no level may
    // be locked.
    const uint32_t empty[4] = {5, 5, 5, 9};
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    DxTexUpdateRect(t, empty);
    PlatD3dRecordStop();
    EXPECT_TRUE(Calls("LockRect").empty());
}

TEST_F(DxTex, MemoryManagementLowersFarthestFirstAndRaisesOneAfterAHoldOff) {
    SetUpDevice();
    // Four 64x64 DXT1 chains (2730 bytes each at detail 0) and one excluded.
    std::vector<DxTexture *> ts;
    for (int i = 0; i < 5; ++i)
        ts.push_back(Find(Texture(kImgFmtDxt1, {64, 64}, i == 4 ? uint32_t(GR_TEX_NO_LOD_SKIP) : 0u)));
    // Fakes one frame of use: advances the frame number, marks every texture as used in it and
    // adds up the bytes at their present detail. It must run before each DxTexManageMemory call,
    // so that the call sees current totals.
    auto frame = [&](const std::vector<float> &nearest) {
        ++x->frameNumber;
        x->textureBytesUsed = 0;
        for (size_t i = 0; i < ts.size(); ++i) {
            ts[i]->lastUsed = x->frameNumber;
            ts[i]->nearest = nearest[i];
            x->textureBytesUsed += ts[i]->memorySize;
        }
    };
    struct Step {
        uint32_t budget;
        std::vector<uint32_t> details;
    };
    const uint32_t full = ts[0]->memorySize;
    EXPECT_EQ(full, 2730u);
    // Over by a little: the farthest (largest nearest value) goes down one.
    x->textureBudget = 5 * full - 1;
    // Use is 5 x 2730 = 13650 bytes against a budget of 13649. Texture 4 has the largest nearest
    // value, 9, but is excluded, so texture 1 with 5 is lowered.
    frame({1, 5, 3, 2, 9});
    DxTexManageMemory(x, 0);
    EXPECT_EQ(ts[1]->detail, 1u);
    EXPECT_EQ(ts[0]->detail + ts[2]->detail + ts[3]->detail + ts[4]->detail, 0u);
    // Far over: at most four a frame, least reduced first.
    x->textureBudget = 1000;
    // Textures 0, 2 and 3 are still at detail 0 and take three of the four steps; then all four
    // stand at 1 and the last step goes to texture 1, the farthest.
    frame({1, 5, 3, 2, 9});
    DxTexManageMemory(x, 0);
    EXPECT_EQ(ts[0]->detail, 1u);
    EXPECT_EQ(ts[1]->detail, 2u) << "already lowered: the others went first";
    EXPECT_EQ(ts[2]->detail, 1u);
    EXPECT_EQ(ts[3]->detail, 1u);
    EXPECT_EQ(ts[4]->detail, 0u) << "excluded";
    const uint32_t overFrame = x->lastOverBudgetFrame;
    // Surface bytes at 7/8 of the budget or more: nothing happens.
    frame({1, 5, 3, 2, 9});
    // Seven eighths of 1000 is 875, and 900 surface bytes exceed it, so no texture is lowered even
    // though the textures are still over budget.
    DxTexManageMemory(x, 900);
    EXPECT_EQ(ts[0]->detail, 1u);
    // Room again: nothing before 600 frames, then one texture a frame, the
    // most reduced first.
    x->textureBudget = 64u << 20;
    // The helper adds one, so the next call runs exactly 600 frames after the pressure and still
    // raises nothing; the call after it, at 601, does.
    x->frameNumber = overFrame + 599;
    frame({1, 5, 3, 2, 9});
    DxTexManageMemory(x, 0);
    EXPECT_EQ(ts[1]->detail, 2u) << "600 frames since the pressure";
    frame({1, 5, 3, 2, 9});
    DxTexManageMemory(x, 0);
    EXPECT_EQ(ts[1]->detail, 1u);
    EXPECT_EQ(ts[0]->detail + ts[2]->detail + ts[3]->detail, 3u) << "one a frame";
    frame({1, 5, 3, 2, 9});
    DxTexManageMemory(x, 0);
    EXPECT_EQ(ts[0]->detail, 0u) << "then the nearest of equal detail";
    // A growth that would come within 1 MB of the budget is not made.
    x->textureBudget = x->textureBytesUsed + 0x100000 + 100;
    // Raising a texture from detail 1 to 0 costs 2730 - 682 = 2048 bytes, far more than the 100
    // left above the 1 MB margin, so the three reduced textures stay as they are.
    frame({1, 5, 3, 2, 9});
    DxTexManageMemory(x, 0);
    EXPECT_EQ(ts[1]->detail + ts[2]->detail + ts[3]->detail, 3u);
}

}  // namespace
