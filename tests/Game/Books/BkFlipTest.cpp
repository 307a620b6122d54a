// The turning book's fold model and a leaf's fold geometry against a
// python model written from their statement: scripted sessions (corner
// clicks, the commit thresholds both ways, a slow commit, contents entries
// far ahead and back, grabs refused at either end and while animating) and
// random ones, each step's whole state and page sound compared.
#include <cmath>
#include <sstream>
#include <string>

#include "Game/Books/BkApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace bk_flip_test {

struct Model {
    float x, targetX, velocity;
    int32_t current, target, turning;
    uint32_t direction, region, flags, sound;
};

uint32_t Apply(BkFlip *f, const std::string &op, float a, float b, float c) {
    if (op == "goto")
        return BkFlipGoTo(f, uint32_t(a), uint32_t(b));
    if (op == "turnto")
        return BkFlipTurnTo(f, uint32_t(a));
    if (op == "grab") {
        BkFlipGrab(f, a, b, uint32_t(c));
        return kBkSoundNone;
    }
    if (op == "drag") {
        BkFlipDrag(f, a, b);
        return kBkSoundNone;
    }
    if (op == "release")
        return BkFlipRelease(f, a, b, uint32_t(c));
    if (op == "update")
        return BkFlipUpdate(f, a);
    ADD_FAILURE() << "unknown step " << op;
    return kBkSoundNone;
}

TEST(BkFlipModel, SessionsAndFoldsAgreeWithThePythonModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Books/bk_flip_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    BkFlip flip;
    size_t steps = 0, folds = 0, sessions = 0, sounds[4] = {};
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string op, bar;
        float a = 0, b = 0, c = 0;
        in >> op >> a >> b >> c >> bar;
        ASSERT_EQ(bar, "|") << line;
        if (op == "fold") {
            float g[15];
            for (float &v : g)
                in >> v;
            const BkFold f = BkLeafFold(a, uint32_t(b), uint32_t(c));
            const float got[15] = {float(f.a.shown), f.a.x,     f.a.width, float(f.b.shown), f.b.x,
                                   f.b.width,        f.offsetB, float(f.c.shown), f.c.x,     f.c.width,
                                   float(f.d.shown), f.d.x,     f.d.width, f.alpha,          float(f.stripC)};
            for (int i = 0; i < 15; ++i)
                ASSERT_NEAR(got[i], g[i], 1e-3f) << "field " << i << " of " << line;
            ++folds;
            continue;
        }
        Model m{};
        in >> m.x >> m.targetX >> m.velocity >> m.current >> m.target >> m.turning >> m.direction >> m.region >>
            m.flags >> m.sound;
        ASSERT_FALSE(in.fail()) << line;
        uint32_t sound = kBkSoundNone;
        if (op == "new") {
            flip = BkFlip{};
            flip.spreadCount = uint32_t(a);
            ++sessions;
        } else {
            sound = Apply(&flip, op, a, b, c);
        }
        const std::string at = line + " (step " + std::to_string(steps) + ")";
        ASSERT_NEAR(flip.x, m.x, 2e-3f) << at;
        ASSERT_NEAR(flip.targetX, m.targetX, 2e-3f) << at;
        ASSERT_NEAR(flip.velocity, m.velocity, 0.02f) << at;
        ASSERT_EQ(flip.current, m.current) << at;
        ASSERT_EQ(flip.target, m.target) << at;
        ASSERT_EQ(flip.turning, m.turning) << at;
        ASSERT_EQ(flip.direction, m.direction) << at;
        ASSERT_EQ(flip.grabRegion, m.region) << at;
        ASSERT_EQ(flip.flags, m.flags) << at;
        ASSERT_EQ(sound, m.sound) << at;
        ++sounds[sound];
        ++steps;
    }
    EXPECT_GT(sessions, 40u);
    EXPECT_GT(steps, 2000u);
    EXPECT_EQ(folds, 80u);
    for (uint32_t s = 0; s < 3; ++s)
        EXPECT_GT(sounds[s], 0u) << "sound kind " << s << " occurs";
}

// The page sounds by kind, and the edge cases as the player meets them.
TEST(BkFlipModel, TheEdgeCasesTurnAsAPlayerExpects) {
    EXPECT_EQ(BkPageSoundFile(kBkSoundDropped), 332785u);
    EXPECT_EQ(BkPageSoundFile(kBkSoundTurn), 332789u);
    EXPECT_EQ(BkPageSoundFile(kBkSoundRiffle), 332791u);
    EXPECT_EQ(BkPageSoundFile(kBkSoundNone), 0u);

    const auto settle = [](BkFlip *f) {
        for (int i = 0; i < 400 && (f->current != f->target || f->x != f->targetX); ++i)
            BkFlipUpdate(f, 1 / 64.0f);
    };
    BkFlip f;
    f.spreadCount = 19;
    BkFlipGoTo(&f, 0, 1);
    // 7 ahead: straight to 4, then three animated steps.
    EXPECT_EQ(BkFlipTurnTo(&f, 7), kBkSoundRiffle);
    EXPECT_EQ(f.current, 4);
    EXPECT_EQ(f.turning, 5);
    settle(&f);
    EXPECT_EQ(f.current, 7);
    EXPECT_EQ(f.turning, -1);
    // The spread already shown: nothing moves, a page sound all the same.
    EXPECT_EQ(BkFlipTurnTo(&f, 7), kBkSoundTurn);
    EXPECT_EQ(f.current, 7);
    EXPECT_EQ(f.x, f.targetX);
    // Spreads past the book change nothing.
    LogCapture log;
    EXPECT_EQ(BkFlipTurnTo(&f, 19), kBkSoundNone);
    EXPECT_EQ(BkFlipGoTo(&f, 40, 1), kBkSoundNone);
    EXPECT_EQ(f.current, 7);
    EXPECT_NE(log.Take().find("spread 40"), std::string::npos);
    // A committed turn held past a second is the slow sound.
    BkFlipGrab(&f, 400, 200, 1000);
    BkFlipDrag(&f, 50, 200);
    EXPECT_EQ(BkFlipRelease(&f, 50, 200, 2001), kBkSoundDropped);
    EXPECT_EQ(f.target, 8);
}

}  // namespace bk_flip_test
