// Impostors: the manager of sheets, images (eight views of one model key)
// and instances; the per-frame choice and fade; rendering a view into its
// sheet rectangle; the repack and the reclaim by use count.
//
// Records are kept in two tables whose entry 0 is a placeholder, so that
// index 0 means none; released records are reused oldest first, so indices
// are reused too.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <cmath>
#include <deque>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlImpostorInt.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// The smallest view is 32 by 32, so once no open sheet can take a square of this side, no view of
// any size fits. Repack uses that as its sign to reclaim.
constexpr uint32_t kMinFree = 32;
// Side lengths of a view's rectangle in its sheet. AcquireImage picks one for the width and one
// for the height from the model's extents.
constexpr uint32_t kSmall = 32, kLarge = 64;
constexpr float kLargeRadius = 45.0f, kLargeHeight = 90.0f;
constexpr uint32_t kQuadRenderClass = 3;
constexpr uint32_t kQuadUserValue = 0xC0000000u;
constexpr uint32_t kTempFlags = 0x36, kTempVariantFlags = 0x76;
constexpr uint32_t kTempSequence = 0x8985FC36u;
constexpr uint32_t kMaterialFlags = 0x40;
constexpr uint32_t kEffectImpostor = 2;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kWhiteStageValue = 18;
// Up is negative z, so a point above another has the smaller z. That is why the camera and aim
// heights below are subtracted from position.z, and why the extents are negated.
const Vec3 kWorldUp{0.0f, 0.0f, -1.0f};

// Camera directions: 0.9659258 x (cos p, sin p), p = -22.5 - 45 k degrees.
constexpr Vec2 kDirections[kImpostorViewCount] = {
    {0.89239901f, -0.36964399f}, {0.36964399f, -0.89239901f}, {-0.36964399f, -0.89239901f},
    {-0.89239901f, -0.36964399f}, {-0.89239901f, 0.36964399f}, {-0.36964399f, 0.89239901f},
    {0.36964399f, 0.89239901f},  {0.89239901f, 0.36964399f},
};

// One of an image's pictures. The picture, sheet and rect mean something while allocated is 1, and
// the material is made by RenderView once the picture is drawn. The stamp is the time of the last
// update that wanted the view, and count is how many updates wanted it at that time. A view may be
// counted without being allocated, which is how Reclaim learns what is missing.
struct View {
    Vec3 camera{};
    int32_t stamp = 0;
    uint32_t count = 0;
    uint32_t width = 0, height = 0;
    HGrMaterial material = nullptr;
    HGrTexture picture = nullptr;
    HGrTextureSheet sheet = nullptr;  // the sheet the picture lies in (not owned)
    uint32_t allocated = 0;
    float rect[4] = {};
};

// Shared by the instances with the same mesh, skeleton, facing octant and variant. The position
// and facing are those of the instance that caused it to be made; later sharers show its pictures
// though their own facing may differ within the octant. A record with users at 0 is the
// placeholder or waits in freeImages.
struct Image {
    uint32_t hash = 0;
    MdlMeshRecord *mesh = nullptr;
    MdlSkelRecord *skeleton = nullptr;
    uint32_t octant = 0, variant = 0, noFixedMaterials = 0;
    uint32_t users = 0, index = 0, viewCount = kImpostorViewCount;
    Vec3 position{}, facing{};
    float rect[4] = {};
    float depth = 0.0f;
    View views[kImpostorViewCount];
};

// The quad belongs to the instance, while material merely notes which handle the quad shows, so
// that it is set again when it differs; it is not closed through this field. An alpha of -1 means
// no colour was set on the quad yet, and a fade of -1 means no update has run yet.
struct Instance {
    HGrModel quad = nullptr;
    HGrMaterial material = nullptr;
    uint32_t viewCount = kImpostorViewCount;
    int32_t alpha = -1;
    uint32_t image = 0;
    Vec3 position{};
    int32_t lastUpdate = -1;
    int32_t fade = -1;
    float tiltA[4] = {}, tiltB[4] = {};
    uint32_t index = 0;
};

// Both tables hold pointers, so an Image or Instance keeps its address when a table grows; code
// here holds such pointers across a push_back. The manager owns the sheets in open and full, and a
// sheet is in one of the two at a time. Allocation looks at open alone.
struct Manager {
    uint32_t width = 0, height = 0;
    bool enabled = false, dirty = false;
    std::list<HGrTextureSheet> open, full;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<std::unique_ptr<Image>> images;
    // Maps the hash of a mesh and skeleton pair to image indices. Images that lost their last user
    // are taken out, so a lookup finds none that waits for reuse.
    std::unordered_multimap<uint32_t, uint32_t> byHash;
    std::deque<uint32_t> freeInstances, freeImages;
    HGrMaterial white = nullptr;
    uint32_t allocatedViews = 0;
    uint32_t resetCount = 0;
    int32_t lastRepack = 0;

    // Entry 0 must exist in both tables before the first create, or index 0 would be handed out as
    // a real record.
    Manager() { Placeholders(); }
    ~Manager() { Clear(); }
    void Placeholders() {
        instances.push_back(std::make_unique<Instance>());
        images.push_back(std::make_unique<Image>());
    }
    void Clear();
};
Manager g_imp;

#if VD_TEST_BUILD
void (*g_renderHook)(uint32_t, uint32_t) = nullptr;
#endif

void Close(HHandle h) {
    if (h)
        HandleClose(h);
}

Instance *InstanceAt(uint32_t index) {
    ASSERTMSG(index != 0 && index < g_imp.instances.size(), "impostor index out of range");
    return g_imp.instances[index].get();
}

// A zero vector stays zero instead of dividing by zero, so callers must expect a result without a
// direction. The z part is dropped in both cases.
Vec3 Normalised(float x, float y) {
    const float l = std::sqrt(x * x + y * y);
    if (l == 0.0f)
        return Vec3{0.0f, 0.0f, 0.0f};
    return Vec3{x / l, y / l, 0.0f};
}

// The octant of a forward vector's ground part; a vertical one faces (0, 1).
uint32_t OctantOfForward(const Vec3 &f) {
    // The zero case needs its own direction: (0, 1) gives octant 2, whereas a zero vector passed
    // on would give 5. RenderView draws such a model facing +y to agree with this.
    if (f.x == 0.0f && f.y == 0.0f)
        return ImpostorFacingOctant(0.0f, 1.0f);
    const Vec3 n = Normalised(f.x, f.y);
    return ImpostorFacingOctant(n.x, n.y);
}

void CreateWhite() {
    if (g_imp.white)
        return;
    // The material is built from the texture and the handle kept here is closed at once, leaving
    // g_imp.white as the one handle to release later.
    HGrTexture texture = GrBuildColorTexture(kWhite);
    const uint32_t op = 0, stage = kWhiteStageValue;
    g_imp.white = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 0, 0);
    Close(HandleOf(texture));
}

// Sheets whose free space changed move between the two lists.
void MoveFullSheets() {
    // Erasing yields the next iterator, so the loop steps on by itself just where nothing moved.
    // Moving full sheets out keeps the searches in HasRoom and AllocView short.
    for (auto it = g_imp.open.begin(); it != g_imp.open.end();) {
        if (GrTextureSheetIsFull(*it)) {
            g_imp.full.push_back(*it);
            it = g_imp.open.erase(it);
        } else {
            ++it;
        }
    }
}

// Must follow a release of pictures before the next AllocView, since room freed in a sheet on the
// full list is otherwise not found.
void MoveOpenedSheets() {
    for (auto it = g_imp.full.begin(); it != g_imp.full.end();) {
        if (!GrTextureSheetIsFull(*it)) {
            g_imp.open.push_back(*it);
            it = g_imp.full.erase(it);
        } else {
            ++it;
        }
    }
}

// Asks without allocating. The answer covers the open list, so it depends on MoveOpenedSheets
// having run after pictures were released.
bool HasRoom(uint32_t width, uint32_t height) {
    const ImgSize size{width, height};
    for (HGrTextureSheet sheet : g_imp.open) {
        if (GrTextureSheetCanFit(sheet, size))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------
uint32_t AllocView(Image *image, View *view) {
    ASSERTMSG(!view->allocated, "the view holds a rectangle already");
    (void)image;
    const ImgSize size{view->width, view->height};
    // Sheets are tried in list order, so earlier ones fill first. On failure the view is left as
    // it was and 0 is returned.
    for (HGrTextureSheet sheet : g_imp.open) {
        ImgRect r{};
        HGrTexture picture = GrTextureSheetAlloc(sheet, size, &r);
        if (!picture)
            continue;
        // The rectangle is kept as fractions of the sheet, for use as a viewport and as texture
        // coordinates. The divisor is the constant and not g_imp.width, so the fractions hold for
        // sheets made square at kImpostorSheetSize.
        const float s = 1.0f / float(kImpostorSheetSize);
        view->rect[0] = float(r.left) * s;
        view->rect[1] = float(r.top) * s;
        view->rect[2] = float(r.right) * s;
        view->rect[3] = float(r.bottom) * s;
        view->picture = picture;
        view->sheet = sheet;
        view->allocated = 1;
        ++g_imp.allocatedViews;
        // Room shrank, so the next repack has to check whether the smallest view still fits.
        g_imp.dirty = true;
        return 1;
    }
    return 0;
}

void DrawOnce(CArray<HGrModel> *list) {
    GrDeviceRenderModels(nullptr, list->count, list->data, 0);
    GrDeviceFlush(nullptr);
}

// Draws the model into the view's rectangle and puts back the target, viewport, fog and debug
// mode. The caller must have loaded the projection and view transforms. The model comes with its
// temporary sequence started, and its list is taken with zero elapsed time.
void RenderToTarget(HModel model, Image *image, View *view) {
    CArray<HGrModel> list;
    ModelUpdate(model, &list, 0.0f, 0);
    ASSERTMSG(list.count != 0, "an impostor view rendered from an empty draw list");
    GrModelsSetView(list.count, list.data);

    GrDeviceSetRenderTarget(nullptr, view->picture, 1);
    GrDeviceFogPush(nullptr);
    const uint32_t black = 0;
    GrDeviceSetFog(nullptr, &black, 0.0f, 0.0f);
    GrDeviceSetHaze(nullptr, 0.0f, 0.0f);
    const uint32_t debug = GrDeviceGetDebugMode(nullptr);
    // Debug mode 1 is left on while drawing; another mode is switched to 0 for the picture and set
    // back at the end, under the same test.
    if (debug != 1)
        GrDeviceSetDebugMode(nullptr, 0);
    // Other views share the sheet, so the viewport is narrowed to this view's rectangle before the
    // clear and the draws.
    GrDeviceSetViewport(nullptr, view->rect);
    GrDeviceClear(nullptr, 3, &black);
    if (GrDeviceGetParam(nullptr, kGrParamCaps) & kImpostorCapsPixelPrograms) {
        // An image whose mesh has no materials of its own is drawn once, with the effect already
        // on. The others are drawn plain first and then again with the effect, without a clear in
        // between, so the second pass lands on top of the first.
        if (image->noFixedMaterials) {
            ModelAddEffect(model, kEffectImpostor);
            DrawOnce(&list);
        } else {
            DrawOnce(&list);
            ModelAddEffect(model, kEffectImpostor);
            DrawOnce(&list);
        }
    } else {
        DrawOnce(&list);
    }
    GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    GrDeviceSetViewport(nullptr, whole);
    GrDeviceFogPop(nullptr);
    if (debug != 1)
        GrDeviceSetDebugMode(nullptr, debug);
    ArrayDestroy(&list);
}

// Needs a view that has a rectangle and no material, and leaves it with one. It builds a temporary
// model from the image's records, sets the camera that goes with the view, draws, and closes the
// model. Restore calls it again for a view that keeps its rectangle, after dropping the old
// material.
void RenderView(uint32_t imageIndex, uint32_t viewIndex) {
    Image *image = g_imp.images[imageIndex].get();
    View *view = &image->views[viewIndex];
    ASSERTMSG(view->allocated, "rendering a view without a rectangle");
#if VD_TEST_BUILD
    // A hook replaces just the drawing; the view still gets its material below, so the rest of the
    // system behaves as if it had been drawn.
    if (g_renderHook) {
        g_renderHook(imageIndex, viewIndex);
    } else
#endif
    {
        HModel model = MdlCreateFromRecords(image->mesh, image->skeleton, image->position,
                                            image->variant ? kTempVariantFlags : kTempFlags);
        MdlInstance *I = MdlInstanceOf(model);
        // A model built facing straight up or down has no ground facing;
        // it is drawn facing +y, the direction its octant was taken from,
        // rather than squashed flat by a zero forward vector.
        const bool facing = image->facing.x != 0.0f || image->facing.y != 0.0f;
        I->forward = facing ? image->facing : Vec3{0.0f, 1.0f, 0.0f};
        I->up = kWorldUp;
        I->flags |= kMdlInstOriented | kMdlInstDirty;
        MdlStartSequenceById(I, kTempSequence, kModelSeqNoFade);

        // Both transforms are pushed and popped around the drawing because this can run in the
        // middle of a frame, from ImpostorUpdate.
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        // The frustum is the rectangle that ImpostorFrameRect measured at this same depth, so the
        // model's box just fills the picture from edge to edge. CreateQuad relies on that to give
        // the quad its size.
        GrTransFrustum(GR_TRANS_PROJECTION, RectF{image->rect[0], image->rect[1], image->rect[2], image->rect[3]},
                       image->depth);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        const Vec3 aim{image->position.x, image->position.y, image->position.z - kImpostorAimHeight};
        GrTransLookAt(GR_TRANS_VIEW, view->camera, aim, kWorldUp);
        RenderToTarget(model, image, view);
        GrTransPop(GR_TRANS_VIEW, 1);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        HandleClose(HandleOf(model));
    }
    ASSERTMSG(!view->material, "a rendered view has a material already");
    uint32_t size = 0;
    const uint8_t *data = ImpostorMaterialData(&size);
    // The material's one transform is the quad's slot 0.
    const uint32_t transformMap = 0;
    view->material = GrMaterialCreateFromMemory(size, data, 1, &view->picture, 1, &transformMap, kMaterialFlags);
}

void ReleaseView(Image *image, View *view) {
    ASSERTMSG(view->picture, "releasing a view without a picture");
    ASSERTMSG(g_imp.allocatedViews != 0, "allocated-view count below zero");
    ASSERTMSG(g_imp.white, "releasing a view without the white material");
    // An instance notes its material but not which view it shows, so the quads of all instances of
    // this image go back to white, even those showing another view. They take their view's
    // material again at their next ImpostorUpdate. Records with index 0 are the placeholder and
    // the released ones.
    for (const std::unique_ptr<Instance> &inst : g_imp.instances) {
        if (inst->index == 0 || g_imp.images[inst->image].get() != image || !inst->quad)
            continue;
        if (inst->material != g_imp.white) {
            GrModelSetMaterialAll(inst->quad, g_imp.white);
            inst->material = g_imp.white;
        }
    }
    Close(HandleOf(view->material));
    Close(HandleOf(view->picture));
    view->material = nullptr;
    view->picture = nullptr;
    view->sheet = nullptr;
    view->allocated = 0;
    view->count = 0;
    --g_imp.allocatedViews;
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------
uint32_t HashOf(const MdlMeshRecord *mesh, const MdlSkelRecord *skeleton) {
    // The hash covers the two pointers and not what they point to, so it identifies records and
    // not equal contents.
    const void *both[2] = {mesh, skeleton};
    return HashBytes(both, sizeof both);
}

// Prepares two rotations from the model's up vector, one from its part across the facing and one
// from its part along it; ImpostorSetTransform blends them by viewing direction. Multiplying by
// the absolute value squares a part but keeps its sign. With up (0.6, 0, -0.8) and facing (1, 0),
// s is 0 and c is 0.36, so tiltB becomes about {0, 0.339, 0, -0.941}. An upright model gets {0, 0,
// 0, -1} twice.
void ComputeTilt(Instance *inst, const Vec3 &u, float fx, float fy) {
    float s = u.x * fy - u.y * fx;
    s *= std::fabs(s);
    float c = u.y * fy + u.x * fx;
    c *= std::fabs(c);
    float a[2], b[2];
    if (u.z > 0.0f) {
        a[0] = -1.0f, a[1] = s, b[0] = -1.0f, b[1] = c;
    } else {
        a[0] = s, a[1] = -1.0f, b[0] = c, b[1] = -1.0f;
    }
    // One part of each pair is -1, so neither length can be below 1 and the divisions need no test
    // for zero.
    const float la = std::sqrt(a[0] * a[0] + a[1] * a[1]), lb = std::sqrt(b[0] * b[0] + b[1] * b[1]);
    const float ta[4] = {0.0f, a[0] / la, 0.0f, a[1] / la}, tb[4] = {0.0f, b[0] / lb, 0.0f, b[1] / lb};
    std::copy(ta, ta + 4, inst->tiltA);
    std::copy(tb, tb + 4, inst->tiltB);
}

// Gives the instance an image, shared if one matches and new otherwise, and counts the instance as
// a user. It does not release an image the instance already has; ImpostorSetPosition does that
// first. No view is allocated or drawn here: that waits until an update wants one.
void AcquireImage(uint32_t index, MdlMeshRecord *mesh, MdlSkelRecord *skeleton, const Vec3 &position,
                  const Vec3 &f, uint32_t variant) {
    Instance *inst = InstanceAt(index);
    const uint32_t octant = OctantOfForward(f);
    const uint32_t hash = HashOf(mesh, skeleton);
    auto range = g_imp.byHash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        Image *image = g_imp.images[it->second].get();
        // Different pairs may share a hash, and one pair has separate images for each octant and
        // variant, so the whole key is compared.
        if (image->mesh != mesh || image->skeleton != skeleton || image->octant != octant ||
            image->variant != variant)
            continue;
        ASSERTMSG(image->users != 0, "sharing an impostor image without users");
        ++image->users;
        inst->image = image->index;
        return;
    }
    uint32_t slot;
    if (!g_imp.freeImages.empty()) {
        slot = g_imp.freeImages.front();
        g_imp.freeImages.pop_front();
        *g_imp.images[slot] = Image{};
    } else {
        slot = uint32_t(g_imp.images.size());
        g_imp.images.push_back(std::make_unique<Image>());
    }
    Image *image = g_imp.images[slot].get();
    ASSERTMSG(inst->viewCount != 0, "an impostor without views");
    image->hash = hash;
    image->mesh = mesh;
    image->skeleton = skeleton;
    image->octant = octant;
    image->variant = variant;
    image->users = 1;
    image->index = slot;
    image->viewCount = inst->viewCount;
    image->position = position;
    image->facing = Normalised(f.x, f.y);
    image->noFixedMaterials = mesh->materials.empty() ? 1 : 0;
    const float *e = skeleton->extents[0];
    const float d = skeleton->impostorDistance;
    image->depth = ImpostorFrameRect(e[0], e[1], e[2], d, image->rect);
    const float radius = e[0], height = std::fabs(e[1] - e[2]);
    uint32_t w = kSmall, h = kSmall;
    // Small models get 32 by 32. Past either limit both sides become 64, then the clearly shorter
    // side is halved. A radius of 50 with height 20 gives 64 by 32, since 40 is below 50; a radius
    // of 20 with height 100 gives 32 by 64, since 80 is below 100.
    if (radius > kLargeRadius || height > kLargeHeight) {
        w = h = kLarge;
        if (2.0f * height < radius)
            h = kSmall;
        else if (4.0f * radius < height)
            w = kSmall;
    }
    for (uint32_t k = 0; k < kImpostorViewCount; ++k) {
        View &v = image->views[k];
        v.width = w;
        v.height = h;
        // Each camera stands at distance d along its direction, measured from the position of the
        // instance that made the image, so position must be stored with it for the aim in
        // RenderView.
        v.camera = Vec3{position.x + d * kDirections[k].x, position.y + d * kDirections[k].y,
                        (position.z - kImpostorAimHeight) - kImpostorCameraRise};
    }
    g_imp.byHash.emplace(hash, slot);
    inst->image = slot;
}

void ReleaseImage(uint32_t imageIndex) {
    Image *image = g_imp.images[imageIndex].get();
    ASSERTMSG(image->users != 0, "releasing an impostor image without users");
    if (--image->users != 0)
        return;
    // A view may have no picture, because it was not wanted yet, was reclaimed, or
    // ImpostorReleaseAll took it. ReleaseView asserts a picture, hence the test.
    for (View &v : image->views) {
        if (v.picture)
            ReleaseView(image, &v);
    }
    MoveOpenedSheets();
    auto range = g_imp.byHash.equal_range(image->hash);
    // Several images can sit under one hash, so the entry is found by index. The loop ends right
    // after the erase, which makes the iterator invalid.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == imageIndex) {
            g_imp.byHash.erase(it);
            break;
        }
    }
    g_imp.freeImages.push_back(imageIndex);
}

// Builds the upright rectangle that stands in for the model. The image must be set first, as its
// rect and depth give the size.
void CreateQuad(Instance *inst, const MdlSkelRecord *skeleton) {
    const Image *image = g_imp.images[inst->image].get();
    const float d = skeleton->impostorDistance;
    // The rect was measured at the image's depth; s scales it to the camera's horizontal distance,
    // where the quad stands at the model's own axis. The height uses half the rect on each side of
    // m, the middle of the model's vertical extents. Extents of 80 and 0 put m at -40, which is 40
    // above the origin.
    const float s = kImpostorHorizontal * d / image->depth;
    const float h = s * (image->rect[3] - image->rect[1]) * 0.5f;
    const float m = (-skeleton->extents[0][2] - skeleton->extents[0][1]) * 0.5f;
    const float x0 = s * image->rect[0], x1 = s * image->rect[2];
    const float vertices[4][5] = {
        {x0, 0.0f, m - h, 1.0f, 1.0f},
        {x1, 0.0f, m - h, 0.0f, 1.0f},
        {x0, 0.0f, m + h, 1.0f, 0.0f},
        {x1, 0.0f, m + h, 0.0f, 0.0f},
    };
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEX0, vertices, 6, indices, 0);
    HGrMaterial material = g_imp.white;
    HGrMaterial temporary = nullptr;
    // The shared white material is absent before sheets are made and after ImpostorReleaseAll. A
    // temporary one then serves to create the quad, and inst->material is left null, so the first
    // real view material counts as a change.
    if (!material) {
        HGrTexture texture = GrBuildColorTexture(kWhite);
        const uint32_t op = 0, stage = kWhiteStageValue;
        material = temporary = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 0, 0);
        Close(HandleOf(texture));
    }
    const HHandle g = HandleOf(geoset);
    inst->quad = GrModelCreate(1, &g, &material, nullptr, nullptr);
    ASSERTMSG(inst->quad, "the impostor quad could not be made");
    Close(g);
    Close(HandleOf(temporary));
    inst->material = g_imp.white;
    inst->alpha = -1;
    GrModelSetRenderClass(inst->quad, kQuadRenderClass);
    GrModelSetUserValue(inst->quad, FileIdFromName(skeleton->name.c_str()) | kQuadUserValue);
}

// ImpostorReleaseAll closes the quads but keeps the instances, so code that needs a quad calls
// this to make it again.
void EnsureQuad(Instance *inst) {
    if (!inst->quad)
        CreateQuad(inst, g_imp.images[inst->image]->skeleton);
}

// ---------------------------------------------------------------------------
// Reclaim
// ---------------------------------------------------------------------------
struct Entry {
    uint32_t key, image, view;
};

// Ranks all views by demand and gives the rectangles to the most wanted. The first loop frees
// unused views from the tail of the ranking. If that is not enough, each missing view near the top
// takes room from allocated views at the bottom and is drawn at once.
void Reclaim(int32_t now) {
    std::vector<Entry> entries;
    entries.reserve(g_imp.images.size() * kImpostorViewCount);
    for (uint32_t i = 0; i < g_imp.images.size(); ++i) {
        const Image *image = g_imp.images[i].get();
        ASSERTMSG(image->viewCount == kImpostorViewCount, "an impostor image without 8 views");
        for (uint32_t k = 0; k < kImpostorViewCount; ++k) {
            const View &v = image->views[k];
            // Demand counts just when it was recorded at this exact time, so the tick must be
            // given the same clock value as the updates. A view stamped at another time, or one of
            // an image without users, ranks as unused.
            const uint32_t key = (v.stamp == now && image->users) ? v.count : 0;
            entries.push_back(Entry{key, i, k});
        }
    }
    // Being stable, the sort leaves equal counts in image and view order, so ties go to the lower
    // index and the result does not vary between runs.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key > b.key; });
    // Taken before anything is released. With 5 views allocated k is 4: entries 0 to 3 are to have
    // rectangles, and entries from 5 up may lose theirs.
    const int64_t k = int64_t(g_imp.allocatedViews) - 1;
    int64_t i = int64_t(entries.size()) - 1;
    auto viewOf = [](const Entry &e) -> View * { return &g_imp.images[e.image]->views[e.view]; };
    while (i > k && entries[size_t(i)].key == 0) {
        View *v = viewOf(entries[size_t(i)]);
        if (v->allocated)
            ReleaseView(g_imp.images[entries[size_t(i)].image].get(), v);
        --i;
    }
    MoveOpenedSheets();
    // At i == k all entries past k were unused and have been freed. The views still missing are
    // then allocated by ImpostorUpdate when next wanted.
    if (i == k || k <= 0)
        return;
    for (int64_t j = 0; j < k; ++j) {
        const Entry &want = entries[size_t(j)];
        if (want.image == 0 || viewOf(want)->allocated)
            continue;
        bool placed = false;
        // Freeing one view may not suffice: a 64 by 64 view does not fit where a 32 by 32 one was,
        // so victims are released until the allocation succeeds. The index i carries over between
        // wanted views, so the tail is walked once, and running out of victims ends the reclaim.
        for (; i > k; --i) {
            View *v = viewOf(entries[size_t(i)]);
            if (!v->allocated)
                continue;
            ReleaseView(g_imp.images[entries[size_t(i)].image].get(), v);
            MoveOpenedSheets();
            if (AllocView(g_imp.images[want.image].get(), viewOf(want))) {
                placed = true;
                break;
            }
        }
        if (!placed)
            return;
        RenderView(want.image, want.view);
        MoveFullSheets();
    }
}

// Does nothing until an allocation or new sheets set dirty. The lists are brought up to date
// first, since HasRoom reads the open one. Clearing dirty comes after Reclaim because its own
// allocations set the flag.
void Repack(int32_t now) {
    if (!g_imp.dirty)
        return;
    MoveFullSheets();
    MoveOpenedSheets();
    if (HasRoom(kMinFree, kMinFree)) {
        g_imp.dirty = false;
        return;
    }
    Reclaim(now);
    g_imp.dirty = false;
}

// Runs after a device reset. Views keep their rectangles and pictures, and their contents are
// drawn again; the old material is closed and cleared first because RenderView asserts there is
// none. If the device no longer allows impostors, everything is released instead.
void Restore() {
    if (!(GrDeviceGetParam(nullptr, kGrParamCaps) & kImpostorCapsAllowed)) {
        ImpostorReleaseAll();
        return;
    }
    if (g_imp.enabled && g_imp.open.empty() && g_imp.full.empty())
        ImpostorCreateSheets(kImpostorSheetCount, kImpostorSheetSize, kImpostorSheetSize);
    for (uint32_t i = 0; i < g_imp.images.size(); ++i) {
        Image *image = g_imp.images[i].get();
        for (uint32_t k = 0; k < kImpostorViewCount; ++k) {
            View &v = image->views[k];
            if (!v.allocated)
                continue;
            Close(HandleOf(v.material));
            v.material = nullptr;
            RenderView(i, k);
        }
    }
}

// Empties both tables, entry 0 included, so Placeholders has to run before the system is used
// again. The destructor has no need of that.
void Manager::Clear() {
    ImpostorReleaseAll();
    instances.clear();
    images.clear();
    byHash.clear();
    freeInstances.clear();
    freeImages.clear();
}

}  // namespace

// Sorts a ground direction into eight sectors of 45 degrees. Given the direction from camera to
// instance, the result is also the index of the view whose camera stands on that side: (-0.92,
// 0.38) gives 0, and kDirections[0] points the opposite way. Equal sizes of x and y count as not
// flat, y == 0 belongs to the lower half, and (0, 0), a camera straight above or below, gives 5.
uint32_t ImpostorFacingOctant(float x, float y) {
    const bool flat = std::fabs(y) < std::fabs(x);
    if (y > 0.0f)
        return x >= 0.0f ? (flat ? 3 : 2) : (flat ? 0 : 1);
    return x < 0.0f ? (flat ? 7 : 6) : (flat ? 4 : 5);
}

Vec2 ImpostorCameraDirection(uint32_t k) {
    ASSERT(k < kImpostorViewCount);
    return kDirections[k];
}

// Puts a box of half-width r between the heights t and b before the impostor camera and returns
// the depth of its farthest corner, with the box's bounds projected to that depth in rect. The
// model transform serves as scratch space between push and pop. All corners must lie in front of
// the camera, as each is divided by its own depth.
float ImpostorFrameRect(float r, float t, float b, float d, float rect[4]) {
    Vec3 corners[8];
    for (uint32_t i = 0; i < 8; ++i)
        corners[i] = Vec3{(i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? -t : -b};
    GrTransPush(GR_TRANS_MODEL);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransLookAt(GR_TRANS_MODEL, Vec3{kImpostorHorizontal * d, 0.0f, -(kImpostorAimHeight + kImpostorCameraRise)},
                  Vec3{0.0f, 0.0f, -kImpostorAimHeight}, kWorldUp);
    GrTransTransformPoints(GR_TRANS_MODEL, 0, 8, corners);
    GrTransPop(GR_TRANS_MODEL, 1);
    float depth = corners[0].z;
    for (const Vec3 &c : corners)
        depth = std::max(depth, c.z);
    const float inf = std::numeric_limits<float>::infinity();
    rect[0] = rect[1] = inf;
    rect[2] = rect[3] = -inf;
    for (const Vec3 &c : corners) {
        // Scaling by depth / c.z enlarges the nearer corners: one at half the full depth counts
        // with twice its x and y.
        const float x = c.x * depth / c.z, y = c.y * depth / c.z;
        rect[0] = std::min(rect[0], x);
        rect[1] = std::min(rect[1], y);
        rect[2] = std::max(rect[2], x);
        rect[3] = std::max(rect[3], y);
    }
    return depth;
}

void ImpostorCreateSheets(uint32_t count, uint32_t width, uint32_t height) {
    ASSERTMSG(g_imp.open.empty(), "impostor sheets made twice");
    // Where the device does not allow impostors, enabled stays false and no sheet exists, so
    // HasRoom fails and updates return 0 without drawing.
    if (!(GrDeviceGetParam(nullptr, kGrParamCaps) & kImpostorCapsAllowed))
        return;
    g_imp.width = width;
    g_imp.height = height;
    g_imp.enabled = true;
    g_imp.dirty = true;
    std::vector<HGrTexture> textures;
    for (uint32_t i = 0; i < count; ++i) {
        HGrTextureSheet sheet = GrTextureSheetCreate(ImgSize{width, height});
        g_imp.open.push_back(sheet);
        textures.push_back(GrTextureSheetGetTexture(sheet));
    }
    GrDevicePreloadTextures(nullptr, uint32_t(textures.size()), textures.data());
    for (HGrTexture t : textures)
        Close(HandleOf(t));
    CreateWhite();
}

void ImpostorSystemInit() {
    ImpostorCreateSheets(kImpostorSheetCount, kImpostorSheetSize, kImpostorSheetSize);
}

void ImpostorSystemShutdown() {
    ImpostorReleaseAll();
}

uint32_t ImpostorIsEnabled() {
    return g_imp.enabled ? 1 : 0;
}

// Frees the graphics objects but keeps the image and instance records, so indices held by callers
// stay valid and can be destroyed later. It closes views itself instead of through ReleaseView,
// which would switch quads to white. It may be called twice, since each handle is cleared once
// closed.
void ImpostorReleaseAll() {
    for (const std::unique_ptr<Image> &image : g_imp.images) {
        for (View &v : image->views) {
            Close(HandleOf(v.material));
            Close(HandleOf(v.picture));
            v.material = nullptr;
            v.picture = nullptr;
            v.sheet = nullptr;
            v.allocated = 0;
        }
    }
    for (const std::unique_ptr<Instance> &inst : g_imp.instances) {
        Close(HandleOf(inst->quad));
        inst->quad = nullptr;
        inst->material = nullptr;
    }
    for (HGrTextureSheet s : g_imp.open)
        Close(HandleOf(s));
    for (HGrTextureSheet s : g_imp.full)
        Close(HandleOf(s));
    g_imp.open.clear();
    g_imp.full.clear();
    g_imp.allocatedViews = 0;
    g_imp.enabled = false;
    Close(HandleOf(g_imp.white));
    g_imp.white = nullptr;
}

void ImpostorTick(int32_t now) {
    // The clock also runs where no device exists (nothing to restore then).
    const uint32_t resets = GrDeviceExists() ? GrDeviceGetResetCount(nullptr) : g_imp.resetCount;
    if (resets != g_imp.resetCount) {
        g_imp.resetCount = resets;
        Restore();
    }
    // The sum is made unsigned and the sign of the difference read, so the test survives the
    // clock's wrap past its largest value. A repack runs once more than the period has passed, not
    // exactly at it.
    if (int32_t(uint32_t(g_imp.lastRepack) + uint32_t(kImpostorRepackPeriod) - uint32_t(now)) < 0) {
        g_imp.lastRepack = now;
        Repack(now);
    }
}

// The order matters: the record needs its viewCount and index before AcquireImage, and CreateQuad
// reads the image that AcquireImage assigned. A viewCount other than kImpostorViewCount trips the
// assert in Reclaim.
uint32_t ImpostorCreate(MdlMeshRecord *mesh, MdlSkelRecord *skeleton, const Vec3 &position, Vec3 forward,
                        const Vec3 &up, uint32_t viewCount, uint32_t variant) {
    const Vec3 flat = Normalised(forward.x, forward.y);
    uint32_t index;
    if (!g_imp.freeInstances.empty()) {
        index = g_imp.freeInstances.front();
        g_imp.freeInstances.pop_front();
        *g_imp.instances[index] = Instance{};
    } else {
        index = uint32_t(g_imp.instances.size());
        g_imp.instances.push_back(std::make_unique<Instance>());
    }
    ASSERTMSG(index != 0, "impostor index 0 handed out");
    Instance *inst = g_imp.instances[index].get();
    inst->viewCount = viewCount;
    inst->position = position;
    inst->index = index;
    ComputeTilt(inst, up, flat.x, flat.y);
    AcquireImage(index, mesh, skeleton, position, flat, variant);
    CreateQuad(inst, skeleton);
    return index;
}

uint32_t ImpostorDestroy(uint32_t index) {
    if (index == 0)
        return 0;
    Instance *inst = InstanceAt(index);
    // The image goes while the quad still exists, as ReleaseView may set the white material on it.
    // The record is reset before its index is queued for reuse.
    ReleaseImage(inst->image);
    Close(HandleOf(inst->quad));
    ASSERTMSG(inst->index == index, "impostor record under a wrong index");
    *inst = Instance{};
    g_imp.freeInstances.push_back(index);
    return 1;
}

void ImpostorSetPosition(uint32_t index, const Vec3 &position, Vec3 forward, const Vec3 &up) {
    if (index == 0)
        return;
    Instance *inst = InstanceAt(index);
    inst->position = position;
    ASSERTMSG(inst->image != 0, "an impostor without image");
    Image *old = g_imp.images[inst->image].get();
    // Within the same octant the move costs nothing more: the image is kept and the stored tilt
    // stays as computed earlier.
    if (OctantOfForward(forward) == old->octant)
        return;
    // Copied out before the release, because AcquireImage may reuse and reset the very slot that
    // old points to. The quad needs no rebuild, since its size comes from the skeleton, which
    // stays the same.
    MdlMeshRecord *mesh = old->mesh;
    MdlSkelRecord *skeleton = old->skeleton;
    const uint32_t variant = old->variant;
    ReleaseImage(inst->image);
    AcquireImage(index, mesh, skeleton, position, forward, variant);
    ComputeTilt(inst, up, forward.x, forward.y);
}

// Picks the view facing the camera, advances the fade, records demand and makes the quad show the
// view, drawing it first if needed. The threshold is a squared distance. Returns 1 when the quad
// is ready to use and 0 otherwise; considered is set to 1 but not cleared, so the caller must
// initialise it.
uint32_t ImpostorUpdate(uint32_t index, const Vec3 &c, float threshold, int32_t now, uint32_t flags,
                        int *considered) {
    Instance *inst = InstanceAt(index);
    Image *image = g_imp.images[inst->image].get();
    const float dx = inst->position.x - c.x, dy = inst->position.y - c.y, dz = inst->position.z - c.z;
    const float dist2 = dx * dx + dy * dy + dz * dz;
    const Vec3 dir = Normalised(dx, dy);
    const uint32_t o = ImpostorFacingOctant(dir.x, dir.y);
    View *view = &image->views[o];
    const bool allocated = view->allocated != 0;
    // Room only matters to a view without its picture: the sheets are not
    // searched for the views already drawn, which is nearly every update.
    const bool room = !allocated && HasRoom(view->width, view->height);
    const bool want = dist2 >= threshold && (room || allocated);
    // The first update starts fully faded in or out, so a model does not fade when it first
    // appears.
    if (inst->fade == -1) {
        inst->fade = want ? kImpostorFadeSpan : 0;
        inst->lastUpdate = now;
    }
    // A frozen update changes neither the fade nor lastUpdate, so the first one after it counts
    // the whole frozen time as elapsed.
    if (!(flags & kImpostorUpdateFrozen)) {
        const int32_t elapsed = now - inst->lastUpdate;
        inst->fade = std::clamp(want ? inst->fade + elapsed : inst->fade - elapsed, 0, kImpostorFadeSpan);
        inst->lastUpdate = now;
    }
    if ((flags & kImpostorUpdateAlone) && dist2 < threshold)
        return 0;
    // Demand is counted even when there is no room, which is what lets Reclaim favour a view that
    // has no rectangle yet. A near instance with nothing left to fade is not counted. A new time
    // restarts the count at 1.
    if (!(flags & kImpostorUpdateFrozen) && !(dist2 < threshold && inst->fade == 0)) {
        if (view->stamp != now) {
            view->stamp = now;
            view->count = 0;
        }
        ++view->count;
    }
    *considered = 1;
    if (!allocated && !room)
        return 0;
    EnsureQuad(inst);
    if (!view->allocated && AllocView(image, view))
        RenderView(inst->image, o);
    ASSERTMSG(view->allocated && view->material, "an impostor view in use without its material");
    // Runs when the view changed, was drawn again or the quad was set to white. The texture
    // transform goes with the material, since each view has its own rectangle.
    if (view->material != inst->material) {
        GrModelSetMaterial(inst->quad, 0, view->material);
        inst->material = view->material;
        GrTransPush(GR_TRANS_TEXTURE);
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        // Drawing slightly inside the rectangle keeps neighbouring pictures in the sheet from
        // showing at the edges. The transform takes u from 0..1 to u0..u1 and v from 0..1 to 1 -
        // v0..1 - v1.
        const float u0 = view->rect[0] + kImpostorInset, v0 = view->rect[1] + kImpostorInset;
        const float u1 = view->rect[2] - kImpostorInset, v1 = view->rect[3] - kImpostorInset;
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{u0, 1.0f - v0, 0.0f});
        GrTransScale(GR_TRANS_TEXTURE, Vec3{u1 - u0, -(v1 - v0), 1.0f});
        GrModelSetTextureTransform(inst->quad, 0);
        GrTransPop(GR_TRANS_TEXTURE, 1);
    }
    return 1;
}

int32_t ImpostorGetFade(uint32_t index) {
    return InstanceAt(index)->fade;
}

HGrModel ImpostorGetModel(uint32_t index) {
    return InstanceAt(index)->quad;
}

void ImpostorSetTransform(uint32_t index, const float R[3][4], const Vec2 &dir, const float &scale) {
    Instance *inst = InstanceAt(index);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    // The translation comes from the instance's stored position; the fourth column of R is not
    // read.
    const float r0[4] = {R[0][0], R[0][1], R[0][2], inst->position.x};
    const float r1[4] = {R[1][0], R[1][1], R[1][2], inst->position.y};
    const float r2[4] = {R[2][0], R[2][1], R[2][2], inst->position.z};
    GrTransMultiply(GR_TRANS_MODEL, r0, r1, r2);
    float a[4];
    std::copy(inst->tiltA, inst->tiltA + 4, a);
    if (dir.y > 0.0f)
        a[1] = -a[1];
    // The blend weight is the square of dir.y: at 0 the result is tiltB alone, at 1 or -1 it is
    // tiltA.
    const float t = dir.y * dir.y;
    const float *b = inst->tiltB;
    const float dot = b[0] * a[0] + b[1] * a[1] + b[2] * a[2] + b[3] * a[3];
    // A rotation and its negative are the same, so tiltA is negated when the two point apart. That
    // takes the shorter way between them and keeps the sum from cancelling to zero before the
    // division by its length.
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    float q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = b[i] * (1.0f - t) + a[i] * t * sign;
    const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float &v : q)
        v /= l;
    float rows[3][4];
    MdlQuatRows(q, Vec3{0.0f, 0.0f, 0.0f}, rows);
    GrTransMultiply(GR_TRANS_MODEL, rows[0], rows[1], rows[2]);
    if (scale != 1.0f)
        GrTransScaleUniform(GR_TRANS_MODEL, scale);
    EnsureQuad(inst);
    GrModelSetTransform(inst->quad, 0);
}

uint32_t ImpostorGetAlpha(uint32_t index, uint8_t *modelAlpha, float a) {
    Instance *inst = InstanceAt(index);
    // The factor is 1/150000 rounded to single precision, just below it, and
    // the product is kept wider than single precision, so that a complete
    // fade leaves the model one step of alpha (255 splits into 254 and 1).
    const double share = double(inst->fade) * double(6.6666666e-6f);
    // The model gets what the impostor does not take, so the two add up to the whole alpha. With a
    // at 255 and a fade of 75000 the product is just under 127.5, giving 127 to the impostor and
    // 128 to the model.
    const uint8_t i = uint8_t(uint32_t(double(a) * share));
    *modelAlpha = uint8_t(uint32_t(a - float(i)));
    // The part colour is set again just when the rounded step changes. A new quad has alpha -1,
    // which no step equals, so its first colour is set in any case.
    if (int32_t(i) != inst->alpha) {
        inst->alpha = i;
        const uint32_t colour = 0x00FFFFFFu | uint32_t(i) << 24;
        GrModelSetPartColor(inst->quad, 0, &colour);
    }
    return inst->fade == kImpostorFadeSpan ? 1 : 0;
}

#if VD_TEST_BUILD
uint32_t ImpostorImageOfForTest(uint32_t index) {
    return InstanceAt(index)->image;
}

bool ImpostorImageForTest(uint32_t index, ImpostorImageState *out) {
    // The placeholder, an index past the table and a released image all count as no image, and out
    // is then left untouched.
    if (index == 0 || index >= g_imp.images.size() || g_imp.images[index]->users == 0)
        return false;
    const Image *image = g_imp.images[index].get();
    *out = ImpostorImageState{image->users, image->octant, image->variant, image->noFixedMaterials, {},
                                image->depth, image->facing, {}};
    std::copy(image->rect, image->rect + 4, out->rect);
    for (uint32_t k = 0; k < kImpostorViewCount; ++k) {
        const View &v = image->views[k];
        ImpostorViewState &o = out->views[k];
        o = ImpostorViewState{v.allocated, v.count, uint32_t(v.stamp), v.width, v.height, {}, v.camera,
                                v.material, v.picture, v.sheet};
        std::copy(v.rect, v.rect + 4, o.rect);
    }
    return true;
}

uint32_t ImpostorImageCountForTest() {
    return uint32_t(g_imp.images.size());
}

uint32_t ImpostorAllocatedCountForTest() {
    return g_imp.allocatedViews;
}

uint32_t ImpostorOpenSheetCountForTest() {
    return uint32_t(g_imp.open.size());
}

uint32_t ImpostorFullSheetCountForTest() {
    return uint32_t(g_imp.full.size());
}

void ImpostorTiltForTest(uint32_t index, float a[4], float b[4]) {
    const Instance *inst = InstanceAt(index);
    std::copy(inst->tiltA, inst->tiltA + 4, a);
    std::copy(inst->tiltB, inst->tiltB + 4, b);
}

int32_t ImpostorAlphaForTest(uint32_t index) {
    return InstanceAt(index)->alpha;
}

HGrMaterial ImpostorCurrentMaterialForTest(uint32_t index) {
    return InstanceAt(index)->material;
}

HGrMaterial ImpostorWhiteMaterialForTest() {
    return g_imp.white;
}

void ImpostorReclaimForTest(int32_t now) {
    Reclaim(now);
}

void ImpostorSetRenderHookForTest(void (*render)(uint32_t, uint32_t)) {
    g_renderHook = render;
}

void ImpostorResetForTest() {
    g_imp.Clear();
    g_imp.width = g_imp.height = 0;
    g_imp.dirty = false;
    g_imp.resetCount = 0;
    g_imp.lastRepack = 0;
    // Clear removed the entries at index 0, so they are put back before the next test creates an
    // instance.
    g_imp.Placeholders();
    g_renderHook = nullptr;
}
#endif
