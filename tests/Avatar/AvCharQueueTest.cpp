// Character actions and effects as scripted server reports on the avatar
// clock: a blow and its damage (with and without the wind-up), a head held
// for 6.5 s, code 5 against the current sequence, the playback scale, and
// the floods and bad timings that are logged and survived; the movement
// choice and the bits of pending timed events.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharWorldFixture.h"
#include "Avatar/AvModelFixture.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvFixture;
using avtest::AvModelFixture;
using avtest::TheWorld;

constexpr uint32_t kQueueFighterKey = 1;

struct QueueShown {
    uint32_t code;
    AgentId agent;
    double time;
    uint32_t flags;
};

struct QueueScript {
    std::u16string fighter;
    uint32_t record[8] = {};
    std::vector<QueueShown> shown;
    std::vector<uint32_t> posted;
};

QueueScript &QueueTest() {
    static QueueScript script;
    return script;
}

uint32_t QueueCount(const CList<IAgentView::ActionChar> *list) {
    uint32_t n = 0;
    for (auto *a = ListFirst(list); a; a = ListNext(list, a))
        ++n;
    return n;
}

uint32_t QueueBitsOf(float f) {
    return std::bit_cast<uint32_t>(f);
}

class AvCharQueue : public AvModelFixture {
protected:
    void SetUp() override {
        OpenModels();
        if (HasFatalFailure())
            return;
        RandomSetSeeds(7, 11);
        QueueTest() = QueueScript{};
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Avatar/av_fighter_model.py") + " " + dir.Path());
        ASSERT_EQ(run.status, 0) << run.output;
        QueueTest().fighter = ProgramPath(dir.Path() + "/fighter.mdl");
        // A neutral character client: one creature record, no parties or guilds.
        AvCharQueries &q = g_avCharWorld;
        avtest::AvCharNeutralWorld([](uint32_t) -> const uint32_t * { return QueueTest().record; });
        q.monsterComposite = [](uint32_t, uint32_t, const Vec3 &at, HModel *model,
                                            float *scale) -> HComposite {
            *model = ModelCreate(QueueTest().fighter.c_str(), at, 2, nullptr);
            *scale = 1.0f;
            return HComposite{};
        };
        CharSetEffectSeam([](AvChar *, const IAgentView::EffectChar *e) {
            QueueTest().shown.push_back({e->code, e->agent, AvClockGet(), e->words[4]});
        });
        CharAnimPort port = CharAnimGetPort();
        port.postUi = [](uint32_t msg, const uint32_t *, uint32_t) { QueueTest().posted.push_back(msg); };
        CharAnimSetPort(&port);
        AvFixture::SetUp();
    }
    void TearDown() override {
        AvFixture::TearDown();
        CharSetEffectSeam(nullptr);
        CharAnimSetPort(nullptr);
        AvCharQueriesReset();
        CloseModels();
    }
    static AvChar *Make(AgentId id) {
        TheWorld().agents[id].x = 100.0f * static_cast<float>(id);
        AvChar *c = CharCreate(id, kQueueFighterKey, 1, 0);
        EXPECT_TRUE(c && c->animSet) << "the fighter model gives a set";
        return c;
    }
    // Ticks of 10 ms until the clock reaches the time; calls watch after each.
    template <typename Watch>
    static void RunUntil(double time, Watch &&watch) {
        while (AvClockGet() < time - 1e-9) {
            AvTick(0.01f);
            watch();
        }
    }
    static void RunUntil(double time) {
        RunUntil(time, [] {});
    }
    static void Act(AvChar *c, uint32_t code, std::initializer_list<uint32_t> args = {}) {
        const std::vector<uint32_t> v(args);
        CharQueueAction(c, code, v.data(), uint32_t(v.size()));
    }
    // The blow's action becomes the last action, as the interface does.
    static void Blow(AvChar *c, uint32_t code) {
        Act(c, code);
        g_avChar.lastActionAgent = c->agentId;
        g_avChar.lastActionCode = code;
    }
    static void Damage(AvChar *victim, AgentId source) {
        const uint32_t args[5] = {source, QueueBitsOf(-0.1f), QueueBitsOf(1.0f), 20, 0};
        CharQueueEffect(victim, 2, args, 5);
    }

    TempDir dir;
};

TEST_F(AvCharQueue, BlowShowsItsDamageAtTheImpactWithOrWithoutTheWindUp) {
    // The fighter's attack reaches its impact 0.4 s into the sequence. A
    // swing of duration D asks for the impact at i = 0.5 D: later than the
    // sequence's by more than 0.05 s, a wind-up plays for i - 0.4 first.
    const struct {
        float duration;
        bool windUp;
    } cases[] = {{0.6f, false}, {0.9f, false}, {1.6f, true}, {3.0f, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.duration);
        AvChar *a = Make(1);
        AvChar *v = Make(2);
        CharSetAttackTiming(a, k.duration, 1.0f);
        const double start = AvClockGet();
        Act(a, 3, {2, 0, 0, 0});
        Blow(a, 0);
        Damage(v, 1);
        const double impact = start + 0.5 * k.duration;
        double sawWindUp = -1.0, sawSwing = -1.0, sawFlinch = -1.0;
        auto watch = [&] {
            if ((MdlInstanceOf(v->model)->flags & kMdlInstOverlay) && sawFlinch < 0)
                sawFlinch = AvClockGet();
            if (a->currentAction == 35 && sawWindUp < 0)
                sawWindUp = AvClockGet();
            if (a->currentAction == 41 && sawSwing < 0)
                sawSwing = AvClockGet();
        };
        RunUntil(start + 0.01 + 0.5 * k.duration - 0.1 + 0.03, watch);
        EXPECT_TRUE(QueueTest().shown.empty()) << "nothing before the blow lands";
        RunUntil(impact + 0.5, watch);
        ASSERT_EQ(QueueTest().shown.size(), 1u);
        const QueueShown &s = QueueTest().shown[0];
        EXPECT_EQ(s.code, 2u);
        EXPECT_EQ(s.agent, 2u);
        EXPECT_NEAR(s.time, impact + 0.01, 0.021) << "shown when the swing's release fires";
        EXPECT_TRUE(s.flags & kCharEffectShown) << "the type-8 event played the hit reaction first";
        EXPECT_NEAR(sawFlinch, impact - 0.05 + 0.01, 0.021) << "the victim flinched at the type-8 event";
        EXPECT_TRUE(v->charFlags & kCharFlagCombat) << "the victim entered combat stance";
        if (k.windUp) {
            EXPECT_NEAR(sawWindUp, start + 0.01, 0.011);
            EXPECT_NEAR(sawSwing, start + 0.01 + 0.5 * k.duration - 0.4, 0.021) << "the swing after the wind-up";
        } else {
            EXPECT_LT(sawWindUp, 0.0) << "no wind-up";
            EXPECT_NEAR(sawSwing, start + 0.01, 0.011);
        }
        EXPECT_TRUE(ListIsEmpty(&a->actions) && ListIsEmpty(&a->held));
        QueueTest().shown.clear();
        AvManagerRemove(a);
        AvManagerRemove(v);
    }
}

TEST_F(AvCharQueue, DamageBeforeTheSwingWaitsAndUnboundEffectsShowAtOnce) {
    AvChar *a = Make(1);
    AvChar *v = Make(2);
    CharSetAttackTiming(a, 2.0f, 1.0f);
    Act(a, 3, {2, 0, 0, 0});
    Blow(a, 0);
    Damage(v, 1);
    const uint32_t dot[1] = {5};
    CharQueueEffect(v, 3, dot, 1);  // bound to the blow as well
    g_avChar.lastActionAgent = 0;
    const uint32_t unbound[1] = {9};
    CharQueueEffect(a, 3, unbound, 1);
    RunUntil(0.05);
    ASSERT_EQ(QueueTest().shown.size(), 1u) << "the attacker's own unbound effect shows at once";
    EXPECT_EQ(QueueTest().shown[0].agent, 1u);
    RunUntil(1.5);
    ASSERT_EQ(QueueTest().shown.size(), 3u);
    EXPECT_EQ(QueueTest().shown[1].code, 2u) << "the victim's effects in their order";
    EXPECT_EQ(QueueTest().shown[2].code, 3u);
    EXPECT_NEAR(QueueTest().shown[1].time, 1.01, 0.021);
    EXPECT_EQ(v->statusDot, 5u);
}

TEST_F(AvCharQueue, HeadHeldForSixAndAHalfSecondsLogsCongestionOnceAndGoesOn) {
    AvChar *a = Make(1);
    LogCapture log;
    Act(a, 24, {QueueBitsOf(10.0f)});  // the next skill takes 10 s
    Act(a, 25, {0, 9999});      // a skill use: its release event at 10 s
    Act(a, 22);                 // held under that event
    Act(a, 7, {0x12345, 0});    // waits behind the held action
    RunUntil(5.9);
    EXPECT_EQ(QueueCount(&a->actions), 1u) << "the queue waits";
    EXPECT_TRUE(a->actionState & kCharStateHeld);
    EXPECT_TRUE(QueueTest().posted.empty() || QueueTest().posted.back() != UI_MSG_SKILL_ACTIVATION_STOP);
    double released = -1.0;
    RunUntil(6.5, [&] {
        if (released < 0 && ListIsEmpty(&a->actions))
            released = AvClockGet();
    });
    EXPECT_NEAR(released, 6.01, 0.011) << "released once the head is more than 6 s old";
    std::string lines = log.Take();
    size_t at = lines.find("ActionChar queue congestion");
    ASSERT_NE(at, std::string::npos) << lines;
    EXPECT_EQ(lines.find("ActionChar queue congestion", at + 1), std::string::npos) << "logged once";
    // The head was over 2 s old: every pending event fired at once, the
    // skill's release among them, so nothing is left held.
    EXPECT_TRUE(ListIsEmpty(&a->held));
    EXPECT_NE(std::find(QueueTest().posted.begin(), QueueTest().posted.end(), UI_MSG_SKILL_ACTIVATION_STOP),
              QueueTest().posted.end());
}

TEST_F(AvCharQueue, SequenceByIdAgainstTheCurrentSequence) {
    AvChar *a = Make(1);
    CharStartNatural(a, 2);
    const uint32_t idle = a->seqId;
    const uint32_t walk = CharStanceSequenceId(0x365be353, 19);
    ASSERT_NE(idle, 0u);
    const struct {
        uint32_t seq, flags, action;
        bool restart;
    } cases[] = {
        {idle, 0x18, 2, false},  // the current sequence with 0x18: nothing
        {walk, 0x18, 13, true},
        {idle, 0x10, 13, true},
        {walk, 0x00, 12, true},
        {0x777, 0x00, 2, true},  // the model lacks it: movement or idle
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.flags);
        CharStartNatural(a, 2);
        RunUntil(AvClockGet() + 0.02);  // the sequence starts; the flags clear
        a->charFlags &= ~kCharFlagRestartSeq;
        Act(a, 5, {k.seq, k.flags, 0});
        CharStepActions(a, 0.0f);
        EXPECT_EQ(a->currentAction, k.action);
        EXPECT_EQ((a->charFlags & kCharFlagRestartSeq) != 0, k.restart);
    }
}

TEST_F(AvCharQueue, PlaybackScaleFillsTheDuration) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float length, duration, scale;
        uint32_t logged;
    } cases[] = {
        {1.0f, inf, 1.0f, 0},           {1.0f, 2.0f, 0.5f, 0},  {1.0f, 0.5f, 2.0f, 0},
        {1.0f, 1.0f / 49.0f, 49.0f, 0}, {1.0f, 1.0f / 60.0f, 1.0f, 1},  // under 1/50 of the length
        {1.0f, 0.0f, 1.0f, 1},          {1.0f, -2.0f, 1.0f, 1},
    };
    for (const auto &k : cases) {
        uint32_t logged = 7;
        EXPECT_FLOAT_EQ(CharPlaybackScale(k.length, k.duration, &logged), k.scale) << k.duration;
        EXPECT_EQ(logged, k.logged) << k.duration;
    }
    AvChar *a = Make(1);
    uint32_t id;
    int32_t index;
    ASSERT_TRUE(CAnimSetFind(a->animSet, 0, 41, &id, &index));
    LogCapture log;
    CharStartAction(a, 41, id, index, 0.01f);
    EXPECT_NE(log.Take().find("Tolvaric: Animation scale limit exceeded"), std::string::npos);
    EXPECT_FLOAT_EQ(a->animScale, 1.0f);
    CharStartAction(a, 41, id, index, 0.5f);
    EXPECT_FLOAT_EQ(a->animScale, 2.0f);
    EXPECT_FLOAT_EQ(a->seqLength, 1.0f);
}

TEST_F(AvCharQueue, BadTimingsAndFloodsAreLoggedAndSurvived) {
    AvChar *a = Make(1);
    LogCapture log;
    // Server message timings of zero are dropped.
    CharSetAttackTiming(a, 1.2f, 1.0f);
    CharSetAttackTiming(a, 0.0f, 1.0f);
    CharSetAttackTiming(a, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(a->attackDuration, 1.2f);
    EXPECT_FLOAT_EQ(a->attackSpeed, 1.0f);
    EXPECT_NE(log.Take().find("Attack timing of agent 1 dropped"), std::string::npos);
    // A scale that makes the step's advance absurd is reset.
    a->animScale = 1e6f;
    CArray<HGrModel> models;
    CharAnimStep(a, 0, 0.1f, &models);
    EXPECT_NE(log.Take().find("scale=1e+06 elapsed=0.1"), std::string::npos);
    EXPECT_FLOAT_EQ(a->animScale, 1.0f);
    // A run stops at 500 actions and goes on next frame.
    for (int i = 0; i < 600; ++i)
        Act(a, 24, {QueueBitsOf(1.0f)});
    CharStepActions(a, 0.0f);
    EXPECT_EQ(QueueCount(&a->actions), 100u);
    EXPECT_NE(log.Take().find("stopped at 500 actions"), std::string::npos);
    CharStepActions(a, 0.0f);
    EXPECT_TRUE(ListIsEmpty(&a->actions));
    // A flush stops after 100 passes and drops the rest.
    for (int i = 0; i < 60000; ++i)
        Act(a, 24, {QueueBitsOf(1.0f)});
    CharFlushQueues(a);
    EXPECT_TRUE(ListIsEmpty(&a->actions));
    EXPECT_NE(log.Take().find("stopped after 100 passes: 9500 actions dropped"), std::string::npos);
}

TEST_F(AvCharQueue, MovementFollowsTheVelocityAgainstTheFacing) {
    AvChar *a = Make(1);
    a->facing[0] = 1.0f;
    a->facing[1] = 0.0f;
    const struct {
        float vx, vy;
        uint32_t player, combat, slowed, want;
    } cases[] = {
        {0, 0, 0, 0, 0, 63},      {100, 0, 0, 0, 0, 17},    // standing; a walk ahead
        {200, 0, 0, 0, 0, 24},    {200, 0, 0, 1, 0, 21},    // a run ahead; in combat stance
        {-200, 0, 0, 0, 0, 18},   {0, 200, 0, 0, 0, 25},    // backwards; sideways (side set)
        {0, -200, 0, 0, 0, 26},   {141, 141, 0, 0, 0, 27},  // the other side; a diagonal
        {-141, 141, 0, 0, 0, 19}, {-141, -141, 0, 0, 0, 20},
        {400, 0, 1, 0, 0, 30},    {400, 0, 0, 0, 0, 24},    // a player's sprint only for players
        {400, 0, 1, 0, 1, 29},    {-100, 0, 0, 0, 1, 18},   // slowed
    };
    for (const auto &k : cases) {
        a->velocity = {k.vx, k.vy, 0.0f};
        a->playerNumber = k.player;
        a->charFlags = k.combat ? uint32_t(kCharFlagCombat) : 0u;
        a->copy.stateBits = k.slowed ? 0x8 : 0;
        EXPECT_EQ(CharChooseMovementAction(a), k.want) << k.vx << " " << k.vy;
    }
    a->velocity = {};
    a->flags |= kAvFlagTurnUp;
    EXPECT_EQ(CharChooseMovementAction(a), 31u) << "turning on the spot";
    a->charFlags = kCharFlagDead;
    EXPECT_EQ(CharChooseMovementOrIdle(a), 61u);
}

TEST_F(AvCharQueue, PendingEventsKeepTheirBitsUntilTheLastGoes) {
    AvChar *a = Make(1);
    a->actionState = 0;
    CharAddTimer(a, 5.0f, kCharEvtSwingPhase, 0, 0);
    CharAddTimer(a, 6.0f, kCharEvtSwingPhase, 0, 0);
    EXPECT_TRUE(a->actionState & kCharStateSwingPending);
    CharCancelFirstTimer(a, kCharEvtSwingPhase);
    EXPECT_TRUE(a->actionState & kCharStateSwingPending) << "one is still pending";
    CharCancelFirstTimer(a, kCharEvtSwingPhase);
    EXPECT_FALSE(a->actionState & kCharStateSwingPending);
    // An event that holds actions is not cancelled and keeps its bits.
    IAgentView::CTrigger *t = CharAddTimer(a, 5.0f, kCharEvtSkillPhase, 0, 0);
    Act(a, 22);
    ListPushBack(&t->attached, ListFirst(&a->actions));
    CharCancelTimers(a, kCharEvtSkillPhase);
    EXPECT_TRUE(a->actionState & kCharStateSkillPending);
    EXPECT_EQ(CharFindTimer(a, kCharEvtSkillPhase), t);
    CharFlushQueues(a);
    EXPECT_TRUE(ListIsEmpty(&a->timedEvents) && ListIsEmpty(&a->actions) && ListIsEmpty(&a->held));
}

TEST_F(AvCharQueue, KnockDownFallsThenRisesWithinItsDuration) {
    // The fighter falls (0.6 s) and gets up (0.9 s); a shorter knock-down
    // plays both faster in proportion.
    const struct {
        float total, fall, rise;
    } cases[] = {{3.0f, 0.6f, 0.9f}, {1.0f, 0.4f, 0.6f}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.total);
        AvChar *a = Make(1);
        const double start = AvClockGet();
        const uint32_t args[1] = {QueueBitsOf(k.total)};
        CharQueueEffect(a, 19, args, 1);
        double fell = -1.0, rose = -1.0;
        float fallScale = 0.0f, riseScale = 0.0f;
        RunUntil(start + k.total + 0.1, [&] {
            if (a->currentAction == 56 && fell < 0) {
                fell = AvClockGet();
                fallScale = a->animScale;
            }
            if (a->currentAction == 58 && rose < 0) {
                rose = AvClockGet();
                riseScale = a->animScale;
            }
        });
        EXPECT_NEAR(fell, start + 0.01, 0.011);
        EXPECT_NEAR(rose, fell + (k.total - k.rise), 0.021);
        EXPECT_NEAR(fallScale, 0.6f / k.fall, 1e-4f);
        EXPECT_NEAR(riseScale, 0.9f / k.rise, 1e-4f);
        AvManagerRemove(a);
    }
}

}  // namespace
