// The 3D model view over a double of the model calls that hands out one
// built-in box: model creation and release, sequence requests, the draw on
// message 49 (elapsed time, transform stacks left as found) and the light.
#include <string>
#include <vector>

#include "Engine/Controls/Ctl3dModel.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"

namespace {

// Stands in for the models subsystem: each created model is a number; its
// graphics model is one shared box.
struct ModelDouble {
    // One line per model call, in call order; the tests compare whole logs, so an extra, missing
    // or reordered call fails them.
    std::vector<std::string> log;
    HGrModel box = nullptr;
    // Starts at 1 so that the first handle isn't null; the numbers in the log show which model a
    // call was meant for.
    uintptr_t next = 1;

    // The operations are plain functions with no object passed in, so they find the running test's
    // double through this pointer. It is returned by reference so that the fixture can set and
    // clear it.
    static ModelDouble *&Current() {
        static ModelDouble *d = nullptr;
        return d;
    }
    static HModel Create(const char16_t *name, const Vec3 &p, uint32_t flags, const HGrTexture *textures) {
        std::string n;
        // Keeps the low byte of each character, which is enough for the ASCII names used here.
        for (const char16_t *c = name; *c; ++c)
            n += char(*c);
        Current()->log.push_back("create " + n + " at " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) +
                                 "," + std::to_string(int(p.z)) + " flags " + std::to_string(flags) +
                                 (textures ? " textures" : ""));
        return reinterpret_cast<HModel>(Current()->next++);
    }
    static void Update(HModel m, CArray<HGrModel> *list, float seconds, uint32_t flags) {
        // std::to_string prints a float with six decimals, hence "0.250000" in the expected lines.
        Current()->log.push_back("update " + std::to_string(uintptr_t(m)) + " " + std::to_string(seconds) + " " +
                                 std::to_string(flags));
        ArrayPush(list, Current()->box);
    }
    static void Play(HModel m, uint32_t id, uint32_t flags) {
        Current()->log.push_back("play " + std::to_string(uintptr_t(m)) + " " + std::to_string(id) + " " +
                                 std::to_string(flags));
    }
    static void Release(HModel m) { Current()->log.push_back("release " + std::to_string(uintptr_t(m))); }
    static constexpr Ctl3dModelOps kOps{&Create, &Update, &Play, &Release};
};

class Ctl3dModelTest : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        // Set before the operations are bound, because each of them goes through this pointer.
        ModelDouble::Current() = &models;
        const HGrGeoset box = GrBuildBox(Vec3{-1, -1, -1}, Vec3{1, 1, 1});
        const HHandle geometry = HandleOf(box);
        const HGrMaterial material = GrBuildColorMaterial(0xFFFFFFFF, 0, 0);
        models.box = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
        HandleClose(HandleOf(material));
        HandleClose(geometry);
        Ctl3dModelBindOps(&ModelDouble::kOps);
        view = Create(0, Ctl3dModelProc);
    }
    // A test may have destroyed the view already. Otherwise it must go while the operations are
    // still bound and the double is still current, since destroying it releases its model through
    // them.
    void TearDown() override {
        if (FrIsValid(view))
            FrDestroy(view);
        Ctl3dModelBindOps(nullptr);
        HandleClose(HandleOf(models.box));
        ModelDouble::Current() = nullptr;
        FrFixture::TearDown();
    }
    // The first value scales the white diffuse light, the second the grey ambient light; either
    // may be zero.
    void Light(float intensity, float second) {
        const uint8_t white[3] = {255, 255, 255}, grey[3] = {64, 64, 64};
        Ctl3dModelSetLight(view, Vec3{0, 0, 1}, grey, second, white, intensity);
    }
    // Sends the draw message straight to the view, with the elapsed seconds as its first field.
    void Draw(float elapsed) {
        const FrCachedDrawMsg m{elapsed, 0, 0, 1, 1};
        FrSendInternal(&FrLookup(view)->msg, kFrMsgCachedDraw, reinterpret_cast<uintptr_t>(&m), nullptr);
        GrDeviceEndFrame(device);  // the queued box is free again
    }
    // Empties the log as it returns it, so each check sees only the calls made since the one
    // before.
    std::vector<std::string> Take() { return std::exchange(models.log, {}); }

    ModelDouble models;
    HFrame view = 0;
};

TEST_F(Ctl3dModelTest, ModelsAreCreatedAtTheOriginReplacedAndReleasedAndPlaySequencesById) {
    Ctl3dModelSetModel(view, u"Hero.mdl");
    // Setting a model also updates it once with zero seconds, before any draw.
    EXPECT_EQ(Take(), (std::vector<std::string>{"create Hero.mdl at 0,0,0 flags 50", "update 1 0.000000 0"}));
    Ctl3dModelPlaySequence(view, 7, 2);
    Ctl3dModelPlaySequence(view, 3, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"play 1 7 2", "play 1 3 0"}));
    // The old model is released before the new one is created, and later sequence requests go to
    // model 2.
    Ctl3dModelSetModel(view, u"Wolf.mdl");
    Ctl3dModelPlaySequence(view, 4, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"release 1", "create Wolf.mdl at 0,0,0 flags 50",
                                                "update 2 0.000000 0", "play 2 4 1"}));
    FrDestroy(view);
    EXPECT_EQ(Take(), (std::vector<std::string>{"release 2"}));
}

TEST_F(Ctl3dModelTest, DrawAdvancesByTheElapsedTimeAndLeavesTheTransformStacksAsFound) {
    Ctl3dModelSetModel(view, u"Box.mdl");
    Light(1.0f, 0.5f);
    Ctl3dModelSetEye(view, Vec3{0, -10, 0});
    Ctl3dModelSetTarget(view, Vec3{0, 0, 0});
    // Drops the lines logged by setting the model, so that only the draws are compared.
    Take();
    // Copies of the matrices, not pointers: a pointer to the top would follow whatever the draws
    // did to it.
    const GrTransform projection = *GrTransGetTop(GR_TRANS_PROJECTION), camera = *GrTransGetTop(GR_TRANS_VIEW);
    Draw(0.25f);
    // Each update gets its own draw's time, 0.5 here, not the running total of 0.75.
    Draw(0.5f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"update 1 0.250000 0", "update 1 0.500000 0"}));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(GrTransGetTop(GR_TRANS_PROJECTION)->m[r][c], projection.m[r][c]);
            EXPECT_EQ(GrTransGetTop(GR_TRANS_VIEW)->m[r][c], camera.m[r][c]);
        }
    }
}

TEST_F(Ctl3dModelTest, BothIntensitiesZeroLeaveTheViewWithoutALight) {
    Ctl3dModelSetModel(view, u"Box.mdl");
    // The model is set, so the missing light alone is what makes this draw assert.
    Light(0.0f, 0.0f);
    EXPECT_ASSERTS(Draw(0.1f));
    Light(0.0f, 0.3f);  // an ambient part alone is a light
    Draw(0.1f);
    Light(0.0f, 0.0f);  // and a dark record takes it away again
    EXPECT_ASSERTS(Draw(0.1f));
}

TEST_F(Ctl3dModelTest, DrawWithoutAModelIsRefused) {
    // With a light in place, only the missing model can be the cause. The empty log shows that the
    // draw stopped before any model call.
    Light(1.0f, 0.0f);
    EXPECT_ASSERTS(Draw(0.1f));
    EXPECT_TRUE(Take().empty());
}

}  // namespace
