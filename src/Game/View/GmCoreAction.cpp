// Core actions: the few basic things the player can do to an agent by
// clicking it (attack, go to or talk, pick up, use, trade, announce), the one
// the game view runs on a click, and the small control that offers them in
// a drop menu for one agent.
#include <algorithm>

#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_core {

// These are compared as whole values, not tested as masks, so an agent has exactly one of the
// three types or none.
constexpr uint32_t kTypeChar = 219, kTypeGadget = 512, kTypeItem = 1024;
constexpr uint32_t kCharDead = 0x10;
constexpr uint32_t kItemWeaponReady = 1u << 25;
constexpr uint32_t kInstanceOutpost = 0, kInstanceExplorable = 1;
constexpr uint32_t kAnnounceDead = 0, kAnnounceAgent = 10, kAnnounceGoTo = 3;
constexpr uint32_t kTextInactive = 38889, kTextGoTo = 38890, kTextApproach = 38891;
constexpr uint32_t kInactiveValue = 31;
constexpr uint32_t kMenuStyle = 128;
constexpr uint32_t kMenuRefresh = kUiDropMenuMsgRefill;
constexpr uint32_t kMaterialFlags = 992;
constexpr uint32_t kNameRoom = 20;

// Agent actions 0..5: their menu texts (25's depends on the agent).
const uint32_t kActionText[6] = {38887, kTextGoTo, 38892, 38893, 38894, 38895};
// After the default, the order the other actions are offered in.
const uint32_t kOfferOrder[6] = {0, 3, 5, 1, 2, 4};
// The background kinds 1..5, bytes in memory order R, G, B, A.
const uint8_t kBackground[5][4] = {
    {64, 64, 64, 255}, {128, 128, 128, 255}, {255, 255, 255, 128}, {255, 128, 128, 128}, {128, 255, 128, 128},
};

// The game calls the actions depend on, gathered in one table so that GmCoreActionSetWorld can
// swap them together. The entries are matched by position, so their order must follow the fields
// of GmCoreActionWorld.
const GmCoreActionWorld kRealWorld = {
    AvIsAgentValid,
    AvGetAgentType,
    AvGetCharFlags,
    AvGetCharMode,
    AvGetCharTalkFlag,
    AvGetPlayerNumber,
    [] {
        uint32_t shown = 0;
        const uint32_t item = ItCliAgentGetEquippedItem(ItCliGetPlayerInventory(), 0, &shown);
        // No equipped item, or a bundle carried by the controlled agent, means not ready, whatever
        // the item's flags say. The value is written 0u because both returns of the lambda must
        // have the same type.
        if (!item || ChCliAgentGetBundle(ChCliGetControlledAgentId()))
            return 0u;
        const ItCliItemData *data = ItCliItemGetData(item);
        return data && (data->flags & kItemWeaponReady) ? 1u : 0u;
    },
    ChCliGetControlledAgentId,
    MsCliIsObserving,
    MsCliGetInstanceType,
    GmChatIsAnnounceKeyHeld,
    [](uint32_t message, uint32_t agent, uint32_t flag) {
        // Maps a message number to its command. Command 40 takes its arguments the other way
        // round, with the flag carrying the announcement kind, and command 57 drops the flag.
        switch (message) {
        case 40:
            ChCliSendCmd40(flag, agent);
            break;
        case 44:
            ChCliSendCmd44(agent, flag);
            break;
        case 57:
            ChCliSendCmd57(agent);
            break;
        case 63:
            ChCliSendCmd63(agent, flag);
            break;
        case 69:
            ChCliSendCmd69(agent, flag);
            break;
        case 87:
            ChCliSendCmd87(agent, flag);
            break;
        default:
            ASSERTMSG(false, "GmCoreAction: a command no action sends");
            break;
        }
    },
    [](uint32_t agent) {
        // Sets the target again only if the agent already is the target, so attacking another
        // agent does not change the selection.
        if (AvGetTarget() == agent)
            AvSetTarget(agent);
    },
    AgGetAgentState,
};
// Not null at any time: it starts at the real table, and GmCoreActionSetWorld replaces null with
// that table. World() can therefore dereference it unchecked.
const GmCoreActionWorld *g_world = &kRealWorld;

const GmCoreActionWorld &World() {
    return *g_world;
}

uint32_t IsDead(uint32_t agent) {
    return (World().charFlags(agent) & kCharDead) ? 1 : 0;
}

uint32_t IsLivingChar(uint32_t agent) {
    return World().type(agent) == kTypeChar && !IsDead(agent);
}

// Talk rather than go to: in an outpost, to a character that offers it.
uint32_t Talks(uint32_t agent) {
    // Shared by OfferedBits and GmCoreActionGetDefault, so the menu and a click agree on when
    // talking is possible.
    return World().instanceType() == kInstanceOutpost && World().talkFlag(agent);
}

// ChCliAnnounce: client message 40 {kind, agent}.
void Announce(uint32_t agent) {
    // Only a dead character is announced with kind 0; living characters, gadgets and items go out
    // as kind 10. The type is tested first, so character flags are read only for characters.
    const uint32_t kind = World().type(agent) == kTypeChar && IsDead(agent) ? kAnnounceDead : kAnnounceAgent;
    World().send(40, agent, kind);
}

// Turns a menu id back into its text. Action 1 reads "go to" for a living character and "approach"
// for anything else, which matches the two ways GmCoreActionDo carries it out. An id below the
// first one wraps to a large number and takes entry 0 instead of reading outside the table.
uint32_t ActionText(uint32_t id, uint32_t agent) {
    if (id == kGmCoreActionAnnounce)
        return 38888;
    const uint32_t action = id - kGmCoreActionFirst;
    if (action == 1 && !IsLivingChar(agent))
        return kTextApproach;
    return kActionText[action < 6 ? action : 0];
}

// The agent actions an agent offers, as bits.
uint32_t OfferedBits(uint32_t agent) {
    const uint32_t type = World().type(agent);
    // Bit n stands for action n, and every branch sets bit 1. A living character of mode 2 with
    // the weapon ready gives 1 | 2 = 3; if it is also a player, bit 4 makes it 19.
    uint32_t bits = 0;
    if (type == kTypeChar) {
        const uint32_t mode = World().mode(agent);
        if (IsDead(agent) || mode < 1 || mode > 6)
            bits = 1u << 1;
        else if (mode == 2 || mode == 3)
            bits = 1u << 1 | (World().weaponReady() ? 1u : 0u);
        else if (mode == 6)
            bits = 1u << 1 | 1u << 2;
        else
            bits = Talks(agent) ? (1u << 1 | 1u << 2) : 1u << 1;
    } else if (type == kTypeGadget) {
        bits = 1u << 1 | 1u << 5;
    } else if (type == kTypeItem) {
        bits = 1u << 1 | 1u << 3;
    } else {
        bits = 1u << 1;
    }
    // Added apart from the branches above because it depends on the player number. Mode 3 is left
    // out, so a player in that mode is not offered action 4.
    if (World().playerNumber(agent) != 0 && World().mode(agent) != 3)
        bits |= 1u << 4;
    return bits;
}

}  // namespace gm_core

// Holds one subject at a time: an agent, a name or one of two values, each set by its own message
// and clearing the others. Only an agent yields actions. A click on the menu button fills the list
// from the current subject, and the chosen entry comes back as a notification that performs the
// action.
class CCoreActionCtl : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmCoreActionCtl";
    static constexpr FrProc kBaseProc = UiTipProcTextShy;

    void OnCreate(uintptr_t) override {
        // Static, so the address handed to the new frame stays valid after this method returns.
        // The menu gets child id 0, by which the other methods find it.
        static const UiDropMenuCreate kMenu{UiCtlToggleBtnProc, 0};
        FrCreate(frame, gm_core::kMenuStyle, 0, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&kMenu), nullptr);
    }

    void OnDrawElement(const FrElementParams &e) override {
        // Keeps the index e.kind - 1 inside the five rows; other kinds draw nothing.
        if (e.kind < 1 || e.kind > 5)
            return;
        // Kind 4, bytes 255, 128, 128, 128, becomes the word 0x808080FF: red lands in the lowest
        // byte and alpha in the highest.
        const uint8_t *b = gm_core::kBackground[e.kind - 1];
        // The colour word holds the bytes in memory order.
        const uint32_t colour = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        const HGrMaterial material = GrBuildColorMaterial(colour, gm_core::kMaterialFlags, 0);
        const FrQuadRect rect{e.rect[0], e.rect[1], e.rect[2], e.rect[3]};
        const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
        FrAddImage(frame, &rect, material, &size, &origin, e.layer, nullptr);
        // A material is created on each draw, so its handle must be closed here or one would be
        // left open every time.
        HandleClose(HandleOf(material));
    }

    // Clicked fills the menu just before use, so the entries fit the agent's state at that moment.
    // Checked brings the chosen entry's value, which FillMenu set to the action id.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != 0)
            return;
        if (n.code == kCtlNotifyClicked)
            FillMenu(n.sender);
        else if (n.code == kCtlNotifyChecked)
            GmCoreActionPerform(this, uint32_t(n.data));
    }

    // The menu button fills the control.
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame menu = FrGetChild(frame, 0)) {
            const FrPoint at{0, 0};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(menu, &at, &size);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmCoreActionSetAgent:
            // A panel may be bound to an agent that has (or keeps) no
            // avatar: the agent is stored as given and offers nothing.
            SetSubject(UiArg<kGmCoreActionSetAgent>(value), nullptr, 0, 0);
            return true;
        case kGmCoreActionSetName: {
            const char16_t *text = UiArg<kGmCoreActionSetName>(value);
            // A null text counts as length 0 and goes on to SetSubject, which leaves the name
            // empty.
            const size_t length = text ? StrLenW(text) : 0;
            ASSERTMSG(length < gm_core::kNameRoom, "GmCoreAction: a name of 20 characters or more");
            // The buffer holds 19 characters and the terminator. A text of 20 is logged and
            // dropped, and the current subject stays.
            if (length >= gm_core::kNameRoom) {
                LogPrintf(0, "GmCoreAction: a name of %zu characters is too long; ignored", length);
                return true;
            }
            // Setting the same name again skips the menu refresh. With a non-empty name the other
            // subject fields are already clear, so nothing is left to update.
            if (text && StrCompareW(text, name) == 0)
                return true;
            SetSubject(0, text, 0, 0);
            return true;
        }
        case kGmCoreActionSetFirst:
            SetSubject(0, nullptr, UiArg<kGmCoreActionSetFirst>(value), 0);
            return true;
        case kGmCoreActionSetSecond:
            SetSubject(0, nullptr, 0, UiArg<kGmCoreActionSetSecond>(value));
            return true;
        default:
            return false;
        }
    }

    uint32_t agent = 0;
    char16_t name[gm_core::kNameRoom] = {};
    uintptr_t first = 0, second = 0;

private:
    // Writes all four fields on every call, which is what keeps a former agent from remaining
    // beside a new name. The name must already fit the buffer. The refresh is sent last, because a
    // refill reads the fields through FillMenu.
    void SetSubject(uint32_t a, const char16_t *n, uintptr_t p1, uintptr_t p2) {
        agent = a;
        name[0] = 0;
        if (n)
            StrCopyW(name, n, gm_core::kNameRoom);
        first = p1;
        second = p2;
        if (const HFrame menu = FrGetChild(frame, 0))
            FrSendMsg(menu, gm_core::kMenuRefresh, 0, nullptr);
    }

    // Sends one entry per action id, in the order GmCoreActionList gives. An empty list becomes a
    // single disabled line, so the menu does not open blank.
    void FillMenu(HFrame menu) const {
        CArray<uint32_t> ids{kGmCoreActionRoom};
        GmCoreActionList(this, &ids);
        if (ids.count == 0) {
            const UiDropMenuEntry line{gm_core::kInactiveValue, {nullptr, nullptr, 0, TextEncodeId(gm_core::kTextInactive)}};
            FrSendMsg(menu, kUiDropMenuMsgAddDisabled, reinterpret_cast<uintptr_t>(&line), nullptr);
            return;
        }
        for (uint32_t i = 0; i < ids.count; ++i) {
            const UiDropMenuEntry item{ids[i], {nullptr, nullptr, 0, TextEncodeId(gm_core::ActionText(ids[i], agent))}};
            FrSendMsg(menu, kUiDropMenuMsgAdd, reinterpret_cast<uintptr_t>(&item), nullptr);
        }
    }
};

// Picks the action for a plain click, which GmCoreActionList also puts first in the menu. A gadget
// gives 5, an item 3 and a dead character 1. An unknown type, or a living character with a mode
// outside 1 to 6, gives kGmAgentActionNone.
uint32_t GmCoreActionGetDefault(uint32_t agent) {
    using namespace gm_core;
    ASSERTMSG(World().valid(agent), "GmCoreAction: the default action of an agent without an avatar");
    const uint32_t type = World().type(agent);
    if (type != kTypeChar) {
        if (type == kTypeGadget)
            return 5;
        return type == kTypeItem ? 3 : kGmAgentActionNone;
    }
    // Tested before the mode, so a dead character is approached and not attacked, even if its mode
    // is 2 or 3.
    if (IsDead(agent))
        return 1;
    const uint32_t mode = World().mode(agent);
    if (mode < 1 || mode > 6)
        return kGmAgentActionNone;
    if (mode == 2 || mode == 3)
        return World().weaponReady() ? 0 : 1;
    if (mode == 6)
        return 2;
    // Reached by modes 1, 4 and 5.
    return Talks(agent) ? 2 : 1;
}

// Carries out one action from 0 to 5, for a click or for the menu. An action out of range or an
// agent that is not valid is dropped after the assertions.
void GmCoreActionDo(uint32_t action, uint32_t agent, uint32_t noAnnounce) {
    using namespace gm_core;
    ASSERTMSG(action < 6, "GmCoreAction: an agent action past 5");
    ASSERTMSG(World().valid(agent), "GmCoreAction: an action on an agent without an avatar");
    if (action >= 6 || !World().valid(agent))
        return;
    // A non-zero noAnnounce overrides the held key. The flag travels inside commands 44, 63, 69
    // and 87; action 1 has to announce separately.
    const uint32_t flag = !noAnnounce && World().announceKeyHeld() ? 1 : 0;
    switch (action) {
    case 0:
        // Action 0 works in explorable instances only. The test stands here, so it covers the
        // click and the menu alike.
        if (World().instanceType() != kInstanceExplorable)
            return;
        World().send(44, agent, flag);
        World().reselect(agent);
        break;
    case 1:
        if (IsLivingChar(agent)) {
            World().send(57, agent, 0);
        } else {
            // Starts as "no position", so the hook gets a defined value even if the query fills
            // nothing in. This path serves items, gadgets and dead characters, for which command
            // 57 is not sent.
            AgentPosition state = kAgNoPosition;
            World().agentState(&state, agent);
            GmViewHook().walkGoToPoint(state);
        }
        // Command 57 and the walk carry no flag, so the announcement goes out as its own message
        // 40 with kind 3.
        if (flag)
            World().send(40, agent, kAnnounceGoTo);
        break;
    case 2:
        World().send(63, agent, flag);
        break;
    case 3:
        World().send(69, agent, flag);
        break;
    case 4:
        // Posts a message to the UI and sends no command itself; the announce flag has no effect
        // here.
        FrPostUi<UI_MSG_CORE_ACTION_PLAYER>(agent);
        break;
    case 5:
        World().send(87, agent, flag);
        break;
    default:
        break;
    }
}

// Builds the ids in menu order: the default action, the remaining offers, then the announcement.
// The list gets no entries without an agent, for an agent that is not valid, or while observing.
void GmCoreActionList(const CCoreActionCtl *ctl, CArray<uint32_t> *out) {
    using namespace gm_core;
    ASSERTMSG(ctl && out, "GmCoreAction: a list without its control or its array");
    if (!ctl || !out)
        return;
    ArrayGrow(out, kGmCoreActionRoom, 0);
    const uint32_t agent = ctl->agent;
    if (!agent || !World().valid(agent) || World().observing())
        return;
    const uint32_t own = World().controlled();
    // The own agent, or any agent while the own one is dead, can only be announced. With no
    // controlled agent the condition holds, and the actions are offered.
    if (agent != own && !(own && World().valid(own) && IsDead(own))) {
        uint32_t bits = OfferedBits(agent);
        const uint32_t first = GmCoreActionGetDefault(agent);
        // The range test must come first, because kGmAgentActionNone is no bit number. Taking the
        // bit out afterwards keeps the default from being listed twice.
        if (first < 6 && (bits & (1u << first))) {
            ArrayPush(out, kGmCoreActionFirst + first);
            bits &= ~(1u << first);
        }
        // For an item the bits are 1 and 3. Action 3 went in as the default, so this loop adds
        // action 1 and the announcement follows.
        for (uint32_t bit : kOfferOrder) {
            if (bits & (1u << bit))
                ArrayPush(out, kGmCoreActionFirst + bit);
        }
    }
    ArrayPush(out, kGmCoreActionAnnounce);
}

void GmCoreActionPerform(const CCoreActionCtl *ctl, uint32_t action) {
    using namespace gm_core;
    if (!ctl)
        return;
    if (action == kGmCoreActionAnnounce) {
        // The agent is checked again because it may have gone between filling the menu and
        // choosing an entry. GmCoreActionDo makes the same check for the other actions.
        if (World().valid(ctl->agent))
            Announce(ctl->agent);
        return;
    }
    ASSERTMSG(action >= kGmCoreActionFirst && action < kGmCoreActionFirst + 6, "GmCoreAction: an action id no menu offers");
    // The ids are offset by kGmCoreActionFirst in the menu and must be brought back to 0 to 5. The
    // last argument is 0, so a held announce key counts for menu choices too.
    if (action >= kGmCoreActionFirst && action < kGmCoreActionFirst + 6)
        GmCoreActionDo(action - kGmCoreActionFirst, ctl->agent, 0);
}

uint32_t GmCoreActionCtlAgent(const CCoreActionCtl *ctl) {
    return ctl ? ctl->agent : 0;
}

uintptr_t GmCoreActionCtlProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The control's own handling runs first, so that the measure step below can overwrite its
    // answer. Without a menu child or a place for the result, that first answer stands.
    const uintptr_t r = UiCtlInstance<CCoreActionCtl>::Proc(msg, value, out);
    // The size is the menu button's, whatever the text beneath answered.
    if (msg->id == kFrMsgMeasure) {
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        const HFrame menu = FrGetChild(msg->frame, 0);
        if (m && m->desired && menu) {
            const FrSize available{m->width, m->height};
            FrMeasure(m->desired, menu, &available);
        }
    }
    return r;
}

const GmCoreActionWorld &GmCoreActionRealWorld() {
    return gm_core::kRealWorld;
}

// Gives the table in use now, which a caller can keep and pass back to GmCoreActionSetWorld later.
const GmCoreActionWorld &GmCoreActionWorldNow() {
    return *gm_core::g_world;
}

// Stores the pointer, not a copy, so the table must live until another one is set. Null brings
// back the real table.
void GmCoreActionSetWorld(const GmCoreActionWorld *world) {
    gm_core::g_world = world ? world : &gm_core::kRealWorld;
}
