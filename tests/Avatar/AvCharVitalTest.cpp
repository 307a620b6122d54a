// Character vitals as the server reports them: the shared record and the
// avatar's own copy, the floating numbers and messages of health changes
// (one table), a record changed before the avatar exists, death and
// resurrection with their repeated and hostile reports, the hit flash, the
// level-up, and the status bar (its quads against a python model, when it
// shows, and when it rebuilds).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharWorldFixture.h"
#include "Avatar/AvIfaceInt.h"
#include "Avatar/AvModelFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvModelFixture;
using avtest::TheWorld;

// An avatar made with this player number is the own character; the query installed in SetUp
// answers the same number.
constexpr uint32_t kVitalOwnNumber = 3;
constexpr uint32_t kVitalHealthMsg = 0x1000000b;
constexpr uint32_t kVitalFlashMsg = 0x1000001f;
constexpr uint32_t kVitalResurrectedMsg = 0x1000008b;
constexpr uint32_t kVitalDamageColor = 0xffff8080u;
constexpr uint32_t kVitalHealColor = 0xff00ffffu;
constexpr uint32_t kVitalYellow = 0xffffff00u;

// One zeroed record serves all character keys, so characters differ only by mode and player
// number. The wielded slots start at 0, and the fighter path is filled in by SetUp.
struct VitalScript {
    std::u16string fighter;
    uint32_t record[8] = {};
    uint32_t wielded[2] = {};
};

VitalScript &VitalTest() {
    static VitalScript script;
    return script;
}

// Players and creatures share this one model, so differences between them in these tests never
// come from the model.
HModel VitalFighter(const Vec3 &at) {
    return ModelCreate(VitalTest().fighter.c_str(), at, 2, nullptr);
}

class AvCharVital : public AvModelFixture {
protected:
    void SetUp() override {
        OpenModels();
        if (HasFatalFailure())
            return;
        // Reset first, because the script outlives the single test and the path below is only
        // valid for the current one.
        VitalTest() = VitalScript{};
        // The model is generated into this test's own temporary directory, so nothing is shared
        // between tests.
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Avatar/av_fighter_model.py") + " " + dir.Path());
        // Ends SetUp on failure and shows the script's output. The test body is then skipped by
        // gtest, but TearDown still runs.
        ASSERT_EQ(run.status, 0) << run.output;
        VitalTest().fighter = ProgramPath(dir.Path() + "/fighter.mdl");
        AvCharQueries &q = g_avCharWorld;
        // Installed before the specific answers, which then replace single queries on top of it.
        avtest::AvCharNeutralWorld([](uint32_t) -> const uint32_t * { return VitalTest().record; });
        q.ownPlayerNumber = []() -> uint32_t { return kVitalOwnNumber; };
        q.monsterComposite = [](uint32_t, uint32_t, const Vec3 &at, HModel *model, float *scale) -> HComposite {
            *model = VitalFighter(at);
            *scale = 1.0f;
            return HComposite{};
        };
        q.playerComposite = [](uint32_t, uint32_t, uint32_t, const Vec3 &at, HModel *model,
                               float *scale) -> HComposite {
            *model = VitalFighter(at);
            *scale = 1.0f;
            return HComposite{};
        };
        // Indexes the script directly, so only slots 0 and 1 may be asked for.
        g_avIfaceWorld.wieldedItem = [](AgentId, uint32_t slot) -> uint32_t { return VitalTest().wielded[slot]; };
        AvFixture::SetUp();
        // Both recorders are global. Zeroing them here keeps posts and floats of an earlier test
        // or of the setup out of the counts.
        AvUiPostsForTest()->count = 0;
        CharFloatsForTest()->count = 0;
    }
    void TearDown() override {
        AvFixture::TearDown();
        AvCharQueriesReset();
        AvIfaceQueriesReset();
        CloseModels();
    }
    // A character 1000 units from the viewer; player number 0 for a creature.
    static AvChar *Make(AgentId id, uint32_t mode, uint32_t playerNumber = 0) {
        // 1000 units lies inside the range in which the status bar shows; the distance cases below
        // find 50 too near and 3500 too far. Along y the agents are kept apart by their ids.
        TheWorld().agents[id].x = 1000.0f;
        TheWorld().agents[id].y = 100.0f * static_cast<float>(id);
        AvChar *c = CharCreate(id, 1, mode, playerNumber);
        // The model is required as well, since an avatar without one would have nothing to animate
        // or to hang a bar on.
        EXPECT_TRUE(c && c->model);
        return c;
    }
    // Returns copies in posting order, so the result stays valid after the recorder is cleared or
    // grows.
    static std::vector<AvUiPostForTest> Posts(uint32_t code) {
        std::vector<AvUiPostForTest> out;
        for (const AvUiPostForTest &p : *AvUiPostsForTest())
            if (p.code == code)
                out.push_back(p);
        return out;
    }

    // A member and not a local of SetUp: gtest destroys the fixture after TearDown, so the
    // directory object outlives the models loaded from it.
    TempDir dir;
};

TEST_F(AvCharVital, HealthChangesShowTheirNumberColourAndMessagesByWhoSeesThem) {
    // Victim kinds: the own character, a stranger, a mode-3 creature; the
    // source is the own character (agent 1), a stranger (agent 2) or none.
    enum Victim { kOwn, kStranger, kMode3, kObserved, kOwnUnseen };
    struct Case {
        const char *what;
        Victim victim;
        AgentId source;
        bool damage;      // CharDamage, else CharVitalChange on health
        // Becomes the value of both record and copy before the change, because the queued effects
        // are run once before anything is measured.
        float start;      // the shown health before
        float change;
        uint32_t flags;
        float applied;    // the applied change (record and copy)
        bool number;      // a floating number
        // Taken from the requested change, not from the applied one: -0.5 of 200 shows -100
        // although only 0.3 was left to lose, and a heal of 0.5 at 0.8 shows 100 although 0.2 is
        // applied.
        int32_t shownNumber;
        uint32_t color;
        bool message;     // the damage monitor message
        bool flash;
    };
    const Case cases[] = {
        {"a blow below zero stops at zero", kOwn, 2, true, 0.3f, -0.5f, 0, -0.3f, true, -100, kVitalDamageColor,
         true, false},
        {"a heal is cyan, without message", kOwn, 2, false, 0.5f, 0.25f, 0, 0.25f, true, 50, kVitalHealColor, false,
         false},
        {"no increase past 1", kOwn, 0, false, 0.8f, 0.5f, 0, 0.2f, true, 100, kVitalHealColor, false, false},
        {"an already negative health does not fall", kOwn, 2, true, -0.2f, -0.3f, 0, 0.0f, true, -60,
         kVitalDamageColor, true, false},
        {"the own blow on a mode-3 creature is yellow", kMode3, 1, true, 1.0f, -0.1f, 0, -0.1f, true, -20,
         kVitalYellow, false, false},
        {"the own blow on another character", kStranger, 1, true, 1.0f, -0.1f, 0, -0.1f, true, -20,
         kVitalDamageColor, true, false},
        {"strangers' fights show nothing", kStranger, 2, true, 1.0f, -0.1f, 0, -0.1f, false, 0, 0, false, false},
        {"a damage gain is applied as none", kOwn, 2, true, 0.5f, 0.3f, 0, 0.0f, true, 0, kVitalDamageColor, true,
         false},
        {"flags 2 leave the health", kOwn, 2, true, 0.5f, -0.1f, 2, 0.0f, true, -20, kVitalDamageColor, true,
         false},
        {"the observed agent reports as observer", kObserved, 2, true, 1.0f, -0.25f, 0, -0.25f, true, -50,
         kVitalDamageColor, true, false},
        {"the own character out of sight flashes the screen", kOwnUnseen, 2, true, 1.0f, -0.25f, 0, -0.25f, false,
         0, 0, true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The avatars are made anew for every case and removed at its end, so flags, alpha and
        // queued effects do not carry over.
        AvChar *own = Make(1, 1, kVitalOwnNumber);
        AvChar *stranger = Make(2, 1, 7);
        AvChar *victim = own;
        if (k.victim == kStranger)
            victim = stranger;
        if (k.victim == kMode3)
            victim = Make(3, 3);
        if (k.victim == kObserved) {
            victim = Make(3, 1);
            // Being observed takes both parts: the controlled flag on the avatar and the observing
            // flag on the manager.
            victim->charFlags |= kCharFlagControlled;
            AvManagerSetFlags(kAvManagerObserving);
        }
        if (k.victim == kOwnUnseen)
            own->alpha = 0;
        const AgentId id = victim->agentId;
        // With a maximum of 200 the fractions turn into whole points, for example -0.1 into -20.
        // Vital 1 is health, vital 0 energy.
        CharSetVitalMax(id, 1, 200);
        AvCharVitalSetCurrent(id, 1, k.start);
        // Brings the copy up to the starting value. Without this the copy would still lag behind,
        // and the check that it waits for the effect would compare against the wrong number.
        CharRunReadyEffects(victim);
        // The preparation may have posted or floated something itself; only what the change causes
        // may be counted.
        AvUiPostsForTest()->count = 0;
        CharFloatsForTest()->count = 0;
        LogCapture log;
        // Both calls answer the applied change, which can be smaller than the requested one, or 0
        // when the health may not move.
        const float applied = k.damage ? CharDamage(id, k.source, k.change, 0, k.flags)
                                       : CharVitalChange(id, k.source, 1, k.change, 0, k.flags);
        EXPECT_NEAR(applied, k.applied, 1e-6f);
        EXPECT_NEAR(CharDataFind(id)->health.currentFraction, k.start + k.applied, 1e-6f) << "the record at once";
        EXPECT_NEAR(victim->copy.health.currentFraction, k.start, 1e-6f) << "the copy waits for the effect";
        CharRunReadyEffects(victim);
        EXPECT_NEAR(victim->copy.health.currentFraction, k.start + k.applied, 1e-6f) << "the effect shows it";
        const CArray<CharFloatForTest> &floats = *CharFloatsForTest();
        // Fatal on a wrong count, because the entries are indexed right after.
        ASSERT_EQ(floats.count, k.number ? 1u : 0u);
        if (k.number) {
            EXPECT_EQ(floats[0].number, k.shownNumber);
            EXPECT_EQ(floats[0].color, k.color);
            EXPECT_EQ(floats[0].source, k.source);
        }
        // The number goes out as a floating number of the victim, not as a
        // model text (whose text word would hold the number).
        const auto numbers = Posts(UI_MSG_AGENT_FLOAT_NUMBER);
        ASSERT_EQ(numbers.size(), k.number ? 1u : 0u);
        if (k.number) {
            EXPECT_EQ(numbers[0].words[0], id);
        }
        const auto messages = Posts(kVitalHealthMsg);
        ASSERT_EQ(messages.size(), k.message ? 1u : 0u);
        if (k.message) {
            // Rounds the same way for all cases and treats a gain as 0, since the message reports
            // damage only. For -0.5 of 200, d is -100: word 0 carries 100 and word 3 the signed
            // value as an unsigned word.
            const int32_t d = static_cast<int32_t>(std::lround(200.0 * double(k.change > 0 ? 0 : k.change)));
            EXPECT_EQ(messages[0].words[0], static_cast<uint32_t>(-d));
            EXPECT_EQ(messages[0].words[2], 200u);
            EXPECT_EQ(messages[0].words[3], static_cast<uint32_t>(d));
            // Tells the receiver that the numbers belong to an observed agent and not to the own
            // character.
            EXPECT_EQ(messages[0].words[4], k.victim == kObserved ? 1u : 0u);
        }
        EXPECT_EQ(Posts(kVitalFlashMsg).size(), k.flash ? 1u : 0u);
        if (k.damage && k.change > 0.0f) {
            EXPECT_NE(log.Take().find("damage gain of 0.3, applied as 0"), std::string::npos);
        }
        // The observing flag lives in the manager, not in an avatar, so removing the avatars would
        // not clear it for the next case.
        AvManagerClearFlags(kAvManagerObserving);
        // Agent 3 exists only in some of the cases, hence the lookup before each removal.
        for (AgentId a : {1u, 2u, 3u})
            if (AvAgent *avatar = AvManagerGet(a))
                AvManagerRemove(avatar);
    }
}

TEST_F(AvCharVital, ARecordChangedBeforeItsAvatarShowsWhenTheAvatarIsMade) {
    CharSetVitalMax(9, 1, 480);
    // Caps the health at 0.9 with a cap rate of 0, while the current fraction still stands at 1.
    CharSetVitalRates(9, 1, 0.9f, 0.0f);
    // No avatar exists for agent 9, so only the record changes. The loss starts from what shows,
    // min(1, 0.9) = 0.9, and leaves 0.65; taken from the uncapped value it would leave 0.75.
    const float applied = CharDamage(9, 4, -0.25f, 0, 0);
    EXPECT_FLOAT_EQ(applied, -0.25f);
    // Vital indices come from server messages: one past health is dropped.
    LogCapture log;
    // Must leave the record alone: the 0.65 checked after the avatar is made would be lower if the
    // -0.5 had been applied to a vital.
    CharVitalChange(9, 4, 7, -0.5f, 0, 0);
    EXPECT_NE(log.Take().find("vital 7 is neither energy nor health"), std::string::npos);
    // Creation copies the record as a whole, so the copy is right without running a single effect.
    AvChar *c = Make(9, 2);
    EXPECT_FLOAT_EQ(c->copy.health.currentFraction, 0.65f) << "the damage took the shown (capped) health";
    EXPECT_FLOAT_EQ(c->copy.health.capFraction, 0.9f);
    EXPECT_EQ(c->copy.health.maximum, 480u);
    AvVitalInfo info{};
    AvGetCharHealthInfo(9, &info);
    EXPECT_FLOAT_EQ(info.shown, 0.65f);
    // Not at full health: the bar shows and takes the health on the next update.
    AvTick(0.01f);
    EXPECT_FLOAT_EQ(CharStatusBarGetFraction(c), 0.65f);
}

TEST_F(AvCharVital, EnergyRatesAndMaximaReachTheCopyOnlyThroughTheirEffects) {
    AvChar *c = Make(4, 2);
    // Five changes are queued in a row on both vitals. They must all wait, and then all arrive in
    // one run.
    CharSetVitalMax(4, 0, 100);
    CharAddEnergy(4, 0, -0.3f);
    CharSetVitalCurrentRate(4, 0, 0.5f);
    CharSetVitalRates(4, 1, 0.8f, -0.1f);
    // The second energy loss: 1 - 0.3 - 0.2 = 0.5, so both the energy call and the general vital
    // call must have counted once.
    CharVitalChange(4, 0, 0, -0.2f, 0, 0);
    EXPECT_FLOAT_EQ(c->copy.energy.currentFraction, 1.0f) << "nothing before the effects run";
    EXPECT_FLOAT_EQ(c->copy.energy.currentRate, 0.0f);
    CharRunReadyEffects(c);
    EXPECT_FLOAT_EQ(c->copy.energy.currentFraction, 0.5f);
    EXPECT_FLOAT_EQ(c->copy.energy.currentRate, 0.5f);
    EXPECT_FLOAT_EQ(c->copy.health.capFraction, 0.8f);
    EXPECT_FLOAT_EQ(c->copy.health.capRate, -0.1f);
    // The record was changed at once by each call, so after the effects both sides agree.
    EXPECT_FLOAT_EQ(CharDataFind(4)->energy.currentFraction, 0.5f);
    // A maximum doubling from 100 to 200 keeps the 50 points and adds the
    // hundred new ones (a gain fills what was missing); the rate halves.
    CharSetVitalMax(4, 0, 200);
    CharRunReadyEffects(c);
    // 50 old points plus 100 new ones out of 200 make 0.75. The rate is a fraction per second, so
    // 0.5 of 100 points becomes 0.25 of 200.
    EXPECT_FLOAT_EQ(c->copy.energy.currentFraction, 0.75f);
    EXPECT_FLOAT_EQ(c->copy.energy.currentRate, 0.25f);
    EXPECT_FLOAT_EQ(CharDataFind(4)->energy.currentFraction, 0.75f);
    // The copy regenerates by its own rates in the update.
    c->Update(0.4f);
    // 0.75 + 0.25 * 0.4 = 0.85 for the energy, and 0.8 - 0.1 * 0.4 = 0.76 for the health cap,
    // which moves by its own rate in the same update.
    EXPECT_NEAR(c->copy.energy.currentFraction, 0.85f, 1e-5f);
    EXPECT_NEAR(c->copy.health.capFraction, 0.76f, 1e-5f);
    // Energy changes of another vital come from the server: dropped.
    LogCapture log;
    CharAddEnergy(4, 1, 0.5f);
    EXPECT_NE(log.Take().find("vital 1 of agent 4 is not energy, dropped"), std::string::npos);
    // Everything queued before has run, so an empty list shows that the dropped change did not
    // leave an effect behind.
    EXPECT_TRUE(ListIsEmpty(&c->effects));
}

TEST_F(AvCharVital, DeathAndResurrectionFollowTheDeadBitOnceEach) {
    AvChar *c = Make(5, 2);
    AvChar *own = Make(1, 1, kVitalOwnNumber);
    // Only this character counts as controlled, which decides below whose resurrection is
    // announced.
    own->charFlags |= kCharFlagControlled;
    CharSetVitalMax(5, 1, 300);
    CharRunReadyEffects(c);
    LogCapture log;
    // 0x10 reports death and 0 life. This form acts on avatar and record at once and queues the
    // rest, so the copy's health reaches zero only when the effect runs.
    AvCharEffect17(5, 0x10);
    EXPECT_TRUE(c->charFlags & kCharFlagDead) << "the first form marks the avatar dead at once";
    EXPECT_FLOAT_EQ(CharDataFind(5)->health.currentFraction, 0.0f);
    CharRunReadyEffects(c);
    // Dying is the short state between the effect and the action step that plays the death. The
    // dead flag stays after it, the dying flag does not.
    EXPECT_TRUE(c->charFlags & kCharFlagDying);
    EXPECT_FLOAT_EQ(c->copy.health.currentFraction, 0.0f);
    EXPECT_FLOAT_EQ(c->copy.energy.currentRate, 0.0f);
    CharStepActions(c, 0.01f);
    EXPECT_FALSE(c->charFlags & kCharFlagDying) << "the next action step shows the death";
    EXPECT_TRUE(c->charFlags & kCharFlagDead);
    // The server repeats the report: nothing shows a second time.
    AvCharEffect18(5, 0x10);
    CharRunReadyEffects(c);
    EXPECT_FALSE(c->charFlags & kCharFlagDying);
    // Called directly, past the queue, to reach the guard inside it: the call is refused with a
    // log line and changes no flag.
    CharDeath(c);
    EXPECT_FALSE(c->charFlags & kCharFlagDying);
    EXPECT_NE(log.Take().find("Death of agent 5 reported while it is dead: ignored"), std::string::npos);
    // A dead character's damage leaves the copy at zero.
    CharDamage(5, 1, -0.2f, 0, 0);
    CharRunReadyEffects(c);
    EXPECT_FLOAT_EQ(c->copy.health.currentFraction, 0.0f);
    // Resurrected with health already given: logged, and the creature takes
    // up its weapons again.
    AvCharVitalSetCurrent(5, 1, 0.5f);
    AvCharEffect18(5, 0);
    CharRunReadyEffects(c);
    EXPECT_FALSE(c->charFlags & (kCharFlagDead | kCharFlagDying));
    EXPECT_NE(log.Take().find("Tolvaric Health non-zero on resurrect"), std::string::npos);
    // The counterpart of the repeated death: for a living character the call only logs.
    CharResurrect(c);
    EXPECT_NE(log.Take().find("Resurrection of agent 5 reported while it lives: ignored"), std::string::npos);
    EXPECT_TRUE(Posts(kVitalResurrectedMsg).empty()) << "only the controlled agent's";
    // The controlled character's resurrection is announced.
    AvCharEffect17(1, 0x10);
    CharRunReadyEffects(own);
    CharStepActions(own, 0.01f);
    AvCharEffect17(1, 0);
    CharRunReadyEffects(own);
    // Exactly one post, although two characters were resurrected in this test.
    EXPECT_EQ(Posts(kVitalResurrectedMsg).size(), 1u);
}

TEST_F(AvCharVital, HitFlashLastsAFifteenthOfASecondAndLevelUpsShowWhenTheirEffectRuns) {
    AvChar *c = Make(4, 2);
    // A source of 0 means no attacker; the flash and the combat flag come all the same.
    CharVitalChange(4, 0, 1, -0.1f, 0, 0);
    CharRunReadyEffects(c);
    EXPECT_TRUE(c->charFlags & kCharFlagHitFlash);
    EXPECT_TRUE(c->charFlags & kCharFlagCombat);
    for (int i = 0; i < 10; ++i)
        AvTick(0.01f);
    // After ten ticks of 0.01 s the flash is still on and after twenty it is gone, so it ends
    // somewhere between 0.1 and 0.2 s. Margins on both sides keep rounding of the summed ticks
    // from mattering.
    EXPECT_TRUE(c->charFlags & kCharFlagHitFlash);
    for (int i = 0; i < 10; ++i)
        AvTick(0.01f);
    EXPECT_FALSE(c->charFlags & kCharFlagHitFlash);
    // The health change before has posted messages of its own.
    AvUiPostsForTest()->count = 0;
    CharSetLevel(4, 12);
    EXPECT_TRUE(Posts(UI_MSG_CHAR_LEVEL).empty()) << "the level-up waits for its effect";
    CharRunReadyEffects(c);
    ASSERT_EQ(Posts(UI_MSG_CHAR_LEVEL).size(), 1u);
    // Word 1 carries the new level, and the copy takes it in the same effect.
    EXPECT_EQ(Posts(UI_MSG_CHAR_LEVEL)[0].words[1], 12u);
    EXPECT_EQ(c->copy.level, 12u);
}

TEST_F(AvCharVital, StatusBarQuadsMatchTheModel) {
    const float fractions[] = {0.0f, 0.01f, 0.031746f, 0.5f, 0.97f, 1.0f};
    std::string args;
    // Fractions outside, styles inside: the comparison below walks the same order, because the
    // model prints plain numbers without labels.
    for (float f : fractions)
        for (uint32_t s : {0u, 1u})
            args += " " + std::to_string(double(f)) + " " + std::to_string(s);
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Avatar/av_status_bar_model.py") + args);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream model(run.output);
    for (float f : fractions)
        for (uint32_t s : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "fraction " << f << " style " << s);
            float quads[kCharBarVertices][kCharBarFloats];
            // The fraction passes through the same six-decimal text that the model received, so
            // both sides compute from one value and not from two that differ by the rounding.
            CharStatusBarBuildQuads(std::stof(std::to_string(double(f))), s, quads);
            for (uint32_t v = 0; v < kCharBarVertices; ++v)
                for (uint32_t k = 0; k < kCharBarFloats; ++k) {
                    double expected = 0.0;
                    // Stops at once when the model prints fewer numbers than expected; reading on
                    // would compare every later value against a failed extraction.
                    ASSERT_TRUE(model >> expected);
                    EXPECT_NEAR(quads[v][k], expected, 2e-5) << "vertex " << v << " value " << k;
                }
        }
}

TEST_F(AvCharVital, StatusBarShowsForMarkedCharactersAndHurtOnesOnly) {
    AvChar *c = Make(6, 2);
    AvChar *own = Make(1, 1, kVitalOwnNumber);
    struct Case {
        const char *what;
        AvChar *who;
        uint32_t marks;
        float health;
        float x;  // distance from the viewer, along x
        bool dead;
        bool shown;
    };
    const Case cases[] = {
        {"unselected at full health", c, 0, 1.0f, 1000.0f, false, false},
        {"selected at full health", c, kAvFlagSelected, 1.0f, 1000.0f, false, true},
        {"secondary marker at full health", c, kAvFlagSecondaryMarker, 1.0f, 1000.0f, false, true},
        {"hurt", c, 0, 0.6f, 1000.0f, false, true},
        {"hurt but dead", c, 0, 0.6f, 1000.0f, true, false},
        {"hurt, too near", c, 0, 0.6f, 50.0f, false, false},
        {"hurt, too far", c, 0, 0.6f, 3500.0f, false, false},
        {"the own character", own, kAvFlagSelected, 0.5f, 1000.0f, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        AvChar *who = k.who;
        // Clears the marker bits left by the previous case and keeps the other flags, as both
        // avatars are used again and again.
        who->flags = (who->flags & ~0x190u) | k.marks;
        // The copy is set, not the record, since the bar shows what the avatar has already been
        // told by its effects.
        who->copy.health.currentFraction = k.health;
        who->charFlags = k.dead ? who->charFlags | kCharFlagDead : who->charFlags & ~kCharFlagDead;
        who->position = {k.x, 0.0f, -500.0f};
        // The plain question and the step that draws must agree, so both are checked for each
        // case.
        EXPECT_EQ(CharStatusBarWanted(who), k.shown ? 1u : 0u);
        // A fresh list for each case, so the count is the bar's own contribution.
        CArray<HGrModel> models;
        EXPECT_EQ(CharStatusBarStep(who, &models), k.shown ? 1u : 0u);
        EXPECT_EQ(models.count, k.shown ? 1u : 0u) << "the bar joins the draw list";
    }
    // The primary marker adds the bobbing marker.
    c->flags |= kAvFlagPrimaryMarker;
    // The last case with this creature left it too far away. Back at 1000 units and still hurt at
    // 0.6, it gets its bar, and the marker makes two models.
    c->position = {1000.0f, 0.0f, -500.0f};
    CArray<HGrModel> models;
    CharStatusBarStep(c, &models);
    EXPECT_EQ(models.count, 2u);
}

// The bar's quads lie in the model's plane x = 0 and run along its y axis:
// from any heading the bar must turn its face to the viewer and run across
// the view, its empty end on the viewer's right (altitude grows towards -z),
// or the camera sees it edge-on as a line of no pixels.
TEST_F(AvCharVital, StatusBarFacesTheViewerFromEveryHeading) {
    AvChar *c = Make(6, 2);
    // Without a marker only a hurt character gets a bar, so half health is what makes the step
    // produce a model.
    c->copy.health.currentFraction = 0.5f;
    const Vec3 at = {1000.0f, 0.0f, -500.0f};
    for (float degrees : {90.0f, 90.36f, 0.0f, 30.0f, 135.0f, 200.0f, 290.0f}) {
        SCOPED_TRACE(degrees);
        const float a = degrees * 3.14159265f / 180.0f;
        // Unit vector on the ground from the viewer to the character; the expected directions
        // below are all derived from it.
        const Vec2 h = {std::cos(a), std::sin(a)};
        c->position = at;
        // Puts the viewer 600 units back along the heading and 250 higher, looking at the
        // character. The height checks that the bar turns on the ground only and does not tilt
        // towards the eye.
        AvSetViewer(Vec3{at.x - 600.0f * h.x, at.y - 600.0f * h.y, at.z - 250.0f}, at);
        CArray<HGrModel> models;
        ASSERT_EQ(CharStatusBarStep(c, &models), 1u);
        // The bar's transform is loaded into a pushed entry and popped afterwards, so the stack is
        // the same for every heading.
        GrTransPush(GR_TRANS_MODEL);
        GrModelLoadTransform(models.data[0], 0);
        // Two directions and one point. The directions go through the vector transform, which
        // leaves out the translation; the origin goes through the point transform to find where
        // the bar stands.
        Vec3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        GrTransTransformVectors(GR_TRANS_MODEL, 0, 2, axes);
        GrTransTransformPoints(GR_TRANS_MODEL, 0, 1, axes + 2);
        GrTransPop(GR_TRANS_MODEL, 1);
        ArrayDestroy(&models);
        // The viewer's ground heading is normalised by the fast inverse
        // length, within a thousandth.
        constexpr float kNear = 2e-3f;
        EXPECT_NEAR(axes[0].x, -h.x, kNear) << "the face turns to the viewer";
        EXPECT_NEAR(axes[0].y, -h.y, kNear);
        // For heading 0 the viewer looks along +x, h is (1, 0), and the bar's y axis must come out
        // as (0, -1).
        EXPECT_NEAR(axes[1].x, h.y, kNear) << "the bar runs to the viewer's right";
        EXPECT_NEAR(axes[1].y, -h.x, kNear);
        EXPECT_NEAR(axes[0].z, 0.0f, kNear);
        EXPECT_NEAR(axes[1].z, 0.0f, kNear);
        // Only the ground position is compared; the height of the bar above the character is left
        // open.
        EXPECT_NEAR(axes[2].x, at.x, 1e-3f) << "over the character";
        EXPECT_NEAR(axes[2].y, at.y, 1e-3f);
    }
}

TEST_F(AvCharVital, StatusBarRebuildsOnHalfPercentStepsAndAtZero) {
    AvChar *c = Make(6, 2);
    const struct {
        float set;
        float built;
    } steps[] = {{0.5f, 0.5f}, {0.503f, 0.5f}, {0.506f, 0.506f}, {1.7f, 1.0f}, {0.003f, 0.003f}, {0.0f, 0.0f},
                 {-2.0f, 0.0f}};
    // One avatar goes through all steps, so each result depends on the fraction built before it.
    // From 0.5, 0.503 is under half a percent away and keeps the old bar, while 0.506 rebuilds.
    for (const auto &s : steps) {
        CharStatusBarSetFraction(c, s.set);
        // 1.7 and -2 are clamped to 1 and 0. The step from 0.003 to 0 is smaller than half a
        // percent but must rebuild all the same, or an empty bar would keep a sliver.
        EXPECT_FLOAT_EQ(CharStatusBarGetFraction(c), s.built) << "set " << s.set;
    }
}

}  // namespace
