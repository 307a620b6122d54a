// The game windows the player opens, moves and closes inside the game view:
// one fixed table of 57 rows, ids 18..74, each id also the window's child id
// under the view, so a window is open exactly while that child exists. The
// windows' procedures belong to their own families, which register them at
// start-up (GmViewSetWindowProc); the view only creates, activates and
// destroys the frames and keeps their places and open states.
#include <algorithm>
#include <cmath>

#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliDialog.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Sound/SndApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_windows {

// Fillers that keep the rows narrow: T for no title text, K for no hotkey, M for no start menu
// entry, P for no placement slot. Titles and slots are tested with a less-than against the
// sentinel, hotkeys and entries by equality, so a real title id or slot must stay below its
// sentinel.
constexpr uint32_t T = kGmTextNone, K = kGmWindowNoKey, M = kGmWindowNoEntry, P = kGmWindowNoSlot;

// id = row + 18. The procedure's name is the owner's, for the line a run
// that says a window is not registered yet.
const GmWindowDef kDefs[kGmWindowCount] = {
    {"AgentCommanderProc", u"AgentCommander0", 0x63, 0x20, 1, T, 220, M, 51},
    {"AgentCommanderProc", u"AgentCommander1", 0x63, 0x20, 1, T, 221, M, 52},
    {"AgentCommanderProc", u"AgentCommander2", 0x63, 0x20, 1, T, 222, M, 53},
    {"AgentCommanderProc", u"AgentCommander3", 0x63, 0x20, 1, T, 294, M, 94},
    {"AgentCommanderProc", u"AgentCommander4", 0x63, 0x20, 1, T, 295, M, 95},
    {"AgentCommanderProc", u"AgentCommander5", 0x63, 0x20, 1, T, 296, M, 96},
    {"AgentCommanderProc", u"AgentCommander6", 0x63, 0x20, 1, T, 297, M, 97},
    {"AnnouncementProc", u"Announcement", 0x59, 0x20, 0, 823, K, M, P},
    {"AttributesProc", u"Attributes", 0x59, 0x20, 1, 706, 138, 1, 54},
    {"AutoTournProc", u"AutoTourn", 0x59, 0x20, 0, T, K, M, 55},
    {"DeckBuilderProc", u"DeckBuilder", 0x59, 0x20, 1, T, 143, 2, 56},
    {"DyeProc", u"Dye", 0x59, 0x20, 0, 56399, K, M, 57},
    {"FeatBoardProc", u"FeatBoard", 0x59, 0x20, 0, T, K, M, P},
    {"FriendsProc", u"Friends", 0x59, 0x20, 1, 1343, 185, 4, 58},
    {"GuildProc", u"Guild", 0x59, 0x20, 1, 1344, 186, 5, 59},
    {"HairStyleProc", u"HairStyle", 0x41, 0x20, 0, 84433, K, M, 60},
    {"HelpGuideProc", u"HelpGuide", 0x59, 0x20, 1, 69097, 228, 6, 61},
    {"InventoryProc", u"Inventory", 0x41, 0x20, 1, T, 139, 7, 62},
    {"InvAccountProc", u"InvAccount", 0x41, 0x20, 0, 795, K, M, 63},
    {"InvAggregateProc", u"InvAggregate", 0x59, 0x20, 1, 843, 184, 0, 64},
    // Style 0 and persistence 0x20 as stored: neither saved nor restored,
    // and no layer of its own.
    {"InvAuxiliaryProc", u"InvAuxiliary", 0x41, 0, 0x20, 802, K, M, 65},
    {"InvEquipSetProc", u"InvEquipSet", 0x41, 0x20, 0, 1161, K, M, P},
    {"InvUpgradeProc", u"InvUpgrade", 0x41, 0x30, 0, 39909, K, M, 91},
    {"MapWindowProc", u"MapWindow", 0x59, 0x20, 1, T, 182, 9, 66},
    {"MercenaryRosterProc", u"MercenaryRoster", 0x41, 0x20, 0, 93655, K, M, P},
    {"NpcInteractProc", u"NPCInteract", 0x01, 0x20, 0, T, K, M, P},
    {"ObserveSelectProc", u"ObserveSelect", 0x59, 0x20, 1, 827, 194, 10, 68},
    {"PartyBattleProc", u"PartyBattle", 0x59, 0x20, 0, T, K, M, 71},
    {"PartyMinionsProc", u"PartyMinions", 0x59, 0x20, 3, 88052, 253, M, 93},
    {"PartySearchProc", u"PartySearch", 0x59, 0x20, 1, 52266, 191, 14, 73},
    {"PetCommanderProc", u"PetCommanderPlayer", 0x63, 0x20, 0, T, 223, M, 74},
    {"PetCommanderProc", u"PetCommanderHero0", 0x63, 0x20, 0, T, 224, M, 75},
    {"PetCommanderProc", u"PetCommanderHero1", 0x63, 0x20, 0, T, 225, M, 76},
    {"PetCommanderProc", u"PetCommanderHero2", 0x63, 0x20, 0, T, 226, M, 77},
    {"PetCommanderProc", u"PetCommanderHero3", 0x63, 0x20, 0, T, 254, M, 98},
    {"PetCommanderProc", u"PetCommanderHero4", 0x63, 0x20, 0, T, 255, M, 99},
    {"PetCommanderProc", u"PetCommanderHero5", 0x63, 0x20, 0, T, 256, M, 100},
    {"PetCommanderProc", u"PetCommanderHero6", 0x63, 0x20, 0, T, 257, M, 101},
    {"PvpItemCreateProc", u"PvpItemCreate", 0x59, 0x20, 0, 50515, 218, M, 78},
    {"QuestLogProc", u"Quest", 0x59, 0x20, 1, 1116, 142, 15, 79},
    {"SalvageProc", u"Salvage", 0x41, 0x30, 0, 38526, K, M, 80},
    {"ScoreChartProc", u"ScoreChart", 0x59, 0x20, 1, 1151, 189, 16, 81},
    {"SelectMissionProc", u"SelectMission", 0x59, 0x20, 0, 836, K, M, 83},
    {"GmSkCaptureProc", u"DlgSkillCapture", 0x59, 0x20, 0, 860, K, M, P},
    {"GmSkPlaceProc", u"DlgSkillPlace", 0x01, 0x20, 0, T, K, M, P},
    {"GmSkTomeProc", u"SkillTome", 0x59, 0x20, 0, T, K, M, 84},
    {"TemplateCodeProc", u"TempltCodeEquip", 0x41, 0x20, 0, 50525, 209, M, P},
    {"TemplateCodeProc", u"TempltCodeSkill", 0x41, 0x20, 0, 50526, 210, M, P},
    // The two template loads share one slot (86 is nobody's).
    {"TemplateLoadProc", u"TempltLoadEquip", 0x59, 0x20, 0, 50525, 209, M, 85},
    {"TemplateLoadProc", u"TempltLoadSkill", 0x59, 0x20, 0, 50526, 210, M, 85},
    {"TemplateManageProc", u"TempltManage", 0x59, 0x20, 0, 54203, 211, M, 87},
    {"TemplateSaveProc", u"TempltSaveEquip", 0x59, 0x20, 0, 50530, 212, M, 88},
    {"TemplateSaveProc", u"TempltSaveSkill", 0x59, 0x20, 0, 50531, 213, M, 89},
    {"TradeProc", u"DlgTrade", 0x41, 0x20, 0, T, K, M, 90},
    // The vendor's place is slot 92, kept apart from the table.
    {"UiCtlInstance<VnFrame>::Proc", u"Vendor", 0x59, 0x20, 0, T, K, M, P},
    {"UiCtlInstance<VnFrame>::Proc", u"NPCInteract", 0x41, 0x20, 0, T, K, M, P},
    {"VoteProc", u"Vote", 0x00, 0x30, 0, T, K, M, P},
};

// Indexed by row, not by window id, and filled through GmViewSetWindowProc. Static storage starts
// as null, which GmViewShowWindow reads as not registered.
FrProc g_procs[kGmWindowCount];
// One flag a row, so that a window asked for again and again without a procedure logs a single
// line.
bool g_noted[kGmWindowCount];

// The number 72 occurs here in two separate ranges: as the vendor's window id and as the party
// window's placement slot. The vendor's own place is in slot 92, because its row in the table has
// no slot.
constexpr uint32_t kVendorId = 72, kVendorSlot = 92, kPartySlot = 72;
// Bits of a row's persistFlags. With 1, every open and close through GmViewShowWindow is written
// to the preferences; 2 lets GmViewRestoreWindows reopen a window that has no start menu entry.
constexpr uint32_t kPersistSaved = 1, kPersistWithoutMenu = 2;
// Bits of a row's dialogFlags, the same word that is handed to UiCtlDlgProc. A row with 0x59 has
// both and keeps its stored size; 0x41 and 0x63 have neither, so their extents are zeroed after
// placement.
constexpr uint32_t kKeepWidth = 0x08, kKeepHeight = 0x10;
// A window's first size before the player places it, in pixels of the
// design screen: a square, or the size its pages were laid out for.
constexpr float kDialogSide = 500;
struct FirstSize {
    uint32_t id;
    float w, h;
};
// Only exceptions to the 500 by 500 default are listed: ids 26, 28 and 32 are the Attributes,
// DeckBuilder and Guild rows.
constexpr FirstSize kFirstSizes[] = {{26, 340, 460}, {28, 600, 540}, {32, 480, 500}};
// The party panel and the vendor take their forms' places instead.
constexpr uint32_t kNoFirstSize = 0;
constexpr uint32_t kNotifyCloseRequest = 1;
constexpr uint32_t kCtlFirst = 70, kCtlSecond = 71, kCtlFourth = 73;
constexpr uint32_t kCharModeDead = 3;

// These ids are row numbers plus 18 written out by hand, so inserting or moving a table row means
// changing them, kVendorId and the ids in kFirstSizes as well.
enum : uint32_t {
    kIdInventory = 35,
    kIdInvAggregate = 37,
    kIdInvEquipSet = 39,
    kIdMapWindow = 41,
    kIdPvpItemCreate = 56,
    kIdSelectMission = 60,
    kIdTrade = 71,
};

// The subtraction is unsigned: id 17 would give 4294967295, not a negative number, so an upper
// bound test on the result also rejects ids below the first.
uint32_t Index(uint32_t id) {
    return id - kGmWindowFirstId;
}

HFrame Window(HFrame view, uint32_t id) {
    return FrGetChild(view, int32_t(id));
}

// Only the first key bound to the action is shown. With no action or no bound key the frame is
// left untouched, so text set earlier stays.
void SetKeyText(HFrame frame, uint32_t action) {
    uint32_t iterator = 0, key = 0;
    if (action != kGmWindowNoKey && FrKeyFindNext(action, &iterator, &key))
        FrSetNonclientKeyText(frame, ConstKeyGetName(key));
}

constexpr float kMaxCoordinate = 1.0e6f;

// The isfinite test rejects NaN and the infinities; the bound itself, one million either way,
// still passes.
bool SaneCoordinate(float v) {
    return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
}

// Puts a frame at the place stored for its slot, and must run after the view's form is set,
// because a rejected record falls back on the form's place. The keep arguments are tested only for
// zero, so masked flag bits such as 0x10 serve as well as 1. Passing kNoFirstSize as the id turns
// the centring off.
void ApplyPlacement(HFrame frame, uint32_t id, uint32_t keepWidth, uint32_t keepHeight, uint32_t slot) {
    PrefWindowRecord record{};
    PrefGetWindow(slot, &record);
    FrPlacement placement{};
    PrefWindowToPlacement(&record, &placement);
    // The stored record is outside bytes: a coordinate that is not a finite
    // number of sane size leaves the form's default place.
    if (!SaneCoordinate(placement.x1) || !SaneCoordinate(placement.y1) || !SaneCoordinate(placement.x2) ||
        !SaneCoordinate(placement.y2)) {
        LogRateLimited(1, __FILE__, __LINE__, "GmView: the saved place of slot %u is out of bounds; the default stays",
                       slot);
        return;
    }
    FrSetPlacement(frame, &placement);
    // A zero extent leaves the size to the window's own measure.
    if (!keepWidth)
        FrSetWidth(frame, 0);
    // The extents are zeroed after FrSetPlacement, since the placement brings its own width and
    // height with it.
    if (!keepHeight)
        FrSetHeight(frame, 0);
    // A window that keeps its size measures nothing of its own: until the
    // player places it (its slot's record still without an extent) it
    // opens in the middle of the screen at its first size, not at its
    // minimum in a corner.
    if (id != kNoFirstSize &&
        ((keepWidth && placement.x1 == placement.x2) || (keepHeight && placement.y1 == placement.y2))) {
        // The sizes are scaled by the pixel size and cut to the screen. For id 28 at a pixel size
        // of 1.5 on a 1280 by 768 screen, 600 by 540 becomes 900 by 810, is cut to 900 by 768, and
        // lands at 190, 0.
        FirstSize first{id, kDialogSide, kDialogSide};
        for (const FirstSize &f : kFirstSizes)
            if (f.id == id)
                first = f;
        const FrSize screen = GmViewGetScreenSize();
        const float px = FrGetPixelSize();
        const FrSize size{std::min(first.w * px, screen.w), std::min(first.h * px, screen.h)};
        const FrPoint at{(screen.w - size.w) / 2, (screen.h - size.h) / 2};
        FrSetRect(frame, &at, &size);
    }
}

void SavePlacement(HFrame frame, uint32_t slot) {
    FrPlacement placement{};
    FrGetPlacement(frame, &placement);
    PrefWindowRecord record{};
    PrefWindowFromPlacement(slot, &placement, &record);
    PrefSetWindow(slot, &record);
}

// Being open means that the child exists, so a window that exists but is hidden counts as open and
// is destroyed here.
void Toggle(HFrame view, uint32_t id) {
    GmViewShowWindow(view, Index(id), Window(view, id) ? 0 : 1, 0);
}

// A null target drops the message, so callers can pass the result of a child lookup without
// testing it.
void SendCtl(HFrame target, uint32_t msg, uintptr_t value) {
    if (target)
        FrSendMsg(target, msg, value, nullptr);
}

// A player character other than the own one that is not dead.
uint32_t IsTradePartner(uint32_t agent) {
    // Agent 0, meaning nobody selected, fails first, before the avatar queries are made with it.
    return agent && agent != ChCliGetControlledAgentId() && AvIsPlayerChar(agent) &&
           AvGetCharMode(agent) != kCharModeDead;
}

}  // namespace gm_windows

const GmWindowDef &GmWindowGetDef(uint32_t index) {
    using namespace gm_windows;
    ASSERTMSG(index < kGmWindowCount, "GmView: a window index past the registry");
    // Past the assert, an index out of range yields row 0, so the returned reference always names
    // a real row.
    return kDefs[index < kGmWindowCount ? index : 0];
}

// Takes the window id, while the other registry functions take the row index. A later call for the
// same id replaces the procedure for windows created afterwards; this function does not touch one
// that is already open.
void GmViewSetWindowProc(uint32_t windowId, FrProc proc) {
    using namespace gm_windows;
    ASSERTMSG(windowId >= kGmWindowFirstId && windowId <= kGmWindowLastId, "GmView: a window id past the registry");
    if (windowId >= kGmWindowFirstId && windowId <= kGmWindowLastId)
        g_procs[Index(windowId)] = proc;
}

uint32_t GmWindowIsPersistent(uint32_t index) {
    ASSERTMSG(index < kGmWindowCount, "GmView: a window index past the registry");
    return index < kGmWindowCount ? gm_windows::kDefs[index].persistFlags & gm_windows::kPersistSaved : 0;
}

uint32_t GmWindowRestoreWithoutMenu(uint32_t index) {
    ASSERTMSG(index < kGmWindowCount, "GmView: a window index past the registry");
    // The shift turns the bit into 0 or 1: the PartyMinions row holds 3, and 3 & 2 is 2, which
    // becomes 1.
    return index < kGmWindowCount ? (gm_windows::kDefs[index].persistFlags & gm_windows::kPersistWithoutMenu) >> 1 : 0;
}

// The common way to open and close a table window; index is the row, not the id. Returns the
// window, or 0 after a close, for a bad index, without a registered procedure or when creation
// fails. A nonzero param reaches the procedure only through FrCreate, so it forces an existing
// window to be rebuilt; with param 0 an existing window is just activated.
HFrame GmViewShowWindow(HFrame view, uint32_t index, uint32_t show, uintptr_t param) {
    using namespace gm_windows;
    ASSERTMSG(index < kGmWindowCount, "GmView: a window index past the registry");
    if (index >= kGmWindowCount)
        return 0;
    const GmWindowDef &d = kDefs[index];
    // The open state is written before anything can fail, so a request made while the procedure is
    // unregistered is still remembered and GmViewRestoreWindows can honour it later.
    const uint32_t id = index + kGmWindowFirstId;
    // The open state is stored first, whatever the window's state now.
    if (d.persistFlags & kPersistSaved)
        PrefSetWindowShown(d.placementSlot, show ? 1 : 0);
    HFrame window = Window(view, id);
    if (!show) {
        if (window)
            FrDestroy(window);
        return 0;
    }
    if (window) {
        if (!param) {
            FrActivate(window);
            return window;
        }
        FrDestroy(window);
    }
    if (!g_procs[index]) {
        if (!g_noted[index]) {
            g_noted[index] = true;
            LogPrintf(0, "GmView: the window %u (%s) is not registered yet; it does not open", id, d.procName);
        }
        return 0;
    }
    window = FrCreate(view, d.frameStyle, id, g_procs[index], param, d.layoutName);
    if (!window)
        return 0;
    // The frame is created whatever the view's current visibility, then hidden if the view does
    // not show this child now. It still counts as open.
    if (!GmViewIsChildShown(id))
        FrShow(window, 0);
    FrPushProc(window, UiCtlDlgProc, d.dialogFlags);
    if (d.titleTextId < kGmTextNone)
        FrSetNonclientText(window, TextEncodeId(d.titleTextId));
    SetKeyText(window, d.hotkeyAction);
    // The form has to be set before the stored place is applied, so that the player's place
    // overrides the form's. Callers that need another form, such as the trade and vendor paths,
    // set it after this function returns.
    FrSetForm(view, u"GmView-Dialog");
    if (d.placementSlot < kGmWindowNoSlot)
        ApplyPlacement(window, id, d.dialogFlags & kKeepWidth, d.dialogFlags & kKeepHeight, d.placementSlot);
    return window;
}

// Reopens the saved windows in row order. A row with a menu entry needs that entry to be
// available; a row without one needs the kPersistWithoutMenu bit. So PartyMinions, with flags 3,
// comes back here, while the AgentCommander rows, with flags 1 and no entry, have their state
// saved but are skipped.
void GmViewRestoreWindows(HFrame view) {
    using namespace gm_windows;
    GmViewLogCall("GmViewRestoreWindows");
    for (uint32_t index = 0; index < kGmWindowCount; ++index) {
        const GmWindowDef &d = kDefs[index];
        if (!(d.persistFlags & kPersistSaved))
            continue;
        const bool noEntry = d.startMenuEntry == kGmWindowNoEntry;
        if (noEntry && !(d.persistFlags & kPersistWithoutMenu))
            continue;
        if (!PrefGetWindowShown(d.placementSlot))
            continue;
        if (noEntry || GmStartMenuEntryAvail(d.startMenuEntry))
            GmViewShowWindow(view, index, 1, 0);
    }
}

// Redoes the title and hotkey text of the windows that are open; a closed one gets its texts when
// GmViewShowWindow creates it. Titles that were set from elsewhere, such as an agent's name on the
// vendor, have no text id in their row and are left alone.
void GmViewRefreshWindowTexts(HFrame view) {
    using namespace gm_windows;
    for (uint32_t index = 0; index < kGmWindowCount; ++index) {
        const HFrame window = Window(view, index + kGmWindowFirstId);
        if (!window)
            continue;
        const GmWindowDef &d = kDefs[index];
        if (d.titleTextId < kGmTextNone)
            FrSetNonclientText(window, TextEncodeId(d.titleTextId));
        // A key no longer bound keeps the text it had.
        SetKeyText(window, d.hotkeyAction);
    }
}

void GmViewSaveWindowPlacement(HFrame view, HFrame moved) {
    using namespace gm_windows;
    // Only direct children of the view are saved, because a child id says which window this is
    // only under that parent.
    if (!moved || !FrIsValid(moved) || FrGetParent(moved) != view)
        return;
    const uint32_t id = uint32_t(FrGetChildId(moved));
    // The vendor is tested before the table range: its id lies inside the range, but its row has
    // no slot, so the general branch would save nothing.
    if (id == kVendorId)
        SavePlacement(moved, kVendorSlot);
    else if (id == kGmViewPartyWindow)
        SavePlacement(moved, kPartySlot);
    else if (id >= kGmWindowFirstId && id <= kGmWindowLastId && kDefs[Index(id)].placementSlot < kGmWindowNoSlot)
        SavePlacement(moved, kDefs[Index(id)].placementSlot);
}

// Handles what a table window reports to the view. The codes belong to each window, so the same
// number means different things in different cases; only the close request is common, and it is
// taken before the switch. Closing goes through GmViewShowWindow, which also stores the closed
// state.
void GmViewOnWindowNotify(HFrame view, uint32_t index, const FrNotifyRecord &n) {
    using namespace gm_windows;
    if (index >= kGmWindowCount)
        return;
    if (n.code == kNotifyCloseRequest) {
        GmViewShowWindow(view, index, 0, 0);
        return;
    }
    switch (index + kGmWindowFirstId) {
    case kIdInventory:
        if (n.code == 7) {
            GmViewShowWindow(view, Index(kIdInvAggregate), 0, 0);
        } else if (n.code == 8) {
            // This code is a question: the answer, whether the aggregate window is open, is
            // written through n.out, which must point to a uint32_t when it is not null.
            if (n.out)
                *static_cast<uint32_t *>(n.out) = Window(view, kIdInvAggregate) ? 1 : 0;
        } else if (n.code == 9) {
            Toggle(view, kIdInvEquipSet);
        } else if (n.code == 10) {
            // Instance type 0 is the outpost, so the item creation window can be toggled from the
            // inventory only there, and only with the player's flag 11 set.
            if (ChCliOwnPlayerGetFlag11() && MsCliGetInstanceType() == 0)
                Toggle(view, kIdPvpItemCreate);
        }
        break;
    case kIdInvAggregate:
        if (n.code == 2 || n.code == 3)
            SendCtl(Window(view, kIdInventory), n.code == 2 ? kCtlFirst : kCtlSecond, 0);
        break;
    case kIdMapWindow:
        if (n.code == 6)
            SendCtl(FrGetChild(view, kGmHudCompass), kCtlSecond, n.data);
        break;
    case kIdSelectMission:
        if (n.code == 3) {
            SendCtl(FrGetChild(view, kGmViewPartyWindow), kCtlFourth, 0);
        } else if (n.code == 6 && n.data) {
            // n.data must point to at least two words. They are copied to the stack, so the
            // pointer sent on is good only until this call returns and the receiver must not keep
            // it.
            uint32_t words[2];
            const auto *from = reinterpret_cast<const uint32_t *>(n.data);
            words[0] = from[0];
            words[1] = from[1];
            SendCtl(FrGetChild(view, kGmViewPartyWindow), kCtlSecond, reinterpret_cast<uintptr_t>(words));
        }
        break;
    case kIdTrade:
        if (n.code == 3) {
            GmViewSetHidden(view, kGmHudBtnTrade, IsTradePartner(AvGetSelectedAgent()), 0);
        } else if (n.code == 6) {
            GmViewS().lastTradeMs = TimeGetMs();
        } else if (n.code == 7) {
            // The inventory goes first: if it has to be created, GmViewShowWindow sets the
            // GmView-Dialog form, which would replace the trade form if the order were reversed.
            GmViewShowWindow(view, Index(kIdInventory), 1, 0);
            FrSetForm(view, u"GmView-Trade");
            GmViewSetHidden(view, kGmHudBtnTrade, 0, 0);
        }
        break;
    default:
        break;
    }
}

// Asks each open window to close with FrClose, and does not itself write the stored open states as
// GmViewShowWindow would. The trade window is passed over and stays as it is.
void GmViewCloseAllWindows(HFrame view) {
    using namespace gm_windows;
    for (uint32_t id = kGmWindowFirstId; id <= kGmWindowLastId; ++id)
        if (id != kIdTrade)
            if (const HFrame window = Window(view, id))
                FrClose(window);
    SendCtl(FrGetChild(view, kGmHudChat), kCtlFirst, 0);
}

void GmViewCloseNpcWindows(HFrame view) {
    GmViewShowWindow(view, kGmWindowNpcInteract, 0, 0);
    GmViewShowWindow(view, kGmWindowVendorNpc, 0, 0);
}

// ---------------------------------------------------------------------------
// The start menu as the view answers it
// ---------------------------------------------------------------------------
namespace gm_windows {

constexpr uint32_t kEntryQuit = 3, kEntryWorldMap = 8, kEntryLeave = 11, kEntryOptions = 12, kEntryParty = 13;
constexpr uint32_t kCodeClicked = 6;

// The registry row an entry toggles; kGmWindowCount for the entries that
// do something else.
uint32_t EntryWindow(uint32_t entry) {
    for (uint32_t i = 0; i < kGmWindowCount; ++i)
        if (kDefs[i].startMenuEntry == entry)
            return i;
    return kGmWindowCount;
}

}  // namespace gm_windows

// Availability is checked on every call, so a docked shortcut whose entry is not available now
// does nothing when clicked. The entries in the switch have no table row; the others toggle the
// window of theirs.
void GmViewStartMenuSelect(HFrame view, uint32_t entry) {
    using namespace gm_windows;
    if (entry >= kGmStartEntryCount || !GmStartMenuEntryAvail(entry))
        return;
    switch (entry) {
    case kEntryQuit:
        FrPostUi<UI_MSG_EXIT_DIALOG_OPEN>();
        return;
    case kEntryWorldMap:
        GmViewToggleWorldMap(view);
        return;
    case kEntryLeave:
        GmViewOpenLeaveConfirm(view);
        return;
    case kEntryOptions:
        FrPostUi<UI_MSG_OPTIONS_TOGGLE>();
        return;
    case kEntryParty: {
        // The party window of the instances comes with its owner's work.
        LogRateLimited(0, __FILE__, __LINE__, "GmView: the party window (GmViewTogglePartyWindow) is not built yet");
        return;
    }
    default:
        break;
    }
    const uint32_t index = EntryWindow(entry);
    if (index < kGmWindowCount)
        Toggle(view, index + kGmWindowFirstId);
}

// Two kinds of sender arrive here. The bar reports an entry dragged off it, which becomes a
// shortcut at the drop point; a shortcut reports its own click, removal or move.
void GmViewOnStartMenuNotify(HFrame view, const FrNotifyRecord *n) {
    using namespace gm_windows;
    if (!n)
        return;
    if (n->childId == kGmHudStartMenuBar) {
        // The entry number comes with the record, so it is checked before it is added to the
        // shortcut base to form a child id.
        if (n->code == kGmStartNotifyUndock && n->data) {
            const auto *dock = reinterpret_cast<const GmStartDockRecord *>(n->data);
            if (dock->entry < kGmStartEntryCount)
                GmStartMenuDockDrop(dock->entry, view, kGmStartShortcutBase + dock->entry, dock->point);
        }
        return;
    }
    if (n->childId < kGmStartShortcutBase || n->childId >= kGmStartShortcutBase + kGmStartEntryCount)
        return;
    // A shortcut's child id is the base plus its entry number: base + 7 gives entry 7, and a click
    // then toggles window 35, the inventory.
    const uint32_t entry = n->childId - kGmStartShortcutBase;
    switch (n->code) {
    case kCodeClicked:
        GmViewStartMenuSelect(view, entry);
        break;
    case kGmStartNotifyUndock:
        GmStartMenuDockRemove(entry, view, n->childId);
        break;
    case kGmStartNotifyMoved:
        if (n->data) {
            const FrPoint at = *reinterpret_cast<const FrPoint *>(n->data);
            GmStartMenuDockDrop(entry, view, n->childId, at);
        }
        break;
    default:
        break;
    }
}

// Existing shortcuts are skipped, so a repeated call adds only those that are absent. The test e--
// > 0 lets the unsigned counter run from the last entry down through 0 and then stop.
void GmViewPlaceStartShortcuts(HFrame view) {
    for (uint32_t e = kGmStartEntryCount; e-- > 0;) {
        if (GmStartMenuEntryShown(e) && GmStartMenuIsDocked(e) && !FrGetChild(view, int32_t(kGmStartShortcutBase + e)))
            GmStartMenuDockPlace(e, view, kGmStartShortcutBase + e);
    }
}

#if VD_TEST_BUILD
// Clears the noted flags together with the procedures, so the unregistered line can be logged
// again. No frame is destroyed.
void GmViewForgetWindowProcsForTest() {
    for (FrProc &p : gm_windows::g_procs)
        p = nullptr;
    for (bool &n : gm_windows::g_noted)
        n = false;
}
#endif

namespace gm_windows {

constexpr uint32_t kPartyWindowStyle = 32, kPartyMissionOpen = 73, kPrefPartyShown = 36;

// A party to show: the observed one while observing, else the player's.
bool HasPartyToShow() {
    if (MsCliIsObserving())
        return GmViewHook().observablePartyCount() != 0;
    return PyCliGetOwnPartyId() != 0;
}

}  // namespace gm_windows

// The party window has no table row, so its procedure comes from the view's hook and its open
// state is not stored here. Hiding destroys it. Showing quietly does nothing without a party or a
// procedure, and an existing window is only activated.
void GmViewShowPartyWindow(HFrame view, uint32_t show) {
    using namespace gm_windows;
    HFrame party = Window(view, kGmViewPartyWindow);
    if (!show) {
        if (party)
            FrDestroy(party);
        return;
    }
    if (!HasPartyToShow())
        return;
    if (party) {
        FrActivate(party);
        return;
    }
    const FrProc proc = GmViewHook().partyProc;
    if (!proc)
        return;
    party = FrCreate(view, kPartyWindowStyle, kGmViewPartyWindow, proc, 0, u"Party");
    if (!party)
        return;
    if (!GmViewIsChildShown(kGmViewPartyWindow))
        FrShow(party, 0);
    // A party window created while the mission window is already open has to be told so. The
    // matching message with value 0 is sent when the mission window notifies code 3.
    if (Window(view, kIdSelectMission))
        FrSendMsg(party, kPartyMissionOpen, 1, nullptr);
    FrSetForm(view, u"GmView-Party");
    // The stored width is kept but the height is zeroed, so the window measures its own height.
    // kNoFirstSize keeps a slot without a width from centring it.
    ApplyPlacement(party, kNoFirstSize, 1, 0, kPartySlot);
}

// While playing, the toggle creates or destroys the window. While observing, it changes visibility
// instead and stores the choice as a preference.
void GmViewTogglePartyWindow(HFrame view) {
    using namespace gm_windows;
    HFrame party = Window(view, kGmViewPartyWindow);
    if (!MsCliIsObserving()) {
        // In an outpost the party window is part of the screen: it never
        // closes there.
        if (MsCliGetInstanceType() == 0) {
            if (party)
                FrActivate(party);
        } else if (party) {
            FrDestroy(party);
        } else {
            GmViewShowPartyWindow(view, 1);
        }
        return;
    }
    const uint32_t visible = GmViewIsShownFor(kGmViewPartyWindow, 0) ? 0 : 1;
    GmViewSetHidden(view, kGmViewPartyWindow, visible, 0);
    PrefSetFlag(kPrefPartyShown, visible);
    bool anyShown = party && GmViewIsChildShown(kGmViewPartyWindow);
    // The walk goes on after a match, because several frames may carry the kGmViewExtraParty id
    // and all of them must follow the toggle.
    for (HFrame c = FrGetRelative(view, kFrRelSiblingFirst, 0); c; c = FrGetRelative(view, kFrRelSiblingNext, c)) {
        if (FrGetChildId(c) != int32_t(kGmViewExtraParty))
            continue;
        FrShow(c, visible);
        anyShown = anyShown || visible;
    }
    // A party window is created only when the toggle turned visible and found neither an extra
    // party frame nor a party window to show.
    if (visible && !anyShown && !party)
        GmViewShowPartyWindow(view, 1);
}

void GmViewOnTradeStarted(HFrame view, const uint32_t *words) {
    using namespace gm_windows;
    // {prompt: the partner asked, the partner's player number}
    static const char16_t kPromptSound[] = {0x11F2, 0x0102, 0};
    if (!words)
        return;
    // The server may start a trade while one is shown: the open window
    // goes first, as it does for a new partner.
    if (const HFrame open = Window(view, kIdTrade)) {
        LogPrintf(1, "GmView: a trade starts while the trade window is open; it is replaced");
        FrDestroy(open);
    }
    // A partner without an agent ends the start here, after any earlier trade window has been
    // destroyed.
    if (!ChCliPlayerGetAgentId(words[1]))
        return;
    const char16_t *form = u"GmView-Trade";
    if (words[0]) {
        SndPlay(kPromptSound, 0);
        form = u"GmView-Trade-Prompt";
    } else {
        GmViewShowWindow(view, Index(kIdInventory), 1, 0);
        GmViewSetHidden(view, kGmHudBtnTrade, 0, 0);
    }
    // The words go in as the creation parameter, so the pointer must stay good during the call.
    // The form is set afterwards because creating the window, or the inventory before it, sets
    // GmView-Dialog.
    GmViewShowWindow(view, Index(kIdTrade), 1, reinterpret_cast<uintptr_t>(words));
    FrSetForm(view, form);
}

// Kind 6 uses the NPC window and other kinds the vendor window. A pending record starts afresh:
// the old window goes, the agent is remembered and the NPC windows close. Any other record
// continues in the open window where it can.
void GmViewOnNpcDialog(HFrame view, const ChCliDialogRecord *record) {
    using namespace gm_windows;
    constexpr uint32_t kKindInteract = 6, kKindBigA = 8, kKindBigB = 9;
    constexpr uint32_t kStep = 70, kDlgBigFlag = 4;
    if (!record)
        return;
    const uint32_t index = record->kind == kKindInteract ? kGmWindowVendorNpc : kGmWindowVendor;
    const uint32_t id = index + kGmWindowFirstId;
    HFrame window = Window(view, id);
    if (window && record->pending) {
        // The handle is cleared at once, since the code below reads a nonzero window as one that
        // can be reused.
        FrDestroy(window);
        window = 0;
    }
    if (record->pending) {
        GmViewS().npcAgent = record->agentId;
        GmViewCloseNpcWindows(view);
    }
    const bool wasOpen = window != 0;
    if (record->kind == kKindInteract) {
        window = GmViewShowWindow(view, index, 1, 0);
    } else {
        const bool big = record->kind == kKindBigA || record->kind == kKindBigB;
        // An open vendor window takes the record as its next step if it is already big or the
        // record is not big. A small window with a big record falls through: GmViewShowWindow only
        // activates it, then it is marked big and given the big form.
        if (window && (FrGetUserData(window) || !big)) {
            FrSendMsg(window, kStep, reinterpret_cast<uintptr_t>(record), nullptr);
            return;
        }
        window = GmViewShowWindow(view, index, 1, 0);
        if (!window)
            return;
        // The user data remembers that the window is big, which the reuse test above reads on the
        // next record. It is not reset by later records while the window lives.
        FrSetUserData(window, big ? 1 : 0);
        if (big) {
            FrSetForm(view, u"GmView-Vendor-Big");
            FrSetProcFlags(window, UiCtlDlgProc, kDlgBigFlag, 0);
        } else {
            FrSetForm(view, u"GmView-Vendor");
            ApplyPlacement(window, kNoFirstSize, 1, 1, kVendorSlot);
        }
    }
    if (!window)
        return;
    // The title is set only on a window opened by this call, so the steps that follow keep the
    // first agent's name.
    if (!wasOpen)
        FrSetNonclientText(window, ChCliAgentGetName(record->agentId));
    FrSendMsg(window, kStep, reinterpret_cast<uintptr_t>(record), nullptr);
}

void GmViewOnSelectionChanged(HFrame view, const uint32_t *words) {
    using namespace gm_windows;
    constexpr uint32_t kTradeBusy = 71;
    // {primary, primary changed, candidate, candidate changed, target,
    // target changed}
    if (!words)
        return;
    const uint32_t agent = words[0];
    if (FrGetChild(view, kGmHudBtnTrade)) {
        const HFrame trade = Window(view, kIdTrade);
        // The trade window is asked only if it exists, so without one the button depends on the
        // selected agent alone.
        const bool busy = trade && FrSendMsg(trade, kTradeBusy, 0, nullptr);
        GmViewSetHidden(view, kGmHudBtnTrade, IsTradePartner(agent) && !busy ? 1 : 0, 0);
    }
    if (words[1]) {
        GmViewS().flags &= ~uint32_t(kGmViewHoverChanged);
        // The new primary agent also becomes the avatar hover, and the pending hover flag is
        // dropped first. Agent 0 is passed on too, when the selection was cleared.
        GmViewHook().avatarSetHover(agent);
    }
    if (words[5])
        GmViewCamStopLookAt();
}
