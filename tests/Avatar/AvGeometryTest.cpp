// The avatars' geometry against the float32 model of av_geometry_model.py:
// the distance fade, the turning step, the orientation on sloped ground and
// the pick over random scenes; the coarse ray test of a vertical ray.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Avatar/AvFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvFixture;
using avtest::TestAvatar;

// Runs the Python model, which writes its test vectors into the caller's temporary directory, and
// returns the file's path. The directory has to outlive the reading of the file.
std::string RunModel(const TempDir &dir) {
    const std::string vectors = dir.Path() + "/geometry.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Avatar/av_geometry_model.py") + " " + vectors);
    // EXPECT and not ASSERT, as a function that returns a value cannot use the fatal form. If the
    // model fails, the path is still returned and the callers' counts fail as well.
    EXPECT_EQ(run.status, 0) << run.output;
    return vectors;
}

class AvGeometry : public AvFixture {};

TEST_F(AvGeometry, FadeTurnAndOrientationAgreeWithTheModel) {
    // Declared before the stream, so the stream is closed before the directory object is
    // destroyed.
    TempDir dir;
    std::ifstream file(RunModel(dir));
    std::string line;
    uint32_t fades = 0, turns = 0, orients = 0;
    // The first word of a line names its kind. Lines of another kind, such as the pick scenes in
    // the same file, fall through without a check.
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "FADE") {
            float d;
            uint32_t limit, alpha;
            in >> d >> limit >> alpha;
            // The alpha is an integer and has to match exactly. The float results of the other
            // kinds get a small tolerance.
            EXPECT_EQ(AvFadeAlpha(d, limit), alpha) << line;
            ++fades;
        } else if (kind == "TURN") {
            float heading, facing[2], target[2], elapsed, wantHeading, want[2];
            uint32_t wantFlags;
            in >> heading >> facing[0] >> facing[1] >> target[0] >> target[1] >> elapsed >> wantHeading >>
                want[0] >> want[1] >> wantFlags;
            uint32_t turned = 0;
            // The step changes heading and facing in place, so the values read as input are also
            // the ones compared afterwards. What it writes to turned is not compared.
            const uint32_t flags = AvAgentTurnStep(&heading, facing, target, elapsed, &turned);
            EXPECT_EQ(flags, wantFlags) << line;
            EXPECT_NEAR(heading, wantHeading, 2e-6f) << line;
            EXPECT_NEAR(facing[0], want[0], 2e-6f) << line;
            EXPECT_NEAR(facing[1], want[1], 2e-6f) << line;
            ++turns;
        } else if (kind == "ORIENT") {
            float facing[2];
            Vec3 normal, wantForward, wantUp;
            uint32_t pitch, align;
            in >> facing[0] >> facing[1] >> normal.x >> normal.y >> normal.z >> pitch >> align >> wantForward.x >>
                wantForward.y >> wantForward.z >> wantUp.x >> wantUp.y >> wantUp.z;
            Vec3 forward, up;
            // Forward and up are both outputs, derived from the ground facing, the ground normal
            // and the two switches pitch and align.
            AvOrientVectors(facing, normal, pitch, align, &forward, &up);
            EXPECT_NEAR(forward.x, wantForward.x, 1e-6f) << line;
            EXPECT_NEAR(forward.y, wantForward.y, 1e-6f) << line;
            EXPECT_NEAR(forward.z, wantForward.z, 1e-6f) << line;
            EXPECT_NEAR(up.x, wantUp.x, 1e-6f) << line;
            EXPECT_NEAR(up.y, wantUp.y, 1e-6f) << line;
            EXPECT_NEAR(up.z, wantUp.z, 1e-6f) << line;
            ++orients;
        }
    }
    // With an empty or cut-off file the loop would compare little or nothing and still pass. These
    // minimum counts make that a failure.
    EXPECT_GT(fades, 200u);
    EXPECT_GT(turns, 200u);
    EXPECT_GT(orients, 500u);
}

// A scene is a SCENE line followed by one line per avatar. The test rebuilds it in the manager,
// picks along the ray and expects the very avatar the model names.
TEST_F(AvGeometry, PicksAgreeWithTheAnalyticRayCylinderModel) {
    TempDir dir;
    std::ifstream file(RunModel(dir));
    std::string line;
    uint32_t scenes = 0, hits = 0;
    while (std::getline(file, line)) {
        // rfind with position 0 matches at the start of the line only, and substr(6) below drops
        // the word and the space after it.
        if (line.rfind("SCENE", 0) != 0)
            continue;
        std::istringstream in(line.substr(6));
        Vec3 nearPoint, farPoint;
        // Both are zero-based indexes into the scene's avatars, and a negative value means none.
        int32_t player, expected;
        uint32_t count;
        in >> nearPoint.x >> nearPoint.y >> nearPoint.z >> farPoint.x >> farPoint.y >> farPoint.z >> player >>
            expected >> count;
        std::vector<TestAvatar *> avatars;
        for (uint32_t i = 0; i < count; ++i) {
            std::string avLine;
            ASSERT_TRUE(std::getline(file, avLine));
            std::istringstream av(avLine.substr(3));
            float x, y, z, r, h;
            uint32_t alpha, weight;
            av >> x >> y >> z >> r >> h >> alpha >> weight;
            // Agent ids start at 1 because 0 stands for no player agent, so model index 0 becomes
            // agent 1.
            TestAvatar *avatar = Add(i + 1, x, y, kAvCategoryChar, r, h);
            // Add takes only x and y, so height, alpha and weight are written afterwards, before
            // the collect pass and the pick. TestAvatar::Filter hands the weight on.
            avatar->position.z = z;
            avatar->alpha = static_cast<uint8_t>(alpha);
            avatar->weight = weight;
            avatars.push_back(avatar);
        }
        AvManagerSetPlayerAgent(player >= 0 ? static_cast<AgentId>(player + 1) : 0);
        // The collect pass runs once the whole scene is in place and before the pick, as in the
        // other pick tests here.
        StampVisibility();
        const AvAgent *got = AvManagerPickRay(kAvCategoryChar, nearPoint, farPoint);
        if (expected < 0)
            EXPECT_EQ(got, nullptr) << line;
        else
            EXPECT_EQ(got, avatars[static_cast<uint32_t>(expected)]) << line;
        // Counts the hits the model expects, not those found, as a measure of how much the scenes
        // exercise.
        hits += expected >= 0;
        // The player and the avatars are cleared before the next scene, which uses the same agent
        // ids from 1 again.
        AvManagerSetPlayerAgent(0);
        for (TestAvatar *avatar : avatars)
            AvManagerRemove(avatar);
        ++scenes;
    }
    EXPECT_EQ(scenes, 300u);
    // Guards against scenes that nearly all miss, where a pick that returned null every time would
    // hardly be noticed.
    EXPECT_GT(hits, 100u);
}

// A camera looking straight down gives a ray without horizontal length: it
// is tested by the origin's horizontal distance to the axis.
TEST_F(AvGeometry, VerticalRayUsesTheHorizontalDistance) {
    TestAvatar *avatar = Add(1, 100.0f, 0.0f, kAvCategoryChar, 20.0f, 100.0f);
    // Heights grow downwards: the ground is at 0 and a point above it is negative, so +z looks
    // down.
    const Vec3 down = {0.0f, 0.0f, 1.0f};
    // The axis stands at (100, 0) with radius 20. The first origin is 10 units from it and the
    // next two are 19 and 21, one on either side of the limit.
    struct Case {
        Vec3 origin;
        uint32_t hit;
    } cases[] = {
        {{110.0f, 0.0f, -500.0f}, 1},   // above, inside the radius
        {{100.0f, 19.0f, -500.0f}, 1},
        {{100.0f, 21.0f, -500.0f}, 0},  // beside
        {{100.0f, 0.0f, 50.0f}, 0},     // below the avatar, looking further down
    };
    for (const Case &c : cases)
        EXPECT_EQ(AvAgentCoarseRayTest(avatar, c.origin, down, 5000.0f, 0.025f), c.hit)
            << c.origin.x << " " << c.origin.y << " " << c.origin.z;
    // Even the avatar's top at -100 is 5900 units below this origin, past the reach of 5000,
    // though the horizontal distance of 10 would hit.
    EXPECT_EQ(AvAgentCoarseRayTest(avatar, Vec3{110.0f, 0.0f, -6000.0f}, down, 5000.0f, 0.025f), 0u)
        << "beyond the reach";
    StampVisibility();
    // The whole pick with a vertical ray runs (the slot's cylinder test
    // misses a ray without ground direction) and keeps the avatar hovered.
    EXPECT_EQ(AvManagerPickRay(kAvCategoryChar, Vec3{110.0f, 0.0f, -500.0f}, Vec3{110.0f, 0.0f, 500.0f}), nullptr);
    // Hover is set although the pick returned null, so the flag must not be read as the pick's
    // result.
    EXPECT_TRUE(avatar->flags & kAvFlagHover);
}

// An avatar with a name to show, so that hovering it produces plate notices the test can read.
class HoverPlateAvatar : public TestAvatar {
public:
    using TestAvatar::TestAvatar;
    void NamePlate(IAgentView::NamePlateRecord *name, IAgentView::NamePlateRecord *title) override {
        *name = {u"plate", 0, 0xff112233u, 0xff445566u, 0};
        *title = {};
    }
};

// The pointer over an agent shows its plate: a marker set while it is
// hovered updates that plate, and the pointer leaving hides it only once
// nothing else shows it.
TEST_F(AvGeometry, TheHoverFlagShowsAndHidesTheNamePlate) {
    // The agent is placed by hand because Add would create a plain TestAvatar. It has to exist
    // before the avatar is added, so that the avatar finds its position.
    avtest::TheWorld().agents[1] = {100.0f, 0.0f};
    auto *avatar = new HoverPlateAvatar(1, kAvCategoryChar);
    ASSERT_EQ(AvManagerAdd(avatar), 1u);
    StampVisibility();
    CArray<AvPlateNoticeForTest> *notices = AvPlateNoticesForTest();
    // Notices from adding the avatar or from earlier work are dropped. After this the array only
    // grows, so each codes() call below returns the whole history.
    notices->count = 0;
    // A vertical ray at x. The avatar's axis is at 100 with radius 20, so 110 is over it and 400
    // is well clear.
    const auto pick = [](float x) {
        AvManagerPickRay(kAvCategoryChar, Vec3{x, 0.0f, -500.0f}, Vec3{x, 0.0f, 500.0f});
    };
    const auto codes = [&] {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < notices->count; ++i)
            out.push_back((*notices)[i].code);
        return out;
    };
    pick(110.0f);
    pick(110.0f);
    EXPECT_EQ(codes(), (std::vector<uint32_t>{UI_MSG_NAME_PLATE_SHOW})) << "once, while it stays hovered";
    // The plate now has two reasons to stay, the hover and the marker. Moving the pointer to 400
    // takes away the first, and no hide notice may follow.
    AvAgentSetFlags(avatar, kAvFlagPrimaryMarker, 1);
    pick(400.0f);
    EXPECT_EQ(codes(), (std::vector<uint32_t>{UI_MSG_NAME_PLATE_SHOW, UI_MSG_NAME_PLATE_UPDATE}))
        << "the marker updates the plate the hover made and keeps it when the pointer leaves";
    // With the pointer already away the marker was the last reason, so clearing it hides the plate
    // at once, without another pick.
    AvAgentSetFlags(avatar, kAvFlagPrimaryMarker, 0);
    EXPECT_EQ(codes().back(), uint32_t(UI_MSG_NAME_PLATE_HIDE));
    // A second round without a marker: here the pointer leaving is enough to hide the plate.
    pick(110.0f);
    pick(400.0f);
    EXPECT_EQ(codes(), (std::vector<uint32_t>{UI_MSG_NAME_PLATE_SHOW, UI_MSG_NAME_PLATE_UPDATE,
                                               UI_MSG_NAME_PLATE_HIDE, UI_MSG_NAME_PLATE_SHOW,
                                               UI_MSG_NAME_PLATE_HIDE}));
    // The avatar is removed first and the array emptied after it, so no notice from this test is
    // left for a later one.
    AvManagerRemove(avatar);
    notices->count = 0;
}

}  // namespace
