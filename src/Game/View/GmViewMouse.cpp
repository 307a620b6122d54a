// The mouse over the world: what no window takes falls through to the game
// view. A click picks an agent and makes it the target or walks to the
// ground; the right or middle button looks around, the wheel zooms; gold and
// items dropped on the world leave the inventory, a single item after a
// confirmation while a trade is recent.
#include <cmath>

#include "Avatar/AvatarApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "Game/View/GmCamApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_mouse {

// m.button carries an index and m.captured a mask with one bit per button: left is 0 and bit 1,
// right is 1 and bit 2, middle is 2 and bit 4. Mixing the two sets still compiles, since both are
// plain numbers.
constexpr uint32_t kButtonLeft = 0, kButtonRight = 1, kButtonMiddle = 2;
constexpr uint32_t kHeldLeft = 1, kHeldRight = 2, kHeldMiddle = 4;
constexpr uint32_t kAllModifiers = 7;
constexpr uint32_t kPickFollow = 0xDB, kPickObserving = 0x40026DB, kPickPlaying = 0x60026DB;
constexpr uint32_t kSelectPlain = 2, kSelectClick = 3;
constexpr uint32_t kNoWalkMap = 467;
constexpr int32_t kWheelNotch = 120;

enum DragType : uint32_t {
    kDragCompass = 0,
    kDragGold = 3,
    kDragItem = 5,
    kDragBagItem = 6,
    kDragSeven = 7,
    kDragEight = 8,
    kDragStartRow = 9,
    kDragStartIcon = 10,
    kDragGive = 15,
};
constexpr uintptr_t kAcceptDrop = 5;
constexpr uint32_t kItemNoDrop = 0x100;
constexpr uint32_t kNoBag = 21;
constexpr uint32_t kAgentGadget = 512, kGadgetTakesItems = 4;
constexpr uint32_t kCtlFirst = 70, kCtlSecond = 71;
constexpr uint32_t kChildCompass = 13, kChildTrade = 71;

// The drop confirmation.
constexpr uint32_t kChildDropConfirm = 91, kDropConfirmStyle = 0x94000;
constexpr uint32_t kTextTradeBusy = 1111, kTextTradeRecent = 1112, kTextYes = 25, kTextNo = 26;
constexpr uint32_t kParamItemName = 10;
constexpr uint32_t kMsgBoxFirstButton = 78, kMsgBoxSecondButton = 76;
constexpr uint32_t kTradeSpanSeconds = 60;

constexpr uint32_t kClientWatchPlayer = 0x4A;

#if VD_TEST_BUILD
GmViewPickForTest g_pickForTest = nullptr;
#endif

uint32_t Pick(uint32_t filter, float x, float y) {
#if VD_TEST_BUILD
    if (g_pickForTest)
        return g_pickForTest(filter, x, y);
#endif
    return AvPickAgent(filter, x, y);
}

// Client message 0x4A: the party member player the player watches.
struct WatchPlayerRecord : MsgRecord {
    uint32_t player;
};
static_assert(sizeof(WatchPlayerRecord) == 8, "{code, player}");

bool Observing() {
    return MsCliIsObserving() != 0;
}

bool Blocked() {
    return (GmViewGetFlags() & kGmViewWorldMapFull) || CiCliIsCinematicActive();
}

bool DropAllowed() {
    return MsCliGetInstanceType() == 1 && !CiCliIsCinematicActive();
}

// Gives access to the answer that drag and drop share: GmViewOnDragOver stores it and GmViewOnDrop
// compares it. d.accept must not be null, which both callers check first.
uintptr_t &Accept(const FrDragMsg &d) {
    return *reinterpret_cast<uintptr_t *>(d.accept);
}

// For item drags the pointer value is itself the item id and must not be followed; kDragEight is
// different and passes a pointer to words.
uint32_t DragItem(const FrDragMsg &d) {
    return uint32_t(reinterpret_cast<uintptr_t>(d.data));
}

void WorldClick(HFrame view, const FrMouseMsg &m) {
    if (std::isinf(m.x) || std::isinf(m.y))
        return;
    GmViewCloseNpcWindows(view);
    FrSetFocus(0);
    // With all three modifiers and the instance flag, a click makes the camera follow an agent. If
    // this pick finds nothing valid, the click goes on as an ordinary one.
    if ((m.modifiers & kAllModifiers) == kAllModifiers && MsCliGetInstanceFlagB()) {
        const uint32_t agent = Pick(kPickFollow, m.x, m.y);
        if (agent && AvIsAgentValid(agent)) {
            GmViewCamFollow(agent);
            return;
        }
    }
    if (const uint32_t agent = Pick(Observing() ? kPickObserving : kPickPlaying, m.x, m.y)) {
        // A single click sends 2 and a double click 3; GmViewInteract treats 2 as queued and 3 as
        // not. A picked agent ends the click, so walking is considered only when nothing was
        // picked.
        const uint32_t words[2] = {(m.doubleClick & 1) ? kSelectClick : kSelectPlain, agent};
        FrPostUi<UI_MSG_AGENT_SELECT>(words);
        return;
    }
    if (!Observing() && !(GmViewGetFlags() & (kGmViewHeroToggle | kGmViewNoClickWalk)) &&
        MsCliGetMapId() != kNoWalkMap) {
        GmViewCamNoteInteract();
        GmViewHook().walkClickToMove(m.x, m.y);
    }
}

void Confirm(HFrame view, uint32_t item, uint32_t text) {
    // An earlier confirmation is destroyed first, because the new box takes the same child id. So
    // at most one question is open, and it is about the latest item.
    if (const HFrame old = FrGetChild(view, kChildDropConfirm))
        FrDestroy(old);
    const HFrame box = FrCreate(view, kDropConfirmStyle, kChildDropConfirm, UiCtlMsgBoxProc, 0, nullptr);
    if (!box)
        return;
    FrPushProc(box, UiCtlDlgProc, 0);
    const char16_t *name = ItCliItemGetName(item, 0, 1);
    FrSetNonclientText(box, TextEncodeIdParams(text, {TextParam(kParamItemName, name ? name : u"")}));
    FrSendMsg(box, kMsgBoxFirstButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextYes)), nullptr);
    FrSendMsg(box, kMsgBoxSecondButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNo)), nullptr);
    // The box remembers the item for GmViewOnDropConfirmed, which has no other way to learn it.
    FrSetUserData(box, item);
}

}  // namespace gm_mouse

void GmViewSetHover(float x, float y, uint32_t overWorld, uint32_t second) {
    GmViewState &s = GmViewS();
    // The changed flag is set only on a real move and is not cleared here, while the other two
    // flags are overwritten on every call.
    if (s.hover.x != x || s.hover.y != y) {
        s.hover = FrPoint{x, y};
        s.flags |= kGmViewHoverChanged;
    }
    s.flags = overWorld ? (s.flags | kGmViewMouseOverWorld) : (s.flags & ~kGmViewMouseOverWorld);
    s.flags = second ? (s.flags | kGmViewPickSecond) : (s.flags & ~kGmViewPickSecond);
}

void GmViewOnMouseMove(HFrame, const FrMouseMsg &m) {
    using namespace gm_mouse;
    GmViewSetHover(m.x, m.y, m.over, 0);
    if (!Observing())
        GmViewHook().walkMouseMove(m.x, m.y);
}

void GmViewOnMouseDrag(HFrame, const FrMouseMsg &m) {
    GmViewCamInput(m.captured, m.x, m.y);
}

void GmViewOnMouseDown(HFrame view, const FrMouseMsg &m) {
    using namespace gm_mouse;
    if (Blocked())
        return;
    const uint32_t held = m.captured;
    if (m.button == kButtonLeft) {
        // Left alone is a click on the world; left pressed while another button is held, such as 1
        // + 2 = 3 with the right, starts running instead.
        if (held == kHeldLeft) {
            WorldClick(view, m);
        } else if (!Observing()) {
            GmViewCloseNpcWindows(view);
            GmViewHook().walkTwoButtonRun();
        }
    } else if ((m.button == kButtonRight && !(held & kHeldMiddle)) ||
               (m.button == kButtonMiddle && !(held & kHeldRight))) {
        GmViewCamSetRequest(kGmCamRequestMouse, 1);
        FrCaptureMouse(m.button);
    }
    if (!Observing())
        GmViewHook().walkMouseButtons(held, 1);
}

void GmViewOnMouseUp(HFrame, const FrMouseMsg &m) {
    using namespace gm_mouse;
    if (m.button == kButtonLeft) {
        if (Observing())
            return;
        GmViewHook().walkLeftRelease();
    } else if (m.button == kButtonRight || m.button == kButtonMiddle) {
        // Unlike a press, a release is not checked by Blocked(), so a look begun before a
        // cinematic or the full map still ends.
        GmViewCamSetRequest(kGmCamRequestMouse, 0);
    }
    if (!Observing())
        GmViewHook().walkMouseButtons(m.captured, 0);
}

void GmViewOnWheel(HFrame, const FrMouseMsg &m) {
    using namespace gm_mouse;
    if (Blocked())
        return;
    // For the wheel, button holds the signed distance, hence the cast: 240 gives 2 steps and -120
    // gives -1. The division drops the rest, so 60 gives 0.
    GmViewCamWheel(int32_t(m.button) / kWheelNotch);
}

void GmViewOnDragOver(HFrame, const FrDragMsg &d) {
    using namespace gm_mouse;
    if (!d.accept)
        return;
    uintptr_t &accept = Accept(d);
    switch (d.type) {
    case kDragCompass:
        accept = 1;
        break;
    case kDragGold:
        accept = DropAllowed() ? kAcceptDrop : 0;
        break;
    case kDragItem: {
        const ItCliItemData *data = ItCliItemGetData(DragItem(d));
        accept = DropAllowed() && data && !(data->flags & kItemNoDrop) ? kAcceptDrop : 0;
        break;
    }
    case kDragBagItem: {
        // bag starts as kNoBag, so an item for which nothing is filled in is refused. What is
        // accepted is a bag with nothing used in it.
        uint32_t bag = kNoBag, used = 0;
        ItCliItemGetBagInfo(DragItem(d), &bag, &used);
        accept = DropAllowed() && bag != kNoBag && !used ? kAcceptDrop : 0;
        break;
    }
    case kDragSeven:
        accept = kAcceptDrop;
        break;
    case kDragEight: {
        const auto *words = static_cast<const uint32_t *>(d.data);
        if ((words && words[2] == 8) || MsCliGetInstanceType() != 0)
            break;
        accept = kAcceptDrop;
        break;
    }
    case kDragStartRow:
    case kDragStartIcon:
        accept = d.type;
        break;
    case kDragGive: {
        // The hover point is moved to the drag position first, with the second pick flag set,
        // because the answer depends on the hover agent. GmViewOnDrop asks for that agent again
        // and checks it anew.
        GmViewSetHover(d.x, d.y, 1, 1);
        const uint32_t agent = AvGetHoverAgent();
        if (agent && AvIsAgentValid(agent))
            accept = AvGetAgentType(agent) == kAgentGadget && (AvGadgetGetDefFlags(agent) & kGadgetTakesItems)
                         ? uintptr_t(kDragGive)
                         : 0;
        break;
    }
    default:
        break;
    }
}

void GmViewOnDrop(HFrame view, const FrDragMsg &d) {
    using namespace gm_mouse;
    const uintptr_t accepted = d.accept ? Accept(d) : 0;
    switch (d.type) {
    case kDragCompass:
        if (const HFrame compass = FrGetChild(view, kChildCompass)) {
            uintptr_t out = 0;
            FrSendMsg(compass, kCtlFirst, reinterpret_cast<uintptr_t>(&d), &out);
        }
        break;
    case kDragGold:
        if (accepted != kAcceptDrop)
            break;
        // Less than 2 gold leaves no amount to choose, so 1 is sent at once; from 2 up the split
        // window asks.
        if (ItCliGetGoldCharacter() < 2)
            ChCliSendCmd53(1);
        else
            GmViewHook().goldSplitOpen(view);
        break;
    case kDragItem:
    case kDragBagItem:
        if (accepted == kAcceptDrop)
            GmViewDropItem(view, DragItem(d));
        break;
    case kDragGive:
        if (accepted == kDragGive) {
            const uint32_t agent = AvGetHoverAgent();
            if (agent && AvIsAgentValid(agent))
                ChCliSendCmd88(agent, DragItem(d));
        }
        break;
    default:
        break;
    }
}

void GmViewDropItem(HFrame view, uint32_t item) {
    using namespace gm_mouse;
    // A stack goes to the split window before any trade check, so the confirmations below concern
    // single items. A trade window that answers non-zero is asked about before the time since the
    // last trade counts.
    if (ItCliItemGetQuantity(item) > 1) {
        GmViewHook().itemSplitOpen(view, item);
        return;
    }
    const HFrame trade = FrGetChild(view, kChildTrade);
    if (trade && FrSendMsg(trade, kCtlSecond, 0, nullptr)) {
        Confirm(view, item, kTextTradeBusy);
        return;
    }
    // Whole seconds since the last trade; the clock's wrap is the unsigned
    // difference's.
    const uint32_t seconds = (TimeGetMs() - GmViewS().lastTradeMs) / 1000;
    // 59,999 ms since the last trade count as 59 seconds and ask for confirmation; 60,000 ms send
    // the drop at once.
    if (seconds >= kTradeSpanSeconds)
        ChCliSendCmd50(item);
    else
        Confirm(view, item, kTextTradeRecent);
}

void GmViewOnDropConfirmed(HFrame box) {
    // Sends the drop directly; going through GmViewDropItem again could bring up the same question
    // once more.
    ChCliSendCmd50(FrGetUserData(box));
}

void GmViewSelectAgent(uint32_t agent, uint32_t player) {
    using namespace gm_mouse;
    if (!player)
        player = AvGetPlayerNumber(agent);
    // A party member can be known by number without a valid agent; the target then stays as it is,
    // but the watch message below can still be sent.
    if (agent && AvIsAgentValid(agent))
        AvSetTarget(agent);
    // While the hero toggle is held the selection changes only the target, and no message about a
    // party member goes out.
    if (GmViewGetFlags() & kGmViewHeroToggle)
        return;
    if (player && GmPlayerIsPartyMember(player)) {
        WatchPlayerRecord record{};
        record.code = kClientWatchPlayer;
        record.player = player;
        CharMsgSendRecord(sizeof record, &record);
    } else if (agent && GmAgentIsPartyMember(agent)) {
        ChCliSendCmd72(agent);
    }
}

void GmViewOnSelectMsg(uint32_t id, const uint32_t *words) {
    if (!words)
        return;
    // words needs two entries, flags and an id. 0x2 tells the camera of the selection and 0x4
    // leaves out the interaction, so 4 only selects, while 2 and 3 do both.
    const uint32_t flags = words[0];
    uint32_t agent = words[1], player = 0;
    if (id == UI_MSG_PLAYER_SELECT) {
        player = words[1];
        agent = ChCliPlayerGetAgentId(player);
    }
    GmViewSelectAgent(agent, player);
    if (flags & 0x2)
        GmViewCamNoteSelect();
    if (!(flags & 0x4))
        GmViewHook().interact(agent, 0, flags);
}

#if VD_TEST_BUILD
void GmViewSetPickForTest(GmViewPickForTest pick) {
    gm_mouse::g_pickForTest = pick;
}
#endif
