// The cipher device in the book window: the page spring against an
// independent numpy model (bk_cipher_model.py) on a tick the test drives,
// the device staying closed after an insert or a removal until the book
// item agrees and reopening on the page or the contents, the requests the
// contents and the remove button send, and the candidate chosen by drops.
#include <cmath>
#include <sstream>

#include "Game/Books/BkLayoutFixture.h"
#include "Engine/Controls/Ctl3dModel.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrBuild.h"
#include "TestSupport/TestPaths.h"

namespace bk_cipher_test {

using namespace bk_layout_test;

constexpr uint32_t kCipherBook = 3, kCipherItem = 20;
constexpr uint32_t kPageTwoItem = 31, kOtherItem = 32;
constexpr BookPage kCipherPages[] = {{701, 0, 0, 7101}, {702, 1, 0, 7102}, {703, 2, 0, 7103}};
enum : uint32_t { kClose = 0, kContents = 2, kPage = 3, kSide = 4 };

struct ModelStep {
    bool open;
    float openness, velocity;
    bool sideShown;
    float sideWidth, holderX, holderWidth, holderOffset, closeX;
};

std::vector<ModelStep> Model(const std::string &steps) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Books/bk_cipher_model.py") + " steps 512 490 " + steps);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<ModelStep> out;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        int open = 0, side = 0;
        ModelStep s{};
        l >> open >> s.openness >> s.velocity >> side >> s.sideWidth >> s.holderX >> s.holderWidth >> s.holderOffset >>
            s.closeX;
        s.open = open != 0;
        s.sideShown = side != 0;
        out.push_back(s);
    }
    return out;
}

// Stands in for the models subsystem: one box for every model, and the
// sequences asked for.
struct ModelCalls {
    HGrModel box = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> played;
};
ModelCalls *g_models = nullptr;
HModel CreateModel(const char16_t *, const Vec3 &, uint32_t, const HGrTexture *) {
    return reinterpret_cast<HModel>(uintptr_t(1));
}
void UpdateModel(HModel, CArray<HGrModel> *list, float, uint32_t) {
    ArrayPush(list, g_models->box);
}
void PlayModel(HModel, uint32_t id, uint32_t flags) {
    g_models->played.push_back({id, flags});
}
void ReleaseModel(HModel) {}
constexpr Ctl3dModelOps kModelOps{&CreateModel, &UpdateModel, &PlayModel, &ReleaseModel};

class BkCipher : public BkLayout {
protected:
    void SetUp() override {
        BkLayout::SetUp();
        if (HasFatalFailure())
            return;
        g_models = &models;
        const HGrGeoset box = GrBuildBox(Vec3{-1, -1, -1}, Vec3{1, 1, 1});
        const HHandle geometry = HandleOf(box);
        const HGrMaterial material = GrBuildColorMaterial(0xFFFFFFFF, 0, 0);
        models.box = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
        HandleClose(HandleOf(material));
        HandleClose(geometry);
        Ctl3dModelBindOps(&kModelOps);
        PutArt({329762, 4, 4, 0xFF000000});  // the device model's file
        ConstSupplyBookForTest(kCipherBook, {kCipherBook, 1, 0, kConstTextNone, 0, 3, kCipherPages});
        Book(kCipherItem, kCipherBook, 0);
        Carry(kPageTwoItem, 702, 0);
        Carry(kOtherItem, 777, 1);
    }
    ModelCalls models;
    void TearDown() override {
        if (view)
            FrDestroy(view);
        view = 0;
        Frame();
        Ctl3dModelBindOps(nullptr);
        if (models.box)
            HandleClose(HandleOf(models.box));
        g_models = nullptr;
        BkLayout::TearDown();
    }
    HFrame Part(uint32_t id) const { return FrGetChild(Kind(), int32_t(id)); }
    HFrame ContentsPage() const { return FrGetChild(Part(kContents), 0); }
    HFrame Page() const { return FrGetChild(Part(kPage), 0); }
    HFrame RemoveButton() const { return FrGetChild(Page(), 0); }
    // Opens the book with its own tick taken away: the test steps the
    // spring on its own clock.
    void OpenStill(uint32_t mask) {
        Book(kCipherItem, kCipherBook, mask);
        Open(kCipherItem);
        ASSERT_TRUE(FrHasProc(Kind(), BkCipherProc));
        FrUnregisterMsg(Kind(), kFrMsgTick);
    }
    void ItemUpdate(uint32_t mask) {
        Book(kCipherItem, kCipherBook, mask);
        const uint32_t changed[1] = {kCipherItem};
        FrPostUi<UI_MSG_ITEM_CHANGED>(changed);
    }
    // Steps the spring and checks the device's geometry against the
    // model's step.
    void Step(float dt, const ModelStep &m, const std::string &what) {
        BkCipherTick(Kind(), dt);
        Frame();
        const float left = RectOf(Kind())[0];
        const HFrame holder = FrIsVisible(Part(kContents)) ? Part(kContents) : Part(kPage);
        const std::vector<float> h = RectOf(holder);
        EXPECT_NEAR(h[0] - left, m.holderX, 0.01f) << what;
        EXPECT_NEAR(h[2] - h[0], m.holderWidth, 0.01f) << what;
        EXPECT_NEAR(float(FrLookup(holder)->rect.childOffset[0]), m.holderOffset, 0.51f) << what;
        EXPECT_NEAR(RectOf(Part(kClose))[0] - left, m.closeX, 0.01f) << what;
        EXPECT_EQ(FrIsVisible(Part(kSide)) != 0, m.sideShown) << what;
        if (m.sideShown) {
            EXPECT_NEAR(RectOf(Part(kSide))[2] - RectOf(Part(kSide))[0], m.sideWidth, 0.01f) << what;
        }
    }
    // The pages the device's contents list.
    std::vector<uint32_t> Listed() const {
        std::vector<uint32_t> out;
        const HFrame list = CtlViewGetContent(FrGetChild(ContentsPage(), 3));
        for (uint32_t page = 1; page <= 3; ++page)
            if (FrGetChild(list, int32_t(page)))
                out.push_back(page);
        return out;
    }
    int32_t Candidate() {
        int32_t answer = 0;
        FrNotifyParent(ContentsPage(), 9, 0, &answer);
        return answer;
    }
    uintptr_t Query(uint32_t item) {
        uintptr_t answer = 77;
        const FrDragMsg d{0, 0, 5, reinterpret_cast<const void *>(uintptr_t(item)), reinterpret_cast<uintptr_t>(&answer),
                          0, 0};
        SendFrame(Kind(), kFrMsgDragOver, &d);
        return answer;
    }
    void Drop(uint32_t item) {
        uintptr_t answer = 0;
        const FrDragMsg d{0, 0, 5, reinterpret_cast<const void *>(uintptr_t(item)), reinterpret_cast<uintptr_t>(&answer),
                          0, 0};
        SendFrame(Kind(), kFrMsgDrop, &d);
    }
};

TEST_F(BkCipher, OpeningShowsTheHighestPresentPageOrTheContents) {
    const std::u16string three = TextEncodeId(69030);
    Texts(kCipherBook, 2, three.c_str(), nullptr, nullptr);
    OpenStill(0x5);
    EXPECT_TRUE(FrIsVisible(Part(kPage)));
    EXPECT_FALSE(FrIsVisible(Part(kContents)));
    CArray<char16_t> title;
    CtlTextGetRawText(FrGetChild(Page(), 4), &title);
    EXPECT_EQ(std::u16string(title.data, title.count - 1), three) << "page 3, the highest present";
    FrSize size{};
    FrMeasureUnbounded(&size, Kind());
    EXPECT_FLOAT_EQ(size.w, 512);
    EXPECT_FLOAT_EQ(size.h, 490);

    // A second request closes the book; opened again empty, the device
    // shows its contents.
    Open(kCipherItem);
    ASSERT_FALSE(FrIsValid(window));
    OpenStill(0);
    EXPECT_FALSE(FrIsVisible(Part(kPage)));
    EXPECT_TRUE(FrIsVisible(Part(kContents)));
    EXPECT_NE(Part(1), 0u) << "the device's model";

    // Without the model calls (or the model's file) the device works
    // without its model; an insert animates nothing.
    Open(kCipherItem);
    Ctl3dModelBindOps(nullptr);
    OpenStill(0);
    EXPECT_EQ(Part(1), 0u);
    FrNotifyParent(ContentsPage(), 6, 2, nullptr);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(models.played.empty());
}

TEST_F(BkCipher, AnInsertClosesTheDeviceUntilThePageIsInAndARemovalUntilItIsOut) {
    OpenStill(0);
    Sent();
    // A page whose item is not carried asks nothing and leaves the device
    // open.
    FrNotifyParent(ContentsPage(), 6, 3, nullptr);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(FrIsEnabled(Part(kContents)));
    EXPECT_TRUE(models.played.empty());
    // Closing after the insert: the mask stays 0 for six steps, then the
    // item update arrives; the device reopens on page 2 at the first step
    // that finds it below 0.1.
    const std::vector<std::pair<float, bool>> insert = {{0.016f, false}, {0.1f, false}, {0.5f, false}, {1.0f, false},
                                                        {1.0f, false},   {0.2f, false}, {0.2f, true},  {0.05f, true},
                                                        {0.3f, true},    {0.5f, true},  {1.0f, true},  {2.0f, true}};
    auto args = [](const std::vector<std::pair<float, bool>> &steps) {
        std::string out;
        for (const auto &[dt, agree] : steps)
            out += std::to_string(dt) + ":" + (agree ? "1 " : "0 ");
        return out;
    };
    const std::vector<std::pair<float, bool>> removal = {{0.5f, false}, {1.0f, false}, {1.0f, false}, {0.5f, false},
                                                         {0.1f, true},  {1.0f, true},  {3.0f, true}};
    const std::vector<ModelStep> model = Model("close " + args(insert) + "close " + args(removal));
    ASSERT_EQ(model.size(), insert.size() + removal.size());
    FrNotifyParent(ContentsPage(), 6, 2, nullptr);
    EXPECT_EQ(Sent(), (Records{{108, kCipherItem, kPageTwoItem, 1}}));
    EXPECT_EQ(models.played, (std::vector<std::pair<uint32_t, uint32_t>>{{0x30502BC2, 4}}));
    EXPECT_FALSE(FrIsEnabled(Part(kContents)));
    for (size_t i = 0; i < insert.size(); ++i) {
        if (insert[i].second && !insert[i - 1].second)
            ItemUpdate(0x2);
        Step(insert[i].first, model[i], "insert step " + std::to_string(i));
        EXPECT_EQ(FrIsVisible(Part(kPage)) != 0, model[i].open) << "insert step " << i;
    }
    EXPECT_FALSE(FrIsVisible(Part(kContents)));
    EXPECT_TRUE(FrIsEnabled(RemoveButton()));

    // The remove button takes page 2 out: closed until the mask is 0,
    // then open on the contents.
    const ModelStep *back = model.data() + insert.size();
    FrNotifyParent(RemoveButton(), kCtlNotifyClicked, 0, nullptr);
    EXPECT_EQ(Sent(), (Records{{109, kCipherItem, 1, 0, 0xFFFFFFFF}}));
    EXPECT_FALSE(FrIsEnabled(RemoveButton()));
    for (size_t i = 0; i < removal.size(); ++i) {
        if (removal[i].second && !removal[i - 1].second)
            ItemUpdate(0);
        Step(removal[i].first, back[i], "removal step " + std::to_string(i));
        EXPECT_EQ(FrIsVisible(Part(kContents)) != 0, back[i].open) << "removal step " << i;
    }
    EXPECT_TRUE(FrIsEnabled(Part(kContents)));
}

TEST_F(BkCipher, DropsChooseTheCandidateOnlyWhileTheDeviceIsEmpty) {
    OpenStill(0);
    EXPECT_EQ(Candidate(), -1);
    EXPECT_EQ(Query(kPageTwoItem), 3u);
    EXPECT_EQ(Query(kOtherItem), 0u);
    EXPECT_EQ(Query(999), 0u);
    Drop(kOtherItem);
    EXPECT_EQ(Candidate(), -1);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{}));
    Drop(kPageTwoItem);
    EXPECT_EQ(Candidate(), int32_t(kPageTwoItem));
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{2})) << "the contents list the page the candidate fills";
    EXPECT_EQ(Query(kPageTwoItem), 0u) << "the candidate already";
    // The candidate leaving the bag, or dragged away from the contents,
    // is the candidate no more.
    const uint32_t removed[4] = {kOwner, kPageTwoItem, 0, 0};
    FrPostUi<UI_MSG_ITEM_REMOVED>(removed);
    EXPECT_EQ(Candidate(), -1);
    Drop(kPageTwoItem);
    FrNotifyParent(ContentsPage(), 10, 0, nullptr);
    EXPECT_EQ(Candidate(), -1);

    // With a page inside, nothing is taken.
    ItemUpdate(0x1);
    EXPECT_EQ(Query(kPageTwoItem), 0u);
    // The close button closes the book.
    FrNotifyParent(Part(kClose), kCtlNotifyClicked, 0, nullptr);
    EXPECT_FALSE(FrIsValid(window));
}

}  // namespace bk_cipher_test
