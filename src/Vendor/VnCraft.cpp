// The crafter's page (page kind 3): the items a crafter makes, each with
// its formula's gold, skill points and materials; the selected item in a
// detail entry whose quantity what the player carries limits; and the craft
// sent with the smallest material stacks that cover it. The page keeps the
// element cache current from the inventory's messages while it exists.
#include <algorithm>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/Controls/UiTipApi.h"
#include "Vendor/VendorInt.h"

// The messages of the entry's parts: a cell's material {kind, needed,
// carried}, the formula row's {formula, multiplier, quantity}, the points
// cost's points.
struct VnCraftCellSet {
    // Needed is the total for the whole craft, already multiplied out by the row; carried is the
    // player's total of that kind.
    uint32_t kind, needed, carried;
};
// The three messages share the number 70 without clashing because each goes to a different class
// of frame: the cell, the material row and the points cost.
enum VnCraftCellMsg : uint32_t { kVnCraftCellMsgSet = 70 };
VD_UI_PAYLOAD(kVnCraftCellMsgSet, const VnCraftCellSet *)
struct VnCraftFormulaSet {
    uint32_t formula, multiplier, quantity;
};
enum VnCraftFormulaMsg : uint32_t { kVnCraftFormulaMsgSet = 70 };
VD_UI_PAYLOAD(kVnCraftFormulaMsgSet, const VnCraftFormulaSet *)
enum VnCraftPointsMsg : uint32_t { kVnCraftPointsMsgSet = 70 };
VD_UI_PAYLOAD(kVnCraftPointsMsgSet, uint32_t)

// Named apart: the unity build shares one file between the pages.
namespace vn_craft {
namespace {

constexpr uint32_t kHelpStyle = 0x40000, kHelpText = 975;
constexpr uint32_t kGoldInvStyle = 0xc000;
constexpr uint32_t kGoldTextStyle = 0x10000, kGoldText = 1043;
constexpr uint32_t kGoldTextColor = 0xFFFFEAB8;  // 255, 234, 184
constexpr uint32_t kListStyle = 0x20000, kListContentStyle = 0x18000;
constexpr uint32_t kDetailStyle = kVnItemDetail | kFrStyleHidden;
constexpr uint32_t kCraftStyle = 0x20000 | kFrStyleDisabled, kCraftText = 972;
constexpr uint32_t kExitStyle = 0x20000, kExitText = 967;
constexpr uint32_t kTooManyStacksText = 976;

constexpr uint32_t kEntryGoldStyle = 0x20300;
constexpr uint32_t kEntryFormulaStyle = 0x3300;
constexpr uint32_t kEntryPointsStyle = 0x301;
constexpr uint32_t kEntryQuantityStyle = 0x301;
constexpr uint32_t kCellStyle = 0x301, kCellDetail = 0x1000, kCellTips = 0x2000;
constexpr uint32_t kCellCountStyle = 0x20300;
constexpr uint32_t kPointsChildStyle = 0x300;

constexpr uint32_t kFlagOne = 0x4, kStackable = 0x80000;
// Limit caps the quantity of one craft with these: kStackMax for items flagged kStackable,
// kSingleMax for the others.
constexpr uint32_t kStackMax = 250, kSingleMax = 10;
constexpr uint32_t kPending = 0x1;
constexpr uint32_t kSkillPoints = 13;
constexpr uint32_t kListForwarded = 6;
// The cells have the child ids 0 to 3, so the loops over them use the index as the id.
constexpr uint32_t kFormulaCells = 4;

// Texts of the costs and their tips.
constexpr uint32_t kCountText = 4, kMaterialTip = 2506, kShortTip = 974, kEnoughTip = 973;
constexpr uint32_t kPointsName = 69952, kNoKindName = 3;
constexpr uint32_t kTipStyle = 0x1000, kTipAnchor = 10, kTipAlign = 3;
constexpr uint32_t kShortColor = 0xFFFC423B;   // 252, 66, 59
constexpr uint32_t kEnoughColor = 0xFFFFEAB8;  // 255, 234, 184
constexpr uint32_t kPointsShortColor = 0xFFFF0000;
constexpr uint32_t kPointsColor = 0xFFFFFFFF;

// The material icons: 41 cells of 16 x 16 from one 128 x 128 picture; the
// last one hides the icon.
constexpr uint32_t kMaterialIconFile = 143027, kNoIcon = 41;
constexpr float kIconSide = 16.0f;
// The skill-point picture.
constexpr uint32_t kPointsPictureFile = 329774;
constexpr uint32_t kPictureTextureFlags = 48, kPictureOp = 7, kPictureBlend = 18, kPictureMaterialFlags = 992;

// Row layout.
constexpr float kRowGoldWidth = 80, kRowGoldHeight = 14;
constexpr float kRowImgWidth = 20, kRowImgHeight = 24;
constexpr float kDetailHeight = 155;

constexpr FrFormControlDef kCraftPageForm[] = {
    {kVnCraftHelp, 8, 8, 384, 24, 2 | 4 | 8, 0, 0},
    {kVnCraftList, 8, 36, 384, 200, 2 | 4 | 8 | 1, 0, 0},
    {kVnCraftDetail, 8, 240, 384, 155, 2 | 4 | 1, 0, 0},
    {kVnCraftGoldText, 8, 400, 120, 24, 2 | 1, 0, 0},
    {kVnCraftGoldInv, 132, 400, 120, 24, 2 | 1, 0, 0},
    {kVnCraftBtnCraft, 180, 428, 100, 28, 4 | 1, 0, 0},
    {kVnCraftBtnExit, 292, 428, 100, 28, 4 | 1, 0, 0},
};

// One image list serves all material cells. VnCraftMaterialCellProc creates it when the class is
// set up and closes it when the class is shut down.
HFrameImageList g_materialIcons = nullptr;

// The formula an offered item names, null (logged) when the server sent it
// without one.
const CraftRecipe *FormulaOf(uint32_t formula) {
    // Valid formulas run from 0 to kConstRecipeCount - 1, so the count itself can stand for no
    // formula, as ShowCosts uses it.
    if (formula >= kConstRecipeCount) {
        LogRateLimited(1, __FILE__, __LINE__, "Vendor: a craft item without a formula (%u) cannot be made", formula);
        return nullptr;
    }
    return ConstItemGetRecipe(formula);
}

// The unused first parameter is there because Maximum hands this function to ConstItemCraftLimit
// as a callback. An unknown kind or a missing cache counts as nothing carried.
uint32_t Stock(void *, uint32_t kind) {
    return kind < kVnElementKinds && VnElementCacheExists() ? VnElementCacheGetTotal(kind) : 0;
}

void SetTextColor(HFrame text, uint32_t color) {
    if (text)
        FrSendMsg(text, 74, reinterpret_cast<uintptr_t>(&color), nullptr);
}

// The encoded name of a material kind.
TextString KindName(uint32_t kind) {
    return kind < kConstItemKindCount ? TextEncodeId(ConstGetItemType(kind)->nameId) : TextEncodeId(kNoKindName);
}

// A tip of the cost text: enough, or short by shortfall.
TextString CostTip(TextString cost, uint32_t needed, uint32_t have) {
    // The test also guards the subtraction, which would wrap if have were larger. With 10 needed
    // and 7 carried the tip reports 3; with 10 of 10 it is the enough tip.
    if (have < needed)
        return TextEncodeIdParams(kShortTip, {{10, cost}, {1, needed - have}});
    return TextEncodeIdParams(kEnoughTip, {{10, cost}});
}

void SetTextTip(HFrame frame, TextString text) {
    // The size is in bytes and takes in the terminating null: a text of 5 characters gives 12.
    FrSetTip(frame, kTipStyle, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
    const FrPoint offset{0, 0};
    FrSetTipParams(frame, kTipAnchor, kTipAlign, &offset);
}

float Width(const FrArrangedMsg &a) {
    return std::max(a.right - a.left, 0.0f);
}
float Height(const FrArrangedMsg &a) {
    return std::max(a.top - a.bottom, 0.0f);
}
FrSize Desired(HFrame f, float width, float height) {
    FrSize size{0, 0};
    const FrSize room{width, height};
    // A missing or hidden frame measures as zero, so callers can add up sizes without testing for
    // it. Without the test a hidden cell would still claim room.
    if (f && FrIsVisible(f))
        FrMeasure(&size, f, &room);
    return size;
}

// One material of a formula: its icon and, in a detail entry, how many are
// needed, red when the player carries fewer.

class VnCraftMaterialCell : public CCtl {
public:
    static constexpr const char *kProcName = "VnCraftMaterialCell";

    void OnInitialize() {
        // Entries in the list show bare icons; the number needed appears in the detail entry only.
        // The other methods therefore look for the count frame before using it.
        if (FrTestStyle(frame, kCellDetail))
            FrCreate(frame, kCellCountStyle, kVnCraftCellCount, CtlTextProc, 0, nullptr);
        FrCreate(frame, 0, kVnCraftCellIcon, CtlImageListProc, 0, nullptr);
        if (!FrTestStyle(frame, kCellTips))
            FrSetMouseFlags(frame, 0, ~0u);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kVnCraftCellMsgSet)
            return false;
        if (const VnCraftCellSet *set = UiArg<kVnCraftCellMsgSet>(value))
            Set(*set);
        return true;
    }
    void OnArranged(const FrArrangedMsg &a) {
        const float w = Width(a), h = Height(a);
        GmCtlPut(FrGetChild(frame, kVnCraftCellIcon), w - kIconSide, (h - kIconSide) / 2, kIconSide, kIconSide);
        if (const HFrame count = FrGetChild(frame, kVnCraftCellCount)) {
            // The icon sits at the right edge and the number directly left of it. In a cell 50
            // wide with a number 12 wide, the icon starts at 34 and the number at 22.
            const FrSize size = Desired(count, w, h);
            GmCtlPut(count, w - kIconSide - size.w, (h - size.h) / 2, size.w, size.h);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        // Without a count frame the first term is zero and the cell is just as large as its icon.
        const FrSize count = Desired(FrGetChild(frame, kVnCraftCellCount), m.width, m.height);
        *m.desired = {count.w + kIconSide, std::max(count.h, kIconSide)};
    }

private:
    void Set(const VnCraftCellSet &set) {
        m_set = set;
        const uint32_t cell = VnCraftMaterialIcon(set.kind);
        if (const HFrame icon = FrGetChild(frame, kVnCraftCellIcon)) {
            CtlImageListSetImage(icon, g_materialIcons, int32_t(cell));
            // kNoIcon is one past the last picture, so a kind without a picture hides the icon
            // instead of showing a wrong one.
            FrShow(icon, cell != kNoIcon ? 1 : 0);
        }
        if (const HFrame count = FrGetChild(frame, kVnCraftCellCount)) {
            CtlTextSetText(count, TextEncodeIdParams(kCountText, {{1, set.needed}}));
            // Carrying exactly what is needed counts as enough. CostTip draws the line at the same
            // place, so colour and tip agree.
            SetTextColor(count, set.carried < set.needed ? kShortColor : kEnoughColor);
        }
        if (FrTestStyle(frame, kCellTips)) {
            const TextString cost = TextEncodeIdParams(kMaterialTip, {{1, set.needed}, {10, KindName(set.kind)}});
            SetTextTip(frame, CostTip(cost, set.needed, set.carried));
        }
        // The number's width may have changed, and the row places its cells by their measured
        // sizes.
        FrInvalidateSize(frame);
    }

    VnCraftCellSet m_set{};
};

uintptr_t VnCraftMaterialCellProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit:
        // The test keeps a second set-up from replacing a live list and losing its handle. Both
        // class messages still go on to the base procedure below.
        if (!g_materialIcons) {
            const FrCellSize cell{16, 16}, image{128, 128};
            g_materialIcons = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image,
                                                  FileIdName(kMaterialIconFile).name, kNoIcon);
        }
        break;
    case kFrMsgClassShutdown:
        if (g_materialIcons)
            HandleClose(HandleOf(g_materialIcons));
        // Cleared so that a later class set-up creates the list again instead of using a closed
        // handle.
        g_materialIcons = nullptr;
        break;
    default:
        break;
    }
    return CtlInstanceProc<VnCraftMaterialCell>(msg, value, out);
}

// A formula's materials, laid out right to left.

class VnCraftMaterialRow : public CCtl {
public:
    static constexpr const char *kProcName = "VnCraftMaterialRow";

    void OnInitialize() {
        // The parent is the craft entry, and its detail style decides whether the cells show
        // numbers. The tip style is passed down from the row's own style.
        const bool detail = FrTestStyle(FrGetParent(frame), kVnItemDetail) != 0;
        const uint32_t style = (detail ? kCellStyle | kCellDetail : kCellStyle) | (FrTestStyle(frame, kCellTips) ? kCellTips : 0);
        for (uint32_t i = 0; i < kFormulaCells; ++i)
            FrCreate(frame, style, i, VnCraftMaterialCellProc, 0, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kVnCraftFormulaMsgSet)
            return false;
        if (const VnCraftFormulaSet *set = UiArg<kVnCraftFormulaMsgSet>(value))
            Set(*set);
        return true;
    }
    void OnArranged(const FrArrangedMsg &a) {
        const float h = Height(a);
        float right = Width(a);
        // Placing starts with the last cell at the right edge and moves left. With a width of 100
        // and two visible cells of 30 and 20, the second starts at 80 and the first at 50, so the
        // order still reads left to right.
        for (int32_t i = kFormulaCells - 1; i >= 0; --i) {
            const HFrame cell = FrGetChild(frame, i);
            if (!cell || !FrIsVisible(cell))
                continue;
            const FrSize size = Desired(cell, right, h);
            right -= size.w;
            GmCtlPut(cell, right, (h - size.h) / 2, size.w, size.h);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        FrSize sum{0, 0};
        for (uint32_t i = 0; i < kFormulaCells; ++i) {
            // Hidden cells add nothing, so the row is as wide as the materials shown.
            const FrSize size = Desired(FrGetChild(frame, int32_t(i)), m.width, m.height);
            sum.w += size.w;
            sum.h = std::max(sum.h, size.h);
        }
        *m.desired = sum;
    }

private:
    void Set(const VnCraftFormulaSet &set) {
        const CraftRecipe *recipe = set.formula < kConstRecipeCount ? ConstItemGetRecipe(set.formula) : nullptr;
        // Without a recipe no cell is shown, and a recipe with more than four materials shows its
        // first four. Gather goes through the whole list regardless.
        const uint32_t shown = recipe ? std::min(recipe->materialCount, kFormulaCells) : 0;
        for (uint32_t i = 0; i < kFormulaCells; ++i) {
            const HFrame cell = FrGetChild(frame, int32_t(i));
            if (i < shown) {
                const CraftMaterial &m = recipe->materials[i];
                // The product is taken in 64 bits and capped on the way into the cell. Multiplied
                // in 32 bits, 70000 times 70000 would wrap to 605032704 and look affordable;
                // capped, it shows the largest value instead.
                const uint64_t needed = uint64_t(m.quantity) * set.multiplier * set.quantity;
                const VnCraftCellSet cellSet{m.kind, uint32_t(std::min<uint64_t>(needed, 0xFFFFFFFFu)), Stock(nullptr, m.kind)};
                FrSendMsg(cell, kVnCraftCellMsgSet, UiWord<kVnCraftCellMsgSet>(&cellSet), nullptr);
            }
            FrShow(cell, i < shown ? 1 : 0);
        }
        FrInvalidateSize(frame);
    }
};

// The skill points a craft costs, red with its shortfall when the player
// has fewer.

class VnCraftPointsCost : public CCtl {
public:
    static constexpr const char *kProcName = "VnCraftPointsCost";

    void OnInitialize() {
        FrCreate(frame, kPointsChildStyle, kVnCraftPointsText, CtlTextMlProc, 0, nullptr);
        const HFrame image = FrCreate(frame, kPointsChildStyle, kVnCraftPointsImage, CtlImgProc, 0, nullptr);
        if (HGrTexture texture = GrTextureCreateFromFile(FileIdName(kPointsPictureFile).name, kPictureTextureFlags)) {
            const uint32_t op = kPictureOp, blend = kPictureBlend;
            const HGrMaterial material =
                GrMaterialCreate(1, &texture, &op, &blend, nullptr, nullptr, kPictureMaterialFlags, 0);
            // Texture and material are closed as soon as they are handed on, so the object holds
            // no handles and needs no clean-up of its own.
            HandleClose(HandleOf(texture));
            if (material) {
                const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {kIconSide, kIconSide};
                CtlImgSetImage(image, material, extent, origin, natural);
                HandleClose(HandleOf(material));
            }
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kVnCraftPointsMsgSet)
            return false;
        const uint32_t points = UiArg<kVnCraftPointsMsgSet>(value);
        // The player's points are read at the time of the message and not kept. A change in points
        // reaches this control because VnCraftItem refreshes and sends its cost again.
        const uint32_t have = ChCliGetPoints(kSkillPoints);
        const HFrame text = FrGetChild(frame, kVnCraftPointsText);
        CtlTextMlSetText(text, TextEncodeIdParams(kCountText, {{1, points}}));
        const uint32_t color = have < points ? kPointsShortColor : kPointsColor;
        FrSendMsg(text, 77, reinterpret_cast<uintptr_t>(&color), nullptr);
        const TextString cost = TextEncodeIdParams(kMaterialTip, {{1, points}, {10, TextEncodeId(kPointsName)}});
        SetTextTip(frame, CostTip(cost, points, have));
        FrInvalidateSize(frame);
        return true;
    }
    void OnArranged(const FrArrangedMsg &a) {
        const float w = Width(a), h = Height(a);
        GmCtlPut(FrGetChild(frame, kVnCraftPointsImage), w - kIconSide, (h - kIconSide) / 2, kIconSide, kIconSide);
        const HFrame text = FrGetChild(frame, kVnCraftPointsText);
        // The text is measured in the room left of the picture, never below zero, and set against
        // the picture's left edge.
        const FrSize size = Desired(text, std::max(w - kIconSide, 0.0f), h);
        GmCtlPut(text, w - kIconSide - size.w, (h - size.h) / 2, size.w, size.h);
    }
    void OnMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        // The picture's side is counted even if its file did not load, so the layout is the same
        // either way.
        const FrSize text = Desired(FrGetChild(frame, kVnCraftPointsText), m.width, m.height);
        *m.desired = {text.w + kIconSide, std::max(text.h, kIconSide)};
    }
};

// A row's creation record: the item first, as every item entry reads it.
struct CraftItemInit {
    uint32_t item;
    const VnPageOpenRecord *record;
};

// The craft entry: the item entry with its costs and, in the detail view,
// the quantity the player can make.
class VnCraftItem : public VnItem {
public:
    static constexpr const char *kProcName = "VnCraftItem";

    // The cost controls are created before SetItem, so an item given at creation finds them in
    // place. A list row gets its item that way; the detail is created without one and receives it
    // by message on selection.
    void OnInitialize() {
        VnCreateGold(frame, kEntryGoldStyle, kVnCraftItemGold, u"Gold");
        FrCreate(frame, kEntryFormulaStyle, kVnCraftItemFormula, CtlInstanceProc<VnCraftMaterialRow>, 0, u"Formula");
        FrCreate(frame, kEntryPointsStyle, kVnCraftItemPoints, CtlInstanceProc<VnCraftPointsCost>, 0, u"SkillPoint");
        // Only the detail has a quantity control. Refresh tests for it, and a list row shows its
        // costs for a quantity of 1.
        if (Detail())
            FrCreate(frame, kEntryQuantityStyle, kVnCraftItemQuantity, CtlInstanceProc<VnQuantity>, 0,
                     u"QuantityEdit");
        Build();
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
        if (m_hasCreateItem)
            SetItem(m_createItem);
    }

    // Reset tells a new item from a change in what the player has. A new item puts the quantity
    // back to 1 and always reports; otherwise the chosen quantity is kept and a report follows
    // only if the item became makeable or stopped being so.
    void Refresh(uint32_t reset) override {
        BaseRefresh();
        const uint32_t f = item ? VnCraftLimit(item) : 0;
        uint32_t q = 1;
        if (const HFrame quantity = FrGetChild(frame, kVnCraftItemQuantity)) {
            // The maximum is raised to at least 1, so a limit of 0 does not give the control an
            // empty range. It is sent before the value is read below.
            FrSendMsg(quantity, kVnQuantityMsgMaximum, UiWord<kVnQuantityMsgMaximum>(std::max(f, 1u)), nullptr);
            // With a limit of 0 or 1 there is nothing to choose, so the control is hidden.
            FrShow(quantity, f > 1 ? 1 : 0);
            if (reset)
                FrSendMsg(quantity, kVnQuantityMsgValue, UiWord<kVnQuantityMsgValue>(1), nullptr);
            else
                q = std::max(VnQuantityGetValue(quantity), 1u);
        }
        ShowCosts(q);
        const uint32_t now = f != 0 ? 1 : 0;
        // Stops repeated icon updates and notifications while stock or points change without
        // crossing between none and some.
        if (!reset && now == craftable)
            return;
        craftable = now;
        RefreshIcon();
        // The page enables its craft button from this notification; rows in the list stay silent.
        if (Detail())
            FrNotifyParent(frame, kVnCraftNotifyCraftable, craftable, nullptr);
    }

    // Another quantity changes the costs shown but not the limit, so the cheaper ShowCosts is
    // enough. A value of 0 is shown as 1.
    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId == kVnCraftItemQuantity && n.code == kVnQuantityNotifyChanged)
            ShowCosts(std::max(uint32_t(n.data), 1u));
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        // The answer goes into the word that out points to and is at least 1, even if the control
        // holds 0 or does not exist.
        case kVnCraftItemMsgQuantity: {
            ASSERTMSG(item, "VnCraftItem: no item");
            ASSERTMSG(out, "VnCraftItem: no answer word");
            const HFrame quantity = FrGetChild(frame, kVnCraftItemQuantity);
            ASSERTMSG(quantity, "VnCraftItem: no quantity control");
            if (out)
                *static_cast<uint32_t *>(out) = quantity ? std::max(VnQuantityGetValue(quantity), 1u) : 1;
            return true;
        }
        case kVnCraftItemMsgMaterial:
            // Asking UsesKind first spares entries whose formula does not contain the material.
            // Passing 0 keeps the quantity the player has set.
            if (item && UsesKind(UiArg<kVnCraftItemMsgMaterial>(value)))
                Refresh(0);
            return true;
        case UI_MSG_POINTS_CHANGED:
            if (item && UiArg<UI_MSG_POINTS_CHANGED>(value) == kSkillPoints)
                Refresh(0);
            return false;
        case UI_MSG_ITEM_GOLD_CHARACTER:
            if (Detail() && item)
                Refresh(0);
            return false;
        default:
            // Messages not handled here go to the item entry, which deals with setting and
            // clearing the item among others.
            return VnItem::OnMessage(msg, value, out);
        }
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = Width(a), h = Height(a);
        const float fh = FrGetFontHeight(frame);
        GmCtlPut(FrGetChild(frame, kVnItemSelection), 0, 0, w, std::max(h - 2, 0.0f));
        const HFrame gold = FrGetChild(frame, kVnCraftItemGold);
        const HFrame formula = FrGetChild(frame, kVnCraftItemFormula);
        const HFrame points = FrGetChild(frame, kVnCraftItemPoints);
        const HFrame img = FrGetChild(frame, kVnItemImg);
        const HFrame name = FrGetChild(frame, kVnItemName);
        if (!Detail()) {
            float right = w;
            GmCtlPut(gold, right - kRowGoldWidth, (h - kRowGoldHeight) / 2, kRowGoldWidth, kRowGoldHeight);
            // In a row the gold takes the right end, the materials come left of it and the points
            // left of those. At a width of 400 and a font height of 12 the gold starts at 320 and
            // the next part must end by 308.
            right -= kRowGoldWidth + fh;
            for (const HFrame f : {formula, points}) {
                if (!f || !FrIsVisible(f))
                    continue;
                const FrSize size = Desired(f, right, h);
                right -= size.w;
                GmCtlPut(f, right, (h - size.h) / 2, size.w, size.h);
            }
            GmCtlPut(img, 0, (h - kRowImgHeight) / 2, kRowImgWidth, kRowImgHeight);
            const float left = kRowImgWidth + fh;
            // The name gets what the costs leave over, so they have to be placed first.
            GmCtlPut(name, left, 0, right - left, h);
            return;
        }
        // The detail: the icon and name on top, the description under them,
        // the costs and the quantity along the bottom.
        constexpr float kImg = 56, kGap = 4, kCostsHeight = 24, kQuantityWidth = 144;
        // Heights count up from the bottom edge. At the standard height of 155 the icon starts at
        // 95 and the description runs from 32 to 91, one gap below it; the costs lie under that,
        // from 4 to 28.
        GmCtlPut(img, kGap, h - kGap - kImg, kImg, kImg);
        GmCtlPut(name, 2 * kGap + kImg, h - kGap - kImg, w - 3 * kGap - kImg, kImg);
        GmCtlPut(FrGetChild(frame, kVnItemDesc), kGap, kCostsHeight + 2 * kGap, w - 2 * kGap,
            h - kImg - kCostsHeight - 4 * kGap);
        GmCtlPut(FrGetChild(frame, kVnCraftItemQuantity), w - kGap - kQuantityWidth, kGap, kQuantityWidth, kCostsHeight);
        float left = kGap;
        GmCtlPut(gold, left, kGap, kRowGoldWidth, kCostsHeight);
        left += kRowGoldWidth + fh;
        // Here the parts run left to right, the reverse of a list row. A formula without a points
        // cost leaves no hole, as hidden parts are skipped.
        for (const HFrame f : {formula, points}) {
            if (!f || !FrIsVisible(f))
                continue;
            const FrSize size = Desired(f, w, kCostsHeight);
            GmCtlPut(f, left, kGap + (kCostsHeight - size.h) / 2, size.w, size.h);
            left += size.w + fh;
        }
    }
    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = {m.width, Detail() ? kDetailHeight : std::max(2 * FrGetFontHeight(frame), kRowImgHeight)};
    }

    uint32_t craftable = 0;

private:
    bool UsesKind(uint32_t kind) const {
        // kVnCraftAnyMaterial stands for a change that may concern every formula, so it matches
        // before the formula is looked at.
        if (kind == kVnCraftAnyMaterial)
            return true;
        const uint32_t formula = ItCliItemGetExtraId(item);
        if (formula >= kConstRecipeCount)
            return false;
        const CraftRecipe *recipe = ConstItemGetRecipe(formula);
        for (uint32_t i = 0; i < recipe->materialCount; ++i)
            if (recipe->materials[i].kind == kind)
                return true;
        return false;
    }

    void ShowCosts(uint32_t q) {
        // Without an item the formula becomes kConstRecipeCount, which is out of range: the recipe
        // is null, the gold shows 0, the points are hidden and the material row hides all its
        // cells.
        const uint32_t formula = item ? ItCliItemGetExtraId(item) : kConstRecipeCount;
        const CraftRecipe *recipe = formula < kConstRecipeCount ? ConstItemGetRecipe(formula) : nullptr;
        // Gold and points grow with the quantity alone; the item's multiplier applies to materials
        // only. At a cost of 50 and a quantity of 3 the gold is 150 whatever the multiplier.
        const uint64_t gold = recipe ? uint64_t(recipe->goldCost) * q : 0;
        VnShowGold(FrGetChild(frame, kVnCraftItemGold), uint32_t(std::min<uint64_t>(gold, 0xFFFFFFFFu)));
        const HFrame points = FrGetChild(frame, kVnCraftItemPoints);
        if (recipe && recipe->pointsCost) {
            const uint64_t cost = uint64_t(recipe->pointsCost) * q;
            FrSendMsg(points, kVnCraftPointsMsgSet, UiWord<kVnCraftPointsMsgSet>(uint32_t(std::min<uint64_t>(cost, 0xFFFFFFFFu))),
                      nullptr);
            FrShow(points, 1);
        } else {
            FrShow(points, 0);
        }
        const VnCraftFormulaSet set{formula, item ? ItCliItemGetExtraByte(item) : 0, q};
        FrSendMsg(FrGetChild(frame, kVnCraftItemFormula), kVnCraftFormulaMsgSet, UiWord<kVnCraftFormulaMsgSet>(&set), nullptr);
        // The costs may have changed width or visibility, and the neighbours are placed from their
        // sizes.
        FrInvalidateLayout(frame);
    }
};

// The page joins the list of goods, one detail entry and the craft button. Selecting a row fills
// the detail; the detail reports whether the item can be made, which sets the button; Craft then
// reads item and quantity back from the detail.
class VnCraft : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnCraft";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // A vendor may offer two craft pages: they share one cache, which the
    // first of them keeps current for both and the last destroys.
    void OnDestroy() override {
        // The page takes itself off the list before the test, otherwise the list would never be
        // empty and the cache never destroyed. If the front page goes, the next one takes over the
        // cache.
        std::erase(Pages(), this);
        if (Pages().empty())
            VnElementCacheDestroy();
    }

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *head = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(head, "VnCraft: no page record");
        ASSERTMSG(!head || head->kind == kVnPageCraft, "VnCraft: another page's record");
        m_record = VnPageStep<ChCliDialogValueListStep>(head);
    }

    void OnInitialize() {
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrRegisterMsg(frame, UI_MSG_ITEM_PLACED);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        FrRegisterMsg(frame, UI_MSG_ITEM_CHANGED);
        // The stand-in of the gold display follows the gold itself.
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
        // The cache must exist before Build, because the rows work out their limits from its
        // totals as they are created. The test comes before this page joins the list, so that the
        // first page is the one that creates it.
        if (Pages().empty())
            VnElementCacheCreate();
        Pages().push_back(this);
        Build();
        m_record = nullptr;  // it lives for the broadcast that made the page
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnCraftBtnCraft:
            if (n.code == kCtlNotifyClicked)
                Craft();
            break;
        case kVnCraftBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        case kVnCraftList:
            ListNotified(n);
            break;
        case kVnCraftDetail:
            // The detail reports on each new item and whenever the item becomes makeable or stops
            // being so; the button simply follows.
            if (n.code == kVnCraftNotifyCraftable)
                FrEnable(FrGetChild(frame, kVnCraftBtnCraft), n.data ? 1 : 0);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // Both dialog messages are taken only while a craft is pending, so an answer that
            // arrives with none out shows and plays nothing.
            if (error && error[0] == kVnPageCraft && (flags & kPending)) {
                flags &= ~kPending;
                ShowDialog(TextEncodeId(VnErrorTextId(kVnPageCraft, error[1])));
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            if (done && done[0] == kVnPageCraft && (flags & kPending)) {
                flags &= ~kPending;
                UiPlaySound(FileIdName(kVnDoneSoundFile).name, 0);
            }
            return false;
        }
        case UI_MSG_ITEM_PLACED:
        case UI_MSG_ITEM_REMOVED: {
            const uint32_t *m = msg->id == UI_MSG_ITEM_PLACED ? UiArg<UI_MSG_ITEM_PLACED>(value)
                                                               : UiArg<UI_MSG_ITEM_REMOVED>(value);
            // Each open craft page gets this message. Only the front one may pass it to the shared
            // cache, or a single stack would be added or removed once for every page.
            if (!m || m[0] != ItCliGetPlayerInventory() || !ItCliBagTypeIsCarried(m[2]) || Pages().front() != this)
                return false;
            const uint32_t changed =
                msg->id == UI_MSG_ITEM_PLACED ? VnElementCacheAddItem(m[1]) : VnElementCacheRemoveItem(m[1]);
            // The cache tells whether the item mattered to it. MaterialChanged then informs every
            // page, including those that returned early above.
            if (changed)
                MaterialChanged(m[1]);
            return false;
        }
        case UI_MSG_ITEM_CHANGED: {
            const uint32_t *m = UiArg<UI_MSG_ITEM_CHANGED>(value);
            // The front test stands before the update so that the other pages do not reach the
            // cache call at all.
            if (m && Pages().front() == this && VnElementCacheUpdateItem(m[0]))
                MaterialChanged(m[0]);
            return false;
        }
        case UI_MSG_ITEM_GOLD_CHARACTER:
            VnShowGold(FrGetChild(frame, kVnCraftGoldInv), ItCliGetGoldCharacter());
            return false;
        default:
            return false;
        }
    }

    uint32_t flags = 0;

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kVnCraftList)); }

    void Build() {
        FrCreate(frame, kHelpStyle, kVnCraftHelp, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kHelpText)),
                 u"TxtHelp");
        VnShowGold(VnCreateGold(frame, kGoldInvStyle, kVnCraftGoldInv, u"GoldInv"),
                   ItCliGetGoldCharacter());
        const HFrame goldText = FrCreate(frame, kGoldTextStyle, kVnCraftGoldText, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(kGoldText)), u"TxtGold");
        SetTextColor(goldText, kGoldTextColor);
        const CtlViewChildDesc content{kListContentStyle, CtlFrameListSelProc, 0};
        const HFrame view = FrCreate(frame, kListStyle, kVnCraftList, UiCtlViewProc,
                                     reinterpret_cast<uintptr_t>(&content), u"ListItems");
        FrPushProc(view, UiCtlPanelProc, 0);
        // The detail starts hidden and empty and the craft button disabled; the first selection
        // brings both to life.
        FrCreate(frame, kDetailStyle, kVnCraftDetail, CtlInstanceProc<VnCraftItem>, 0, u"Detail");
        FrCreate(frame, kCraftStyle, kVnCraftBtnCraft, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kCraftText)), u"BtnCraft");
        FrCreate(frame, kExitStyle, kVnCraftBtnExit, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kExitText)),
                 u"BtnExit");
        AddRows();
        VnBindTemplate(frame, u"VnCraft", {400, 464}, 7, kCraftPageForm);
    }

    void AddRows() {
        const HFrame list = List();
        if (!m_record || !list)
            return;
        for (uint32_t i = 0; i < m_record->count; ++i) {
            const uint32_t good = m_record->entries[i];
            // The item's id is also the row's id, by which a selection is looked up, so a repeated
            // offer must not add a second row.
            if (FrGetChild(list, int32_t(good))) {
                LogRateLimited(1, __FILE__, __LINE__, "Vendor: craft item %u offered twice, listed once", good);
                continue;
            }
            const CraftItemInit init{good, &m_record->head};
            CtlFrameListAddRow(list, 0, good, CtlInstanceProc<VnCraftItem>, reinterpret_cast<uintptr_t>(&init));
        }
    }

    // Open craft pages in order of creation. The front one feeds the cache, and an empty list
    // means that there is no cache.
    static std::vector<VnCraft *> &Pages() {
        static std::vector<VnCraft *> pages;
        return pages;
    }

    void MaterialChanged(uint32_t item) {
        // Entries are told the kind of material, not the item, since formulas list kinds.
        const uint32_t kind = ItCliItemGetModifier592(item);
        for (VnCraft *page : Pages())
            page->TellEntries(kind);
    }
    void TellEntries(uint32_t kind) {
        const auto word = UiWord<kVnCraftItemMsgMaterial>(kind);
        // The detail is told first and apart from the rows, as it is a child of the page and not
        // of the list.
        FrSendMsg(FrGetChild(frame, kVnCraftDetail), kVnCraftItemMsgMaterial, word, nullptr);
        const HFrame list = List();
        HFrame row = 0;
        uint32_t id = 0;
        // The walk goes by row id: each call gets the id of the row before, and a null row ends
        // it. An empty list ends at once.
        for (CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id); row;
             CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id))
            FrSendMsg(row, kVnCraftItemMsgMaterial, word, nullptr);
    }

    void ListNotified(const FrNotifyRecord &n) {
        if (n.code == kListForwarded) {
            // A double press on a row acts through the craft button, so it takes the same way as a
            // click.
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (row && row->code == kVnItemNotifyDoublePressed)
                CtlMsg70(FrGetChild(frame, kVnCraftBtnCraft));
        } else if (n.code == kCtlListNotifyCleared) {
            const HFrame detail = FrGetChild(frame, kVnCraftDetail);
            FrSendMsg(detail, kVnItemMsgClear, 0, nullptr);
            FrShow(detail, 0);
            // The empty detail has nothing to craft, so the page switches the button off itself.
            // After a selection the button is left to the detail's notification.
            FrEnable(FrGetChild(frame, kVnCraftBtnCraft), 0);
        } else if (n.code == kCtlListNotifySelected) {
            const HFrame row = FrGetChild(List(), int32_t(n.data));
            ASSERTMSG(row, "VnCraft: a selected row without its entry");
            if (!row)
                return;
            uint32_t good = 0;
            VnItemQueryItem(row, &good);
            const HFrame detail = FrGetChild(frame, kVnCraftDetail);
            // The item is set before the detail is shown, so the previous item does not appear for
            // a moment.
            FrSendMsg(detail, kVnItemMsgSetItem, UiWord<kVnItemMsgSetItem>(&good), nullptr);
            FrShow(detail, 1);
        }
    }

    void ShowDialog(TextString text) {
        if (const HFrame old = FrGetChild(frame, kVnCraftDialog))
            FrDestroy(old);
        UiMsgDlgCreate(frame, kVnCraftDialog, text, 0, 0);
    }

    void Craft() {
        const HFrame detail = FrGetChild(frame, kVnCraftDetail);
        uint32_t good = VnItemGetItem(detail);
        ASSERTMSG(good, "VnCraft: crafting without an item");
        // A double press reaches here with the button disabled: an item
        // that cannot be made sends nothing.
        if (!good || (flags & kPending) || !VnCraftLimit(good))
            return;
        // The quantity comes from the detail's control through the message's out word; 1 stands if
        // nobody answers.
        uint32_t quantity = 1;
        FrSendMsg(detail, kVnCraftItemMsgQuantity, 0, &quantity);
        CArray<uint32_t> stacks;
        uint32_t gold = 0;
        VnCraftGather(good, quantity, &stacks, &gold);
        // Gather may need more stacks than one transaction takes. The player is told and nothing
        // is sent, with kPending left clear so that a smaller quantity can be tried.
        if (stacks.count > kVnCraftMaxStacks) {
            ShowDialog(TextEncodeId(kTooManyStacksText));
            return;
        }
        // No stack quantities are passed, unlike on the collector's page: Gather chooses whole
        // stacks, and the two addresses at the end give the one item to make and how many.
        ChCliVendorTransact(kVnPageCraft, gold, stacks.count, stacks.data, nullptr, 0, 1, &good, &quantity);
        flags |= kPending;
    }

    const ChCliDialogValueListStep *m_record = nullptr;
};

}  // namespace

// Kinds and pictures run alike except that 38 and 40 change places: kind 38 shows picture 40, kind
// 40 shows picture 38. Anything above 40 has no picture.
uint32_t MaterialIcon(uint32_t kind) {
    if (kind <= 37)
        return kind;
    switch (kind) {
    case 38: return 40;
    case 39: return 39;
    case 40: return 38;
    default: return kNoIcon;
    }
}

// The formula of an item the server offers, null (logged) when it has none
// or when its multiplier would make a material cost nothing.
const CraftRecipe *UsableFormula(uint32_t formula, uint32_t multiplier) {
    const CraftRecipe *recipe = FormulaOf(formula);
    if (!recipe)
        return nullptr;
    for (uint32_t i = 0; i < recipe->materialCount; ++i) {
        // A multiplier of 0 makes each product 0, and such a formula is refused because its
        // materials would set no limit on the craft. A formula that lists no materials passes the
        // loop and is accepted.
        if (uint64_t(recipe->materials[i].quantity) * multiplier == 0) {
            LogRateLimited(1, __FILE__, __LINE__, "Vendor: formula %u at multiplier %u needs no material %u",
                           formula, multiplier, recipe->materials[i].kind);
            return nullptr;
        }
    }
    return recipe;
}

// An unusable formula gives 0. Otherwise the player's gold, skill points and cached materials go
// into the calculation, with Stock answering for each kind.
uint32_t Maximum(uint32_t formula, uint32_t multiplier) {
    const CraftRecipe *recipe = UsableFormula(formula, multiplier);
    if (!recipe)
        return 0;
    return ConstItemCraftLimit(recipe, ItCliGetGoldCharacter(), ChCliGetPoints(kSkillPoints), multiplier, Stock,
                               nullptr);
}

uint32_t Limit(uint32_t item) {
    const uint32_t formula = ItCliItemGetExtraId(item), multiplier = ItCliItemGetExtraByte(item);
    // The formula is tested before the flags, so an item with an unusable one gives 0 even when it
    // is flagged kFlagOne.
    if (!UsableFormula(formula, multiplier))
        return 0;
    const ItCliItemData *data = ItCliItemGetData(item);
    const uint32_t flags = data ? data->flags : 0;
    if (flags & kFlagOne)
        return 1;
    // If the player could make 300, a stackable item is cut to 250 and any other to 10. An item
    // without data has no flags and falls under the lower cap.
    return std::min(Maximum(formula, multiplier), flags & kStackable ? kStackMax : kSingleMax);
}

void Gather(uint32_t item, uint32_t quantity, CArray<uint32_t> *stacks, uint32_t *gold) {
    // Both outputs are reset first, so a caller that reuses them gets no stacks and no gold when
    // the formula is missing.
    ArrayTruncate(stacks, 0);
    *gold = 0;
    const CraftRecipe *recipe = FormulaOf(ItCliItemGetExtraId(item));
    if (!recipe)
        return;
    const uint32_t multiplier = ItCliItemGetExtraByte(item);
    *gold = uint32_t(std::min<uint64_t>(uint64_t(recipe->goldCost) * quantity, 0xFFFFFFFFu));
    for (uint32_t i = 0; i < recipe->materialCount; ++i) {
        const CraftMaterial &m = recipe->materials[i];
        const uint64_t need = uint64_t(m.quantity) * multiplier * quantity;
        // A material that needs nothing or has no place in the cache adds no stacks; the remaining
        // materials are still gathered.
        if (!need || m.kind >= kVnElementKinds || !VnElementCacheExists())
            continue;
        uint64_t sum = 0;
        int32_t cursor = 0;
        // Whole stacks are taken until the need is met, so the sum may overshoot: a need of 30
        // from stacks of 10, 15 and 20 takes all three, 45 together. A negative cursor or a stack
        // of 0 ends the search, even if the sum is still too low.
        while (sum < need && cursor >= 0) {
            const uint32_t stack = VnElementCacheNext(m.kind, &cursor);
            if (!stack)
                break;
            ArrayPush(stacks, stack);
            sum += ItCliItemGetQuantity(stack);
        }
    }
}

}  // namespace vn_craft

uintptr_t VnCraftProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_craft::VnCraft>::Proc(msg, value, out);
}

// This and the functions below give the namespace's helpers global names. The classes above call
// them by these names too, as in the cell's icon choice and the entry's limit.
uint32_t VnCraftMaterialIcon(uint32_t kind) {
    return vn_craft::MaterialIcon(kind);
}

uint32_t VnCraftMaximum(uint32_t formula, uint32_t multiplier) {
    return vn_craft::Maximum(formula, multiplier);
}

uint32_t VnCraftLimit(uint32_t item) {
    return vn_craft::Limit(item);
}

void VnCraftGather(uint32_t item, uint32_t quantity, CArray<uint32_t> *stacks, uint32_t *gold) {
    vn_craft::Gather(item, quantity, stacks, gold);
}
