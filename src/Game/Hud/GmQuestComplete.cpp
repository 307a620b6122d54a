// The quest completion panel. Every completion comes from the server
// through the character client, so nothing in a record may stop the game:
// a reward record that fits no rule is left out of the rewards, a banner
// that cannot be chosen (or whose model lacks the sequence asked, as a
// downloaded model may) is not shown, and the title and rewards still are.
// The banner's model loads in the background: its sequence is looked up
// and played at the first render after the model is there.
#include <algorithm>
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmQuestCompleteApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_quest {

// Turns five kinds of completion messages into a model banner, a title, a rewards text and chat
// lines. Read brings each message's record into one common form, and Handle then replaces whatever
// the panel was showing and sets the timers that end it. Choosing the banner and planning the
// reward lines are plain functions of their arguments, apart from the panel's state. Drawing
// drives the banner from loading to playing, with pendingSequence marking the time between. A
// repeating check closes the panel once model, title and rewards are all gone.
constexpr uint32_t kCodeFirst = 0x1000014F, kCodeSecond = 0x10000150, kCodeMission = 0x10000151,
                   kCodeOutcome = 0x10000152, kCodeFifth = 0x10000153;
constexpr uint32_t kSeqQuest = 0x35E6AE29, kSeqFifth = 0xD08981E2;
constexpr uint32_t kSeqA = 0xEED59343, kSeqB = 0x36375250, kSeqC = 0x3000A470, kSeqD = 0x31E4DA33, kSeqE = 0xEFFC3528,
                   kSeqF = 0xCB8A2E7F, kSeqG = 0xB23844D1;
constexpr uint32_t kBannerParty = 293044, kBannerOutcome = 9179, kBannerType2 = 175190, kBannerType45 = 229493;

}  // namespace gm_quest

// A file of 0 means no banner. Here t is the map's type and r the record's result, both used by
// the mission code; w3 and w4 are the record's two flag words, used by the outcome code.
GmQuestBanner GmQuestCompleteBanner(uint32_t code, uint32_t t, uint32_t r, uint32_t w3, uint32_t w4,
                                    uint32_t partyBit4) {
    using namespace gm_quest;
    switch (code) {
    case kCodeFirst:
        return {301094, kSeqQuest};
    case kCodeSecond:
        return {301107, kSeqQuest};
    case kCodeFifth:
        return {kBannerParty, kSeqFifth};
    case kCodeMission: {
        // The result indexes three-entry tables as r - 1, so 0 and anything above 3 must be turned
        // away first.
        if (r < 1 || r > 3)
            return {0, 0};
        if (partyBit4) {
            static constexpr uint32_t kSeq[3] = {kSeqA, kSeqB, kSeqC};
            // With the party bit set, the type decides just whether a banner shows: type 4 with
            // result 2 gives kBannerParty with kSeqB.
            return t == 2 || t == 4 || t == 5 ? GmQuestBanner{kBannerParty, kSeq[r - 1]} : GmQuestBanner{0, 0};
        }
        // Differs from the party table in its first entry alone: result 1 plays kSeqD instead of
        // kSeqA.
        static constexpr uint32_t kSeq[3] = {kSeqD, kSeqB, kSeqC};
        if (t == 2)
            return {kBannerType2, kSeq[r - 1]};
        if (t == 4 || t == 5)
            return {kBannerType45, kSeq[r - 1]};
        return {0, 0};
    }
    case kCodeOutcome: {
        if (partyBit4) {
            // The party form joins both flag words, so it does not matter which word a bit came
            // from: w3 = 1 with w4 = 2 gives 3 and plays kSeqB.
            const uint32_t x = w3 | w4;
            if (x & 1)
                return {kBannerParty, (x & 2) ? kSeqB : kSeqA};
            return (x & 2) ? GmQuestBanner{kBannerParty, kSeqE} : GmQuestBanner{0, 0};
        }
        // Without the party bit, w4 decides whether there is a banner and w3 merely varies the
        // sequence; bits in w3 alone show nothing.
        if (!(w4 & 3))
            return {0, 0};
        // Bit 0 is tested first, so w4 = 3 counts as bit 0. For example, w4 = 1 with w3 = 2 plays
        // kSeqF, and w4 = 2 with w3 = 1 plays kSeqG.
        if (w4 & 1)
            return {kBannerOutcome, (w3 & 2) ? kSeqF : kSeqA};
        return {kBannerOutcome, (w3 & 1) ? kSeqG : kSeqE};
    }
    default:
        return {0, 0};
    }
}

// Zero marks a kind that has no place in a list. That includes kind 4, which has a form of its own
// when it is the sole reward.
uint32_t GmQuestRewardKindText(uint32_t kind) {
    switch (kind) {
    case 1: return 33633;
    case 2: return 33635;
    case 3: return 33634;
    default: return 0;
    }
}

// Gives the lines in display order, either a single summary line or a heading followed by a gap
// and an entry for each reward. An empty result means that no rewards text is made.
std::vector<GmQuestRewardLine> GmQuestRewardsPlan(const GmQuestReward *rewards, uint32_t count) {
    constexpr uint32_t kSummary = 4, kListHead = 33631, kListGap = 2, kListEntry = 33630;
    std::vector<GmQuestRewardLine> out;
    if (!rewards || !count)
        return out;
    // The summary form needs kind 4 to be alone; among other rewards it is logged and left out
    // like an unknown kind.
    if (count == 1 && rewards[0].kind == kSummary) {
        const GmQuestReward &r = rewards[0];
        // The first value decides before the others: values 0, 5, 6 give text 3 without
        // parameters, while 500, 0, 20 give text 64899 with 500 and 20.
        if (!r.a)
            out.push_back({3, 0, {}, 0});
        else if (r.b && r.c)
            out.push_back({61803, 3, {r.a, r.b, r.c}, 0});
        else if (r.b)
            out.push_back({61802, 2, {r.a, r.b, 0}, 0});
        else if (r.c)
            out.push_back({64899, 2, {r.a, r.c, 0}, 0});
        else
            out.push_back({1237, 1, {r.a, 0, 0}, 0});
        return out;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const GmQuestReward &r = rewards[i];
        const uint32_t kindText = GmQuestRewardKindText(r.kind);
        if (!kindText) {
            LogPrintf(1, "GmQuestComplete: reward %u of %u has kind %u, which no list shows; left out", i, count,
                      r.kind);
            continue;
        }
        // The heading waits for the first reward that can be listed, so a record of unknown kinds
        // alone yields no lonely heading. Two valid rewards yield five lines.
        if (out.empty())
            out.push_back({kListHead, 0, {}, 0});
        out.push_back({kListGap, 0, {}, 0});
        out.push_back({kListEntry, 3, {r.a, r.b, r.c}, kindText});
    }
    return out;
}

namespace gm_quest {

constexpr uint32_t kTitleStyle = 0x80100, kRewardsStyle = 256, kPanelStyleBit = 0x40;
constexpr uint32_t kModelFlags = 18, kSequenceFlags = 4, kChatChannel = 10;
constexpr uint32_t kTimerBanner = 0, kTimerTitle = 1, kTimerRewards = 2, kTimerCheck = 3;
constexpr float kFadeSeconds = 1, kShowSeconds = 7, kCheckSeconds = 1;
// A banner whose model has not loaded after this many checks is given up.
constexpr uint32_t kLoadChecks = 10;
constexpr uint32_t kTextOutcomeA = 1235, kTextOutcomeB = 1236, kTextChatReward = 33632;
constexpr float kTitleGap = 70, kRewardsGap = 60;
constexpr float kFov = 1.3089969f, kFar = 1000;
constexpr uint32_t kClearDepth = 2, kBlack = 0xFF000000u;
// Up is negative z, so the eye stands 35 above the origin it looks at and 250 away along y.
constexpr Vec3 kEye{0, 250, -35}, kUp{0, 0, -1}, kLightDir{1, -1, 1};

// One completion as every kind's record gives it.
struct Completion {
    // The title is borrowed from the message's record and may be used just while that message is
    // handled; the rewards are copied.
    const char16_t *title = nullptr;
    std::vector<GmQuestReward> rewards;
    // A record that lacks these leaves them 0, which selects neither a mission result nor an
    // outcome.
    uint32_t result = 0, w3 = 0, w4 = 0;
};

template <class Entry>
void TakeRewards(Completion *c, const Entry *entries, uint32_t count) {
    // A null list counts as no rewards whatever its count says, and the completion itself still
    // goes on.
    if (!entries)
        return;
    for (uint32_t i = 0; i < count; ++i)
        c->rewards.push_back({entries[i].kind, entries[i].values[0], entries[i].values[1], entries[i].values[2]});
}

// The record of each code read into one completion; false for a code that
// is none of the five or carries no record.
bool Read(uint32_t id, uintptr_t value, Completion *c) {
    switch (id) {
    case UI_MSG_QUEST_VALUES:
        if (const ChCliEntryList *l = UiArg<UI_MSG_QUEST_VALUES>(value)) {
            for (uint32_t i = 0; l->entries && i < l->count; ++i)
                c->rewards.push_back({l->entries[i].kind, l->entries[i].value1, l->entries[i].value2,
                                      l->entries[i].value3});
            // An empty list is still a completion: true lets Handle show the banner without a
            // rewards text.
            return true;
        }
        return false;
    case UI_MSG_GAIN_VALUES:
        if (const ChCliPointsEntryList *l = UiArg<UI_MSG_GAIN_VALUES>(value)) {
            TakeRewards(c, l->entries, l->count);
            return true;
        }
        return false;
    case UI_MSG_SERVER_BIT_SET:
        if (const ChCliPointsEntryList *l = UiArg<UI_MSG_SERVER_BIT_SET>(value)) {
            TakeRewards(c, l->entries, l->count);
            return true;
        }
        return false;
    case UI_MSG_LOCATION_LIST:
        if (const ChCliLocationList *l = UiArg<UI_MSG_LOCATION_LIST>(value)) {
            // The collected entries are eight words each, the reward's four
            // first.
            constexpr uint32_t kEntryWords = 8;
            const auto *words = reinterpret_cast<const uint32_t *>(l->entries);
            for (uint32_t i = 0; words && i < l->count; ++i) {
                // Entry 2, for instance, starts at word 16. The index is widened before the
                // multiplication so that a large count cannot wrap it in 32 bits.
                const uint32_t *w = words + size_t(i) * kEntryWords;
                c->rewards.push_back({w[0], w[1], w[2], w[3]});
            }
            c->title = l->title;
            c->result = l->byteValue;
            return true;
        }
        return false;
    case UI_MSG_LOCATION_VALUES:
        if (const ChCliLocationValues *l = UiArg<UI_MSG_LOCATION_VALUES>(value)) {
            TakeRewards(c, l->entries, l->count);
            // The two words cross over: flags2 becomes w3 and flags1 becomes w4. The banner choice
            // and the outcome chat lines rely on this order.
            c->w3 = l->flags2;
            c->w4 = l->flags1;
            return true;
        }
        return false;
    default:
        return false;
    }
}

const MissionDef *CurrentMission() {
    const uint32_t map = MsCliGetMapId();
    // The id is checked against the table's size before the lookup. Without a mission the map type
    // is taken as 0, which has no mission banner.
    return map < kMsnMapCount ? ConstGetMission(map) : nullptr;
}

TextString Encode(const GmQuestRewardLine &l, uint32_t mapName) {
    // The parameter list has a fixed length of five, so slots that do not apply are filled with id
    // 0. Ids 1 to 3 carry the values, 10 the kind's name and 11 the map's name.
    const TextParam none{0, 0u};
    const TextParam params[5] = {l.paramCount > 0 ? TextParam{1, l.values[0]} : none,
                                 l.paramCount > 1 ? TextParam{2, l.values[1]} : none,
                                 l.paramCount > 2 ? TextParam{3, l.values[2]} : none,
                                 l.kindText ? TextParam{10, TextEncodeId(l.kindText)} : none,
                                 mapName ? TextParam{11, TextEncodeId(mapName)} : none};
    return TextEncodeIdParams(l.text, {params[0], params[1], params[2], params[3], params[4]});
}

// Owns at most one banner, one title and one rewards text at a time; a new completion replaces all
// three, even when it brings none of its own.
class CGmQuestComplete : public CCtl {
public:
    static constexpr const char *kProcName = "GmQuestComplete";

    // The panel draws its banner itself (message 49).
    static void OnQueryBase(FrProcQuery &query) {
        // The bit is added to the style already there, so the creator's other bits survive.
        if (query.style)
            *query.style |= kPanelStyleBit;
    }

    // The panel owns both handles, and ReleaseBanner is the one place that closes them.
    HModel model = nullptr;
    HGrLight light = nullptr;
    uint32_t pendingSequence = 0;  // the sequence to play once the model has loaded
    // Counts the checks made while the current banner waits, and starts again at 0 with each
    // banner.
    uint32_t loadChecks = 0;
    // Scratch space for one draw: emptied before the model update and again afterwards, so no
    // entry outlives the banner it came from.
    CArray<HGrModel> drawList{16};

    ~CGmQuestComplete() {
        ReleaseBanner();
        ArrayDestroy(&drawList);
    }

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        for (uint32_t id : {UI_MSG_QUEST_VALUES, UI_MSG_GAIN_VALUES, UI_MSG_LOCATION_LIST, UI_MSG_LOCATION_VALUES,
                            UI_MSG_SERVER_BIT_SET})
            FrRegisterMsg(frame, id);
        // The first check comes a second after creation, so a panel that has received no
        // completion by then closes itself.
        FrSetTimer(frame, kTimerCheck, kCheckSeconds);
    }

    void OnTimer(const FrTimerMsg &t) {
        switch (t.id) {
        case kTimerBanner:
            StopBanner();
            break;
        case kTimerTitle:
            FadeOut(kGmQuestTitle);
            break;
        case kTimerRewards:
            FadeOut(kGmQuestRewards);
            break;
        case kTimerCheck:
            // The count rises only while a model waits for its sequence, so a playing banner is
            // not given up here. A banner that cannot draw for want of a light also ends this way,
            // because its sequence is resolved nowhere but in the draw.
            if (model && pendingSequence && ++loadChecks >= kLoadChecks) {
                LogPrintf(1, "GmQuestComplete: the banner's model did not load; no banner");
                StopBanner();
            }
            // Tested after the banner may have been stopped above, so an otherwise empty panel can
            // close on the same check.
            if (model || Child(kGmQuestTitle) || Child(kGmQuestRewards))
                FrSetTimer(frame, kTimerCheck, kCheckSeconds);
            else
                FrDestroy(frame);
            break;
        default:
            break;
        }
    }

    void OnCachedDraw(const FrCachedDrawMsg &m) {
        if (!model || !light)
            return;
        // Both matrices are pushed here and popped at the end; there must be no return between, or
        // the stacks would stay out of balance.
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        FrSetProjection(frame, 0, kFov, kFar);
        GrTransLookAt(GR_TRANS_VIEW, kEye, Vec3{0, 0, 0}, kUp);
        // The update also moves the model's loading on; nothing is drawn
        // until its sequence plays.
        ArrayTruncate(&drawList, 0);
        ModelViewPush();
        const Vec3 origin = GrTransMapPoint(0, 0.0f, 0.0f), dir = GrTransScreenDirection(0.0f, 0.0f);
        ModelViewChanged(origin.x, origin.y, origin.z, dir.x, dir.y, dir.z);
        ModelUpdate(model, &drawList, m.fraction, 0);
        ModelViewPop();
        // Once the sequence plays, pendingSequence is 0 and Resolve is not called again. When
        // Resolve stops the banner it returns false, which keeps the released model and light from
        // being used below.
        if (!pendingSequence || Resolve()) {
            GrDeviceClear(nullptr, kClearDepth, &kBlack);
            GrLightEnable(light);
            if (drawList.count)
                GrModelGroup(drawList.count, drawList.data);
            // The pushed state lets the banner be drawn with its own fog and haze settings, and
            // the pop ends them for what is drawn next.
            GrDeviceFogPush(nullptr);
            const uint32_t black = 0;
            GrDeviceSetFog(nullptr, &black, 0.0f, 0.0f);
            GrDeviceSetHaze(nullptr, 0.0f, 0.0f);
            if (drawList.count)
                GrDeviceRenderModels(nullptr, drawList.count, drawList.data, 0);
            GrDeviceFogPop(nullptr);
            if (light)
                GrLightDisable(light);
        }
        // The list may still name a model that Resolve has just released, so it is emptied on this
        // path too.
        ArrayTruncate(&drawList, 0);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.clientWidth, h = a.clientHeight;
        const FrRectF bars = GmCinematicBarHeights(w, h);
        if (const HFrame title = Child(kGmQuestTitle)) {
            FrSize s{};
            FrMeasureUnbounded(&s, title);
            // Centred below the upper bar, measured from the bottom: in a 1000 x 600 panel with a
            // bar of 50, a 200 x 40 title goes to x = 400, y = 600 - 50 - 70 - 40 = 440.
            const FrPoint at{w / 2 - s.w / 2, h - bars.top - kTitleGap - s.h};
            FrSetRect(title, &at, &s);
        }
        if (const HFrame rewards = Child(kGmQuestRewards)) {
            FrSize s{};
            FrMeasureUnbounded(&s, rewards);
            // The rewards stand on the lower bar and grow upwards: with a bar of 50 their lower
            // edge is at 110.
            const FrPoint at{w / 2 - s.w / 2, bars.bottom + kRewardsGap};
            FrSetRect(rewards, &at, &s);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        Completion c;
        // False leaves the message unhandled, both for other messages and for one of the five that
        // comes without a record.
        if (!Read(msg->id, value, &c))
            return false;
        Handle(msg->id, c);
        return true;
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    void StopBanner() {
        // The timer goes with its banner; left running, it would cut the next banner short.
        FrKillTimer(frame, kTimerBanner);
        ReleaseBanner();
    }
    void ReleaseBanner() {
        if (model)
            HandleClose(HandleOf(model));
        if (light)
            HandleClose(HandleOf(light));
        // Clearing the handles makes a repeated release harmless, as when the destructor runs
        // after the banner has already stopped.
        model = nullptr;
        light = nullptr;
        pendingSequence = 0;
        loadChecks = 0;
    }

    void StartBanner(const GmQuestBanner &b) {
        // Stops the old banner before looking at the new one, so a completion without a banner
        // still removes what was playing.
        StopBanner();
        if (!b.file)
            return;
        // The model may not be loaded yet, so no sequence is looked up here; it is merely noted in
        // pendingSequence.
        model = ModelCreate(FileIdName(b.file).name, Vec3{0, 0, 0}, kModelFlags, nullptr);
        static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
        light = GrLightCreate(0, kWhite, 1.0f);
        if (light) {
            GrLightSetDirection(light, &kLightDir, 0);
            GrLightSetSecondaryColor(light, kWhite, 0.5f);
            // The light stays off except around the banner's own drawing, so that it does not
            // light other models.
            GrLightDisable(light);
        }
        // Set last, because StopBanner above clears it.
        pendingSequence = b.sequence;
    }

    // The loaded model's sequence played and its length timed; false (the
    // banner stopped, or still loading) when there is nothing to draw.
    bool Resolve() {
        // The sequence stays pending, so the next draw tries again until the check timer gives up.
        if (!ModelIsLoaded(model))
            return false;
        const uint32_t sequence = pendingSequence;
        // Cleared before the lookup, so that each banner is resolved once, whether or not the
        // sequence is found.
        pendingSequence = 0;
        uint32_t count = 0, first = 0;
        ModelFindSequences(model, sequence, &count, &first);
        if (!count) {
            LogPrintf(1, "GmQuestComplete: the banner's model has no sequence 0x%08x; no banner", sequence);
            StopBanner();
            return false;
        }
        ModelPlaySequenceById(model, sequence, kSequenceFlags);
        ModelSequenceInfo info{};
        ModelGetSequenceInfo(model, first, &info);
        // The duration comes from a model file, so one that is infinite, not a number or not
        // positive becomes 0 before it reaches the timer.
        FrSetTimer(frame, kTimerBanner, std::isfinite(info.duration) && info.duration > 0 ? info.duration : 0.0f);
        return true;
    }

    // Returns 0 when the child cannot be made, so callers set the timer that ends a text only when
    // there is one. The text fades in over a second.
    HFrame MakeText(uint32_t id, uint32_t style, const char16_t *text) {
        const HFrame t = FrCreate(frame, style, int32_t(id), CtlTextMlProc, 0, nullptr);
        if (!t)
            return 0;
        FrSetMouseFlags(t, 0, ~0u);
        FrPushProc(t, UiCtlTipProc, 0);
        CtlTextMlSetText(t, text);
        FrFadeAlpha(t, 4, 0, 1, kFadeSeconds);
        return t;
    }

    void FadeOut(uint32_t id) {
        // The text may already be gone when its timer fires.
        if (const HFrame t = Child(id))
            FrFadeAlpha(t, 1, 1, 0, kFadeSeconds);
    }

    // The old title and rewards are taken down even when the new completion has none, so the panel
    // does not mix two completions.
    void Handle(uint32_t code, const Completion &c) {
        const MissionDef *mission = CurrentMission();
        const uint32_t mapType = mission ? mission->type : 0;
        const GmQuestBanner banner = GmQuestCompleteBanner(code, mapType, c.result, c.w3, c.w4, PyCliGetStateBit4());
        if (!banner.file)
            LogPrintf(1, "GmQuestComplete: no banner for code 0x%08x, map type %u, result %u, outcome %u/%u", code,
                      mapType, c.result, c.w3, c.w4);
        StartBanner(banner);

        // Without this, the timer of the replaced title would fade the new one too early.
        FrKillTimer(frame, kTimerTitle);
        if (const HFrame old = Child(kGmQuestTitle))
            FrDestroy(old);
        if (c.title && c.title[0]) {
            // The title comes from the server, so it is tested before a control or the chat gets
            // it. A refused title leaves the banner and the rewards unaffected.
            if (!TextIsEncoded(c.title)) {
                LogPrintf(1, "GmQuestComplete: a title that is no text; none shown");
            } else if (MakeText(kGmQuestTitle, kTitleStyle, c.title)) {
                FrSetTimer(frame, kTimerTitle, kShowSeconds);
                CommCliPostText(kChatChannel, c.title);
            }
        }
        if (code == kCodeOutcome) {
            // The bits are independent: w4 = 3 posts both lines.
            if (c.w4 & 1)
                CommCliPostText(kChatChannel, TextEncodeId(kTextOutcomeA));
            if (c.w4 & 2)
                CommCliPostText(kChatChannel, TextEncodeId(kTextOutcomeB));
        }

        FrKillTimer(frame, kTimerRewards);
        if (const HFrame old = Child(kGmQuestRewards))
            FrDestroy(old);
        const std::vector<GmQuestRewardLine> plan =
            GmQuestRewardsPlan(c.rewards.data(), uint32_t(c.rewards.size()));
        if (!plan.empty()) {
            TextWords text{128};
            for (const GmQuestRewardLine &l : plan)
                TextArrayConcat(&text, Encode(l, 0));
            if (MakeText(kGmQuestRewards, kRewardsStyle, text.data))
                FrSetTimer(frame, kTimerRewards, kShowSeconds);
            // The first code's rewards appear on the panel but are not repeated in chat.
            if (code != kCodeFirst) {
                // A plan of one line can only be the summary, since a list has at least a heading,
                // a gap and an entry. The summary goes to chat as it stands.
                if (plan.size() == 1) {
                    CommCliPostText(kChatChannel, text.data);
                } else {
                    const uint32_t mapName = mission ? mission->nameId : 0;
                    for (const GmQuestRewardLine &l : plan)
                        if (l.kindText)
                            CommCliPostText(kChatChannel, Encode({kTextChatReward, 3,
                                                                  {l.values[0], l.values[1], l.values[2]},
                                                                  l.kindText},
                                                                 mapName));
                }
            }
            ArrayDestroy(&text);
        }
        // The new texts have no position until OnArranged runs, so a layout is asked for after
        // both are made.
        FrInvalidateLayout(frame);
    }
};

}  // namespace gm_quest

// Returns 0 for no panel or no banner, 1 while the sequence still waits for the model, and 2 once
// it has been resolved.
uint32_t GmQuestCompleteBannerState(HFrame panel) {
    const gm_quest::CGmQuestComplete *p = CtlInstanceOf<gm_quest::CGmQuestComplete>(panel);
    return !p || !p->model ? 0 : p->pendingSequence ? 1 : 2;
}

uintptr_t GmQuestCompleteProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_quest::CGmQuestComplete>::Proc(msg, value, out);
}
