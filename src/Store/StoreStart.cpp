// The store's start page, the first page after the price list: a heading,
// a strip, the banner the account's store options choose, and a view of
// two sections of product tiles. The banner and the section headers open a
// catalog tab, the banner also its product.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Net/gc/GcApi.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace store_start {

constexpr uint32_t kCodeActivated = 6;
constexpr uint32_t kCodeLink = 7;
constexpr uint32_t kWhite = 0xffffffff;
// Bytes 0, 186, 255, 255 in the text control's order (blue, green, red,
// alpha): a light blue.
constexpr uint32_t kBodyOther = 0xffffba00;

enum PageChild : uint32_t { kBanner = 0, kStrip = 1, kView = 2, kHeading = 4 };
enum BannerChild : uint32_t { kPicture = 0, kButton = 1, kDecorLeft = 2, kDecorRight = 3, kTitle = 4, kBody = 5 };
enum TextMsg : uint32_t { kTextColour = 74, kTextFlags = 75, kMlTextColour = 77, kMlTextFlags = 79 };
constexpr uint32_t kStripFile = 296979;
constexpr uint32_t kDecorFile = 296965;
constexpr uint32_t kPictureOp = 7;
// The highest layer under the caret layer, whose models show only while
// the frame holds the focus.
constexpr uint32_t kPictureLayer = 6;
constexpr float kBannerWidth = 1024.0f, kBannerHeight = 256.0f;

// The message carries the address of this by-value parameter, which is gone when the function
// returns, so the receiver has to read the colour during the send. A null text is skipped, so
// callers can pass the result of Text unchecked.
void SetColour(HFrame text, uint32_t msg, uint32_t colour) {
    if (text)
        FrSendMsg(text, msg, reinterpret_cast<uintptr_t>(&colour), nullptr);
}

// Makes a text child whose create parameter is the encoded text id, then sets its font. The result
// can be null, so callers test it before they send further messages to it.
HFrame Text(HFrame parent, uint32_t style, uint32_t id, FrProc proc, uint32_t textId, uint32_t font) {
    const HFrame t = FrCreate(parent, style, id, proc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), nullptr);
    if (t)
        FrSetFont(t, font);
    return t;
}

void DrawStrip(HFrame frame, const FrDrawParams &draw) {
    // The strip is stretched over the frame's whole local rectangle. The source takes only 32 by
    // 24 of the 32 by 32 texture, from its corner 0, 0.
    const FrQuadRect rect{draw.local[0], draw.local[1], draw.local[2], draw.local[3]};
    const FrTexSize size{32, 32}, source{32, 24};
    const FrPixelPos from{0, 0};
    FrAddTexture(frame, &rect, FileIdName(kStripFile).name, &size, &from, &source, kPictureOp, 0, kPictureLayer,
                 nullptr);
}

// Product d's tab and the product itself.
void ShowProduct(uint32_t d) {
    // An index past the catalog posts nothing and is stopped before ConstGetStoreItem is asked for
    // it.
    if (d >= kStoreCatalogCount)
        return;
    // The tab goes first, so the catalog page is requested before the product. The store window
    // takes the two messages in StoreSelectTab and StoreSetCategory; the former refuses a group
    // above 1.
    StorePost<STORE_MSG_SHOW_TAB>(ConstGetStoreItem(d)->group);
    StorePost<STORE_MSG_SHOW_PRODUCT>(d);
}

// ---------------------------------------------------------------------------
// The banners
// ---------------------------------------------------------------------------
struct BannerRow {
    uint32_t picture;  // archive file, 0: none
    uint32_t title;    // text, 0: none
    // The body has no 0 case: OnInitialize creates a body child for every banner, while a title
    // child exists only for a nonzero title.
    uint32_t body;
    uint32_t bodyColour;
    // Nonzero selects font 10 for the body instead of 9.
    uint8_t largeBody;
};
constexpr uint32_t W = kWhite, O = kBodyOther;
// The banner number is the index, so rows must stay in number order, with row 0 holding the place
// of a number that is not used. A missing row at the end would compile and read as zeros; a
// surplus one would not compile.
constexpr BannerRow kBanners[kStoreBannerCount + 1] = {
    {0, 0, 0, W, 0},  // no banner 0
    {347722, 78769, 78771, W, 0}, {341300, 80948, 80949, W, 0}, {0, 78770, 78772, W, 0},
    {352364, 0, 88095, W, 1},     {353690, 0, 88928, W, 0},     {354847, 0, 89037, W, 0},
    {357498, 0, 90035, W, 0},     {361133, 0, 92286, W, 0},     {368340, 0, 92295, W, 0},
    {353690, 93367, 92304, W, 1}, {365004, 0, 93056, W, 0},     {369093, 0, 94066, W, 0},
    {369569, 0, 94706, O, 0},     {369567, 0, 94706, O, 0},     {369559, 0, 94706, O, 0},
    {369565, 94703, 94699, O, 0}, {369563, 94704, 94699, O, 0}, {369561, 94705, 94699, O, 0},
    {371688, 0, 96305, W, 0},     {373561, 0, 97690, W, 0},     {375812, 0, 97841, W, 0},
};

// The text column of a banner of width w: {line fraction, column width,
// right margin}.
struct Column {
    // The body's lower edge lies at f times the picture's height below the picture's top. The
    // column's right edge lies m to the left of the picture's right edge, and a negative m carries
    // it past that edge.
    float f, c, m;
};
// Many margins are written as a right edge minus the column width, which fixes the column's left
// side. For banner 1 and w = 1024, c is 384 and m is 972.8 - 384 = 588.8, so the column starts
// 1024 - 384 - 588.8 = 51.2 from the picture's left, 0.05 of its width. The default gives c =
// 358.4 and m = 25.6, a start at 640.
Column ColumnOf(uint32_t banner, float w) {
    switch (banner) {
    case 1:
        return {0.85f, 0.375f * w, 0.95f * w - 0.375f * w};
    case 2:
    case 3:
        return {0.6f, 0.33333f * w - 0.05f * w, 0.05f * w};
    case 4:
        return {0.6f, 0.6f * w, 0.4f * w};
    case 5:
        return {0.37f, 0.35f * w, 0.375f * w - 0.35f * w};
    case 6:
        return {0.47f, 0.35f * w, 0.375f * w - 0.35f * w};
    case 10:
        return {0.45f, 0.75f * w, 0.59f * w - 0.75f * w};
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
        return {0.47f, 0.4f * w, 0.425f * w - 0.4f * w};
    default:
        return {0.5f, 0.35f * w, 0.375f * w - 0.35f * w};
    }
}

// The button of banners 2 and 3. It knows nothing of products: a left click only sends
// kCodeActivated to the banner, which passes it on to the page as if the banner itself had been
// clicked.
class StoreStartBannerButton : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreStartBannerButton";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, kFrStyleFillParent | kCtlTextCentre | kCtlTextMiddle, 0, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(80950)), nullptr);
        FrSetMouseFlags(frame, 1, 0);
    }
    void OnDraw(const FrDrawParams &draw) override {
        // The frame art reaches beyond the button's own rectangle, by 9 and 12 on the low sides
        // and 25 and 22 on the high sides. It is not part of the measured size, so the layout
        // around the button does not account for it.
        const FrQuadRect rect{draw.local[0] - 9, draw.local[1] - 12, draw.local[2] + 25, draw.local[3] + 22};
        const FrTexSize size{64, 64};
        const uint32_t file = FrIsMouseOver(frame) ? 341296 : 341298;
        FrAddNineGridThirds(frame, &rect, FileIdName(file).name, &size, kPictureOp, 0, kPictureLayer, nullptr);
    }
    // OnDraw chooses between two pictures by the mouse state, so a change of hover has to cause a
    // redraw; otherwise the earlier picture would stay up.
    void OnHover(uintptr_t) override { FrInvalidate(frame); }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            FrNotifyParent(frame, kCodeActivated, 0, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize text{};
        if (HFrame t = FrGetChild(frame, 0))
            FrMeasureUnbounded(&text, t);
        // One font height is added in both directions as padding, and the text counts as at least
        // 120 wide. A text of 90 by 14 with a font height of 12 gives a button of 132 by 26.
        const float font = FrGetFontHeight(frame);
        *m.desired = FrSize{std::max(text.w, 120.0f) + font, text.h + font};
    }
};

// FrCreate takes a plain procedure, so each class here has one that hands its messages to
// StoreNamedProc together with its own address.
uintptr_t BannerButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreStartBannerButton>(BannerButtonProc, msg, value, out);
}

// The banner's number comes in as the create parameter and selects the row of texts and pictures
// and the text column. Clicks on the banner or its button leave as kCodeActivated with that
// number.
class StoreStartBanner : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreStartBanner";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        // The parameter is the address of the word given to FrCreate, not the word itself. A
        // missing word, 0 or a number above kStoreBannerCount becomes the default, so m_banner can
        // index kBanners without a further check.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const uintptr_t n = word ? *word : 0;
        m_banner = n >= 1 && n <= kStoreBannerCount ? uint32_t(n) : kStoreBannerDefault;
    }

    void OnInitialize() {
        const BannerRow &row = kBanners[m_banner];
        // The picture child is made even when the row has no picture, as for banner 3; only the
        // image is left out.
        if (const HFrame picture = FrCreate(frame, 0x300, kPicture, CtlImgProc, 0, nullptr); picture && row.picture) {
            if (const HGrMaterial m = StoreMaterialFromFile(FileIdName(row.picture).name, 0)) {
                const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {kBannerWidth, kBannerHeight};
                CtlImgSetImage(picture, m, extent, origin, natural);
                // The handle was obtained here, so it is closed here once the image control has
                // been given the material. Without this, each banner made would leave a handle
                // open.
                HandleClose(HandleOf(m));
            }
        }
        // The two side pieces show the same file and are stretched by OnArranged over the space to
        // the left and right of the picture. Their order of -1 contrasts with the 1 given to the
        // texts and the button.
        for (uint32_t id : {kDecorLeft, kDecorRight}) {
            if (const HFrame decor = FrCreate(frame, 0x300, id, CtlImgProc, 0, nullptr)) {
                FrSetOrder(decor, -1);
                if (const HGrMaterial m = StoreMaterialFromFile(FileIdName(kDecorFile).name, 0)) {
                    const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {64, 64};
                    CtlImgSetImage(decor, m, extent, origin, natural);
                    HandleClose(HandleOf(m));
                }
            }
        }
        if (row.title) {
            const HFrame title = Text(frame, 0x4300, kTitle, CtlTextProc, row.title, 9);
            SetColour(title, kTextColour, kWhite);
            if (title) {
                FrSendMsg(title, kTextFlags, 16, nullptr);
                FrSetOrder(title, 1);
            }
        }
        const HFrame body = Text(frame, 0x4300, kBody, CtlTextProc, row.body, row.largeBody ? 10 : 9);
        SetColour(body, kTextColour, row.bodyColour);
        if (body) {
            FrSendMsg(body, kTextFlags, 16, nullptr);
            FrSetOrder(body, 1);
        }
        // Other banners have no button child, and OnArranged skips the button's placement when
        // FrGetChild finds none.
        if (m_banner == 2 || m_banner == 3) {
            if (const HFrame button = FrCreate(frame, 0x300, kButton, BannerButtonProc, 0, nullptr))
                FrSetOrder(button, 1);
        }
        FrSetMouseFlags(frame, 1, 0);
    }

    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        // The page receives the number but does not use it: it opens the product it looked up when
        // it made the banner.
        FrNotifyParent(frame, kCodeActivated, m_banner, nullptr);
        StorePlayClick();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // A click on the button is reported exactly like one on the banner, so the page needs to
        // handle only one child and one code.
        if (n.childId == kButton && n.code == kCodeActivated) {
            FrNotifyParent(frame, kCodeActivated, m_banner, nullptr);
            StorePlayClick();
        }
    }

    // Centres the picture on the screen's width and stacks the texts upward from the body: the
    // title's place depends on the body's height and the button's on the title's place, so the
    // three are computed in that order.
    void OnArranged(const FrArrangedMsg &) override {
        float screenW = 0, screenH = 0;
        FrGetScreenSize(&screenW, &screenH);
        const HFrame picture = FrGetChild(frame, kPicture);
        FrSize p{kBannerWidth, kBannerHeight};
        if (picture)
            FrMeasureUnbounded(&p, picture);
        FrSize self{};
        FrGetRects(frame, nullptr, &self, nullptr, nullptr);
        // The width left on each side of the picture. A screen 1920 wide and a picture 1024 wide
        // give 448; a screen 800 wide would give -112, which becomes 0, so the picture starts at
        // the left edge and the side pieces have no width.
        const float s = std::max(0.0f, (screenW - p.w) / 2);
        // The frame's y runs upward: the top band holds the picture.
        const float top = self.h;
        const float pictureY = top - p.h;
        Set(picture, s, pictureY, p.w, p.h);
        Set(FrGetChild(frame, kDecorLeft), 0, pictureY, s, p.h);
        Set(FrGetChild(frame, kDecorRight), s + p.w, pictureY, s, p.h);
        const Column col = ColumnOf(m_banner, p.w);
        const float font = FrGetFontHeight(frame);
        const float x = s + p.w - col.c - col.m;
        const float bodyH = Height(FrGetChild(frame, kBody), col.c);
        // Positions measured from the picture's top edge downward.
        const float bodyDown = col.f * p.h - bodyH;
        Set(FrGetChild(frame, kBody), x, top - bodyDown - bodyH, col.c, bodyH);
        const float titleH = Height(FrGetChild(frame, kTitle), col.c);
        // The gap between title and body is the font height less 10. With the body at 177.6, a
        // title 20 high and a font height of 12, the title starts at 155.6 and ends at 175.6, 2
        // above the body.
        const float titleDown = bodyDown - titleH - font + 10;
        Set(FrGetChild(frame, kTitle), x, top - titleDown - titleH, col.c, titleH);
        if (HFrame button = FrGetChild(frame, kButton)) {
            FrSize b{};
            FrMeasureUnbounded(&b, button);
            // The button ends one font height above the title's top. Without a title, titleH is 0
            // and the same sum still gives a usable place above the body.
            const float buttonDown = titleDown - b.h - font;
            // The column's centre is its right edge less c / 2, and the button's left side lies
            // half its own width before that, which the single division by 2 combines.
            Set(button, s + p.w - col.m - (col.c + b.w) / 2, top - buttonDown - b.h, b.w, b.h);
        }
    }
    // Asks for the full screen width rather than the picture's, because OnArranged spreads the
    // side pieces over the screen. The height is the picture's alone.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float screenW = 0, screenH = 0;
        FrGetScreenSize(&screenW, &screenH);
        FrSize p{kBannerWidth, kBannerHeight};
        if (HFrame picture = FrGetChild(frame, kPicture))
            FrMeasureUnbounded(&p, picture);
        *m.desired = FrSize{screenW, p.h};
    }

private:
    // Missing children are skipped, so OnArranged can place optional ones without tests. Negative
    // sizes become 0.
    static void Set(HFrame f, float x, float y, float w, float h) {
        if (!f)
            return;
        const FrPoint at{x, y};
        const FrSize size{std::max(w, 0.0f), std::max(h, 0.0f)};
        FrSetRect(f, &at, &size);
    }
    // The height the text takes when laid out in the column's width. It is 0 for a missing child,
    // so an absent title takes no height in the sums of OnArranged.
    static float Height(HFrame f, float width) {
        if (!f)
            return 0;
        FrSize out{};
        const FrSize available{width, 0};
        FrMeasure(&out, f, &available);
        return out.h;
    }

    uint32_t m_banner = kStoreBannerDefault;
};

uintptr_t BannerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreStartBanner>(BannerProc, msg, value, out);
}

// ---------------------------------------------------------------------------
// The sections
// ---------------------------------------------------------------------------
class StoreStartStrip : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreStartStrip";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    void OnDraw(const FrDrawParams &draw) override { DrawStrip(frame, draw); }
    // Only the height of 24 shows in the page's layout, since the page places the strip with
    // kFrPlaceFillWidth.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = FrSize{32, 24};
    }
};

uintptr_t StripProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreStartStrip>(StripProc, msg, value, out);
}

// The heading line of a section, with the title as child 1 and the link as child 0. Its kind, 0 or
// 1, doubles as the catalog tab number that a click opens.
class StoreStartSectionHeader : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreStartSectionHeader";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // Anything but 1, a missing word included, becomes kind 0, so Open cannot post a tab that
        // StoreSelectTab refuses.
        m_kind = word && *word == 1 ? 1 : 0;
    }
    void OnInitialize() {
        const HFrame title = Text(frame, 0x300, 1, CtlTextMlProc, m_kind ? 73495 : 73494, 8);
        SetColour(title, kMlTextColour, kWhite);
        if (title) {
            FrSendMsg(title, kMlTextFlags, 64, nullptr);
            FrSetMouseFlags(title, 0, ~0u);
        }
        const HFrame link = Text(frame, 0x20300, 0, CtlTextMlProc, 73492, 1);
        SetColour(link, kTextColour, kWhite);
        if (link)
            FrSendMsg(link, kMlTextFlags, 64, nullptr);
        FrSetMouseFlags(frame, 1, 0);
    }
    void OnDraw(const FrDrawParams &draw) override { DrawStrip(frame, draw); }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            Open();
    }
    // The link reports its own clicks as kCodeLink, while clicks on the header's own area arrive
    // in OnMouseDown. Both lead to Open.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == 0 && n.code == kCodeLink)
            Open();
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const float h = FrGetFontHeight(frame) / 2;
        // The link is placed first and takes its width out of the rectangle; the title then fills
        // what is left. A header 400 wide with a font height of 12 is inset to 388, and a link 60
        // wide leaves 328 for the title.
        FrRectInset(kFrPlaceLeft | kFrPlaceRight, &rect, h);
        if (HFrame link = FrGetChild(frame, 0))
            FrRectPlace(link, kFrPlaceRight | kFrPlaceCentre | kFrPlaceConsumeWidth, &rect, nullptr);
        if (HFrame title = FrGetChild(frame, 1))
            FrRectPlace(title, kFrPlaceLeft | kFrPlaceCentre | kFrPlaceFillWidth, &rect, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize title{}, link{};
        if (HFrame t = FrGetChild(frame, 1))
            FrMeasureUnbounded(&title, t);
        if (HFrame l = FrGetChild(frame, 0))
            FrMeasureUnbounded(&link, l);
        const float font = FrGetFontHeight(frame);
        *m.desired = FrSize{title.w + link.w + 2 * font, std::max(title.h, link.h) + font / 2};
    }

private:
    void Open() {
        StorePost<STORE_MSG_SHOW_TAB>(m_kind);
        StorePlayClick();
    }
    uint32_t m_kind = 0;
};

uintptr_t SectionHeaderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreStartSectionHeader>(SectionHeaderProc, msg, value, out);
}

// The section's tiles, left to right: each at the sum of the measured
// widths before it; the row as wide as their sum and as high as the
// highest.
class StoreStartTileRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreStartTileRow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnArranged(const FrArrangedMsg &a) override {
        float x = 0;
        ForEach([&](HFrame tile, FrSize s) {
            // With y running upward, this aligns the tiles at their top edges: in a row 200 high,
            // a tile 180 high gets y = 20.
            const FrPoint at{x, a.clientHeight - s.h};
            FrSetRect(tile, &at, &s);
            x += s.w;
        });
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize total{};
        ForEach([&](HFrame, FrSize s) {
            total.w += s.w;
            total.h = std::max(total.h, s.h);
        });
        *m.desired = total;
    }

private:
    template <class F>
    void ForEach(F f) {
        // Both layout passes measure through this loop, so the widths that place the tiles are the
        // ones summed for the row. The next sibling is looked up from c after f returns, so f must
        // not destroy the tile.
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c)) {
            FrSize s{};
            FrMeasureUnbounded(&s, c);
            f(c, s);
        }
    }
};

uintptr_t TileRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreStartTileRow>(TileRowProc, msg, value, out);
}

// A header above a row of product tiles. The kind goes on to the header and also picks the product
// list. The tiles are created once, in OnInitialize, so later changes to the cart's options do not
// change them here.
class StoreStartSection : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreStartSection";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        m_kind = word && *word == 1 ? 1 : 0;
    }
    void OnInitialize() {
        FrCreate(frame, 0x300, 0, SectionHeaderProc, m_kind, nullptr);
        const HFrame row = FrCreate(frame, 0x300, 1, TileRowProc, 0, nullptr);
        if (!row)
            return;
        StoreCart *cart = nullptr;
        // The store window answers with the address of its own cart. If nothing answers, cart
        // stays null, which StoreStartSectionProducts accepts as a cart without options.
        FrSendUiMsg(STORE_MSG_GET_CART, 0, &cart);
        // Sized for the longer of the two lists, which is the most StoreStartSectionProducts can
        // write.
        uint32_t products[kStoreSectionLarge];
        const uint32_t n = StoreStartSectionProducts(m_kind, cart, products);
        const uint32_t style = m_kind == 0 ? 0x6300 : 0x2300;
        for (uint32_t i = 0; i < n; ++i)
            FrCreate(row, style, products[i], StoreProductTileProc, products[i], nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // The header takes its height from the top of the rectangle before the row is placed, so
        // the row lands below it; without a header the row starts at the top.
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        if (HFrame header = FrGetChild(frame, 0))
            FrRectPlace(header, kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight, &rect, nullptr);
        if (HFrame row = FrGetChild(frame, 1))
            FrRectPlace(row, kFrPlaceTop | kFrPlaceLeft | kFrPlaceConsumeHeight, &rect, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize header{}, row{};
        if (HFrame h = FrGetChild(frame, 0))
            FrMeasureUnbounded(&header, h);
        if (HFrame r = FrGetChild(frame, 1))
            FrMeasureUnbounded(&row, r);
        *m.desired = FrSize{std::max(header.w, row.w), header.h + row.h};
    }

private:
    uint32_t m_kind = 0;
};

uintptr_t SectionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreStartSection>(SectionProc, msg, value, out);
}

// The sections one below the other, as wide as the widest.
class StoreStartSections : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreStartSections";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, 0x300, 0, SectionProc, 0, nullptr);
        FrCreate(frame, 0x300, 1, SectionProc, 1, nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        for (int32_t id : {0, 1}) {
            if (HFrame s = FrGetChild(frame, id))
                FrRectPlace(s, kFrPlaceTop | kFrPlaceLeft | kFrPlaceConsumeHeight, &rect, nullptr);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize total{};
        for (int32_t id : {0, 1}) {
            FrSize s{};
            if (HFrame f = FrGetChild(frame, id))
                FrMeasureUnbounded(&s, f);
            total.w = std::max(total.w, s.w);
            total.h += s.h;
        }
        *m.desired = total;
    }
};

uintptr_t SectionsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreStartSections>(SectionsProc, msg, value, out);
}

// Top to bottom the page shows heading, strip, banner and the view of sections. It picks the
// banner and its product from the cart's options once, when it is initialised, and turns the
// banner's notification into the messages that open the product.
class StoreStartPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreStartPage";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        const HFrame heading = Text(frame, 0x300, kHeading, CtlTextMlProc, 73491, 9);
        if (heading) {
            FrSendMsg(heading, kMlTextFlags, 64, nullptr);
            SetColour(heading, kMlTextColour, kWhite);
        }
        FrCreate(frame, 0x300, kStrip, StripProc, 0, nullptr);
        StoreCart *cart = nullptr;
        FrSendUiMsg(STORE_MSG_GET_CART, 0, &cart);
        const uint32_t v = uint32_t(GcGetAccountContentBitsAlt(0) & 0xffff);
        // Number and product come from two separate rule tables. Some options, 4 and 0x4000 among
        // them, have a banner but no product rule.
        m_banner = StoreStartBannerNumber(cart, v);
        m_bannerProduct = StoreStartBannerProduct(cart, v);
        FrCreate(frame, 0x300, kBanner, BannerProc, m_banner, nullptr);
        // The description is a local whose address goes into FrCreate, so it is good only while
        // the view is being created.
        const CtlViewChildDesc content{0x300, SectionsProc, 0};
        FrCreate(frame, 0x20300, kView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kBanner && n.code == kCodeActivated)
            ShowProduct(m_bannerProduct);
    }

    // The order of the calls is the layout, since each placement takes its height off the
    // rectangle and the view gets the rest. A page 620 high with a font height of 12 is inset to
    // 608; a heading of 20, the strip's 24, a banner of 256 and the gap of 3 leave 305 for the
    // view.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const float h = FrGetFontHeight(frame) / 2;
        FrRectInset(kFrPlaceLeft | kFrPlaceRight | kFrPlaceTop | kFrPlaceBottom, &rect, h);
        // A missing child leaves the rectangle as it was, so the parts after it move up into its
        // space.
        const auto place = [&](uint32_t id, uint32_t flags) {
            if (HFrame c = FrGetChild(frame, int32_t(id)))
                FrRectPlace(c, flags, &rect, nullptr);
        };
        place(kHeading, kFrPlaceTop | kFrPlaceLeft | kFrPlaceConsumeHeight);            // 276
        place(kStrip, kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight);         // 304
        place(kBanner, kFrPlaceTop | kFrPlaceCentre | kFrPlaceConsumeHeight);           // 274
        FrRectInset(kFrPlaceTop, &rect, 3);
        place(kView, kFrPlaceFillWidth | kFrPlaceFillHeight);                           // 96
    }

private:
    uint32_t m_banner = kStoreBannerDefault;
    uint32_t m_bannerProduct = kStoreNoProduct;
};

}  // namespace store_start

// The first option the cart holds picks the banner and its product.
namespace store_start {
// Both rule tables use this type. In kProductRules the last field holds a product number instead
// of a banner number.
struct BannerRule {
    uint32_t option;
    bool unlessV;  // only while V lacks 0x20000
    uint32_t banner;
};
// The order is the priority, so moving a row changes what a cart with several options shows.
// Option 256 stands before 128 with unlessV and after it without: a cart with both gets banner 10
// while v lacks 0x20000, and banner 9 when v has it.
constexpr BannerRule kBannerRules[] = {
    {4, false, 1},        {8, false, 4},       {32, false, 7},        {64, false, 8},
    {0x40000, false, 20}, {256, true, 10},     {128, false, 9},       {0x80000, false, 21},
    {256, false, 10},     {512, false, 11},    {1024, false, 12},     {0x4000, false, 16},
    {0x8000, false, 17},  {0x10000, false, 18}, {0x20000, false, 19},
};
constexpr BannerRule kProductRules[] = {
    {32, false, 73},  {8, false, 61},   {64, false, 76},  {0x40000, false, 95}, {256, true, 17},
    {128, false, 79}, {0x80000, false, 98}, {512, false, 83}, {1024, false, 87}, {0x20000, false, 92},
};
constexpr uint32_t kVOwnsCampaign = 0x20000;

// Returns the value of the first rule whose option the cart has, or none for a null cart or when
// no rule applies. The table's length is deduced, so rows can be added without changing a count.
template <size_t N>
uint32_t FirstMatch(const BannerRule (&rules)[N], const StoreCart *cart, uint32_t v, uint32_t none) {
    if (!cart)
        return none;
    for (const BannerRule &r : rules) {
        if (r.unlessV && (v & kVOwnsCampaign))
            continue;
        if (StoreCartHasOption(cart, r.option))
            return r.banner;
    }
    return none;
}
}  // namespace store_start

using namespace store_start;

uint32_t StoreStartBannerNumber(const StoreCart *cart, uint32_t v) {
    return FirstMatch(kBannerRules, cart, v, kStoreBannerDefault);
}

uint32_t StoreStartBannerProduct(const StoreCart *cart, uint32_t v) {
    return FirstMatch(kProductRules, cart, v, kStoreNoProduct);
}

// Writes the products to show into out, in list order, and returns how many. It writes at most
// kStoreSectionLarge entries, and those from the returned count on are left unset.
uint32_t StoreStartSectionProducts(uint32_t kind, const StoreCart *cart, uint32_t out[kStoreSectionLarge]) {
    static constexpr uint32_t kLarge[kStoreSectionLarge] = {67, 63, 64, 0,  1,  2,  3,  4,  5,  31, 32, 33, 34, 35,
                                                            36, 65, 7,  8,  9,  10, 11, 12, 66, 14, 16, 17, 18};
    static constexpr uint32_t kSmall[6][6] = {
        {87, 49, 50, 51, 52, 53}, {70, 79, 98, 100, 100, 100}, {19, 61, 87, 89, 58, 49},
        {59, 58, 87, 89, 61, 19}, {19, 87, 88, 89, 61, 58},    {61, 58, 49, 87, 89, 19},
    };
    static constexpr uint32_t kSmallOptions[5] = {2048, 4096, 8192, 0x4000, 0x10000};
    ASSERTMSG(kind <= 1, "StoreStart");
    const uint32_t *list = kLarge;
    uint32_t count = kStoreSectionLarge;
    if (kind != 0) {
        // 5 stands both for nothing found yet and for the row used when no option matches. The
        // first option held wins: a cart with 4096 and 8192 but not 2048 stops at pick 1, the row
        // that begins with 70.
        uint32_t pick = 5;
        for (uint32_t i = 0; i < 5 && pick == 5; ++i) {
            if (cart && StoreCartHasOption(cart, kSmallOptions[i]))
                pick = i;
        }
        list = kSmall[pick];
        count = 6;
    }
    const uint32_t v = StoreCurrentRegion();
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // An entry outside the catalog is passed over before its item is looked up, so a list may
        // hold numbers that name no product.
        const uint32_t d = list[i];
        if (d >= kStoreCatalogCount)
            continue;
        const uint32_t region = ConstGetStoreItem(d)->variant;
        // A product stays if its region is the current one or 0, which fits every region, and if
        // StoreCartInRegion agrees as well. The rest are dropped without leaving a gap in out.
        if ((region == v || region == 0) && StoreCartInRegion(d))
            out[n++] = d;
    }
    return n;
}

uintptr_t StoreStartProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<StoreStartPage>(StoreStartProc, msg, value, out);
}
