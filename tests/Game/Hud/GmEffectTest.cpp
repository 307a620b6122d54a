// The effect display over the real character client, headless: the sort
// groups over random arrival orders and the move behind a group on a
// re-sort, the grid from each corner and the measure, the blink schedule on
// injected time, the morale and counter icons, the levels, stale entries,
// a rebuild, the tips' preference, the clicks, and the server ids that name
// no icon.
#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Game/Hud/GmEffectApi.h"
#include "Game/Hud/GmEffectFloaterApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Ui/Controls/UiIconApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_effect_test {

constexpr uint32_t kAgent = 50, kCaster = 60, kOther = 61;
// Skills 1..13 with these types (0 and 30 have no group).
constexpr uint32_t kTypes[] = {8, 4, 22, 5, 10, 3, 19, 12, 6, 1, 29, 0, 30};
// Skill s has the type kTypes[s - 1]. The count follows the table, so a type added there is also
// supplied and shuffled by the tests.
constexpr uint32_t kSkillCount = uint32_t(std::size(kTypes));
constexpr uint32_t kAnnounceSkill = 2854;

// The clock is in milliseconds and moves only when a test sets it. It is a global because the
// lambdas that stand in for the clock become plain function pointers and cannot capture anything.
uint32_t g_now = 0;
std::vector<uint32_t> g_noted, g_targets;
std::vector<std::vector<uint32_t>> g_sent;
uint32_t g_announce = 0;

std::vector<std::vector<uint32_t>> g_selects;
// Notes the two words of each agent selection, then passes every message on to the default
// handling, so the frame still behaves like any other.
uintptr_t HeardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_AGENT_SELECT) {
        const uint32_t *w = UiArg<UI_MSG_AGENT_SELECT>(value);
        g_selects.push_back({w[0], w[1]});
    }
    return FrDefProc(msg, value, out);
}

// Only the clock is supplied; the other entries stay null, so a test that reaches one of them
// needs to fill it in first.
constexpr ChCliSkillWorld kSkillWorld = {
    .now = [] { return g_now; },
    .instanceType = nullptr,
    .chargeCapacity = nullptr,
    .preloadEffects = nullptr,
    .queueCallback = nullptr,
    .send = nullptr,
    .mapId = nullptr,
    .skill = nullptr,
};

// The group the display must give a skill icon of a type.
uint32_t ExpectedGroup(uint32_t type) {
    static const std::map<uint32_t, uint32_t> kGroups = {{8, 4},  {4, 5},  {22, 6}, {5, 7}, {10, 8},
                                                         {3, 9},  {19, 10}, {12, 11}, {6, 12}};
    if (auto it = kGroups.find(type); it != kGroups.end())
        return it->second;
    // Types outside the table fall into two groups: 1 to 29 share 13, and the rest share 14. Types
    // 1 and 29 thus stand together, as do 0 and 30, and these pairs are what tests the arrival
    // order within a group.
    return type >= 1 && type <= 29 ? 13 : 14;
}

// The timed effect calls take their duration as the bit pattern of a float in a 32-bit word, so 20
// seconds goes in as 0x41A00000 and not as 20.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

class GmEffect : public UiSkinFixture {
protected:
    void SetUp() override {
        ChCliModuleRegister();
        MsCliModuleRegister();  // the map icon reads the current map
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        UiIconStartup();  // the game view's, for the icon lists
        g_chFake = &chFake;
        // The fake table is copied into the fixture so that one entry can be replaced. postUi now
        // sends the client's news on as frame messages, which is how an effect added through the
        // client reaches the display.
        chWorld = ChFakeTable();
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        ChCliGetContext()->skillWorld = &kSkillWorld;
        // The skills need their records before an icon asks for them: the type decides the group,
        // and the display drops ids that the tables do not know.
        for (uint32_t s = 1; s <= kSkillCount; ++s)
            Supply(s, kTypes[s - 1]);
        Supply(kAnnounceSkill, 1);
        Supply(kGmEffectMapSkill, 4);
        g_now = 100000;
        g_noted.clear();
        g_targets.clear();
        g_sent.clear();
        g_announce = 0;
        // The table is static because the display code keeps using it after this function returns.
        // Agents 60 and 61 count as valid, and a caster such as 99 does not, which the click test
        // relies on.
        static constexpr GmEffectServices kServices = {
            .agentValid = [](uint32_t a) { return uint32_t(a == kCaster || a == kOther); },
            .isCharacter = [](uint32_t) { return 0u; },
            .setTarget = [](uint32_t a) { g_targets.push_back(a); },
            .announceKeyHeld = [] { return g_announce; },
            .noteSkill = [](uint32_t s) { g_noted.push_back(s); },
            .nowMs = [] { return g_now; },
        };
        GmEffectSetServices(&kServices);
        // Copies each outgoing message into whole 32-bit words while the record is at hand, so the
        // tests can compare it later. The first word is the message number.
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        parent = MakeParent();
    }
    void TearDown() override {
        // The frames go first and one more frame runs while the icon lists, the services and the
        // skill rows are still in place, because the icons use them.
        if (parent)
            FrDestroy(parent);
        Frame();
        UiIconShutdown();
        CharMsgSetSendProbeForTest(nullptr);
        GmEffectSetServices(nullptr);
        ConstClearTestRowsForTest();
        g_chFake = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    static void Supply(uint32_t skill, uint32_t type) {
        SkillDef d{};
        d.id = skill;
        d.type = type;
        d.nameId = 100 + skill;
        d.icon = 134712;  // a fixture texture
        ConstSupplySkillForTest(skill, d);
    }
    // A display at the top-left of the screen (y grows upward).
    HFrame Display(uint32_t style = 0, FrSize size = {400, 52}, FrPoint at = {0, 600}, uint32_t agent = kAgent) {
        // Replaces the display that the other helpers look at, so a test destroys the old one
        // before it calls this again. Sending the agent makes the display build icons for the
        // effects that agent already has.
        display = FrCreate(parent, style, 75, GmEffectProc, 0, nullptr);
        Place(display, at, size);
        FrSendMsg(display, kGmEffectAgent, agent, nullptr);
        Frame();
        return display;
    }
    // Lists the children in sibling order, which is the order the icons stand in. Icons that are
    // being destroyed are still in the tree for a while and are passed over.
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (HFrame c = FrGetRelative(display, kFrRelSiblingFirst, 0); c;
             c = FrGetRelative(display, kFrRelSiblingNext, c))
            if (!FrIsDestroying(c))
                ids.push_back(uint32_t(FrGetChildId(c)));
        return ids;
    }
    HFrame Icon(uint32_t id) const { return FrGetChild(display, int32_t(id)); }
    HFrame SkillIcon(uint32_t skill) const { return Icon(kGmEffectChildSkill + skill); }
    static void Tick(float dt) {
        const FrTickMsg t{dt, dt};
        FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&t), nullptr);
    }
    // Lets every floater end.
    static void Settle() {
        // Three ticks of 0.3 s make 0.9 s, well past the 0.5 s that a floater runs.
        for (int i = 0; i < 3; ++i)
            Tick(0.3f);
    }
    // The floater's number depends on the icon: it is child 1 in a skill icon and child 0 in the
    // map icon.
    static bool Floating(HFrame icon, uint32_t floaterId) {
        return GmEffectFloaterOf(FrGetChild(icon, int32_t(floaterId))) != nullptr;
    }
    static const FrTipRecord *Tip(HFrame frame) {
        return static_cast<const FrTipRecord *>(FrLookup(frame)->toolTip);
    }
    static bool HasTip(HFrame frame) {
        const FrTipRecord *t = Tip(frame);
        return t && t->proc;
    }
    // Gives -1 when the icon has no tip or one of another kind, so a missing tip cannot be
    // mistaken for a level.
    static int32_t TipLevel(HFrame icon) {
        const FrTipRecord *t = Tip(icon);
        if (!t || t->proc != GmTipSkillProc)
            return -1;
        return static_cast<const SkillTipRecord *>(t->data)->level;
    }
    static std::u16string PlainText(HFrame text) {
        CArray<char16_t> raw;
        CtlTextGetRawText(text, &raw);
        // The raw text may or may not count its final zero. One such zero is cut off, so "+10%"
        // held as five units compares equal to its four characters.
        return std::u16string(raw.data, raw.count && !raw.data[raw.count - 1] ? raw.count - 1 : raw.count);
    }
    static float PictureAlpha(HFrame icon) { return FrGetAlpha(FrGetChild(icon, 0)); }
    // A left click on the icon's centre through the window.
    void Click(HFrame icon) {
        Frame();  // laid out
        FrSize size{};
        // Only the size is needed: the centre is worked out in the icon's own coordinates and then
        // mapped to the window, where the mouse moves, presses and releases.
        FrGetRects(icon, nullptr, &size, nullptr, nullptr);
        const FrPoint centre{size.w / 2, size.h / 2};
        FrPoint at{};
        FrMapPoint(&at, icon, &centre, 0);
        MoveTo(at.x, at.y);
        Press(at.x, at.y);
        Release(at.x, at.y);
    }
    // Sends the news of an effect straight to the frames, past the client's own list. This is how
    // a test can hand the display ids that the client might never store.
    static void PostEffect(uint32_t agent, const BuffTargetEntry &e) {
        const ChCliBuffAddedMsg m{agent, &e};
        FrSendUiMsg(UI_MSG_BUFF_TARGET_ADDED, reinterpret_cast<uintptr_t>(&m), nullptr);
    }
    static void PostUpkeep(uint32_t agent, const BuffSourceEntry &e) {
        const ChCliBuffAddedMsg m{agent, &e};
        FrSendUiMsg(UI_MSG_BUFF_SOURCE_ADDED, reinterpret_cast<uintptr_t>(&m), nullptr);
    }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame parent = 0, display = 0;
};

TEST_F(GmEffect, IconsStandInTheirGroupsInArrivalOrderWhateverOrderTheyArriveIn) {
    // The seed is fixed, so the twelve orders are the same on each run and a failing round can be
    // repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 12; ++round) {
        Display();
        std::vector<uint32_t> skills;
        for (uint32_t s = 1; s <= kSkillCount; ++s)
            skills.push_back(s);
        std::shuffle(skills.begin(), skills.end(), rng);
        const uint32_t moraleAt = rng() % kSkillCount;
        // The model: a stable sort of the arrivals by group.
        std::vector<std::pair<uint32_t, uint32_t>> arrivals;  // {group, child id}
        // Each round starts its buff ids a hundred higher (1, 101, 201 and so on). With 13 skills
        // to a round, no id comes up twice.
        uint32_t buff = 1 + uint32_t(round) * 100;
        for (uint32_t i = 0; i < skills.size(); ++i) {
            // The morale icon arrives just before a randomly chosen skill and belongs to group 1,
            // so it must stand first however late it comes.
            if (i == moraleAt) {
                ChCliMoraleSet(kAgent, 90);
                arrivals.push_back({1, kGmEffectChildMorale});
            }
            BuffTargetAdd(kAgent, kCaster, skills[i], 1, buff++);
            arrivals.push_back({ExpectedGroup(kTypes[skills[i] - 1]), kGmEffectChildSkill + skills[i]});
        }
        // The sort has to be stable: skills of one group keep the order they arrived in, and that
        // is the rule the display is tested for.
        std::stable_sort(arrivals.begin(), arrivals.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<uint32_t> want;
        for (const auto &a : arrivals)
            want.push_back(a.second);
        EXPECT_EQ(Ids(), want) << "round " << round;
        FrDestroy(display);
        // The effects and the morale belong to the agent and outlive the display; left in place,
        // they would appear in the next round as soon as its display is built.
        ChCliBuffRemoveAgent(kAgent);
        ChCliMoraleSet(kAgent, 100);
        Frame();
    }
}

TEST_F(GmEffect, ARenewedIconMovesBehindItsGroupWithItsFloaterOnlyWhenItMoved) {
    Display();
    // Skills 10 and 11 (types 1 and 29) share group 13; skill 1 stands first.
    BuffTargetAddTimed(kAgent, 10, 1, 1, Bits(20));
    BuffTargetAddTimed(kAgent, 11, 1, 2, Bits(20));
    BuffTargetAdd(kAgent, kCaster, 1, 1, 3);
    // The child number is the skill plus 4, so this reads skills 1, 10, 11. Skill 1 came last but
    // its group 4 stands before group 13.
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{5, 14, 15}));
    EXPECT_TRUE(Floating(SkillIcon(10), 1)) << "a new icon springs up";
    Settle();
    ASSERT_FALSE(Floating(SkillIcon(10), 1)) << "the floater goes at its end";
    EXPECT_TRUE(FrIsVisible(FrGetChild(SkillIcon(10), 0))) << "and the picture is back";

    // The third argument is the buff id, and 1 is skill 10's effect. Its renewal moves it behind
    // skill 11, the other member of group 13.
    BuffTargetExtendTimed(kAgent, 2, 1, Bits(30));
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{5, 15, 14})) << "behind the other of its group";
    EXPECT_TRUE(Floating(SkillIcon(10), 1));
    EXPECT_FALSE(FrIsVisible(FrGetChild(SkillIcon(10), 0))) << "the picture hides while the floater plays";
    Settle();
    // The same effect is renewed once more, but it already stands last in its group. A floater for
    // each renewal would make an often renewed icon jump again and again.
    BuffTargetExtendTimed(kAgent, 2, 1, Bits(40));
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{5, 15, 14}));
    EXPECT_FALSE(Floating(SkillIcon(10), 1)) << "already last of its group: nothing moves, no floater";
}

TEST_F(GmEffect, TheSmallVariantSpringsUpLess) {
    for (const bool small : {false, true}) {
        Display(small ? uint32_t(kGmEffectSmall) : 0u);
        BuffTargetAdd(kAgent, kCaster, 1, 1, 1);
        const HFrame icon = SkillIcon(1);
        ASSERT_TRUE(icon);
        EXPECT_EQ(FrTestStyle(icon, kGmEffectIconSmall) != 0, small);
        const GmEffectFloater *f = GmEffectFloaterOf(FrGetChild(icon, 1));
        ASSERT_NE(f, nullptr);
        // The count is checked before the middle key is read. That key is the peak of the spring,
        // 4 times the size for a normal icon and 1.6 for a small one, while both run for the same
        // half second.
        ASSERT_EQ(f->scaleTrack.count, 3u);
        EXPECT_FLOAT_EQ(f->scaleTrack.data[1].value, small ? 1.6f : 4.0f);
        EXPECT_FLOAT_EQ(f->duration, 0.5f);
        FrDestroy(display);
        ChCliBuffRemoveAgent(kAgent);
        Frame();
    }
}

TEST_F(GmEffect, TheGridFillsFromTheCornerNearestToTheDisplay) {
    struct Case {
        uint32_t placement;
        std::vector<FrPoint> corners;
    };
    // Five icons of 52 in 156 x 104 (three columns of two rows).
    const Case cases[] = {
        {0, {{0, 52}, {52, 52}, {104, 52}, {0, 0}, {52, 0}}},                          // top-left
        {kGmEffectRightHalf, {{104, 52}, {52, 52}, {0, 52}, {104, 0}, {52, 0}}},        // top-right
        {kGmEffectLowerHalf, {{0, 0}, {52, 0}, {104, 0}, {0, 52}, {52, 52}}},           // bottom-left
        {kGmEffectRightHalf | kGmEffectLowerHalf, {{104, 0}, {52, 0}, {0, 0}, {104, 52}, {52, 52}}},
    };
    // The width of 156 holds three icons of 52, so the fourth starts a second row. Since y grows
    // upward, the upper row has y 52 and the lower one 0.
    for (const Case &c : cases) {
        FrPoint got[5];
        float edge = 0;
        GmEffectArrangeCorners(156, 104, 52, c.placement, 5, got, &edge);
        EXPECT_FLOAT_EQ(edge, 52);
        for (uint32_t i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(got[i].x, c.corners[i].x) << c.placement << " icon " << i;
            EXPECT_FLOAT_EQ(got[i].y, c.corners[i].y) << c.placement << " icon " << i;
        }
    }
    // A column (taller than wide) wraps to the next column, here from the
    // top-left downward, then rightward.
    FrPoint column[3];
    float edge = 0;
    // A height of 100 holds one icon of 52 and a width of 60 holds one column. The first icon
    // stands at 100 - 52 = 48 and the next at 48 - 52 = -4, below the area, and not in a second
    // column.
    GmEffectArrangeCorners(60, 100, 52, kGmEffectTall, 3, column, &edge);
    EXPECT_FLOAT_EQ(column[0].y, 48);
    EXPECT_FLOAT_EQ(column[1].y, -4) << "one column only: icons continue past the edge";
    EXPECT_FLOAT_EQ(column[2].x, 0);

    struct Measure {
        float w, h;
        uint32_t n;
        FrSize want;
    };
    // The result covers the icons and not the offer: 200 is room for three columns, so five icons
    // take two rows and 156 x 104. An offer of 400 x 30 shrinks the edge to 30, and two icons take
    // 60 x 30.
    const Measure measures[] = {
        {200, 104, 5, {156, 104}},
        {400, 52, 3, {156, 52}},
        {52, 400, 3, {52, 156}},  // a column
        {400, 30, 2, {60, 30}},   // a low offer shrinks the icons
        {0.5f, 52, 4, {0, 0}},    // below one unit: nothing
        {400, 52, 0, {0, 0}},
    };
    for (const Measure &m : measures) {
        const FrSize got = GmEffectMeasureIcons(m.w, m.h, 52, m.n);
        EXPECT_FLOAT_EQ(got.w, m.want.w) << m.w << " x " << m.h << " n " << m.n;
        EXPECT_FLOAT_EQ(got.h, m.want.h) << m.w << " x " << m.h << " n " << m.n;
    }
}

TEST_F(GmEffect, TheDisplayPlacesItsIconsFromItsScreenCornerAndMeasuresByItsStyle) {
    // At the bottom-right of the screen: right to left, bottom to top.
    Display(0, {156, 104}, {800, 50});
    // Skills 1 to 5 fall into groups 4 to 8 in that order, so their positions follow their
    // numbers. Skill 1 takes the bottom right corner at x 104, and skill 4 starts the next row
    // above it.
    for (uint32_t s = 1; s <= 5; ++s)
        BuffTargetAdd(kAgent, kCaster, s, 1, s);
    Frame();
    Frame();
    FrPoint pos{};
    FrSize size{};
    FrGetRects(SkillIcon(1), &pos, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(pos.x, 104);
    EXPECT_FLOAT_EQ(pos.y, 0);
    EXPECT_FLOAT_EQ(size.w, 52);
    FrGetRects(SkillIcon(4), &pos, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(pos.x, 104);
    EXPECT_FLOAT_EQ(pos.y, 52);
    const uint32_t anchor = Tip(SkillIcon(1))->anchor, alignment = Tip(SkillIcon(1))->alignment;
    EXPECT_EQ(anchor, 2u | 8u) << "the tip stands left of the icon, above it";
    EXPECT_EQ(alignment, 2u | 1u);

    FrSize want{};
    const FrSize offer{200, 104};
    FrMeasure(&want, display, &offer);
    EXPECT_FLOAT_EQ(want.w, 156);
    EXPECT_FLOAT_EQ(want.h, 104);
    FrDestroy(display);
    // The agent still has its five effects, so the new display gets the same icons and the
    // difference in the measured width comes from the style alone.
    Display(kGmEffectFill);
    FrMeasure(&want, display, &offer);
    EXPECT_FLOAT_EQ(want.w, 200) << "style 0x1000 takes the whole offer";
    EXPECT_FLOAT_EQ(want.h, 104);
}

TEST_F(GmEffect, ATimedEffectBlinksBeforeItsEndAndStaysFaintAfterIt) {
    struct Case {
        float duration, blinkAt;
    };
    // Blinking starts 2 s before the end of a 3 s or 10 s effect and 4 s before the end of a 30 s
    // one. For a duration of 1 s the start is held at 0 and does not go negative.
    for (const Case c : {Case{10, 8}, Case{30, 26}, Case{3, 1}, Case{1, 0}}) {
        EXPECT_FLOAT_EQ(GmEffectBlinkStart(c.duration), c.blinkAt) << c.duration;
    }
    // The step gets shorter towards the end: at 26 of 30 s it is a third of a second, and with a
    // tenth of a second left it is 0.0625 s.
    EXPECT_FLOAT_EQ(GmEffectBlinkStep(10, 8), 0.25f);
    EXPECT_FLOAT_EQ(GmEffectBlinkStep(30, 29.9f), 0.0625f);
    EXPECT_FLOAT_EQ(GmEffectBlinkStep(30, 26), 0.333f);

    Display();
    BuffTargetAddTimed(kAgent, 1, 1, 1, Bits(10));
    const HFrame icon = SkillIcon(1);
    ASSERT_TRUE(icon);
    // The ticks add up to 7.9, 8.1, 8.36 and 10.36 s. The start at 8 s lies between the first two,
    // the third comes more than one step of 0.25 s later, and the last is past the 10 s.
    Tick(7.9f);
    EXPECT_FLOAT_EQ(PictureAlpha(icon), 1.0f) << "no blink before 8 s";
    Tick(0.2f);
    EXPECT_FLOAT_EQ(PictureAlpha(icon), 0.25f) << "the first blink after 8 s";
    Tick(0.26f);
    EXPECT_FLOAT_EQ(PictureAlpha(icon), 1.0f) << "and back a step later";
    Tick(2.0f);
    EXPECT_FLOAT_EQ(PictureAlpha(icon), 0.25f) << "faint after its time";
    for (int i = 0; i < 5; ++i)
        Tick(0.3f);
    EXPECT_FLOAT_EQ(PictureAlpha(icon), 0.25f);
    EXPECT_TRUE(SkillIcon(1)) << "the icon stays until the effect goes";
    // Only the removal of the effect takes the icon away; running out of time just leaves it
    // faint.
    BuffTargetRemove(kAgent, 1);
    EXPECT_FALSE(SkillIcon(1));
}

TEST_F(GmEffect, AnEntryOlderThanItsDurationStartsNoTimer) {
    g_now = 1000;
    BuffTargetAddTimed(kAgent, 1, 1, 1, Bits(5));
    BuffTargetAddTimed(kAgent, 2, 1, 2, Bits(5));
    // At 4 s both effects are still running, and only the second is renewed. The first ends at 1 +
    // 5 = 6 s and the second at 4 + 7 = 11 s.
    g_now = 4000;
    BuffTargetExtendTimed(kAgent, 1, 2, Bits(7));  // skill 2 renewed at 4 s for 7 s
    g_now = 8000;                                  // skill 1 ran out at 6 s
    // The display is made at 8 s, so it has to work out the remaining times from the stored
    // entries: none for skill 1 and 11 - 8 = 3 s for skill 2.
    Display();
    EXPECT_FALSE(FrGetChild(FrGetChild(SkillIcon(1), 0), kGmSkChildCountdown)) << "no sweep, no timer";
    EXPECT_TRUE(FrGetChild(FrGetChild(SkillIcon(2), 0), kGmSkChildCountdown)) << "3 s left";
    // With 3 s left the blinking starts 1 s after the display is made: 0.5 s is too early and 1.1
    // s is past it. Skill 1 has no timer, so its picture stays at full strength.
    Tick(0.5f);
    EXPECT_FLOAT_EQ(PictureAlpha(SkillIcon(2)), 1.0f);
    Tick(0.6f);
    EXPECT_FLOAT_EQ(PictureAlpha(SkillIcon(2)), 0.25f) << "blinks from 1 s after the rebuild";
    EXPECT_FLOAT_EQ(PictureAlpha(SkillIcon(1)), 1.0f);
}

TEST_F(GmEffect, TheLevelShownIsTheHighestInstancesWithHundredsTakenOff) {
    Display();
    // Two casters hold the same skill at levels 12 and 3. The icon shows the higher one and falls
    // back to 3 when the first effect goes.
    BuffTargetAdd(kAgent, kCaster, 1, 12, 1);
    BuffTargetAdd(kAgent, kOther, 1, 3, 2);
    EXPECT_EQ(TipLevel(SkillIcon(1)), 12);
    BuffTargetRemove(kAgent, 1);
    EXPECT_EQ(TipLevel(SkillIcon(1)), 3);
    // Level 112 is shown as 112 - 100 = 12, which is still above the remaining 3.
    BuffTargetAdd(kAgent, kCaster, 1, 112, 3);
    EXPECT_EQ(TipLevel(SkillIcon(1)), 12);
    EXPECT_EQ(Ids().size(), 1u) << "one icon for all instances of a skill";
}

TEST_F(GmEffect, ARebuildTakesOnlyTheFirstEntryOfASkill) {
    // The effects are added before the display exists, so it learns of them by reading the agent's
    // list when it is built and not from messages one by one. That path keeps the level 3 of the
    // first entry, although the second has 12.
    BuffTargetAdd(kAgent, kCaster, 1, 3, 1);
    BuffTargetAdd(kAgent, kCaster, 1, 12, 2);
    BuffTargetAdd(kAgent, kCaster, kGmEffectMapSkill, 1, 3);
    Display();
    EXPECT_EQ(TipLevel(SkillIcon(1)), 3) << "the second entry is no instance";
    EXPECT_FALSE(SkillIcon(kGmEffectMapSkill)) << "the map skill never gets a skill icon";
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kGmEffectChildMap, kGmEffectChildSkill + 1})) << "but the map icon, first";
    EXPECT_EQ(g_noted, (std::vector<uint32_t>{kGmEffectMapSkill})) << "type 8 skills are not noted";
    // The second effect of skill 1 is still on the agent, but the rebuilt icon never counted it.
    // Removing buff 1 therefore leaves the icon with no instance.
    BuffTargetRemove(kAgent, 1);
    EXPECT_FALSE(SkillIcon(1)) << "its one instance gone, the icon asks to go";
    FrSendMsg(display, kGmEffectAgent, 0, nullptr);
    EXPECT_TRUE(Ids().empty()) << "agent 0 leaves it empty";
}

TEST_F(GmEffect, MoraleAndCounterShowTheirValuesAndGoWhenNeutral) {
    Display();
    struct Case {
        uint32_t morale;
        const char16_t *text;
        int32_t cell;
    };
    // Morale is shown as its distance from 100: 110 gives +10% with picture cell 0, and 85 gives
    // -15% with cell 1.
    for (const Case &c : {Case{110, u"+10%", 0}, Case{85, u"-15%", 1}}) {
        ChCliMoraleSet(kAgent, c.morale);
        const HFrame icon = Icon(kGmEffectChildMorale);
        ASSERT_TRUE(icon) << c.morale;
        EXPECT_EQ(PlainText(FrGetChild(icon, 2)), std::u16string(c.text));
        HFrameImageList list = nullptr;
        int32_t cell = -1;
        CtlImageListGetImage(FrGetChild(icon, 1), &list, &cell);
        ASSERT_NE(list, nullptr);
        // The list comes back with a reference that the caller has to give up, so it is closed on
        // each turn of the loop.
        HandleClose(HandleOf(list));
        EXPECT_EQ(cell, c.cell) << c.morale;
    }
    ChCliMoraleSet(kAgent, 100);
    EXPECT_FALSE(Icon(kGmEffectChildMorale)) << "morale 100 removes it";
    ChCliMoraleSet(kOther, 120);
    EXPECT_FALSE(Icon(kGmEffectChildMorale)) << "another agent's morale";

    ChCliOnMsg94(kAgent, 5);
    ASSERT_TRUE(Icon(kGmEffectChildCounter));
    // The counter icon is already there when the morale icon comes, yet morale has to stand before
    // it: the order follows the groups and not the arrival.
    ChCliMoraleSet(kAgent, 90);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kGmEffectChildMorale, kGmEffectChildCounter}));
    ChCliOnMsg94(kAgent, 0);
    EXPECT_FALSE(Icon(kGmEffectChildCounter));
}

TEST_F(GmEffect, TheMapIconFollowsTheMapCountersAndTheMapsRecord) {
    struct Case {
        GmEffectMapState state;
        GmEffectMapLook look;
    };
    constexpr uint32_t kSpecial = 0x10000000, kRed = 0xFFCC0000, kGold = 0xFFCCAA00;
    // In these rows the number shows exactly when B is not 0, and the bar when A or B is not 0. A
    // lit icon is gold and a dark one red, so the rule can be read off the table row by row.
    const Case cases[] = {
        {{0, 0, 0, 1, 0, 0}, {1, 0, 0, kGold, 64878}},         // an untracked map
        {{3, 0, kSpecial, 1, 0, 0}, {1, 0, 1, kGold, 64879}},  // special, B 0
        {{3, 2, kSpecial, 1, 0, 0}, {0, 1, 1, kRed, 64880}},   // special, B set: dark
        {{1, 1, 0, 5, 0, 1}, {1, 1, 1, kGold, 64875}},         // tracked and done
        {{1, 0, 0, 6, 0, 0}, {0, 0, 1, kRed, 64877}},          // tracked, sub-kind 0, not done
        {{0, 4, 0, 5, 4, 0}, {0, 1, 1, kRed, 64876}},          // tracked, sub-kind 4, not done
        {{2, 0, kSpecial, 5, 2, 0}, {0, 0, 1, kRed, 64879}},   // special and tracked, not done
    };
    for (const Case &c : cases) {
        const GmEffectMapLook got = GmEffectMapRule(c.state);
        const GmEffectMapState &s = c.state;
        EXPECT_EQ(got.lit, c.look.lit) << s.a << " " << s.b << " " << s.flags << " " << s.type;
        EXPECT_EQ(got.number, c.look.number) << s.a << " " << s.b << " " << s.type;
        EXPECT_EQ(got.bar, c.look.bar) << s.a << " " << s.b << " " << s.type;
        EXPECT_EQ(got.colour, c.look.colour) << s.a << " " << s.b << " " << s.type;
        EXPECT_EQ(got.tip, c.look.tip) << s.a << " " << s.b << " " << s.type;
    }

    Display();
    BuffTargetAdd(kAgent, kCaster, kGmEffectMapSkill, 1, 1);
    const HFrame icon = Icon(kGmEffectChildMap);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(FrIsVisible(FrGetChild(icon, 2))) << "no bar while both counters are 0";
    // The floater of the new icon has to end first, or the check after the counters change could
    // not tell a new one from the old.
    Settle();
    ChCliOnMsgfd(3, 0);
    EXPECT_TRUE(Floating(icon, 0)) << "A set and B 0: the icon springs up again";
    EXPECT_FALSE(FrIsVisible(FrGetChild(icon, 2))) << "the bar hides while the floater plays";
    Settle();
    EXPECT_TRUE(FrIsVisible(FrGetChild(icon, 2))) << "the bar shows A of A + B";
    EXPECT_FALSE(FrIsVisible(FrGetChild(icon, 3))) << "the number only with B";
    // With B set the icon does not spring up again, so the bar does not have to hide and the
    // number can be seen at once.
    ChCliOnMsgfd(3, 2);
    EXPECT_TRUE(FrIsVisible(FrGetChild(icon, 3)));
    EXPECT_FALSE(PlainText(FrGetChild(icon, 3)).empty()) << "the number's text";
    EXPECT_FALSE(Floating(icon, 0));
    // A second effect of the map skill must not add another icon; the one icon stands for the map
    // and not for an effect.
    BuffTargetAdd(kAgent, kCaster, kGmEffectMapSkill, 1, 2);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kGmEffectChildMap})) << "one map icon";
}

TEST_F(GmEffect, TheTipPreferenceClearsAndRestoresEveryTip) {
    Display();
    BuffTargetAdd(kAgent, kCaster, 1, 4, 1);
    ChCliMoraleSet(kAgent, 120);
    ASSERT_TRUE(HasTip(SkillIcon(1)));
    ASSERT_TRUE(HasTip(Icon(kGmEffectChildMorale)));
    // Setting the flag turns the tips off for icons that are already shown, and clearing it brings
    // them back with their content: the skill tip has its level 4 again.
    PrefSetFlag(51, 1);
    EXPECT_FALSE(HasTip(SkillIcon(1)));
    EXPECT_FALSE(HasTip(Icon(kGmEffectChildMorale)));
    PrefSetFlag(51, 0);
    EXPECT_EQ(TipLevel(SkillIcon(1)), 4);
    EXPECT_TRUE(HasTip(Icon(kGmEffectChildMorale)));
}

TEST_F(GmEffect, ClicksSelectTheCasterAndAnnounceOrReport) {
    g_selects.clear();
    // A frame of its own listens for selections, because the display sends them out as messages
    // and does not call a service for them. The list is emptied first, as SetUp does not do it.
    const HFrame ear = FrCreate(parent, 0, 9, HeardProc, 0, nullptr);
    FrRegisterMsg(ear, UI_MSG_AGENT_SELECT);
    Display();
    BuffTargetAdd(kAgent, kOther, 1, 1, 1);
    BuffTargetAdd(kAgent, kCaster, 1, 2, 2);
    // Agent 99 is the latest caster but not a valid one, so the click has to go back to the one
    // before it, 60, and not on to the first, 61.
    BuffTargetAdd(kAgent, 99, 1, 3, 3);  // a caster no longer there
    BuffTargetAdd(kAgent, kCaster, kAnnounceSkill, 1, 4);
    Click(SkillIcon(1));
    EXPECT_EQ(g_selects, (std::vector<std::vector<uint32_t>>{{6, kCaster}})) << "the last valid caster";
    EXPECT_TRUE(g_sent.empty());
    // With the key held, a click sends a message to the server, and which one depends on the
    // skill: skill 1 is reported with message 39, while kAnnounceSkill uses message 40.
    g_announce = 1;
    Click(SkillIcon(1));
    Click(SkillIcon(kAnnounceSkill));
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{39, kAgent, 1})) << "the effect reported";
    EXPECT_EQ(g_sent[1], (std::vector<uint32_t>{40, 8, kAgent})) << "skill 2854 announced";

    g_sent.clear();
    FrDestroy(display);
    Display(kGmEffectUpkeep);
    // In this mode the icon's child number comes from the buff id, 7 here, and not from the skill,
    // so two upkeeps of one skill can each have an icon.
    BuffSourceAdd(kOther, kAgent, 1, 0, 7);
    const HFrame upkeep = Icon(kGmEffectChildUpkeep + 7);
    ASSERT_TRUE(upkeep);
    EXPECT_EQ(Tip(upkeep)->proc, GmUpkeepInfoProc);
    Click(upkeep);
    // The announce key is still held from the first half, so this one click does two things: it
    // targets the agent that carries the effect and reports the upkeep.
    EXPECT_EQ(g_targets, (std::vector<uint32_t>{kOther}));
    EXPECT_EQ(g_sent, (std::vector<std::vector<uint32_t>>{{38, kAgent, 7}})) << "the upkeep reported";
    BuffTargetAdd(kAgent, kCaster, 2, 1, 8);
    EXPECT_FALSE(SkillIcon(2)) << "the upkeep mode shows no effects";
    BuffSourceRemove(kAgent, 7);
    EXPECT_FALSE(Icon(kGmEffectChildUpkeep + 7));
}

TEST_F(GmEffect, ServerIdsThatNameNoIconAreDroppedAndARepeatedUpkeepKeepsItsIcon) {
    Display();
    PostEffect(kAgent, {0x2000000, 1, 5, kCaster, 0, 0});
    PostEffect(kAgent, {0x1000000, 1, 6, kCaster, 0, 0});
    EXPECT_TRUE(Ids().empty()) << "skill ids past 0xFFFFFF get no icon";
    // The number of skills is the first id past the end of the table, so this tests the edge of
    // the lookup, while the two ids above test the limit on child numbers.
    PostEffect(kAgent, {kConstSkillCount, 1, 7, kCaster, 0, 0});
    EXPECT_TRUE(Ids().empty()) << "nor a skill the tables do not know";
    FrDestroy(display);
    Display(kGmEffectUpkeep);
    // For an upkeep the limit is on the buff id, the third value, because the child number is made
    // from it; the skill here is an ordinary one.
    PostUpkeep(kAgent, {1, 0, 0x1000000, kOther});
    EXPECT_TRUE(Ids().empty()) << "buff ids past 0xFFFFFF get no icon";
    PostUpkeep(kAgent, {kConstSkillCount, 0, 8, kOther});
    EXPECT_TRUE(Ids().empty()) << "nor an upkeep of a skill the tables do not know";
    // The same entry is posted twice. Two children with one number could not be told apart by
    // FrGetChild, so the second message has to leave the first icon in place.
    PostUpkeep(kAgent, {1, 0, 9, kOther});
    PostUpkeep(kAgent, {1, 0, 9, kOther});
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kGmEffectChildUpkeep + 9})) << "one icon for a buff reported twice";
}

}  // namespace gm_effect_test
