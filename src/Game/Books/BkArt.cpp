// The books' art set: the page textures of one art style (a book's layout)
// as materials, and the turned-corner ornament drawn from it.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"

namespace bk_art {

struct ArtDef {
    uint32_t width, height, styles, file;
};
constexpr ArtDef kArt[kBkArtRowCount] = {
    {256, 512, 1u << 1, 332762},              // page background of art style 1
    {128, 512, 1u << 1, 329763},              // side image of the cipher device
    {64, 64, 1u << 1, 335309},                // frame behind the cipher's selected page
    {256, 512, 1u << 0, 329742},              // left page with a picture
    {256, 512, 1u << 0, 329744},              // left page without a picture
    {128, 128, 1u << 0, 329765},              // missing-page picture
    {256, 512, (1u << 0) | (1u << 1), 329746},  // right page
    {512, 512, 1u << 3, 329768},              // letter parchment
    {128, 512, 1u << 0, 332766},              // fold shadow, left strip
    {128, 512, 1u << 0, 332768},              // fold shadow, right strip
    {64, 64, 1u << 0, 332770},                // turned-corner ornament
};
constexpr float kCornerSide = 64, kCornerOutward = 4, kCornerDrop = 2;
constexpr uint32_t kCornerLayer = 1;

struct ArtSet {
    HGrMaterial rows[kBkArtRowCount] = {};
};
ArtSet *g_set = nullptr;

}  // namespace bk_art

HGrMaterial BkMaterialFromTexture(HGrTexture texture) {
    const uint32_t op = kBkTextureOp, stage = kBkTextureStage;
    return texture ? GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kBkMaterialFlags, 0) : nullptr;
}

HGrMaterial BkMaterialFromFile(uint32_t file, uint32_t textureFlags) {
    const HGrTexture texture = GrTextureCreateFromFile(FileIdName(file).name, textureFlags);
    const HGrMaterial material = BkMaterialFromTexture(texture);
    if (texture)
        HandleClose(HandleOf(texture));
    return material;
}

void BkArtCreate(uint32_t style) {
    using namespace bk_art;
    BkArtDestroy();
    g_set = new ArtSet;
    for (uint32_t row = 0; row < kBkArtRowCount; ++row)
        if (style < 32 && (kArt[row].styles >> style & 1))
            g_set->rows[row] = BkMaterialFromFile(kArt[row].file, kBkTextureFlags);
}

void BkArtDestroy() {
    using namespace bk_art;
    if (!g_set)
        return;
    for (HGrMaterial &m : g_set->rows)
        if (m)
            HandleClose(HandleOf(m));
    delete g_set;
    g_set = nullptr;
}

uint32_t BkArtHas(uint32_t row) {
    using namespace bk_art;
    return g_set && row < kBkArtRowCount && g_set->rows[row] ? 1 : 0;
}

HGrMaterial BkArtGetMaterial(uint32_t row) {
    using namespace bk_art;
    ASSERTMSG(row < kBkArtRowCount, "Books: art row out of range");
    if (!BkArtHas(row)) {
        LogPrintf(2, "Books: art row %u is not in the art set", row);
        return nullptr;
    }
    return HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(g_set->rows[row])));
}

BkArtSize BkArtGetSize(uint32_t row) {
    using namespace bk_art;
    ASSERTMSG(row < kBkArtRowCount, "Books: art row out of range");
    return row < kBkArtRowCount ? BkArtSize{kArt[row].width, kArt[row].height} : BkArtSize{0, 0};
}

void BkArtDrawCorner(HFrame frame, uint32_t mirrored, const float rect[4]) {
    using namespace bk_art;
    const HGrMaterial material = BkArtGetMaterial(kBkArtCorner);
    if (!material)
        return;
    // Hung from the top edge; mirrored it is flipped and stands a little
    // outside the left edge, over the facing page's margin.
    const float top = rect[3] - kCornerDrop, bottom = top - kCornerSide;
    const FrQuadRect q = mirrored ? FrQuadRect{rect[0] + kCornerSide - kCornerOutward, bottom,
                                               rect[0] - kCornerOutward, top}
                                  : FrQuadRect{rect[2] - kCornerSide, bottom, rect[2], top};
    const FrTexCoord size{1, 1}, origin{0, 0};
    FrAddImage(frame, &q, material, &size, &origin, kCornerLayer, nullptr);
    HandleClose(HandleOf(material));
}
