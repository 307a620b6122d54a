// Content models: the nine-grid's and the textured quad's vertices against
// the python model written from the rules (bit for bit in float32), the
// adders' snapping, refusals and marks, the texture cache, and the outline's
// pattern texture.
#include <filesystem>
#include <fstream>

#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Frame/FrOracle.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

constexpr const char16_t *kTexture = u"VdFrameBorder.tga";

// Fixture with one 400 x 300 frame below an 800 x 600 root. Adders are accepted only while a frame
// is being drawn, so a test hands its calls to DrawWith, which stores them in draw. The script
// hook runs them from within the draw message, and DrawWith then reads back the models that layer
// 4 holds.
class FrModel : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        // The rectangles are written straight into the records as x0, y0, x1, y1, so index 2 is
        // the right edge and index 3 the far y edge. Handle 1 is the root.
        FrLookup(1)->rect.client[2] = FrLookup(1)->rect.visible[2] = 800;
        FrLookup(1)->rect.client[3] = FrLookup(1)->rect.visible[3] = 600;
        frame = Create(0, kA);
        float *r[] = {FrLookup(frame)->rect.client, FrLookup(frame)->rect.visible, FrLookup(frame)->rect.frame};
        for (float *x : r)
            x[0] = 0, x[1] = 0, x[2] = 400, x[3] = 300;
        material = GrBuildColorMaterial(0xFF336699u, 0, 0);
        // The models a test asks for are added to layer 4 in the draw message.
        script.on = [this](int, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
            // The test for draw matters because draw messages can come outside DrawWith, and
            // calling an empty std::function throws. Returning no value lets the message pass on
            // as if the hook were not there.
            if (msg->id == kFrMsgDraw && msg->frame == frame && draw)
                draw();
            return std::nullopt;
        };
    }
    void TearDown() override {
        // The callable goes first, so that no draw message during the teardown can run it. The
        // material handle is closed before the base fixture takes its own state down.
        draw = nullptr;
        HandleClose(HandleOf(material));
        FrFixture::TearDown();
    }
    // Runs f inside the frame's draw message for layer 4; returns the
    // models that layer took.
    std::vector<HGrModel> DrawWith(std::function<void()> f) {
        // Bit 4 of the mask invalidates layer 4, and the tick then sends the draw message that
        // calls f. The member is emptied right afterwards because f usually captures the calling
        // test's locals by reference.
        draw = std::move(f);
        FrInvalidateLayers(frame, 1u << 4);
        FrContentTick(0.0f);
        draw = nullptr;
        std::vector<HGrModel> out;
        FrContentPart *c = &FrLookup(frame)->content;
        // The layer array may hold fewer than five entries, in which case layer 4 took nothing and
        // the result is empty. The handles are copied out of the layer without being duplicated,
        // so a test must not close them.
        if (c->layers.count > 4)
            out.assign(c->layers.data[4].models, c->layers.data[4].models + c->layers.data[4].count);
        return out;
    }
    // Gives the first texture of the model's first part, or null when the material, its texture
    // set or the set's list is absent. The model must have at least one part. The pointer is
    // borrowed, so it is good only while something keeps the texture.
    static CIGrTexture *TextureOf(HGrModel model) {
        CGrMaterial *m = GrModelFromHandle(model)->parts[0].material;
        return m && m->textureSet && m->textureSet->textures.count ? m->textureSet->textures.data[0] : nullptr;
    }

    HFrame frame = 0;
    HGrMaterial material = nullptr;
    std::function<void()> draw;
};

TEST_F(FrModel, NineGridsAndTexturedQuadsAgreeBitForBitWithTheModel) {
    TempDir dir;
    const std::string casesPath = (std::filesystem::path(dir.Path()) / "cases.txt").string();
    std::ofstream out(casesPath);
    FrLcg rng;
    // Writes one case as a line of three fields split by bars: the kind with its arguments, then x
    // y s t for each vertex, then the indices. It also closes the model, so a builder's result can
    // be passed in directly.
    const auto write = [&](const char *kind, const std::vector<float> &args, HGrModel model) {
        out << kind;
        for (float a : args)
            out << ' ' << FrHex(a);
        out << " |";
        for (const FrProbeVertex &v : FrModelVertices(model)) {
            // The line has no place for z, so the script cannot see it and it is checked here.
            EXPECT_EQ(v.z, 0.0f);
            out << ' ' << FrHex(v.x) << ' ' << FrHex(v.y) << ' ' << FrHex(v.s) << ' ' << FrHex(v.t);
        }
        out << " |";
        for (uint16_t i : FrModelIndices(model))
            out << ' ' << i;
        out << '\n';
        HandleClose(HandleOf(model));
    };
    uint32_t crossedX = 0, crossedY = 0, inverted = 0;
    for (int i = 0; i < 300; ++i) {
        // Only the width of this value is used; the height is a filler. Widths are powers of two
        // from 8 up, and the height is the width shifted right by 0 to 2, so a 32 wide texture is
        // 32, 16 or 8 high. That keeps to the sizes the adders take: powers of two, no taller than
        // wide.
        const FrTexSize size{8u << rng.Below(5), 0};
        const FrTexSize tex{size.width, size.width >> rng.Below(3)};
        float x0 = rng.Value(500), x1 = rng.Value(500), y0 = rng.Value(400), y1 = rng.Value(400);
        if (i % 4 != 0) {  // mostly upright rectangles, some inverted ones
            if (x0 > x1)
                std::swap(x0, x1);
            if (y0 > y1)
                std::swap(y0, y1);
        }
        const FrInsets in{rng.Value(120), rng.Value(120), rng.Value(120), rng.Value(120)};
        // Counts the cases whose two insets do not fit between the edges. The totals are checked
        // after the loop, since random input that seldom reached the crossing rule would prove
        // little about it.
        crossedX += std::abs(x1 - x0) < in.left + in.right;
        crossedY += std::abs(y1 - y0) < in.bottom + in.top;
        // Only rounds with i % 4 == 0 can count here, 75 of the 300, because the others had their
        // corners sorted.
        inverted += x0 > x1 || y0 > y1;
        const FrQuadRect r{x0, y0, x1, y1};
        write("grid", {x0, y0, x1, y1, in.left, in.bottom, in.right, in.top, float(tex.width), float(tex.height)},
              FrBuildNineGrid(&r, &in, kTexture, &tex, 7, 0));

        // Position and source size are drawn independently, so the source may run past the
        // texture's edge. In an 8 wide texture, position 7 with width 8 ends at texel 15, which
        // gives texture coordinates above 1.
        const FrPixelPos pos{int32_t(rng.Below(tex.width)), int32_t(rng.Below(tex.height))};
        const FrTexSize source{1 + rng.Below(tex.width), 1 + rng.Below(tex.height)};
        write("tex",
              {x0, y0, x1, y1, float(pos.x), float(pos.y), float(source.width), float(source.height), float(tex.width),
               float(tex.height)},
              FrBuildTextureQuad(&r, kTexture, &tex, &pos, &source, 7, 0));
    }
    // Closing flushes the stream; without it the script could read a file that lacks its last
    // lines.
    out.close();
    EXPECT_GT(crossedX, 20u);
    EXPECT_GT(crossedY, 20u);
    EXPECT_GT(inverted, 20u);
    int status = 0;
    const std::string output = FrRunModel("frame_model_geometry.py", casesPath, &status);
    EXPECT_EQ(status, 0) << output;
    // 300 rounds with two lines each, one grid and one textured quad.
    EXPECT_EQ(output, "ok 600\n");
}

TEST_F(FrModel, CrossingInsetsMeetAtTheSplitWithNoCentreColumn) {
    // 60 units wide with insets 40 and 80: both inner lines at 20 (40 : 80).
    const FrQuadRect r{100, 0, 160, 200};
    const FrInsets in{40, 10, 80, 10};
    const FrTexSize tex{256, 64};
    HGrModel model = FrBuildNineGrid(&r, &in, kTexture, &tex, 7, 0);
    const std::vector<FrProbeVertex> v = FrModelVertices(model);
    ASSERT_EQ(v.size(), 16u);
    // The 60 units are shared in the ratio of the insets: 60 * 40 / (40 + 80) = 20, so the left
    // inner line is at 100 + 20 = 120. The right one falls on the same x, as 160 - 40 = 120.
    EXPECT_EQ(v[1].x, 120.0f);
    EXPECT_EQ(v[4].x, 120.0f) << "the centre column has no width";
    EXPECT_EQ(v[1].s, 20.0f / 256) << "the left border shows the texels up to the split";
    // The right border is 40 units wide after the split, so it shows the last 40 of the 256 texels
    // and not the 80 its inset asks for.
    EXPECT_EQ(v[4].s, 1.0f - 40.0f / 256);
    // Nine cells of two triangles make 9 * 6 = 54 indices, so the empty centre column keeps its
    // triangles.
    EXPECT_EQ(FrModelIndices(model).size(), 54u);
    HandleClose(HandleOf(model));
}

TEST_F(FrModel, AddersSnapToPixelsAndMarkEveryModel) {
    const float p = FrGetPixelSize();
    ASSERT_NE(p, 1.0f) << "the screen is not in pixels, so snapping shows";
    const FrQuadRect raw{10.3f, 20.6f, 110.2f, 70.01f};
    FrOutlineParams outline{0xFFFF0000u, 0xFFFFFFFFu, 4, nullptr};
    const FrTexSize tex{64, 32}, source{16, 8};
    const FrPixelPos pos{4, 2};
    const FrTexCoord size{0.5f, 0.25f}, origin{0.25f, 0.5f};
    const FrInsets insets{2, 2, 2, 2};
    // A model stack that is not the identity: slot 0 must be reset anyway.
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransTranslate(GR_TRANS_MODEL, Vec3{5, 6, 7});
    // The layer keeps the models in the order they were added, which the checks below use: 0 is
    // the image quad and 3 the grid with insets of a third.
    const std::vector<HGrModel> models = DrawWith([&] {
        FrAddImage(frame, &raw, material, &size, &origin, 4, nullptr);
        FrAddTexture(frame, &raw, kTexture, &tex, &pos, &source, 7, 0, 4, nullptr);
        FrAddNineGrid(frame, &raw, &insets, kTexture, &tex, 7, 0, 4, nullptr);
        FrAddNineGridThirds(frame, &raw, kTexture, &tex, 7, 0, 4, nullptr);
        FrAddOutline(frame, &raw, &outline);
    });
    ASSERT_EQ(models.size(), 5u);
    const float x0 = FrSnapToPixel(raw.x0), y0 = FrSnapToPixel(raw.y0);
    const float x1 = FrSnapToPixel(raw.x1), y1 = FrSnapToPixel(raw.y1);
    // Rounding goes up to the next pixel, with a tolerance of a hundredth of a pixel. A value
    // 13.005 pixels in gives ceil(12.995) = 13, while 13.3 pixels gives ceil(13.29) = 14.
    EXPECT_EQ(x0, std::ceil(10.3f / p - 0.01f) * p);
    for (HGrModel m : models) {
        CGrModel *model = GrModelFromHandle(m);
        EXPECT_EQ(model->userValue, 0x66726D65u);
        EXPECT_EQ(model->renderClass, 6u);
        // Had an adder taken over the translation left on the model stack, a non-zero value would
        // stand off the diagonal.
        const GrTransform *t = GrModelGetTransform(model, 0);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(t->m[row][col], row == col ? 1.0f : 0.0f) << row << col;
        }
        const std::vector<FrProbeVertex> v = FrModelVertices(m);
        ASSERT_GE(v.size(), 4u);
        EXPECT_EQ(v[0].x, x0);
        EXPECT_EQ(v[0].y, y0);
    }
    // The image quad: texture corner 0 at the upper-left, indices 0 2 1 1 2 3.
    const std::vector<FrProbeVertex> q = FrModelVertices(models[0]);
    // With origin (0.25, 0.5) and size (0.5, 0.25), s runs from 0.25 to 0.75 along x. t runs the
    // other way from y: it is 0.5 + 0.25 = 0.75 at y0 and falls to 0.5 at y1.
    const float want[4][4] = {
        {x0, y0, 0.25f, 0.75f}, {x1, y0, 0.75f, 0.75f}, {x0, y1, 0.25f, 0.5f}, {x1, y1, 0.75f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i].x, want[i][0]) << i;
        EXPECT_EQ(q[i].y, want[i][1]) << i;
        EXPECT_EQ(q[i].s, want[i][2]) << i;
        EXPECT_EQ(q[i].t, want[i][3]) << i;
    }
    EXPECT_EQ(FrModelIndices(models[0]), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    // Thirds of 64 x 32: insets 21.333334 and 10.666667.
    const std::vector<FrProbeVertex> g = FrModelVertices(models[3]);
    // Only the outer corner is snapped. The inset is added to it as it is, so the inner lines may
    // lie between pixels.
    EXPECT_EQ(g[1].x, x0 + 64 * 0.33333334f);
    EXPECT_EQ(g[3].y, y0 + 32 * 0.33333334f);
}

TEST_F(FrModel, AnImageListCellIsAQuadOfItsPageMaterial) {
    const FrCellSize cellSize{16, 8};
    HFrameImageList list = FrImgListCreate(kImgFmtArgb8888, 7, 0, &cellSize, 0);
    FrImgListAlloc(list);
    const uint32_t cell = FrImgListAlloc(list);  // not at the page's origin
    float size[2], origin[2];
    HGrMaterial page = FrImgListGetCell(list, cell, size, origin);
    ASSERT_TRUE(page);
    const FrQuadRect r{20, 30, 52, 46};
    HGrModel kept = nullptr;
    const std::vector<HGrModel> models = DrawWith([&] { FrAddImgListImage(frame, &r, list, cell, 4, &kept); });
    ASSERT_EQ(models.size(), 1u);
    ASSERT_TRUE(kept) << "the caller asked for the model too";
    // The objects behind the handles are compared, since two handles to one model need not be
    // equal.
    EXPECT_EQ(GrModelFromHandle(kept), GrModelFromHandle(models[0]));
    EXPECT_EQ(static_cast<CHandleObject *>(GrModelFromHandle(kept)->parts[0].material),
              HandleGetRecord(HandleOf(page))->object.load());
    const std::vector<FrProbeVertex> v = FrModelVertices(kept);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].s, origin[0]);
    EXPECT_EQ(v[0].t, origin[1] + size[1]) << "the cell's top row at the upper edge";
    EXPECT_EQ(v[3].s, origin[0] + size[0]);
    EXPECT_EQ(v[3].t, origin[1]);
    // The handle returned through the last argument is the caller's own, apart from the one the
    // layer holds, and so is the page material from FrImgListGetCell. Both are closed here, before
    // the list.
    HandleClose(HandleOf(kept));
    HandleClose(HandleOf(page));
    HandleClose(HandleOf(list));
}

TEST_F(FrModel, TexturesRefuseBadSizesAndEmptyRectanglesAddNothing) {
    // tall is higher than it is wide, and the width of odd, 96, is not a power of two. Each breaks
    // one of the size rules.
    const FrTexSize tex{64, 32}, tall{64, 128}, odd{96, 32}, source{8, 8};
    const FrPixelPos pos{0, 0};
    const FrQuadRect empty{10, 10, 10, 50}, inverted{50, 10, 10, 50};
    // Starts as a non-null value, so that finding null later proves the adder wrote to it even
    // though it added nothing.
    HGrModel out = reinterpret_cast<HGrModel>(uintptr_t(1));
    const std::vector<HGrModel> models = DrawWith([&] {
        FrAddTexture(frame, &empty, kTexture, &tex, &pos, &source, 7, 0, 4, &out);
        EXPECT_EQ(out, nullptr);
        FrAddTexture(frame, &inverted, kTexture, &tex, &pos, &source, 7, 0, 4, nullptr);
        // The rectangle is inverted and would add nothing anyway, so an assertion here shows that
        // the arguments are checked before the rectangle is found empty.
        EXPECT_ASSERTS(FrAddTexture(frame, &inverted, kTexture, &tall, &pos, &source, 7, 0, 4, nullptr));
        EXPECT_ASSERTS(FrAddTexture(frame, &inverted, kTexture, &odd, &pos, &source, 7, 0, 4, nullptr));
        EXPECT_ASSERTS(FrAddTexture(frame, &inverted, nullptr, &tex, &pos, &source, 7, 0, 4, nullptr));
        EXPECT_ASSERTS(FrAddNineGridThirds(frame, &inverted, kTexture, &tall, 7, 0, 4, nullptr));
        EXPECT_ASSERTS(FrAddImage(frame, &inverted, material, nullptr, nullptr, 10, nullptr));
        EXPECT_ASSERTS(FrAddImage(frame, &inverted, material, nullptr, nullptr, 5, nullptr)) << "not being drawn";
    });
    EXPECT_TRUE(models.empty());
    const FrQuadRect r{0, 0, 10, 10};
    EXPECT_ASSERTS(FrAddTexture(frame, &r, kTexture, &tex, &pos, &source, 7, 0, 4, nullptr)) << "outside a draw";
}

TEST_F(FrModel, NamedTexturesLoadOnceUntilFlushed) {
    const FrTexSize tex{32, 32}, source{8, 8};
    const FrPixelPos pos{0, 0};
    const FrQuadRect r{0, 0, 10, 10};
    const std::vector<HGrModel> models = DrawWith([&] {
        FrAddTexture(frame, &r, u"VdFrameA.tga", &tex, &pos, &source, 7, 0, 4, nullptr);
        FrAddTexture(frame, &r, u"VDFRAMEa.TGA", &tex, &pos, &source, 7, 0, 4, nullptr);
        FrAddTexture(frame, &r, u"VdFrameB.tga", &tex, &pos, &source, 7, 0, 4, nullptr);
    });
    ASSERT_EQ(models.size(), 3u);
    // The count is absolute, so the cache has to be empty when the test starts. Three adds leave
    // two entries because the second name differs from the first only in case.
    EXPECT_EQ(FrTextureCacheCountForTest(), 2u) << "names compared with letters folded";
    EXPECT_EQ(TextureOf(models[0]), TextureOf(models[1]));
    EXPECT_NE(TextureOf(models[0]), TextureOf(models[2]));
    FrFlushTextureCache();
    EXPECT_EQ(FrTextureCacheCountForTest(), 0u);
    EXPECT_TRUE(TextureOf(models[0])) << "a model keeps its material's texture";
}

TEST_F(FrModel, OutlinesRepeatTheirPatternEvery32Units) {
    // Bit x of the pattern decides pixel x, lowest bit first. 0xFC is 11111100 in binary, so its
    // two clear low bits give the two leading dots and the six set bits the run of #.
    const struct {
        uint32_t pattern;
        const char *row;  // one character a pixel: # the colour, . transparent
    } cases[] = {
        {0xFCFCFCFCu, "..######..######..######..######"},
        {0xFFFFFFFFu, "################################"},
        {0x00000000u, "................................"},
        {0x80000001u, "#..............................#"},
    };
    const FrQuadRect r{0, 0, 64, 16};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        HGrModel model = FrBuildOutline(&r, 0xFF00FF80u, c.pattern);
        CIGrTexture *t = TextureOf(model);
        ASSERT_TRUE(t && t->data && t->data->image);
        EXPECT_EQ(t->data->format, kImgFmtArgb8888);
        const auto *pixels = reinterpret_cast<const uint32_t *>(static_cast<ImgImage>(t->data->image)[0]);
        // The step of 31 visits the first and the last row of the 32 x 32 image, which should both
        // carry the pattern.
        for (uint32_t y = 0; y < 32; y += 31) {
            std::string row;
            for (uint32_t x = 0; x < 32; ++x) {
                const uint32_t px = pixels[y * 32 + x];
                // A pixel that is neither the colour nor fully zero becomes a question mark, so a
                // wrong shade fails the comparison and shows where it is.
                row += px == 0xFF00FF80u ? '#' : px == 0 ? '.' : '?';
            }
            EXPECT_EQ(row, c.row) << "row " << y;
        }
        // Each edge from 0 to its length in pattern repeats.
        const std::vector<FrProbeVertex> v = FrModelVertices(model);
        ASSERT_EQ(v.size(), 8u);
        // The 64 long edges cover 64 / 32 = 2 repeats and the 16 long ones 16 / 32 = 0.5. Each
        // edge has its own two vertices and starts again at 0.
        const float s[8] = {0, 2, 0, 0.5f, 0, 2, 0, 0.5f};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(v[i].s, s[i]) << i;
            EXPECT_EQ(v[i].t, 0.0f) << i;
        }
        // Each edge is a triangle whose last corner is repeated, as in 0 1 1, so it has no area
        // and stands for a line. Four edges give 12 indices.
        EXPECT_EQ(FrModelIndices(model), (std::vector<uint16_t>{0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7}));
        HandleClose(HandleOf(model));
    }
}

}  // namespace
