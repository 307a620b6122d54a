// The skill bar and its slots: the bar places eight slot frames in the grid
// its size allows and draws its art; each slot shows one skill of the bar's
// agent through its skill image child, uses or moves it on a click, takes
// skills dropped on it, and follows the character client's announcements.
#include <algorithm>
#include <cmath>
#include <limits>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmSkBarApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace {

// Both the map's instance type and the frame's style bits steer a slot: InstanceType() is asked at
// the moment of use, while Outpost() and Usable() read the styles the bar handed on at creation.
constexpr uint32_t kInstanceOutpost = 0, kInstanceExplorable = 1;
// Each is one past its last valid value (layouts 0..3, locks 0..1), so a single >= test refuses an
// unset member before it can index the art table.
constexpr uint32_t kLayoutUnset = 4, kLockUnset = 2;
// Private messages from the bar to its slots: the first carries an agent id, the second an art row
// (layout + 4 x lock).
constexpr uint32_t kMsgSlotAgent = 70, kMsgSlotLayout = 71;
constexpr uint32_t kPrefNoBarTips = 52;
constexpr uint32_t kPrefSealedSeed = 34;
// The "no key" value equals the size of the key map, so it can never collide with an index found
// in the map.
constexpr uint32_t kKeyNone = 117, kKeyIds = 117;
// Slot i answers to action 164 + i, so the last of the eight slots has 171.
constexpr uint32_t kActionFirstSlot = 164;
constexpr uint32_t kHintFirstSlot = 6;
constexpr uint32_t kAnnounceSkillBar = 9;
constexpr uint32_t kDropOnWorld = 5, kDropAccepted = 3;
constexpr uint32_t kChannelGame = 10, kTextRestrictedRemoved = 72196;
constexpr uint32_t kRechargeEndless = 0x7FFFFFFF;
constexpr uint32_t kDarkAlpha = 0xA0000000;
constexpr uint32_t kArtStageFlags = 26 - 0x12;
// The image must exist for Icon to have an effect; the dark overlay exists only while the slot's
// dark flag is 1.
enum SlotChild : int32_t { kChildDark = 0, kChildImage = 2 };

// Null until GmSkBarSetServices is called; the slots test both this pointer and the single
// function before each call.
const GmSkBarServices *g_services = nullptr;

constexpr const char16_t *kLockedHorz = u"/Art/Ui/Game/SkillBar/SkillBarLockedHorz.tga";
constexpr const char16_t *kLockedVert = u"/Art/Ui/Game/SkillBar/SkillBarLockedVert.tga";
constexpr const char16_t *kUnlockedHorz = u"/Art/Ui/Game/SkillBar/SkillBarUnlockedHorz.tga";
constexpr const char16_t *kUnlockedVert = u"/Art/Ui/Game/SkillBar/SkillBarUnlockedVert.tga";

// The bar's art and its slots' tip placement, indexed by layout + 4 x lock:
// the texture, how far it reaches past the bar (left, top, right, bottom),
// the tip's anchor, alignment and offset, and the mirror (1 left and right
// swapped, 2 top and bottom).
const struct SkBarArtRow {
    const char16_t *texture;
    float left, top, right, bottom;
    uint32_t tipAnchor, tipAlignment;
    FrPoint tipOffset;
    // Layouts 2 and 3 reuse the textures of 1 and 0 mirrored, so their overhangs are swapped to
    // match: row 1 reaches 11 left and 7 right, row 2 reaches 7 left and 11 right.
    uint32_t mirror;
} SkBarArtTable[8] = {
    {kLockedHorz, 16, 11, 16, 7, 10, 3, {0, 18}, 0},     {kLockedVert, 11, 16, 7, 16, 12, 10, {18, 0}, 0},
    {kLockedVert, 7, 16, 11, 16, 10, 12, {-18, 0}, 1},   {kLockedHorz, 16, 7, 16, 11, 3, 10, {0, -18}, 2},
    {kUnlockedHorz, 16, 11, 16, 7, 10, 3, {0, 18}, 0},   {kUnlockedVert, 11, 16, 7, 16, 12, 10, {18, 0}, 0},
    {kUnlockedVert, 7, 16, 11, 16, 10, 12, {-18, 0}, 1}, {kUnlockedHorz, 16, 7, 16, 11, 3, 10, {0, -18}, 2},
};

uint32_t InstanceType() {
    return MsCliGetInstanceType();
}

// Gives null for skill 0 (an empty slot) and for ids past the table, so callers must test the
// result before reading a field.
const SkillDef *Skill(uint32_t skill) {
    return skill && skill < kConstSkillCount ? ConstGetSkill(skill) : nullptr;
}

// One bit per skill in 32-bit words: skill 70 is bit 6 of word 2. A missing array or an id beyond
// its end counts as locked.
uint32_t HasUnlocked(uint32_t skill) {
    const CBitArray *bits = AcctCliGetSkillUnlocks();
    return bits && skill / 32 < bits->count && (bits->data[skill / 32] >> (skill % 32) & 1);
}

// Everything a slot shows goes through here, and without an image child the message is dropped
// silently. Where value is a pointer it often points at a caller's local, which lives only until
// the call returns.
void Icon(HFrame slot, uint32_t msg, uintptr_t value) {
    if (HFrame image = FrGetChild(slot, kChildImage))
        FrSendMsg(image, msg, value, nullptr);
}

class CGmSkBarSlot : public CCtl {
public:
    static constexpr const char *kProcName = "GmSkBarSlot";

    uint32_t agent = 0;
    int32_t slot = -1;
    // The last state given to SetDark, kept as 0 or 1 so that a repeated answer neither recreates
    // nor destroys the overlay.
    uint32_t dark = 0;
    // Skill and copy are the pair last taken from the character client and are compared and
    // replaced together; skill 0 means an empty slot.
    uint32_t skill = 0;
    uint32_t copy = 0;
    uint32_t barLayout = kLayoutUnset;
    uint32_t lock = kLockUnset;

    // The parameter is read as the address of a word holding the slot number; a null address or a
    // number outside the bar falls back to slot 0.
    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        slot = word && *word < kGmSkBarSlots ? int32_t(*word) : 0;
    }

    void OnInitialize() {
        // The image comes first because Refresh and HotKeyLabel below send their results to it and
        // would otherwise be lost.
        if (HFrame image = FrCreate(frame, kGmSkImageWatch | 0x80, kChildImage, GmCtlSkImageProc, 0, nullptr)) {
            FrSetMouseFlags(image, 0, 0xFFFFFFFFu);
            FrSetOrder(image, 0);
        }
        Refresh();
        // Has no effect yet if the layout is still unset; the bar's layout message runs it again
        // once the row is known.
        TipPlacement();
        HotKeyLabel();
        FrSetMouseFlags(frame, 8, 0);
        FrRegisterMsg(frame, kFrMsgKeyMapChanged);
        // In an outpost the highlight follows the pointer over the whole bar through OnHoverFrame,
        // so only there are these messages needed; elsewhere OnHover lights the single slot.
        if (Outpost())
            FrRegisterMsg(frame, kFrMsgHoverFrame);
        // Relies on the skill codes being consecutive: inserting an unrelated code between these
        // two ends would register it as well.
        for (uint32_t code = UI_MSG_SKILL_CHARGE_GAINED; code <= UI_MSG_SKILLBAR_CHANGED; ++code)
            FrRegisterMsg(frame, code);
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
        FrRegisterMsg(frame, UI_MSG_SKILLS_WINDOW_AGENT);
        FrRegisterMsg(frame, UI_MSG_HINT_SHOWN);
    }

    bool Outpost() const { return FrTestStyle(frame, kGmSkBarOutpost) != 0; }
    bool Usable() const { return FrTestStyle(frame, kGmSkBarUsable) != 0; }
    uint32_t Index() const { return uint32_t(slot); }
    // An empty slot is never usable. When this is false a left click on a filled slot can fall
    // through to starting a drag.
    bool UsableByClick() const { return Usable() && skill && InstanceType() == kInstanceExplorable; }

    // The pair the character client holds is the truth; a slot that finds
    // it changed (a server update whose announcement has not arrived yet)
    // takes it up rather than showing a stale skill.
    void CheckPair() {
        // With no agent there is no pair to compare, and GmSkBarSlotSetAgent keeps skill and copy
        // at 0.
        if (!agent)
            return;
        uint32_t s = 0, c = 0;
        ChCliSkillBarGetSlot(agent, Index(), &s, &c);
        if (s == skill && c == copy)
            return;
        LogPrintf(1, "GmSkBar: slot %u of agent %u changed to skill %u before its announcement", Index(), agent, s);
        skill = s;
        copy = c;
        Refresh();
    }

    // Pushes the slot's complete state to the image and tip from the current agent, skill and
    // copy, so those must be set before the call. The slot queries for the disabled, listed and
    // active states are skipped for an empty slot and sent as 0.
    void Refresh() {
        Icon(frame, 87, skill);
        Adrenaline();
        Icon(frame, 75, skill ? ChCliSkillBarSlotIsDisabled(agent, Index()) : 0);
        Icon(frame, 82, skill ? ChCliSkillBarSlotIsListed(agent, Index()) : 0);
        Icon(frame, 83, skill ? ChCliSkillBarIsActiveSlot(agent, Index()) : 0);
        Recharge();
        // An empty slot, or a missing usableOnMap service, counts as usable, so the mark sent by
        // message 78 appears only on an explicit refusal.
        const uint32_t usable = !skill || !g_services || !g_services->usableOnMap || g_services->usableOnMap(skill);
        Icon(frame, 78, usable ? 0 : 1);
        Icon(frame, 86, UsableByClick() ? 1 : 0);
        Tip();
    }

    // The image gets the slot's current word beside the skill's adrenaline cost, or a null pointer
    // when the skill is unknown or the map is not explorable.
    void Adrenaline() {
        const SkillDef *def = Skill(skill);
        if (def && InstanceType() == kInstanceExplorable) {
            const uint32_t pair[2] = {ChCliSkillBarGetSlotWord(agent, Index()), def->adrenaline};
            Icon(frame, 73, reinterpret_cast<uintptr_t>(pair));
        } else {
            Icon(frame, 73, 0);
        }
    }

    // Sends remaining and total time as floats. A remainder of 4500 becomes 4.5; with a recharge
    // of 8 the pair is {4.5, 8}. An idle slot sends {0, 0} and an endless recharge sends infinity
    // twice.
    void Recharge() {
        const uint32_t r = ChCliSkillBarGetRecharge(agent, Index());
        float pair[2] = {0, 0};
        if (r == kRechargeEndless) {
            pair[0] = pair[1] = std::numeric_limits<float>::infinity();
        } else if (r) {
            const float t = float(r) * 0.001f;
            const SkillDef *def = Skill(skill);
            // An unknown skill takes the endless marker, which the next lines turn into total =
            // remaining. The total is also raised when shorter, so 4.5 left of a nominal 3 gives
            // {4.5, 4.5} and the remainder never exceeds the total.
            const uint32_t total = def ? def->recharge : kRechargeEndless;
            pair[0] = t;
            pair[1] = total == kRechargeEndless || float(total) < t ? t : float(total);
        }
        Icon(frame, 84, reinterpret_cast<uintptr_t>(pair));
    }

    void Tip() {
        // The preference hides tips on bars in general, but a bar created with the tips-always
        // style ignores it.
        if (!skill || (PrefGetFlag(kPrefNoBarTips) && !FrTestStyle(frame, kGmSkBarTipsAlways))) {
            FrClearTip(frame);
            return;
        }
        // 0 for an agent that is no hero, otherwise 1 plus the slot's disabled flag. The tip
        // therefore has to be rebuilt when that flag changes, which the slot-flag message does.
        const uint32_t hero = ChCliHeroGetByAgent(agent) ? 1 + ChCliSkillBarSlotIsDisabled(agent, Index()) : 0;
        const SkillTipRecord record{skill, hero, 0, agent, 0};
        FrSetTip(frame, 0, GmTipSkillProc, &record, sizeof record);
    }

    void TipPlacement() {
        // Until the bar has sent a row the index would be out of range: unset values give 4 + 4 x
        // 2 = 12 in a table of 8.
        if (barLayout >= kLayoutUnset || lock >= kLockUnset)
            return;
        const auto &row = SkBarArtTable[barLayout + 4 * lock];
        FrSetTipParams(frame, row.tipAnchor, row.tipAlignment, &row.tipOffset);
    }

    // Only the controlled character's usable bar shows keys. The map is searched by key id for the
    // slot's action, so when several keys are bound to it the lowest id is shown.
    void HotKeyLabel() {
        uint32_t key = kKeyNone;
        if (Usable() && agent && agent == ChCliGetControlledAgentId()) {
            uint32_t map[kKeyIds] = {};
            FrGetKeyMap(kKeyIds, map);
            for (uint32_t k = 0; k < kKeyIds; ++k)
                if (map[k] == kActionFirstSlot + Index()) {
                    key = k;
                    break;
                }
        }
        Icon(frame, 80, key);
    }

    // Any nonzero answer darkens the slot, but only on an outpost-style bar; elsewhere the state
    // stays 0.
    void SetDark(uint32_t answer) {
        const uint32_t now = Outpost() && answer ? 1 : 0;
        if (now == dark)
            return;
        dark = now;
        Icon(frame, 76, dark);
        if (dark) {
            const HGrMaterial m = UiSkinColorMaterial(kDarkAlpha);
            const CtlImgImage image{m, {1, 1}, {0, 0}, {0, 0}};
            if (HFrame overlay =
                    FrCreate(frame, 0x80, kChildDark, CtlImgProc, reinterpret_cast<uintptr_t>(&image), nullptr)) {
                FrSetMouseFlags(overlay, 0, 0xFFFFFFFFu);
                FrSetOrder(overlay, 2);
            }
            // The material's handle is closed once the overlay has been asked for, whether or not
            // its creation succeeded.
            if (m)
                HandleClose(HandleOf(m));
        } else if (HFrame overlay = FrGetChild(frame, kChildDark)) {
            FrDestroy(overlay);
        }
    }

    // The new agent goes to the image first, then its pair is read, and only then is everything
    // refreshed. The pair is zeroed beforehand so that agent 0 leaves an empty slot. The deck
    // agent is queried because the slot may have missed its last change.
    void GmSkBarSlotSetAgent(uint32_t id) {
        if (id == agent)
            return;
        agent = id;
        Icon(frame, 72, agent);
        skill = copy = 0;
        if (agent)
            ChCliSkillBarGetSlot(agent, Index(), &skill, &copy);
        Refresh();
        HotKeyLabel();
        uint32_t deckAgent = 0;
        FrPostUi<UI_MSG_SKILLBAR_QUERY_DECK_AGENT>(&deckAgent);
        SetDark(deckAgent);
    }

    void OnMouseDown(const FrMouseMsg &m) { GmSkBarSlotOnMouseDown(m); }

    void GmSkBarSlotOnMouseDown(const FrMouseMsg &m) {
        if (m.button != 0)
            return;
        // The click must act on the pair the client holds now; a stale skill could otherwise be
        // used or dragged.
        CheckPair();
        // The cases below are tried in order and the first match ends the click: hero toggle,
        // announcing the bar, opening the deck builder, using the skill, and last starting a drag.
        const bool hero = ChCliHeroGetByAgent(agent) != nullptr;
        if (hero && skill) {
            uint32_t toggle = 0;
            FrPostUi<UI_MSG_SKILLBAR_QUERY_TOGGLE_KEY>(&toggle);
            if (toggle) {
                ChCliSendCmd28(agent, Index());
                return;
            }
        }
        if (g_services && g_services->announceKeyHeld && g_services->announceKeyHeld() &&
            InstanceType() == kInstanceOutpost) {
            ChCliSendCmd40(kAnnounceSkillBar, agent);
            return;
        }
        if (Outpost()) {
            FrPostUi<UI_MSG_SKILLBAR_OPEN_DECK_BUILDER>(agent);
            return;
        }
        // A usable slot ends the click here even if no command is sent, so skills cannot be
        // dragged off a bar that is usable in an explorable area.
        if (UsableByClick()) {
            if (agent == ChCliGetControlledAgentId()) {
                if (g_services && g_services->useBarSlot)
                    g_services->useBarSlot(agent, Index());
            } else if (hero) {
                // For a hero, a slot that is already active gets the slot command instead of a
                // second use; the use itself carries the selected agent, or 0 without that
                // service.
                if (ChCliSkillBarIsActiveSlot(agent, Index()))
                    ChCliSkillBarSendSlotCommand(agent, Index());
                else
                    ChCliSkillBarSendUse(agent, Index(),
                                         g_services && g_services->selectedAgent ? g_services->selectedAgent() : 0);
            }
            return;
        }
        if (!skill)
            return;
        FrPoint pos{};
        FrSize size{}, parent{};
        uint32_t flags = 0;
        FrGetRects(FrGetChild(frame, kChildImage), &pos, &size, &parent, &flags);
        // The cursor copies the image's size and is held by its centre: a 48 x 48 image has its
        // hot spot at {24, 24}.
        const FrPoint hot{size.w / 2, size.h / 2};
        if (HFrame cursor = FrCursorFrameCreate(0, GmCtlSkImageProc, 0, &size, &hot))
            FrSendMsg(cursor, 87, skill, nullptr);
        // OnDragOver and OnDrop depend on these three words: the agent ties the skill to its bar,
        // and the slot number tells a move within the bar from a skill brought from outside.
        const SkillDragData data{skill, agent, Index()};
        FrDragBegin(frame, 0, 0, kGmDragSkill, &data, sizeof data);
    }

    void OnHover(uintptr_t value) {
        if (Outpost())
            return;
        const uint32_t entered = value ? 1 : 0;
        // An empty slot does not light up on entry, but leaving is always passed on, so a slot
        // emptied under the pointer still loses its highlight.
        if (!entered || skill)
            Icon(frame, 81, entered);
    }

    void OnDragEnd(const FrDragMsg &d) {
        if (d.type != kGmDragSkill)
            return;
        // Dropping a skill on the world removes it from the bar. Other endings change nothing
        // here, since a drop on a slot is handled by that slot's OnDrop.
        if (d.accept == kDropOnWorld && agent)
            ChCliSkillBarSetSlot(agent, Index(), 0, 0);
        FrClearCursor(frame);
        FrCursorFrameDestroy();
    }

    void OnDrop(const FrDragMsg &d) {
        if (d.type != kGmDragSkill || !d.data)
            return;
        const auto *drag = static_cast<const SkillDragData *>(d.data);
        // Slot numbers up to and including the outside marker pass; the two branches below tell
        // the marker from a real slot.
        if (drag->slot > kGmSkBarFromOutside || drag->skill >= kConstSkillCount || !drag->agent) {
            LogPrintf(1, "GmSkBar: a skill drop with slot %u skill %u dropped", drag->slot, drag->skill);
        } else if (drag->slot == kGmSkBarFromOutside) {
            if (drag->skill && drag->skill != skill)
                GmSkBarSlotPlaceSkill(drag->skill);
        } else {
            uint32_t s = 0, c = 0;
            // The source slot is read again because the bar may have changed during the drag; the
            // swap happens only if the dragged skill is still there.
            ChCliSkillBarGetSlot(agent, drag->slot, &s, &c);
            if (s && s == drag->skill)
                ChCliSkillBarSwap(agent, drag->slot, Index());
        }
        // Clears the drop highlight set by OnDragOver, also when the drop was refused.
        Icon(frame, 85, 0);
    }

    void OnDropTarget(uintptr_t entered) {
        if (!entered)
            Icon(frame, 85, 0);
    }

    void OnDragOver(const FrDragMsg &d) {
        if (d.type != kGmDragSkill || !d.data)
            return;
        const auto *drag = static_cast<const SkillDragData *>(d.data);
        // Needs the same agent and a different skill, so the slot a drag started from refuses it.
        // Outside an outpost skills from elsewhere are refused, while moves within the bar are
        // still accepted.
        const bool accepted = agent && drag->agent == agent && drag->skill != skill &&
                              !(InstanceType() != kInstanceOutpost && drag->slot == kGmSkBarFromOutside);
        Icon(frame, 85, accepted ? 1 : 0);
        // The answer goes back to the drag's sender through the message itself, hence the cast.
        const_cast<FrDragMsg &>(d).accept = accepted ? kDropAccepted : 0;
    }

    // The owned copies of a skill this agent may place, 0 when none.
    uint32_t Owned(uint32_t s) const {
        if (agent == ChCliGetControlledAgentId()) {
            // Starts from the client's count for the skill; a sealed deck that holds it or an
            // all-skills map then sets the count to exactly 1, even if it was 0.
            uint32_t n = ChCliSkillIsKnown(s);
            const uint32_t map = MsCliGetMapId(), seed = PrefGetEnum(kPrefSealedSeed);
            // The deck is asked twice, under the skill's own profession and under profession 0,
            // and either hit is enough. Without a seed the sealed rule does not apply.
            if (ConstIsSealedDeckMap(map) && seed) {
                const SkillDef *def = Skill(s);
                const uint32_t elite = def && (def->flags & kConstSkillFlagElite) ? 1 : 0;
                if (def &&
                    (ConstSealedDeckHas(s, seed, def->profession, elite) || ConstSealedDeckHas(s, seed, 0, elite)))
                    n = 1;
            }
            if (ConstIsAllSkillsMap(map))
                n = 1;
            return n;
        }
        // Heroes draw on the account's unlocks rather than the character's known skills, and get
        // at most one copy.
        if (ChCliHeroGetByAgent(agent)) {
            if (HasUnlocked(s))
                return 1;
            LogPrintf(1, "GmSkBar: hero %u offered skill %u the account has not unlocked", agent, s);
            return 0;
        }
        LogPrintf(1, "GmSkBar: a skill offered to agent %u, neither the own character nor a hero", agent);
        return 0;
    }

    void GmSkBarSlotPlaceSkill(uint32_t dropped) {
        // The dropped id may be replaced by another one, so the empty, range and same-skill tests
        // are made on the result.
        const uint32_t s = GmSkBarPlacedSkill(dropped);
        if (!s || s >= kConstSkillCount || s == skill)
            return;
        const uint32_t owned = Owned(s);
        if (!owned)
            return;
        // The whole bar is copied before anything changes: the plan needs all eight pairs, and the
        // removal text names skills from this copy after their slots have been cleared.
        uint32_t skills[kGmSkBarSlots], copies[kGmSkBarSlots];
        for (uint32_t i = 0; i < kGmSkBarSlots; ++i)
            ChCliSkillBarGetSlot(agent, i, &skills[i], &copies[i]);
        const GmSkBarPlacePlan plan = GmSkBarPlanPlace(skills, copies, Index(), s, owned);
        // Bit i of the masks stands for slot i, so a clearMask of 0x24 empties slots 2 and 5.
        // Clearing comes before the final set, so the conflicting skills are gone when the new one
        // goes in.
        for (uint32_t i = 0; i < kGmSkBarSlots; ++i) {
            if (!(plan.clearMask & (1u << i)))
                continue;
            ChCliSkillBarSetSlot(agent, i, 0, 0);
            if (plan.announceMask & (1u << i))
                CommCliPostText(
                    kChannelGame,
                    TextEncodeIdParams(kTextRestrictedRemoved,
                                       {{1, 3}, {kTextParamFirstNested, TextEncodeId(Skill(skills[i])->nameId)}}));
        }
        ChCliSkillBarSetSlot(agent, Index(), s, plan.copy);
    }

    void OnKeyMapChanged() { HotKeyLabel(); }

    void OnHoverFrame(const FrHoverMsg &h) {
        const HFrame bar = FrGetParent(frame);
        // True for the bar itself and anything below it, so all eight slots light up together.
        const bool inside = h.hover && (h.hover == bar || FrIsAncestor(bar, h.hover));
        Icon(frame, 81, inside ? 1 : 0);
    }

    // Compares copy as well as skill, because a bar can hold the same skill under different
    // copies; a null message matches nothing.
    bool Matches(const uint32_t *m) const { return m && m[0] == agent && m[1] == skill && m[2] == copy; }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        // Interface messages first bring the pair up to date. The bar-changed message is left out
        // because its case compares old and new skill itself; updating beforehand would make them
        // equal and suppress message 70 to the image.
        if (msg->id >= kFrUiMsgBase && msg->id != UI_MSG_SKILLBAR_CHANGED)
            CheckPair();
        const uint32_t *words = nullptr;
        switch (msg->id) {
        case kMsgSlotAgent:
            GmSkBarSlotSetAgent(uint32_t(value));
            return true;
        case kMsgSlotLayout: {
            // The art row: layout + 4 x lock.
            if (value >= 8)
                return true;
            // Undoes the packing: 6 is layout 2 with lock 1.
            const uint32_t l = uint32_t(value) % 4, k = uint32_t(value) / 4;
            if (l != barLayout || k != lock) {
                barLayout = l;
                lock = k;
                TipPlacement();
            }
            return true;
        }
        case UI_MSG_SKILL_CHARGE_GAINED:
            words = UiArg<UI_MSG_SKILL_CHARGE_GAINED>(value);
            if (words && words[0] == agent)
                Icon(frame, 74, reinterpret_cast<uintptr_t>(&words[1]));
            return false;
        case UI_MSG_SKILL_CHARGE_CHANGED:
            words = UiArg<UI_MSG_SKILL_CHARGE_CHANGED>(value);
            // This message carries no slot test here, so every slot of the agent reads its own
            // word again.
            if (words && words[0] == agent)
                Adrenaline();
            return false;
        case UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED:
            words = UiArg<UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED>(value);
            if (words && words[0] == agent && words[1] == Index()) {
                Icon(frame, 75, words[2]);
                Tip();
            }
            return false;
        case UI_MSG_SKILL_PENDING_CHANGED:
            words = UiArg<UI_MSG_SKILL_PENDING_CHANGED>(value);
            if (Matches(words))
                Icon(frame, 82, words[3]);
            return false;
        case UI_MSG_SKILL_ACTIVE_CHANGED:
            words = UiArg<UI_MSG_SKILL_ACTIVE_CHANGED>(value);
            if (Matches(words))
                Icon(frame, 83, words[3]);
            return false;
        case UI_MSG_SKILL_RECHARGE_CHANGED:
            words = UiArg<UI_MSG_SKILL_RECHARGE_CHANGED>(value);
            if (Matches(words))
                Icon(frame, 84, reinterpret_cast<uintptr_t>(&words[3]));
            return false;
        case UI_MSG_SKILLBAR_CHANGED:
            words = UiArg<UI_MSG_SKILLBAR_CHANGED>(value);
            if (words && words[0] == agent && agent) {
                uint32_t s = 0, c = 0;
                ChCliSkillBarGetSlot(agent, Index(), &s, &c);
                // Message 70 goes out only for a different, non-empty skill in an explorable area;
                // a change that CheckPair has already taken up does not trigger it.
                if (s && s != skill && InstanceType() == kInstanceExplorable)
                    Icon(frame, 70, 0);
                skill = s;
                copy = c;
                Refresh();
            }
            return false;
        case UI_MSG_PREF_FLAG:
            words = UiArg<UI_MSG_PREF_FLAG>(value);
            if (words && words[0] == kPrefNoBarTips)
                Tip();
            return false;
        case UI_MSG_SKILLS_WINDOW_AGENT:
            SetDark(UiArg<UI_MSG_SKILLS_WINDOW_AGENT>(value));
            return false;
        case UI_MSG_HINT_SHOWN:
            // Hint 6 + i belongs to slot i, and only on the controlled character's bar.
            if (UiArg<UI_MSG_HINT_SHOWN>(value) == kHintFirstSlot + Index() && agent &&
                agent == ChCliGetControlledAgentId())
                Icon(frame, 70, 0);
            return false;
        default:
            return false;
        }
    }
};

class CGmSkBar : public CCtl {
public:
    static constexpr const char *kProcName = "GmSkBar";

    uint32_t agent = 0;
    uint32_t barLayout = kLayoutUnset;
    // Chosen once at initialization and kept through later layout changes; 0 selects the locked
    // art and 1 the unlocked art.
    uint32_t lock = kLockUnset;
    // Replaced by OnArranged; a slot size query before that gets this starting value.
    GmSkBarGrid grid{kGmSkBarSlots, 1, 0};

    // Collects only the bits the slots test themselves; the art and fixed-grid styles concern the
    // bar alone.
    uint32_t Style() const {
        uint32_t s = 0;
        for (uint32_t bit : {kGmSkBarTipsAlways, kGmSkBarOutpost, kGmSkBarUsable})
            if (FrTestStyle(frame, bit))
                s |= bit;
        return s;
    }

    void OnInitialize() {
        const uint32_t style = Style();
        for (uint32_t i = 0; i < kGmSkBarSlots; ++i)
            FrCreate(frame, style, i, CtlInstance<CGmSkBarSlot>::Proc, i, nullptr);
        // Must follow the loop, since the layout message reaches only slots that exist.
        SetLayout(0, InstanceType() == kInstanceOutpost ? 1 : 0);
    }

    void SetLayout(uint32_t newLayout, uint32_t newLock) {
        barLayout = newLayout;
        lock = newLock;
        for (uint32_t i = 0; i < kGmSkBarSlots; ++i)
            if (HFrame s = FrGetChild(frame, int32_t(i)))
                FrSendMsg(s, kMsgSlotLayout, barLayout + 4 * lock, nullptr);
        FrInvalidate(frame);
    }

    void OnDraw(const FrDrawParams &p) {
        if (!FrTestStyle(frame, kGmSkBarArt) || barLayout >= kLayoutUnset || lock >= kLockUnset)
            return;
        const auto &row = SkBarArtTable[barLayout + 4 * lock];
        // Grows the bar's rectangle by the art's overhang, with y pointing up. For row 0 and a 400
        // x 50 bar this gives x from -16 to 416 and y from -7 to 61.
        FrQuadRect r{-row.left, -row.bottom, p.width + row.right, p.height + row.top};
        // Swapped corners mirror the texture on that axis while covering the same area.
        if (row.mirror & 1)
            std::swap(r.x0, r.x1);
        if (row.mirror & 2)
            std::swap(r.y0, r.y1);
        const FrTexSize size{64, 64};
        // Stage flags 26 in all: the frame system adds its own 0x12 to the
        // draw colour asked here.
        FrAddNineGridThirds(frame, &r, row.texture, &size, 7, kArtStageFlags, 0, nullptr);
    }

    // Moving the bar can change its layout; the slots are told and the bar redrawn only when it
    // really does.
    void OnMoved(const FrMovedMsg &m) {
        const uint32_t l = GmSkBarLayoutFromPosition(m);
        if (l != barLayout)
            SetLayout(l, lock);
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float aw = a.right - a.left, ah = a.top - a.bottom;
        grid = GmSkBarCalcGrid(aw, ah, FrTestStyle(frame, kGmSkBarFixedGrid) ? kGmSkBarFixedGrid : 0);
        for (uint32_t i = 0; i < kGmSkBarSlots; ++i) {
            // The slot rectangle is relative to the bar's lower left corner, so the arranged left
            // and bottom are added to it.
            const FrRectF r = GmSkBarSlotRect(grid, ah, i);
            const FrPoint at{a.left + r.left, a.bottom + r.bottom};
            const FrSize size{grid.size, grid.size};
            FrSetRect(FrGetChild(frame, int32_t(i)), &at, &size);
        }
    }

    void OnMeasure(const FrMeasureRecord &m) {
        // Uses a local grid, because measuring is only a proposal and must not disturb the one the
        // arranged slots use. Eight columns and one row of size 50 ask for 400 x 50.
        const GmSkBarGrid g =
            GmSkBarCalcGrid(m.width, m.height, FrTestStyle(frame, kGmSkBarFixedGrid) ? kGmSkBarFixedGrid : 0);
        if (m.desired)
            *m.desired = FrSize{float(g.columns) * g.size, float(g.rows) * g.size};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmSkBarMsgSlotSize:
            // The caller may pass its FrSize through either value or out; value wins, and with
            // neither the message is still consumed.
            if (auto *size = reinterpret_cast<FrSize *>(value ? value : reinterpret_cast<uintptr_t>(out)))
                *size = FrSize{grid.size, grid.size};
            return true;
        case kGmSkBarMsgAgent:
            // Forwarded only on a change; each slot then reads its own pair for the new agent.
            if (uint32_t(value) != agent) {
                agent = uint32_t(value);
                for (uint32_t i = 0; i < kGmSkBarSlots; ++i)
                    if (HFrame s = FrGetChild(frame, int32_t(i)))
                        FrSendMsg(s, kMsgSlotAgent, agent, nullptr);
            }
            return true;
        default:
            return false;
        }
    }
};

}  // namespace

void GmSkBarSetServices(const GmSkBarServices *services) {
    // Only the pointer is kept, so the table must outlive its use by the slots; null removes the
    // services again.
    g_services = services;
}

uintptr_t GmSkBarProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<CGmSkBar>::Proc(msg, value, out);
}

uintptr_t GmSkBarSlotProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<CGmSkBarSlot>::Proc(msg, value, out);
}
