// Content models: the small render models frames draw with. Rectangles are
// in frame units with y upward; texture coordinates grow downward from the
// image's top edge, so texture corner 0 lies at a quad's upper-left. Every
// coordinate a frame gives is first snapped to the pixel grid.
//
// Named textures load once into a cache that lives until it is flushed.
#include <cmath>
#include <new>

#include "Base/rtl/Str.h"
#include "Engine/Frame/FrPriv.h"

namespace {

constexpr GrFvf kFrVertexFormat = GR_FVF_POSITION | GR_FVF_TEX0;  // 257
constexpr uint32_t kFrTextureFlags = 48;
constexpr uint32_t kFrMaterialFlags = 992;
// Matches the 32 bits of the outline pattern, one per pixel; a larger side would shift by more
// than the pattern's width.
constexpr uint32_t kFrOutlineSide = 32;

// Handed to GrGeosetCreate as raw memory described by kFrVertexFormat, so the order and types of
// the fields must match it: three floats of position, then one pair of texture coordinates.
struct Vertex {
    float x, y, z, s, t;
};

// The entry keeps its texture handle until FrFlushTextureCache closes it.
struct CachedTexture {
    const char16_t *name;  // owned copy
    HGrTexture texture;
    CHashLink link;
};

struct ModelState {
    CHashTable<CachedTexture> textures{offsetof(CachedTexture, link), 8};
};
ModelState g_model;

// The material stays the caller's to close. The geoset handle made here is closed as soon as the
// model has been created from it, before the result is checked.
HGrModel BuildModel(uint32_t vertexCount, const Vertex *vertices, uint32_t indexCount, const uint16_t *indices,
                    HGrMaterial material) {
    HGrGeoset geoset = GrGeosetCreate(vertexCount, kFrVertexFormat, vertices, indexCount, indices, 0);
    ASSERTMSG(geoset, "A frame model's geometry did not build.");
    const HHandle geometry = HandleOf(geoset);
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleClose(geometry);
    ASSERTMSG(model, "A frame model did not build.");
    FrModelMark(model);
    return model;
}

// Names match without regard to case, so two spellings share one entry. The returned handle
// belongs to the cache and must not be closed by the caller.
HGrTexture CachedTextureOf(const char16_t *name) {
    if (CachedTexture *e = HashFindNoCaseW(&g_model.textures, &CachedTexture::name, name))
        return e->texture;
    HGrTexture texture = GrTextureCreateFromFile(name, kFrTextureFlags);
    ASSERTMSG(texture, "A frame texture did not load.");
    // The name is copied because the entry may outlive the caller's string. The entry is built in
    // raw memory, so flushing runs the destructor and MemFree instead of delete.
    auto *e = new (MEM_ALLOC(sizeof(CachedTexture), 0)) CachedTexture{StrDupW(name), texture, {}};
    ListPairInit(&e->link);
    // The hash must ignore case like the lookup above, or a stored texture would not be found
    // again.
    HashInsert(&g_model.textures, e, StrHashNoCaseW(name));
    return texture;
}

// The material of a named texture; the caller closes it.
HGrMaterial TextureMaterial(const char16_t *name, uint32_t op, uint32_t stageFlags) {
    HGrTexture texture = CachedTextureOf(name);
    // The bits are added, not or-ed, so callers pass flags without them; a bit already set would
    // carry into the next. Flags of 0 become 0x192, while 0x100000 becomes 0x100180.
    stageFlags += 0x180;
    if (!(stageFlags & 0x100000))
        stageFlags += 0x12;
    HGrMaterial m =
        GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, kFrMaterialFlags, op < 13 ? 0 : 12);
    ASSERTMSG(m, "A frame material did not build.");
    return m;
}

bool IsPowerOfTwo(uint32_t v) {
    // v - 1 flips the lowest set bit and those below it, so nothing is left when there was one
    // bit: 64 & 63 is 0, but 96 & 95 is 64. Zero is ruled out first.
    return v && !(v & (v - 1));
}

// Textures must be at least as wide as high: 256 by 128 passes, 128 by 256 does not.
void CheckTextureArgs(const char16_t *name, const FrTexSize *size) {
    ASSERT(name);
    ASSERT(size);
    ASSERT(IsPowerOfTwo(size->width) && IsPowerOfTwo(size->height));
    ASSERT(size->width >= size->height);
}

FrQuadRect Snapped(const FrQuadRect *r) {
    // Each edge is snapped by itself, so a very thin rectangle may come out with no extent.
    return FrQuadRect{FrSnapToPixel(r->x0), FrSnapToPixel(r->y0), FrSnapToPixel(r->x1), FrSnapToPixel(r->y1)};
}

// The model joins the layer; with an out pointer the caller gets it too.
void Add(CFrame *frame, HGrModel model, uint32_t layer, HGrModel *out) {
    // The last argument is 0 when the caller also receives the handle, 1 when the content alone
    // takes it.
    FrContentAddModels(&frame->content, 1, &model, layer, out ? 0 : 1);
    if (out)
        *out = model;
}

// Checked before anything is built, so that misuse leaves nothing behind.
CFrame *Target(HFrame frame, uint32_t layer) {
    ASSERT(frame);
    ASSERT(layer < kFrLayerCount);
    CFrame *f = FrLookup(frame);
    FrContentAssertDrawing(layer);
    return f;
}

}  // namespace

void FrModelMark(HGrModel model) {
    GrModelSetUserValue(model, kFrModelUserValue);
    GrModelSetRenderClass(model, kFrModelRenderClass);
    // This replaces the current model transform, so code that builds a frame model must load its
    // own transform again afterwards.
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(model, 0);
}

// c0 is the image's upper-left corner and c1 its lower-right. Since y0 is the lower edge, it takes
// c1's t.
HGrModel FrBuildQuad(const FrQuadRect *r, const FrTexCoord *c0, const FrTexCoord *c1, HGrMaterial material) {
    const Vertex v[4] = {
        {r->x0, r->y0, 0.0f, c0->s, c1->t},
        {r->x1, r->y0, 0.0f, c1->s, c1->t},
        {r->x0, r->y1, 0.0f, c0->s, c0->t},
        {r->x1, r->y1, 0.0f, c1->s, c0->t},
    };
    // Vertices go row by row here. Both triangles run clockwise with y upward; a changed vertex
    // order needs a changed list.
    static constexpr uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
    return BuildModel(4, v, 6, kIndices, material);
}

HGrModel FrBuildTextureQuad(const FrQuadRect *r, const char16_t *name, const FrTexSize *size, const FrPixelPos *pos,
                            const FrTexSize *source, uint32_t op, uint32_t stageFlags) {
    const float w = float(size->width), h = float(size->height);
    // Half a texel is taken off each side so that sampling starts and ends on texel centres and
    // filtering does not draw in the neighbouring image. A source 32 wide at 16 in a texture of 64
    // runs from 16.5 / 64 to 47.5 / 64.
    const float s0 = (float(pos->x) + 0.5f) / w, t0 = (float(pos->y) + 0.5f) / h;
    const float s1 = (float(pos->x) + float(source->width) - 0.5f) / w;
    const float t1 = (float(pos->y) + float(source->height) - 0.5f) / h;
    const Vertex v[4] = {
        {r->x0, r->y0, 0.0f, s0, t1},
        {r->x1, r->y0, 0.0f, s1, t1},
        {r->x1, r->y1, 0.0f, s1, t0},
        {r->x0, r->y1, 0.0f, s0, t0},
    };
    // Vertices go around the quad here, unlike in FrBuildQuad, so the two index lists are not
    // interchangeable.
    static constexpr uint16_t kIndices[6] = {0, 2, 1, 0, 3, 2};
    HGrMaterial m = TextureMaterial(name, op, stageFlags);
    HGrModel model = BuildModel(4, v, 6, kIndices, m);
    HandleClose(HandleOf(m));
    return model;
}

namespace {

// One axis of a nine-grid: its four lines (outer, inner, inner, outer, from
// the low coordinate end) and their texture coordinates.
struct GridAxis {
    float pos[4];
    float tex[4];
};

// Along x, s grows with x. Inner lines that would cross meet at the split
// of the rectangle in proportion left : right.
GridAxis AxisX(float x0, float x1, float left, float right, float w) {
    // Maps 0 to 1 onto the span between the outermost texel centres. With w = 64, hs is 0.0078125,
    // and a left inset of 16 gives sl = 0.0078125 + 0.984375 * 0.25 = 0.25390625.
    const float hs = 0.5f / w, gs = 1.0f - 2.0f * hs;
    const bool upright = x0 <= x1;
    // In a mirrored rectangle, where x0 exceeds x1, the insets change sign so that they still
    // point inward.
    float xl = upright ? x0 + left : x0 - left;
    float xr = upright ? x1 - right : x1 + right;
    float sl = hs + gs * left / w, sr = hs + gs * (1.0f - right / w);
    if (upright ? xl > xr : xl < xr) {
        // With x from 0 to 30 and insets 20 and 40, the lines would be 20 and -10; they meet at 20
        // / 60 * 30 = 10 instead. The divisor is not zero here, because the lines cross only when
        // the insets add up to more than the width. The texture is then cut at the same distances,
        // not squeezed.
        const float m = x0 + left / (left + right) * (x1 - x0);
        xl = xr = m;
        sl = std::fabs(m - x0) / w;
        sr = 1.0f - std::fabs(x1 - m) / w;
    }
    return GridAxis{{x0, xl, xr, x1}, {hs, sl, sr, 1.0f - hs}};
}

// Along y, t grows downward: the lower edge takes the image's bottom.
GridAxis AxisY(float y0, float y1, float bottom, float top, float h) {
    const float ht = 0.5f / h, gt = 1.0f - 2.0f * ht;
    const bool upright = y0 <= y1;
    float yb = upright ? y0 + bottom : y0 - bottom;
    float yt = upright ? y1 - top : y1 + top;
    float tb = ht + gt * (1.0f - top / h), tt = ht + gt * bottom / h;
    if (upright ? yb > yt : yb < yt) {
        const float m = y0 + bottom / (bottom + top) * (y1 - y0);
        yb = yt = m;
        tb = 1.0f - std::fabs(y1 - m) / h;
        tt = std::fabs(m - y0) / h;
    }
    return GridAxis{{y0, yb, yt, y1}, {1.0f - ht, tb, tt, ht}};
}

// Each vertex's line along x and along y.
constexpr uint8_t kGridVertexLines[16][2] = {
    {0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {3, 0}, {3, 1}, {2, 1},
    {2, 2}, {3, 2}, {3, 3}, {2, 3}, {0, 2}, {1, 2}, {1, 3}, {0, 3},
};
// Three to a triangle, two triangles to a patch.
// clang-format off
constexpr uint16_t kGridIndices[54] = {
    0, 2, 1,  0, 3, 2,    1, 7, 4,  1, 2, 7,    2, 8, 7,  2, 13, 8,
    3, 13, 2,  3, 12, 13,  4, 6, 5,  4, 7, 6,    7, 9, 6,  7, 8, 9,
    8, 10, 9,  8, 11, 10,  12, 14, 13,  12, 15, 14,  13, 11, 8,  13, 14, 11,
};
// clang-format on

// The outline's texture: every row the pattern's bits, pixel i = bit i.
HGrTexture OutlineTexture(uint32_t color, uint32_t pattern) {
    const ImgSize size{kFrOutlineSide, kFrOutlineSide};
    ImgImage image = GrImageCreate(kImgFmtArgb8888, size, 1, nullptr);
    auto *pixels = reinterpret_cast<uint32_t *>(image[0]);
    for (uint32_t y = 0; y < kFrOutlineSide; ++y) {
        // A clear bit gives a fully transparent pixel. Pattern 0x0000FFFF colours pixels 0 to 15
        // and leaves 16 to 31 empty.
        for (uint32_t x = 0; x < kFrOutlineSide; ++x)
            pixels[y * kFrOutlineSide + x] = (pattern >> x) & 1 ? color : 0;
    }
    HGrTexture texture = GrTextureCreate(image, kImgFmtArgb8888, size, 1, kFrTextureFlags);
    // The image is only the source for the texture and is released before the result is checked.
    GrImageDestroy(image);
    ASSERTMSG(texture, "A frame outline texture did not build.");
    return texture;
}

}  // namespace

HGrModel FrBuildNineGrid(const FrQuadRect *r, const FrInsets *insets, const char16_t *name, const FrTexSize *size,
                         uint32_t op, uint32_t stageFlags) {
    // An inset serves both as a distance in the frame and as a number of texels: 16 keeps a border
    // 16 units wide showing 16 texels, while the parts between stretch.
    const GridAxis ax = AxisX(r->x0, r->x1, insets->left, insets->right, float(size->width));
    const GridAxis ay = AxisY(r->y0, r->y1, insets->bottom, insets->top, float(size->height));
    Vertex v[16];
    // Four lines on each axis cross in 16 vertices, which the nine patches share: 9 * 2 * 3 = 54
    // indices.
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t xi = kGridVertexLines[i][0], yi = kGridVertexLines[i][1];
        v[i] = Vertex{ax.pos[xi], ay.pos[yi], 0.0f, ax.tex[xi], ay.tex[yi]};
    }
    HGrMaterial m = TextureMaterial(name, op, stageFlags);
    HGrModel model = BuildModel(16, v, 54, kGridIndices, m);
    HandleClose(HandleOf(m));
    return model;
}

HGrModel FrBuildOutline(const FrQuadRect *r, uint32_t color, uint32_t pattern) {
    HGrTexture texture = OutlineTexture(color, pattern);
    const uint32_t op = 7, stage = 0x400312;
    HGrMaterial m = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kFrMaterialFlags, 0);
    // Unlike the named textures this one is made for a single outline and is not cached, so its
    // handle is closed once the material has been created.
    HandleClose(HandleOf(texture));
    ASSERTMSG(m, "A frame material did not build.");
    // The four edges, each from its start to its end; s counts pattern
    // repeats of 32 units along the edge.
    const float side = float(kFrOutlineSide);
    // An edge of 80 units gives 2.5 repeats. All rows of the texture are alike, so t can stay 0.
    const float w = std::fabs(r->x1 - r->x0) / side, h = std::fabs(r->y1 - r->y0) / side;
    const Vertex v[8] = {
        {r->x0, r->y0, 0.0f, 0.0f, 0.0f}, {r->x1, r->y0, 0.0f, w, 0.0f},  // bottom
        {r->x1, r->y0, 0.0f, 0.0f, 0.0f}, {r->x1, r->y1, 0.0f, h, 0.0f},  // right
        {r->x1, r->y1, 0.0f, 0.0f, 0.0f}, {r->x0, r->y1, 0.0f, w, 0.0f},  // top
        {r->x0, r->y1, 0.0f, 0.0f, 0.0f}, {r->x0, r->y0, 0.0f, h, 0.0f},  // left
    };
    // Each edge is a triangle with its end repeated, so it has no area. The corners are not shared
    // between edges because s starts again at 0 on each.
    static constexpr uint16_t kIndices[12] = {0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7};
    HGrModel model = BuildModel(8, v, 12, kIndices, m);
    HandleClose(HandleOf(m));
    return model;
}

// ---------------------------------------------------------------------------
// The adders
// ---------------------------------------------------------------------------
void FrAddImage(HFrame frame, const FrQuadRect *rect, HGrMaterial material, const FrTexCoord *size,
                const FrTexCoord *origin, uint32_t layer, HGrModel *out) {
    CFrame *f = Target(frame, layer);
    ASSERT(rect && size && origin);
    const FrQuadRect r = Snapped(rect);
    // The size is in texture coordinates, not pixels: origin 0.25 with size 0.5 ends at 0.75. The
    // material is used as given and stays open for the caller.
    const FrTexCoord corner1{origin->s + size->s, origin->t + size->t};
    Add(f, FrBuildQuad(&r, origin, &corner1, material), layer, out);
}

void FrAddImgListImage(HFrame frame, const FrQuadRect *rect, HFrameImageList list, uint32_t cell, uint32_t layer,
                       HGrModel *out) {
    CFrame *f = Target(frame, layer);
    ASSERT(rect);
    ASSERT(list);
    FrTexCoord size{}, origin{};
    float sz[2], org[2];
    HGrMaterial m = FrImgListGetCell(list, cell, sz, org);
    ASSERTMSG(m, "No image-list material.");
    size = FrTexCoord{sz[0], sz[1]};
    origin = FrTexCoord{org[0], org[1]};
    const FrQuadRect r = Snapped(rect);
    const FrTexCoord corner1{origin.s + size.s, origin.t + size.t};
    HGrModel model = FrBuildQuad(&r, &origin, &corner1, m);
    // The cell's material handle was obtained here, so it is closed here, after the model has been
    // built from it.
    HandleClose(HandleOf(m));
    Add(f, model, layer, out);
}

void FrAddTexture(HFrame frame, const FrQuadRect *rect, const char16_t *name, const FrTexSize *textureSize,
                  const FrPixelPos *sourcePos, const FrTexSize *sourceSize, uint32_t textureOp, uint32_t stageFlags,
                  uint32_t layer, HGrModel *out) {
    CFrame *f = Target(frame, layer);
    CheckTextureArgs(name, textureSize);
    ASSERT(rect && sourcePos && sourceSize);
    // Cleared before the early return below, so a caller gets null rather than an old handle when
    // nothing is added.
    if (out)
        *out = nullptr;
    const FrQuadRect r = Snapped(rect);
    // Tested after snapping, which can itself remove the extent. The negated form also turns away
    // mirrored rectangles and NaN coordinates.
    if (!(r.x1 > r.x0) || !(r.y1 > r.y0))
        return;
    Add(f, FrBuildTextureQuad(&r, name, textureSize, sourcePos, sourceSize, textureOp, stageFlags), layer, out);
}

void FrAddNineGrid(HFrame frame, const FrQuadRect *rect, const FrInsets *insets, const char16_t *name,
                   const FrTexSize *textureSize, uint32_t textureOp, uint32_t stageFlags, uint32_t layer,
                   HGrModel *out) {
    CFrame *f = Target(frame, layer);
    CheckTextureArgs(name, textureSize);
    ASSERT(rect && insets);
    // Only the rectangle is snapped; the insets go in as given, so inner lines may fall between
    // pixels.
    const FrQuadRect r = Snapped(rect);
    Add(f, FrBuildNineGrid(&r, insets, name, textureSize, textureOp, stageFlags), layer, out);
}

void FrAddNineGridThirds(HFrame frame, const FrQuadRect *rect, const char16_t *name, const FrTexSize *textureSize,
                         uint32_t textureOp, uint32_t stageFlags, uint32_t layer, HGrModel *out) {
    // Checked here as well as in FrAddNineGrid, because the texture size is read before that call.
    CheckTextureArgs(name, textureSize);
    const float third = 0.33333334f;
    // Insets are a third of the texture on each side: a texture of 64 gives about 21.33.
    const float w = float(textureSize->width) * third, h = float(textureSize->height) * third;
    const FrInsets insets{w, h, w, h};
    FrAddNineGrid(frame, rect, &insets, name, textureSize, textureOp, stageFlags, layer, out);
}

void FrAddOutline(HFrame frame, const FrQuadRect *rect, const FrOutlineParams *params) {
    // Comes before Target because the layer is read from params.
    ASSERT(params);
    ASSERT(params->layer <= 9);
    CFrame *f = Target(frame, params->layer);
    ASSERT(rect);
    const FrQuadRect r = Snapped(rect);
    Add(f, FrBuildOutline(&r, params->color, params->pattern), params->layer, params->out);
}

void FrAddMesh(HFrame frame, uint32_t vertexCount, const FrMeshVertex *vertices, uint32_t indexCount,
               const uint16_t *indices, const char16_t *name, uint32_t textureOp, uint32_t stageFlags, uint32_t layer,
               HGrModel *out) {
    CFrame *f = Target(frame, layer);
    ASSERT(name);
    ASSERT(vertexCount && vertices);
    // The indices form separate triangles, three to each.
    ASSERT(indexCount && indices && indexCount % 3 == 0);
    CArray<Vertex> v;
    // Copied to add the z the vertex format needs. Positions are taken as given, without snapping.
    for (uint32_t i = 0; i < vertexCount; ++i)
        ArrayPush(&v, Vertex{vertices[i].x, vertices[i].y, 0.0f, vertices[i].s, vertices[i].t});
    HGrMaterial m = TextureMaterial(name, textureOp, stageFlags);
    HGrModel model = BuildModel(vertexCount, v.data, indexCount, indices, m);
    HandleClose(HandleOf(m));
    Add(f, model, layer, out);
}

void FrFlushTextureCache() {
    // Each turn takes the head again because the entry is freed at its end.
    while (CachedTexture *e = ListFirst(&g_model.textures.all)) {
        // Leaves the table first, while its link and name are still intact. A later use of the
        // name loads the texture again.
        HashRemove(&g_model.textures, e);
        HandleClose(HandleOf(e->texture));
        MemFree(const_cast<char16_t *>(e->name));
        e->~CachedTexture();
        MemFree(e);
    }
}

#if VD_TEST_BUILD
void FrModelResetForTest() {
    FrFlushTextureCache();
}

uint32_t FrTextureCacheCountForTest() {
    uint32_t n = 0;
    for (CachedTexture *e = ListFirst(&g_model.textures.all); e; e = ListNext(&g_model.textures.all, e))
        ++n;
    return n;
}
#endif
