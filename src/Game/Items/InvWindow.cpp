// The inventory window: which carried bag is open, opened by keys, clicks
// on the bag bar and drags held over it, remembered across sessions; the
// roster picks the character whose equipment shows.
#include <algorithm>

#include "App/PrefApi.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace inv_window {

constexpr uint32_t kChildStyle = 0x300;
constexpr uint32_t kBagFour = 4;
// Actions 178 to 181 stand for bags 0 to 3 in that order; bag four has no key here.
constexpr uint32_t kActionFirstBag = 178, kKeyedBags = 4, kHotkeyFlags = 4;
constexpr uint32_t kTextTitle = 849, kTextTitleNamed = 51772;
constexpr uint32_t kDragStorageGold = 4, kAcceptStorageGold = 5;
constexpr float kGapRoster = 2, kGapBagBar = 5, kGapGrid = 8;

class CInventory : public CUiCtl {
public:
    static constexpr const char *kProcName = "Inventory";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The bag whose grid is laid out, or kInvNoBag. Other grids may exist hidden during a drag, so
    // a grid child's existence does not mean its bag is open.
    uint32_t open = kInvNoBag;

    void OnInitialize() {
        // Only the drags the window answers (the storage gold) stop on it:
        // without the drop-target flag the pointer's drag never reaches it.
        FrSetMouseFlags(frame, kFrMouseDropTarget, 0xFFFFFFFFu);
        FrCreate(frame, kChildStyle, kInventoryBagBar, InvBagsProc, 0, nullptr);
        FrCreate(frame, kChildStyle, kInventoryEquipment, InvEquipmentProc, 0, nullptr);
        FrCreate(frame, kChildStyle, kInventoryDivider, UiCtlSeparatorProc, 0, nullptr);
        const InvServices *s = InvGetServices();
        FrCreate(frame, kChildStyle, kInventoryRoster, s && s->roster ? s->roster : CtlDefGroupProc, 0, nullptr);
        // The preference holds the bag index plus one, which leaves 0 for no saved bag: a saved 3
        // reopens bag 2. The bag bar has to exist by now, as opening a bag sends it a message.
        const uint32_t saved = PrefGetEnum(kInventoryPrefOpenBag);
        const bool all = AllBagsOpen();
        if (saved >= 1 && saved <= kInvBagPlaces && !all)
            Open(saved - 1);
        else if (all)
            Open(kBagFour);
        uint32_t agent = 0;
        // With a roster service its frame is asked which agent is picked; without one the
        // controlled agent is shown.
        if (s && s->roster)
            FrSendMsg(FrGetChild(frame, kInventoryRoster), 70, 0, &agent);
        else
            agent = ChCliGetControlledAgentId();
        ShowAgent(agent);
        for (uint32_t k = 0; k < kKeyedBags; ++k)
            FrAddHotkey(frame, kActionFirstBag + k, kHotkeyFlags);
        FrRegisterMsg(frame, UI_MSG_ITEM_BAGS_SWAPPED);
        FrRegisterMsg(frame, UI_MSG_ITEM_BAG_REMOVED);
    }

    // The parent holds this state and writes it into the answer. It starts at 0, so a parent that
    // stays silent counts as no.
    bool AllBagsOpen() {
        uint32_t answer = 0;
        FrNotifyParent(frame, kInventoryNotifyAllOpen, 0, &answer);
        return answer != 0;
    }

    // A grid's child id is its bag index. The range check keeps other numbers from fetching one of
    // the window's other children.
    HFrame Grid(uint32_t bag) const { return bag < kInvBagPlaces ? FrGetChild(frame, int32_t(bag)) : 0; }

    void Relayout() {
        FrInvalidateLayout(frame);
        FrInvalidateSize(frame);
    }

    // Closes the open grid first, then decides what follows. With bag 1 open, Toggle(1) just
    // closes it, Toggle(2) replaces it, and a bag place without a bag also ends with nothing open.
    // Closing leaves the preference as it was, so kInventoryMsgReopen can bring the last bag back.
    void Toggle(uint32_t bag) {
        if (const HFrame grid = Grid(open))
            FrDestroy(grid);
        const HFrame bar = FrGetChild(frame, kInventoryBagBar);
        if (bag == open || bag >= kInvBagPlaces || !ItCliBagGetItemId(bag)) {
            open = kInvNoBag;
            FrSendMsg(bar, kInvBagsMsgOpenBag, kInvNoBag, nullptr);
            Relayout();
            return;
        }
        open = bag;
        FrSendMsg(bar, kInvBagsMsgOpenBag, bag, nullptr);
        Relayout();
        // A grid hidden by a hover during a drag is shown again; creating it anew would put a
        // second child under the same id.
        if (const HFrame hidden = Grid(bag))
            FrShow(hidden, 1);
        else
            FrCreate(frame, kChildStyle, bag, InvBagProc, bag, nullptr);
        FrNotifyParent(frame, kInventoryNotifyOpened, bag, nullptr);
        PrefSetEnum(kInventoryPrefOpenBag, bag + 1);
    }

    // Toggle closes a bag that is already open, so callers that want it to stay open come through
    // here.
    void Open(uint32_t bag) {
        if (bag != open)
            Toggle(bag);
    }

    // Points the equipment pane and the title at the same agent. Agent 0, or a name missing or not
    // encoded, gives the plain title.
    void ShowAgent(uint32_t agent) {
        FrSendMsg(FrGetChild(frame, kInventoryEquipment), kInvEquipMsgAgent, agent, nullptr);
        const char16_t *title = TextEncodeId(kTextTitle);
        const char16_t *name = agent ? ChCliAgentGetName(agent) : nullptr;
        if (name && TextIsEncoded(name)) {
            title = TextEncodeIdParams(kTextTitleNamed, {{kTextParamFirstNested, TextEncodeId(kTextTitle)},
                                                         {kTextParamFirstNested + 1, name}});
        }
        FrSetNonclientText(frame, title);
    }

    void OnKeyDown(const FrKeyMsg &k) override {
        if (k.key < kActionFirstBag || k.key >= kActionFirstBag + kKeyedBags)
            return;
        const uint32_t bag = k.key - kActionFirstBag;
        // A key for an empty bag place stops here, before the parent is told to close the other
        // bags.
        if (!ItCliBagGetItemId(bag))
            return;
        FrNotifyParent(frame, kInventoryNotifyCloseAll, 0, nullptr);
        Open(bag);
    }

    void OnDragOver(const FrDragMsg &d) {
        if (d.accept && d.type == kDragStorageGold)
            *reinterpret_cast<uintptr_t *>(d.accept) = kAcceptStorageGold;
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId < kInvBagPlaces) {
            if (n.code == kInvBagNotifyDragEnd) {
                // A drag may have left grids hidden by hovering. They are destroyed once it ends,
                // and the open bag's grid is spared.
                for (uint32_t b = 0; b < kInvBagPlaces; ++b)
                    if (b != open)
                        if (const HFrame grid = Grid(b))
                            FrDestroy(grid);
            } else if (n.code == kInvBagNotifyResized) {
                FrInvalidateSize(frame);
            }
            return;
        }
        const uint32_t bag = uint32_t(n.data);
        switch (n.childId) {
        case kInventoryBagBar:
            if (n.code == kInvBagsNotifyOpen) {
                // Bag four opens without asking the parent to close the rest.
                if (bag != kBagFour)
                    FrNotifyParent(frame, kInventoryNotifyCloseAll, 0, nullptr);
                Open(bag);
            } else if (n.code == kInvBagsNotifyHoverOpen) {
                // Hovering never closes a bag: the open bag, an empty place and the all-open state
                // are turned away before anything is hidden.
                if (bag == open || bag >= kInvBagPlaces || !ItCliBagGetItemId(bag) || AllBagsOpen())
                    return;
                // The grid a drag may have started from stays alive until
                // the drag ends.
                if (const HFrame grid = Grid(open))
                    FrShow(grid, 0);
                // Toggle destroys the grid of the open bag, so the bag is forgotten before the
                // next one opens. Otherwise the hidden grid that the drag may have come from would
                // be lost mid-drag.
                open = kInvNoBag;
                Relayout();
                Open(bag);
            }
            break;
        case kInventoryEquipment:
            if (n.code == kInvEquipNotifySets)
                FrNotifyParent(frame, kInventoryNotifyEquipSets, 0, nullptr);
            else if (n.code == kInvEquipNotifyPvp)
                FrNotifyParent(frame, kInventoryNotifyPvpItem, 0, nullptr);
            break;
        case kInventoryRoster:
            if (n.code == 6)
                ShowAgent(uint32_t(n.data));
            break;
        default:
            break;
        }
    }

    struct Column {
        float width;
        FrSize roster, divider, equipment, bar, grid;
    };
    // OnMeasure and OnArranged both use this. The column is as wide as the widest of divider,
    // equipment and bar, capped at the width on offer; roster and grid do not widen it. With no
    // bag open the grid's size stays zero.
    Column Measure(float width, float height) const {
        Column c{};
        const FrSize avail{width, height};
        FrMeasure(&c.roster, FrGetChild(frame, kInventoryRoster), &avail);
        FrMeasure(&c.divider, FrGetChild(frame, kInventoryDivider), &avail);
        FrMeasure(&c.equipment, FrGetChild(frame, kInventoryEquipment), &avail);
        FrMeasure(&c.bar, FrGetChild(frame, kInventoryBagBar), &avail);
        c.width = std::min(width, std::max({c.divider.w, c.equipment.w, c.bar.w}));
        if (const HFrame grid = Grid(open))
            FrMeasure(&c.grid, grid, &avail);
        return c;
    }
    static float Height(const Column &c, bool grid) {
        float h = c.roster.h + kGapRoster + c.divider.h + c.equipment.h + kGapBagBar + c.bar.h;
        if (grid)
            h += kGapGrid + c.grid.h;
        return h;
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const Column c = Measure(m.width, m.height);
        *m.desired = {std::max(c.width, c.grid.w), Height(c, Grid(open) != 0)};
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const Column c = Measure(a.clientWidth, a.clientHeight);
        // Heights are measured upwards, so the layout starts at the client height and works down.
        // With a height of 600, a roster 40 high is placed at 560, and after the gap the next
        // part's upper edge is at 558.
        float top = a.clientHeight;
        const auto place = [&](HFrame f, float x, float w, float h) {
            top -= h;
            const FrPoint at{x, top};
            const FrSize size{w, h};
            FrSetRect(f, &at, &size);
        };
        place(FrGetChild(frame, kInventoryRoster), (c.width - c.roster.w) / 2, c.roster.w, c.roster.h);
        top -= kGapRoster;
        const float dividerTop = top;
        place(FrGetChild(frame, kInventoryDivider), 0, c.width, c.divider.h);
        // Going back to the divider's upper edge makes the equipment pane start level with it
        // instead of below it.
        top = dividerTop;
        place(FrGetChild(frame, kInventoryEquipment), 0, c.width, c.equipment.h);
        top -= kGapBagBar;
        place(FrGetChild(frame, kInventoryBagBar), 0, c.width, c.bar.h);
        if (const HFrame grid = Grid(open)) {
            top -= kGapGrid;
            // The grid is centred in the whole client width, while the roster above is centred in
            // the column.
            place(grid, (a.clientWidth - c.grid.w) / 2, c.grid.w, c.grid.h);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kInventoryMsgShowBagFour:
            // Acts just when a bag other than four is open. With nothing open the window stays
            // closed up.
            if (open != kInvNoBag && open != kBagFour) {
                Toggle(open);
                Open(kBagFour);
            }
            return true;
        case kInventoryMsgReopen:
            if (const uint32_t saved = PrefGetEnum(kInventoryPrefOpenBag); saved >= 1 && saved <= kInvBagPlaces)
                Open(saved - 1);
            return true;
        case kInventoryMsgOpen:
            // The parent's all-open state blocks this request and the toggle below; both still
            // count as handled.
            if (!AllBagsOpen())
                Open(UiArg<kInventoryMsgOpen>(value));
            return true;
        case kInventoryMsgToggle:
            if (!AllBagsOpen())
                Toggle(UiArg<kInventoryMsgToggle>(value));
            return true;
        case UI_MSG_ITEM_BAGS_SWAPPED:
            // The second and third words are compared with the open bag. A swap touching it closes
            // the grid, since Toggle on the open bag closes it; swaps of other bags change nothing
            // here.
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_BAGS_SWAPPED>(value);
                w && open != kInvNoBag && (w[1] == open || w[2] == open))
                Toggle(open);
            return false;
        case UI_MSG_ITEM_BAG_REMOVED:
            // When the open bag itself is removed its grid is closed the same way, and the bag bar
            // is told that no bag is open.
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_BAG_REMOVED>(value); w && open != kInvNoBag && w[1] == open)
                Toggle(open);
            return false;
        default:
            return false;
        }
    }
};

}  // namespace inv_window

uintptr_t InventoryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_window::CInventory, InventoryProc>(msg, value, out);
}
