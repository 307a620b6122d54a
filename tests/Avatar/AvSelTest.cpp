// The selection: the automatic candidate against a numpy model of its score
// over random layouts and facings, its stickiness and the every-second-
// frame choice, the marker rule (primary, secondary, none under a mode-3
// target) with the selection message, the marker kinds' overlays, hiding
// and restoring, the remembered target, an agent that vanished before its
// selection was handled, and the flag slots and the click marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Avatar/AvFixture.h"
#include "Avatar/AvSelInt.h"
#include "Avatar/AvTrailFixture.h"
#include "Client/Av/AvApi.h"
#include "Client/Av/AvLeastInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvFixture;
using avtest::TestAvatar;
using avtest::TheWorld;

// Relation classes (the character avatars' modes) by agent; 1 otherwise.
std::map<AgentId, uint32_t> &SelRelations() {
    // The map lives for the whole program, so SetUp clears it before each test of the AvSel
    // fixture.
    static std::map<AgentId, uint32_t> relations;
    return relations;
}

// Character records by key (word 4 the flags).
std::map<uint32_t, std::vector<uint32_t>> &SelRecords() {
    // The characterData hook hands out pointers into these vectors. Entries of a std::map do not
    // move, so adding a record leaves the pointers to the others valid.
    static std::map<uint32_t, std::vector<uint32_t>> records;
    return records;
}

// A character client that knows only the records the test gives: character
// avatars without model.
void SelCharacterClient() {
    // An unknown key must answer null and not an empty record. The other hooks give neutral
    // answers, mostly zero, so that what a test sees comes from the relations and records it
    // entered itself.
    g_avCharWorld.characterData = [](uint32_t key) -> const uint32_t * {
        auto it = SelRecords().find(key);
        return it == SelRecords().end() ? nullptr : it->second.data();
    };
    g_avCharWorld.characterLevel = [](AgentId) -> uint32_t { return 0; };
    g_avCharWorld.playerAppearance = [](AgentId, uint32_t, uint32_t *) -> uint32_t { return 0; };
    g_avCharWorld.equipment = [](AgentId, AvCharEquipPiece *) -> uint32_t { return 0; };
    g_avCharWorld.agentName = [](AgentId) -> const char16_t * { return u"Tolvaric"; };
    g_avCharWorld.ownPlayerNumber = []() -> uint32_t { return 0; };
    g_avCharWorld.teamCount = []() -> uint32_t { return 1; };
    g_avCharWorld.playerInfoWord1 = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.hideOwnTag = []() -> uint32_t { return 0; };
    g_avCharWorld.playerTitle = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.titleText = [](uint32_t, uint32_t) -> TextString { return nullptr; };
    g_avCharWorld.guildTag = [](uint32_t, const char16_t **) -> uint32_t { return 0; };
    g_avCharWorld.ownGuildId = []() -> uint32_t { return 0; };
    g_avCharWorld.guildRelationRank = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.partyHasPlayer = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.partyHasHero = [](AgentId) -> uint32_t { return 0; };
    g_avCharWorld.missionHasAlly = [](AgentId) -> uint32_t { return 0; };
    g_avCharWorld.isAlly = [](AgentId) -> uint32_t { return 0; };
    g_avCharWorld.preferenceFlag = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.referenceHeight = []() -> float { return 100.0f; };
    g_avCharWorld.teamColor = [](uint32_t, uint32_t) -> uint32_t { return 0xffffffffu; };
    g_avCharWorld.playerComposite = [](uint32_t, uint32_t, uint32_t, const Vec3 &, HModel *model,
                                       float *scale) -> HComposite {
        *model = HModel{};
        *scale = 1.0f;
        // No composite and no model, but both outputs are still written, so the caller never reads
        // an unset scale.
        return HComposite{};
    };
    g_avCharWorld.monsterComposite = [](uint32_t, uint32_t, const Vec3 &, HModel *model, float *scale) -> HComposite {
        *model = HModel{};
        *scale = 1.0f;
        return HComposite{};
    };
}

// Copies the posts out and then empties the shared list, so a call returns just what was posted
// since the call before it.
std::vector<AvUiPostForTest> SelTakePosts() {
    CArray<AvUiPostForTest> *posts = AvUiPostsForTest();
    std::vector<AvUiPostForTest> out(posts->data, posts->data + posts->count);
    ArrayTruncate(posts, 0);
    return out;
}

// The selection messages among the posts, as their six words.
std::vector<std::vector<uint32_t>> SelMessages() {
    // Taking the posts drops those with other codes too. A bare call therefore serves to throw
    // away everything posted so far.
    std::vector<std::vector<uint32_t>> out;
    for (const AvUiPostForTest &post : SelTakePosts())
        if (post.code == UI_MSG_SELECTION_CHANGED && post.count == 6)
            out.emplace_back(post.words, post.words + 6);
    return out;
}

class AvSel : public AvFixture {
protected:
    void SetUp() override {
        SelCharacterClient();
        SelRelations().clear();
        SelRecords().clear();
        AvFixture::SetUp();
        AvInterfaceInit();
        g_avIfaceWorld.agentRelation = [](AgentId agent) -> uint32_t {
            auto it = SelRelations().find(agent);
            return it == SelRelations().end() ? 1 : it->second;
        };
        // Setting up may post as well; those posts are discarded so that a test counts its own
        // messages alone.
        SelTakePosts();
    }
    void TearDown() override {
        AvFixture::TearDown();
        AvInterfaceInstall(nullptr);
        AvIfaceQueriesReset();
        AvCharQueriesReset();
        AvResetAvatarsForTest();
        SelTakePosts();
    }
    // A character avatar of the agent at (x, y) with the mode and key.
    static AvAgent *Char(AgentId id, float x, float y, uint32_t mode = 1, uint32_t key = 0) {
        // Position and relation are entered before AvCharCreate, so they are in place when the
        // avatar is built. With key 0 the character has no record unless a test adds one under
        // that key.
        TheWorld().agents[id].x = x;
        TheWorld().agents[id].y = y;
        SelRelations()[id] = mode;
        AvCharCreate(id, key);
        AvAgent *avatar = AvManagerGet(id);
        EXPECT_TRUE(avatar && CharFromAgent(id)) << id;
        return avatar;
    }
    // Reduces the flags to the three marker bits. An agent without avatar reads as 0, the same as
    // one that shows no marker.
    static uint32_t Markers(AgentId id) {
        const AvAgent *avatar = AvManagerGet(id);
        return avatar ? avatar->flags & (kAvFlagPrimaryMarker | kAvFlagSecondaryMarker | kAvFlagSelected) : 0;
    }
};

// ---------------------------------------------------------------------------
// The automatic candidate
// ---------------------------------------------------------------------------
TEST_F(AvSel, ScoredChoiceMatchesTheNumpyModelOverRandomLayoutsAndFacings) {
    // The test runs in two passes: all scenes are generated and written to one file, the Python
    // model scores them in a single run, and then the scenes are replayed against SelScoredChoice
    // in the same order.
    struct Scene {
        Vec3 focus;
        Vec3 viewerTarget;
        float stickiness;
        uint32_t candidate;
        std::vector<std::pair<float, float>> agents;
        Vec2 facing;
    };
    // The fixed seed repeats the same scenes from run to run, which the minimum counts at the end
    // depend on. Adding or moving a draw changes all the scenes after it.
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Scene> scenes(800);
    std::string file;
    for (Scene &s : scenes) {
        // The elements of a braced list are evaluated from left to right, so the draws land in x
        // and y in a fixed order. The arguments of an ordinary call would not promise that.
        s.focus = {unit(rng) * 4000.0f - 2000.0f, unit(rng) * 4000.0f - 2000.0f, 0.0f};
        const float angle = unit(rng) * 6.2831853f;
        s.viewerTarget = {s.focus.x + 300.0f * std::cos(angle), s.focus.y + 300.0f * std::sin(angle), 0.0f};
        // A draw of 0.37 gives 1 + 3 = 4 agents.
        uint32_t n = 1 + uint32_t(unit(rng) * 10.0f);
        // Rivals: two agents of nearly equal score, ahead and near or far,
        // where the stickiness decides.
        uint32_t rivals = 0;
        if (unit(rng) < 0.4f) {
            // The shared distance is 40 to 150 or 300 to 1100. Each rival then strays by up to
            // 0.15 radians and 10 % from it: at 100 units they stand between 90 and 110.
            const float r = unit(rng) < 0.5f ? 40.0f + 110.0f * unit(rng) : 300.0f + 800.0f * unit(rng);
            for (uint32_t i = 0; i < 2; ++i) {
                const float a = angle + (unit(rng) - 0.5f) * 0.3f, ri = r * (1.0f + (unit(rng) - 0.5f) * 0.2f);
                s.agents.emplace_back(s.focus.x + ri * std::cos(a), s.focus.y + ri * std::sin(a));
            }
            rivals = 2;
            // The agent count must cover the two rivals already placed, even when the draw gave
            // one.
            n = std::max(n, rivals);
        }
        for (uint32_t i = rivals; i < n; ++i) {
            // Near ones (distance counts), a wide ring (facing counts) and
            // some out of range.
            const float reach = unit(rng) < 0.35f ? 220.0f : 1500.0f;
            // The square root spreads the agents evenly over the disc instead of crowding them at
            // its centre: a draw of 0.25 lands at half the reach, 750 of 1500.
            const float a = unit(rng) * 6.2831853f, r = reach * std::sqrt(unit(rng));
            s.agents.emplace_back(s.focus.x + r * std::cos(a), s.focus.y + r * std::sin(a));
        }
        // Half of the scenes have no stickiness at all; the others get a partly worn one.
        s.stickiness = unit(rng) < 0.5f ? 0.0f : unit(rng) * kSelStickiness;
        // Agents are numbered from 1 because 0 means nobody. The remainder keeps the number in
        // range should the product round up to n: with n = 4, 4 % 4 is 0 and the candidate is
        // agent 1.
        s.candidate = unit(rng) < 0.25f ? 0 : 1 + uint32_t(unit(rng) * float(n)) % n;
        // With rivals the candidate is one of the two, since stickiness can tip the balance only
        // for an agent that holds the place.
        if (rivals)
            s.candidate = 1 + uint32_t(unit(rng) < 0.5f);
        // The facing the choice reads: the viewer's ground direction.
        AvSetViewer(Vec3{s.focus.x, s.focus.y, -500.0f}, s.viewerTarget);
        // Read back from the viewer instead of reusing the angle, so the model scores with the
        // same rounded floats as the code under test.
        s.facing = *AvGetViewerGroundDirection();
        char head[160];
        // Nine significant digits carry a 32-bit float through text without loss. With fewer, the
        // model would score slightly different positions and disagree in close scenes.
        std::snprintf(head, sizeof head, "%u %.9g %.9g %.9g %.9g %.9g %u", n, double(s.facing.x),
                      double(s.facing.y), double(s.focus.x), double(s.focus.y), double(s.stickiness), s.candidate);
        file += head;
        for (const auto &[x, y] : s.agents) {
            char xy[64];
            std::snprintf(xy, sizeof xy, " %.9g %.9g", double(x), double(y));
            file += xy;
        }
        file += "\n";
    }
    TempDir dir;
    const std::string path = dir.Path() + "/scenes.txt";
    WriteWholeFile(path, file);
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Avatar/av_select_model.py") + " " + path);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    uint32_t decided = 0, nobody = 0, kept = 0, far = 0, sticky = 0;
    for (const Scene &s : scenes) {
        uint32_t want = 0, ambiguous = 0, byStickiness = 0;
        // One result per scene, in file order: the agent the model chooses, whether the choice
        // lies within rounding, and whether the stickiness decided it.
        lines >> want >> ambiguous >> byStickiness;
        ASSERT_FALSE(lines.fail());
        // Has to be set again, because the generating pass left the viewer of the last scene
        // behind.
        AvSetViewer(Vec3{s.focus.x, s.focus.y, -500.0f}, s.viewerTarget);
        AvManagerSetFocus(s.focus);
        for (uint32_t i = 0; i < s.agents.size(); ++i) {
            TheWorld().agents[i + 1].x = s.agents[i].first;
            TheWorld().agents[i + 1].y = s.agents[i].second;
            // Ids are the index plus one, matching the numbers the model returns.
            ASSERT_EQ(AvManagerAdd(new TestAvatar(i + 1, kAvCategoryChar)), 1u);
        }
        const AgentId got = SelScoredChoice(s.candidate, s.stickiness);
        // Where rounding could tip the choice either way the model's answer is no reference, so
        // the scene is neither compared nor counted.
        if (!ambiguous) {
            EXPECT_EQ(got, want) << "scene " << decided + 1 << " candidate " << s.candidate << " stickiness "
                                 << s.stickiness;
            ++decided;
            nobody += want == 0;
            sticky += byStickiness;
            kept += want != 0 && want == s.candidate;
            // The test for nobody comes first, since want - 1 would otherwise index far outside
            // the agents.
            far += want != 0 && std::hypot(s.agents[want - 1].first - s.focus.x,
                                           s.agents[want - 1].second - s.focus.y) > 168.0f;
        }
        // Empties the manager, or the agents of this scene would compete in the next one.
        for (uint32_t i = 0; i < s.agents.size(); ++i)
            AvManagerRemove(AvManagerGet(i + 1));
    }
    // These minimums guard the generator: a change that no longer produced some kind of scene
    // would leave the comparison passing with that case unchecked. At most 39 of the 800 scenes
    // may be ambiguous.
    EXPECT_GT(decided, 760u) << "few scenes lie within rounding";
    EXPECT_GT(nobody, 20u) << "scenes where nobody scores";
    EXPECT_GT(kept, 100u) << "scenes where the candidate keeps its place";
    EXPECT_GT(far, 100u) << "scenes won by facing beyond the near range";
    EXPECT_GT(sticky, 40u) << "scenes the stickiness decides";
}

TEST_F(AvSel, TheCandidateStaysWhileTheStickinessLastsAndChoosesEverySecondFrame) {
    AvSetViewer(Vec3{0.0f, 0.0f, -500.0f}, Vec3{300.0f, 0.0f, 0.0f});  // facing +x
    AvManagerSetFocus(Vec3{0.0f, 0.0f, 0.0f});
    Char(6, 150.0f, 0.0f, 3);  // the scored choice looks at mode-3 characters
    // The switches return their previous setting: 0 here because the mode was off, and 1 when it
    // is switched off further down.
    EXPECT_EQ(AvSetAutoHoverNearest(1), 0u);
    EXPECT_EQ(AvGetHoverAgent(), 6u) << "switching the scored mode on chooses at once";
    EXPECT_EQ(AvGetSelectedAgent(), 6u) << "without a target the candidate is the selected agent";
    EXPECT_FLOAT_EQ(SelGetStateForTest().stickiness, kSelStickiness);
    EXPECT_EQ(Markers(6), uint32_t{kAvFlagPrimaryMarker});

    // 5 lies straight ahead and nearer: about 9 % better, and found first,
    // but the fresh candidate's 10 % holds while the stickiness is whole.
    Char(5, 100.0f, 0.0f, 3);
    // A frame of no length wears nothing off the stickiness, so the nearer agent 5 has to beat it
    // whole and fails.
    SelAdvance(0.0f);
    EXPECT_EQ(AvGetHoverAgent(), 6u);
    SelAdvance(0.05f);
    EXPECT_EQ(AvGetHoverAgent(), 6u) << "the choice runs every second frame";
    SelAdvance(0.05f);
    EXPECT_EQ(AvGetHoverAgent(), 5u) << "a stickiness of 0.1 no longer holds it";
    EXPECT_FLOAT_EQ(SelGetStateForTest().stickiness, kSelStickiness) << "a new candidate is sticky again";
    EXPECT_EQ(Markers(6), 0u);
    EXPECT_EQ(Markers(5), uint32_t{kAvFlagPrimaryMarker});

    // The nearest mode looks at mode-6 characters within 200 units.
    Char(7, 0.0f, 180.0f, 6);
    EXPECT_EQ(AvSetAutoHoverNearest(0), 1u);
    EXPECT_EQ(AvGetHoverAgent(), 0u) << "no mode left on: nobody";
    EXPECT_EQ(AvSetAutoHoverSecond(1), 0u);
    EXPECT_EQ(AvGetHoverAgent(), 7u);
    // Agent 7 was 180 units away and is now 220, just out of the nearest mode's range.
    AvManagerSetFocus(Vec3{0.0f, 400.0f, 0.0f});
    // Two frames, because one alone may fall between two choices.
    SelAdvance(0.05f);
    SelAdvance(0.05f);
    EXPECT_EQ(AvGetHoverAgent(), 0u) << "nobody within 200";
    // Both on: the scored choice first, the nearest when it finds nobody.
    EXPECT_EQ(AvSetAutoHoverNearest(1), 0u);
    // From the moved focus agent 5 is 412 units away and well off the +x facing, and agent 7 is
    // still 220 away, so neither mode finds anybody.
    EXPECT_EQ(AvGetHoverAgent(), 0u) << "the mode-3 ones are beyond the facing's reach";
    AvManagerSetFocus(Vec3{0.0f, 0.0f, 0.0f});
    SelAdvance(0.05f);
    SelAdvance(0.05f);
    // Agent 7 is within 200 again, but the scored choice is asked first and finds agent 5 straight
    // ahead.
    EXPECT_EQ(AvGetHoverAgent(), 5u);
}

// ---------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------
TEST_F(AvSel, MarkersFollowTheRuleAndEveryChangeIsAnnounced) {
    Char(1, 0.0f, 0.0f);
    Char(2, 100.0f, 0.0f);
    Char(3, 200.0f, 0.0f, 3);  // mode 3
    constexpr uint32_t P = kAvFlagPrimaryMarker, S = kAvFlagSecondaryMarker;
    const struct {
        const char *what;
        AgentId target, candidate;
        uint32_t markers[3];  // of agents 1, 2, 3
        // The words come in three pairs, a value and whether it changed: the selected agent (the
        // target, or the candidate when there is none), the candidate, and the target. In the
        // second row the target goes from 0 to 1 beside candidate 2, which gives 1 1, 2 0, 1 1.
        std::vector<uint32_t> message;
    } rows[] = {
        {"a candidate alone has the primary marker", 0, 2, {0, P, 0}, {2, 1, 2, 1, 0, 0}},
        {"a target takes it; the candidate shows the secondary", 1, 2, {P, S, 0}, {1, 1, 2, 0, 1, 1}},
        {"a target that is the candidate shows one marker", 2, 2, {0, P, 0}, {2, 1, 2, 0, 2, 1}},
        {"a mode-3 target suppresses the secondary", 3, 2, {0, 0, P}, {3, 1, 2, 0, 3, 1}},
        {"a target without candidate", 1, 0, {P, 0, 0}, {1, 1, 0, 1, 1, 1}},
        {"the candidate moves beside the target", 1, 3, {P, 0, S}, {1, 0, 3, 1, 1, 0}},
        {"nobody", 0, 0, {0, 0, 0}, {0, 1, 0, 1, 0, 1}},
    };
    // A row starts from the selection the row before it left, so the changed words hold for this
    // order alone. Inserting or moving a row means working out the messages of its successor
    // again.
    for (const auto &r : rows) {
        SelSetMarkers(r.target, r.candidate);
        for (AgentId id = 1; id <= 3; ++id)
            EXPECT_EQ(Markers(id), r.markers[id - 1]) << r.what << ": agent " << id;
        const auto messages = SelMessages();
        ASSERT_EQ(messages.size(), 1u) << r.what;
        EXPECT_EQ(messages[0], r.message) << r.what;
        SelSetMarkers(r.target, r.candidate);
        EXPECT_TRUE(SelMessages().empty()) << r.what << ": the same selection again changes nothing";
    }

    // A target whose mode becomes 3 takes the candidate's secondary marker
    // away when the markers are refreshed.
    SelSetMarkers(1, 2);
    EXPECT_EQ(Markers(2), S);
    // Changes agent 1's mode to 3 without touching the selection. It is the following tick that
    // refreshes the markers and drops the secondary one of agent 2.
    AvCharEffect8(1, 3);
    AvTick(0.01f);
    EXPECT_EQ(CharFromAgent(1)->mode, 3u);
    EXPECT_EQ(Markers(1), P);
    EXPECT_EQ(Markers(2), 0u);
}

// The kinds of ground marker: one table of layers, textures, creation
// values and the layer values set afterwards.
struct SelOverlayCall {
    uint32_t layers;
    HGrTexture textures[2];
    float radius;
    uint32_t values[2];
    // Stays empty at creation; the setParams hook fills it in afterwards on the latest call.
    std::vector<MapOverlayStageParam> params;
};
std::vector<SelOverlayCall> &SelOverlayCalls() {
    static std::vector<SelOverlayCall> calls;
    return calls;
}
// Stand-in handles for the direct calls (never closed); none for avatars,
// which would place and close theirs.
bool g_selOverlayStandIns = false;

TEST_F(AvSel, MarkerKindsMakeTheirOverlays) {
    AvSelOverlayPort port;
    port.create = [](uint32_t layers, const HGrTexture *textures, float radius, const uint32_t *values) {
        // A marker of one layer hands over one texture and one value, so the second ones are not
        // read but recorded as null and 0, as the table below expects them.
        SelOverlayCall call{layers, {textures[0], layers > 1 ? textures[1] : nullptr}, radius,
                            {values[0], layers > 1 ? values[1] : 0}, {}};
        SelOverlayCalls().push_back(call);
        // The handle is made from the number of calls, 0x1001 for the first one. It is not null,
        // which SelCreateMarker's result is checked for, and the hooks here never look behind it.
        return g_selOverlayStandIns ? reinterpret_cast<HMapOverlay>(uintptr_t(0x1000 + SelOverlayCalls().size()))
                                    : HMapOverlay{};
    };
    port.setParams = [](HMapOverlay, uint32_t count, const MapOverlayStageParam *params) {
        // Belongs to the overlay created last, so a creation must have been recorded before values
        // are set.
        SelOverlayCalls().back().params.assign(params, params + count);
    };
    SelSetOverlayPort(&port);
    g_selOverlayStandIns = true;
    HGrTexture textures[2];
    // Kind 0 is drawn with the first of the two textures, kinds 1 and 2 with the second.
    SelMarkerTextures(textures);
    const HGrTexture A = textures[0], B = textures[1];
    const struct {
        uint32_t kind;
        uint32_t layers;
        HGrTexture textures[2];
        uint32_t values[2];
        std::vector<std::tuple<uint32_t, uint32_t, float>> params;
    } rows[] = {
        {0, 1, {A, nullptr}, {18, 0}, {{0, 6, 0.785398f}}},
        {1, 2, {B, B}, {6, 6}, {{0, 3, 0.25f}, {0, 5, 0.333333f}, {1, 3, 0.25f}, {1, 5, 0.333333f}, {1, 4, 1.5f}}},
        {2, 1, {B, nullptr}, {2, 0}, {}},
    };
    for (const auto &r : rows) {
        // Cleared for each row, so entry 0 is the call this row caused.
        SelOverlayCalls().clear();
        EXPECT_TRUE(SelCreateMarker(r.kind, 37.5f)) << r.kind;
        ASSERT_EQ(SelOverlayCalls().size(), 1u) << r.kind;
        const SelOverlayCall &call = SelOverlayCalls()[0];
        EXPECT_EQ(call.layers, r.layers) << r.kind;
        EXPECT_EQ(call.textures[0], r.textures[0]) << r.kind;
        EXPECT_EQ(call.textures[1], r.textures[1]) << r.kind;
        EXPECT_EQ(call.radius, 37.5f) << r.kind;
        EXPECT_EQ(call.values[0], r.values[0]) << r.kind;
        EXPECT_EQ(call.values[1], r.values[1]) << r.kind;
        // The sizes must agree before the loop indexes the recorded values by the expected ones.
        ASSERT_EQ(call.params.size(), r.params.size()) << r.kind;
        for (size_t i = 0; i < r.params.size(); ++i) {
            EXPECT_EQ(call.params[i].stage, std::get<0>(r.params[i])) << r.kind;
            EXPECT_EQ(call.params[i].index, std::get<1>(r.params[i])) << r.kind;
            EXPECT_FLOAT_EQ(call.params[i].value, std::get<2>(r.params[i])) << r.kind;
        }
    }
    // The kinds run from 0 to 2; the next number is caught by an assertion.
    EXPECT_ASSERTS(SelCreateMarker(3, 10.0f));
    g_selOverlayStandIns = false;

    // A character's marker is the kind its slot 0 names (1 here).
    Char(4, 0.0f, 0.0f);
    SelOverlayCalls().clear();
    // Selecting creates a single overlay, sized by the avatar's own radius.
    SelSetTarget(4);
    ASSERT_EQ(SelOverlayCalls().size(), 1u);
    EXPECT_EQ(SelOverlayCalls()[0].layers, 2u) << "kind 1";
    EXPECT_FLOAT_EQ(SelOverlayCalls()[0].radius, AvManagerGet(4)->radius);
    SelOverlayCalls().clear();
    AvSetHighlightAgent(4);
    EXPECT_TRUE(SelOverlayCalls().empty()) << "the primary marker stands for the highlight's ring";
    // Without the target the primary marker goes, and the highlight, still on agent 4, now needs
    // the ring it did without.
    SelSetTarget(0);
    EXPECT_EQ(SelOverlayCalls().size(), 1u) << "the highlight keeps a ring of its own";
    SelSetOverlayPort(nullptr);
}

// ---------------------------------------------------------------------------
// Hiding, forgetting and returning
// ---------------------------------------------------------------------------
TEST_F(AvSel, HidingClearsTheMarkersAndTheEndRestoresWhatIsStillSelectable) {
    Char(1, 0.0f, 0.0f);
    Char(2, 100.0f, 0.0f);
    // The record is found through key 77, which agent 3 is created with. Agents 1 and 2 use key 0,
    // have no record and stay selectable.
    SelRecords()[77] = {0, 0, 0, 0, 0x10000, 0, 0, 0};  // never selectable
    Char(3, 200.0f, 0.0f, 1, 77);
    SelSetMarkers(1, 2);
    AvSetHighlightAgent(2);
    AvHideBegin();
    EXPECT_EQ(AvGetTarget(), 0u);
    EXPECT_EQ(AvGetHoverAgent(), 0u);
    EXPECT_EQ(AvGetHighlightAgent(), 0u);
    for (AgentId id = 1; id <= 2; ++id)
        EXPECT_EQ(Markers(id), 0u) << id;
    // The attempt must also leave the saved selection alone: after the end the target is 1 again,
    // not 2.
    AvSetTarget(2);
    EXPECT_EQ(AvGetTarget(), 0u) << "nothing is selected while hidden";
    AvHideEnd();
    EXPECT_EQ(AvGetTarget(), 1u) << "the target returns";
    EXPECT_EQ(AvGetHoverAgent(), 0u) << "without the candidate";
    EXPECT_EQ(AvGetHighlightAgent(), 2u);
    EXPECT_EQ(Markers(1), uint32_t{kAvFlagPrimaryMarker});
    // The candidate is not restored, so agent 2 carries the highlight's flag without a secondary
    // marker.
    EXPECT_EQ(Markers(2), uint32_t{kAvFlagSelected});

    // A target whose record forbids selection, or whose avatar went, stays
    // away.
    SelSetMarkers(3, 0);
    AvHideBegin();
    AvHideEnd();
    EXPECT_EQ(AvGetTarget(), 0u);
    SelSetMarkers(1, 0);
    AvHideBegin();
    // Removed while hidden, so the saved target no longer has an avatar when the end looks for it.
    AvCharRemove(1);
    AvHideEnd();
    EXPECT_EQ(AvGetTarget(), 0u);
}

TEST_F(AvSel, AForgottenTargetReturnsWithItsNewAvatar) {
    Char(1, 0.0f, 0.0f);
    Char(2, 100.0f, 0.0f);
    SelSetMarkers(1, 2);
    AvSetHighlightAgent(1);
    // Agent 1 is both target and highlight here. Its removal clears both, but the target is
    // remembered by its id.
    AvCharRemove(1);
    EXPECT_EQ(AvGetTarget(), 0u);
    EXPECT_EQ(AvGetHighlightAgent(), 0u);
    EXPECT_EQ(AvGetHoverAgent(), 2u);
    EXPECT_EQ(Markers(2), uint32_t{kAvFlagPrimaryMarker}) << "the candidate alone shows the primary marker";
    EXPECT_EQ(SelGetStateForTest().remembered, 1u);
    Char(1, 0.0f, 0.0f);
    EXPECT_EQ(AvGetTarget(), 1u) << "the remembered target is selected again";
    EXPECT_EQ(Markers(1), uint32_t{kAvFlagPrimaryMarker});
    EXPECT_EQ(Markers(2), uint32_t{kAvFlagSecondaryMarker});

    // A second report of the agent replaces its avatar and keeps it selected.
    AvCharCreate(1, 0);
    EXPECT_EQ(AvGetTarget(), 1u);
    EXPECT_EQ(Markers(1), uint32_t{kAvFlagPrimaryMarker});

    // Choosing another target forgets the remembered one; a gadget is not
    // remembered at all.
    AvCharRemove(1);
    // Agent 1 is remembered at this point, having just been removed as the target. An explicit
    // choice replaces that memory, so its return does not take the target away from agent 2.
    SelSetTarget(2);
    Char(1, 0.0f, 0.0f);
    EXPECT_EQ(AvGetTarget(), 2u);
    // Remembering depends on the category: the same steps of selecting and removing leave no
    // remembered id for a gadget.
    TestAvatar *gadget = new TestAvatar(9, kAvCategoryGadget);
    ASSERT_EQ(AvManagerAdd(gadget), 1u);
    SelSetTarget(9);
    AvManagerRemove(gadget);
    EXPECT_EQ(AvGetTarget(), 0u);
    EXPECT_EQ(SelGetStateForTest().remembered, 0u);
}

// The server removes agents between a click and its handling.
TEST_F(AvSel, SelectingAVanishedAgentSelectsNobody) {
    Char(1, 0.0f, 0.0f);
    Char(2, 100.0f, 0.0f);
    SelSetMarkers(1, 2);
    // Called for its side effect: it discards the message of the selection above, so that one
    // message is left to count below.
    SelMessages();
    LogCapture log;
    AvSetTarget(77);
    EXPECT_NE(log.Take().find("AvSelect: agent 77 has no avatar"), std::string::npos);
    // The failed selection does not fall back to the earlier target, agent 1, but clears it.
    EXPECT_EQ(AvGetTarget(), 0u);
    EXPECT_EQ(AvGetHoverAgent(), 2u) << "the candidate stays";
    EXPECT_EQ(Markers(1), 0u);
    EXPECT_EQ(Markers(2), uint32_t{kAvFlagPrimaryMarker});
    const auto messages = SelMessages();
    ASSERT_EQ(messages.size(), 1u);
    // The selected agent goes from target 1 to candidate 2 and has changed, the candidate 2 has
    // not, and the target has become 0.
    EXPECT_EQ(messages[0], (std::vector<uint32_t>{2, 1, 2, 0, 0, 1}));
}

// ---------------------------------------------------------------------------
// Flags and the click marker
// ---------------------------------------------------------------------------
class AvSelFlags : public avtest::AvTrailFixture {};

TEST_F(AvSelFlags, ReleasedFlagsEmptyTheirSlotsAndOthersKeepTheirIndexes) {
    HModel model = Model("sequenced");
    AvGhost *ghosts[3];
    for (uint32_t i = 0; i < 3; ++i) {
        ghosts[i] = AvGhostCreateFromModel(model, 20, INFINITY, Vec3{float(i), 0, 0}, 0);
        ASSERT_TRUE(ghosts[i]);
    }
    FlagSetGhost(1, ghosts[0]);
    FlagSetGhost(4, ghosts[1]);
    FlagSetGhost(6, ghosts[2]);
    AvGhost *slots[8];
    // The highest index set is 6, so there are 7 slots, and the buffer of 8 can take them all.
    EXPECT_EQ(FlagSlotsForTest(slots), 7u) << "the array covers the highest index";
    EXPECT_FALSE(slots[0]) << "new slots are empty";

    // Releasing finds the slot by its ghost and empties it without killing the ghost. A second
    // release finds no slot with it and asserts.
    FlagReleased(ghosts[1]);
    FlagSlotsForTest(slots);
    EXPECT_FALSE(slots[4]);
    EXPECT_EQ(slots[6], ghosts[2]) << "a later flag keeps its index";
    EXPECT_ASSERTS(FlagReleased(ghosts[1]));

    uint32_t active, dying, free;
    AvGhostCountsForTest(&active, &dying, &free);
    const uint32_t before = active;
    // Unlike a release, removing by index also kills the ghost. Two remain alive: that of flag 1
    // and the released one, which is killed by hand below.
    FlagRemove(6);
    AvGhostCountsForTest(&active, &dying, &free);
    EXPECT_EQ(active, before - 1) << "removing flag 6 kills its own ghost";
    FlagSlotsForTest(slots);
    EXPECT_FALSE(slots[6]);
    EXPECT_EQ(slots[1], ghosts[0]);
    FlagRemove(7);  // past the array: nothing
    FlagRemove(4);  // empty: nothing
    AvGhostKill(ghosts[1]);

    // Placing a flag replaces the ghost of its index.
    AvFlagPlace(1, MapPoint{5.0f, 5.0f, 0});
    FlagSlotsForTest(slots);
    ASSERT_TRUE(slots[1]);
    EXPECT_NE(slots[1], ghosts[0]);
    AvGhostCountsForTest(&active, &dying, &free);
    // Of the three ghosts, flag 6's was removed, the released one was killed, and flag 1's gave
    // way to the new one.
    EXPECT_EQ(active, 1u) << "only the placed flag's ghost lives";
    AvFlagRemove(1);
    FlagSlotsForTest(slots);
    EXPECT_FALSE(slots[1]);
}

TEST_F(AvSelFlags, TheClickMarkerIsReplacedAndReleasedOnlyAsItself) {
    HModel model = Model("sequenced");
    AvGhost *other = AvGhostCreateFromModel(model, 20, INFINITY, Vec3{}, 0);
    // An unrelated ghost, there to show that the marker's slot does not react to ghosts other than
    // its own.
    AvMarkPoint(MapPoint{10.0f, 20.0f, 0});
    AvGhost *first = SelGetClickMarker();
    ASSERT_TRUE(first);
    AvMarkPoint(MapPoint{30.0f, 20.0f, 0});
    AvGhost *second = SelGetClickMarker();
    ASSERT_TRUE(second);
    uint32_t active, dying, free;
    AvGhostCountsForTest(&active, &dying, &free);
    EXPECT_EQ(active, 2u) << "the first marker went: the other ghost and the second marker live";
    // A release by a ghost that is not the current marker asserts and must leave the slot as it
    // is.
    EXPECT_ASSERTS(SelClickMarkerReleased(other));
    EXPECT_EQ(SelGetClickMarker(), second);
    // The marker plays its sequence once; its end empties the slot.
    for (int frame = 0; frame < 400 && SelGetClickMarker(); ++frame) {
        // The loop gives up after 400 frames of 0.01 s, so a marker that does not end within 4 s
        // fails the check below instead of hanging the test.
        AvTick(0.01f);
        CArray<HGrModel> list;
        AvGhostUpdateAll(&list, 0.01f);
    }
    EXPECT_FALSE(SelGetClickMarker());
    AvMarkPoint(MapPoint{30.0f, 20.0f, 0});
    AvHideBegin();
    AvMarkPoint(MapPoint{30.0f, 20.0f, 0});
    // The slot being empty also shows that the marker placed just before hiding is gone, not
    // merely that the new one was refused.
    EXPECT_FALSE(SelGetClickMarker()) << "no marker while avatars are hidden";
    AvHideEnd();
}

}  // namespace
