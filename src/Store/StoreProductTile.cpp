// The product tile: one catalog product as its picture and short name, a
// row of the catalog's product list and of the start page's sections. A
// click opens the product's catalog tab and shows it; the tile of the
// product shown wears the animated selection frame.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrMat.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace {

// These ids are how the tile finds its children again: no handle is kept, FrGetChild looks a child
// up on use, and a null result skips that child.
enum TileChild : uint32_t { kPicture = 0, kName = 1, kSelection = 2, kBadge = 3 };
constexpr uint32_t kNameStyle = 0x4300;
constexpr uint32_t kChildStyle = 0x300;
constexpr uint32_t kSelectionStyle = 0x1380;
constexpr uint32_t kNameFont = 1;
constexpr uint32_t kTileBadgeFile = 200559;
constexpr float kBadgeSize = 16.0f;
constexpr float kPictureHeightLarge = 200.0f;
constexpr float kPictureHeight = 128.0f;
constexpr float kTextureSize = 256.0f;
constexpr uint32_t kMouseClickable = 1;
constexpr uint32_t kMouseHover = 16;
constexpr uint32_t kPlaceExactSize = 1 | 8;

// Placements (the frame system's placement flags).
constexpr uint32_t kInsetTile = kFrPlaceLeft | kFrPlaceRight | kFrPlaceTop;
constexpr uint32_t kPlainPicture = kFrPlaceTop | kFrPlaceCentre | kFrPlaceConsumeHeight;  // 274
constexpr uint32_t kPlainName = kFrPlaceTop | kFrPlaceCentre;                              // 18
constexpr uint32_t kBadgePlace = kFrPlaceBottom | kFrPlaceFillWidth | kFrPlaceConsumeHeight;  // 289
constexpr uint32_t kPicturePlace = kFrPlaceTop | kFrPlaceLeft | kFrPlaceConsumeWidth;       // 148
constexpr uint32_t kNamePlace = kFrPlaceCentre | kFrPlaceLeft;                               // 6

class StoreProductTile : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreProductTile";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // A null parameter and an index beyond the catalog both end as kStoreNoProduct, so the
        // later methods need one test for an empty tile.
        const uintptr_t value = word ? *word : kStoreNoProduct;
        // The lists add tiles of their own tables' products: any other
        // index is a fault of the caller, and such a tile shows nothing.
        ASSERT(value < kStoreCatalogCount);
        m_index = value < kStoreCatalogCount ? uint32_t(value) : kStoreNoProduct;
    }

    void OnInitialize() {
        // Set before the early return, so an empty tile takes presses too; OnMouseDown drops them.
        // Such a tile gets no children and registers for no messages.
        FrSetMouseFlags(frame, kMouseClickable, 0);
        if (m_index == kStoreNoProduct)
            return;
        const StoreProduct *record = ConstGetStoreItem(m_index);
        const HFrame name = FrCreate(frame, kNameStyle, kName, CtlTextProc,
                                     reinterpret_cast<uintptr_t>(TextEncodeId(record->nameId)), nullptr);
        if (name)
            FrSetFont(name, kNameFont);
        if (!Plain()) {
            if (const HFrame badge = FrCreate(frame, kChildStyle, kBadge, CtlImgProc, 0, nullptr)) {
                const HGrMaterial m = StoreMaterialFromFile(FileIdName(kTileBadgeFile).name, 0);
                const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {kBadgeSize, kBadgeSize};
                if (m) {
                    CtlImgSetImage(badge, m, extent, origin, natural);
                    // Gives up the reference taken here once the image control has been handed the
                    // material.
                    HandleClose(HandleOf(m));
                }
            }
        }
        if (const HFrame picture = FrCreate(frame, kChildStyle, kPicture, CtlImgProc, 0, u"ImgItem")) {
            FrPushProc(picture, StoreHoverProc, 0);
            FrSetMouseFlags(picture, kMouseHover, 0);
        }
        // Registration comes before the file request below, so a picture that becomes ready after
        // the request is still reported to this tile.
        FrRegisterMsg(frame, STORE_MSG_FILE_READY);
        FrRegisterMsg(frame, STORE_MSG_SHOW_PRODUCT);
        // True is taken to mean that the file is at hand and the picture is set now; otherwise
        // STORE_MSG_FILE_READY brings it later through OnMessage.
        if (StoreFileRequestAndClose(PictureFile()))
            TakePicture(PictureFile());
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kStoreTileIndex:
            if (out)
                *static_cast<uint32_t *>(out) = m_index;
            return true;
        case kStoreTileMark:
            Mark(UiArg<kStoreTileMark>(value));
            return true;
        // The tile compares the product shown with its own index, so one message puts the frame on
        // the matching tile and takes it off the one that wore it.
        case STORE_MSG_SHOW_PRODUCT:
            Mark(UiArg<STORE_MSG_SHOW_PRODUCT>(value));
            return true;
        case STORE_MSG_FILE_READY:
            TakePicture(UiArg<STORE_MSG_FILE_READY>(value));
            return true;
        default:
            return false;
        }
    }

    // The group's tab is asked for before the product. The tile does not mark itself here; its
    // frame comes from Mark when STORE_MSG_SHOW_PRODUCT reaches it.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0 || m_index == kStoreNoProduct)
            return;
        StorePost<STORE_MSG_SHOW_TAB>(ConstGetStoreItem(m_index)->group);
        StorePost<STORE_MSG_SHOW_PRODUCT>(m_index);
        StorePlayClick();
    }

    void OnArranged(const FrArrangedMsg &a) override {
        // Written as negated comparisons so that a NaN size is refused as well as zero and
        // negative ones.
        if (!(a.clientWidth > 0.0f) || !(a.clientHeight > 0.0f))
            return;
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        Place(&rect);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float font = FrGetFontHeight(frame);
        FrSize picture = PictureBox();
        FrSize name{};
        if (HFrame n = FrGetChild(frame, kName))
            FrMeasureUnbounded(&name, n);
        // Must match what Place uses up. With a font height of 16, a 128 x 128 picture and a 100 x
        // 16 name, the plain tile wants 128 + 16 = 144 by 128 + 16 + 24 = 168: 8 above the
        // picture, 8 before the name and 8 left below.
        if (Plain()) {
            *m.desired = FrSize{std::max(picture.w, name.w) + font, picture.h + name.h + 1.5f * font};
            return;
        }
        // Stays zero when the badge child is missing, so the height then holds no band for it.
        FrSize badge{};
        if (HFrame b = FrGetChild(frame, kBadge))
            FrMeasureUnbounded(&badge, b);
        // Place insets the top twice by this half height. With a font height of 16, a picture 128
        // high, a lower name and a badge of 16, the height is 8 + 128 + 8 + 16 = 160.
        const float h = font / 2;
        // The normal tile's placements: the badge's band below, the picture
        // and then the name beside it.
        *m.desired = FrSize{h * 2 + picture.w + h + name.w, h + std::max(picture.h, name.h) + h + badge.h};
    }

private:
    bool Plain() const { return FrTestStyle(frame, kStoreTilePlain) != 0; }
    // Gives 0 for an empty tile, a value TakePicture refuses.
    uint32_t PictureFile() const {
        return m_index == kStoreNoProduct ? 0 : ConstGetStoreItem(m_index)->images[0];
    }
    // The picture as it is placed: its extra height, as wide as its shape.
    FrSize PictureBox() const {
        // An empty tile gets the 256 x 256 default here, and no size returned has a zero height,
        // so the division below is sound. A 185 x 256 picture becomes 92.5 x 128, or about 144.5 x
        // 200 on a large tile.
        const StoreTileSize s = StoreTilePictureSize(m_index);
        const float h = FrTestStyle(frame, kStoreTileLarge) ? kPictureHeightLarge : kPictureHeight;
        return FrSize{h * s.width / s.height, h};
    }

    // The rectangle is narrowed in place by the insets and by placements that consume a side, so
    // the order of the calls is the layout: whatever comes later gets what is left.
    void Place(FrRectF *rect) {
        const float h = FrGetFontHeight(frame) / 2;
        FrRectInset(kInsetTile, rect, h);
        const FrSize box = PictureBox();
        FrRectPlacement picture{kPlaceExactSize, box.w, box.h, 0, 0, 0, 0};
        const HFrame pic = FrGetChild(frame, kPicture);
        const HFrame name = FrGetChild(frame, kName);
        if (Plain()) {
            if (pic)
                FrRectPlace(pic, kPlainPicture, rect, &picture);
            FrRectInset(kFrPlaceTop, rect, h);
            if (name)
                FrRectPlace(name, kPlainName, rect, nullptr);
            return;
        }
        // Placed before the picture, so its band is cut from the bottom over the full width,
        // before the picture takes its share of that width.
        if (HFrame badge = FrGetChild(frame, kBadge))
            FrRectPlace(badge, kBadgePlace, rect, nullptr);
        FrRectInset(kFrPlaceLeft | kFrPlaceTop, rect, h);
        if (pic)
            FrRectPlace(pic, kPicturePlace, rect, &picture);
        FrRectInset(kFrPlaceLeft, rect, h);
        if (name)
            FrRectPlace(name, kNamePlace, rect, nullptr);
    }

    void TakePicture(uint32_t file) {
        // File messages are not addressed to one tile, so files other than this product's picture
        // are passed over here.
        if (!file || file != PictureFile())
            return;
        const HFrame picture = FrGetChild(frame, kPicture);
        const HGrMaterial m = picture ? StoreMaterialFromFile(FileIdName(file).name, 0) : nullptr;
        if (!m)
            return;
        const StoreTileSize s = StoreTilePictureSize(m_index);
        // The share of the texture that the picture fills, counted from its origin: a width of 185
        // gives 185 / 256, about 0.72, and the columns beyond it stay out of view.
        const float extent[2] = {s.width / kTextureSize, s.height / kTextureSize};
        const float origin[2] = {0, 0};
        const float natural[2] = {s.width, s.height};
        CtlImgSetImage(picture, m, extent, origin, natural);
        HandleClose(HandleOf(m));
    }

    void Mark(uint32_t shown) {
        if (Plain())
            return;
        const HFrame selection = FrGetChild(frame, kSelection);
        // The second test matters for an empty tile: its index equals kStoreNoProduct, so a
        // message carrying that value would otherwise match and frame it.
        if (shown == m_index && m_index != kStoreNoProduct) {
            // Marking a tile that is already marked keeps the existing frame instead of creating a
            // second child with the same id.
            if (!selection) {
                if (HFrame s = FrCreate(frame, kSelectionStyle, kSelection, UiCtlAnimSelectionProc, 0, nullptr))
                    FrSetOrder(s, 1);
            }
        } else if (selection) {
            FrDestroy(selection);
        }
        FrInvalidate(frame);
    }

    uint32_t m_index = kStoreNoProduct;
};

}  // namespace

// Takes any index. The fixed entries are tested first and win over the record's imageLayout;
// kStoreNoProduct and other values beyond the catalog fall through to 256 x 256 without a record
// being read.
StoreTileSize StoreTilePictureSize(uint32_t index) {
    if (index == 54)
        return {230, 230};
    if (index == 56)
        return {256, 256};
    if (index >= 37 && index <= 42)
        return {185, 256};
    if (index < kStoreCatalogCount) {
        const uint32_t kind = ConstGetStoreItem(index)->imageLayout;
        if (kind == 1 || kind == 3)
            return {185, 256};
    }
    return {256, 256};
}

uintptr_t StoreProductTileProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreProductTile>(StoreProductTileProc, msg, value, out);
}
