// The dark wedge that points a map frame at its location: shared by the
// embedded map window and the location panel.
#include "Engine/Gr/GrApi.h"
#include "Game/Map/GmMapWindowInt.h"

namespace {
constexpr uint32_t kWedgeColour = 0x60000000;  // black at alpha 96
constexpr uint32_t kWedgeTextureOp = 7, kWedgeStage = 18, kWedgeMaterialFlags = 992;

bool WedgeMaterial(HGrMaterial *material) {
    if (*material)
        return true;
    HGrTexture t = GrBuildColorTexture(kWedgeColour);
    if (!t)
        return false;
    *material = GrMaterialCreate(1, &t, &kWedgeTextureOp, &kWedgeStage, nullptr, nullptr, kWedgeMaterialFlags, 0);
    HandleClose(HandleOf(t));
    return *material != nullptr;
}
}  // namespace

void MapWedgeDraw(HFrame frame, const FrDrawParams &p, const FrPoint &anchor, HGrMaterial *material,
                  uint32_t layer) {
    if (!(p.layers & (1u << layer)))
        return;
    FrPoint a{};
    FrMapPoint(&a, FrGetParent(frame), &anchor, frame);
    const float r[4] = {p.local[0] + 5, p.local[1] + 4, p.local[2] - 4, p.local[3] + 3};
    Vec2 corners[6];
    const uint32_t triangles = MapWindowWedge(Vec2{a.x, a.y}, r, corners);
    // An anchor inside the panel points nowhere: no geometry at all.
    if (!triangles || !WedgeMaterial(material))
        return;
    struct V {
        float x, y, z, u, v;
    };
    V v[6];
    uint16_t idx[6];
    for (uint32_t k = 0; k < triangles * 3; ++k) {
        v[k] = V{corners[k].x, corners[k].y, 0, 0.5f, 0.5f};
        idx[k] = uint16_t(k);
    }
    const HGrGeoset g = GrGeosetCreate(triangles * 3, GR_FVF_POSITION | GR_FVF_TEX0, v, triangles * 3, idx, 0);
    if (!g)
        return;
    const HHandle geometry = HandleOf(g);
    HGrModel model = GrModelCreate(1, &geometry, material, nullptr, nullptr);
    HandleClose(geometry);
    if (!model)
        return;
    FrAddModels(frame, 1, &model, layer);
    HandleClose(HandleOf(model));
}
