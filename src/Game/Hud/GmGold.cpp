// The gold display: an amount as platinum and gold, each with its coin,
// following the character's or the storage's money live, or a price shown
// in red while the player cannot pay it; the live coins drag that money
// away (drag kind 3 the character's, 4 the storage's), the drop target
// deciding what happens to it.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrModel.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmGoldApi.h"
#include "Text/TextApi.h"

namespace gm_gold {

constexpr uint32_t kCoinFile = 122674;
// The image holds two 32 x 32 cells side by side, which the two cell numbers below index.
constexpr FrCellSize kCoinCell{32, 32}, kCoinImage{64, 32};
constexpr uint32_t kCoinCells = 2, kCellPlatinum = 0, kCellGold = 1;
constexpr uint32_t kCoinFormat = 17, kCoinTextureOp = 7;
constexpr uint32_t kTextStyle = 0xA8300, kTextFlags = 16;
constexpr uint32_t kMsgTextColour = 74, kMsgTextFlags = 75;
constexpr uint32_t kColourNormal = 0xFFFFEAB8, kColourShort = 0xFFFC423B;
constexpr uint32_t kAmountText = 4, kLabelText = 31685;
// These style bits belong to the gold display. The icons have bits of their own below, and the
// display translates one set into the other when it creates them.
constexpr uint32_t kPlainIcons = 0x4000, kFollowCharacter = 0x8000, kFollowStorage = 0x10000;
constexpr uint32_t kPriceCarried = 0x20000, kPriceAll = 0x40000;
constexpr uint32_t kIconDragsCharacter = 0x1000, kIconDragsStorage = 0x2000;
constexpr uint32_t kDragCharacterGold = 3, kDragStorageGold = 4;
// Used on both steps of the way up: from the icon to the gold display, and from there to the
// display's parent.
constexpr uint32_t kCodeDragEnded = 6;
constexpr float kDragSide = 32;  // the dragged coin's side
constexpr uint32_t kIconLayer = 5;
constexpr FrCursorHotSpot kCoinHotSpot{7, 14};
const char16_t kCoinCursor[] = {0x111B, 0x0102, 0};

enum : uint32_t { kChildGoldIcon, kChildPlatIcon, kChildGoldText, kChildPlatText, kChildLabel };

// The caller owns the returned list and must close it.
HFrameImageList MakeCoins() {
    return FrImgListCreateGrid(kCoinFormat, kCoinTextureOp, 0, &kCoinCell, &kCoinImage, FileIdName(kCoinFile).name,
                               kCoinCells);
}

// A coin icon's creation record.
struct IconParam {
    uint32_t cell;
    // Stays the creator's; the icon duplicates the handle for itself.
    HFrameImageList list;
};

// One coin, drawn from a cell of the shared image list. With a drag style it is live: it shows a
// coin cursor while there is money and starts a drag on a press, and OnDragEnd then clears the
// drag state and tells the parent. Without one it is only a disabled picture.
class CGmGoldIcon : public CCtl {
public:
    static constexpr const char *kProcName = "GmGoldIcon";
    uint32_t cell = 0;
    HFrameImageList list = nullptr;
    // Kept apart from dragModel because a drag can run without a model, when the list or its
    // material is missing.
    bool dragging = false;
    HGrModel dragModel = nullptr;  // the coin under the pointer while a drag is under way

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *p = word ? reinterpret_cast<const IconParam *>(*word) : nullptr;
        // A missing record is tolerated: the list stays null, and the icon then draws nothing.
        if (p) {
            cell = p->cell;
            if (p->list)
                list = HandleAs<HFrameImageList>(HandleDuplicate(HandleOf(p->list)));
        }
    }
    ~CGmGoldIcon() {
        if (list)
            HandleClose(HandleOf(list));
        if (dragModel)
            HandleCloseClear(&dragModel);
    }

    // Non-zero when either drag style is set.
    uint32_t Live() const { return FrTestStyle(frame, kIconDragsCharacter | kIconDragsStorage); }

    // Asks for the money afresh on each call. The character's style wins if both are set, matching
    // the choice of drag kind in GmGoldIconDragStart.
    uint32_t Money() const {
        if (FrTestStyle(frame, kIconDragsCharacter))
            return ItCliGetGoldCharacter();
        return FrTestStyle(frame, kIconDragsStorage) ? ItCliGetGoldStorage() : 0;
    }

    // Must run whenever the money may have changed, since an empty purse cannot be dragged and
    // should not show the coin cursor. It is called at the start, on both money messages and at a
    // drag's end.
    void RefreshCursor() {
        if (Live() && Money())
            FrSetCursor(frame, kCoinCursor, &kCoinHotSpot);
        else
            FrSetCursorIndex(0, frame);
    }

    void OnInitialize() {
        if (Live()) {
            FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
            FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_STORAGE);
            RefreshCursor();
        } else {
            FrEnable(frame, 0);
        }
    }

    void OnDraw(const FrDrawParams &p) {
        if (!list)
            return;
        const FrQuadRect rect{0, 0, p.width, p.height};
        FrAddImgListImage(frame, &rect, list, cell, kIconLayer, nullptr);
    }

    void OnMouseDown(const FrMouseMsg &m) { GmGoldIconDragStart(m); }

    void GmGoldIconDragStart(const FrMouseMsg &m) {
        // A press starts nothing if it is not button 0, the icon is not live, a drag is already
        // running or there is no money.
        if (m.button != 0 || !Live() || dragging || !Money())
            return;
        // Set before FrDragBegin because OnDragEnd ignores the end of a drag, apart from the
        // cursor, while this is false.
        dragging = true;
        const uint32_t kind = FrTestStyle(frame, kIconDragsCharacter) ? kDragCharacterGold : kDragStorageGold;
        // The coin follows the pointer, the grabbed point staying under it.
        dragModel = GmGoldIconBuildModel(m.x, m.y);
        // The cursor frame gets the address of the member, not a copy of the handle, so dragModel
        // has to stay in place until that frame is destroyed. With no model the drag still goes
        // ahead, just without the coin picture.
        if (dragModel) {
            const FrSize size{kDragSide, kDragSide};
            const FrPoint hot{0, 0};
            FrCursorFrameCreate(0, CtlDragModelProc, reinterpret_cast<uintptr_t>(&dragModel), &size, &hot);
        }
        FrDragBegin(frame, 0, 0, kind, nullptr, 0);
    }

    // A 32 x 32 quad of the coin's cell moved by the press point.
    HGrModel GmGoldIconBuildModel(float x, float y) const {
        if (!list)
            return nullptr;
        float size[2] = {}, origin[2] = {};
        HGrMaterial material = FrImgListGetCell(list, cell, size, origin);
        if (!material)
            return nullptr;
        // Shifts the quad so that the pressed point becomes its origin: a press at (10, 20) gives
        // -10, -20, 22, 12.
        const float rect[4] = {-x, -y, kDragSide - x, kDragSide - y};
        const HGrModel model = GmCtlSkBuildQuadModel(rect, material, origin, size);
        // The material handle belongs to this function, so it is closed once the model has been
        // built.
        HandleCloseClear(&material);
        return model;
    }

    void OnDragEnd(const FrDragMsg &m) {
        // Comes before the early return, so the cursor is brought up to date even when this icon
        // has no drag under way.
        RefreshCursor();
        if (!dragging)
            return;
        dragging = false;
        if (dragModel) {
            // The cursor frame goes first because it was given the address of dragModel, which the
            // next step clears.
            FrCursorFrameDestroy();
            HandleCloseClear(&dragModel);
        }
        // The drag record travels by address, so receivers should use it during the notice and not
        // keep the pointer.
        FrNotifyParent(frame, kCodeDragEnded, reinterpret_cast<uintptr_t>(&m), nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == UI_MSG_ITEM_GOLD_CHARACTER || msg->id == UI_MSG_ITEM_GOLD_STORAGE)
            RefreshCursor();
        return false;
    }
};

// Shows one amount through child texts and coins. The follow styles take the amount from the
// character's or the storage's money; the price styles compare it with what the player has and
// only change the colour. GmGoldSetAmount is the one way in for a new amount, whether it comes at
// the start, from a money message or from the owner.
class CGmGold : public CCtl {
public:
    static constexpr const char *kProcName = "GmGold";
    // The whole sum counted in gold; the split into platinum is made only for showing.
    uint32_t amount = 0;

    uint32_t Style(uint32_t bits) const { return FrTestStyle(frame, bits); }

    HFrame Text(uint32_t id) {
        const HFrame text = FrCreate(frame, kTextStyle, id, CtlTextProc, 0, nullptr);
        if (text)
            FrSendMsg(text, kMsgTextFlags, kTextFlags, nullptr);
        return text;
    }

    // The children come first, since colouring and setting the amount look them up by id and
    // silently skip those that don't exist.
    void OnInitialize() {
        ASSERTMSG(!(Style(kPriceCarried) && Style(kPriceAll)), "GmGold: two price styles");
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        const HFrameImageList coins = MakeCoins();
        // Plain icons win over the follow styles, so a display can follow money live without
        // letting it be dragged.
        const uint32_t iconStyle = Style(kPlainIcons)        ? 0
                                   : Style(kFollowCharacter) ? kIconDragsCharacter
                                   : Style(kFollowStorage)   ? kIconDragsStorage
                                                             : 0;
        const IconParam gold{kCellGold, coins}, plat{kCellPlatinum, coins};
        // The creation records live on this stack frame, so the icon has to read them while it is
        // being created; OnCreate does so and duplicates the list, which lets the local handle be
        // closed below.
        FrCreate(frame, iconStyle, kChildGoldIcon, GmGoldIconProc, reinterpret_cast<uintptr_t>(&gold), nullptr);
        FrCreate(frame, iconStyle, kChildPlatIcon, GmGoldIconProc, reinterpret_cast<uintptr_t>(&plat), nullptr);
        if (coins)
            HandleClose(HandleOf(coins));
        Text(kChildGoldText);
        Text(kChildPlatText);
        // The label exists only in this style, and Parts reports it by looking for the child.
        if (Style(kGmGoldSingleNumber)) {
            if (const HFrame label = Text(kChildLabel))
                CtlTextSetText(label, TextEncodeId(kLabelText));
        }
        // The base colour must come before the amount: with a price style, setting the amount
        // recolours the texts, and a later call here would wipe that out.
        Colour(kColourNormal);
        if (Style(kFollowCharacter)) {
            FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
            GmGoldSetAmount(ItCliGetGoldCharacter());
        } else if (Style(kFollowStorage)) {
            FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_STORAGE);
            GmGoldSetAmount(ItCliGetGoldStorage());
        } else {
            GmGoldSetAmount(0);
        }
        // A price depends on money the display may not be following, so it listens for changes of
        // that money too; the wider price style also listens to the storage.
        if (Style(kPriceCarried | kPriceAll))
            FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
        if (Style(kPriceAll))
            FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_STORAGE);
    }

    void Colour(uint32_t colour) {
        for (uint32_t id : {kChildPlatText, kChildGoldText, kChildLabel})
            if (const HFrame text = FrGetChild(frame, int32_t(id)))
                FrSendMsg(text, kMsgTextColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
    }

    // An exact match is enough to pay. For a price of 500 with 300 carried and 200 stored, the
    // combined style stays normal and the carried style turns red. It needs one of the price
    // styles.
    void GmGoldRefreshColour() {
        uint32_t have = 0;
        if (Style(kPriceAll))
            have = ItCliGetGoldCharacter() + ItCliGetGoldStorage();
        else if (Style(kPriceCarried))
            have = ItCliGetGoldCharacter();
        else
            ASSERTMSG(false, "GmGold: a colour refresh without a price style");
        Colour(have < amount ? kColourShort : kColourNormal);
    }

    void Show(uint32_t id, bool shown) {
        if (const HFrame child = FrGetChild(frame, int32_t(id)))
            FrShow(child, shown ? 1 : 0);
    }

    void SetText(uint32_t id, uint32_t number) {
        if (const HFrame text = FrGetChild(frame, int32_t(id)))
            CtlTextSetText(text, TextEncodeIdParams(kAmountText, {{1, number}}));
    }

    // With P for kGmGoldPerPlatinum, an amount of 2P + 5 is split into 2 and 5; in the
    // single-number style the gold text takes the whole amount instead. Visibility is set here as
    // well, because Parts later reads it from the children.
    void GmGoldSetAmount(uint32_t a) {
        amount = a;
        const uint32_t style = Style(0xFFFFFFFFu);
        const bool plat = GmGoldPlatinumShown(a, style) != 0;
        Show(kChildPlatText, plat);
        Show(kChildPlatIcon, plat);
        Show(kChildGoldText, true);
        Show(kChildGoldIcon, true);
        SetText(kChildGoldText, Style(kGmGoldSingleNumber) ? a : a % kGmGoldPerPlatinum);
        // A hidden platinum text keeps its old number, which is replaced before it matters again.
        if (plat)
            SetText(kChildPlatText, a / kGmGoldPerPlatinum);
        // Needs the new amount already stored, as the comparison reads the member.
        if (Style(kPriceCarried | kPriceAll))
            GmGoldRefreshColour();
        // New digits can change the texts' widths, so both the display's own size and its
        // children's places have to be worked out again.
        FrInvalidateSize(frame);
        FrInvalidateLayout(frame);
    }

    bool Shown(uint32_t id) {
        const HFrame child = FrGetChild(frame, int32_t(id));
        return child && FrIsVisible(child);
    }

    // Measures the texts with a width limit of 100000, in effect none, so they report their
    // natural width. A child that doesn't exist leaves its sizes at zero.
    GmGoldParts Parts(float height) {
        GmGoldParts p{};
        const FrSize available{100000.0f, height};
        auto measure = [&](uint32_t id, float *out) {
            if (const HFrame child = FrGetChild(frame, int32_t(id))) {
                FrSize size{};
                FrMeasure(&size, child, &available);
                out[0] = size.w;
                out[1] = size.h;
            }
        };
        measure(kChildGoldText, p.goldText);
        measure(kChildPlatText, p.platText);
        measure(kChildLabel, p.label);
        p.platShown = Shown(kChildPlatText);
        p.hasLabel = FrGetChild(frame, kChildLabel) ? 1 : 0;
        return p;
    }

    void OnMeasure(const FrMeasureRecord &m) {
        float w = 0, h = 0;
        GmGoldMeasure(Parts(m.height), m.height, &w, &h);
        // The caller may pass no place for the result.
        if (m.desired)
            *m.desired = FrSize{w, h};
    }

    void Place(uint32_t id, const float *at, float width, float height) {
        if (const HFrame child = FrGetChild(frame, int32_t(id))) {
            const FrPoint offset{at[0], at[1]};
            const FrSize size{width, height};
            FrSetRect(child, &offset, &size);
        }
    }

    void OnArranged(const FrArrangedMsg &a) { GmGoldArrange(a.right - a.left, a.top - a.bottom); }

    void GmGoldArrange(float w, float h) {
        // The leading :: picks the free function; inside the class the bare name would find this
        // two-argument member instead. The widths come back in the order gold text, platinum text,
        // label, and the texts are made as high as the coin.
        const GmGoldPlaces g = ::GmGoldArrange(Parts(h), Style(0xFFFFFFFFu), w, h);
        Place(kChildGoldIcon, g.goldIcon, g.coin, g.coin);
        Place(kChildGoldText, g.goldText, g.widths[0], g.coin);
        Place(kChildPlatIcon, g.platIcon, g.coin, g.coin);
        Place(kChildPlatText, g.platText, g.widths[1], g.coin);
        Place(kChildLabel, g.label, g.widths[2], g.coin);
    }

    // Passes an icon's drag end on to the parent with the same code and data, so the owner need
    // not know the icons. Other notices stop here.
    void OnNotifyChild(FrNotifyRecord &n) {
        if ((n.childId == kChildGoldIcon || n.childId == kChildPlatIcon) && n.code == kCodeDragEnded)
            FrNotifyParent(frame, kCodeDragEnded, n.data, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmGoldSetAmount:
            GmGoldSetAmount(uint32_t(value));
            return true;
        case UI_MSG_ITEM_GOLD_CHARACTER:
        case UI_MSG_ITEM_GOLD_STORAGE: {
            const uint32_t *w = UiArg<UI_MSG_ITEM_GOLD_CHARACTER>(value);
            // Whether a message brings a new amount depends on which money the display follows:
            // storage news is no new amount for a display that follows the character.
            const bool live = msg->id == UI_MSG_ITEM_GOLD_CHARACTER ? Style(kFollowCharacter) : Style(kFollowStorage);
            if (w && live)
                GmGoldSetAmount(w[1]);
            else if (Style(kPriceCarried | kPriceAll))
                GmGoldRefreshColour();
            return true;
        }
        default:
            return false;
        }
    }
};

}  // namespace gm_gold

uintptr_t GmGoldIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_gold::CGmGoldIcon>::Proc(msg, value, out);
}

uintptr_t GmGoldProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_gold::CGmGold>::Proc(msg, value, out);
}

// Gives 0 when the frame has no gold display object, which a caller can't tell from a real amount
// of 0.
uint32_t GmGoldGetAmount(HFrame frame) {
    const gm_gold::CGmGold *g = CtlInstanceOf<gm_gold::CGmGold>(frame);
    return g ? g->amount : 0;
}
