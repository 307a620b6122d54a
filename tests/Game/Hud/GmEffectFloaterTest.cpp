// The effect floater on the software device, headless: its tracks against a
// python model at random times (cumulative key times, the ignored first
// key, the four eases, the hold after the end), the effect display's tracks
// with their single notification, a one-key track and a step key, and the
// drawn transform of relative and absolute floaters against the model's
// matrices.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmEffectFloaterApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_effect_floater_test {

// Much tighter than the doll's tolerance: one part in a million is only a few float steps, so the
// tracks must follow the model's arithmetic closely. Wanted values below 1 in size get the
// absolute 1e-6.
void ExpectClose(float got, float want, const std::string &what) {
    EXPECT_NEAR(got, want, 1e-6 * std::max(1.0f, std::fabs(want))) << what;
}

// The fixture has the same name as the floater's own type and hides it inside this namespace,
// which is why the tests write ::GmEffectFloater when they mean the type.
class GmEffectFloater : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The material comes first because the quad is built on it, and TearDown closes them in
        // the reverse order. The quad is one unit square, so the scale and position of a drawn
        // floater come from its parameters.
        material = GrBuildColorMaterial(0xFFFFFFFFu, 992, 0);
        const float rect[4] = {0, 0, 1, 1}, origin[2] = {0, 0}, extent[2] = {1, 1};
        model = GmCtlSkBuildQuadModel(rect, material, origin, extent);
        ASSERT_TRUE(model);
        parent = MakeParent(UiHeardParentProc);
        // From here on the parent's procedure has a place to note the messages it hears. TearDown
        // takes the pointer away before it destroys the parent, so nothing is written to the
        // vector during the destruction.
        g_uiHeard = &heard;
    }
    void TearDown() override {
        g_uiHeard = nullptr;
        if (parent)
            FrDestroy(parent);
        Frame();
        HandleCloseClear(&model);
        HandleCloseClear(&material);
        UiSkinFixture::TearDown();
    }
    // The parameters go to the floater by address as its creation value. Each floater gets child
    // number 1 under the same parent, so a test that makes several destroys one before it makes
    // the next.
    HFrame Make(const GmEffectFloaterParams &p, uint32_t style = 0, FrSize size = {52, 52}) {
        const HFrame f = FrCreate(parent, style, 1, GmEffectFloaterProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        const FrPoint at{100, 100};
        FrSetRect(f, &at, &size);
        return f;
    }
    // The result holds bare pointers into the three vectors and copies no keys. The vectors must
    // outlive its use and must not grow in between, and a temporary vector here would leave a
    // dangling pointer.
    GmEffectFloaterParams Params(const std::vector<FloaterKey> &a, const std::vector<FloaterKey2> &p,
                                 const std::vector<FloaterKey> &s) {
        return {model,    {0, 0, 1, 1},      1, 1, a.data(), uint32_t(a.size()), p.data(), uint32_t(p.size()),
                s.data(), uint32_t(s.size())};
    }
    // Sends a tick by hand to the frames that listen, so time moves by exactly dt and no drawing
    // is involved.
    static void Tick(float dt) {
        const FrTickMsg t{dt, dt};
        FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&t), nullptr);
    }
    // Counts what was heard since the vector was last cleared; a test that looks at several
    // floaters has to clear it between them.
    size_t Done() const { return size_t(std::count(heard.begin(), heard.end(), kGmFloaterNotifyDone)); }

    HGrMaterial material = nullptr;
    HGrModel model = nullptr;
    HFrame parent = 0;
    std::vector<uint32_t> heard;
};

template <typename K>
std::vector<K> ReadKeys(std::istringstream &in, int fields) {
    size_t n = 0;
    in >> n;
    std::vector<K> keys(n);
    for (K &k : keys) {
        // The values are written as plain floats behind the first two 32-bit members, time and
        // ease. The field count must fit the key type, 1 for FloaterKey and 2 for FloaterKey2; 2
        // for a FloaterKey would write past the element.
        float *v = reinterpret_cast<float *>(&k) + 2;
        in >> k.time >> k.ease;
        for (int i = 0; i < fields; ++i)
            in >> v[i];
    }
    return keys;
}

std::vector<std::string> ModelLines() {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Hud/gm_floater_model.py"));
    // A fatal assertion cannot be used in a function that returns a value, so a failed script
    // still returns its lines. The sample and draw counts in the tests then catch output that is
    // empty or cut short.
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(GmEffectFloater, TracksMatchTheModelAtRandomTimes) {
    std::vector<FloaterKey> a, s;
    std::vector<FloaterKey2> p;
    float duration = 0;
    size_t samples = 0, ended = 0;
    // The lines depend on their order: a T line sets the three tracks, a D line their duration,
    // and the S lines after them are samples of those tracks until the next T line.
    for (const std::string &line : ModelLines()) {
        std::istringstream in(line);
        std::string head;
        in >> head;
        if (head == "T") {
            a = ReadKeys<FloaterKey>(in, 1);
            p = ReadKeys<FloaterKey2>(in, 2);
            s = ReadKeys<FloaterKey>(in, 1);
        } else if (head == "D") {
            in >> duration;
        } else if (head == "S") {
            float t = 0, alpha = 0, x = 0, y = 0, scale = 0;
            in >> t >> alpha >> x >> y >> scale;
            // A short line would leave some of the values at zero and compare against those, so it
            // stops the test instead.
            ASSERT_FALSE(in.fail()) << line;
            heard.clear();
            const GmEffectFloaterParams params = Params(a, p, s);
            // Each sample gets a new floater, so a single tick of t leads from the start straight
            // to the wanted time and no rounding from earlier ticks adds up.
            const HFrame f = Make(params);
            const ::GmEffectFloater *o = GmEffectFloaterOf(f);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->duration, duration) << line;
            Tick(t);
            // The elapsed time stops at the duration. A sample past the end must therefore show
            // the last values and bring exactly one notification, while an earlier one brings
            // none.
            EXPECT_EQ(o->elapsed, std::min(t, duration)) << line;
            ExpectClose(o->alpha, alpha, "alpha " + line);
            ExpectClose(o->pos[0], x, "x " + line);
            ExpectClose(o->pos[1], y, "y " + line);
            ExpectClose(o->scale, scale, "scale " + line);
            EXPECT_EQ(Done(), t >= duration ? 1u : 0u) << line;
            ended += t >= duration ? 1 : 0;
            FrDestroy(f);
            ++samples;
        }
    }
    // The times are random, so these are lower bounds: enough samples in all, and enough of them
    // past the end to test the hold.
    EXPECT_GT(samples, 500u);
    EXPECT_GT(ended, 20u);
}

TEST_F(GmEffectFloater, TheEffectDisplaysSpringRunsHalfASecondAndEndsOnce) {
    const std::vector<FloaterKey> alpha = {{0, 0, 0.0f}, {0.2f, 3, 1.0f}};
    const std::vector<FloaterKey2> pos = {{0, 0, 0.5f, 0.5f}};
    // Key times add up, so the scale track ends at 0.2 + 0.3 = 0.5 s. It is the longest of the
    // three and sets the duration; the alpha is done at 0.2 s and then holds 1.
    const std::vector<FloaterKey> scale = {{0, 0, 0.25f}, {0.2f, 3, 4.0f}, {0.3f, 2, 1.0f}};
    const GmEffectFloaterParams params = Params(alpha, pos, scale);
    const HFrame f = Make(params, 0x1080);
    const ::GmEffectFloater *o = GmEffectFloaterOf(f);
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->duration, 0.5f);
    EXPECT_FLOAT_EQ(o->scale, 0.25f) << "the tracks are evaluated at creation";
    EXPECT_FLOAT_EQ(o->alpha, 0.0f);
    Tick(0.2f);
    EXPECT_FLOAT_EQ(o->scale, 4.0f);
    EXPECT_FLOAT_EQ(o->alpha, 1.0f);
    // At 0.35 s the second scale segment is half done. Ease 2 turns 0.5 into its cube, 0.125, so
    // the scale is 4 - 3 * 0.125 = 3.625.
    Tick(0.15f);
    EXPECT_NEAR(o->scale, 3.625f, 1e-5f);
    EXPECT_FLOAT_EQ(o->pos[0], 0.5f);
    EXPECT_EQ(Done(), 0u);
    Tick(0.15f);
    EXPECT_FLOAT_EQ(o->scale, 1.0f);
    EXPECT_EQ(Done(), 1u);
    // A tick past the end must not notify again: the count stays at 1, and the floater remains in
    // the tree with its model until the parent removes it.
    Tick(0.15f);
    Frame();
    EXPECT_EQ(Done(), 1u) << "a done floater hears no more ticks";
    EXPECT_TRUE(FrIsValid(f)) << "the parent destroys the floater";
    EXPECT_EQ(Models(f, kGmFloaterLayer).size(), 1u) << "a done floater keeps drawing";
}

TEST_F(GmEffectFloater, OneKeyHoldsAndAStepKeyJumpsAtItsTime) {
    // The same single key serves for alpha and scale. Its 0.7 s must not count towards the
    // duration, which leaves the 0.25 s of the position track.
    const std::vector<FloaterKey> one = {{0.7f, 2, 0.6f}};
    const std::vector<FloaterKey2> pos = {{0, 0, 3, 4}, {0.25f, 0, 9, 8}};
    const GmEffectFloaterParams params = Params(one, pos, one);
    const HFrame f = Make(params);
    const ::GmEffectFloater *o = GmEffectFloaterOf(f);
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->duration, 0.25f) << "the first key's time counts as 0";
    // The three steps add up to 0.24 s, just short of the key at 0.25 s, so a position that slid
    // towards 9 would already show here.
    for (float step : {0.1f, 0.1f, 0.04f}) {
        Tick(step);
        EXPECT_FLOAT_EQ(o->alpha, 0.6f);
        EXPECT_FLOAT_EQ(o->pos[0], 3) << "a step holds the start value until its key";
        EXPECT_FLOAT_EQ(o->pos[1], 4);
    }
    Tick(0.01f);
    EXPECT_FLOAT_EQ(o->pos[0], 9);
    EXPECT_FLOAT_EQ(o->pos[1], 8);
    EXPECT_FLOAT_EQ(o->scale, 0.6f);
    EXPECT_EQ(Done(), 1u);
}

TEST_F(GmEffectFloater, TheDrawPutsTheRectangleCentreOnThePosition) {
    size_t draws = 0;
    for (const std::string &line : ModelLines()) {
        std::istringstream in(line);
        std::string head;
        in >> head;
        if (head != "P")
            continue;
        uint32_t relative = 0;
        float w = 0, h = 0, rect[4] = {}, sx = 0, sy = 0, px = 0, py = 0, s = 0, want[4] = {};
        in >> relative >> w >> h >> rect[0] >> rect[1] >> rect[2] >> rect[3] >> sx >> sy >> px >> py >> s >> want[0] >>
            want[1] >> want[2] >> want[3];
        ASSERT_FALSE(in.fail()) << line;
        const std::vector<FloaterKey> alpha = {{0, 0, 0.5f}}, scale = {{0, 0, s}};
        const std::vector<FloaterKey2> pos = {{0, 0, px, py}};
        GmEffectFloaterParams params = Params(alpha, pos, scale);
        // The rectangle and the two scales replace the unit values from Params, so the centre of
        // the rectangle is no longer fixed at one half.
        std::copy(rect, rect + 4, params.rect);
        params.scaleX = sx;
        params.scaleY = sy;
        const HFrame f = Make(params, relative ? kGmFloaterRelative : 0, {w, h});
        Frame();
        Frame();
        const CArray<FrContentLayer> &layers = FrLookup(f)->content.layers;
        // Both counts are checked before the model is taken out of the layer, since indexing an
        // empty layer would read past its data.
        ASSERT_GT(layers.count, kGmFloaterLayer) << line;
        ASSERT_EQ(layers.data[kGmFloaterLayer].count, 1u) << line;
        const HGrModel drawn = layers.data[kGmFloaterLayer].models[0];
        // Two opposite corners are enough, because the floater only scales and moves its upright
        // rectangle. They are transformed in place, after the drawn model has loaded its own
        // transform.
        Vec3 corners[2] = {{rect[0], rect[1], 0}, {rect[2], rect[3], 0}};
        GrModelLoadTransform(drawn, 0);
        GrTransTransformPoints(GR_TRANS_MODEL, 0, 2, corners);
        // The tolerance grows with the drawn width: a rectangle 52 units wide may be off by 0.052.
        const float tol = 1e-3f * std::max(1.0f, std::fabs(want[2] - want[0]));
        EXPECT_NEAR(corners[0].x, want[0], tol) << line;
        EXPECT_NEAR(corners[0].y, want[1], tol) << line;
        EXPECT_NEAR(corners[1].x, want[2], tol) << line;
        EXPECT_NEAR(corners[1].y, want[3], tol) << line;
        // 0.5 * 255 is 127.5, which becomes 128, or 0x80 in the top byte; the white of the
        // material stays as it is.
        EXPECT_EQ(Models(f, kGmFloaterLayer)[0].color, 0x80FFFFFFu) << "alpha 0.5 rounds to 128";
        FrDestroy(f);
        ++draws;
    }
    EXPECT_EQ(draws, 16u);
}

}  // namespace gm_effect_floater_test
