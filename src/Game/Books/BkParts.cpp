// The books' kit of frames: the text procs in the dark book styles, the
// scrolling view with its scroll-bar skin, the fold's shadow strips, the
// picture frame, the page background every page builds on, and the page
// holder that carries one page inside a leaf or a device.
#include <utility>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace bk_parts {

// Supplies the frame procs that the book layouts are assembled from. Some are thin procs that name
// a control proc as their base, change a few messages and pass the rest to FrDefProc; the picture
// and the page background are control classes. Drawing goes through materials that are fetched for
// a draw and closed after it, while the scroll arrows share one image list that lives as long as
// the skin's class. A page holder carries one page frame as child 0, passing control messages down
// to it and its notices up.
constexpr uint32_t kMouseFlagsAll = 0xFFFFFFFF;

// ---- text ----------------------------------------------------------------
template <FrProc Base, uint32_t Font, bool Silent>
uintptr_t TextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        // Naming the base here is what makes this an extension of the control: messages that are
        // not answered go on to it through FrDefProc.
        UiArg<kFrMsgQueryBase>(value)->baseProc = Base;
        return 0;
    case kFrMsgAttached:
        // The font is set when the frame attaches, and the message then still goes on to the base,
        // which needs its own setup.
        FrSetFont(msg->frame, Font);
        if (Silent)
            FrSetMouseFlags(msg->frame, 0, kMouseFlagsAll);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// ---- scroll skin ------------------------------------------------------------
enum BkScrollSkinMsg : uint32_t { kScrollSkinMsgMetrics = 70 };
enum : uint32_t { kPartFirstArrow = 1, kPartSecondArrow = 2, kPartTrack = 3, kPartThumb = 4 };
constexpr uint32_t kArrowsFile = 329770, kTrackFile = 329771, kThumbFile = 329772;
constexpr uint32_t kSide = 16, kArrowCells = 4;
// The pressed cell of an arrow is its normal cell plus 2: 1 becomes 3 and 0 becomes 2.
constexpr uint32_t kFirstCell = 1, kFirstPressed = 3, kSecondCell = 0, kSecondPressed = 2;
// The thumb's art is a 16 x 16 texture cut in thirds, as the product's own
// scroll thumb: its corners fit a bar 16 wide.
constexpr FrTexSize kThumbTexture{kSide, kSide};
// Shared by all scroll bars with this skin. BkScrollSkinProc makes it at class init and closes it
// at class shutdown, so frames must not close it.
HFrameImageList g_arrows = nullptr;

// True means the part is dealt with, even when its art could not be loaded and nothing was drawn;
// an unknown part returns false and falls through to the base.
bool DrawScrollPart(HFrame frame, const FrElementParams *e) {
    auto *out = static_cast<HGrModel *>(e->out);
    const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
    const uint32_t pressed = CtlMsg71Get(frame);
    switch (e->kind) {
    case kPartFirstArrow:
    case kPartSecondArrow: {
        // The first arrow lights up for the forward part and the second for the back part, so the
        // two numberings must not be matched by position.
        const uint32_t cell = e->kind == kPartFirstArrow
                                  ? (pressed == kCtlScrollPartForwardArrow ? kFirstPressed : kFirstCell)
                                  : (pressed == kCtlScrollPartBackArrow ? kSecondPressed : kSecondCell);
        if (g_arrows)
            FrAddImgListImage(frame, &q, g_arrows, cell, e->layer, out);
        return true;
    }
    case kPartTrack:
        // Tiled, not stretched: one 16 x 16 repeat per 16 units.
        if (const HGrMaterial m = BkMaterialFromFile(kTrackFile, kBkTextureFlags)) {
            // Repeats per axis: a track 16 wide and 200 high gets 1 by 12.5.
            const FrTexCoord size{(q.x1 - q.x0) / float(kSide), (q.y1 - q.y0) / float(kSide)}, origin{0, 0};
            FrAddImage(frame, &q, m, &size, &origin, e->layer, out);
            HandleClose(HandleOf(m));
        }
        return true;
    case kPartThumb:
        FrAddNineGridThirds(frame, &q, FileIdName(kThumbFile).name, &kThumbTexture, kBkTextureOp, 0, e->layer, out);
        return true;
    default:
        return false;
    }
}

// ---- shadow strips --------------------------------------------------------------
uint32_t g_mirror[2] = {};
constexpr uint32_t kShadowLayer = 0;

template <uint32_t Side>
uintptr_t ShadowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kBkShadowMsgMirror: {
        // Reduced to 0 or 1 before comparing, so two different nonzero values do not cause a
        // redraw.
        const uint32_t mirror = UiArg<kBkShadowMsgMirror>(value) ? 1 : 0;
        if (mirror != g_mirror[Side]) {
            // The setting is kept per side and not per frame: it outlives the frame, and a strip
            // created later draws with the last value until it is told otherwise.
            g_mirror[Side] = mirror;
            FrInvalidate(msg->frame);
        }
        return 0;
    }
    case kFrMsgDraw: {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        // The early exits leave the switch and do not return, so the base still gets the draw
        // message.
        if (!(p->layers & (1u << kShadowLayer)))
            break;
        const HGrMaterial m = BkArtGetMaterial(Side == 0 ? kBkArtShadowLeft : kBkArtShadowRight);
        if (!m)
            break;
        FrQuadRect q{p->local[0], p->local[1], p->local[2], p->local[3]};
        // Swapping the left and right edges turns the quad round, which mirrors the image without
        // other texture coordinates: edges 0 and 10 become 10 and 0.
        if (g_mirror[Side])
            std::swap(q.x0, q.x1);
        const FrTexCoord size{1, 1}, origin{0, 0};
        FrAddImage(msg->frame, &q, m, &size, &origin, kShadowLayer, nullptr);
        HandleClose(HandleOf(m));
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// ---- picture ----------------------------------------------------------------
constexpr uint32_t kImageStyle = 896, kModelIconFlags = 0x20000000, kPictureFill = 96;
// The size on screen, followed by the share of the texture that is shown.
struct PictureSize {
    float width, height, u, v;
};
// Kind 1 shows 240 x 330 out of a 256 x 512 texture: 240 / 256 is 0.9375 and 330 / 512 is
// 0.64453125. An unknown kind gives zeros, so the picture takes up no room.
PictureSize SizeOf(uint32_t kind) {
    if (kind == 0)
        return {64, 64, 1, 1};
    if (kind == 1)
        return {240, 330, 0.9375f, 0.64453125f};
    return {0, 0, 0, 0};
}

// Wraps one image control as child 0. Each show message rebuilds the material from the given
// record, and nothing of the record is kept but the size.
class BkPicture : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkPicture";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, kImageStyle, 0, CtlImgProc, 0, nullptr);
        FrSetMouseFlags(frame, 0, kMouseFlagsAll);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kBkPictureMsgShow)
            return false;
        if (const BookPicture *p = UiArg<kBkPictureMsgShow>(value))
            Show(*p);
        return true;
    }
    void Show(const BookPicture &p) {
        m_size = SizeOf(p.sizeKind);
        // A nonzero texture field loads the file directly, with other flags when greyed, because
        // the colours are then adjusted on the loaded texture. Zero goes through LoadUiTexture
        // instead.
        HGrTexture texture = p.texture ? GrTextureCreateFromFile(FileIdName(p.file).name,
                                                                 p.greyed ? kBkTextureFlagsGreyed : kBkTextureFlags)
                                       : LoadUiTexture(p.file, kModelIconFlags, 0, 0);
        if (texture && p.greyed)
            GrTextureAdjustColors(texture, 0, 1.0f, 0, 0.3f, 0.8f);
        // A failed load gives a null material, and the image control is still called with it. The
        // size is taken from the size kind, so the frame keeps its room either way.
        const HGrMaterial material = BkMaterialFromTexture(texture);
        const float extent[2] = {m_size.u, m_size.v}, origin[2] = {0, 0}, natural[2] = {m_size.width, m_size.height};
        if (const HFrame image = FrGetChild(frame, 0))
            CtlImgSetImage(image, material, extent, origin, natural);
        if (material)
            HandleClose(HandleOf(material));
        // Making the material does not use up the texture reference, so both are closed here, each
        // just when it exists.
        if (texture)
            HandleClose(HandleOf(texture));
        // The new picture may have another size kind, so the parent's layout has to measure this
        // frame again.
        FrInvalidateSize(frame);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame image = FrGetChild(frame, 0)) {
            FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
            FrRectPlacement place{};
            FrRectPlace(image, kPictureFill, &rect, &place);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m_size.width, m_size.height};
    }

private:
    // All zero until the first show message, so a new picture measures 0 x 0.
    PictureSize m_size{};
};

// ---- page background ----------------------------------------------------------
constexpr FrInsets kInsetsCipher{8, 24, 16, 12}, kInsetsRight{8, 24, 20, 20}, kInsetsLeft{20, 24, 8, 12};
constexpr uint32_t kPageLayer = 0;

uint32_t ArtStyle() {
    // Asking first avoids the assertion in BkContextGet: a page may be measured or drawn while no
    // context exists, and then counts as having no kind.
    return BkContextExists() ? BkContextGet()->layout : kBookKindNone;
}

// Draws the paper under a page and reserves its margins. The art and the insets follow from the
// book's kind in the context and from the side and picture flags that messages set.
class BkPageBackground : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkPage";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() { FrSetMouseFlags(frame, 0, kMouseFlagsAll); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        // Both settings share one path: the message picks the field, and the frame is redrawn when
        // the value really changes. Other messages are reported as unhandled.
        uint32_t *field = msg->id == kBkPageMsgNoPicture ? &m_noPicture
                          : msg->id == kBkPageMsgSide    ? &m_side
                                                         : nullptr;
        if (!field)
            return false;
        const uint32_t v = msg->id == kBkPageMsgSide ? UiArg<kBkPageMsgSide>(value) : UiArg<kBkPageMsgNoPicture>(value);
        if (v != *field) {
            *field = v;
            FrInvalidate(frame);
        }
        return true;
    }
    // The tests run in order of rank: a cipher book ignores the side, a right page ignores the
    // picture flag, and the choice between plain and picture art is left to the remaining pages.
    uint32_t Row() const {
        if (ArtStyle() == BOOK_KIND_CIPHER)
            return kBkArtCipherPage;
        if (m_side == kBkPageSideRight)
            return kBkArtRight;
        return m_noPicture ? kBkArtLeftPlain : kBkArtLeftPicture;
    }
    void OnDraw(const FrDrawParams &p) override {
        // The side starts as none, so a page draws no background until it has been sent one.
        if (m_side == kBkPageSideNone || !(p.layers & (1u << kPageLayer)))
            return;
        const uint32_t row = Row();
        const HGrMaterial m = BkArtGetMaterial(row);
        if (!m)
            return;
        const FrInsets in = FrGetInsets(frame);
        // The local rectangle covers the content without the margins. Adding the insets back
        // stretches the quad over the full page; without that the art would shrink into the text
        // area.
        const FrQuadRect q{p.local[0] - in.left, p.local[1] - in.bottom, p.local[2] + in.right, p.local[3] + in.top};
        const BkArtSize art = BkArtGetSize(row);
        // The page's share of the texture: on a 256 x 512 texture, a page of 256 x 450 would use 1
        // by about 0.879.
        const FrTexCoord size{kBkPageWidth / float(art.width), kBkPageHeight / float(art.height)}, origin{0, 0};
        FrAddImage(frame, &q, m, &size, &origin, kPageLayer, nullptr);
        HandleClose(HandleOf(m));
    }
    void OnInsets(FrInsets &in) override {
        in = ArtStyle() == BOOK_KIND_CIPHER    ? kInsetsCipher
             : m_side == kBkPageSideRight ? kInsetsRight
                                          : kInsetsLeft;
    }
    // The page is 256 x 450 with its margins; the answer is its content.
    void OnMeasure(const FrMeasureRecord &m) override {
        // Content plus insets always adds up to the same page size, so left and right pages match
        // although their margins differ.
        const FrInsets in = FrGetInsets(frame);
        if (m.desired)
            *m.desired = {kBkPageWidth - in.left - in.right, kBkPageHeight - in.bottom - in.top};
    }

private:
    uint32_t m_noPicture = 0, m_side = kBkPageSideNone;
};

// ---- page holder ----------------------------------------------------------------
constexpr uint32_t kFirstControlMsg = 70, kLastPassedCode = 5;

uintptr_t HolderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
        return 0;
    case kFrMsgAttached: {
        const FrPoint none{0, 0};
        FrSetChildOffset(frame, &none);
        FrSetMouseFlags(frame, 0, kMouseFlagsAll);
        break;
    }
    case kBkHolderMsgReplace: {
        // The old page goes first because the new one takes the same child id, 0. A null record or
        // a null proc just empties the holder.
        if (const HFrame old = FrGetChild(frame, 0))
            FrDestroy(old);
        if (const BkPageHolderPage *page = UiArg<kBkHolderMsgReplace>(value); page && page->proc)
            FrCreate(frame, page->style, 0, page->proc, page->param, nullptr);
        // The new page has no rectangle yet; the layout pass that follows gives it one through the
        // arranged case below.
        FrInvalidateLayout(frame);
        return 0;
    }
    case kFrMsgNotifyChild: {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        // Codes above 5 are raised again from the holder, so the parent sees the holder as the
        // sender and its answer goes back to the page. Lower codes stay with the base.
        if (n && n->childId == 0 && n->code > kLastPassedCode)
            return FrNotifyParent(frame, n->code, n->data, n->out);
        break;
    }
    case kFrMsgArranged:
        if (const HFrame page = FrGetChild(frame, 0)) {
            const FrPoint at{0, 0};
            // The page keeps its full size whatever room the holder was given, so a smaller holder
            // does not squeeze it.
            const FrSize size{kBkPageWidth, kBkPageHeight};
            FrSetRect(page, &at, &size);
        }
        break;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = {kBkPageWidth, kBkPageHeight};
        return 0;
    default:
        // Control messages that have no case above go to the page and its result is returned, so a
        // caller can address the holder as if it were the page. An empty holder lets the base have
        // them.
        if (msg->id >= kFirstControlMsg)
            if (const HFrame page = FrGetChild(frame, 0))
                return FrSendMsg(page, msg->id, value, out);
        break;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace bk_parts

VD_UI_PAYLOAD(bk_parts::kScrollSkinMsgMetrics, CtlScrollMetrics *)

uintptr_t BkTextBodyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return bk_parts::TextProc<CtlTextProc, kBkFontBody, false>(msg, value, out);
}
uintptr_t BkTextHeaderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return bk_parts::TextProc<CtlTextProc, kBkFontHeader, false>(msg, value, out);
}
uintptr_t BkTextTitleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return bk_parts::TextProc<CtlTextProc, kBkFontTitle, false>(msg, value, out);
}
// The one text proc here that also passes the full mouse mask when it attaches; BkMakeBodyView
// uses it as the content of its scrolling view.
uintptr_t BkTextMarkupProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return bk_parts::TextProc<CtlTextMlProc, kBkFontBody, true>(msg, value, out);
}

uintptr_t BkViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlViewProc;
        return 0;
    case kCtlViewMsgSkinProc:
        // The view asks which proc its scroll bars should use, and the answer goes through out.
        // With no place to write it, the question goes on to the base.
        if (auto *skin = static_cast<uintptr_t *>(out)) {
            *skin = reinterpret_cast<uintptr_t>(BkScrollSkinProc);
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t BkScrollSkinProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace bk_parts;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlScrollProc;
        break;
    case kFrMsgClassInit: {
        ASSERTMSG(!g_arrows, "Books: the scroll arrows exist already");
        // An existing list is kept, since making another would lose the handle of the first.
        if (g_arrows)
            break;
        // The image is 64 x 16, one row of four 16 x 16 cells.
        const FrCellSize cell{kSide, kSide}, image{kSide * kArrowCells, kSide};
        g_arrows = FrImgListCreateGrid(kImgFmtArgb8888, kBkListOp, kBkListStage, &cell, &image,
                                       FileIdName(kArrowsFile).name, kArrowCells);
        break;
    }
    case kFrMsgClassShutdown:
        if (g_arrows)
            HandleClose(HandleOf(g_arrows));
        // Cleared so that a later class init can build the list again and a draw in between skips
        // the arrows.
        g_arrows = nullptr;
        break;
    case kFrMsgDrawElement:
        if (DrawScrollPart(msg->frame, UiArg<kFrMsgDrawElement>(value)))
            return 0;
        break;
    case kScrollSkinMsgMetrics:
        // Bar and arrows are 16 units each way, matching the art cells; returning 0 here keeps the
        // base from overwriting the answer.
        if (CtlScrollMetrics *m = UiArg<kScrollSkinMsgMetrics>(value)) {
            *m = {float(kSide), float(kSide)};
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t BkShadowLeftProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return bk_parts::ShadowProc<0>(msg, value, out);
}
uintptr_t BkShadowRightProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return bk_parts::ShadowProc<1>(msg, value, out);
}
uintptr_t BkPictureProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_parts::BkPicture, BkPictureProc>(msg, value, out);
}
uintptr_t BkPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_parts::BkPageBackground, BkPageProc>(msg, value, out);
}
uintptr_t BkPageHolderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return bk_parts::HolderProc(msg, value, out);
}
