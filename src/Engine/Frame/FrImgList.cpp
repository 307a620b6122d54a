// Frame image lists: equal-sized cells kept in texture pages, shared by
// handle. All cells of a page share one material, built on the first request
// for the page and rebuilt when a layer gets a new texture for it, so a frame
// showing many cells of a page draws with one material; a page texture is
// made only when a cell in it is written.
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrPriv.h"

namespace {

constexpr HandleAccessKey kFrTagImageList = HandleKey("frim");
constexpr uint32_t kPageFlags = GR_TEX_NO_LOD_SKIP | GR_TEX_NO_MIPS | GR_TEX_EDITABLE;
static_assert(kPageFlags == 112);
constexpr uint32_t kLayerStageFlags = 0x180;
constexpr uint32_t kPageMaterialFlags = 0x3E0;
constexpr uint32_t kMaxPageSide = 512;
constexpr uint32_t kMaxLayers = 2;
constexpr uint32_t kGrowStep = 64;

class CFrImageList : public CHandleObject {
public:
    ~CFrImageList() override {
        for (CArray<HGrTexture> &pages : layerPages) {
            for (HGrTexture t : pages)
                HandleCloseSafe(HandleOf(t));
        }
        for (HGrMaterial m : materials)
            HandleCloseSafe(HandleOf(m));
    }

    uint32_t layerCount = 1;
    ImgFormat formats[kMaxLayers] = {kImgFmtNone, kImgFmtNone};
    uint32_t ops[kMaxLayers] = {};
    uint32_t stageFlags[kMaxLayers] = {};
    CArray<HGrTexture> layerPages[kMaxLayers] = {CArray<HGrTexture>(kGrowStep), CArray<HGrTexture>(kGrowStep)};
    CArray<HGrMaterial> materials{kGrowStep};
    FrCellSize cell{0, 0};
    FrCellSize page{0, 0};
    uint32_t nextCell = 0;
    CArray<uint32_t> freeCells{kGrowStep};  // last freed on top
    uint32_t extraMaterialFlags = 0;
    uint32_t lastMaterialArgument = 0;
};

using ImageListKind = THandleKind<HFrameImageList, CFrImageList, kFrTagImageList>;

CFrImageList *Resolve(HFrameImageList list) {
    ASSERTMSG(list, "FrImgList: null image list");
    return list ? ImageListKind::Get(list) : nullptr;
}

// The next power of two at or above side, and at least 4, the smallest
// texture side the graphics core takes.
uint32_t PowerOfTwoAtLeast(uint32_t side) {
    uint32_t p = 4;
    while (p < side)
        p *= 2;
    return p;
}

struct Place {
    uint32_t page;
    ImgPoint at;  // pixels from the page's top-left corner
};

Place Locate(const CFrImageList *l, uint32_t cell) {
    const uint32_t perRow = l->page.width / l->cell.width;
    const uint32_t perPage = perRow * (l->page.height / l->cell.height);
    const uint32_t k = cell % perPage;
    const Place p{cell / perPage, {k % perRow * l->cell.width, k / perRow * l->cell.height}};
    ASSERTMSG(p.at.x + l->cell.width <= l->page.width && p.at.y + l->cell.height <= l->page.height,
              "FrImgList: cell outside its page");
    return p;
}

// A valid cell was handed out and not freed since.
bool ValidCell(const CFrImageList *l, uint32_t cell) {
    if (cell >= l->nextCell) {
        ASSERTMSG(false, "FrImgList: cell index never handed out");
        return false;
    }
    for (uint32_t f : l->freeCells) {
        if (f == cell) {
            ASSERTMSG(false, "FrImgList: cell index is free");
            return false;
        }
    }
    return true;
}

// The list and a valid cell of it, or null.
CFrImageList *ResolveCell(HFrameImageList list, uint32_t cell) {
    CFrImageList *l = Resolve(list);
    return l && ValidCell(l, cell) ? l : nullptr;
}

void SetLayer(CFrImageList *l, uint32_t layer, ImgFormat format, uint32_t op, uint32_t stageFlags) {
    l->formats[layer] = format;
    l->ops[layer] = op;
    l->stageFlags[layer] = stageFlags | kLayerStageFlags;
}

CFrImageList *NewList(ImgFormat format, uint32_t op, uint32_t stageFlags, FrCellSize cell, FrCellSize page) {
    auto *l = new CFrImageList;
    SetLayer(l, 0, format, op, stageFlags);
    l->cell = cell;
    l->page = page;
    return l;
}

template <class H>
H *Slot(CArray<H> *array, uint32_t index) {
    if (index >= array->count)
        ArraySetCount(array, index + 1, 1);
    return &(*array)[index];
}

HGrTexture PageOf(const CFrImageList *l, uint32_t layer, uint32_t page) {
    return page < l->layerPages[layer].count ? l->layerPages[layer][page] : nullptr;
}

// A page of transparent pixels. It holds its pixels from the start (not a
// blank texture, which has none until its first copy), so that a cell can
// be read back even when the copy into it waits for its source to load.
HGrTexture NewPage(const CFrImageList *l, uint32_t layer) {
    const ImgFormat format = l->formats[layer];
    const ImgSize size = {l->page.width, l->page.height};
    ImgImage image = ImgCreate(format, size, 1, nullptr);
    MemZero(image[0], size_t(ImgCalcLevelSize(format, size, 0)));
    return GrTextureCreate(image, format, size, 1, kPageFlags | GR_TEX_TAKE_IMAGE);
}

// The layer's texture of a page, made when it does not exist yet; the
// page's material is then dropped so that the next request builds it over
// the new texture as well.
HGrTexture LayerPage(CFrImageList *l, uint32_t layer, uint32_t page) {
    HGrTexture *slot = Slot(&l->layerPages[layer], page);
    if (!*slot) {
        *slot = NewPage(l, layer);
        if (page < l->materials.count && l->materials[page]) {
            HandleClose(HandleOf(l->materials[page]));
            l->materials[page] = nullptr;
        }
    }
    return *slot;
}

// flags bit 1 selects the layer written, bit 0 goes to the copy.
void CopyInto(CFrImageList *l, uint32_t cell, ImgPoint offset, HGrTexture source, ImgRect sourceRect,
              uint32_t copyFlags, uint32_t flags) {
    const uint32_t layer = (flags >> 1) & 1;
    if (layer >= l->layerCount) {
        ASSERTMSG(false, "FrImgList: the list has no second layer");
        return;
    }
    const Place p = Locate(l, cell);
    HGrTexture page = LayerPage(l, layer, p.page);
    GrTextureCopyRect(page, {p.at.x + offset.x, p.at.y + offset.y}, source, sourceRect, copyFlags, flags & 1);
}

ImgRect CellRect(const CFrImageList *l, ImgPoint at) {
    return {at.x, at.y, at.x + l->cell.width, at.y + l->cell.height};
}

ImgPoint PointOf(const GrPoint *p) {
    ASSERTMSG(p->x >= 0 && p->y >= 0, "FrImgList: negative position");
    return {uint32_t(p->x < 0 ? 0 : p->x), uint32_t(p->y < 0 ? 0 : p->y)};
}

// The page material over the page textures of the layers that have one (a
// page no cell of which was written gets its transparent first-layer page).
HGrMaterial PageMaterial(CFrImageList *l, uint32_t page) {
    HGrMaterial *slot = Slot(&l->materials, page);
    if (*slot)
        return *slot;
    if (!PageOf(l, 0, page) && (l->layerCount < 2 || !PageOf(l, 1, page)))
        LayerPage(l, 0, page);
    HGrTexture textures[kMaxLayers];
    uint32_t ops[kMaxLayers], stageFlags[kMaxLayers], count = 0;
    for (uint32_t layer = 0; layer < l->layerCount; ++layer) {
        if (HGrTexture t = PageOf(l, layer, page)) {
            textures[count] = t;
            ops[count] = l->ops[layer];
            stageFlags[count] = l->stageFlags[layer];
            ++count;
        }
    }
    *slot = GrMaterialCreate(count, textures, ops, stageFlags, nullptr, nullptr,
                             l->extraMaterialFlags | kPageMaterialFlags, l->lastMaterialArgument);
    return *slot;
}

}  // namespace

HFrameImageList FrImgListCreate(ImgFormat format, uint32_t textureOp, uint32_t stageFlags, const FrCellSize *cellSize,
                                uint32_t) {
    ASSERTMSG(cellSize && cellSize->width && cellSize->height, "FrImgList: zero cell size");
    if (!cellSize || !cellSize->width || !cellSize->height)
        return nullptr;
    // A page holds exactly one cell; above 512 it could not hold one.
    ASSERTMSG(cellSize->width <= kMaxPageSide && cellSize->height <= kMaxPageSide,
              "FrImgList: a cell side above 512 pixels");
    if (cellSize->width > kMaxPageSide || cellSize->height > kMaxPageSide)
        return nullptr;
    const FrCellSize page = {PowerOfTwoAtLeast(cellSize->width), PowerOfTwoAtLeast(cellSize->height)};
    return ImageListKind::Create(NewList(format, textureOp, stageFlags, *cellSize, page), "HFrameImageList");
}

HFrameImageList FrImgListCreateGrid(ImgFormat format, uint32_t textureOp, uint32_t stageFlags,
                                    const FrCellSize *cellSize, const FrCellSize *imageSize, const char16_t *imageFile,
                                    uint32_t cellCount) {
    ASSERTMSG(cellSize && cellSize->width && cellSize->height, "FrImgList: zero cell size");
    ASSERTMSG(imageSize && imageFile, "FrImgList: a grid needs its image");
    if (!cellSize || !cellSize->width || !cellSize->height || !imageSize || !imageFile)
        return nullptr;
    ASSERTMSG(imageSize->width >= cellSize->width && imageSize->height >= cellSize->height,
              "FrImgList: image smaller than one cell");
    if (imageSize->width < cellSize->width || imageSize->height < cellSize->height)
        return nullptr;
    CFrImageList *l = NewList(format, textureOp, stageFlags, *cellSize, *imageSize);
    *Slot(&l->layerPages[0], 0) = GrTextureCreateFromFile(imageFile, kPageFlags);
    l->nextCell = cellCount;
    return ImageListKind::Create(l, "HFrameImageList");
}

void FrImgListAddLayer(HFrameImageList list, ImgFormat format, uint32_t textureOp, uint32_t stageFlags) {
    CFrImageList *l = Resolve(list);
    if (!l)
        return;
    ASSERTMSG(l->layerCount < kMaxLayers, "FrImgList: a list has at most two layers");
    if (l->layerCount >= kMaxLayers)
        return;
    SetLayer(l, l->layerCount++, format, textureOp, stageFlags);
}

void FrImgListSetMaterialParams(HFrameImageList list, uint32_t extraFlags, uint32_t lastArgument) {
    if (CFrImageList *l = Resolve(list)) {
        l->extraMaterialFlags = extraFlags;
        l->lastMaterialArgument = lastArgument;
    }
}

void FrImgListGetCellSize(HFrameImageList list, float *width, float *height) {
    ASSERTMSG(width && height, "FrImgList: null out pointer");
    CFrImageList *l = Resolve(list);
    if (!l || !width || !height)
        return;
    *width = float(l->cell.width);
    *height = float(l->cell.height);
}

uint32_t FrImgListAlloc(HFrameImageList list) {
    CFrImageList *l = Resolve(list);
    if (!l)
        return 0;
    return l->freeCells.count ? ArrayPop(&l->freeCells) : l->nextCell++;
}

void FrImgListFree(HFrameImageList list, uint32_t cell) {
    if (CFrImageList *l = ResolveCell(list, cell))
        ArrayPush(&l->freeCells, cell);
}

void FrImgListSetImage(HFrameImageList list, uint32_t cell, HGrTexture source, const GrPoint *sourcePos,
                       uint32_t copyFlags, uint32_t flags) {
    ASSERTMSG(sourcePos, "FrImgList: null source position");
    CFrImageList *l = ResolveCell(list, cell);
    if (!l || !sourcePos)
        return;
    const ImgPoint from = PointOf(sourcePos);
    CopyInto(l, cell, {0, 0}, source, CellRect(l, from), copyFlags, flags);
}

void FrImgListSetImageRect(HFrameImageList list, uint32_t cell, const GrPoint *offset, HGrTexture source,
                           const int32_t *sourceRect, uint32_t copyFlags, uint32_t flags) {
    ASSERTMSG(offset && sourceRect, "FrImgList: null offset or rectangle");
    CFrImageList *l = ResolveCell(list, cell);
    if (!l || !offset || !sourceRect)
        return;
    ASSERTMSG(
        sourceRect[0] >= 0 && sourceRect[1] >= 0 && sourceRect[2] >= sourceRect[0] && sourceRect[3] >= sourceRect[1],
        "FrImgList: bad source rectangle");
    const ImgRect rect = {uint32_t(sourceRect[0]), uint32_t(sourceRect[1]), uint32_t(sourceRect[2]),
                          uint32_t(sourceRect[3])};
    CopyInto(l, cell, PointOf(offset), source, rect, copyFlags, flags);
}

void FrImgListCopyCell(HFrameImageList destination, uint32_t destinationCell, HFrameImageList source,
                       uint32_t sourceCell, uint32_t flags) {
    CFrImageList *d = ResolveCell(destination, destinationCell);
    ASSERTMSG(source, "FrImgList: null source list");
    CFrImageList *s = source ? ResolveCell(source, sourceCell) : nullptr;
    if (!d || !s)
        return;
    ASSERTMSG(d->cell.width == s->cell.width && d->cell.height == s->cell.height,
              "FrImgList: lists of different cell size");
    if (d->cell.width != s->cell.width || d->cell.height != s->cell.height)
        return;
    const Place from = Locate(s, sourceCell);
    HGrTexture page = PageOf(s, 0, from.page);
    if (!page)
        return;  // never written: nothing to copy
    CopyInto(d, destinationCell, {0, 0}, page, CellRect(s, from.at), 0, flags);
}

HGrMaterial FrImgListGetCell(HFrameImageList list, uint32_t cell, float *size, float *origin) {
    ASSERTMSG(size && origin, "FrImgList: null out pointer");
    CFrImageList *l = ResolveCell(list, cell);
    if (!l || !size || !origin)
        return nullptr;
    const Place p = Locate(l, cell);
    const float pw = float(l->page.width), ph = float(l->page.height);
    // Half a texel in on every side, so that filtering never reaches the
    // neighbouring cells.
    size[0] = float(l->cell.width - 1) / pw;
    size[1] = float(l->cell.height - 1) / ph;
    origin[0] = (float(p.at.x) + 0.5f) / pw;
    origin[1] = (float(p.at.y) + 0.5f) / ph;
    HGrMaterial material = PageMaterial(l, p.page);
    return material ? HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(material))) : nullptr;
}

HGrTexture FrImgListGetCellRect(HFrameImageList list, uint32_t cell, uint32_t layer) {
    CFrImageList *l = ResolveCell(list, cell);
    ASSERTMSG(!l || layer < l->layerCount, "FrImgList: no such layer");
    if (!l || layer >= l->layerCount)
        return nullptr;
    const Place p = Locate(l, cell);
    HGrTexture page = PageOf(l, layer, p.page);
    if (!page)
        return nullptr;
    const ImgSize side = {PowerOfTwoAtLeast(l->cell.width), PowerOfTwoAtLeast(l->cell.height)};
    HGrTexture result = GrTextureCreateBlank(kImgFmtArgb8888, side, 0, kPageFlags);
    GrTextureCopyRect(result, {0, 0}, page, CellRect(l, p.at), 0, 0);
    return result;
}

HGrTexture FrImgListGetCellTexture(HFrameImageList list, uint32_t cell, float *size, float *origin) {
    ASSERTMSG(size && origin, "FrImgList: null out pointer");
    CFrImageList *l = ResolveCell(list, cell);
    if (!l || !size || !origin)
        return nullptr;
    const Place p = Locate(l, cell);
    const ImgSize side = {PowerOfTwoAtLeast(l->cell.width), PowerOfTwoAtLeast(l->cell.height)};
    HGrTexture result = GrTextureCreateBlank(kImgFmtArgb8888, side, 0, kPageFlags);
    HGrTexture scratch = GrTextureCreateBlank(kImgFmtArgb8888, side, 0, kPageFlags);
    for (uint32_t layer = 0; layer < l->layerCount; ++layer) {
        HGrTexture page = PageOf(l, layer, p.page);
        if (!page)
            continue;
        // Through the scratch texture: the second layer is blended over the
        // first, which needs the cell alone at the origin.
        GrTextureCopyRect(scratch, {0, 0}, page, CellRect(l, p.at), 0, 0);
        GrTextureCopy(result, {0, 0}, scratch, layer == 0 ? 0 : 1);
    }
    HandleClose(HandleOf(scratch));
    const float tw = float(side.width), th = float(side.height);
    origin[0] = 0.5f / tw;
    origin[1] = 0.5f / th;
    size[0] = float(l->cell.width - 1) / tw;
    size[1] = float(l->cell.height - 1) / th;
    return result;
}
