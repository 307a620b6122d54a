// The purchase offer panel of character select: one picture, a title line,
// a text line and a button. What it advertises is a store item chosen by
// the content the account owns and lacks, unless the server's offer flags
// name a promotion; it shows nothing until those flags arrive.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlColumn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiChSelectInt.h"

namespace ui_chpurchase {

// Returned when no row of the offer table applies. The text and picture switches have no case for
// it and fall to their defaults, while MeasureMargin names it, so that its margin of 20 matches
// the default picture's.
constexpr uint32_t kNoOffer = 100;

// ---------------------------------------------------------------------------
// The offer table: the first row that applies gives the store item.
// ---------------------------------------------------------------------------
struct Exclusion {
    // Passed to the facts' count function; the row is dropped once the result reaches the minimum.
    // A minimum of 0 marks an unused slot, which is what the braces leave in the slots a row
    // doesn't fill.
    uint16_t entry;
    uint32_t minimum;
};
struct OfferRow {
    uint32_t offer;
    // Bit masks, the plain pair tested against the content word and the Extra pair against the
    // extra word. Zero asks nothing. An owns mask is met by a single shared bit; a lacks mask is
    // met as long as at least one of its bits is missing.
    uint64_t owns, ownsExtra, lacks, lacksExtra;
    uint16_t count;  // 0: none asked
    Exclusion exclusions[4];
};
constexpr uint64_t kExtraPromo = 0x20000;
// clang-format off
constexpr OfferRow kOffers[] = {
    {31, 0, 0, 0x1, 0x3F80, 0, {}},
    {14, 0, 0, 0x4, 0, 0, {}},
    {7, 0, 0, 0x2, 0, 0, {}},
    {17, 0x1, 0, 0, 0x20000, 0, {}}, {17, 0x2, 0, 0, 0x20000, 0, {}}, {17, 0x4, 0, 0, 0x20000, 0, {}},
    {87, 0x1, 0, 0, 0, 0, {{91, 2}}}, {87, 0x2, 0, 0, 0, 0, {{91, 2}}}, {87, 0x4, 0, 0, 0, 0, {{91, 2}}},
    {61, 0x1, 0, 0, 0, 0, {{90, 2}}}, {61, 0x2, 0, 0, 0, 0, {{90, 2}}}, {61, 0x4, 0, 0, 0, 0, {{90, 2}}},
    {58, 0x1, 0, 0, 0, 0, {{91, 2}}}, {58, 0x2, 0, 0, 0, 0, {{91, 2}}}, {58, 0x4, 0, 0, 0, 0, {{91, 2}}},
    {62, 0x1, 0, 0, 0, 0, {{93, 1}}}, {62, 0x2, 0, 0, 0, 0, {{93, 1}}}, {62, 0x4, 0, 0, 0, 0, {{93, 1}}},
    {19, 0x1, 0, 0, 0, 0, {{1, 5}}}, {19, 0x2, 0, 0, 0, 0, {{1, 5}}}, {19, 0x4, 0, 0, 0, 0, {{1, 5}}},
    {56, 0x1, 0, 0, 0x200000000ull, 0, {}}, {56, 0x2, 0, 0, 0x200000000ull, 0, {}},
    {56, 0x4, 0, 0, 0x200000000ull, 0, {}},
    {49, 0x1, 0, 0, 0, 0, {{28, 1}, {15, 1}, {17, 1}, {18, 1}}},
    {49, 0x2, 0, 0, 0, 0, {{28, 1}, {15, 1}, {17, 1}, {18, 1}}},
    {49, 0x4, 0, 0, 0, 0, {{28, 1}, {15, 1}, {17, 1}, {18, 1}}},
    {50, 0x1, 0, 0, 0, 0, {{29, 1}, {15, 1}}}, {50, 0, 0, 0, 0, 27, {{29, 1}, {15, 1}}},
    {51, 0x2, 0, 0, 0, 0, {{30, 1}, {17, 1}}}, {51, 0, 0, 0, 0, 27, {{30, 1}, {17, 1}}},
    {52, 0x4, 0, 0, 0, 0, {{31, 1}, {18, 1}}}, {52, 0, 0, 0, 0, 27, {{31, 1}, {18, 1}}},
    {53, 0, kExtraPromo, 0, 0, 0, {{32, 1}}}, {53, 0, 0, 0, 0, 27, {{32, 1}}},
};
// clang-format on
static_assert(sizeof kOffers / sizeof kOffers[0] == 35, "the offer table has 35 rows");

// Every condition a row states must hold, and a field left at zero is skipped. Alternatives are
// therefore written as separate rows with the same offer, as the three rows for 17 do with 0x1,
// 0x2 and 0x4.
bool Applies(const OfferRow &row, const UiChOfferFacts &f) {
    if (row.owns && !(f.content & row.owns))
        return false;
    if (row.ownsExtra && !(f.extra & row.ownsExtra))
        return false;
    if (row.lacks && (f.content & row.lacks) == row.lacks)
        return false;
    // Fails only when the whole mask is present. For the row of offer 31 the mask 0x3F80 has seven
    // bits, so an extra word of 0x3F00 still passes and 0x3F80 doesn't.
    if (row.lacksExtra && (f.extra & row.lacksExtra) == row.lacksExtra)
        return false;
    if (row.count && !f.count(row.count))
        return false;
    // The minimum is checked first because a count is never below 0: without that check the empty
    // slots would rule out every row. With {91, 2}, a count of 1 for entry 91 keeps the row and a
    // count of 2 drops it.
    for (const Exclusion &e : row.exclusions)
        if (e.minimum && f.count(e.entry) >= e.minimum)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Texts and pictures
// ---------------------------------------------------------------------------
constexpr uint32_t kEmpty = 1;

struct OfferTexts {
    // When storeItemTitle isn't 0, the title is a text with a parameter, filled with the name of
    // that store item.
    uint32_t title, other, storeItemTitle;
};
// Only 7 and 14 return themselves as the store item, so they share one title that differs by the
// inserted name. An offer without a case, kNoOffer among them, gets the default title and the
// empty second line.
OfferTexts TextsOfOffer(uint32_t offer) {
    switch (offer) {
    case 7:
    case 14:
        return {81805, kEmpty, offer};
    case 17:
        return {82399, kEmpty, 0};
    case 19:
        return {82394, 82397, 0};
    case 31:
        return {82398, kEmpty, 0};
    case 49: case 50: case 51: case 52: case 53:
        return {82393, 82396, 0};
    case 56:
        return {82392, 82395, 0};
    case 58:
        return {87710, 82396, 0};
    case 61:
        return {87712, 82396, 0};
    case 62:
        return {87711, 82396, 0};
    case 64: case 65: case 66:
        return {88927, 88925, 0};
    case 68: case 69:
        return {89043, kEmpty, 0};
    case 71: case 72:
        return {90032, kEmpty, 0};
    case 87:
        return {82397, 94065, 0};
    case 90: case 91:
        return {96311, kEmpty, 0};
    case 93: case 94:
        return {97696, kEmpty, 0};
    default:
        return {33141, kEmpty, 0};
    }
}

struct OfferPicture {
    // The margin is cut from both the left and the right of a texture 256 wide: 48 leaves a slice
    // of 160, 20 leaves 216 and 6 leaves 244.
    uint32_t file, margin;
};
OfferPicture PictureOfOffer(uint32_t offer) {
    switch (offer) {
    case 7: return {344374, 48};
    case 14: return {344376, 48};
    case 17: return {344378, 48};
    case 19: return {344382, 48};
    case 31: return {344372, 48};
    case 49: case 50: case 51: case 52: case 53: return {344380, 48};
    case 56: return {344370, 48};
    case 58: return {350614, 48};
    case 61: return {350610, 48};
    case 62: return {350612, 48};
    case 64: case 65: case 66: return {353692, 48};
    case 68: case 69: return {354845, 6};
    case 71: case 72: return {357496, 6};
    case 74: case 75: return {361131, 6};
    case 83: return {365006, 6};
    case 87: return {369091, 6};
    case 90: case 91: return {371690, 6};
    default: return {344384, 20};
    }
}
// The measured width's margin by offer.
float MeasureMargin(uint32_t offer) {
    switch (offer) {
    case 68: case 69: case 71: case 72: case 87: case 90: case 91:
        return 6.0f;
    case kNoOffer:
        return 20.0f;
    default:
        return 48.0f;
    }
}

// The flag table, first match first. An offer of 0 keeps the row's picture.
struct FlagRow {
    uint32_t flag;
    bool extraPromoClear;  // only while the extra bit 0x20000 is clear
    // The picture is read only when the offer is 0. Otherwise the offer supplies the picture, but
    // the two texts still come from this row.
    uint32_t text1, text2, picture, offer;
};
constexpr uint32_t kFlagWide = 0x4;
constexpr uint32_t kFlagsMeasured244 = 0x20 | 0x8 | 0x40 | 0x40000 | 0x100 | 0x80 | 0x80000 | 0x200 | 0x20000;
// The same bits as the list above except 0x100, which has a branch of its own in Layout because it
// also insets the top.
constexpr uint32_t kFlagsLeftInset = 0x20 | 0x8 | 0x40 | 0x40000 | 0x80 | 0x80000 | 0x200 | 0x20000;
// The order is the priority when several flags are set. 0x100 appears twice with the same
// contents, and the extra bit decides which row counts: for flags 0x180 the 0x100 row wins while
// the bit is clear, and the 0x80 row wins once it is set.
constexpr FlagRow kFlags[] = {
    {0x4, false, 78771, 78769, 347724, 0},     {0x20, false, 90032, kEmpty, 357496, 0},
    {0x8, false, 88095, kEmpty, 350610, 0},    {0x40, false, 92292, kEmpty, 361131, 0},
    {0x40000, false, 97696, kEmpty, 373559, 0}, {0x100, true, 92305, kEmpty, 353692, 0},
    {0x80, false, 92301, kEmpty, 368342, 0},   {0x80000, false, 97847, kEmpty, 375814, 0},
    {0x100, false, 92305, kEmpty, 353692, 0},  {0x200, false, 93070, kEmpty, 365006, 0},
    {0x800, false, 94065, 88094, 0, 87},       {0x1000, false, kEmpty, 88094, 0, 68},
    {0x2000, false, 88093, 88094, 0, 61},      {0x4000, false, 94707, 94706, 369579, 0},
    {0x8000, false, 94707, 94706, 369577, 0},  {0x10000, false, 94707, 94706, 369573, 0},
    {0x20000, false, 96311, kEmpty, 371690, 0},
};

// Gives null when no row matches, as with flags of 0; callers then fall back on the account's
// offer.
const FlagRow *FlagRowOf(uint32_t flags, uint64_t extra) {
    for (const FlagRow &r : kFlags)
        if ((flags & r.flag) && (!r.extraPromoClear || !(extra & kExtraPromo)))
            return &r;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The panel
// ---------------------------------------------------------------------------
enum : uint32_t { kButton = 0, kLine1 = 1, kLine2 = 2 };
constexpr uint32_t kLineStyle = 0x4300, kButtonStyle = 0x220100, kButtonText = 60;
constexpr uint32_t kTextFlags = 8, kWhite = 0xFFFFFFFF;
// The picture lies under the caret layer (shown only while focused) and takes
// the frame system's texture material as it is: its stage word already holds
// the faded texture, and adding it again draws the picture black.
constexpr uint32_t kPictureLayer = 6, kPictureOp = 7, kPictureStage = 0;

// The offer is chosen once, at creation, and the flags come later by message. Until then drawing,
// measuring and arranging return early. Afterwards each of them derives its look anew from the
// offer, the flags and the extra word, so no look is stored that could go stale.
class Panel : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiChPurchase";

    void OnInitialize() {
        const UiChAccount &a = UiChAccountGet();
        offer = UiChOfferChoose({a.content(0), a.contentAlt(0), a.listCount});
        // Flags of 0 match no promotion, so the lines start with the texts of the offer itself.
        const UiChOfferLook look = UiChOfferLookFor(offer, 0, 0);
        const HFrame line1 = FrCreate(frame, kLineStyle, kLine1, CtlTextProc, 0, nullptr);
        const HFrame line2 = FrCreate(frame, kLineStyle, kLine2, CtlTextProc, 0, nullptr);
        // Must come after both lines are created: SetTexts finds them by child id and silently
        // skips a line that isn't there.
        SetTexts(look);
        Dress(line1, 9, true);
        // For 87 the fonts of the two lines trade places: the first goes from 9 to 7, and the
        // second gets 9 without the white color. This looks at the account's offer, as the flags
        // aren't known yet.
        if (offer == 87) {
            Dress(line2, 9, false);
            FrSetFont(line1, 7);
        } else {
            Dress(line2, 7, true);
        }
        const HFrame button = FrCreate(frame, kButtonStyle, kButton, UiCtlBtnProc, 0, nullptr);
        FrSetProcFlags(button, UiCtlBtnProc, kUiBtnMinWidth100, 0);
        CtlBtnSetText(button, TextEncodeId(kButtonText));
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kUiChPurchaseFlags)
            return false;
        offerFlags = int64_t(UiArg<kUiChPurchaseFlags>(value));
        // Without a matching row the lines keep the text they have, which on the first message is
        // the one set at creation.
        if (FlagRowOf(uint32_t(offerFlags), Extra()))
            SetTexts(UiChOfferLookFor(offer, uint32_t(offerFlags), Extra()));
        // The first flags lift the early returns in drawing and measuring, and later ones can
        // change both the picture and the size, so both are asked for again.
        FrInvalidate(frame);
        FrInvalidateSize(frame);
        return true;
    }
    // Button 0 anywhere on the panel itself sends the parent the same notification as a click on
    // the child button, so the parent has one case to handle.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kButton && n.code == kCtlNotifyClicked)
            FrNotifyParent(frame, kCtlNotifyClicked, 0, nullptr);
    }
    void OnDraw(const FrDrawParams &d) override {
        if (!(d.layers & 1) || offerFlags < 0)
            return;
        const UiChOfferLook look = UiChOfferLookFor(offer, uint32_t(offerFlags), Extra());
        const FrQuadRect q{0.0f, 0.0f, d.width, d.height};
        const FrTexSize size{uint32_t(look.textureSize), uint32_t(look.textureSize)};
        // The offset and the part pick the slice of the texture, and the rectangle above spreads
        // it over the whole frame.
        const FrPixelPos from{int32_t(look.sourceX), 0};
        const FrTexSize part{uint32_t(look.sourceWidth), uint32_t(look.sourceHeight)};
        FrAddTexture(frame, &q, FileIdName(look.picture).name, &size, &from, &part, kPictureOp, kPictureStage,
                     kPictureLayer, nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (offerFlags >= 0)
            Layout(a.clientWidth, a.clientHeight);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        // Before the flags arrive the desired size is left as the caller set it.
        if (offerFlags < 0 || !m.desired)
            return;
        const UiChOfferLook look = UiChOfferLookFor(offer, uint32_t(offerFlags), Extra());
        *m.desired = FrSize{look.measureWidth, look.measureHeight};
    }

private:
    static uint64_t Extra() { return UiChAccountGet().contentAlt(0); }
    static void Dress(HFrame line, uint32_t font, bool white) {
        FrSetFont(line, font);
        if (!white)
            return;
        CtlMsg75Set(line, kTextFlags);
        // The address is passed, not the value, so the color has to be a constant with static
        // storage and not a local.
        CtlMsg74Set(line, reinterpret_cast<uintptr_t>(&kWhite));
    }
    void SetTexts(const UiChOfferLook &look) {
        // Nonzero only for offers 7 and 14 with no flag row matched. The looked-up item is
        // dereferenced unchecked, so a new offer with such a title needs an id that the store item
        // table holds.
        const uint32_t item = look.titleStoreItem;
        const char16_t *title = item ? TextEncodeIdParams(look.title, {{10, TextEncodeId(ConstGetStoreItem(item)->nameId)}})
                                     : TextEncodeId(look.title);
        if (const HFrame line = FrGetChild(frame, kLine1))
            CtlTextSetText(line, title);
        if (const HFrame line = FrGetChild(frame, kLine2))
            CtlTextSetText(line, TextEncodeId(look.other));
    }
    // The placing by promotion, then by offer.
    void Layout(float width, float height) {
        const uint32_t flags = uint32_t(offerFlags);
        // Hides the member on purpose of the branches below: it is the promotion's offer if the
        // matched row names one. Flags of 0x800 give 87 here, whatever the account's offer, and
        // end in the last branch.
        const uint32_t offer = UiChOfferLookFor(this->offer, flags, Extra()).pictureOffer;
        UiColumn c(width, height, false);
        c.Inset(kFrPlaceTop | kFrPlaceBottom, 15.0f);
        uint32_t lineFlags = 0x103;
        bool firstBeforeSecond = false;
        // Tested first, as 0x4 is also the first row of the flag table and the first case of the
        // measured size. The three must agree, or the wide picture would get another layout's
        // insets.
        if (flags & kFlagWide) {
            c.Inset(kFrPlaceLeft, 20.0f);
            c.Inset(kFrPlaceRight, 15.0f);
            c.Inset(kFrPlaceTop, 110.0f);
            lineFlags = 0x112;
            firstBeforeSecond = true;
        } else if (flags & kFlagsLeftInset) {
            c.Inset(kFrPlaceLeft, 15.0f);
        } else if (flags & 0x100) {
            c.Inset(kFrPlaceLeft | kFrPlaceTop, 15.0f);
        } else if (offer == 7 || offer == 14 || offer == 17 || offer == 19 || offer == 31 || offer == 56) {
            lineFlags = 0x112;
        } else if (offer >= 49 && offer <= 53) {
            lineFlags = 0x112;
            firstBeforeSecond = true;
        } else {
            c.Inset(kFrPlaceLeft, 15.0f);
        }
        c.Place(FrGetChild(frame, kButton), 0x103);
        // Added after the button is placed, so it affects only the two lines.
        c.Inset(kFrPlaceTop, FrGetFontHeight(frame) / 2.0f);
        c.Place(FrGetChild(frame, firstBeforeSecond ? kLine1 : kLine2), lineFlags);
        c.Place(FrGetChild(frame, firstBeforeSecond ? kLine2 : kLine1), lineFlags);
    }

    uint32_t offer = kNoOffer;
    // Wider than the flags so that an unsigned 32-bit word never turns negative. Flags of 0 thus
    // count as arrived and show the account's offer.
    int64_t offerFlags = -1;  // none until character select sends them
};

}  // namespace ui_chpurchase

// Rows are tried in table order. Content 0x3 fails the row of 31 because 0x1 is owned, then stops
// at 14 because 0x4 is missing, even if later rows would apply too.
uint32_t UiChOfferChoose(const UiChOfferFacts &facts) {
    for (const ui_chpurchase::OfferRow &row : ui_chpurchase::kOffers)
        if (ui_chpurchase::Applies(row, facts))
            return row.offer;
    return ui_chpurchase::kNoOffer;
}

// The one place where texts, picture and size are worked out. The panel's methods pass the same
// three inputs, which keeps what is drawn in step with what is measured and placed.
UiChOfferLook UiChOfferLookFor(uint32_t offer, uint32_t flags, uint64_t extra) {
    using namespace ui_chpurchase;
    UiChOfferLook look{};
    const OfferTexts texts = TextsOfOffer(offer);
    look.title = texts.title;
    look.other = texts.other;
    look.titleStoreItem = texts.storeItemTitle;
    look.pictureOffer = offer;
    look.textureSize = 256.0f;
    look.sourceHeight = 256.0f;
    const FlagRow *row = FlagRowOf(flags, extra);
    if (row) {
        look.flagMatched = row->flag;
        look.title = row->text1;
        look.other = row->text2;
        // Cleared because the row's title replaces the one that takes an item name; left at 7 or
        // 14, it would have the promotion's title built with that parameter.
        look.titleStoreItem = 0;
        if (row->offer)
            look.pictureOffer = row->offer;
    }
    if (row && !row->offer) {
        look.picture = row->picture;
        if (row->flag == kFlagWide) {
            look.textureSize = 512.0f;
            // The rightmost 263 columns of a texture 512 wide, starting at 249.
            look.sourceX = 512.0f - 263.0f;
            look.sourceWidth = 263.0f;
            look.sourceHeight = 392.0f;
        } else {
            look.sourceX = 6.0f;
            look.sourceWidth = 244.0f;
        }
    } else {
        const OfferPicture picture = PictureOfOffer(look.pictureOffer);
        look.picture = picture.file;
        look.sourceX = float(picture.margin);
        look.sourceWidth = 256.0f - 2.0f * float(picture.margin);
    }
    // The measured size follows its own list of flags, else the offer.
    if (flags & kFlagWide) {
        look.measureWidth = 263.0f;
        look.measureHeight = 392.0f;
    } else if (flags & kFlagsMeasured244) {
        look.measureWidth = 244.0f;
        look.measureHeight = 256.0f;
    } else {
        look.measureWidth = 256.0f - 2.0f * MeasureMargin(look.pictureOffer);
        look.measureHeight = 256.0f;
    }
    return look;
}

uintptr_t UiChPurchaseProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_chpurchase::Panel>::Proc(msg, value, out);
}
