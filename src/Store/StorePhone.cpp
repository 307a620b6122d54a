// The pay-by-phone page: sells the cart's current product through a
// provider that charges a phone. The player picks one of two payment
// options (the first only where the price list gives it a price), the
// store server answers that option's payment details, and a form shows the
// product, its price, the provider's instructions and links to the
// provider's terms, privacy and support pages; the player types the text
// the provider gave and pays with it. The store window takes the payment's
// answer like an order's.
//
// The answers are server data: one whose second word is out of its range
// is taken as a failed query, and the provider's pages are only ever the
// fixed addresses below the configured site.
#include <algorithm>
#include <cstring>
#include <string>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Net/gc/GcApi.h"
#include "Store/StoreWindowInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace store_phone {

// These two numbers arrive as notification codes. Buttons and the edit field send 6, the tiles and
// the text links send 7. A form also sends 6 to hand the page the typed text, and the page sends 6
// to its parent to report a failed query.
constexpr uint32_t kCodeClicked = 6, kCodeChosen = 7;
// One past the two valid options 0 and 1, so m_option can hold it as "nothing chosen" and no tile
// compares equal to it.
constexpr uint32_t kNoOption = 2;
constexpr uint32_t kLastCode = 77;  // the store server's product codes
// The largest second word an answer may carry; TakeAnswer treats 4 and above as a failed query.
constexpr uint32_t kLastAnswerWord = 3;
constexpr uint32_t kUnreadable = ~0u;  // no server code: the dialog's general text
constexpr uint32_t kTextFont = 7;
constexpr uint32_t kParamText = kTextParamFirstLiteral;
// Springs start with the slower construction time; SetUp replaces it with the quarter second on
// each set-up.
constexpr float kSetUpTime = 0.25f, kConstructTime = 1.0f;

// The part of the texture is given as two corners, but the control wants an origin and an extent,
// hence the subtraction. The material handle opened here is closed again once the control has been
// given it, so callers have nothing to release.
void SetImage(HFrame image, uint32_t file, float u0, float v0, float u1, float v1, float w, float h) {
    const HGrMaterial m = StoreMaterialFromFile(FileIdName(file).name, 0);
    const float extent[2] = {u1 - u0, v1 - v0}, origin[2] = {u0, v0}, natural[2] = {w, h};
    CtlImgSetImage(image, m, extent, origin, natural);
    HandleCloseSafe(HandleOf(m));
}
// u and v are the share of the texture that the picture fills, measured from the origin; the
// defaults show the whole of it. Returns null when the frame could not be made.
HFrame MakeImage(HFrame parent, uint32_t id, uint32_t file, float w, float h, float u = 1, float v = 1) {
    const HFrame image = FrCreate(parent, 0x300, id, CtlImgProc, 0, nullptr);
    if (image)
        SetImage(image, file, 0, 0, u, v, w, h);
    return image;
}
HFrame MakeMarkup(HFrame parent, uint32_t id, uint32_t text) {
    return FrCreate(parent, 0x300, id, CtlTextMlProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
}
// Measures a frame wrapped to a width with no limit on its height. A null frame measures 0 by 0,
// so a missing child takes no room in the layouts that add these sizes up.
FrSize MeasureIn(HFrame frame, float width) {
    FrSize s{};
    const FrSize available{width, kCtlLayoutUnbounded};
    if (frame)
        FrMeasure(&s, frame, &available);
    return s;
}
// The rectangle is both input and output: with kEatW or kEatH the child's share is cut off it, so
// the next Place lands beside or below. A missing child leaves the rectangle as it was.
void Place(HFrame parent, uint32_t id, uint32_t flags, FrRectF *rect) {
    if (HFrame c = FrGetChild(parent, int32_t(id)))
        FrRectPlace(c, flags, rect, nullptr);
}
// The panel's notice while a query is under way.
void MakeBusy(HFrame parent, uint32_t id) {
    // A second query can start while the first is unanswered; the notice already up then serves
    // for both, and TakeAnswer removes it with the last answer.
    if (FrGetChild(parent, int32_t(id)))
        return;
    if (HFrame busy = FrCreate(parent, 48, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(41250)), nullptr))
        FrPushProc(busy, UiCtlDlgProc, 0);
}

// The frame system's placement flags, by name.
constexpr uint32_t kTop = kFrPlaceTop, kBottom = kFrPlaceBottom, kLeft = kFrPlaceLeft, kRight = kFrPlaceRight;
constexpr uint32_t kCentre = kFrPlaceCentre, kFillW = kFrPlaceFillWidth;
constexpr uint32_t kEatW = kFrPlaceConsumeWidth, kEatH = kFrPlaceConsumeHeight;

// ---------------------------------------------------------------------------
// The option tile
// ---------------------------------------------------------------------------
enum OptionChild : uint32_t { kOptionImage = 0, kOptionText = 1, kOptionPrice = 2 };
constexpr float kTileSide = 128.0f, kTileInset = 20.0f;

// One payment option as a clickable tile: picture, price and text. The tile keeps no chosen state
// of its own; it reports the click to the page, which decides what to do, and the page sends it
// the price to show through kStorePhoneAmount.
class StorePhoneOption : public CUiCtl {
public:
    static constexpr const char *kProcName = "StorePhoneOption";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The page passes the option number as the creation value; it picks the picture here and the
    // text, and anything but 0 counts as 1.
    void OnCreate(uintptr_t value) override { m_kind = *UiArg<kFrMsgAttached>(value) ? 1 : 0; }
    void OnInitialize() {
        FrSetMouseFlags(frame, 1, 0);
        MakeImage(frame, kOptionImage, m_kind ? 329733 : 329731, kTileSide, kTileSide);
        FrCreate(frame, 0x300, kOptionText, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(m_kind ? 71950 : 71949)), nullptr);
        FrCreate(frame, 0x300, kOptionPrice, StoreAmountTextProc, 0, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kStorePhoneAmount)
            return false;
        // The record is handed on by pointer, not copied here. It lives on the stack of the page's
        // SetUp, so it can be read only while the message is being sent.
        FrSendMsg(FrGetChild(frame, kOptionPrice), kStoreAmountSet,
                  UiWord<kStoreAmountSet>(UiArg<kStorePhoneAmount>(value)), nullptr);
        return true;
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        // Only mouse button 0 chooses; other buttons are ignored without a sound or a redraw.
        if (m.button != 0)
            return;
        FrNotifyParent(frame, kCodeChosen, 0, nullptr);
        FrInvalidate(frame);
        StorePlayClick();
    }
    // The picture at the top, below it the price and the text.
    void OnArranged(const FrArrangedMsg &a) override {
        // Heights grow upwards in these rectangles, so the layout starts at clientHeight and each
        // placed child lowers the rectangle's top. With the tile at its measured 168 wide, the
        // insets leave 168 - 2 * 20 = 128, just the picture's width.
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        FrRectInset(kTop | kLeft | kRight, &rect, kTileInset);
        const float gap = FrGetFontHeight(frame) / 2;
        Place(frame, kOptionImage, kEatH | kFillW | kTop, &rect);
        FrRectInset(kTop, &rect, gap);
        Place(frame, kOptionPrice, kEatH | kTop | kCentre, &rect);
        FrRectInset(kTop, &rect, gap);
        Place(frame, kOptionText, kEatH | kTop | kCentre, &rect);
    }
    // Must agree with the stacking in OnArranged. With a font height of 16 that uses 20 + 128 + 8
    // + price + 8 + text, while the height asked for is 20 + 128 + 24 + price + text, which leaves
    // 8 free at the bottom. The texts are measured one font height narrower than the picture.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float font = FrGetFontHeight(frame), inner = kTileSide - font;
        const float h = MeasureIn(FrGetChild(frame, kOptionPrice), inner).h +
                        MeasureIn(FrGetChild(frame, kOptionText), inner).h;
        // The inset on both sides around the picture's full width.
        *m.desired = {kTileSide + 2 * kTileInset, kTileInset + kTileSide + 1.5f * font + h};
    }

private:
    uint32_t m_kind = 0;
};

// ---------------------------------------------------------------------------
// The help panel
// ---------------------------------------------------------------------------
constexpr uint32_t kHelpCells = 6, kHelpFirstText = 7, kHelpButton = 14;
// Child ids follow from the cell number: pictures are 0 to 5, their texts 7 to 12, and the button
// is 14. The first text differs from the rest in taking the provider's instructions as a
// parameter.
constexpr uint32_t kHelpTexts[kHelpCells] = {63377, 63426, 63427, 63433, 63434, 63435};
constexpr float kHelpColumn = 150.0f, kHelpCellW = 83.0f, kHelpCellH = 60.0f;

// A panel of six illustrated steps that the form lays over itself. It keeps its own copy of the
// instructions, so an answer that later changes the form's string does not touch an open panel.
// Its button fades it out, and the form makes a new panel the next time.
class StorePhoneHelp : public CUiCtl {
public:
    static constexpr const char *kProcName = "StorePhoneHelp";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        // The creation value is a pointer to the form's string. It is copied now because
        // OnInitialize needs the text later; a null pointer leaves the instructions empty.
        if (const auto *text = reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value)))
            m_instructions = text;
    }
    void OnInitialize() {
        // The six pictures sit side by side in one texture, each 83 of 512 wide and 60 of 64 high.
        // Cell 2, for example, runs from 166 / 512 to 249 / 512 across, and 60 / 64 gives the
        // 0.9375.
        for (uint32_t i = 0; i < kHelpCells; ++i) {
            if (HFrame image = FrCreate(frame, 0x300, i, CtlImgProc, 0, nullptr))
                SetImage(image, 327195, float(i) * kHelpCellW / 512, 0, float(i + 1) * kHelpCellW / 512, 0.9375f,
                         kHelpCellW, kHelpCellH);
        }
        FrCreate(frame, 0x300, kHelpFirstText, CtlTextMlProc,
                 reinterpret_cast<uintptr_t>(
                     TextEncodeIdParams(kHelpTexts[0], {{kParamText, m_instructions.c_str()}})),
                 nullptr);
        for (uint32_t i = 1; i < kHelpCells; ++i)
            MakeMarkup(frame, kHelpFirstText + i, kHelpTexts[i]);
        FrCreate(frame, 0x26300, kHelpButton, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(40)), nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Clicks from other children are ignored; only the button closes the panel.
        if (n.childId != kHelpButton || n.code != kCodeClicked)
            return;
        StorePlayClick();
        FrFadeAlpha(frame, kStoreFadeDestroy, 1.0f, 0.0f, kStoreFadeSeconds);
    }
    // Two rows of three columns, each text under its picture; the button at
    // the bottom right.
    void OnArranged(const FrArrangedMsg &a) override {
        // Positions are the lower left corners, with heights growing upwards, so the second row is
        // reached by subtracting. With a font height of 16 and a row height of 120, the first
        // row's top is 16 below the panel's top and the second's is 152 below it.
        const float font = FrGetFontHeight(frame), rowH = RowHeight();
        const float left = font;
        for (uint32_t i = 0; i < kHelpCells; ++i) {
            const float x = left + float(i % 3) * kHelpColumn;
            const float top = a.clientHeight - font - float(i / 3) * (rowH + font);
            // Centres the picture in its column: (150 - 83) / 2 = 33.5 on each side.
            const FrPoint imageAt{x + (kHelpColumn - kHelpCellW) / 2, top - kHelpCellH};
            const FrSize imageSize{kHelpCellW, kHelpCellH};
            FrSetRect(FrGetChild(frame, int32_t(i)), &imageAt, &imageSize);
            const HFrame text = FrGetChild(frame, int32_t(kHelpFirstText + i));
            const FrSize t = MeasureIn(text, kHelpColumn - font);
            // The text's own height is subtracted as well, so that its upper edge stays one font
            // height under the picture however many lines it has.
            const FrPoint textAt{x, top - kHelpCellH - font - t.h};
            const FrSize textSize{kHelpColumn - font, t.h};
            FrSetRect(text, &textAt, &textSize);
        }
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        FrRectInset(kBottom | kRight, &rect, font / 2);
        Place(frame, kHelpButton, kBottom | kRight, &rect);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // Two rows with a gap each, then the button with its margin. For a font height of 16 the
        // width is 450 + 40 = 490.
        const float font = FrGetFontHeight(frame);
        const FrSize button = MeasureIn(FrGetChild(frame, kHelpButton), m.width);
        *m.desired = {3 * kHelpColumn + 2.5f * font, 2 * (RowHeight() + font) + button.h + 1.5f * font};
    }

private:
    // The tallest of the six texts sets one height for both rows, so the pictures of a row line up
    // and the second row starts clear of the longest text above it.
    float RowHeight() const {
        float h = 0;
        for (uint32_t i = 0; i < kHelpCells; ++i)
            h = std::max(h, MeasureIn(FrGetChild(frame, int32_t(kHelpFirstText + i)), kHelpColumn).h);
        return kHelpCellH + FrGetFontHeight(frame) + h;
    }
    std::u16string m_instructions;
};

// ---------------------------------------------------------------------------
// The form of an option
// ---------------------------------------------------------------------------
enum FormChild : uint32_t {
    kPay = 0,
    kIconA = 1,
    kIconB = 2,
    kImageBadge = 3,
    kImageBanner = 4,
    kImageLogo = 5,
    kField = 6,
    kPrice = 7,
    kName = 8,
    kInstructions = 9,
    kHelpLink = 10,
    kNote = 11,
    kLinksText = 12,
    kPrivacy = 13,
    kSupport = 14,
    kTerms = 15,
    kHelp = 17,
};
// The form has a fixed size whatever its texts; the page relies on this when it measures one form
// and places both by it.
constexpr float kFormW = 575.0f, kFormH = 406.0f, kFormInset = 25.0f;
constexpr uint32_t kFieldChars = 18;  // 17 characters and the terminator
// The country picks the table of provider page ids, adds the language to the address for Germany,
// and decides with the kind whether the banner is shown.
constexpr uint32_t kCountryGb = 0, kCountryDe = 1;

// Maps a link's child id to its page number. Anything that is neither the terms nor the privacy
// link yields the support page, so call it for the three link children alone.
uint32_t PageOf(uint32_t child) {
    return child == kTerms ? kStorePhoneTerms : child == kPrivacy ? kStorePhonePrivacy : kStorePhoneSupport;
}

// The form of one option. The page sends it prices, a reset and the server's answer; the form
// sends back the typed text with kCodeClicked and leaves the payment call to the page. Its kind, 0
// or 1, selects which text of the answer is shown and whether the help link appears.
class StorePhoneForm : public CUiCtl {
public:
    static constexpr const char *kProcName = "StorePhoneForm";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override { m_kind = *UiArg<kFrMsgAttached>(value) ? 1 : 0; }
    void OnInitialize() {
        // The button starts disabled because the field starts empty; the field's notifications
        // enable it once there is text.
        if (HFrame pay = FrCreate(frame, 0x20300, kPay, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(31)),
                                  nullptr))
            FrEnable(pay, 0);
        FrCreate(frame, 0x800300, kField, UiCtlEditProc, 0, nullptr);
        // Until the page sends real prices the control shows zero amounts, in the cart's currency
        // where there is a cart.
        StoreAmountRecord none{};
        if (const StoreCart *cart = StoreAskCart())
            none.currency = cart->currency;
        SetFont(FrCreate(frame, 0x300, kPrice, StoreAmountTextProc, reinterpret_cast<uintptr_t>(&none), nullptr));
        SetFont(FrCreate(frame, 0x300, kName, CtlTextMlProc, 0, nullptr));
        SetFont(FrCreate(frame, 0x300, kInstructions, CtlTextMlProc, 0, nullptr));
        // In the order of the child ids from kHelpLink on: help link, note, links text, privacy,
        // support, terms. The loop adds the index to kHelpLink, so reordering either the enum or
        // this list puts texts on the wrong links.
        const uint32_t texts[6] = {63256, 78153, 63046, 63437, 68152, 63436};
        for (uint32_t i = 0; i < 6; ++i)
            MakeMarkup(frame, kHelpLink + i, texts[i]);
        MakeImage(frame, kIconA, 200559, 16, 16);
        MakeImage(frame, kIconB, 200559, 16, 16);
        // The picture fills only part of its texture: 222 / 256 = 0.8671875 across and 27 / 32 =
        // 0.84375 down. The logo's 0.6875 is likewise 44 / 64.
        MakeImage(frame, kImageBanner, 329737, 222, 27, 0.8671875f, 0.84375f);
        MakeImage(frame, kImageLogo, 329735, 128, 44, 1, 0.6875f);
        MakeImage(frame, kImageBadge, 329739, 128, 128);
        // Both forms register, so a finished order clears the field of the hidden form too.
        FrRegisterMsg(frame, STORE_MSG_ORDER_DONE);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kStorePhoneReset:
        case STORE_MSG_ORDER_DONE:
            Reset();
            // The reset is the page's message to this form alone and counts as handled; the
            // order's end is merely listened to and is reported as not handled.
            return msg->id == kStorePhoneReset;
        case kStorePhoneAnswer:
            if (const GcStorePhoneRecord *r = UiArg<kStorePhoneAnswer>(value))
                TakeAnswer(*r);
            return true;
        case kStorePhoneFormAmount:
            if (const StoreAmountRecord *r = UiArg<kStorePhoneFormAmount>(value)) {
                FrSendMsg(Child(kPrice), kStoreAmountSet, UiWord<kStoreAmountSet>(r), nullptr);
                // The product may have changed along with its price, so the name is renewed here
                // as well. The index is checked against the catalogue before the lookup; without a
                // cart or a valid index the old name stays.
                if (const StoreCart *cart = StoreAskCart(); cart && cart->current < kStoreCatalogCount)
                    CtlTextMlSetText(Child(kName), TextEncodeId(ConstGetStoreItem(cart->current)->nameId));
            }
            return true;
        default:
            return false;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kPay:
            if (n.code == kCodeClicked)
                Submit();
            break;
        case kField:
            // The pay button follows the field: enabled with at least one character in it,
            // disabled again when it is emptied.
            if (n.code == kCodeClicked)
                FrEnable(Child(kPay), CtlEditGetLength(Child(kField)) ? 1 : 0);
            break;
        case kHelpLink:
            if (n.code == kCodeChosen)
                ShowHelp();
            break;
        case kPrivacy:
        case kSupport:
        case kTerms:
            if (n.code == kCodeChosen) {
                OpenProvider(n.childId);
                StorePlayClick();
            }
            break;
        default:
            break;
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kFormW, kFormH};
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        // The help panel covers the whole form, so it gets the full client size before the inset
        // is taken off.
        if (HFrame help = Child(kHelp)) {
            const FrPoint at{0, 0};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(help, &at, &size);
        }
        FrRectInset(kTop | kBottom | kLeft | kRight, &rect, kFormInset);
        const float gap = FrGetFontHeight(frame) / 2;
        // The heading: the provider's logo, the price and the product.
        FrRectF head = rect;
        // The logo and the price start from the same top edge, each in its own copy of the
        // rectangle, so neither pushes the other down.
        Place(frame, kImageLogo, kEatH | kTop | kLeft, &head);
        FrRectF title = rect;
        Place(frame, kPrice, kEatH | kFillW | kTop, &title);
        Place(frame, kName, kTop | kRight, &title);
        // Heights grow upwards, so the smaller top is the lower edge. If the form's inner top is
        // 381, a logo 44 high ends at 337 and a price 20 high at 361; with a gap of 8 the rest
        // starts at 329. The name consumes nothing and so does not count here.
        rect.top = std::min(head.top, title.top) - gap;
        // The foot: the three links stacked on the left, their text beside.
        FrRectF foot = rect;
        // Builds upwards from the bottom: terms lowest, then privacy, then support. Each link is
        // placed in a copy, so the width it consumes is lost to that line only, while foot.bottom
        // climbs by the link's height and a gap.
        for (uint32_t id : {kTerms, kPrivacy, kSupport}) {
            FrRectF line = foot;
            Place(frame, id, kEatW | kLeft | kBottom, &line);
            FrRectF side = line;
            if (id == kTerms)
                Place(frame, kLinksText, kEatH | kRight | kBottom, &side);
            foot.bottom += MeasureIn(Child(id), foot.right - foot.left).h + gap;
        }
        rect.bottom = foot.bottom;
        Place(frame, kIconA, kEatH | kFillW | kBottom, &rect);
        Place(frame, kIconB, kEatH | kFillW | kBottom, &rect);
        Place(frame, kImageBanner, kEatH | kRight | kBottom, &rect);
        // The middle: the badge on the left, beside it the instructions,
        // the pay button, the field and the help texts.
        Place(frame, kImageBadge, kEatW | kTop | kLeft, &rect);
        // The badge has consumed its width, so what follows is laid out to its right.
        FrRectInset(kLeft, &rect, gap);
        Place(frame, kInstructions, kEatH | kTop | kLeft, &rect);
        FrRectInset(kTop, &rect, gap);
        // The pay button takes its width from this copy and the field fills what is left of the
        // row. Only the new top is carried back, so the help texts below regain the full width.
        FrRectF row = rect;
        Place(frame, kPay, kEatW | kTop | kRight, &row);
        Place(frame, kField, kEatH | kFillW | kTop, &row);
        rect.top = row.top - gap;
        Place(frame, kHelpLink, kEatH | kFillW | kTop, &rect);
        Place(frame, kNote, kFillW | kTop, &rect);
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    static void SetFont(HFrame text) {
        if (text)
            FrSetFont(text, kTextFont);
    }

    // Undoes what Submit disabled and empties the field. It runs when an order ends and before
    // each new answer is shown. The button is set from the field's real length, the same rule as
    // while typing.
    void Reset() {
        FrEnable(Child(kPay), 0);
        FrEnable(Child(kField), 1);
        CtlEditSetText(Child(kField), u"");
        FrEnable(Child(kPay), CtlEditGetLength(Child(kField)) ? 1 : 0);
    }

    void TakeAnswer(const GcStorePhoneRecord &r) {
        // One character longer than the record's field and zeroed, so the country is terminated
        // even when the server fills the field completely.
        char16_t country[sizeof GcStorePhoneRecord::text1 / sizeof(char16_t) + 1] = {};
        std::copy(std::begin(r.text1), std::end(r.text1), country);
        // Any other country leaves m_country as it was: Great Britain at first, or whatever an
        // earlier answer set.
        if (StrCompareW(country, u"GB") == 0)
            m_country = kCountryGb;
        else if (StrCompareW(country, u"DE") == 0)
            m_country = kCountryDe;
        // Kind 1 shows text2, kind 0 shows text3. The search for the terminator stops at the
        // array's end, so a text that fills its array is taken whole and nothing behind it is
        // read.
        const char16_t *text = m_kind ? r.text2 : r.text3;
        const size_t chars = m_kind ? std::size(r.text2) : std::size(r.text3);
        m_instructions.assign(text, std::find(text, text + chars, u'\0'));
        CtlTextMlSetText(Child(kInstructions), TextEncodeIdParams(m_kind ? 77599 : 63045,
                                                                  {{kParamText, m_instructions.c_str()}}));
        // The help link belongs to kind 0, and the banner to kind 0 in Great Britain. New
        // instructions can have another height, hence the new layout at the end.
        FrShow(Child(kHelpLink), m_kind ? 0 : 1);
        FrShow(Child(kImageBanner), !m_kind && m_country == kCountryGb ? 1 : 0);
        FrInvalidateLayout(frame);
    }

    void Submit() {
        // The busy message goes out and both controls are disabled before the text is sent, so a
        // second click cannot send the same payment again. They stay disabled until Reset runs.
        StorePost<STORE_MSG_BUSY>();
        FrEnable(Child(kPay), 0);
        FrEnable(Child(kField), 0);
        // The text lives on this stack frame and is passed by pointer, so the parent must use it
        // before the notification returns. The last place is set to zero in any case, which limits
        // the text to 17 characters.
        char16_t text[kFieldChars] = {};
        CtlEditGetText(Child(kField), text, kFieldChars);
        text[kFieldChars - 1] = 0;
        FrNotifyParent(frame, kCodeClicked, reinterpret_cast<uintptr_t>(text), nullptr);
    }

    void ShowHelp() {
        // One panel at a time: a click while it is open, or still fading out, does nothing.
        if (Child(kHelp))
            return;
        const HFrame help = FrCreate(frame, 48, kHelp, StorePhoneHelpProc,
                                     reinterpret_cast<uintptr_t>(m_instructions.c_str()), nullptr);
        if (!help)
            return;
        FrPushProc(help, UiCtlDlgProc, 0);
        FrFadeAlpha(help, kStoreFadeFromStart, 0.0f, 1.0f, kStoreFadeSeconds);
        // The new panel has no place yet; the layout that this asks for gives it the form's full
        // size.
        FrInvalidateLayout(frame);
    }

    // The address is built from the configured site, the country, the kind and the cart's current
    // product. With no cart, or no page for the product, nothing is opened.
    void OpenProvider(uint32_t child) {
        const StoreCart *cart = StoreAskCart();
        char address[kStorePhoneAddressChars];
        if (cart && StorePhoneLinks(PageOf(child), m_country, m_kind, cart->current, address, sizeof address))
            UiOpenUrl(address);
    }

    // Kept after the text is displayed because the help panel is given it when opened.
    std::u16string m_instructions;
    uint32_t m_country = kCountryGb;
    uint32_t m_kind = 0;
};

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------
enum PageChild : uint32_t { kTile0 = 0, kTile1 = 1, kForm2 = 2, kForm3 = 3, kBusy = 4 };
// The springs' children, in the springs' order.
constexpr uint32_t kSpringChild[4] = {kTile0, kForm2, kTile1, kForm3};
// Equal to the first tile's id, which does no harm: m_shown holds either this or one of the two
// form ids, never a tile.
constexpr uint32_t kNoForm = 0;
// Spring heights count down from the top of the page, so a negative one lies above it. An answered
// form starts here and drops into the middle.
constexpr float kAbove = -1500.0f;
constexpr float kTileLeft = 10.0f;

// Runs the page: SetUp prepares a product, Choose sends a query and disables the page, TakeAnswer
// brings in the matching form, and Pay sends what the form hands over. Four springs carry the
// children: Targets sets where they should go, OnTick gathers time and OnRender moves them.
// m_pending ties queries to their answers.
class StorePhonePage : public CUiCtl {
public:
    static constexpr const char *kProcName = "StorePhonePage";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    StorePhonePage() {
        for (StoreSpring2 &s : m_springs)
            s = StoreSpring2{kConstructTime, {0, 0}, {0, 0}, {0, 0}};
    }

    void OnInitialize() {
        // Option k gets tile k and form kForm2 + k, both created with k as their kind; the
        // notifications and TakeAnswer depend on this pairing.
        for (uint32_t k = 0; k < 2; ++k) {
            if (HFrame tile = FrCreate(frame, 0x300, kTile0 + k, StorePhoneOptionProc, k, nullptr)) {
                FrPushProc(tile, StorePanelProc, 0);
                FrPushProc(tile, StoreHoverProc, 0);
            }
            if (HFrame form = FrCreate(frame, 0x300, kForm2 + k, StorePhoneFormProc, k, nullptr))
                FrPushProc(form, StorePanelProc, 0);
        }
        for (uint32_t code : {uint32_t(kFrMsgRender), uint32_t(kFrMsgPosted), uint32_t(kFrMsgTick),
                              uint32_t(STORE_MSG_PAY_BY_PHONE)})
            FrRegisterMsg(frame, code);
        // Without a cart the page stays unprepared until a pay-by-phone message sets it up.
        if (const StoreCart *cart = StoreAskCart())
            SetUp(cart->current);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != STORE_MSG_PAY_BY_PHONE)
            return false;
        // The page made by this very message was set up as it was made.
        const uint32_t product = UiArg<STORE_MSG_PAY_BY_PHONE>(value);
        // A product without the first option sends its query as the page is made, so m_pending is
        // already 1 when this message arrives; setting up again would send a second query for the
        // same thing. A different product is set up even while a query is open.
        if (!(m_pending && product == m_product))
            SetUp(product);
        return false;
    }

    // Ticks are added up until the next render: two ticks of 0.02 and 0.03 seconds move the
    // springs by 0.05 in one step.
    void OnTick(const FrTickMsg &t) override { m_elapsed += t.smoothed; }
    void OnArranged(const FrArrangedMsg &) override { Targets(); }
    // The window enables its page as it shows it: while a query is under
    // way the page stays disabled.
    void OnEnableChanged(uintptr_t enabled) override {
        // Disabling the page calls this method again, but with enabled at 0, so it ends there.
        if (enabled && m_pending)
            FrEnable(frame, 0);
    }
    void OnRender(const FrRenderMsg &) override {
        // Turns the springs' distance from the top into a lower left corner. On a page 600 high, a
        // form 406 high at spring height 97 gets 600 - 97 - 406 = 97 and is centred; at kAbove it
        // gets 1694, beyond the top edge.
        const float h = Height();
        for (uint32_t i = 0; i < 4; ++i) {
            StoreSpringStep(&m_springs[i], m_elapsed);
            if (HFrame c = Child(kSpringChild[i])) {
                const FrSize size = SizeOf(kSpringChild[i]);
                // The springs count down from the top.
                const FrPoint at{m_springs[i].value[0], h - m_springs[i].value[1] - size.h};
                FrSetRect(c, &at, &size);
            }
        }
        // The time has been spent on all four springs; keeping it would move them by it again at
        // the next render.
        m_elapsed = 0;
    }

    void OnPosted(const FrPostedMsg &posted) override {
        if (posted.code == kGcNotifyStorePhoneOptions)
            TakeAnswer(posted);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kTile0:
        case kTile1:
            // A tile sends two codes: 7 chooses it, while 6 with an out pointer is a question,
            // answered with 1 if this tile is the chosen one and 0 if not.
            if (n.code == kCodeChosen)
                Choose(n.childId - kTile0);
            else if (n.code == kCodeClicked && n.out)
                *static_cast<uint32_t *>(n.out) = m_option == n.childId - kTile0 ? 1 : 0;
            break;
        case kForm2:
        case kForm3:
            // The text pointer is valid only during this notification, so the payment call is made
            // right here. Form 2, the first option, passes 1.
            if (n.code == kCodeClicked && n.data)
                Pay(n.childId == kForm2 ? 1 : 0, reinterpret_cast<const char16_t *>(n.data));
            break;
        default:
            break;
        }
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    float Width() const {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        return size.w;
    }
    float Height() const {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        return size.h;
    }
    // The child's natural size, not its current one; 0 by 0 if the child is missing.
    FrSize SizeOf(uint32_t id) const {
        FrSize s{};
        if (HFrame c = Child(id))
            FrMeasureUnbounded(&s, c);
        return s;
    }
    // Springs are stored in the order of kSpringChild, not by id: kTile1, id 1, has spring 2. The
    // child must be one of the four listed, otherwise the index would be 4, past the last spring.
    StoreSpring2 &SpringOf(uint32_t child) {
        const uint32_t i = uint32_t(std::find(std::begin(kSpringChild), std::end(kSpringChild), child) - kSpringChild);
        return m_springs[i];
    }
    // Sets the goal only, so the child glides there; Jump also sets the position and clears the
    // speed, so the child is there at once and at rest.
    void Target(uint32_t child, float x, float y) {
        StoreSpring2 &s = SpringOf(child);
        s.target[0] = x;
        s.target[1] = y;
    }
    void Jump(uint32_t child, float x, float y) {
        StoreSpring2 &s = SpringOf(child);
        s.value[0] = s.target[0] = x;
        s.value[1] = s.target[1] = y;
        s.velocity[0] = s.velocity[1] = 0;
    }
    // The places the children move to: before an answer the tiles side by
    // side in the middle and the forms below the page; after it the tiles
    // on the left, the answer's form in the middle and the other below.
    void Targets() {
        // One tile and one form are measured for both of their kind. On a page 900 wide with tiles
        // 168 wide, the tiles' left edges are at 297 - 84 = 213 and 594 - 84 = 510. A form's
        // height plus the page's puts a waiting form wholly below the bottom edge.
        const float w = Width(), h = Height();
        const FrSize tile = SizeOf(kTile0), form = SizeOf(kForm2);
        const float formX = (w - form.w) / 2, below = form.h + h;
        if (m_shown == kNoForm) {
            Target(kTile0, 0.33f * w - tile.w / 2, h / 2 - tile.h / 2);
            Target(kTile1, 0.66f * w - tile.w / 2, h / 2 - tile.h / 2);
            Target(kForm2, formX, below);
            Target(kForm3, formX, below);
            return;
        }
        Target(kTile0, kTileLeft, 0.33f * h - tile.h / 2);
        Target(kTile1, kTileLeft, 0.66f * h - tile.h / 2);
        Target(m_shown == kForm2 ? kForm3 : kForm2, formX, below);
        Target(m_shown, formX, (h - form.h) / 2);
    }
    void ResetTargets() {
        // Must come first, since Targets chooses the places by m_shown. The forms then jump to
        // theirs and are hidden, while the tiles glide back from wherever they are.
        m_shown = kNoForm;
        Targets();
        for (uint32_t id : {kForm2, kForm3}) {
            const StoreSpring2 &s = SpringOf(id);
            Jump(id, s.target[0], s.target[1]);
            FrShow(Child(id), 0);
        }
    }

    // Starts the page afresh for a product; does nothing without a cart. When the first option has
    // no price there is nothing to pick, so the second is chosen at once and both tiles are
    // hidden.
    void SetUp(uint32_t product) {
        StoreCart *cart = StoreAskCart();
        if (!cart)
            return;
        const bool offered0 = StoreCartPhoneOffered(cart, product) != 0;
        m_product = product;
        // Cleared before Choose(1) below, which would otherwise ignore the call if option 1 was
        // still chosen from the product before.
        m_option = kNoOption;
        for (StoreSpring2 &s : m_springs)
            s.timeConstant = kSetUpTime;
        ResetTargets();
        if (!offered0)
            Choose(1);
        FrShow(Child(kTile0), offered0 ? 1 : 0);
        FrShow(Child(kTile1), offered0 ? 1 : 0);
        m_code = StoreCartCurrentCode(cart);
        // One record serves both options: it is filled and sent for the first, then refilled for
        // the second. Each receiver must therefore have taken its values before FrSendMsg returns.
        StoreAmountRecord amounts{{}, cart->currency, 0};
        StoreGetCurrentPrices3(cart, amounts.amounts);
        FrSendMsg(Child(kTile0), kStorePhoneAmount, UiWord<kStorePhoneAmount>(&amounts), nullptr);
        FrSendMsg(Child(kForm2), kStorePhoneFormAmount, UiWord<kStorePhoneFormAmount>(&amounts), nullptr);
        StoreGetCurrentPrices2(cart, amounts.amounts);
        FrSendMsg(Child(kTile1), kStorePhoneAmount, UiWord<kStorePhoneAmount>(&amounts), nullptr);
        FrSendMsg(Child(kForm3), kStorePhoneFormAmount, UiWord<kStorePhoneFormAmount>(&amounts), nullptr);
    }

    void Choose(uint32_t k) {
        // A click on the tile already chosen sends no new query.
        if (k == m_option)
            return;
        m_option = k;
        if (k == kNoOption) {
            ResetTargets();
            return;
        }
        const StoreCart *cart = StoreAskCart();
        // The flag is 1 for the first option, as in Pay. The cart's own code is preferred because
        // SetUp calls this before it has stored m_code for the new product.
        StoreAuth().phoneQuery(cart ? StoreCartCurrentCode(cart) : m_code, k == 0 ? 1 : 0);
        // Counted before the page is disabled, so that OnEnableChanged already sees an open query
        // if the window enables the page again.
        ++m_pending;
        FrEnable(frame, 0);
        MakeBusy(frame, kBusy);
    }

    // With two queries open, the first answer lowers m_pending from 2 to 1 and is dropped; the
    // second lowers it to 0 and is used. At 0 the count is not lowered further, so a stray answer
    // cannot make it wrap.
    void TakeAnswer(const FrPostedMsg &posted) {
        // Each query has one answer, in order: only the last query's counts,
        // and one nobody here asked for has no form to go to.
        if (!m_pending || --m_pending)
            return;
        // Copies no more than the record holds, and a short answer leaves the rest zero. An answer
        // too short for even the result word is a failure.
        GcStorePhoneRecord r{};
        if (posted.data)
            memcpy(&r, posted.data, std::min<size_t>(posted.size, sizeof r));
        if (!posted.data || posted.size < sizeof r.result) {
            LogRateLimited(1, __FILE__, __LINE__, "Store: phone payment answer of %u bytes refused", posted.size);
            r.result = kUnreadable;
        } else if (r.value > kLastAnswerWord) {
            LogRateLimited(1, __FILE__, __LINE__, "Store: phone payment answer with word %u refused", r.value);
            // An error code the server did give is kept: a second word of 9 with result 5 stays 5,
            // while with result 0 it becomes kUnreadable.
            if (!r.result)
                r.result = kUnreadable;
        }
        // A page the player has left meanwhile stays disabled with the others.
        const StoreWindow *window = StoreWindowOf(frame);
        if (!window || window->pages.GetCurrent() == kStorePagePhonePayment)
            FrEnable(frame, 1);
        if (HFrame busy = Child(kBusy))
            FrDestroy(busy);
        // On failure the parent receives the whole record, valid only during the call, and no form
        // is brought in.
        if (r.result) {
            FrNotifyParent(frame, kCodeClicked, reinterpret_cast<uintptr_t>(&r), nullptr);
            return;
        }
        const uint32_t shown = m_option == 0 ? kForm2 : kForm3;
        FrShow(Child(shown == kForm2 ? kForm3 : kForm2), 0);
        // Order matters: Targets reads m_shown, and Jump sets the target as well as the position.
        // Calling Targets after Jump leaves the form above the page with its goal in the middle,
        // so it drops in.
        m_shown = shown;
        Jump(shown, (Width() - SizeOf(shown).w) / 2, kAbove);
        Targets();
        const HFrame f = Child(shown);
        FrShow(f, 1);
        // The reset comes first, so that text typed for an earlier answer is gone before the new
        // instructions appear.
        FrSendMsg(f, kStorePhoneReset, 0, nullptr);
        FrSendMsg(f, kStorePhoneAnswer, UiWord<kStorePhoneAnswer>(&r), nullptr);
    }

    void Pay(uint32_t first, const char16_t *text) {
        ASSERTMSG(m_code <= kLastCode, "StorePhone: a product code above 77 paid");
        // Repeats the assertion's condition, so a code out of range is not sent even where the
        // assertion does not stop the program. Before the first SetUp m_code is 78, which ends
        // here too.
        if (m_code > kLastCode)
            return;
        StoreAuth().phonePay(m_code, first, 1, text);
    }

    StoreSpring2 m_springs[4];
    float m_elapsed = 0;
    uint32_t m_code = kLastCode + 1;
    // Compared with the product of each pay-by-phone message to recognise a repeat while its query
    // is open.
    uint32_t m_product = kStoreNoProduct;
    uint32_t m_option = kNoOption;
    // The form brought in by the last good answer, or kNoForm; it changes with the answer, not
    // with the click on a tile.
    uint32_t m_shown = kNoForm;
    uint32_t m_pending = 0;  // queries not yet answered
};

// The provider's page ids by page variant and product index (0: none).
constexpr uint32_t kIdsGbKind0[kStorePhoneProducts] = {922, 921, 0, 0, 0, 0, 0, 0};
constexpr uint32_t kIdsGbKind1[kStorePhoneProducts] = {912, 911, 2102, 2122, 2124, 2126, 2128, 2130};
// Serves both kinds: for Germany the kind is not looked at.
constexpr uint32_t kIdsDe[kStorePhoneProducts] = {942, 941, 2105, 2123, 2125, 2127, 2129, 2131};
constexpr const char *kPagePaths[3] = {"/terms.aspx?PaywinID=", "/privacy.aspx?PaywinID=",
                                       "/support.aspx?PaywinID="};

}  // namespace store_phone

// Maps a store product to its column in the id tables, or to -1 if it has none. Products 37 to 42
// share column 0, and 50 to 53 become 4 to 7, as 50 - 46 = 4. Each result other than -1 must stay
// within the tables' kStorePhoneProducts entries.
int32_t StorePhoneProductIndex(uint32_t index) {
    if (index >= 37 && index <= 42)
        return 0;
    switch (index) {
    case 19:
        return 1;
    case 55:
        return 2;
    case 49:
        return 3;
    case 50:
    case 51:
    case 52:
    case 53:
        return int32_t(index) - 46;
    default:
        return -1;
    }
}

// Writes the address of a provider page and returns whether there is one. For product 55, index 2,
// kind 1, page 1 and Great Britain it is the site followed by "/privacy.aspx?PaywinID=2102"; for
// Germany the id is 2105 and "&langID=2" follows.
bool StorePhoneLinks(uint32_t page, uint32_t country, uint32_t kind, uint32_t product, char *out, uint32_t outSize) {
    using namespace store_phone;
    // Emptied first, so that a refusal leaves an empty string and not old contents; out must have
    // room for at least one character.
    out[0] = 0;
    const int32_t i = StorePhoneProductIndex(product);
    if (i < 0) {
        LogRateLimited(1, __FILE__, __LINE__, "Store: product %u has no payment provider pages", product);
        return false;
    }
    const uint32_t *ids = country == kCountryDe ? kIdsDe : kind ? kIdsGbKind1 : kIdsGbKind0;
    const uint32_t id = ids[i];
    // The page number is checked here because it indexes kPagePaths below. A product without an id
    // for this kind is an ordinary case and is not logged, unlike an unknown product or a missing
    // site.
    if (!id || page > kStorePhoneSupport)
        return false;
    const char *site = UrlPaymentProviderSite();
    if (!site || !*site) {
        LogRateLimited(1, __FILE__, __LINE__, "Store: no payment provider site configured");
        return false;
    }
    StrPrintfA(out, outSize, "%s%s%u%s", site, kPagePaths[page], id, country == kCountryDe ? "&langID=2" : "");
    return true;
}

// Each proc passes itself along with its class to StoreNamedProc; the page and the form use these
// procs to create their children.
uintptr_t StorePhoneOptionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<store_phone::StorePhoneOption>(StorePhoneOptionProc, msg, value, out);
}
uintptr_t StorePhoneHelpProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<store_phone::StorePhoneHelp>(StorePhoneHelpProc, msg, value, out);
}
uintptr_t StorePhoneFormProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<store_phone::StorePhoneForm>(StorePhoneFormProc, msg, value, out);
}
uintptr_t StorePhonePaymentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return StoreNamedProc<store_phone::StorePhonePage>(StorePhonePaymentProc, msg, value, out);
}
