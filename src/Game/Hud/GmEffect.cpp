// The effect display and its icons: the display creates an icon for each
// thing that acts on its agent, keeps them in their sort groups and lays
// them out from its corner of the screen; each icon follows its own state
// from the character client's UI messages and asks the display to sort it
// again (code 6) or to remove it (code 7).
#include <bit>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliBuff.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliEquip.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Game/Hud/GmEffectApi.h"
#include "Game/Hud/GmEffectFloaterApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Client/Mission/MsnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlProgressApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"
#include "Ui/Controls/UiIconApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_effect {

// Shows what acts on one agent as a set of icon frames, each a child of the display whose id
// encodes its kind and its skill or buff. Setting the agent walks the client's records, and later
// messages add icons for new ones; from then on an icon reads its own messages and reports back
// through Notify. The display answers a sort report by moving the icon to the end of its group and
// telling it to play its floater, and a remove report by destroying it. The service table and the
// per-class image lists are shared by all instances.
constexpr uint32_t kIconStyle = 0x300, kIconStyleSmall = 0x1300;
constexpr uint32_t kFloaterStyle = 0x1080;
constexpr uint32_t kSkillImageStyle = 0x1080, kUpkeepImageStyle = 0x80;
constexpr uint32_t kPictureStyle = 0x80, kTextStyle = 0x94080;
constexpr uint32_t kSkillTypeNoHelp = 8;
constexpr uint32_t kAnnounceSkill = 2854, kAnnounceEffectKind = 8;
constexpr uint32_t kAnnounceCounter = 6, kAnnounceMorale = 7;
constexpr uint32_t kPrefNoTips = 51;
constexpr uint32_t kSelectFlags = 6, kSelectFlagsAdd = 7;
// Used both as the low phase of the blink and as the lasting look of an icon whose time has run
// out.
constexpr float kExpiredAlpha = 0.25f;
constexpr uint32_t kCounterFile = 193167, kMoraleUpFile = 32745, kMoraleDownFile = 32746;
constexpr uint32_t kTextNumber = 4;
// The four pairs of texts split on whether the agent is the controlled one: the "Own" texts take
// no name, the "Other" texts take it as a nested parameter.
constexpr uint32_t kTextCounterOwn = 50499, kTextCounterOther = 50498;
constexpr uint32_t kTextMoraleUpOwn = 50501, kTextMoraleDownOwn = 50503;
constexpr uint32_t kTextMoraleUpOther = 50500, kTextMoraleDownOther = 50502;
constexpr uint32_t kFontSmall = 0, kFontLarge = 8;
constexpr uint32_t kMapFile = 293028, kMapCells = 2;
constexpr FrCellSize kMapCell{56, 56}, kMapImage{128, 64};
constexpr uint32_t kMapPartStyle = 0x100, kMsgTextFlags = 75, kMapTextFlags = 8;
constexpr uint32_t kMsgBarValue = 70, kMsgBarPulse = 80, kMsgBarColour = 81;
// Fractions of the icon's width (bar width, right edge of the number) and height (the two lifts
// from the bottom).
constexpr float kMapBarWidth = 0.85f, kMapBarLift = 0.04f, kMapNumberRight = 0.89f, kMapNumberLift = 0.125f;
constexpr uint32_t kAnnounceMap = 4;

// The pointer is kept as given, so the table must outlive its use here. Null is allowed: the
// helpers below test it first.
const GmEffectServices *g_services = nullptr;
// Each list is made at its class's init message, shared by that class's icons and released at
// class shutdown. It can be null when making it failed.
HFrameImageList g_counterList = nullptr, g_moraleList = nullptr, g_mapList = nullptr;

template <typename R, typename... A>
R Ask(R (*GmEffectServices::*member)(A...), A... args) {
    // Without a table, or with that entry empty, the answer is a zero value. Yes/no questions
    // therefore come out as no: no agent is valid, no key is held.
    return g_services && g_services->*member ? (g_services->*member)(args...) : R{};
}

uint32_t NowMs() {
    // A clock in the service table takes precedence; entry start times are compared with this
    // value, so both must run on the same millisecond clock.
    return g_services && g_services->nowMs ? g_services->nowMs() : TimeGetMs();
}

// The agent's name for the tips; none for an agent that is no character.
const char16_t *AgentName(uint32_t agent) {
    // The name is asked for after the character test has passed. Both the failed test and a
    // missing name end as an empty string, so the text parameters get a usable pointer.
    const char16_t *name = Ask(&GmEffectServices::isCharacter, agent) ? ChCliAgentGetName(agent) : nullptr;
    return name ? name : u"";
}

bool AnnounceKeyHeld() {
    return Ask(&GmEffectServices::announceKeyHeld) != 0;
}

bool TipsOff() {
    return PrefGetFlag(kPrefNoTips) != 0;
}

bool IsTipPref(const FrameMsg *msg, uintptr_t value) {
    if (msg->id != UI_MSG_PREF_FLAG)
        return false;
    const uint32_t *words = UiArg<UI_MSG_PREF_FLAG>(value);
    // The first word names the flag that changed; changes to other flags leave the tips alone.
    return words && words[0] == kPrefNoTips;
}

const SkillDef *Skill(uint32_t skill) {
    // The range is tested before the table is read, because skill ids can come from the server.
    // Callers have to handle null.
    return skill < kConstSkillCount ? ConstGetSkill(skill) : nullptr;
}

// Bit n of a location set; a bit beyond the array counts as clear.
bool HasBit(const CBitArray *set, uint32_t n) {
    // Bit 70 is bit 6 of word 2, so it needs at least three words. The count is tested before the
    // word is read.
    return set && n / 32 < set->count && (set->data[n / 32] >> (n % 32) & 1u);
}

// The server stamps a timed effect's duration as the bits of a float.
float Seconds(uint32_t bits) {
    const float d = std::bit_cast<float>(bits);
    // Bits 0x40A00000 give 5 seconds. NaN, infinity, zero and negative values become 0, which Add
    // treats as an effect without a timer.
    return std::isfinite(d) && d > 0 ? d : 0;
}

EffectEntry EntryOf(const BuffTargetEntry &e) {
    // Only the duration is converted; the level is taken as signed and the start time stays in
    // milliseconds for Add to subtract.
    return {e.skillId, int32_t(e.value), e.buffId, e.sourceAgent, Seconds(e.duration), e.startTime};
}

// The tracks every icon springs up with: from a quarter of its size to four
// times (1.6 small) while fading in within 0.2 s, then back to its own size
// by 0.5 s.
void GmEffectFloaterCreate(HFrame icon, uint32_t childId, bool small, HGrModel model, const float rect[4]) {
    static constexpr FloaterKey kAlpha[2] = {{0, 0, 0.0f}, {0.2f, 3, 1.0f}};
    static constexpr FloaterKey2 kPos[1] = {{0, 0, 0.5f, 0.5f}};
    // Key times count from the key before: 0.2 s to grow, then 0.3 s to settle, together 0.5 s.
    // This table is not static because its peak depends on the icon's size.
    const FloaterKey scale[3] = {{0, 0, 0.25f}, {0.2f, 3, small ? 1.6f : 4.0f}, {0.3f, 2, 1.0f}};
    // The parameters live on this stack frame, so the floater has to take what it needs from them
    // while it is being created.
    const GmEffectFloaterParams p{model, {rect[0], rect[1], rect[2], rect[3]}, 1, 1, kAlpha, 2, kPos, 1, scale, 3};
    if (const HFrame floater =
            FrCreate(icon, kFloaterStyle, childId, GmEffectFloaterProc, reinterpret_cast<uintptr_t>(&p), nullptr))
        FrSetMouseFlags(floater, 0, ~0u);
}

// What every icon shares: its agent, the picture child the floater stands
// for and the floater child itself.
class CGmEffectIcon : public CCtl {
public:
    uint32_t agent = 0;

protected:
    // The skill icon has its picture at 0 and its floater at 1; the other icons have them the
    // other way round. OnCreate must set both before a picture or floater is looked up.
    uint32_t pictureId = 0, floaterId = 0;
    // Each class picks an order above its own parts: 1 over a lone picture, 2 over picture and
    // text, 3 over the map icon's bar as well.
    int32_t floaterOrder = 1;

    // Looked up afresh on each use, and null while the picture does not exist.
    HFrame Picture() const { return FrGetChild(frame, int32_t(pictureId)); }

    // Clicks and the tip's hover reach the icon, not its parts.
    void TakeMouse() { FrSetMouseFlags(frame, kFrMouseLeft | kFrMouseHover, 0); }

    // The icons made with the agent alone as their parameter, their picture
    // child 1 and their floater child 0.
    void TakeAgent(uintptr_t param, int32_t order, const char *what) {
        pictureId = 1;
        floaterId = 0;
        floaterOrder = order;
        // The create parameter arrives as a pointer to a word. Here that word is the agent id
        // itself; in the skill and upkeep icons it is a further pointer to a small record.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        agent = word ? uint32_t(*word) : 0;
        ASSERTMSG(agent, what);
    }
    // Their picture: cell 0 of a shared image list, beneath the rest.
    void MakePicture(uint32_t style, HFrameImageList list) {
        if (const HFrame picture = FrCreate(frame, style, 1, CtlImageListProc, 0, nullptr)) {
            FrSetOrder(picture, 0);
            // Mouse input is turned off for the part so that it falls through to the icon, which
            // holds the click and the tip.
            FrSetMouseFlags(picture, 0, ~0u);
            if (list)
                CtlImageListSetImage(picture, list, 0);
        }
    }

    // The display destroys this frame on a remove report, so callers send that report as their
    // last act.
    void Notify(uint32_t code) { FrNotifyParent(frame, code, 0, nullptr); }

    // The picture's model and the rectangle it fills; null without one.
    virtual HGrModel FloaterModel(float rect[4]) = 0;
    virtual void ShowParts(uint32_t shown) { FrShow(Picture(), shown); }

    // Hides the real parts, plays an animated copy of the picture in their place, and leaves
    // OnNotifyChild to show the parts again when the copy is done.
    void GmEffectStartFloater() {
        // One floater at a time: a request during a running animation is dropped, not queued.
        if (FrGetChild(frame, int32_t(floaterId)) || !Picture())
            return;
        float rect[4] = {0, 0, 1, 1};
        HGrModel model = FloaterModel(rect);
        // Tested before anything is hidden, so an icon whose picture has no model yet keeps its
        // parts as they are.
        if (!model)
            return;
        ShowParts(0);
        GmEffectFloaterCreate(frame, floaterId, FrTestStyle(frame, kGmEffectIconSmall) != 0, model, rect);
        // The model reference obtained above belongs to this method and is released whether or not
        // the floater was made.
        HandleCloseClear(&model);
        // The creator returns nothing, so success is read from the child id. Without a floater no
        // done notice would come, and the parts would stay hidden unless shown here.
        if (const HFrame floater = FrGetChild(frame, int32_t(floaterId)))
            FrSetOrder(floater, floaterOrder);
        else
            ShowParts(1);
    }

    // A skill image picture's own model and the rectangle it fills.
    HGrModel SkillImageModel(float rect[4]) const {
        // Cleared first, so a picture that does not answer yields a null model, which the caller
        // takes as nothing to animate. A model that is returned is the caller's to release.
        GmSkImageModelOut out{};
        FrSendMsg(Picture(), kGmSkImageCloneModel, 0, &out);
        for (uint32_t i = 0; i < 4; ++i)
            rect[i] = out.rect[i];
        return out.model;
    }

    // The image-list picture's cell as a unit quad.
    HGrModel CellModel() const {
        HFrameImageList list = nullptr;
        // Starts at -1 so that an image control with no cell chosen yields no material and hence
        // no model.
        int32_t cell = -1;
        CtlImageListGetImage(Picture(), &list, &cell);
        if (!list)
            return nullptr;
        float size[2] = {}, origin[2] = {};
        HGrMaterial material = cell >= 0 ? FrImgListGetCell(list, uint32_t(cell), size, origin) : nullptr;
        // The list reference handed out by the query is released here, ahead of the material test,
        // so both ways out are covered.
        HandleClose(HandleOf(list));
        if (!material)
            return nullptr;
        static constexpr float kUnit[4] = {0, 0, 1, 1};
        HGrModel model = GmCtlSkBuildQuadModel(kUnit, material, origin, size);
        // The quad has been built by now, so the local reference to the material can go; the
        // caller releases the model.
        HandleCloseClear(&material);
        return model;
    }

    // The messages every icon understands; true when handled.
    bool IconMessage(const FrameMsg *msg, uintptr_t value) {
        switch (msg->id) {
        case kGmEffectIconFloater:
            GmEffectStartFloater();
            return true;
        case kGmEffectIconPlacement: {
            uint32_t anchor = 0, alignment = 0;
            // The value is the display's placement flags. Turning them into tip anchors makes the
            // tip follow the part of the screen the display sits in.
            GmEffectTipAnchors(uint32_t(value), &anchor, &alignment);
            const FrPoint offset{0, 0};
            FrSetTipParams(frame, anchor, alignment, &offset);
            return true;
        }
        default:
            return false;
        }
    }

public:
    virtual ~CGmEffectIcon() = default;

    // The picture, the text and the floater each cover the whole icon.
    void OnArranged(const FrArrangedMsg &a) {
        const FrPoint at{a.left, a.bottom};
        const FrSize size{a.right - a.left, a.top - a.bottom};
        // Covers the floater too if one is playing, so a layout in the middle of the animation
        // resizes it with the icon.
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
            FrSetRect(c, &at, &size);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId != floaterId || n.code != kGmFloaterNotifyDone)
            return;
        // The parts come back before the floater goes, so the icon is not left empty in between.
        ShowParts(1);
        FrDestroy(n.sender);
    }
};

// ---------------------------------------------------------------------------
// A skill effect: its instances sorted by level, the highest level shown in
// the tip, and the timer of the latest timed instance that blinks before
// it runs out.
// ---------------------------------------------------------------------------
class CGmEffectSkillIcon : public CGmEffectIcon {
public:
    static constexpr const char *kProcName = "GmEffectSkillIcon";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Add inserts by rising level; the last element supplies the level for the tip and is the
    // first one tried by a click.
    CArray<EffectInstance> instances;
    uint32_t skill = 0;
    int32_t shownLevel = 0;
    // All in seconds. The first is the longest duration started so far, the next two describe the
    // running timer, and the last is the elapsed time at which the picture next changes its alpha.
    float longest = 0, elapsed = 0, duration = 0, blinkAt = 0;

    void OnCreate(uintptr_t param) {
        pictureId = 0;
        floaterId = 1;
        floaterOrder = 1;
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // The record is a two-word local array of the display's, so both words are copied here and
        // the pointer is not kept.
        if (const auto *p = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr) {
            agent = p[0];
            skill = p[1];
        }
        ASSERTMSG(agent, "GmEffectSkillIcon: no agent");
        ASSERTMSG(skill, "GmEffectSkillIcon: no skill");
    }

    void OnInitialize() {
        TakeMouse();
        if (const HFrame image = FrCreate(frame, kSkillImageStyle, 0, GmCtlSkImageProc, 0, nullptr)) {
            FrSetMouseFlags(image, 0, ~0u);
            FrSendMsg(image, kGmSkImageSkill, skill, nullptr);
        }
        // Needed although no instance is known yet: RefreshLevel rebuilds the tip on a change of
        // level alone, so an effect whose shown level is 0 would otherwise get none.
        Tip();
        for (uint32_t code : {uint32_t(UI_MSG_BUFF_TARGET_ADDED), uint32_t(UI_MSG_BUFF_TARGET_EXTENDED),
                              uint32_t(UI_MSG_BUFF_TARGET_REMOVED), uint32_t(UI_MSG_PREF_FLAG)})
            FrRegisterMsg(frame, code);
    }

    void OnTick(const FrTickMsg &t) {
        elapsed += t.smoothed;
        const HFrame picture = Picture();
        // Running out dims the icon and stops the ticks but does not remove it. Removal waits for
        // the message that the buff has gone.
        if (elapsed > duration) {
            FrSetAlpha(picture, kExpiredAlpha);
            FrUnregisterMsg(frame, kFrMsgTick);
            return;
        }
        if (elapsed > blinkAt) {
            // Flips between full and quarter alpha, at most once a tick. The step is worked out
            // from the old blink time before it is added to it.
            FrSetAlpha(picture, FrGetAlpha(picture) > kExpiredAlpha ? kExpiredAlpha : 1.0f);
            blinkAt += GmEffectBlinkStep(duration, blinkAt);
        }
    }

    void OnMouseDown(const FrMouseMsg &m) { GmEffectSkillIconClick(m); }

    void GmEffectSkillIconClick(const FrMouseMsg &m) {
        if (m.button != 0)
            return;
        // Searches from the last instance backwards and selects the first caster that still
        // exists. Instances with no caster, or one that is gone, are passed over.
        for (uint32_t i = instances.count; i-- > 0;) {
            const uint32_t caster = instances.data[i].caster;
            if (caster && Ask(&GmEffectServices::agentValid, caster)) {
                // Modifier bit 0 chooses the second set of selection flags.
                const uint32_t words[2] = {(m.modifiers & 1) ? kSelectFlagsAdd : kSelectFlags, caster};
                FrPostUi<UI_MSG_AGENT_SELECT>(words);
                break;
            }
        }
        // Announcing comes on top of selecting the caster and does not depend on one having been
        // found.
        if (!AnnounceKeyHeld())
            return;
        // This one skill is announced by kind and agent; the others are announced by agent and
        // skill.
        if (skill == kAnnounceSkill)
            ChCliSendCmd40(kAnnounceEffectKind, agent);
        else
            ChCliSendCmd39(agent, skill);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (IconMessage(msg, value))
            return true;
        switch (msg->id) {
        case kGmEffectIconEntry:
            if (const EffectEntry *e = UiArg<kGmEffectIconEntry>(value)) {
                // The display hands over the instance that caused the icon this way. Later
                // instances arrive through the broadcast below, since the display sends nothing to
                // a skill icon that already exists.
                ASSERTMSG(e->skill == skill, "GmEffectSkillIcon: an entry of another skill");
                Add(*e);
            }
            return true;
        case UI_MSG_BUFF_TARGET_ADDED:
            if (const ChCliBuffAddedMsg *m = UiArg<UI_MSG_BUFF_TARGET_ADDED>(value); m && m->entry) {
                const EffectEntry e = EntryOf(*static_cast<const BuffTargetEntry *>(m->entry));
                // The broadcast covers every agent and skill, so the icon keeps just the entries
                // that match both of its own.
                if (m->agentId == agent && e.skill == skill)
                    Add(e);
            }
            return false;
        case UI_MSG_BUFF_TARGET_EXTENDED:
            // The words are buff id, new level and duration as float bits. Renew finds the
            // instance by buff id, so another icon's buff has no effect here.
            if (const uint32_t *w = UiArg<UI_MSG_BUFF_TARGET_EXTENDED>(value))
                Renew(w[0], int32_t(w[1]), Seconds(w[2]));
            return false;
        case UI_MSG_BUFF_TARGET_REMOVED:
            Remove(UiArg<UI_MSG_BUFF_TARGET_REMOVED>(value));
            return false;
        default:
            if (IsTipPref(msg, value))
                Tip();
            return false;
        }
    }

private:
    HGrModel FloaterModel(float rect[4]) override { return SkillImageModel(rect); }

    // Inserts ahead of the first instance whose level is not lower, starts the timer if time is
    // left, then has the tip and the sort order updated.
    void Add(const EffectEntry &e) {
        uint32_t at = 0;
        // With levels 2, 5, 5 a new 5 goes in at index 1, ahead of its equals.
        while (at < instances.count && instances.data[at].level < e.level)
            ++at;
        const uint32_t count = instances.count;
        ArraySetCount(&instances, count + 1, 0);
        // The array must have grown first; the old count gives the number of elements to shift up
        // by one.
        ArrayMoveElements(&instances, at + 1, at, count - at);
        instances.data[at] = {e.buff, e.caster, e.level};
        if (e.duration > 0) {
            // The entry may be older than the icon, so the time already spent is taken off: 10 s
            // started 4000 ms ago leaves 6 s. The subtraction is unsigned, so it survives a wrap
            // of the millisecond clock.
            const float left = e.duration - float(NowMs() - e.start) * 0.001f;
            if (left > 0)
                StartTimer(left);
        }
        RefreshLevel();
        Notify(kGmEffectNotifySort);
    }

    void Renew(uint32_t buff, int32_t level, float d) {
        for (uint32_t i = 0; i < instances.count; ++i) {
            if (instances.data[i].buff != buff)
                continue;
            instances.data[i].level = level;
            // An extension carries no start time, so the new duration counts from now. A timer
            // with at least as much left is kept.
            StartTimer(d);
            RefreshLevel();
            Notify(kGmEffectNotifySort);
            return;
        }
    }

    void Remove(uint32_t buff) {
        for (uint32_t i = instances.count; i-- > 0;) {
            if (instances.data[i].buff != buff)
                continue;
            // Shifts the elements after i down by one; for the last element that is none.
            ArrayMoveElements(&instances, i, i + 1, instances.count - i - 1);
            ArrayTruncate(&instances, instances.count - 1);
            RefreshLevel();
            // The icon stands for the skill, not for one buff, so it asks to go when its last
            // instance has gone. Removing one of several leaves the running timer as it is.
            if (!instances.count)
                Notify(kGmEffectNotifyRemove);
            return;
        }
    }

    void StartTimer(float d) {
        // The latest end wins: with 8 s left a new 5 s is ignored, while 12 s restarts the timer.
        if (duration - elapsed >= d)
            return;
        // Never shrinks while the icon lives, so the countdown is drawn against the longest
        // duration seen: 6 s after an earlier 10 s starts as 6 out of 10.
        longest = std::max(longest, d);
        elapsed = 0;
        duration = d;
        // Undoes the dimming left by a blink or by an earlier timer that ran out.
        FrSetAlpha(Picture(), 1.0f);
        blinkAt = GmEffectBlinkStart(d);
        const float sweep[2] = {duration - elapsed, longest};
        FrSendMsg(Picture(), kGmSkImageCountdown, UiWord<kGmSkImageCountdown>(sweep), nullptr);
        // OnTick drops this registration when the time is up, so each start has to ask for it
        // again.
        FrRegisterMsg(frame, kFrMsgTick);
    }

    void RefreshLevel() {
        // An empty list counts as level 0, which keeps ArrayBack off an empty array.
        const int32_t level = instances.count ? GmEffectShownLevel(ArrayBack(&instances).level) : 0;
        // Leaves the tip alone when another instance comes or goes without changing the level
        // shown.
        if (level == shownLevel)
            return;
        shownLevel = level;
        Tip();
    }

    void Tip() {
        // Also called when the tip preference changes, so it has to take down a tip already set as
        // well as set one.
        if (TipsOff() || !Skill(skill)) {
            FrClearTip(frame);
            return;
        }
        const SkillTipRecord record{skill, 0, 2, 0, shownLevel};
        FrSetTip(frame, 0, GmTipSkillProc, &record, sizeof record);
    }
};

// ---------------------------------------------------------------------------
// A buff the agent maintains on a target: the upkeep tip, a click drops
// the buff (with the modifier) or selects its target.
// ---------------------------------------------------------------------------
class CGmEffectUpkeepIcon : public CGmEffectIcon {
public:
    static constexpr const char *kProcName = "GmEffectUpkeepIcon";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    UpkeepEntry entry{};

    void OnCreate(uintptr_t param) {
        pictureId = 1;
        floaterId = 0;
        floaterOrder = 1;
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // Points at a local of AddUpkeep, so agent and entry are copied whole during creation.
        if (const auto *p = word ? reinterpret_cast<const UpkeepParam *>(*word) : nullptr) {
            agent = p->agent;
            entry = p->entry;
        }
        ASSERTMSG(agent, "GmEffectUpkeepIcon: no agent");
        ASSERTMSG(entry.buff, "GmEffectUpkeepIcon: no buff");
    }

    void OnInitialize() {
        TakeMouse();
        if (const HFrame image = FrCreate(frame, kUpkeepImageStyle, 1, GmCtlSkImageProc, 0, nullptr)) {
            FrSetOrder(image, 0);
            FrSetMouseFlags(image, 0, ~0u);
            FrSendMsg(image, kGmSkImageSkill, entry.skill, nullptr);
        }
        if (Skill(entry.skill)) {
            // Skill and target stay the same for the icon's life, so this tip is set once. An
            // unknown skill gets none.
            const GmUpkeepRecord record{entry.skill, entry.target};
            FrSetTip(frame, 0, GmUpkeepInfoProc, &record, sizeof record);
        }
        FrRegisterMsg(frame, UI_MSG_BUFF_SOURCE_REMOVED);
    }

    void OnMouseDown(const FrMouseMsg &m) { GmEffectUpkeepIconClick(m); }

    void GmEffectUpkeepIconClick(const FrMouseMsg &m) {
        if (m.button != 0)
            return;
        // The modifier turns the click into dropping the buff, and the return keeps it from
        // selecting the target as well.
        if (m.modifiers & 1) {
            ChCliSendCmd47(entry.buff);
            return;
        }
        // A target that is missing or no longer valid ends the click here, so nothing is announced
        // either.
        if (!entry.target || !Ask(&GmEffectServices::agentValid, entry.target))
            return;
        if (g_services && g_services->setTarget)
            g_services->setTarget(entry.target);
        if (AnnounceKeyHeld())
            ChCliSendCmd38(agent, entry.buff);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (IconMessage(msg, value))
            return true;
        // The buff id is in the second word. It alone identifies the icon, because the display
        // makes one upkeep icon for each buff id.
        if (msg->id == UI_MSG_BUFF_SOURCE_REMOVED)
            if (const uint32_t *w = UiArg<UI_MSG_BUFF_SOURCE_REMOVED>(value); w && w[1] == entry.buff)
                Notify(kGmEffectNotifyRemove);
        return false;
    }

    // Filled by the display's AddUpkeep and read back in OnCreate; the two meet only through an
    // untyped word, so both must use this one type.
    struct UpkeepParam {
        uint32_t agent;
        UpkeepEntry entry;
    };

private:
    HGrModel FloaterModel(float rect[4]) override { return SkillImageModel(rect); }
};

// ---------------------------------------------------------------------------
// The counter and the morale: a picture from the class's icon list and a
// number; they ask to go when the value is neutral again.
// ---------------------------------------------------------------------------
class CGmEffectValueIcon : public CGmEffectIcon {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Order 2 puts the floater above the text, which has order 1, and the picture, which has 0.
    void OnCreate(uintptr_t param) { TakeAgent(param, 2, "GmEffect value icon: no agent"); }

    void OnInitialize() {
        TakeMouse();
        // The parts must exist before Refresh, which writes the number and, for the morale,
        // chooses the picture.
        MakePicture(kPictureStyle, List());
        if (const HFrame text = FrCreate(frame, kTextStyle, 2, CtlTextProc, 0, nullptr)) {
            FrSetOrder(text, 1);
            FrSetMouseFlags(text, 0, ~0u);
            FrSetFont(text, FrTestStyle(frame, kGmEffectIconSmall) ? kFontSmall : kFontLarge);
        }
        FrRegisterMsg(frame, Code());
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
        // Can report back to the display while the icon is still being created. The display's
        // creating mark holds such a report until FrCreate has returned.
        Refresh();
    }

    void OnMouseDown(const FrMouseMsg &m) {
        if (m.button == 0 && AnnounceKeyHeld())
            ChCliSendCmd40(AnnounceKind(), agent);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (IconMessage(msg, value))
            return true;
        if (msg->id == Code()) {
            // The two messages have separate argument types, but both carry the agent in the first
            // word. The value itself is read from the client in Refresh.
            const uint32_t *w = msg->id == UI_MSG_AGENT_VALUE ? UiArg<UI_MSG_AGENT_VALUE>(value)
                                                              : UiArg<UI_MSG_AGENT_MORALE>(value);
            if (w && w[0] == agent)
                Refresh();
        } else if (IsTipPref(msg, value)) {
            Tip();
        }
        return false;
    }

protected:
    // What a derived class supplies: its image list, the message that changes its value, its
    // announcement kind, and how the value becomes picture, number and tip.
    virtual HFrameImageList List() const = 0;
    virtual uint32_t Code() const = 0;
    virtual uint32_t AnnounceKind() const = 0;
    virtual void Refresh() = 0;
    virtual TextString TipText() const = 0;

    HFrame Text() const { return FrGetChild(frame, 2); }

    // Asked each time and not stored, as the controlled agent may change while the icon lives.
    bool Own() const { return agent == ChCliGetControlledAgentId(); }

    // The tip's text is rebuilt with every refresh, so it follows the value.
    void Tip() {
        const TextString text = TipsOff() ? nullptr : TipText();
        if (!text) {
            FrClearTip(frame);
            return;
        }
        // The size is in bytes and includes the terminating zero: a text of 9 characters gives 20
        // bytes.
        FrSetTip(frame, 0x1000, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
    }

private:
    HGrModel FloaterModel(float rect[4]) override {
        // The floater copies the picture alone, over the whole icon; the number is hidden
        // meanwhile by ShowParts below.
        rect[0] = 0, rect[1] = 0, rect[2] = 1, rect[3] = 1;
        return CellModel();
    }
    void ShowParts(uint32_t shown) override {
        FrShow(Picture(), shown);
        FrShow(Text(), shown);
    }
};

class CGmEffectCounterIcon : public CGmEffectValueIcon {
public:
    static constexpr const char *kProcName = "GmEffectCounterIcon";

private:
    HFrameImageList List() const override { return g_counterList; }
    uint32_t Code() const override { return UI_MSG_AGENT_VALUE; }
    uint32_t AnnounceKind() const override { return kAnnounceCounter; }

    void Refresh() override {
        const uint32_t v = ChCliAgentValueGet(agent);
        // Returns right after asking to go, so no number or tip is set for a counter that has come
        // to 0.
        if (!v) {
            Notify(kGmEffectNotifyRemove);
            return;
        }
        CtlTextSetText(Text(), TextEncodeIdParams(kTextNumber, {{1, v}}));
        Tip();
        // A changed value counts as news: unless it is already last in its group, the icon moves
        // there and plays its floater.
        Notify(kGmEffectNotifySort);
    }

    TextString TipText() const override {
        const uint32_t v = ChCliAgentValueGet(agent);
        if (Own())
            return TextEncodeIdParams(kTextCounterOwn, {{1, v}});
        // The value is parameter 1 and the name a nested text parameter, empty when the agent is
        // no character.
        return TextEncodeIdParams(kTextCounterOther, {{1, v}, {kTextParamFirstNested, AgentName(agent)}});
    }
};

class CGmEffectMoraleIcon : public CGmEffectValueIcon {
public:
    static constexpr const char *kProcName = "GmEffectMoraleIcon";

private:
    HFrameImageList List() const override { return g_moraleList; }
    uint32_t Code() const override { return UI_MSG_AGENT_MORALE; }
    uint32_t AnnounceKind() const override { return kAnnounceMorale; }

    void Refresh() override {
        const uint32_t m = ChCliAgentGetMorale(agent);
        // No entry (0) is neutral as 100 is: nothing to show.
        const int32_t d = m ? int32_t(m) - 100 : 0;
        if (!d) {
            Notify(kGmEffectNotifyRemove);
            return;
        }
        // The cells follow the order in which the files are given at class init: up first, down
        // second.
        CtlImageListSetImage(Picture(), g_moraleList, d > 0 ? 0 : 1);
        char16_t text[6] = {};
        char narrow[16];
        // The sign is always printed: a morale of 115 gives "+15%" and 85 gives "-15%".
        std::snprintf(narrow, sizeof narrow, "%+i%%", int(d));
        // Copies at most five characters and leaves the sixth as the zero it was set to, so the
        // text stays terminated even when a longer one is cut.
        for (uint32_t i = 0; i + 1 < std::size(text) && narrow[i]; ++i)
            text[i] = char16_t(narrow[i]);
        CtlTextSetPlainText(Text(), text);
        Tip();
        Notify(kGmEffectNotifySort);
    }

    TextString TipText() const override {
        // The tip depends on the direction alone; the amount is on the icon.
        const bool up = ChCliAgentGetMorale(agent) > 100;
        if (Own())
            return TextEncodeId(up ? kTextMoraleUpOwn : kTextMoraleDownOwn);
        return TextEncodeIdParams(up ? kTextMoraleUpOther : kTextMoraleDownOther,
                                  {{kTextParamFirstNested, AgentName(agent)}});
    }
};

// ---------------------------------------------------------------------------
// The map's progress (the effect of skill 1912): a two-state picture, the
// number of counter A and a bar of A out of A + B, from the character
// client's two map counters and the current map's record.
// ---------------------------------------------------------------------------
class CGmEffectMapIcon : public CGmEffectIcon {
public:
    static constexpr const char *kProcName = "GmEffectMapIcon";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) { TakeAgent(param, 3, "GmEffectMapIcon: no agent"); }

    void OnInitialize() {
        TakeMouse();
        MakePicture(kMapPartStyle, g_mapList);
        // The bar has order 2, above the picture at 0 and the number at 1; the floater goes above
        // them all at 3.
        if (const HFrame bar = FrCreate(frame, kMapPartStyle, 2, UiCtlProgressEffectProc, 0, nullptr)) {
            FrSetOrder(bar, 2);
            FrSetMouseFlags(bar, 0, ~0u);
        }
        if (const HFrame text = FrCreate(frame, kMapPartStyle, 3, CtlTextProc, 0, nullptr)) {
            FrSetOrder(text, 1);
            FrSetMouseFlags(text, 0, ~0u);
            FrSetFont(text, kFontSmall);
            UiSkinSetTextColour(text, 0xFFFFFFFFu);
            FrSendMsg(text, kMsgTextFlags, kMapTextFlags, nullptr);
        }
        // Runs once the parts exist, since it sets the picture, the number, the bar and the tip
        // together.
        Refresh();
        for (uint32_t code : {uint32_t(UI_MSG_VALUE_PAIR), uint32_t(UI_MSG_PREF_FLAG), uint32_t(UI_MSG_SERVER_BIT_SET)})
            FrRegisterMsg(frame, code);
    }

    // Replaces the shared layout, because here only the floater and the picture cover the icon.
    // The bar and the number keep their measured heights.
    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom;
        const FrPoint at{a.left, a.bottom};
        const FrSize whole{w, h};
        for (int32_t id : {0, 1})
            if (const HFrame c = FrGetChild(frame, id))
                FrSetRect(c, &at, &whole);
        if (const HFrame bar = FrGetChild(frame, 2)) {
            FrSize measured{};
            FrMeasureUnbounded(&measured, bar);
            const float p = FrGetPixelSize();
            // Centres the bar: at width 100 it is 85 wide and starts at 7.5. The lift is rounded
            // down to whole pixels, so 0.04 of 64 is 2 pixels at a pixel size of 1; a pixel size
            // of 0 gives no lift.
            const FrPoint barAt{a.left + (w - kMapBarWidth * w) / 2,
                                a.bottom + (p > 0 ? p * std::floor(h * kMapBarLift / p) : 0)};
            const FrSize barSize{kMapBarWidth * w, measured.h};
            FrSetRect(bar, &barAt, &barSize);
        }
        if (const HFrame text = FrGetChild(frame, 3)) {
            FrSize measured{};
            FrMeasureUnbounded(&measured, text);
            // Fixes the right edge of the number at 0.89 of the width and subtracts its measured
            // width, so more digits grow to the left.
            const FrPoint textAt{a.left + kMapNumberRight * w - measured.w, a.bottom + kMapNumberLift * h};
            FrSetRect(text, &textAt, &measured);
        }
    }

    void OnMouseDown(const FrMouseMsg &m) {
        if (m.button == 0 && AnnounceKeyHeld())
            ChCliSendCmd40(kAnnounceMap, agent);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (IconMessage(msg, value))
            return true;
        switch (msg->id) {
        case UI_MSG_VALUE_PAIR:
            // Comes before the floater, so that the parts shown again afterwards follow the new
            // counters.
            Refresh();
            // First counter above 0 and second at 0 means the bar, A out of A + B, is full.
            if (ChCliGetPairFirst() && !ChCliGetPairSecond())
                GmEffectStartFloater();
            return false;
        case UI_MSG_SERVER_BIT_SET:
            // The location sets and bits feed the done state, so a change of a server bit can
            // alter the look with the counters unchanged.
            Refresh();
            return false;
        default:
            if (IsTipPref(msg, value))
                Tip();
            return false;
        }
    }

private:
    HGrModel FloaterModel(float rect[4]) override {
        rect[0] = 0, rect[1] = 0, rect[2] = 1, rect[3] = 1;
        return CellModel();
    }
    // The number and the bar come back only where the counters show them.
    void ShowParts(uint32_t shown) override {
        FrShow(Picture(), shown);
        FrShow(FrGetChild(frame, 2), shown && look.bar);
        FrShow(FrGetChild(frame, 3), shown && look.number);
    }

    GmEffectMapState State() const {
        // Starts with the two counters and zeros for the rest, so an unknown map still shows its
        // numbers.
        GmEffectMapState m{ChCliGetPairFirst(), ChCliGetPairSecond(), 0, 0, 0, 0};
        // The map id is the server's: one past the table has no record.
        const uint32_t map = MsCliGetMapId();
        if (map >= kConstMissionCount)
            return m;
        const MissionDef *def = ConstGetMission(map);
        m.flags = def->flags;
        m.type = def->type;
        m.subKind = def->world;
        // Done is worked out for these two map types alone; for others it stays 0.
        if (m.type == 5 || m.type == 6) {
            if (m.subKind == 0) {
                const CBitArray *set3 = ChCliGetLocationSet3(), *set4 = ChCliGetLocationSet4();
                // Sub-kind 0 needs the map's bit in both sets.
                m.done = HasBit(set3, map) && HasBit(set4, map);
            } else {
                if (m.subKind != 2 && m.subKind != 4 && m.subKind != 5 && m.subKind != 6)
                    LogPrintf(2, "GmEffectMapIcon: map %u of sub-kind %u read as done by its bits", map, m.subKind);
                // The other sub-kinds need both low bits and no others: 1 or 2 alone is not done.
                // An unexpected sub-kind is logged above but judged in the same way.
                m.done = ChCliGetLocationBitsB(map) == 3;
            }
        }
        return m;
    }

    void Refresh() {
        const GmEffectMapState m = State();
        // The look is stored because ShowParts needs it later, when the floater ends.
        look = GmEffectMapRule(m);
        // While a floater plays, the number and the bar must stay hidden; they get their new
        // contents now and are shown when it is done.
        const uint32_t shown = FrGetChild(frame, int32_t(floaterId)) ? 0 : 1;
        if (const HFrame picture = Picture(); picture && g_mapList)
            CtlImageListSetImage(picture, g_mapList, int32_t(look.lit));
        if (const HFrame text = FrGetChild(frame, 3)) {
            FrShow(text, shown && look.number);
            CtlTextSetText(text, TextEncodeIdParams(kTextNumber, {{1, m.a}}));
        }
        if (const HFrame bar = FrGetChild(frame, 2)) {
            FrShow(bar, shown && look.bar);
            uint32_t old = 0;
            // Has to be read before the new value goes in, or the rise could not be seen. With A
            // 30 and B 70 the bar is sent 100 and 30, and it pulses if it held less than 30.
            FrSendMsg(bar, kMsgBarValue, 0, &old);
            CtlMsg74Set(bar, m.a + m.b);
            CtlMsg72Set(bar, m.a);
            if (old < m.a)
                FrSendMsg(bar, kMsgBarPulse, 0, nullptr);
            FrSendMsg(bar, kMsgBarColour, reinterpret_cast<uintptr_t>(&look.colour), nullptr);
        }
        // Kept so that a change of the tip preference can rebuild the tip without reading the
        // counters again.
        tip = look.tip;
        tipA = m.a;
        Tip();
    }

    void Tip() {
        if (TipsOff()) {
            FrClearTip(frame);
            return;
        }
        const TextString text = TextEncodeIdParams(tip, {{1, tipA}});
        // Bytes, with the terminating zero counted in.
        FrSetTip(frame, 0x1000, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
    }

    uint32_t tip = 0, tipA = 0;
    GmEffectMapLook look{};
};

// ---------------------------------------------------------------------------
// The display.
// ---------------------------------------------------------------------------
class CGmEffect : public CCtl {
public:
    static constexpr const char *kProcName = "GmEffect";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t agent = 0;
    // The wanted edge. The arranger gives back the edge it really used, which is what the icons
    // get.
    float iconSize = kGmEffectIconEdgeLargest;
    // Goes up each time an icon is added or moved, so the icon most recently activated has the
    // highest order.
    uint32_t orderCounter = 0;
    // The flags from the last OnMoved, 0 before the first one. Kept so that icons made later can
    // be told too.
    uint32_t placement = 0;
    // The child id now inside FrCreate, 0 outside it. The icon's handle is not known yet at that
    // time, hence the id.
    uint32_t creating = 0;
    // Set when the icon under creation asks to go; GmEffectAddIcon reads it once FrCreate has
    // returned.
    bool dropCreated = false;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        // The display uses these to add icons alone. Changes and removals are followed by the
        // icons themselves.
        for (uint32_t code : {uint32_t(UI_MSG_AGENT_VALUE), uint32_t(UI_MSG_AGENT_MORALE),
                              uint32_t(UI_MSG_BUFF_TARGET_ADDED), uint32_t(UI_MSG_BUFF_SOURCE_ADDED)})
            FrRegisterMsg(frame, code);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        // Id 0 and ids from the end mark on are not icons, so their notices are ignored.
        if (n.childId >= kGmEffectChildEnd || !n.childId)
            return;
        // An icon that reports while it is being made is sorted (or
        // dropped) once its creation returns.
        if (creating && n.childId == creating) {
            // A sort report needs no note, because GmEffectAddIcon sorts the new icon in any case.
            if (n.code == kGmEffectNotifyRemove)
                dropCreated = true;
            return;
        }
        if (n.code == kGmEffectNotifySort)
            ActivateEffect(n.sender, n.childId);
        else if (n.code == kGmEffectNotifyRemove)
            FrDestroy(n.sender);
    }

    void OnMoved(const FrMovedMsg &m) {
        FrSize screen{};
        FrGetRects(0, nullptr, &screen, nullptr, nullptr);
        FrPoint centre{};
        const FrPoint local{m.width / 2, m.height / 2};
        // The centre is mapped to screen coordinates, so the placement follows where the display
        // really is, however deeply it is nested.
        FrMapPoint(&centre, frame, &local, 0);
        const uint32_t flags = GmEffectPlacementOf(centre.x, centre.y, screen.w, screen.h, m.width, m.height);
        // Most moves change nothing here, and the icons and the layout are then left alone.
        if (flags == placement)
            return;
        placement = flags;
        for (HFrame icon = FrGetRelative(frame, kFrRelSiblingFirst, 0); icon;
             icon = FrGetRelative(frame, kFrRelSiblingNext, icon))
            if (IsIcon(icon))
                FrSendMsg(icon, kGmEffectIconPlacement, placement, nullptr);
        FrInvalidateLayout(frame);
    }

    void OnArranged(const FrArrangedMsg &a) { GmEffectArrange(a); }
    void OnMeasure(const FrMeasureRecord &m) { GmEffectMeasure(m); }

    void GmEffectArrange(const FrArrangedMsg &a) {
        CArray<HFrame> icons;
        // Sibling order is the sort order, so the n-th icon takes the n-th corner.
        Icons(&icons);
        CArray<FrPoint> corners;
        ArraySetCount(&corners, icons.count, 0);
        float edge = 1;
        const float w = a.right - a.left, h = a.top - a.bottom;
        GmEffectArrangeCorners(w, h, iconSize, placement, icons.count, corners.data, &edge);
        const FrSize size{edge, edge};
        for (uint32_t i = 0; i < icons.count; ++i) {
            const FrPoint at{a.left + corners.data[i].x, a.bottom + corners.data[i].y};
            FrSetRect(icons.data[i], &at, &size);
        }
    }

    void GmEffectMeasure(const FrMeasureRecord &m) {
        if (!m.desired)
            return;
        // With this style the display takes all the room offered; otherwise it asks for just what
        // its icons need.
        if (FrTestStyle(frame, kGmEffectFill)) {
            *m.desired = {m.width, m.height};
            return;
        }
        CArray<HFrame> icons;
        Icons(&icons);
        *m.desired = GmEffectMeasureIcons(m.width, m.height, iconSize, icons.count);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        // A display shows either the buffs its agent maintains or the effects on the agent. This
        // flag decides which messages count, as it does in GmEffectSetAgent.
        const bool upkeep = FrTestStyle(frame, kGmEffectUpkeep) != 0;
        switch (msg->id) {
        case kGmEffectAgent:
            GmEffectSetAgent(uint32_t(value));
            return true;
        case kGmEffectIconSize:
            // An equal size is ignored, which saves a new layout and a new measure.
            if (const float *s = UiArg<kGmEffectIconSize>(value); s && *s != iconSize) {
                iconSize = *s;
                FrInvalidateLayout(frame);
                FrInvalidateSize(frame);
            }
            return true;
        case UI_MSG_AGENT_VALUE:
            // The agent must not be 0, or a message naming agent 0 would match a display that has
            // none.
            if (const uint32_t *w = UiArg<UI_MSG_AGENT_VALUE>(value); w && w[0] == agent && agent && !upkeep)
                AddCounter();
            return false;
        case UI_MSG_AGENT_MORALE:
            if (const uint32_t *w = UiArg<UI_MSG_AGENT_MORALE>(value); w && w[0] == agent && agent && !upkeep)
                AddMorale();
            return false;
        case UI_MSG_BUFF_TARGET_ADDED:
            if (const ChCliBuffAddedMsg *m = UiArg<UI_MSG_BUFF_TARGET_ADDED>(value);
                m && m->entry && m->agentId == agent && agent && !upkeep)
                GmEffectAddEffect(EntryOf(*static_cast<const BuffTargetEntry *>(m->entry)));
            return false;
        case UI_MSG_BUFF_SOURCE_ADDED:
            if (const ChCliBuffAddedMsg *m = UiArg<UI_MSG_BUFF_SOURCE_ADDED>(value);
                m && m->entry && m->agentId == agent && agent && upkeep)
                AddUpkeep(*static_cast<const BuffSourceEntry *>(m->entry));
            return false;
        default:
            return false;
        }
    }

private:
    static bool IsIcon(HFrame child) {
        const int32_t id = FrGetChildId(child);
        // The sign is tested before the cast, which would turn a negative id into a large positive
        // one.
        return id > 0 && uint32_t(id) < kGmEffectChildEnd;
    }

    void Icons(CArray<HFrame> *out) const {
        for (HFrame icon = FrGetRelative(frame, kFrRelSiblingFirst, 0); icon;
             icon = FrGetRelative(frame, kFrRelSiblingNext, icon))
            if (IsIcon(icon) && !FrIsDestroying(icon))
                ArrayPush(out, icon);
    }

    void GmEffectSetAgent(uint32_t a) {
        // The same agent again is ignored, so its icons do not start afresh and replay their
        // floaters.
        if (a == agent)
            return;
        // Stored before the icons are made, since the methods that add them read it.
        agent = a;
        FrDestroyChildren(frame);
        if (!a)
            return;
        // The enumerators keep their position in this cursor; it must start at 0 and be passed
        // back unchanged.
        uint32_t cursor = 0;
        if (FrTestStyle(frame, kGmEffectUpkeep)) {
            while (const BuffSourceEntry *e = ChCliBuffEnum(a, &cursor))
                AddUpkeep(*e);
            return;
        }
        AddCounter();
        AddMorale();
        while (const BuffTargetEntry *e = ChCliEffectEnum(a, &cursor))
            GmEffectAddEffect(EntryOf(*e));
    }

    void AddCounter() {
        // An existing icon follows its value by itself, so there is nothing to do for it.
        if (ChCliAgentValueGet(agent) && !FrGetChild(frame, kGmEffectChildCounter))
            GmEffectAddIcon(kGmEffectChildCounter, GmEffectCounterIconProc, agent);
    }

    void AddMorale() {
        const uint32_t m = ChCliAgentGetMorale(agent);
        // Tests the same neutral values as the icon does, so none is made just to ask for its
        // removal.
        if (m && m != 100 && !FrGetChild(frame, kGmEffectChildMorale))
            GmEffectAddIcon(kGmEffectChildMorale, GmEffectMoraleIconProc, agent);
    }

    void GmEffectAddEffect(const EffectEntry &e) {
        // Skill ids come from the server: one that names no icon, or no
        // skill the tables know (the skill image takes none), is dropped.
        if (!e.skill || e.skill > kGmEffectMaxId || e.skill >= kConstSkillCount) {
            LogPrintf(2, "GmEffect: effect of skill %u (buff %u) not shown", e.skill, e.buff);
            return;
        }
        const SkillDef *def = Skill(e.skill);
        if (e.skill == kGmEffectMapSkill) {
            // The map icon has one fixed id and takes no entry: it reads its state from the
            // client, so a second effect of this skill adds nothing.
            if (!FrGetChild(frame, kGmEffectChildMap))
                GmEffectAddIcon(kGmEffectChildMap, GmEffectMapIconProc, agent);
        } else if (!FrGetChild(frame, int32_t(kGmEffectChildSkill + e.skill))) {
            // The local array has to last through the creation call below, in which the icon
            // copies it.
            const uint32_t param[2] = {agent, e.skill};
            if (const HFrame icon = GmEffectAddIcon(kGmEffectChildSkill + e.skill, GmEffectSkillIconProc,
                                            reinterpret_cast<uintptr_t>(param)))
                FrSendMsg(icon, kGmEffectIconEntry, UiWord<kGmEffectIconEntry>(&e), nullptr);
        }
        if (!def || def->type != kSkillTypeNoHelp)
            if (g_services && g_services->noteSkill)
                g_services->noteSkill(e.skill);
    }

    void AddUpkeep(const BuffSourceEntry &e) {
        // Buff ids are the server's: one past the icons' range is dropped,
        // and a buff reported twice keeps the icon it has.
        if (!e.buffId || e.buffId > kGmEffectMaxId || e.skillId >= kConstSkillCount) {
            LogPrintf(2, "GmEffect: upkeep of buff %u (skill %u) not shown", e.buffId, e.skillId);
            return;
        }
        // Built from the buff and not the skill, so the same skill kept on two targets gets two
        // icons.
        const uint32_t id = kGmEffectChildUpkeep + e.buffId;
        if (FrGetChild(frame, int32_t(id)))
            return;
        const CGmEffectUpkeepIcon::UpkeepParam param{agent, {e.skillId, e.value, e.buffId, e.otherAgent}};
        GmEffectAddIcon(id, GmEffectUpkeepIconProc, reinterpret_cast<uintptr_t>(&param));
    }

    // Returns the icon, or 0 when it was not made or did not last. Callers must check that the id
    // is free.
    HFrame GmEffectAddIcon(uint32_t id, FrProc proc, uintptr_t param) {
        ASSERTMSG(!FrGetChild(frame, int32_t(id)), "A child with this id must not exist");
        const uint32_t style = FrTestStyle(frame, kGmEffectSmall) ? kIconStyleSmall : kIconStyle;
        // Must be set before FrCreate, because a value icon refreshes itself, and so reports, from
        // inside that call.
        creating = id;
        dropCreated = false;
        const HFrame icon = FrCreate(frame, style, id, proc, param, nullptr);
        creating = 0;
        // The icon may have gone during its own creation, so the handle is tested before it is
        // used.
        if (!icon || !FrIsValid(icon))
            return 0;
        if (dropCreated) {
            // An icon whose value turned out neutral asked to go while it was being made; it
            // leaves before it is placed or animated.
            FrDestroy(icon);
            return 0;
        }
        FrSetOrder(icon, int32_t(orderCounter++));
        FrSendMsg(icon, kGmEffectIconPlacement, placement, nullptr);
        // Marks the icon as not yet grouped, so ActivateEffect works out its group and treats it
        // as new.
        FrSetUserData(icon, kGmEffectUnsorted);
        // Puts the icon last among its siblings as a defined start; ActivateEffect then moves it
        // up if later groups exist.
        FrSetSiblingPos(icon, 1, 0);
        ActivateEffect(icon, id);
        // The messages sent while activating may have ended the icon, so it is tested once more
        // before the handle is given out.
        return FrIsValid(icon) ? icon : 0;
    }

    // Puts the icon behind the last icon of its group and plays its floater
    // when that moved it (or it was new to the order).
    void ActivateEffect(HFrame icon, uint32_t id) {
        ASSERTMSG(id && id < kGmEffectChildEnd, "GmEffect::ActivateEffect: not an icon");
        bool changed = false;
        uint32_t g = FrGetUserData(icon);
        // The group is worked out once and kept in the frame's user data; later sorts read it from
        // there.
        if (g == kGmEffectUnsorted) {
            const bool skillIcon = id >= kGmEffectChildSkill && id < kGmEffectChildUpkeep;
            const uint32_t skill = skillIcon ? id - kGmEffectChildSkill : 0;
            const SkillDef *def = skillIcon ? Skill(skill) : nullptr;
            const uint32_t type = def ? def->type : 0;
            g = GmEffectIconGroup(id, type);
            if (g == kGmEffectUnsorted)
                LogPrintf(2,
                          "GmEffect::ActivateEffect() ERROR: Skill type %u could not be assigned to a sort group. "
                          "(Skill: %u) \n PLEASE REPORT THIS ERROR IN THE FORUMS!",
                          type, skill);
            FrSetUserData(icon, g);
            changed = true;
        }
        HFrame before = 0;
        // Finds the first icon of a later group. If there is none, before stays 0 and the icon
        // goes to the end.
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
            if (IsIcon(c) && FrGetUserData(c) > g) {
                before = c;
                break;
            }
        // With groups 1, 1, 2, re-sorting the first icon moves it behind the second and plays its
        // floater. Re-sorting the second finds it in place, and nothing happens.
        if (before != FrGetRelative(frame, kFrRelSiblingNext, icon)) {
            FrSetSiblingPos(icon, 1, before);
            FrInvalidateLayout(frame);
            changed = true;
        }
        if (!changed)
            return;
        // The floater starts after the move, and the new order then lifts the icon above its
        // neighbours while it is enlarged.
        FrSendMsg(icon, kGmEffectIconFloater, 0, nullptr);
        FrSetOrder(icon, int32_t(orderCounter++));
    }
};

// The shared icon lists of the counter and the morale icons.
HFrameImageList MakeList(std::initializer_list<uint32_t> files) {
    const HFrameImageList list = UiIconListCreate(uint32_t(files.size()), 1);
    if (!list)
        return nullptr;
    for (uint32_t file : files) {
        // Cells are taken in the order of the file ids, which is the order the icons count on when
        // they pick a cell.
        const uint32_t cell = FrImgListAlloc(list);
        UiIconSetImageFile(list, cell, FileIdName(file).name);
    }
    return list;
}

void FreeList(HFrameImageList *list) {
    ASSERTMSG(*list, "GmEffect: an icon list released twice");
    // The assert reports a second release; this test still keeps a null handle from being closed,
    // as when the list could not be made.
    if (*list)
        HandleClose(HandleOf(*list));
    *list = nullptr;
}

}  // namespace gm_effect

void GmEffectSetServices(const GmEffectServices *services) {
    // Replaces the table for every display and icon at once; null puts the helpers back on their
    // defaults.
    gm_effect::g_services = services;
}

uintptr_t GmEffectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_effect::CGmEffect>::Proc(msg, value, out);
}

uintptr_t GmEffectSkillIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_effect::CGmEffectSkillIcon>::Proc(msg, value, out);
}

uintptr_t GmEffectUpkeepIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_effect::CGmEffectUpkeepIcon>::Proc(msg, value, out);
}

uintptr_t GmEffectCounterIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_effect;
    if (msg->id == kFrMsgClassInit) {
        // Made before the message is passed on, so the list is there by the time the first icon of
        // this class sets up its picture.
        ASSERTMSG(!g_counterList, "GmEffectCounterIcon: the icon list made twice");
        g_counterList = MakeList({kCounterFile});
    } else if (msg->id == kFrMsgClassShutdown) {
        FreeList(&g_counterList);
    }
    return CtlInstance<CGmEffectCounterIcon>::Proc(msg, value, out);
}

uintptr_t GmEffectMoraleIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_effect;
    if (msg->id == kFrMsgClassInit) {
        ASSERTMSG(!g_moraleList, "GmEffectMoraleIcon: the icon list made twice");
        // Up is cell 0 and down is cell 1, as the morale icon's Refresh expects.
        g_moraleList = MakeList({kMoraleUpFile, kMoraleDownFile});
    } else if (msg->id == kFrMsgClassShutdown) {
        FreeList(&g_moraleList);
    }
    return CtlInstance<CGmEffectMoraleIcon>::Proc(msg, value, out);
}

uintptr_t GmEffectMapIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_effect;
    if (msg->id == kFrMsgClassInit) {
        ASSERTMSG(!g_mapList, "GmEffectMapIcon: the image list made twice");
        // Two cells of 56 x 56 lie side by side in the 128 x 64 image, taking 112 of its width.
        // The look's lit value picks between them.
        g_mapList = FrImgListCreateGrid(kImgFmtArgb4444, 7, 0, &kMapCell, &kMapImage, FileIdName(kMapFile).name,
                                        kMapCells);
    } else if (msg->id == kFrMsgClassShutdown) {
        // Grid creation may have failed, so an empty list is accepted here without an assert.
        if (g_mapList)
            HandleClose(HandleOf(g_mapList));
        g_mapList = nullptr;
    }
    return CtlInstance<CGmEffectMapIcon>::Proc(msg, value, out);
}
