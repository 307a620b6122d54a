// The item tips: an item's name over its description, for an item kind, a
// single item from one of three sources, two items, an item with a count
// and a stack with its count of whole units. Each is filled again in place
// when its item changes.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Hud/GmTipApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_tip_item {

// The values index kNames, so a new variant needs its name at the same position there.
enum Variant : int { kKind, kItem, kPvp, kUnlock, kPair, kCount, kStack };
// Ids are unique within one tip only: 2 is the count line in a stack tip and the second
// description in a pair tip, and no variant makes both.
enum Child : int32_t { kChildDescription = 0, kChildName = 1, kChildCountLine = 2, kChildNameB = 3 };
constexpr int32_t kChildDescriptionB = 2;
constexpr uint32_t kTextStyle = 0x300, kCountLineStyle = 0;
constexpr uint32_t kNameFont = 7;
constexpr uint32_t kTextNone = 1, kKindFlagged = 2458, kKindPlain = 2457;
constexpr uint32_t kStackUnits = 1060, kStackShort = 1061;
constexpr uint32_t kPlace = 276;
constexpr float kPairGap = 5, kWidestTip = 400;
constexpr uint32_t kModeItem = 0, kModePvp = 1, kModeUnlock = 2;

// Borrowed, not copied: the registered struct must stay alive as long as tips may be filled.
const GmTipItemServices *g_services = nullptr;

// Calls one service entry through its member pointer and answers R{}, thus 0, when no services are
// registered or that entry is null. Callers therefore treat 0 as "no answer".
template <class R, class... A>
R Ask(R (*const GmTipItemServices::*entry)(A...), A... args) {
    return g_services && g_services->*entry ? (g_services->*entry)(args...) : R{};
}

HFrame MakeText(HFrame tip, int32_t id, uint32_t style) {
    HFrame f = FrCreate(tip, style, uint32_t(id), CtlTextMlProc, 0, nullptr);
    if (f)
        FrSetMouseFlags(f, 0, 0xFFFFFFFFu);
    return f;
}

// Callers subtract heights already used, so a negative space is raised to 0 before measuring. A
// missing child measures 0 x 0, which lets tips without children go through the same layout code.
FrSize MeasureIn(HFrame f, float w, float h) {
    FrSize size{};
    if (!f)
        return size;
    const FrSize available{std::max(w, 0.0f), std::max(h, 0.0f)};
    FrMeasure(&size, f, &available);
    return size;
}

// The name takes its height first and the description gets what is left. The gap counts only when
// the description has height. For a name of 120 x 14 and a description of 200 x 30 within 400 x
// 100, the result is 200 wide and 14 + 30 + 5 = 49 high.
FrSize MeasurePair(HFrame name, HFrame description, float w, float h) {
    FrSize n = MeasureIn(name, w, h);
    // The upper bound is raised to 0 because std::clamp requires that it not lie below the lower
    // one.
    n.w = std::clamp(n.w, 0.0f, std::max(w, 0.0f));
    n.h = std::min(n.h, h);
    const FrSize d = MeasureIn(description, w, h - n.h);
    const float height = std::min(n.h + d.h + (d.h != 0 ? kPairGap : 0), h);
    return {std::min(std::max(n.w, d.w), w), height};
}

void Place(HFrame f, FrRectF *r) {
    if (!f)
        return;
    FrRectPlacement p{};
    FrRectPlace(f, kPlace, r, &p);
}

// The same rectangle is handed on from the name to the gap to the description, so the order of
// these calls is the order from the top down.
void PlacePair(HFrame name, HFrame description, FrRectF *r) {
    Place(name, r);
    FrRectInset(kFrPlaceTop, r, kPairGap);
    Place(description, r);
}

// Variants other than kPvp and kUnlock read from the item client.
uint32_t ModeOf(Variant v) {
    return v == kPvp ? kModePvp : v == kUnlock ? kModeUnlock : kModeItem;
}

// Ties each variant to its creation record at compile time. The three single-item variants share
// one record and differ in how its item number is read, which ModeOf decides.
template <Variant V>
struct RecordOf;
template <>
struct RecordOf<kKind> {
    using T = ItemTipKindRecord;
};
template <Variant V>
    requires(V == kItem || V == kPvp || V == kUnlock)
struct RecordOf<V> {
    using T = ItemTipRecord;
};
template <>
struct RecordOf<kPair> {
    using T = ItemTipPairRecord;
};
template <>
struct RecordOf<kCount> {
    using T = ItemTipCountRecord;
};
template <>
struct RecordOf<kStack> {
    using T = ItemTipStackRecord;
};

constexpr const char *kNames[] = {"GmTipItemKind", "GmTipItem",      "GmTipItemPvp",  "GmTipItemUnlock",
                                  "GmTipItemPair", "GmTipItemCount", "GmTipItemStack"};

// One class serves the seven tips, with their differences settled by if constexpr. OnCreate copies
// and checks the record, OnInitialize makes the text children, FillAll writes their texts, and
// OnMeasure and OnArranged lay them out. A change message runs FillAll again on the same children.
template <Variant V>
class CGmTipItem : public CCtl {
public:
    static constexpr const char *kProcName = kNames[V];
    static constexpr FrProc kBaseProc = UiCtlTipProc;
    using Record = typename RecordOf<V>::T;

    // A copy, because the tip refills itself long after the creation call returned.
    Record record{};
    // While false, no children are made and change messages are ignored, so the tip stays empty.
    bool valid = false;

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *r = word ? reinterpret_cast<const Record *>(*word) : nullptr;
        if (!r) {
            LogPrintf(1, "%s: a tip without its record shows nothing", kProcName);
            return;
        }
        record = *r;
        // A kind has no "none" value: 0 is a proper kind, and its range is checked where the
        // definition is looked up.
        if constexpr (V == kKind) {
            valid = true;
        } else if constexpr (V == kPair) {
            valid = record.itemA && record.itemB;
        } else {
            valid = record.item != 0;
        }
        // Here item is a table index and not an item id, so it needs an upper bound; the template
        // and unlock sources each have their own count.
        if constexpr (V == kPvp) {
            if (record.item >= kConstPvpUpgradeCount)
                valid = false;
        }
        if constexpr (V == kUnlock) {
            if (record.item >= kConstPvpItemCount)
                valid = false;
        }
        // The unit divides the stack's quantity later, so it must not stay 0.
        if constexpr (V == kStack) {
            if (!record.unit) {
                LogPrintf(1, "%s: stack tip of item %u with unit 0, shown as unit 1", kProcName, record.item);
                record.unit = 1;
            }
        }
        if (!valid)
            LogPrintf(1, "%s: a tip without a valid item shows nothing", kProcName);
    }

    void OnInitialize() {
        if (!valid)
            return;
        const HFrame name = MakeText(frame, kChildName, kTextStyle);
        const HFrame description = MakeText(frame, kChildDescription, kTextStyle);
        if constexpr (V == kKind) {
            if (name) {
                CtlTextMlSetText(name, ItCliItemKindGetName(record.kind));
                FrSetFont(name, kNameFont);
            }
            // A kind outside the table gets no definition and falls to the plain text.
            const ItemKindDef *kind = record.kind < kConstItemKindCount ? ConstGetItemType(record.kind) : nullptr;
            if (description)
                CtlTextMlSetText(description, TextEncodeId(kind && (kind->flags & 1) ? kKindFlagged : kKindPlain));
            // The kind tip does not register for item changes, since its texts depend on no
            // particular item.
            return;
        } else {
            if constexpr (V == kPair) {
                MakeText(frame, kChildNameB, kTextStyle);
                MakeText(frame, kChildDescriptionB, kTextStyle);
            }
            if constexpr (V == kStack)
                MakeText(frame, kChildCountLine, kCountLineStyle);
            // Comes after every child was made, because FillAll finds them by id; 0 asks for all
            // of them.
            FillAll(0);
            FrRegisterMsg(frame, UI_MSG_ITEM_CHANGED);
        }
    }

    // Fills the children of the item that changed (0: all of them).
    void FillAll(uint32_t changed) {
        // Two separate tests and no else: if both halves show item 7, a change of item 7 refills
        // both.
        if constexpr (V == kPair) {
            if (!changed || changed == record.itemA)
                GmTipItemFill(FrGetChild(frame, kChildName), FrGetChild(frame, kChildDescription), record.itemA, 0,
                              record.textFlags, false, kModeItem);
            if (!changed || changed == record.itemB)
                GmTipItemFill(FrGetChild(frame, kChildNameB), FrGetChild(frame, kChildDescriptionB), record.itemB, 0,
                              record.textFlags, false, kModeItem);
        } else if constexpr (V != kKind) {
            if (changed && changed != record.item)
                return;
            uint32_t count = 0;
            if constexpr (V == kCount)
                count = record.count;
            // The holder style bit has an effect in the plain item tip only; the other variants
            // pass false whatever their style.
            const bool holder = V == kItem && FrTestStyle(frame, kGmTipItemHolder);
            GmTipItemFill(FrGetChild(frame, kChildName), FrGetChild(frame, kChildDescription), record.item, count,
                          record.textFlags, holder, ModeOf(V));
            // The count line is rewritten along with the item's texts, since a change may have
            // altered the quantity it is computed from.
            if constexpr (V == kStack) {
                if (HFrame line = FrGetChild(frame, kChildCountLine))
                    CtlTextMlSetText(line, GmTipItemStackLine(record.item, record.unit, record.textFlags));
            }
        }
    }

    void OnMeasure(const FrMeasureRecord &m) {
        // The width is capped at 400 even when more is offered, so long descriptions wrap.
        const float w = std::min(m.width, kWidestTip), h = m.height;
        const HFrame name = FrGetChild(frame, kChildName), description = FrGetChild(frame, kChildDescription);
        FrSize size = MeasurePair(name, description, w, h);
        if constexpr (V == kPair) {
            // Half a line separates the two items, and the second is measured in the height the
            // first left over. With a font height of 14, halves of 200 x 49 and 150 x 40 give 200
            // x (49 + 7 + 40) = 200 x 96.
            const float half = FrGetFontHeight(frame) / 2;
            const FrSize b = MeasurePair(FrGetChild(frame, kChildNameB), FrGetChild(frame, kChildDescriptionB), w,
                                         std::max(h - size.h, 0.0f));
            size = {std::max(size.w, b.w), size.h + half + b.h};
        } else if constexpr (V == kStack) {
            // One full font height separates the description from the count line. Capping the sum
            // at h keeps the space left for the line from going negative.
            const float above = std::min(h, size.h + FrGetFontHeight(frame));
            const FrSize line = MeasureIn(FrGetChild(frame, kChildCountLine), w, h - above);
            size = {std::min(std::max(size.w, line.w), w), std::min(h, above + line.h)};
        }
        if (m.desired)
            *m.desired = size;
    }

    // Works in the tip's own coordinates from 0, 0. The gaps must match those in OnMeasure, half a
    // line for a pair and a whole line for a stack, or the texts no longer fit the measured size.
    void OnArranged(const FrArrangedMsg &a) {
        FrRectF r{0, 0, a.right - a.left, a.top - a.bottom};
        PlacePair(FrGetChild(frame, kChildName), FrGetChild(frame, kChildDescription), &r);
        if constexpr (V == kPair) {
            FrRectInset(kFrPlaceTop, &r, FrGetFontHeight(frame) / 2);
            PlacePair(FrGetChild(frame, kChildNameB), FrGetChild(frame, kChildDescriptionB), &r);
        } else if constexpr (V == kStack) {
            FrRectInset(kFrPlaceTop, &r, FrGetFontHeight(frame));
            Place(FrGetChild(frame, kChildCountLine), &r);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        // A zero id is dropped here because FillAll would take it as a request to refill
        // everything. The false answer leaves the message unhandled even after a refill.
        if (msg->id == UI_MSG_ITEM_CHANGED && valid)
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_CHANGED>(value); w && w[0])
                FillAll(w[0]);
        return false;
    }
};

template <Variant V>
uintptr_t Proc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<CGmTipItem<V>>::Proc(msg, value, out);
}

}  // namespace gm_tip_item

void GmTipItemSetServices(const GmTipItemServices *services) {
    gm_tip_item::g_services = services;
}

// Fetches both texts from the source that mode names, then writes them. Either child may be null
// and is then left out, while item 0 writes nothing, so earlier texts stay.
void GmTipItemFill(HFrame nameChild, HFrame descriptionChild, uint32_t item, uint32_t count, uint32_t textFlags,
                   bool holder, uint32_t mode) {
    using namespace gm_tip_item;
    if (!item) {
        LogPrintf(1, "GmTipItemFill: no item to fill");
        return;
    }
    uint32_t p = 0;
    // The holder is found by steps: item to inventory, inventory to agent, then a check that the
    // agent is a character. If one step answers 0, p stays 0 and the texts are fetched without a
    // holder's parameter.
    if (mode == kModeItem && holder)
        if (const uint32_t inventory = ItCliItemGetInventory(item))
            if (const uint32_t agent = Ask(&GmTipItemServices::inventoryAgent, inventory);
                agent && Ask(&GmTipItemServices::isCharacter, agent))
                p = Ask(&GmTipItemServices::itemParam, agent);
    // Start as null so that a source that gives nothing, or a template number out of range, ends
    // in the kTextNone text below.
    const char16_t *name = nullptr, *description = nullptr;
    if (mode == kModePvp) {
        if (item < kConstPvpUpgradeCount)
            ItCliPvpItemGetName(item, textFlags, &name, &description);
    } else if (mode == kModeUnlock) {
        uint32_t length = 0;
        AcctCliGetPvpItemText(item, textFlags, &name, &length, &description);
    } else {
        ItCliItemGetTextEx(item, textFlags, count, p, &name, &description);
    }
    if (nameChild) {
        // An empty string counts as no text, just like null.
        CtlTextMlSetText(nameChild, name && *name ? name : TextEncodeId(kTextNone));
        FrSetFont(nameChild, kNameFont);
    }
    if (descriptionChild)
        CtlTextMlSetText(descriptionChild, description && *description ? description : TextEncodeId(kTextNone));
}

// Whole units only: 250 items at unit 100 give 2 units, with the other 50 not mentioned, while 60
// items give 0 and take the short line. Unit 0 is read as 1 here too, because callers other than
// the stack tip can reach this function.
const char16_t *GmTipItemStackLine(uint32_t item, uint32_t unit, uint32_t textFlags) {
    using namespace gm_tip_item;
    if (!unit)
        unit = 1;
    const uint32_t units = ItCliItemGetQuantity(item) / unit;
    const char16_t *name = ItCliItemGetName(item, textFlags, 0);
    if (units)
        return TextEncodeIdParams(kStackUnits, {{kTextParamFirstNested, name}, {1, units}, {2, unit}});
    return TextEncodeIdParams(kStackShort, {{kTextParamFirstNested, name}, {1, unit}});
}

// This and the following procedures each bind one variant. OnCreate casts the record's address to
// that variant's type unchecked, so a caller must pair each procedure with its own record struct.
uintptr_t GmTipItemKindProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return gm_tip_item::Proc<gm_tip_item::kKind>(msg, value, out);
}
uintptr_t GmTipItemProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return gm_tip_item::Proc<gm_tip_item::kItem>(msg, value, out);
}
uintptr_t GmTipItemPvpProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return gm_tip_item::Proc<gm_tip_item::kPvp>(msg, value, out);
}
uintptr_t GmTipItemUnlockProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return gm_tip_item::Proc<gm_tip_item::kUnlock>(msg, value, out);
}
uintptr_t GmTipItemPairProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return gm_tip_item::Proc<gm_tip_item::kPair>(msg, value, out);
}
uintptr_t GmTipItemCountProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return gm_tip_item::Proc<gm_tip_item::kCount>(msg, value, out);
}
uintptr_t GmTipItemStackProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return gm_tip_item::Proc<gm_tip_item::kStack>(msg, value, out);
}
