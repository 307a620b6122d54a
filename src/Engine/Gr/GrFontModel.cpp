// Text models: a line's pages and quads as one geoset and one material per
// page in a render model of the text class.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

using ModelKind = THandleKind<HGrModel, CGrModel, kGrTagModel>;

constexpr uint32_t kTextTextureOp = 7;
constexpr uint32_t kTextStageFlags = 0x19A;
constexpr uint32_t kTextMaterialFlags = 0x3E0;
constexpr uint32_t kTextRenderClass = 6;
constexpr GrFvf kTextVertexFormat = 0x101;  // position, one texture set

}  // namespace

HGrModel GrFontBuildModel(HGrFont handle, const char16_t *text, uint32_t length, float height, const float *position,
                          const float *clip, const uint32_t *color, uint32_t flags) {
    CIGrFont *font = GrFontResolve(handle);
    ASSERTMSG(text, "a text model without text");
    ASSERTMSG(height > 0.0f, "a text model at a height that is not positive");
    ASSERTMSG(position && clip && color, "a text model without its place, clip or colour");
    if (!font || !text || !(height > 0.0f) || !position || !clip || !color)
        return nullptr;
    FntText t;
    FntTextBuild(font, text, length, height, position, {clip[0], clip[1], clip[2], clip[3]}, *color, flags, &t);

    CArray<GrIdObject *> geosets{4};
    CArray<CGrMaterial *> materials{4};
    for (const FntTextPage &page : t.pages) {
        // No texture-coordinate array of its own: the quads' one set (an
        // array of -1 would ask for generated camera-space coordinates).
        CGrMaterial *m = GrMaterialCreateObject(1, &page.texture, &kTextTextureOp, &kTextStageFlags, nullptr,
                                                nullptr, kTextMaterialFlags, 0);
        GrGeoset *g = GrGeosetNew(page.vertexCount, kTextVertexFormat, t.vertices.data + page.firstVertex,
                                  page.vertexCount * 3 / 2, t.indices.data + page.firstVertex * 3 / 2, 0);
        if (!m || !g) {
            if (m)
                m->Release();
            if (g)
                g->Release();
            continue;
        }
        ArrayPush(&materials, m);
        ArrayPush(&geosets, static_cast<GrIdObject *>(g));
    }
    HGrModel model = nullptr;
    if (materials.count) {
        CGrModel *m = GrModelNew(materials.count, geosets.data, materials.data, nullptr, nullptr);
        GrModelObjectSetRenderClass(m, kTextRenderClass);
        if (m->partCount)
            GrModelResetTransform(m, 0);
        ASSERT(PropIsInteractive());
        model = ModelKind::Create(m, "HGrModel");
        m->Release();  // the handle holds the model
    }
    // The model holds the pages (through its materials) and the geosets.
    for (CGrMaterial *m : materials)
        m->Release();
    for (GrIdObject *g : geosets)
        g->Release();
    return model;
}
