// The diagnostic views: the part-count colours, the mip-level textures
// against a python recolouring of DXT1 and DXT5 blocks (mdl_diag_model.py),
// the two material modes on generated models, and the extent, light and
// sound overlays read back from their geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTexInt.h"
#include "MdlModelFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The part-count scale as the description gives it, n = 0..16: {red,
// green, blue}.
constexpr uint8_t kScale[17][3] = {
    {255, 255, 255}, {204, 255, 204}, {153, 255, 153}, {102, 255, 102}, {51, 255, 51}, {0, 255, 0},
    {51, 255, 0},    {102, 255, 0},   {153, 255, 0},   {204, 255, 0},   {255, 255, 0}, {255, 204, 0},
    {255, 153, 0},   {255, 102, 0},   {255, 51, 0},    {255, 0, 0},     {255, 0, 0},
};

// Packs a scale row as opaque ARGB with red in the high colour byte: n = 7 is {102, 255, 0}, so
// 0xFF66FF00. The table has 17 rows and n is not checked, so callers must keep it at 16 or less.
uint32_t ScaleArgb(uint32_t n) {
    return 0xFF000000u | uint32_t(kScale[n][0]) << 16 | uint32_t(kScale[n][1]) << 8 | kScale[n][2];
}

// An integer fact "key": n of a generated model's description.
uint32_t Fact(const std::string &model, const std::string &key) {
    // The description is searched as plain text, not parsed as JSON. The first place where the key
    // stands in quotes with a colon right behind it counts, wherever it is nested, so a key has to
    // be unique in the file.
    std::ifstream in(std::string(VdWorldgenDir()) + "/models/" + model + ".json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("\"" + key + "\":");
    EXPECT_NE(at, std::string::npos) << model << " " << key;
    // Skips the key, its two quotes and the colon: for "clouds" that is 6 + 3 = 9 characters.
    // stoul passes over white space before the digits and throws if no number follows. A missing
    // key fails the test but still returns 0, so the caller runs on.
    return at == std::string::npos ? 0 : uint32_t(std::stoul(text.substr(at + key.size() + 3)));
}

// The positions of a geoset part of a graphics model.
std::vector<Vec3> PartPositions(HGrModel model, uint32_t part) {
    // Returns copies of the positions, so the result stays usable after the overlay model it came
    // from is replaced.
    const CGrModel *m = GrModelFromHandle(model);
    // EXPECT only records the failure and carries on; the return below is what keeps a bad part
    // number from indexing past the parts.
    EXPECT_LT(part, m->partCount);
    std::vector<Vec3> out;
    if (part >= m->partCount || !m->parts[part].geoset)
        return out;
    uint32_t indexId = 0, vertexId = 0, count = 0, format = 0;
    GrGeosetGetIds(m->parts[part].geoset, &indexId, &vertexId);
    const void *vertices = nullptr;
    DdiGeosetVertexData(vertexId, &count, &vertices, &format);
    // The stride comes from the part's own vertex format, because the overlays and the mesh parts
    // need not share one layout. Only the position at the start of each vertex is read.
    const uint32_t stride = GrFvfStrideOf(format);
    for (uint32_t i = 0; i < count; ++i) {
        Vec3 p;
        memcpy(&p, static_cast<const uint8_t *>(vertices) + size_t(i) * stride, sizeof p);
        out.push_back(p);
    }
    return out;
}

struct Span {
    float zMin, zMax, reach;  // reach: the largest distance from the centre in x and y
};
Span SpanOf(const std::vector<Vec3> &points, float cx, float cy) {
    // The limits start inverted, so the first point sets both. With no points they stay at
    // +infinity and -infinity, which fails a comparison with finite bounds; an empty part
    // therefore cannot pass as a correct one.
    Span s{INFINITY, -INFINITY, 0.0f};
    for (const Vec3 &p : points) {
        s.zMin = std::min(s.zMin, p.z);
        s.zMax = std::max(s.zMax, p.z);
        s.reach = std::max(s.reach, std::hypot(p.x - cx, p.y - cy));
    }
    return s;
}

class MdlDiag : public MdlModelFixture {};

TEST_F(MdlDiag, PartCountColoursRunFromWhiteThroughGreenAndYellowToRed) {
    // Covers both ends of the scale, including 15 and 16, which share the same red.
    for (uint32_t n = 0; n <= 16; ++n)
        EXPECT_EQ(MdlPartCountColour(n), ScaleArgb(n)) << "n = " << n;
}

TEST_F(MdlDiag, PartCountModeColoursGeosetAndClothPartsByTheMeshsPartCount) {
    for (const char *name : {"cube", "parts", "effects"}) {
        SCOPED_TRACE(name);
        // The colour stands for the whole mesh: n adds up all five kinds of part, although only
        // two kinds are painted with it. The sum must not pass 16 for these models, or ScaleArgb
        // would read beyond its table.
        uint32_t n = 0;
        for (const char *key : {"geosets", "clouds", "cloth", "lightning", "streaks"})
            n += Fact(name, key);
        HModel model = Create(name);
        MdlInstance *I = MdlInstanceOf(model);
        ASSERT_TRUE(ModelIsLoaded(model));
        const CGrModel *g = GrModelFromHandle(I->model);
        // Taken before the mode changes, to compare with once mode 0 is back.
        const uint32_t own = g->parts[0].color;
        EXPECT_EQ(ModelSetMaterialMode(model, 2), 1u);
        EXPECT_EQ(I->opaque->key, kMdlSetKeyPartCount);
        EXPECT_TRUE(I->flags & kMdlInstPartColouring);
        const uint32_t clouds = Fact(name, "clouds"), cloth = Fact(name, "cloth");
        const uint32_t geosets = Fact(name, "geosets");
        for (uint32_t p = 0; p < g->partCount; ++p) {
            // Parts lie in the order geosets, clouds, cloth, then the rest. With 2 geosets, 1
            // cloud and 1 cloth, parts 0, 1 and 3 take the scale colour, while part 2 and those
            // from 4 on must not.
            const bool coloured = p < geosets || (p >= geosets + clouds && p < geosets + clouds + cloth);
            if (coloured)
                EXPECT_EQ(g->parts[p].color, ScaleArgb(n)) << "part " << p;
            else
                EXPECT_NE(g->parts[p].color, ScaleArgb(n)) << "part " << p;
        }

        // Any other mode is refused and changes nothing; mode 0 goes back to
        // the effect key's set without the part colouring.
        EXPECT_EQ(ModelSetMaterialMode(model, 3), 0u);
        EXPECT_EQ(I->opaque->key, kMdlSetKeyPartCount);
        EXPECT_EQ(ModelSetMaterialMode(model, 0), 1u);
        EXPECT_EQ(I->opaque->key, 0);
        EXPECT_FALSE(I->flags & kMdlInstPartColouring);
        CArray<HGrModel> list;
        // The part's own colour is checked after an update with mode 0 set, not straight after the
        // mode call.
        ModelUpdate(model, &list, 0.0f, 0);
        EXPECT_EQ(g->parts[0].color, own) << "the parts' own colour again";
        ArrayDestroy(&list);
        HandleClose(HandleOf(model));
    }
}

// The script writes the DDS files, the expected level bytes and a listing of the cases. Each case
// puts one file name into an otherwise empty mesh record, so the texture code runs without a
// model.
TEST_F(MdlDiag, MipLevelTexturesMatchAPythonRecolouringOfDxt1AndDxt5Blocks) {
    TempDir dir;
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Mdl/mdl_diag_model.py") + " " + dir.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream listing(dir.Path() + "/cases.txt");
    std::string name;
    uint32_t width, height, levels, cases = 0;
    // The loop ends at the first line that does not parse. A missing or short listing would simply
    // run fewer cases, which the count after the loop catches.
    while (listing >> name >> width >> height >> levels) {
        SCOPED_TRACE(name);
        ++cases;
        MdlMeshRecord *mesh = MdlMeshCreateEmpty(u"");
        // This use is paired with the release at the end of the case; the record has no instance
        // here to hold it.
        MdlRecordUse(mesh);
        const std::u16string path = ProgramPath(dir.Path() + "/" + name + ".dds");
        mesh->textureNames.text.assign(path.begin(), path.end());
        mesh->textureNames.text.push_back(0);
        // The name points into the text buffer, so it is set only after the path and its
        // terminator are in place; a later growth of the buffer could move the characters away.
        mesh->textureNames.names = {mesh->textureNames.text.data()};
        HGrTexture t = MdlMipLevelTexture(mesh, 0);
        EXPECT_EQ(MdlMipLevelTexture(mesh, 0), t) << "read once per mesh record";
        CIGrTexture2dData *d = GrTexture2dResolve(t, nullptr);
        std::ifstream in(dir.Path() + "/" + name + ".levels", std::ios::binary);
        const Bytes want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bytes got;
        // Appends the levels from 0 upwards into one run of bytes, the order the expected file has
        // to follow.
        for (uint32_t l = 0; l < levels; ++l) {
            ImgFormat format;
            ImgSize size;
            const uint8_t *p = d->GetLevel(l, &format, &size);
            ASSERT_TRUE(p) << "level " << l;
            // The size filled in by GetLevel belongs to this level already, so the byte count is
            // asked for level 0 of that size; passing l would shrink it a second time.
            got.insert(got.end(), p, p + ImgCalcLevelSize(format, size, 0));
        }
        EXPECT_EQ(got, want);
        MdlRecordRelease(mesh, true);
    }
    EXPECT_EQ(cases, 3u);
}

// Three names go through the same lookup: a picture with a side that is no power of two, one in a
// format without blocks, and a file that does not exist. All three end up white, but only the
// first and the last are logged.
TEST_F(MdlDiag, MipLevelModeShowsWhiteForTexturesItCannotRecolourAndLogsTheFailures) {
    TempDir dir;
    const std::string odd = dir.Path() + "/odd.tga", plain = dir.Path() + "/plain.tga";
    // 32-bit TGA pictures: 12 x 8 (no power of two) and 4 x 4 (no blocks).
    for (const auto &[file, w, h] : {std::tuple{odd, 12, 8}, std::tuple{plain, 4, 4}}) {
        std::ofstream out(file, std::ios::binary);
        // Width and height are written as one byte each with a zero high byte, so the sizes in the
        // list above must stay below 256.
        const uint8_t head[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), 0, uint8_t(h), 0, 32, 0x28};
        out.write(reinterpret_cast<const char *>(head), 18);
        // Four bytes per pixel: 12 * 8 * 4 = 384 for the first picture and 4 * 4 * 4 = 64 for the
        // second.
        out.write(std::string(size_t(w) * h * 4, '\x40').data(), std::streamsize(w) * h * 4);
    }
    // Only the path is made; nothing writes the file, so loading it has to fail.
    const std::string missing = dir.Path() + "/missing.dds";
    MdlMeshRecord *mesh = MdlMeshCreateEmpty(u"");
    MdlRecordUse(mesh);
    for (const std::string &f : {odd, plain, missing}) {
        const std::u16string p = ProgramPath(f);
        mesh->textureNames.text.insert(mesh->textureNames.text.end(), p.begin(), p.end());
        mesh->textureNames.text.push_back(0);
    }
    // Runs after all three names are appended, since the pointers would dangle if the buffer grew
    // again. Each step passes one name and its terminator. The loop stops at three names, not at
    // the end of the text, so the text must hold at least three.
    for (const char16_t *p = mesh->textureNames.text.data(); mesh->textureNames.names.size() < 3; p += StrLenW(p) + 1)
        mesh->textureNames.names.push_back(p);
    // The capture has to start before the first lookup, which is where the messages are logged.
    LogCapture log;
    const void *white = GrTextureIdentity(MdlBuiltinTexture(kMdlTexWhite));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(GrTextureIdentity(MdlMipLevelTexture(mesh, i)), white) << "name " << i;
    const std::string text = log.Take();
    // Narrows the program's form of the path one unit at a time to match the log text, which works
    // for ASCII paths only.
    auto shown = [](const std::string &f) {
        const std::u16string p = ProgramPath(f);
        return std::string(p.begin(), p.end());
    };
    EXPECT_NE(text.find("MdlTex: Invalid texture dimensions for '" + shown(odd) + "'"), std::string::npos) << text;
    EXPECT_NE(text.find("MdlTex: can't load texture '" + shown(missing) + "'"), std::string::npos) << text;
    EXPECT_EQ(text.find(shown(plain)), std::string::npos) << "another format is no failure";
    MdlRecordRelease(mesh, true);
}

TEST_F(MdlDiag, MipLevelModeBuildsItsOwnSetFromTheMeshsTextures) {
    HModel model = Create("cube");
    MdlInstance *I = MdlInstanceOf(model);
    EXPECT_EQ(ModelSetMaterialMode(model, 1), 1u);
    EXPECT_EQ(I->opaque->key, kMdlSetKeyMipLevels);
    // The mesh record keeps one recoloured texture per texture name, so the two lists must match
    // in length before the entries mean anything.
    ASSERT_EQ(I->mesh->mipTextures.size(), I->mesh->textureNames.names.size());
    for (HGrTexture t : I->mesh->mipTextures)
        EXPECT_TRUE(t) << "every name is read";
    for (HGrMaterial m : I->opaque->materials)
        EXPECT_TRUE(m);
    // Effects added meanwhile keep the mode's set.
    ModelAddEffect(model, 5);
    EXPECT_EQ(I->opaque->key, kMdlSetKeyMipLevels);
    HandleClose(HandleOf(model));
}

TEST_F(MdlDiag, ExtentOverlaysSpanTheThreeAltitudeCases) {
    HModel model = Create("cube");
    MdlInstance *I = MdlInstanceOf(model);
    const struct {
        float radius, top, bottom;
        float zMin, zMax;  // altitude is -z
    } cases[] = {
        {10.0f, 30.0f, 5.0f, -30.0f, -5.0f},   // both positive: bottom to top
        {12.0f, 30.0f, 0.0f, -30.0f, 0.0f},    // bottom 0 or less: 0 to top
        {8.0f, 30.0f, -4.0f, -30.0f, 0.0f},
        {6.0f, -20.0f, 5.0f, 0.0f, 20.0f},     // top negative: top to 0
    };
    // Kind 7 draws the first extent of the skeleton and kind 8 the second, hence the index kind -
    // 7.
    for (uint32_t kind : {7u, 8u}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(c.top) + " " + std::to_string(c.bottom));
            // The cases are written straight into the skeleton record in use; setting the overlay
            // mode afterwards builds a model from the new numbers.
            float *e = I->skeleton->extents[kind - 7];
            e[0] = c.radius;
            e[1] = c.top;
            e[2] = c.bottom;
            // Cleared first, so that finding the flag set below proves that the overlay call
            // raised it.
            I->flags &= ~kMdlInstDirty;
            ModelSetOverlayMode(model, kind);
            ASSERT_TRUE(I->secondary);
            EXPECT_TRUE(I->flags & kMdlInstDirty);
            EXPECT_EQ(GrModelGetUserValue(GrModelFromHandle(I->secondary)), kMdlOverlayUserValue);
            ASSERT_EQ(GrModelFromHandle(I->secondary)->partCount, 1u);
            // Measured around the origin, where the overlay stands. In the last case top -20 gives
            // z from 0 to 20, and the bottom of 5 has no effect.
            const Span s = SpanOf(PartPositions(I->secondary, 0), 0.0f, 0.0f);
            EXPECT_FLOAT_EQ(s.zMin, c.zMin);
            EXPECT_FLOAT_EQ(s.zMax, c.zMax);
            EXPECT_NEAR(s.reach, c.radius, 1e-4);
        }
    }
    // Extents from the file that are no numbers, or far beyond any model,
    // draw nothing.
    for (float bad : {NAN, 1e30f}) {
        // Only the radius is spoiled; top and bottom keep the values of the last case, which drew
        // a shape a moment ago. The overlay left from kind 8 must be gone as well, not just left
        // unreplaced.
        I->skeleton->extents[0][0] = bad;
        ModelSetOverlayMode(model, 7);
        EXPECT_EQ(I->secondary, nullptr) << bad;
    }
    ModelSetOverlayMode(model, 0);
    EXPECT_EQ(I->secondary, nullptr);
    HandleClose(HandleOf(model));
}

TEST_F(MdlDiag, SoundOverlayHasABoxAndAReachCylinderPerEvent) {
    HModel model = Create("sounding");
    MdlInstance *I = MdlInstanceOf(model);
    // The generator's two events: at the origin reaching 500 units, at
    // (10, 20, -30) reaching 700; the first one's reach set to 0 here.
    const MdlSkelRecord *s = I->skeleton;
    ASSERT_EQ(s->soundCount, 2u);
    // The offset is 4 * 2 + 8 = 16 bytes: four for each of the two events, then eight into what
    // follows. The record is changed in place and before the overlay mode is set, because the
    // overlay is built from it.
    uint8_t *distance = const_cast<uint8_t *>(s->sounds + 4 * 2 + 8);
    memset(distance, 0, 4);
    ModelSetOverlayMode(model, 10);
    ASSERT_TRUE(I->secondary);
    // Two parts per event, in event order: the box at 2 * e and its cylinder at 2 * e + 1.
    ASSERT_EQ(GrModelFromHandle(I->secondary)->partCount, 4u);
    const struct {
        Vec3 at;
        // The first event's zeroed reach is drawn as 1080 units; the second keeps its own 700.
        float reach;
    } events[] = {{{0, 0, 0}, 1080.0f}, {{10, 20, -30}, 700.0f}};
    for (uint32_t e = 0; e < 2; ++e) {
        SCOPED_TRACE(e);
        const Vec3 p = events[e].at;
        for (const Vec3 &v : PartPositions(I->secondary, 2 * e)) {
            EXPECT_LE(std::fabs(v.x - p.x), 5.0f);
            EXPECT_LE(std::fabs(v.y - p.y), 5.0f);
            EXPECT_LE(std::fabs(v.z - p.z), 5.0f);
        }
        const Span box = SpanOf(PartPositions(I->secondary, 2 * e), p.x, p.y);
        // Together with the limit of 5 units on either side, a height of 10 fixes the box as
        // centred on the event. For the second event at z = -30 it runs from -35 to -25, and its
        // cylinder from -80 to -30.
        EXPECT_FLOAT_EQ(box.zMax - box.zMin, 10.0f);
        const Span cylinder = SpanOf(PartPositions(I->secondary, 2 * e + 1), p.x, p.y);
        EXPECT_FLOAT_EQ(cylinder.zMin, p.z - 50.0f);
        EXPECT_FLOAT_EQ(cylinder.zMax, p.z);
        EXPECT_NEAR(cylinder.reach, events[e].reach, 1e-2);
    }
    HandleClose(HandleOf(model));
}

TEST_F(MdlDiag, LightOverlayOnlyForAMeshWithItsLightTable) {
    HModel lit = Create("cube");
    ModelSetOverlayMode(lit, 9);
    MdlInstance *I = MdlInstanceOf(lit);
    ASSERT_TRUE(I->secondary);
    const Span s = SpanOf(PartPositions(I->secondary, 0), 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(s.zMin, -5000.0f);
    EXPECT_FLOAT_EQ(s.zMax, 5000.0f);
    EXPECT_NEAR(s.reach, 100.0f, 1e-3);
    // A refresh builds the stored kind again.
    const HGrModel before = I->secondary;
    ModelRefreshOverlay(lit);
    EXPECT_TRUE(I->secondary);
    // The old handle is kept for this comparison only; a refresh must deliver a newly built model
    // rather than the one already there.
    EXPECT_NE(I->secondary, before);
    HandleClose(HandleOf(lit));

    HModel dark = Create("parts");
    ModelSetOverlayMode(dark, 9);
    EXPECT_EQ(MdlInstanceOf(dark)->secondary, nullptr);
    // The kind is stored even when there is nothing to draw, so a null overlay does not mean that
    // the mode is off.
    EXPECT_EQ(MdlInstanceOf(dark)->overlayKind, 9u);
    HandleClose(HandleOf(dark));
}

TEST_F(MdlDiag, NormalAndBoneWeightOverlaysMirrorTheGeosetParts) {
    // The world's cube, whose normals are unit vectors.
    HModel model = ModelCreate(ProgramPath(std::string(VdWorldgenDir()) + "/models/world_900010.bloated").c_str(),
                               Vec3{}, 0, nullptr);
    ASSERT_TRUE(ModelIsLoaded(model));
    MdlInstance *I = MdlInstanceOf(model);
    const MdlGeosetView &g = I->mesh->geosets[0];
    ASSERT_TRUE(g.format & GR_FVF_NORMAL);
    // Subtracting 1 from the normal's single format bit leaves a mask of the bits below it; a bit
    // of 8 would give 7. The stride of just those fields is where the normal starts, as the fields
    // lie in the order of their bits.
    const uint32_t normalAt = GrFvfStrideOf(g.format & (GR_FVF_NORMAL - 1));
    ModelSetOverlayMode(model, 5);
    ASSERT_TRUE(I->secondary);
    EXPECT_TRUE(I->flags & kMdlInstOverlayMirrors);
    EXPECT_EQ(GrModelFromHandle(I->secondary)->partCount, uint32_t(I->mesh->geosets.size()));
    const std::vector<Vec3> lines = PartPositions(I->secondary, 0);
    // Each mesh vertex yields three line vertices: 3 * v is the start on the surface and 3 * v + 1
    // the tip.
    ASSERT_EQ(lines.size(), 3u * g.vertexCount);
    for (uint32_t v = 0; v < g.vertexCount; ++v) {
        const uint8_t *p = g.vertices + size_t(v) * g.vertexSize;
        const float at[3] = {LeF32(p), LeF32(p + 4), LeF32(p + 8)};
        const float n[3] = {LeF32(p + normalAt), LeF32(p + normalAt + 4), LeF32(p + normalAt + 8)};
        const Vec3 &from = lines[3 * v], &to = lines[3 * v + 1];
        EXPECT_FLOAT_EQ(from.x, at[0]);
        EXPECT_FLOAT_EQ(from.z, at[2]);
        // The tip lies 8 units along the normal, so a normal of (0, 0, 1) moves it by 8 in z
        // alone.
        EXPECT_NEAR(to.x - from.x, 8.0f * n[0], 1e-5);
        EXPECT_NEAR(to.y - from.y, 8.0f * n[1], 1e-5);
        EXPECT_NEAR(to.z - from.z, 8.0f * n[2], 1e-5);
    }
    // The same mesh's lines are built once and shared.
    const CGrModel *first = GrModelFromHandle(I->secondary);
    // The geoset pointer is saved before the refresh, which may replace the model that first
    // points to; first is not read again afterwards.
    const void *shared = first->parts[0].geoset;
    ModelRefreshOverlay(model);
    EXPECT_EQ(GrModelFromHandle(I->secondary)->parts[0].geoset, shared);

    ModelSetOverlayMode(model, 6);
    ASSERT_TRUE(I->secondary);
    const std::vector<Vec3> coloured = PartPositions(I->secondary, 0);
    // Kind 6 keeps one vertex per mesh vertex in the same order, so the two can be compared index
    // by index.
    ASSERT_EQ(coloured.size(), g.vertexCount);
    for (uint32_t v = 0; v < g.vertexCount; ++v)
        EXPECT_FLOAT_EQ(coloured[v].y, LeF32(g.vertices + size_t(v) * g.vertexSize + 4));
    ModelSetOverlayMode(model, 7);
    EXPECT_FALSE(I->flags & kMdlInstOverlayMirrors) << "only kinds 5 and 6 follow the parts";
    HandleClose(HandleOf(model));

    // The generated cube's vectors are byte patterns, many far outside the
    // float range once lengthened: those lines are left out.
    HModel garbled = Create("cube");
    ModelSetOverlayMode(garbled, 5);
    const MdlInstance *G = MdlInstanceOf(garbled);
    ASSERT_TRUE(G->secondary);
    // The number of lines is left open here, as it depends on how many vectors survive; what is
    // drawn must be finite.
    for (const Vec3 &p : PartPositions(G->secondary, 0))
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    HandleClose(HandleOf(garbled));
}

TEST_F(MdlDiag, CollisionShapeOverlayClipsEachHullsPlanesToItsFaces) {
    TempDir dir;
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Mdl/mdl_diag_model.py") + " hull " + dir.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    struct Hull {
        uint32_t triangles = 0;
        std::vector<Vec3> corners;
    };
    std::vector<Hull> hulls;
    std::ifstream in(dir.Path() + "/hull.txt");
    // A word is either "shape", followed by the triangle count of a new hull, or the x of a corner
    // with y and z behind it. The file has to begin with "shape", because a corner goes to the
    // last hull in the list.
    for (std::string word; in >> word;) {
        if (word == "shape") {
            hulls.emplace_back();
            in >> hulls.back().triangles;
        } else {
            Vec3 c{std::stof(word), 0, 0};
            in >> c.y >> c.z;
            hulls.back().corners.push_back(c);
        }
    }
    ASSERT_EQ(hulls.size(), 2u);
    HModel model = ModelCreate(ProgramPath(dir.Path() + "/hull.mdl").c_str(), Vec3{}, 0, nullptr);
    MdlInstance *I = MdlInstanceOf(model);
    ModelSetOverlayMode(model, 1);
    ASSERT_TRUE(I->secondary);
    const CGrModel *g = GrModelFromHandle(I->secondary);
    ASSERT_EQ(g->partCount, hulls.size());
    for (uint32_t s = 0; s < hulls.size(); ++s) {
        SCOPED_TRACE("shape " + std::to_string(s));
        uint32_t indexId = 0, vertexId = 0, indexCount = 0, vertexCount = 0;
        GrGeosetGetIds(g->parts[s].geoset, &indexId, &vertexId);
        const uint16_t *indices = nullptr;
        DdiGeosetIndexData(indexId, &indexCount, &indices, &vertexCount);
        // A face of k corners makes a fan of k - 2 triangles. A box would have 6 faces of 2
        // triangles, so 12 triangles and 36 indices.
        EXPECT_EQ(indexCount, 3 * hulls[s].triangles) << "one fan per face";
        // Corners are matched both ways: each drawn vertex must lie on a listed corner, and each
        // listed corner must be hit at least once. Faces may repeat a corner, so vertices are not
        // counted.
        std::vector<bool> met(hulls[s].corners.size(), false);
        for (const Vec3 &p : PartPositions(I->secondary, s)) {
            bool near = false;
            for (size_t c = 0; c < met.size(); ++c) {
                const Vec3 &q = hulls[s].corners[c];
                if (std::fabs(p.x - q.x) <= 1e-3 && std::fabs(p.y - q.y) <= 1e-3 && std::fabs(p.z - q.z) <= 1e-3)
                    near = met[c] = true;
            }
            EXPECT_TRUE(near) << p.x << " " << p.y << " " << p.z;
        }
        EXPECT_EQ(std::count(met.begin(), met.end(), true), ptrdiff_t(met.size())) << "every corner drawn";
    }
    HandleClose(HandleOf(model));

    // A model without collision shapes has no overlay model.
    HModel bare = Create("cube");
    ModelSetOverlayMode(bare, 1);
    EXPECT_EQ(MdlInstanceOf(bare)->secondary, nullptr);
    HandleClose(HandleOf(bare));
}

TEST_F(MdlDiag, PathOverlaysStandWallsOnPolylinesAndMarkSinglePoints) {
    TempDir dir;
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Mdl/mdl_diag_model.py") + " hull " + dir.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    // The flags column is read to keep the fields in step, but no check uses it.
    struct Point {
        uint32_t plane, flags;
        float x, y, z;
    };
    std::vector<Point> points;
    std::ifstream in(dir.Path() + "/path.txt");
    for (Point p; in >> p.plane >> p.flags >> p.x >> p.y >> p.z;)
        points.push_back(p);
    // Points 0 and 1 form the first polyline, 2 and 3 the second, and 4 stands alone; the index
    // arithmetic below depends on this.
    ASSERT_EQ(points.size(), 5u);
    HModel model = ModelCreate(ProgramPath(dir.Path() + "/hull.mdl").c_str(), Vec3{}, 0, nullptr);
    MdlInstance *I = MdlInstanceOf(model);
    const uint32_t meshParts = uint32_t(I->mesh->geosets.size());

    // Kind 2: the mesh's parts, then a wall per pair of a polyline: ground
    // walls 100 units below to 100 above, surface walls 25 below to the
    // points.
    ModelSetOverlayMode(model, 2);
    ASSERT_TRUE(I->secondary);
    ASSERT_EQ(GrModelFromHandle(I->secondary)->partCount, meshParts + 2);
    for (uint32_t w = 0; w < 2; ++w) {
        const Point &a = points[2 * w], &b = points[2 * w + 1];
        // Measured from point a, so the reach of the wall is the horizontal length of its segment.
        const Span s = SpanOf(PartPositions(I->secondary, meshParts + w), a.x, a.y);
        // Altitude is -z, so 25 below the points means a.z + 25. Only a.z enters the bounds, which
        // requires both ends of a pair to lie at the same height.
        EXPECT_FLOAT_EQ(s.zMin, a.plane ? a.z : a.z - 100.0f) << "wall " << w;
        EXPECT_FLOAT_EQ(s.zMax, a.plane ? a.z + 25.0f : a.z + 100.0f) << "wall " << w;
        EXPECT_NEAR(s.reach, std::hypot(b.x - a.x, b.y - a.y), 1e-4) << "wall " << w;
    }

    // Kind 4: thick walls of 5 and 10 units, then a 40 x 40 square on the
    // single point.
    ModelSetOverlayMode(model, 4);
    ASSERT_TRUE(I->secondary);
    // Two walls and one square: unlike kind 2, this kind leaves out the mesh's own parts.
    ASSERT_EQ(GrModelFromHandle(I->secondary)->partCount, 3u);
    for (uint32_t w = 0; w < 2; ++w) {
        const Point &a = points[2 * w], &b = points[2 * w + 1];
        // Both ends' corners lie half the thickness off the segment's line.
        const float thickness = a.plane ? 10.0f : 5.0f;
        // The cross product over the length is a vertex's distance from the line. With a = (0, 0),
        // b = (10, 0) and a vertex at (3, 2.5) it is |3 * 0 - 2.5 * 10| / 10 = 2.5, half of a
        // thickness of 5. The ends must differ in x or y, or the length is 0.
        const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        for (const Vec3 &v : PartPositions(I->secondary, w))
            EXPECT_NEAR(std::fabs((v.x - a.x) * dy - (v.y - a.y) * dx) / length, thickness / 2, 1e-4);
    }
    const Point &single = points[4];
    // Each axis is measured by itself, since the distance SpanOf takes would give a square's
    // corner, about 28.3, instead of its half side of 20.
    float reachX = 0.0f, reachY = 0.0f;
    for (const Vec3 &v : PartPositions(I->secondary, 2)) {
        reachX = std::max(reachX, std::fabs(v.x - single.x));
        reachY = std::max(reachY, std::fabs(v.y - single.y));
    }
    EXPECT_FLOAT_EQ(reachX, 20.0f);
    EXPECT_FLOAT_EQ(reachY, 20.0f);

    // Kind 3: the mesh's parts, the walls and the shapes together.
    ModelSetOverlayMode(model, 3);
    ASSERT_TRUE(I->secondary);
    EXPECT_EQ(GrModelFromHandle(I->secondary)->partCount, meshParts + 2 + 2);
    HandleClose(HandleOf(model));
}

TEST_F(MdlDiag, ACombinedMeshTakesTheViewsAlong) {
    HModel model = Create("twin");  // meshes may be combined into it
    MdlInstance *I = MdlInstanceOf(model);
    // Both views are set before combining, to show that they outlast the exchange of the mesh.
    ModelSetMaterialMode(model, 2);
    ModelSetOverlayMode(model, 6);
    ASSERT_TRUE(I->secondary);
    // The list below holds only a pointer to these characters, so the string needs a name that
    // lives until the call is done.
    const std::u16string cube = Path("cube");
    const FileName names[] = {cube.c_str()};
    ModelSetCombinedMesh(model, 1, names, nullptr);
    // The cube is made for another skeleton, so the combined mesh is empty:
    // nothing to mirror, and the modes stay stored for the next build.
    EXPECT_EQ(I->secondary, nullptr);
    EXPECT_EQ(I->overlayKind, 6u);
    EXPECT_EQ(I->materialMode, 2u);
    HandleClose(HandleOf(model));
}

}  // namespace
