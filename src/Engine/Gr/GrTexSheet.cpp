// Texture sheets: one texture handed out in rectangles, packed by a split
// tree.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrTexInt.h"

using Node = CIGrRectangleSheet::Node;

// ---------------------------------------------------------------------------
// The packing tree
// ---------------------------------------------------------------------------
CIGrRectangleSheet::CIGrRectangleSheet(uint32_t width, uint32_t height)
    : totalArea(width * height), freeArea(width * height) {
    // Node rectangles are half open: x1 and y1 lie one past the last texel, so sides are plain
    // differences. The root keeps its place and size through every split and merge.
    root = NewNode(nullptr, 0, 0, width, height);
}

CIGrRectangleSheet::~CIGrRectangleSheet() {
    FreeTree(root);
}

Node *CIGrRectangleSheet::NewNode(Node *parent, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    auto *n = static_cast<Node *>(m_pool.Alloc());
    *n = Node{kMagic, parent, nullptr, nullptr, 0, x0, y0, x1, y1};
    return n;
}

// Children go before their parent, whose links lead to them. The cleared magic makes a later Free
// of a stale node fail its assertion.
void CIGrRectangleSheet::FreeTree(Node *node) {
    if (!node)
        return;
    FreeTree(node->left);
    FreeTree(node->right);
    node->magic = 0;
    m_pool.Free(node);
}

// Searches for a free leaf that holds w x h and cuts it down to that size, which takes at most two
// splits. Splitting starts only in a leaf that is large enough, so a failed search leaves the tree
// unchanged. REQUIRES: w and h not 0, which Alloc and CanFit check.
Node *CIGrRectangleSheet::Find(Node *n, uint32_t w, uint32_t h, uint32_t probe) {
    for (;;) {
        while (n->left) {
            ASSERTMSG(n->right, "a split node without its second child");
            // A child of the same height is the likelier fit: try the other
            // first only when the heights differ.
            Node *first = h != n->left->y1 - n->left->y0 ? n->right : n->left;
            Node *second = first == n->left ? n->right : n->left;
            if (Node *found = Find(first, w, h, probe))
                return found;
            n = second;
        }
        const uint32_t nw = n->x1 - n->x0, nh = n->y1 - n->y0;
        if (n->used || nw < w || nh < h)
            return nullptr;
        if (nw == w && nh == h) {
            // A probe leaves the node unmarked but keeps the splits made on the way, so its caller
            // must pass the node to Free.
            if (!probe)
                n->used = 1;
            return n;
        }
        // Decides which side is cut first. For 16x8 in an empty 64x64 sheet the root is cut across
        // into 64x8 and 64x56; the 64x8 strip then has the right height and is cut into 16x8,
        // which is handed out, and 48x8.
        const bool vertical = h == nh || (n->parent && n->parent->left == n && w != nw);
        if (vertical) {
            n->left = NewNode(n, n->x0, n->y0, n->x0 + w, n->y1);
            n->right = NewNode(n, n->x0 + w, n->y0, n->x1, n->y1);
        } else {
            n->left = NewNode(n, n->x0, n->y0, n->x1, n->y0 + h);
            n->right = NewNode(n, n->x0, n->y0 + h, n->x1, n->y1);
        }
        n = n->left;
    }
}

// The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 and pass the test.
// Enough free area is no promise: it may be scattered over leaves that are each too small, and
// then Find returns null.
Node *CIGrRectangleSheet::Alloc(uint32_t w, uint32_t h) {
    if (!w || !h || uint64_t(freeArea) < uint64_t(w) * h)
        return nullptr;
    Node *n = Find(root, w, h, 0);
    if (n)
        freeArea -= w * h;
    return n;
}

uint32_t CIGrRectangleSheet::CanFit(uint32_t w, uint32_t h) {
    const uint64_t area = uint64_t(w) * h;
    if (!w || !h || freeArea < area)
        return 0;
    // From a quarter of the sheet upwards the free area alone decides and the tree is not
    // searched: in a 256x256 sheet that starts at 128x128. Alloc may still return null after such
    // an answer.
    if (area >= (totalArea >> 2))
        return 1;
    // The node found is not marked used, so the Free below returns no area and only merges nodes.
    Node *n = Find(root, w, h, 1);
    if (!n)
        return 0;
    Free(n);  // undoes the probe's splits
    return 1;
}

// Frees a leaf, then climbs as long as the sibling is a free leaf too, so that between calls no
// two siblings are both free leaves. Freeing the 16x8 of a 64x64 sheet that holds nothing else
// joins it with 48x8, then 64x8 with 64x56, and ends at the root.
void CIGrRectangleSheet::Free(Node *p) {
    for (;;) {
        ASSERTMSG(p->magic == kMagic, "a freed rectangle node with a wrong magic");
        ASSERTMSG(!p->left && !p->right, "a freed rectangle node with children");
        // Only the node handed in can be used. The parents reached by merging never are, so their
        // area is not counted a second time.
        if (p->used) {
            const uint32_t area = (p->x1 - p->x0) * (p->y1 - p->y0);
            ASSERTMSG(freeArea + uint64_t(area) <= totalArea, "free area past the sheet");
            freeArea += area;
        }
        p->used = 0;
        Node *parent = p->parent;
        if (!parent)
            return;
        Node *sibling = parent->left == p ? parent->right : parent->left;
        if (sibling->left || sibling->used)
            return;
        p->magic = sibling->magic = 0;
        m_pool.Free(parent->left);
        m_pool.Free(parent->right);
        parent->left = parent->right = nullptr;
        p = parent;
    }
}

// ---------------------------------------------------------------------------
// Sheets
// ---------------------------------------------------------------------------
namespace {

using SheetKind = THandleKind<HGrTextureSheet, CIGrTextureSheet, kGrTagTextureSheet>;

void Unlink(IGrSheetRecord *r, CIGrTextureSheet *sheet) {
    (r->prev ? r->prev->next : sheet->head) = r->next;
    (r->next ? r->next->prev : sheet->tail) = r->prev;
    r->next = r->prev = nullptr;
}

// The rectangle's last reference went.
void ReleaseRecord(CIGrTexture *, void *argument) {
    auto *r = static_cast<IGrSheetRecord *>(argument);
    CIGrTextureSheet *sheet = r->sheet;
    // The sheet was destroyed first and its tree with it, so only the record is left to delete.
    if (!sheet) {
        delete r;
        return;
    }
    // The rectangle goes back to the tree and the record is kept for HandOut to use again. The
    // texels stay as they are.
    Unlink(r, sheet);
    sheet->tree.Free(r->node);
    r->node = nullptr;
    ArrayPush(&sheet->freeRecords, r);
}

CIGrTextureSheet *Resolve(HGrTextureSheet sheet) {
    CIGrTextureSheet *s = SheetKind::Get(sheet);
    ASSERTMSG(s, "null texture sheet handle");
    return s;
}

// The sheet's copy in memory, made cleared on first use; whether it was
// there before.
bool KeepCopy(CIGrTexture2dData *d) {
    if (d->image)
        return true;
    ImgImage fresh = ImgCreate(d->format, d->size, d->levelCount, nullptr);
    for (uint32_t i = 0; i < d->levelCount; ++i)
        memset(fresh[i], 0, ImgCalcLevelSize(d->format, d->size, i));
    d->image = fresh;
    return false;
}

// A rectangle written into the copy reaches the texture: as a dirty
// rectangle, or as a whole texture when its copy was only now made.
void MarkWritten(CIGrTexture2dData *d, bool hadCopy, uint32_t x0, uint32_t y0, ImgSize dimensions) {
    // When the copy is new, the cleared texels around the rectangle are new to the texture as
    // well, and a dirty rectangle would leave them out.
    if (hadCopy)
        d->AddDirtyRect(x0, y0, x0 + dimensions.width, y0 + dimensions.height);
    else
        d->MarkChanged();
}

}  // namespace

// Only the packing tree exists at first; the texture is made by the first call of Texture().
CIGrTextureSheet::CIGrTextureSheet(ImgSize dimensions, ImgFormat f, uint32_t textureFlags)
    : flags(textureFlags), format(f), tree(dimensions.width, dimensions.height) {}

CIGrTextureSheet::~CIGrTextureSheet() {
    if (texture)
        texture->Release();
    for (IGrSheetRecord *r : freeRecords)
        delete r;
    // Rectangles still handed out keep the texture data alive on their own.
    for (IGrSheetRecord *r = head; r;) {
        IGrSheetRecord *next = r->next;
        // Tells ReleaseRecord that the sheet is gone, so that it deletes the record when the
        // rectangle's reference goes and does not touch the tree.
        r->sheet = nullptr;
        r->next = r->prev = nullptr;
        r = next;
    }
    head = tail = nullptr;
}

CIGrTexture *CIGrTextureSheet::Texture() {
    if (!texture) {
        // Editable whatever the sheet's flags say, because rectangles are written after the
        // texture is made.
        auto *d = new CIGrTexture2dData(flags | GR_TEX_EDITABLE);
        const ImgSize size{tree.root->x1, tree.root->y1};
        d->SetData(nullptr, format, size, 0, (flags & GR_TEX_NO_MIPS) ? 1 : 0, 0);
        texture = new CIGrTexture(d, 0);
        // The sheet's own reference, given back by its destructor.
        texture->AddRef();
    }
    return texture;
}

// Each rectangle gets its own reference on the shared data, so that its release callback fires for
// it alone. No count is added here: AllocBlit and AllocDirect add one themselves, while
// GrTextureSheetAlloc leaves that to GrTextureMakeHandle.
CIGrTexture *CIGrTextureSheet::HandOut(Node *node, ImgRect *rectangle) {
    IGrSheetRecord *r = freeRecords.count ? ArrayPop(&freeRecords) : new IGrSheetRecord;
    *r = IGrSheetRecord{nullptr, tail, node, this};
    (tail ? tail->next : head) = r;
    tail = r;
    auto *reference = new CIGrTexture(Texture()->data, 0);
    GrTextureSetReleaseCallback(reference, ReleaseRecord, r);
    if (rectangle)
        *rectangle = {node->x0, node->y0, node->x1, node->y1};
    return reference;
}

CIGrTexture *CIGrTextureSheet::Alloc(ImgSize dimensions, ImgRect *rectangle) {
    Node *node = tree.Alloc(dimensions.width, dimensions.height);
    if (!node)
        return nullptr;
    Texture();
    return HandOut(node, rectangle);
}

CIGrTexture *CIGrTextureSheet::AllocBlit(ImgSize dimensions, const uint8_t *const *image, ImgFormat imageFormat,
                                         ImgSize imageSize, uint32_t imageLevels, ImgRect *rectangle) {
    ASSERTMSG(imageSize.width >= dimensions.width && imageSize.height >= dimensions.height,
              "an image smaller than its rectangle");
    Node *node = tree.Alloc(dimensions.width, dimensions.height);
    if (!node)
        return nullptr;
    ASSERTMSG(!(flags & GR_TEX_NO_MIPS) || imageLevels == 1, "several levels for a sheet of one");
    auto *d = static_cast<CIGrTexture2dData *>(Texture()->data);
    ASSERTMSG(d->loaded, "a sheet texture that is not loaded");
    const bool hadCopy = KeepCopy(d);
    // The smallest of the three counts wins: a sheet of 9 levels and an image of 4 give 4, and the
    // sheet's smaller levels are not written.
    uint32_t levels = d->levelCount < imageLevels ? d->levelCount : imageLevels;
    levels = levels < kImgMaxLevels ? levels : kImgMaxLevels;
    uint32_t path = 1;
    // Reads the image from its top left corner, dimensions in size, and writes at the node's
    // corner in the sheet's copy, not in the texture itself.
    ImgBltConvertRect(static_cast<ImgImage>(d->image), nullptr, d->format, {node->x0, node->y0}, d->size, nullptr,
                      image, nullptr, imageFormat, {0, 0, dimensions.width, dimensions.height}, imageSize, nullptr,
                      levels, 0, &path);
    if (path == 2)
        GrPerfWarnSlowBlit("GrTex2d", __LINE__, "ProcessBlt()", imageFormat, d->format, 0);
    MarkWritten(d, hadCopy, node->x0, node->y0, dimensions);
    CIGrTexture *reference = HandOut(node, rectangle);
    reference->AddRef();
    return reference;
}

// Hands out an address inside the sheet's copy in memory for the caller to fill. It is valid only
// as long as that copy, and pitch is the row length of the whole sheet, not of the rectangle. A
// single level is required because the caller gets the address of level 0 only.
CIGrTexture *CIGrTextureSheet::AllocDirect(ImgSize dimensions, ImgRect *rectangle, uint8_t **texels,
                                           uint32_t *pitch) {
    ASSERTMSG(flags & GR_TEX_NO_MIPS, "a direct rectangle in a sheet of several levels");
    Node *node = tree.Alloc(dimensions.width, dimensions.height);
    if (!node)
        return nullptr;
    auto *d = static_cast<CIGrTexture2dData *>(Texture()->data);
    ASSERTMSG(d->loaded, "a sheet texture that is not loaded");
    // The start is y0 rows plus x0 texels into the level. In a sheet 256 wide with 4 bytes per
    // texel a row takes 1024 bytes, so a node at (16, 8) starts at 8 x 1024 + 16 x 4 = 8256.
    const bool hadCopy = KeepCopy(d);
    // One level: its rows are the level's bytes split evenly.
    const uint32_t rowBytes = uint32_t(ImgCalcLevelSize(d->format, d->size, 0) / (d->size.height ? d->size.height : 1));
    *pitch = rowBytes;
    *texels = static_cast<ImgImage>(d->image)[0] + size_t(node->y0) * rowBytes +
              size_t(node->x0) * (rowBytes / (d->size.width ? d->size.width : 1));
    // Marked before the caller has written anything, so the texels have to be filled in before the
    // texture is next brought up to date.
    MarkWritten(d, hadCopy, node->x0, node->y0, dimensions);
    CIGrTexture *reference = HandOut(node, rectangle);
    reference->AddRef();
    return reference;
}

HGrTextureSheet GrTextureSheetCreate(ImgSize dimensions) {
    ASSERT(PropIsInteractive());
    return SheetKind::Create(new CIGrTextureSheet(dimensions, kImgFmtArgb8888, 0x10110u), "HGrTextureSheet");
}

HGrTexture GrTextureSheetAlloc(HGrTextureSheet handle, ImgSize dimensions, ImgRect *rectangle) {
    CIGrTextureSheet *sheet = Resolve(handle);
    CIGrTexture *reference = sheet ? sheet->Alloc(dimensions, rectangle) : nullptr;
    return reference ? GrTextureMakeHandle(reference) : nullptr;
}

uint32_t GrTextureSheetCanFit(HGrTextureSheet handle, ImgSize dimensions) {
    CIGrTextureSheet *sheet = Resolve(handle);
    return sheet ? sheet->tree.CanFit(dimensions.width, dimensions.height) : 0;
}

HGrTexture GrTextureSheetGetTexture(HGrTextureSheet handle) {
    CIGrTextureSheet *sheet = Resolve(handle);
    return sheet ? GrTextureMakeHandle(sheet->Texture()) : nullptr;
}

// Full means not one free texel. A sheet that is not full may still refuse a rectangle when its
// free area is scattered.
uint32_t GrTextureSheetIsFull(HGrTextureSheet handle) {
    CIGrTextureSheet *sheet = Resolve(handle);
    return sheet && sheet->tree.freeArea == 0;
}
