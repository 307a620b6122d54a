// The promotion page the store shows once after the price list when its
// opening asks for it: a picture, a column of texts whose wording follows
// the cart's currency, four bullets, and one text that goes back to the
// start page.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlInstance.h"

// A static text's colour (the text control's message 74).
enum StorePromoTextMsg : uint32_t { kStorePromoTextColour = 74 };
// The payload is a pointer to the colour, not the colour itself, so the sender passes the address
// of kPromoWhite.
VD_UI_PAYLOAD(kStorePromoTextColour, const uint32_t *)

namespace {

constexpr uint32_t kPromoPictureFile = 327193, kPromoBulletFile = 327191;
constexpr float kPromoPictureSide = 256.0f, kPromoBulletSide = 32.0f;
constexpr uint32_t kPromoWhite = 0xFFFFFFFF;
constexpr uint32_t kPromoTextOption = 16;
constexpr uint32_t kPromoHoverOnly = 16;  // the mouse flags of the clickable text: hover, no clicks
// The same child as kPromoFirstText, the table's first row. OnMouseDown tests its rectangle and
// Layout gives it a fixed place.
constexpr uint32_t kPromoClickable = 5;
constexpr uint32_t kPromoBullets = 4;

// The texts, children 5..16: style (0x300 added), font, text by currency.
struct PromoLine {
    uint32_t style;
    uint32_t font;
    // Indexed by the cart's currency. The third row, child 7, reads 75240 for currencies 0 and 1,
    // 75241 for 2 and 75242 for 3.
    uint32_t text[kStoreCurrencyCount];
};
// A row's position fixes its child id, 5 plus the row number. Layout and OnInitialize name
// children such as 12, 14 and 16 by number, so moving a row means changing those numbers too.
constexpr PromoLine kPromoTexts[] = {
    {0x24000, 8, {63737, 63737, 63737, 63737}}, {0x4000, 9, {75236, 75236, 75236, 75236}},
    {0x4000, 7, {75240, 75240, 75241, 75242}},  {0, 0, {63494, 63494, 63494, 63494}},
    {0, 0, {63611, 63611, 63611, 63611}},       {0, 0, {63728, 63728, 63728, 63728}},
    {0, 0, {63729, 63729, 63729, 63729}},       {0, 7, {63438, 63438, 63438, 63438}},
    {0, 0, {63731, 63731, 63732, 63733}},       {0, 7, {63730, 63730, 63730, 63730}},
    {0, 0, {63736, 63736, 63736, 63736}},       {0, 7, {63735, 63735, 63735, 63735}},
};
constexpr uint32_t kPromoFirstText = 5;
static_assert(sizeof kPromoTexts / sizeof kPromoTexts[0] == 12, "children 5..16");

// The page's art, drawn on layer 0.
constexpr uint32_t kPromoBandFile = 341300, kPromoStripFile = 296979, kPromoGroundFile = 327189;
constexpr float kPromoBandShare = 0.25f;        // of the width
// At a width of 1024 this is 24 units, the number of texture rows OnDraw takes for the strip; the
// band above it is 256.
constexpr float kPromoStripShare = 0.0234375f;  // of the width
constexpr uint32_t kPromoArtOp = 5, kPromoArtStage = 18, kPromoArtLayer = 0;

// The underline of a link-like text: a mirrored stroke over its rectangle.
constexpr uint32_t kPromoUnderlineFile = 200548;
constexpr uint32_t kPromoUnderlineLayer = 6;  // the caret layer above shows only when focused

constexpr float kPromoLayoutWidth = 1024.0f;
constexpr float kPromoScreenMargin = 40.0f;

// The caller owns the material returned and has to close it.
HGrMaterial PromoPicture(uint32_t file) {
    return StoreMaterialFromFile(FileIdName(file).name, 0);
}

// The image description lives on this stack frame and is passed by address as the creation
// parameter, so it is valid just for the length of the FrCreate call.
void PromoMakeImage(HFrame parent, uint32_t id, uint32_t file, float side) {
    const HGrMaterial material = PromoPicture(file);
    const CtlImgImage image{material, {1, 1}, {0, 0}, {side, side}};
    FrCreate(parent, 0x300, id, CtlImgProc, reinterpret_cast<uintptr_t>(&image), nullptr);
    HandleCloseSafe(HandleOf(material));
}

// Callers subtract bullets and margins from the width, which can go below zero on a narrow page,
// hence the clamp. The huge height leaves the text free to wrap, so the result's height is what
// that width needs.
FrSize PromoMeasured(HFrame child, float width) {
    FrSize size{};
    const FrSize available{std::max(width, 0.0f), 100000.0f};
    FrMeasure(&size, child, &available);
    return size;
}

class StorePromoPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "StorePromoPage";

    void OnInitialize() {
        FrPushProc(frame, StorePanelProc, 0);
        PromoMakeImage(frame, 0, kPromoPictureFile, kPromoPictureSide);
        for (uint32_t i = 1; i <= kPromoBullets; ++i)
            PromoMakeImage(frame, i, kPromoBulletFile, kPromoBulletSide);
        // The wording is chosen once, by the currency the cart has now.
        const StoreCart *cart = StoreAskCart();
        // No cart, or a currency beyond the table, falls back to column 0; this keeps the index
        // into PromoLine::text in range.
        const uint32_t currency = cart && cart->currency < kStoreCurrencyCount ? cart->currency : 0;
        for (uint32_t i = 0; i < 12; ++i) {
            const PromoLine &t = kPromoTexts[i];
            const HFrame text = FrCreate(frame, t.style | 0x300, kPromoFirstText + i, CtlTextProc,
                                         uintptr_t(TextEncodeId(t.text[currency])), nullptr);
            FrSendMsg(text, kStorePromoTextColour, UiWord<kStorePromoTextColour>(&kPromoWhite), nullptr);
            CtlMsg75Set(text, kPromoTextOption);
            FrSetFont(text, t.font);
        }
        const HFrame back = Child(kPromoClickable);
        FrPushProc(back, StoreHoverProc, 0);
        FrSetMouseFlags(back, kPromoHoverOnly, 0xFFFFFFFFu);
        // Children 14 and 16 come from the tenth and twelfth rows of kPromoTexts.
        FrPushProc(Child(14), StorePromoUnderlineProc, 0);
        FrPushProc(Child(16), StorePromoUnderlineProc, 0);
    }

    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        FrPoint at{};
        FrSize size{};
        // The clickable text takes no clicks itself, so the page compares the press with that
        // child's rectangle. The left and bottom edges count as inside, the right and top ones do
        // not.
        FrGetRects(Child(kPromoClickable), &at, &size, nullptr, nullptr);
        if (m.x >= at.x && m.x < at.x + size.w && m.y >= at.y && m.y < at.y + size.h)
            FrNotifyParent(frame, kStorePromoBack, 0, nullptr);
        StorePlayClick();
    }

    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kPromoArtLayer)))
            return;
        // Here y grows upwards. For a page 1029 wide, w is 1024, the band runs from 10 to 266 and
        // the strip from 266 to 290; the ground fills the rest up to 5 below the top.
        const float left = 5, right = p.width, bottom = 10, top = p.height - 5;
        const float w = right - left;
        const float band = bottom + kPromoBandShare * w, strip = band + kPromoStripShare * w;
        const FrPixelPos from{0, 0};
        const FrTexSize bandTexture{1024, 256};
        const FrQuadRect bandRect{left, bottom, right, band};
        FrAddTexture(frame, &bandRect, FileIdName(kPromoBandFile).name, &bandTexture, &from, &bandTexture, kPromoArtOp,
                     kPromoArtStage, kPromoArtLayer, nullptr);
        const FrTexSize stripTexture{32, 32}, stripSource{32, 24};
        const FrQuadRect stripRect{left, band, right, strip};
        FrAddTexture(frame, &stripRect, FileIdName(kPromoStripFile).name, &stripTexture, &from, &stripSource, kPromoArtOp,
                     kPromoArtStage, kPromoArtLayer, nullptr);
        const FrTexSize groundTexture{256, 256};
        // On a page too low to reach above the strip the ground is left out, since its rectangle
        // would be upside down.
        if (top > strip) {
            const FrQuadRect groundRect{left, strip, right, top};
            FrAddTexture(frame, &groundRect, FileIdName(kPromoGroundFile).name, &groundTexture, &from, &groundTexture,
                         kPromoArtOp, kPromoArtStage, kPromoArtLayer, nullptr);
        }
    }

    void OnArranged(const FrArrangedMsg &a) override { Layout(a.right - a.left, a.top - a.bottom, true); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float sw = 0, sh = 0;
        FrGetScreenSize(&sw, &sh);
        // A screen 1280 wide gives min(1240, 1024) = 1024; one 800 wide gives 760. Layout can be
        // asked with height 0 below because its result does not depend on the height.
        const float w = std::min(sw - kPromoScreenMargin, kPromoLayoutWidth);
        *m.desired = {w, Layout(w, 0, false) + (kPromoBandShare + kPromoStripShare) * w};
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    // Places the children (or only measures them); the column's height.
    float Layout(float w, float h, bool place) {
        // The scale for the offsets that follow: 1 at a width of 1024, about 0.74 at 760.
        const float s = w / kPromoLayoutWidth;
        // Measuring runs the same arithmetic as placing and merely skips FrSetRect, which keeps
        // the measured and the placed height equal.
        auto put = [&](HFrame child, float x, float y, FrSize size) {
            if (place) {
                const FrPoint at{x, y};
                FrSetRect(child, &at, &size);
            }
        };
        // 1. The three texts placed by the page's scale.
        const FrSize six = PromoMeasured(Child(6), 364 * s);
        // FrSetRect takes the lower edge, so the distance from the top and the text's own height
        // both come off h. With scale 1, h = 800 and a text 60 high, y is 800 - 150 - 60 = 590.
        put(Child(6), 28 * s, h - 150 * s - six.h, six);
        const FrSize seven = PromoMeasured(Child(7), 319 * s);
        put(Child(7), 675 * s, h - 40 * s - seven.h, seven);
        put(Child(kPromoClickable), 720 * s, h - 179 * s - 34 * s, {220 * s, 34 * s});
        // 2. The column above the picture and its strip, inset by a font
        // height above and below and half of one at the sides, the picture
        // square on its right.
        const float font = FrGetFontHeight(frame);
        const float floor = (kPromoBandShare + kPromoStripShare) * w + font;
        const float inner = std::max(w - font, 0.0f);
        // Adds up the same rows, with the same widths, as the placing code further down; a change
        // to one has to be made in the other.
        auto stackHeight = [&](float width) {
            float sum = 0;
            for (uint32_t id : {12u, 15u, 16u})
                sum += PromoMeasured(Child(id), width).h;
            // Bullet i belongs to text i + 7, children 8 to 11. A row is as high as the taller of
            // the two.
            for (uint32_t i = 1; i <= kPromoBullets; ++i)
                sum += std::max(kPromoBulletSide, PromoMeasured(Child(i + 7), width - kPromoBulletSide - font / 2).h);
            sum += std::max(PromoMeasured(Child(13), width / 2).h, PromoMeasured(Child(14), width / 2).h);
            return sum;
        };
        // The column is first measured beside a full-size picture, then the picture shrinks to
        // that height. With inner = 1008, a font height of 16 and a column of 200, side is 200 and
        // textWidth 1008 - 200 - 8 = 800. The column is measured again below because wider text
        // may wrap into fewer lines.
        const float side = std::min(stackHeight(inner - kPromoPictureSide), kPromoPictureSide);
        const float textWidth = inner - side - font / 2;
        const float column = stackHeight(textWidth);
        if (!place)
            return column + 2 * font;
        const float x0 = font / 2;
        // On a low page the column is pushed up rather than into the strip: with h = 500, a font
        // height of 16, floor 296 and a column of 200, the top is max(484, 496) = 496.
        float y = std::max(h - font, floor + column);  // the column's top
        put(Child(0), x0 + textWidth + font / 2, y - side, {side, side});
        for (uint32_t id : {12u, 15u, 16u}) {
            const FrSize size = PromoMeasured(Child(id), textWidth);
            // y is the lower edge of the last row placed, so it moves down before each put.
            y -= size.h;
            put(Child(id), x0, y, {textWidth, size.h});
        }
        for (uint32_t i = 1; i <= kPromoBullets; ++i) {
            const float textW = textWidth - kPromoBulletSide - font / 2;
            const FrSize text = PromoMeasured(Child(i + 7), textW);
            const float line = std::max(kPromoBulletSide, text.h);
            y -= line;
            // Bullet and text are centred in their row: beside a text 48 high, the bullet of 32
            // sits 8 above the row's lower edge.
            put(Child(i), x0, y + (line - kPromoBulletSide) / 2, {kPromoBulletSide, kPromoBulletSide});
            put(Child(i + 7), x0 + kPromoBulletSide + font / 2, y + (line - text.h) / 2, {textW, text.h});
        }
        // The last row holds two texts side by side, half the column each.
        const FrSize a = PromoMeasured(Child(13), textWidth / 2), b = PromoMeasured(Child(14), textWidth / 2);
        const float line = std::max(a.h, b.h);
        y -= line;
        put(Child(13), x0, y + (line - a.h) / 2, {textWidth / 2, a.h});
        put(Child(14), x0 + textWidth / 2, y + (line - b.h) / 2, {textWidth / 2, b.h});
        return column + 2 * font;
    }
};

}  // namespace

// Pushed onto a text frame. It adds the stroke on draw messages and passes every message on, draws
// included, so the text still draws itself.
uintptr_t StorePromoUnderlineProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw) {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        if (p->layers & (1u << kPromoUnderlineLayer)) {
            if (const HGrMaterial material = PromoPicture(kPromoUnderlineFile)) {
                // The stroke reaches past the text's rectangle below and above, by 4 units each at
                // a font height of 16.
                const float widen = FrGetFontHeight(msg->frame) / 4;
                const FrQuadRect rect{0, -widen, p->width, p->height + widen};
                // Rows 3..61 of the 64, mirrored left to right.
                const FrTexCoord size{-1.0f, 58.0f / 64.0f}, origin{1.0f, 3.0f / 64.0f};
                FrAddImage(msg->frame, &rect, material, &size, &origin, kPromoUnderlineLayer, nullptr);
                HandleClose(HandleOf(material));
            }
        }
    }
    return FrDefProc(msg, value, out);
}

uintptr_t StorePromoProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StorePromoProc, StorePromoPage::kProcName);
    return UiCtlInstance<StorePromoPage>::Proc(msg, value, out);
}
