// The agent doll window: the doll of one agent with its equipment from the
// agent's inventory, its model chosen by who the agent is, its guild
// emblem, the highlight frame and the drops it takes.
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/Hud/GmAgentDollApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Game/Hud/GmGoldApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

// These tie each message id to its payload type, so that UiArg in OnMessage yields a typed
// pointer. The agent, hover and selected messages have no entry because their value is a plain
// number.
VD_UI_PAYLOAD(kGmAgentDollMsgPedestal, const GmDollPedestalColour *)
VD_UI_PAYLOAD(kGmAgentDollMsgMouse, const GmDollMouseRecord *)
VD_UI_PAYLOAD(kGmAgentDollMsgEmblem, const CpsEmblem *)
VD_UI_PAYLOAD(kGmAgentDollMsgView, const GmDollViewRecord *)

namespace gm_agent_doll {

// May be null. GmAgentDollRefreshModel then still serves the controlled character and agents with
// an appearance record, but has no preview to show for others.
const GmAgentDollServices *g_services = nullptr;

// Kinds of drag and answers are separate number series: 5 is an item as a kind but gold as an
// answer. GmAgentDollDropAnswer repeats these values as its own literals, so both places must
// change together.
constexpr uint32_t kGoldDrag = 4, kItemDrag = 5;
constexpr uint32_t kTakeGold = 5, kTakeItem = 6;
// Bits 0 to 3 and bit 7 are clear, all others set. Sent as the part mask for a snapped portrait
// view; other views get 0.
constexpr uint32_t kPortraitMask = 0xFFFFFF70u;
constexpr uint32_t kFixedFovHero = 16;
constexpr uint32_t kSelectedArt = 257163, kHoverArt = 265544;
// The art's stage flags 26 less the 0x12 the frame system's texture
// material adds itself: added twice they break the material's rules.
constexpr uint32_t kHighlightStageFlags = 26 - 0x12;

// The highlight frame over the doll: selected on layer 0, hover on layer 5.
class CGmAgentDollHighlight : public CCtl {
public:
    static constexpr const char *kProcName = "GmAgentDollHighlight";
    // Bit 0x1 is hover, bit 0x2 is selected. They are independent, so both frames can be drawn at
    // once.
    uint32_t flags = 0;

    // The highlight lies above the doll view, so it gives up all mouse flags to leave clicks and
    // hovering to the view.
    void OnCreate(uintptr_t) { FrSetMouseFlags(frame, 0, ~0u); }

    void OnDraw(const FrDrawParams &d) {
        constexpr float kGrow = 4.0f;
        // Reaches 4 beyond the window on each side: a 100 by 200 window gives a rectangle from -4,
        // -4 to 104, 204.
        const FrQuadRect rect{-kGrow, -kGrow, d.width + kGrow, d.height + kGrow};
        const FrTexSize size{32, 32};
        // Each bit of d.layers stands for one layer being drawn: 0x1 is layer 0 and 0x20 is layer
        // 5, matching the layer passed in each call. Drawing without this test would add the quads
        // once for every layer.
        if ((d.layers & 0x1) && (flags & 0x2))
            FrAddNineGridThirds(frame, &rect, FileIdName(kSelectedArt).name, &size, 7, kHighlightStageFlags, 0, nullptr);
        if ((d.layers & 0x20) && (flags & 0x1))
            FrAddNineGridThirds(frame, &rect, FileIdName(kHoverArt).name, &size, 14, kHighlightStageFlags, 5, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != 70 && msg->id != 71)
            return false;
        const uint32_t bit = msg->id == 70 ? 0x1 : 0x2;
        // Message 70 works on the hover bit and 71 on the selected bit. With flags 2, message 70
        // with a nonzero value gives 3, and a later 70 with 0 gives 2 again. Only a real change
        // causes a redraw.
        const uint32_t now = value ? (flags | bit) : (flags & ~bit);
        if (now != flags) {
            flags = now;
            FrInvalidate(frame);
        }
        return true;
    }
};

uintptr_t HighlightProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<CGmAgentDollHighlight>::Proc(msg, value, out);
}

class CGmAgentDoll : public CCtl {
public:
    static constexpr const char *kProcName = "GmAgentDoll";

    uint32_t agent = 0;
    // A private copy of the emblem set by message, freed by the destructor. Null means no
    // override, in which case only the controlled character shows an emblem, that of its own
    // guild.
    CpsEmblem *emblem = nullptr;

    void OnCreate(uintptr_t) {
        if (FrTestStyle(frame, kGmAgentDollBorder)) {
            if (const HFrame border = FrCreate(frame, 128, 0, UiCtlPanelProc, 0, nullptr)) {
                // The stacking is view 0, border 1, highlight 2.
                FrSetOrder(border, 1);
                FrSetMouseFlags(border, 0, ~0u);
            }
        }
        const uint32_t viewStyle = FrTestStyle(frame, kGmAgentDollPedestal) ? 0x5080 : 0x4080;
        if (const HFrame view = FrCreate(frame, viewStyle, kGmAgentDollView, GmDollProc, 0, nullptr))
            FrSetOrder(view, 0);
        FrSetMouseFlags(frame, kFrMouseDropTarget, 0);
        // These game messages reach the window because it registers for them here, so a new UI_MSG
        // case in OnMessage needs its code in this list too.
        for (const uint32_t code : {UI_MSG_CONTROLLED_LOOK, UI_MSG_HERO_POOL_VALUE_CHANGED, UI_MSG_PLAYER_FLAGS,
                                    UI_MSG_GUILD_JOINED, UI_MSG_GUILD_LEFT, UI_MSG_GUILD_TABARD_REFRESH,
                                    UI_MSG_ITEM_EQUIPPED, UI_MSG_ITEM_UNEQUIPPED})
            FrRegisterMsg(frame, code);
    }

    ~CGmAgentDoll() {
        if (emblem)
            MemFree(emblem);
    }

    // The view's press and hover codes are turned into the window's own, with the data passed
    // through, so a parent need not know about the inner doll.
    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId != kGmAgentDollView)
            return;
        if (n.code == kGmDollNotifyPress)
            FrNotifyParent(frame, kGmAgentDollNotifyPress, n.data, nullptr);
        else if (n.code == kGmDollNotifyHover)
            FrNotifyParent(frame, kGmAgentDollNotifyHover, n.data, nullptr);
    }

    // The answer is written through d.accept, and OnDrop reads it back from the same field. The
    // drop thus follows what was answered during the drag rather than judging the item anew.
    void OnDragOver(const FrDragMsg &d) {
        if (uint32_t *answer = reinterpret_cast<uint32_t *>(d.accept))
            *answer = Answer(d);
    }
    void OnDrop(const FrDragMsg &d) {
        const auto *answer = reinterpret_cast<const uint32_t *>(d.accept);
        if (d.type == kItemDrag && answer && *answer == kTakeItem) {
            // For an item drag the data pointer is the item id itself, not an address, so it is
            // converted and never followed.
            const uint32_t equip[2] = {uint32_t(reinterpret_cast<uintptr_t>(d.data)), agent};
            FrPostUi<UI_MSG_ITEM_EQUIP>(equip);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        // The doll's own messages belong to the child view. The window forwards what it needs
        // through View, so such an id arriving here means the sender used the wrong frame.
        ASSERTMSG(msg->id < kGmDollMsgFreeze || msg->id > kGmDollMsgItemModel,
                  "GmAgentDoll: a doll message sent to the window, not its view");
        // The window's own control messages return true as handled; the game's messages return
        // false even when acted on.
        switch (msg->id) {
        case kGmAgentDollMsgAgent:
            GmAgentDollSetAgent(uint32_t(value));
            return true;
        case kGmAgentDollMsgPedestal: {
            ASSERTMSG(FrTestStyle(frame, kGmAgentDollPedestal), "GmAgentDoll: a pedestal colour without a pedestal");
            View(kGmDollMsgPedestal, reinterpret_cast<uintptr_t>(UiArg<kGmAgentDollMsgPedestal>(value)));
            // With no agent there is no model to ask for, so a fixed appearance is sent instead,
            // along with a part mask that has every bit set.
            if (!agent) {
                View(kGmDollMsgAppearance, ChCliAppearanceEncodeField(3, 1));
                View(kGmDollMsgPartMask, 0xFFFFFFFFu);
            }
            return true;
        }
        case kGmAgentDollMsgHover:
        case kGmAgentDollMsgSelected:
            // Highlight creates the child on first use, and any nonzero value is reduced to 1.
            FrSendMsg(Highlight(), msg->id == kGmAgentDollMsgHover ? 70 : 71, value ? 1 : 0, nullptr);
            return true;
        case kGmAgentDollMsgMouse:
            View(kGmDollMsgMouse, reinterpret_cast<uintptr_t>(UiArg<kGmAgentDollMsgMouse>(value)));
            return true;
        case kGmAgentDollMsgEmblem: {
            const CpsEmblem *record = UiArg<kGmAgentDollMsgEmblem>(value);
            if (record) {
                if (!emblem)
                    emblem = static_cast<CpsEmblem *>(MEM_ALLOC(sizeof(GuildEmblem), 0));
                // The record is copied, so the sender's may go away after the message. An existing
                // buffer is reused, since its size is fixed.
                std::memcpy(emblem, record, sizeof(GuildEmblem));
            } else if (emblem) {
                MemFree(emblem);
                emblem = nullptr;
            }
            // Both are needed: the display flags also depend on whether an override is set.
            GmAgentDollRefreshEmblem();
            GmAgentDollRefreshDisplayFlags();
            return true;
        }
        case kGmAgentDollMsgView:
            if (const GmDollViewRecord *v = UiArg<kGmAgentDollMsgView>(value)) {
                View(kGmDollMsgView, reinterpret_cast<uintptr_t>(v));
                // The mask is sent with every view change, so leaving the portrait puts it back to
                // 0. A portrait view without snap gets 0 as well.
                View(kGmDollMsgPartMask, v->view == kGmDollPortraitView && v->snap ? kPortraitMask : 0);
            }
            return true;
        case UI_MSG_CONTROLLED_LOOK:
            if (agent && UiArg<UI_MSG_CONTROLLED_LOOK>(value) == agent)
                GmAgentDollRefreshModel();
            return false;
        case UI_MSG_HERO_POOL_VALUE_CHANGED:
            if (const HeroRecord *h = UiArg<UI_MSG_HERO_POOL_VALUE_CHANGED>(value); agent && h && h->agentId == agent)
                GmAgentDollRefreshModel();
            return false;
        case UI_MSG_PLAYER_FLAGS:
            // Player flags count only for the controlled character; for any other agent the
            // display flags are worked out without them.
            if (Controlled())
                GmAgentDollRefreshDisplayFlags();
            return false;
        case UI_MSG_GUILD_JOINED:
        case UI_MSG_GUILD_LEFT:
        case UI_MSG_GUILD_TABARD_REFRESH:
            GmAgentDollRefreshEmblem();
            return false;
        case UI_MSG_ITEM_EQUIPPED:
            // The words are inventory, item, slot and shown. An item equipped but not shown
            // empties its slot: item 42 in slot 3 with shown 0 sends item 0 for slot 3.
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_EQUIPPED>(value); w && Ours(w[0]))
                Slot(w[3] ? w[1] : 0, w[2]);
            return false;
        case UI_MSG_ITEM_UNEQUIPPED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_UNEQUIPPED>(value); w && Ours(w[0]))
                Slot(0, w[2]);
            return false;
        default:
            return false;
        }
    }

private:
    HFrame ViewFrame() const { return FrGetChild(frame, kGmAgentDollView); }
    void View(uint32_t msg, uintptr_t value) {
        if (const HFrame v = ViewFrame())
            FrSendMsg(v, msg, value, nullptr);
    }
    void Slot(uint32_t item, uint32_t slot) {
        // The record is on the stack, so the view has to take what it needs during the send.
        const GmDollSlotRecord r{item, slot, 0};
        View(kGmDollMsgSlot, reinterpret_cast<uintptr_t>(&r));
    }
    // The test for agent 0 keeps an empty window from matching when the controlled id is 0 too.
    bool Controlled() const { return agent && agent == ChCliGetControlledAgentId(); }
    // An agent without an inventory yields 0, which must not match a message that also carries 0.
    bool Ours(uint32_t inventory) const { return agent && inventory && inventory == GmItemGetAgentInventory(agent); }

    HFrame Highlight() {
        HFrame h = FrGetChild(frame, kGmAgentDollHighlight);
        if (!h) {
            h = FrCreate(frame, 128, kGmAgentDollHighlight, HighlightProc, 0, nullptr);
            if (h)
                FrSetOrder(h, 2);
        }
        return h;
    }

    // Binding the agent already shown does nothing, so sending the same id again is no way to
    // force a refresh. For a new agent the old equipment is cleared first, then model, emblem,
    // flags and slots are set in turn. Agent 0 only hides the view and drops its tip.
    void GmAgentDollSetAgent(uint32_t a) {
        if (a == agent)
            return;
        agent = a;
        const HFrame view = ViewFrame();
        if (!view)
            return;
        FrShow(view, a ? 1 : 0);
        if (!a) {
            FrClearTip(view);
            return;
        }
        // The loop further down may fill only slots 0 and 1, so without this the higher slots
        // would keep the previous agent's items.
        for (uint32_t s = 0; s < kCpsSlotCount; ++s)
            Slot(0, s);
        GmAgentDollRefreshModel();
        GmAgentDollRefreshEmblem();
        GmAgentDollRefreshDisplayFlags();
        const uint32_t inventory = GmItemGetAgentInventory(a);
        // A character shown from its appearance record wears the record's
        // armour; only its weapons come from an inventory.
        const uint32_t slots = !Controlled() && ChCliAgentGetRecordValue(a) ? 2 : kCpsSlotCount;
        for (uint32_t s = 0; s < slots; ++s) {
            uint32_t shown = 0;
            const uint32_t item = inventory ? ItCliAgentGetEquippedItem(inventory, s, &shown) : 0;
            // Item 0 empties the slot, which covers a missing inventory, an empty slot and an item
            // not shown.
            Slot(shown ? item : 0, s);
        }
        if (FrTestStyle(frame, kGmAgentDollNameTip)) {
            if (const char16_t *name = ChCliAgentGetName(a)) {
                // The size is in bytes and includes the terminator: a name of 3 characters gives 4
                // * 2 = 8.
                FrSetTip(view, 0, UiTipProcText, name, (StrLenW(name) + 1) * sizeof(char16_t));
                const FrPoint none{0.0f, 0.0f};
                FrSetTipParams(view, 4, 2, &none);
            }
        }
    }

    // Tries three sources in order: the equipment data for the controlled character, the agent's
    // appearance record, then the composite of its avatar. The first that applies ends the search.
    void GmAgentDollRefreshModel() {
        if (!agent)
            return;
        if (Controlled()) {
            // The null composite goes first, then the appearance. Only word 0 of the record is
            // used here; the items reach the doll through its slots.
            View(kGmDollMsgShow, 0);
            uint32_t record[17] = {};
            CpsGetEquipment(nullptr, record);
            View(kGmDollMsgAppearance, record[0]);
            return;
        }
        if (const HFrame view = ViewFrame(); view && GmDollShowAgentRecord(view, agent))
            return;
        HModel model = nullptr;
        HComposite composite = nullptr;
        if (g_services && g_services->agentPreview)
            g_services->agentPreview(agent, &model, &composite);
        // The preview hands over both handles, but only the composite is shown, so the model is
        // released at once.
        HandleCloseClear(&model);
        if (!composite)
            return;
        const ActiveHero *hero = ChCliHeroGetByAgent(agent);
        View(hero && hero->heroId == kFixedFovHero ? kGmDollMsgShowFixed : kGmDollMsgShow,
             reinterpret_cast<uintptr_t>(&composite));
        // Closed only after the send, because the message carries the address of this handle.
        HandleCloseClear(&composite);
    }

    void GmAgentDollRefreshEmblem() {
        const CpsEmblem *shown = emblem;
        if (!shown && Controlled())
            shown = reinterpret_cast<const CpsEmblem *>(GuCliGuildGetEmblem(GuCliGetOwnGuildId()));
        // Sent even when null, so that an emblem from an earlier agent or guild is taken off
        // again.
        View(kGmDollMsgEmblem, reinterpret_cast<uintptr_t>(shown));
    }

    void GmAgentDollRefreshDisplayFlags() {
        const bool controlled = Controlled();
        // Everything but the override is passed as 0 for agents other than the controlled one, so
        // their flags can come only from the override.
        const uint32_t flags =
            GmAgentDollDisplayFlags(controlled, controlled ? ChCliGetPlayerFlags() : 0,
                                    controlled ? MsCliGetInstanceType() : 0, controlled ? MsCliGetMapFlags() : 0,
                                    emblem != nullptr);
        const GmDollDisplayRecord r{0xFFFFFFFFu, flags};
        View(kGmDollMsgDisplay, reinterpret_cast<uintptr_t>(&r));
    }

    uint32_t Answer(const FrDragMsg &d) const {
        // Facts are looked up only for the kind of drag at hand. The rest stay 0 or false, which
        // GmAgentDollDropAnswer takes as a refusal where it needs them.
        GmAgentDollDrop q{d.type, agent, Controlled(), 0, 0, false, false, false};
        if (d.type == kGoldDrag)
            q.withdrawLimit = GmGoldWithdrawLimit();
        if (d.type == kItemDrag && agent) {
            const uint32_t item = uint32_t(reinterpret_cast<uintptr_t>(d.data));
            q.inventory = GmItemGetAgentInventory(agent);
            q.usable = ItCliItemIsTypeUsable(item) != 0;
            q.armour = GmItemSlotMaskHasSlot2To8(ItCliItemGetTypeClass(item) & 0x1FF) != 0;
            q.hero = ChCliHeroGetByAgent(agent) != nullptr;
        }
        return GmAgentDollDropAnswer(q);
    }
};

}  // namespace gm_agent_doll

// The pointer is stored as it is, so the structure must stay alive while dolls use it.
void GmAgentDollSetServices(const GmAgentDollServices *services) {
    gm_agent_doll::g_services = services;
}

uint32_t GmAgentDollDisplayFlags(bool controlled, uint32_t p, uint32_t instanceType, uint32_t mapFlags,
                                 bool emblemOverride) {
    uint32_t f = 0;
    if (controlled) {
        // Gives 1 when the player's bit is not set, so the hide flags are the inverse of the
        // player's bits. Type 0 reads bits 1, 3, 5 and 7, type 1 reads bits 0, 2, 4 and 6. With p
        // = 0x0A, type 0 gives 12 and type 1 gives 15 before the map test.
        const auto clear = [p](uint32_t bit) { return (p >> bit) & 1 ? 0u : 1u; };
        if (instanceType == 0) {
            f = clear(1) | clear(3) << 1 | clear(5) << 2 | clear(7) << 3;
        } else if (instanceType == 1) {
            f = clear(0) | clear(2) << 1 | clear(4) << 2 | clear(6) << 3;
            if ((mapFlags & 0x40000) && !(mapFlags & 0x40000000))
                f |= kDollHideSlot7 | kDollHideSlot8;
        }
    }
    // Comes last because it overrides the player's choice, and it applies to agents that are not
    // controlled too.
    if (emblemOverride)
        f = (f & ~kDollNoEmblem) | kDollHideSlot7 | kDollHideSlot8;
    return f;
}

uint32_t GmAgentDollDropAnswer(const GmAgentDollDrop &d) {
    constexpr uint32_t kGold = 4, kItem = 5;
    if (d.kind == kGold)
        return d.controlled && d.withdrawLimit ? 5 : 0;
    // Armour is refused only for a hero: a hero still takes other usable items, and an agent who
    // is not a hero takes armour. An agent without an inventory takes nothing.
    if (d.kind != kItem || !d.agent || !d.inventory || !d.usable || (d.armour && d.hero))
        return 0;
    return 6;
}

uintptr_t GmAgentDollProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_agent_doll::CGmAgentDoll>::Proc(msg, value, out);
}
