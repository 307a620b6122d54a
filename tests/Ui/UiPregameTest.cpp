// The pre-game screen headless on the software device: a "Game" frame that
// records what the pre-game tells it, the pre-game as its child 5 over
// stand-in scene models (a floor whose link location marks the stand, a
// stand marker) and characters of the generated world's composites. The
// pages and the roster are driven as the pages will drive them (their
// notifications) and as the screen state machine does (user messages and
// UI messages); the picture is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "App/EvtContext.h"
#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Base/os/OsInput.h"
#include "Client/Char/CharData.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Net/download/DnInt.h"
#include "Platform/PlatWindowHost.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/UiEventLoop.h"
#include "Ui/UiGameApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/UiInt.h"
#include "Ui/UiPregameApi.h"
#include "Ui/UiPregameInt.h"

namespace pregame_test {

constexpr uint32_t kW = 640, kH = 480;
const Vec3 kStand{30.0f, -40.0f, 0.0f};
constexpr uint32_t kClear = 0x231511;  // (35, 21, 17)

// Points at the running test's picture; null between tests, which keeps ReadBackProc from copying
// into a vector that is gone.
std::vector<uint32_t> *g_pixels = nullptr;
uint32_t g_drawn = 0;
// What the pre-game told its parent: {code, data}.
std::vector<std::pair<uint32_t, uintptr_t>> g_told;
std::vector<uint32_t> g_heard;  // UI messages the test's listener heard
std::vector<uint32_t> g_queued;  // files asked of the file servers

// Takes the place of the file queue: it notes the ids and fetches nothing, so a file asked for
// stays absent until the test itself puts it in the archive.
uint32_t Queue(const uint32_t *ids, uint32_t count, uint32_t) {
    g_queued.insert(g_queued.end(), ids, ids + count);
    return uint32_t(g_queued.size());
}

// Belongs to a top-level frame beside the game frame. Each finished picture is copied out here, so
// after loop.Frame the pixels hold the last one drawn. Every message still goes on to FrDefProc.
uintptr_t ReadBackProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgRenderDone && g_pixels) {
        const DdiReadBackSize size{kW, kH};
        GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, g_pixels->data());
        ++g_drawn;
    }
    if (msg->id == UI_MSG_RATING_NOTICE_START || msg->id == UI_MSG_RATING_NOTICE_STOP ||
        msg->id == UI_MSG_LEAVE_REQUEST)
        g_heard.push_back(msg->id);
    return FrDefProc(msg, value, out);
}

uintptr_t GameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        // Codes below 6 are passed on but not recorded, so the counts of g_told in the tests cover
        // only codes from 6 up.
        if (n && n->code >= 6)
            g_told.emplace_back(n->code, n->data);
    }
    return FrDefProc(msg, value, out);
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Appearance(uint32_t profession, uint32_t sex) {
    return CharAppearanceEncodeField(3, profession) | CharAppearanceEncodeField(6, sex);
}

// SetUp builds from the bottom up: window and loop, device, archive, scene files, frames, and last
// the game frame that is to hold the pre-game. Tests then call PutWorld before Pregame, because
// characters need the composite data, and Frame whenever time or drawing has to pass. TearDown
// takes the frames away before the models and then checks that no model instance is left open.
class UiPregame : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        // The scene's flow without the log-in, character-select and
        // play-style screens and the connection indicator (their own tests
        // have them): plain pages, the select page telling that nothing is
        // selected.
        for (uint32_t page : {kUiPregameChildLogin, kUiPregameChildPlayStyle, kUiPregameChildIndicator})
            UiPregameSetPageForTest(page, [](const FrameMsg *msg, uintptr_t value, void *out) {
                return FrDefProc(msg, value, out);
            });
        UiPregameSetPageForTest(kUiPregameChildSelect, [](const FrameMsg *msg, uintptr_t value, void *out) {
            return msg->id == kUiChSelectMsgSlot ? uintptr_t(-1) : FrDefProc(msg, value, out);
        });
        PlatSetScreenRect({0, 0, int32_t(kW), int32_t(kH)});
        PlatSetWorkArea({0, 0, int32_t(kW), int32_t(kH)});
        loop.Begin();
        g_pixels = &pixels;
        g_drawn = 0;
        g_told.clear();
        g_heard.clear();
        g_queued.clear();
        // The default seams with just the file queue replaced. The struct is a member because its
        // address is handed over and has to hold until TearDown passes null.
        seams = DnDefaultSeams();
        seams.fcQueueFiles = Queue;
        DnSetSeamsForTest(&seams);
        DnQueueResetForTest();
        pixels.assign(size_t(kW) * kH, 0);
        device = Make(kGrModeWindowed, false);
        ASSERT_TRUE(device);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(device), 1u);
        MdlCacheResetForTest();
        ModelResetForTest();
        CpsResetForTest();
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        CpsSetClientQueries(CpsClientQueries{.appearanceDecodeField = CharAppearanceDecodeField});
        CpsSetColorTablesForTest(nullptr, nullptr);
        PutScene();
        UiFramesBegin(device);
        readBack = FrCreate(0, 0, 0, ReadBackProc, 0, nullptr);
        FrRegisterMsg(readBack, kFrMsgRenderDone);
        for (uint32_t code : {UI_MSG_RATING_NOTICE_START, UI_MSG_RATING_NOTICE_STOP, UI_MSG_LEAVE_REQUEST})
            FrRegisterMsg(readBack, code);
        game = FrCreate(0, kFrStyleFillParent, 0, GameProc, 0, u"Game");
    }
    void TearDown() override {
        // Null gives the page its own procedure back, so that tests of other fixtures in the same
        // process get the real pages.
        UiPregameSetPageForTest(kUiPregameChildLogin, nullptr);
        UiPregameSetPageForTest(kUiPregameChildSelect, nullptr);
        UiPregameSetPageForTest(kUiPregameChildPlayStyle, nullptr);
        UiPregameSetPageForTest(kUiPregameChildIndicator, nullptr);
        // The pre-game holds references to the models, so the frames go before the test drops its
        // own, and only then can the instance count below come to zero.
        FrDestroy(game);
        FrDestroy(readBack);
        for (UiChModel *m : models)
            UiChModelRelease(m);
        models.clear();
        UiFramesEnd();
        FrResetForTest();
        DnQueueResetForTest();
        DnSetSeamsForTest(nullptr);
        loop.End();
        g_pixels = nullptr;
        CpsResetForTest();
        EXPECT_EQ(MdlLiveInstanceCount(), 0u) << "an instance was left open";
        ModelResetForTest();
        MdlCacheResetForTest();
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
        DrainQuit();
    }

    // Files go into the default archive, so this works only after SetUp has set it. An ASSERT here
    // ends Put alone; the caller carries on.
    static void Put(uint32_t id, const std::vector<uint8_t> &bytes, bool model, uint8_t stream = 0) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())));
        HandleClose(HandleOf(file));
        // The world's parts are in the file servers' compact form.
        if (model)
            MdlBloat(id, static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr);
    }
    static std::vector<uint8_t> World(uint32_t f) { return ReadBytes(std::string(VdWorldgenDir()) + "/" + std::to_string(f)); }
    // The files of composite record id (the part geometry bloated).
    static void PutRecord(const CompositeRecord &r) {
        // A zero word names no file. Words 1 and 6 are the geometry and go in alone; any other
        // word stands for a pair, so a value of 500 puts files 500 and 501.
        for (uint32_t w = 1; w <= 11; ++w)
            if (const uint32_t f = r.words[w]) {
                Put(f, World(f), w == 1 || w == 6);
                if (w != 1 && w != 6)
                    Put(f + 1, World(f + 1), false);
            }
    }
    // The composite data and the files of every record but those of item.
    void PutWorld(uint32_t item) {
        // The composite data has to be in the archive and loaded before its records can be walked.
        // Record ids start at 1, so an item of 0 leaves nothing out.
        Put(kMdlCompositeFileId, World(kMdlCompositeFileId), false);
        CpsDataLoad(kMdlCompositeFileId);
        uint32_t count = 0;
        const CompositeRecord *records = CpsDataGetRecords(&count);
        for (uint32_t id = 1; id < count; ++id)
            if (id != item)
                PutRecord(records[id]);
    }
    // The first composite item of the world whose files are all its own.
    static uint32_t WorldItem() {
        // Works on the loaded composite data, so CpsDataLoad comes first. Taken is the first
        // record in the item classes below 17 that is not flagged as development and has geometry
        // in word 1; 0 means there is none.
        uint32_t count = 0;
        const CompositeRecord *records = CpsDataGetRecords(&count);
        for (uint32_t id = 1; id < count; ++id) {
            const uint32_t cls = CpsRecordClass(records[id]);
            if (cls >= kCpsClassFirstItem && cls < 17 && !(records[id].words[0] & kCpsRecordDevelopment) &&
                records[id].words[1])
                return id;
        }
        return 0;
    }
    void PutScene() {
        const CommandRun run =
            RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/ui_pregame_scene.py") + " " +
                       dir.Path() + " " + std::to_string(kStand.x) + " " + std::to_string(kStand.y) + " " +
                       std::to_string(kStand.z));
        ASSERT_EQ(run.status, 0) << run.output;
        // The stand-ins are in the expanded form already.
        for (const auto &[id, file] : {std::pair{kUiPregameEnvironment, "/floor.mdl"}, {kUiPregameStandMarker, "/marker.mdl"}}) {
            Put(id, ReadBytes(dir.Path() + file), false);
            // The same bytes go in twice, as the plain stream and as the expanded one, in place of
            // the MdlBloat step in Put.
            Put(id, ReadBytes(dir.Path() + file), false, kMdlStreamBloated);
        }
    }

    HFrame Pregame(uint32_t first) {
        // Kept in a member because the frame gets its address, which must outlast this call. Zero
        // passes no parameter at all, the case that goes straight to character select.
        firstWord = first;
        pregame = FrCreate(game, kFrStyleFillParent, kUiGamePregameId, UiPregameFrameProc,
                           first ? uintptr_t(&firstWord) : 0, nullptr);
        return pregame;
    }
    uint32_t PageCode() const {
        uint32_t code = 0;
        FrSendMsg(pregame, kUiPregameMsgScreenState, 0, &code);
        return code;
    }
    HFrame Child(uint32_t id) const { return FrGetChild(pregame, id); }
    // A character as character select hands it over.
    UiChModel *AddCharacter(const char16_t *name, uint32_t appearance, std::vector<UiChSummaryItem> items = {}) {
        UiChModel *m = UiChModelCreate();
        // This reference is the test's own, dropped in TearDown. It keeps the model readable after
        // the roster lets go, when refs falls from 2 to 1.
        UiChModelAddRef(m);
        models.push_back(m);
        UiChSummary s{};
        UiChSummaryReset(&s, 0);
        s.appearance = appearance;
        for (const UiChSummaryItem &item : items)
            ArrayPush(&s.items, item);
        // The 1 marks a summary that decoded; the bad-summary test sends 0. Both add and s live on
        // this stack, so the pre-game must take what it needs during the notification.
        UiPregameCharAdd add{{}, 1, &s, m};
        for (uint32_t i = 0; i < kUiPregameNameUnits && name[i]; ++i)
            add.name[i] = name[i];
        FrNotifyParent(Child(kUiPregameChildSelect), kUiPregameSelectAdd, uintptr_t(&add), nullptr);
        return m;
    }
    void Select(uint32_t code, uintptr_t data) { FrNotifyParent(Child(kUiPregameChildSelect), code, data, nullptr); }
    void Frame(uint32_t ms = 16) { loop.Frame(ms); }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * kW + x] & 0xFFFFFF; }

    static constexpr uint32_t kUiGamePregameId = 5;
    TempDir dir;
    HArchive archive = nullptr;
    DnSeams seams{};
    UiEventLoop loop;
    std::vector<uint32_t> pixels;
    HGrDevice device = nullptr;
    HFrame readBack = 0, game = 0, pregame = 0;
    uint32_t firstWord = 0;
    std::vector<UiChModel *> models;
};

TEST_F(UiPregame, AZeroParameterShowsCharacterSelectAndThePagesFollowTheFlow) {
    PutWorld(0);
    ASSERT_TRUE(Pregame(0));
    EXPECT_TRUE(Child(kUiPregameChildSelect)) << "character select at once";
    EXPECT_FALSE(Child(kUiPregameChildLogin)) << "no log-in frame";
    EXPECT_TRUE(Child(kUiPregameChildIndicator));
    EXPECT_EQ(PageCode(), kUiPregamePageSelect);
    EXPECT_EQ(UiPregameCameraForTest(pregame)->mode, 3u);
    const Vec3 stand = UiPregameStandForTest(pregame);
    EXPECT_NEAR(stand.x, kStand.x, 1e-3f);
    EXPECT_NEAR(stand.y, kStand.y, 1e-3f);

    UiChModel *ayla = AddCharacter(u"Ayla", Appearance(1, 0));
    UiChModel *brand = AddCharacter(u"Brand", Appearance(2, 1));
    // Takes slot 2 after Ayla in 0 and Brand in 1, and is the slot the creation part below fills.
    const UiPregameCharAdd none{};
    Select(kUiPregameSelectAdd, uintptr_t(&none));  // an empty slot
    EXPECT_EQ(ayla->refs, 2u) << "the pre-game holds its own reference";
    EXPECT_NEAR(brand->position.x, kStand.x, 1e-3f) << "characters stand where the floor says";
    ASSERT_NE(ayla->composite, nullptr);

    Select(kUiPregameSelectShow, uintptr_t(u"Brand"));
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), 1);
    // Hiding the page shows slot -1 but the pre-game remembers slot 1, which the second message
    // brings back.
    FrSendMsg(pregame, kUiPregameMsgEnable, 0, nullptr);
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), -1);
    EXPECT_FALSE(FrIsVisible(Child(kUiPregameChildSelect)));
    FrSendMsg(pregame, kUiPregameMsgEnable, 1, nullptr);
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), 1) << "showing the page again restores the character on show";

    const uint32_t stay[2] = {0, 0};
    FrPostUi<UI_MSG_LEAVE_REQUEST>(stay);
    EXPECT_EQ(PageCode(), kUiPregamePageSelect) << "a zero first word changes nothing";
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), 1);

    // The play-style page for the empty slot, then a new character there.
    Select(kUiPregameSelectCreate, 2);
    EXPECT_EQ(PageCode(), kUiPregamePagePlayStyle);
    EXPECT_EQ(UiPregameCameraForTest(pregame)->mode, 0u);
    // Preset to a value the answer cannot be, so that 0 is seen to be written and not just left
    // over.
    float height = -1.0f;
    FrSendMsg(pregame, kUiPregameMsgFocusHeight, 0, &height);
    EXPECT_EQ(height, 0.0f) << "no new character yet";
    // The screen span of the character being created: none yet, none for a
    // model without heights, then its two heights on the screen in order.
    const auto span = [&] {
        std::pair<float, float> out{-9.0f, -9.0f};
        float words[2] = {-9.0f, -9.0f};
        FrSendMsg(pregame, kUiPregameMsgScreenSpan, 0, words);
        out = {words[0], words[1]};
        return out;
    };
    EXPECT_EQ(span(), (std::pair<float, float>{0.0f, 0.0f}));
    FrSendMsg(pregame, kUiPregameMsgCreationOpened, 0, nullptr);
    EXPECT_EQ(span(), (std::pair<float, float>{0.0f, 0.0f})) << "no composite, no heights";
    int32_t slot = -2;
    FrSendMsg(pregame, kUiPregameMsgNewSlot, 0, &slot);
    EXPECT_EQ(slot, 2);
    height = -1.0f;
    FrSendMsg(pregame, kUiPregameMsgFocusHeight, 0, &height);
    EXPECT_EQ(height, 0.0f) << "the new model has no composite yet";
    FrSendMsg(pregame, kUiPregameMsgAppearance, Appearance(3, 0), nullptr);
    // A few frames give the composite time to be built and measured before the span is asked for.
    for (int i = 0; i < 4; ++i)
        Frame();
    // Creation's full-figure camera (mode 1): the span is of its target pose.
    FrSendMsg(pregame, kUiPregameMsgCameraMode, UiWord<kUiPregameMsgCameraMode>(1), nullptr);
    const std::pair<float, float> framed = span();
    EXPECT_LT(framed.first, framed.second) << "the smaller projected height first";
    EXPECT_GE(framed.first, -1.0f) << "the creation camera frames the character";
    EXPECT_LE(framed.second, 1.0f);
    // Span values are in projected screen units, from -1 at one edge to 1 at the other, so 0.05 of
    // difference is a fortieth of the window height.
    EXPECT_GT(framed.second - framed.first, 0.05f);
    FrSendMsg(pregame, kUiPregameMsgBackFromCreation, 0, nullptr);
    FrSendMsg(pregame, kUiPregameMsgNewSlot, 0, &slot);
    EXPECT_EQ(slot, -1);
    EXPECT_TRUE(FrIsVisible(Child(kUiPregameChildPlayStyle))) << "back on the play-style page";
    FrNotifyParent(Child(kUiPregameChildPlayStyle), 7, 4, nullptr);
    ASSERT_FALSE(g_told.empty());
    EXPECT_EQ(g_told.back(), (std::pair<uint32_t, uintptr_t>{14, 4})) << "a chosen play style goes up as 14";
    const size_t toldBefore = g_told.size();
    FrNotifyParent(Child(kUiPregameChildPlayStyle), 7, uintptr_t(-1), nullptr);
    EXPECT_EQ(g_told.size(), toldBefore) << "no style chosen: nothing to create";
    FrNotifyParent(Child(kUiPregameChildPlayStyle), 6, 0, nullptr);
    Frame();
    EXPECT_EQ(PageCode(), kUiPregamePageSelect);
    EXPECT_EQ(UiPregameCameraForTest(pregame)->mode, 3u);

    // Leaving for real: the log-in frame, an empty roster, the notice stops.
    const uint32_t leave[2] = {1, 0};
    // The first word alone separates this from the post above that changed nothing; now the roster
    // is emptied, the log-in page returns and the camera goes to mode 0.
    FrPostUi<UI_MSG_LEAVE_REQUEST>(leave);
    Frame();
    EXPECT_EQ(PageCode(), kUiPregamePageLogin);
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), -1);
    EXPECT_EQ(ayla->refs, 1u) << "the roster let its models go";
    EXPECT_EQ(UiPregameCameraForTest(pregame)->mode, 0u);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.back(), uint32_t(UI_MSG_RATING_NOTICE_STOP));
}

TEST_F(UiPregame, NamesAreComparedOverTwentyUnitsAndTheNotificationsGoUp) {
    PutWorld(0);
    ASSERT_TRUE(Pregame(0));
    // A name of exactly 20 units, not terminated in the slot.
    const char16_t full[] = u"Abcdefghijklmnopqrst";
    AddCharacter(full, Appearance(1, 0));
    AddCharacter(u"Short", Appearance(1, 0));
    // This name has 23 units, and the slot keeps 20 with no terminator, so it matches only because
    // the comparison stops at unit 20.
    Select(kUiPregameSelectShow, uintptr_t(u"Abcdefghijklmnopqrstuvw"));
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), 0) << "the first 20 units name the slot";
    UiPregameRename r{};
    for (int i = 0; i < 20; ++i) {
        r.oldName[i] = full[i];
        r.newName[i] = u'Z';
    }
    Select(kUiPregameSelectRename, uintptr_t(&r));
    // Moves the show to slot 1 first; otherwise the 0 expected after the new name could be left
    // from the earlier Show.
    Select(kUiPregameSelectShow, uintptr_t(u"Short"));
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), 1);
    Select(kUiPregameSelectShow, uintptr_t(u"ZZZZZZZZZZZZZZZZZZZZ"));
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), 0) << "the renamed slot";
    Select(kUiPregameSelectRemove, uintptr_t(u"ZZZZZZZZZZZZZZZZZZZZ"));
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), -1);
    EXPECT_EQ(models[0]->refs, 1u);
    Select(kUiPregameSelectRemove, uintptr_t(u"Nobody"));
    EXPECT_EQ(models[1]->refs, 2u) << "an unknown name removes nothing";

    struct Case {
        // Each row sends code from the child and expects told at the parent: 12 with data 5
        // arrives as 10 with 5. Code 6 goes up as 7 with data 0.
        uint32_t child, code, told, data;
    } const table[] = {{1, 6, 7, 0}, {1, 12, 10, 5}, {1, 14, 12, 6}, {1, 16, 13, 7}};
    for (const Case &t : table) {
        g_told.clear();
        FrNotifyParent(Child(t.child), t.code, t.data, nullptr);
        ASSERT_EQ(g_told.size(), 1u) << t.code;
        EXPECT_EQ(g_told[0].first, t.told);
        EXPECT_EQ(g_told[0].second, t.code == 6 ? 0u : uintptr_t(t.data));
    }
}

TEST_F(UiPregame, TheLogInFrameComesFirstAndFadesWhenLogInIsDone) {
    PutWorld(0);
    // A first word of 7 instead of zero opens on the log-in page, and the select page is not made
    // until the log-in is reported done.
    ASSERT_TRUE(Pregame(7));
    ASSERT_TRUE(Child(kUiPregameChildLogin));
    EXPECT_FALSE(Child(kUiPregameChildSelect));
    EXPECT_EQ(PageCode(), kUiPregamePageLogin);
    struct Case {
        uint32_t code, told;
    } const table[] = {{6, 11}, {7, 6}, {8, 9}};
    for (const Case &t : table) {
        g_told.clear();
        FrNotifyParent(Child(kUiPregameChildLogin), t.code, 3, nullptr);
        ASSERT_EQ(g_told.size(), 1u);
        EXPECT_EQ(g_told[0].first, t.told);
    }
    FrSendMsg(pregame, kUiPregameMsgLoginDone, 0, nullptr);
    EXPECT_TRUE(Child(kUiPregameChildSelect));
    EXPECT_FALSE(FrIsEnabled(Child(kUiPregameChildLogin)));
    EXPECT_EQ(UiPregameCameraForTest(pregame)->mode, 3u);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.back(), uint32_t(UI_MSG_RATING_NOTICE_START));
}

}  // namespace pregame_test

namespace pregame_test {

// The pixel rectangle that the box around the stand (half width r, height
// h) covers under the camera as last drawn.
struct PixelBox {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};
// Works from the camera's eye, target and current field of view, the ones the last frame left, so
// call it after drawing. Both matrices are pushed first and popped at the end in reverse order,
// which leaves the renderer's own transforms as they were.
PixelBox Projected(HFrame pregame, const UiPregameCamera &c, const Vec3 &stand, float r, float h) {
    GrTransPush(GR_TRANS_PROJECTION);
    GrTransPush(GR_TRANS_VIEW);
    UiPregameSetProjection(pregame, c.fov.current);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrTransLookAt(GR_TRANS_VIEW, c.eye, c.target, kUiPregameUp);
    PixelBox box;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the corner, and height is taken off z because up is the
        // negative direction. For i = 5 that is +r in x, -r in y and z - h, a corner at the top.
        Vec3 v{stand.x + (i & 1 ? r : -r), stand.y + (i & 2 ? r : -r), stand.z - (i & 4 ? h : 0.0f)};
        GrTransTransformPoints(GR_TRANS_VIEW, 0, 1, &v);
        Vec4 p{v.x, v.y, v.z, 1.0f};
        GrTransProjectPoints(1, &p);
        // From -1..1 to pixels with y turned over: the centre 0, 0 lands on 320, 240 and y = 1 on
        // the top row.
        const float x = (p.x / p.w + 1.0f) * 0.5f * kW, y = (1.0f - p.y / p.w) * 0.5f * kH;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
    }
    GrTransPop(GR_TRANS_VIEW, 1);
    GrTransPop(GR_TRANS_PROJECTION, 1);
    return box;
}

TEST_F(UiPregame, TheCharacterOnShowStandsInItsBoundsOnTheClearColour) {
    PutWorld(0);
    ASSERT_TRUE(Pregame(0));
    AddCharacter(u"Ayla", Appearance(1, 0));
    AddCharacter(u"Brand", Appearance(2, 1));
    Frame();
    Select(kUiPregameSelectShow, uintptr_t(u"Ayla"));
    // Stops once 30 pictures are drawn or after 40 frames, whichever is first, so that a loop that
    // draws nothing ends and fails on the next line.
    for (int i = 0; i < 40 && g_drawn < 30; ++i)
        Frame();
    ASSERT_GE(g_drawn, 2u) << "the frame system drew";
    const UiPregameCamera &camera = *UiPregameCameraForTest(pregame);
    EXPECT_NEAR(camera.target.x, kStand.x, 60.0f) << "the camera looks at the stand";
    // The box is 50 units wide and deep and 110 high. Any pixel not in the clear colour counts, so
    // one stray pixel beyond it, from the floor or the marker, fails the test.
    const PixelBox box = Projected(pregame, camera, kStand, 25.0f, 110.0f);
    uint32_t inside = 0, outside = 0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const uint32_t p = At(x, y);
            if (p == kClear)
                continue;
            const bool in = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
            (in ? inside : outside) += 1;
        }
    EXPECT_EQ(At(2, 2), kClear) << std::hex << At(2, 2);
    EXPECT_EQ(At(kW - 3, kH - 3), kClear) << std::hex << At(kW - 3, kH - 3);
    EXPECT_GT(inside, 100u) << "the character shows";
    EXPECT_EQ(outside, 0u) << "nothing but the character: " << box.left << " " << box.top << " " << box.right << " "
                           << box.bottom;
}

}  // namespace pregame_test

namespace pregame_test {

// Whether the character's combined mesh holds the geometry file.
bool Wears(const UiChModel *m, uint32_t geometry) {
    if (!m->composite)
        return false;
    // Room for 16 geometry files; count says how many of them are filled, so the search stops
    // there.
    uint32_t dirty = 0, textures = 0, combined[16] = {}, count = 0;
    CpsPlayerStateForTest(m->composite, &dirty, &textures, combined, &count);
    return std::find(combined, combined + count, geometry) != combined + count;
}

// The equipment of a character whose item files are missing: the default
// outfit while they are, its own within about a second of their arrival on
// the frame clock, and none of it once the slot is gone.
TEST_F(UiPregame, MissingItemFilesShowTheDefaultOutfitUntilTheyArrive) {
    // Loaded ahead of PutWorld because WorldItem has to read the records to choose which files
    // PutWorld leaves out.
    Put(kMdlCompositeFileId, World(kMdlCompositeFileId), false);
    CpsDataLoad(kMdlCompositeFileId);
    const uint32_t item = WorldItem();
    ASSERT_NE(item, 0u);
    PutWorld(item);
    ASSERT_TRUE(Pregame(0));
    const std::vector<UiChSummaryItem> equip = {{item, 0, 0}};
    UiChModel *ayla = AddCharacter(u"Ayla", Appearance(1, 0), equip);
    UiChModel *brand = AddCharacter(u"Brand", Appearance(1, 1), equip);
    uint32_t count = 0;
    const CompositeRecord *record = CpsDataGetRecords(&count) + item;
    const uint32_t geometry = record->words[1];
    // The request is checked before any frame has run: adding the character is what asks for the
    // files.
    EXPECT_NE(std::find(g_queued.begin(), g_queued.end(), geometry), g_queued.end()) << "the missing files are asked for";
    Frame();
    EXPECT_FALSE(Wears(ayla, geometry)) << "the default outfit (the world's constants have none)";
    // Two seconds pass with the files still absent, which shows that arrival and not mere time
    // brings the change.
    for (int i = 0; i < 8; ++i)
        Frame(250);
    EXPECT_FALSE(Wears(ayla, geometry)) << "still waiting for the files";
    // Brand's slot goes before the files come.
    Select(kUiPregameSelectRemove, uintptr_t(u"Brand"));
    PutRecord(*record);
    uint32_t waited = 0;
    // Steps of 100 ms for at most 2 seconds; the limit of 1100 below is one second and one step.
    for (; waited < 2000 && !Wears(ayla, geometry); waited += 100)
        Frame(100);
    EXPECT_TRUE(Wears(ayla, geometry)) << "its own equipment";
    EXPECT_LE(waited, 1100u) << "within about a second";
    // Another 1.2 seconds, longer than the wait just measured, so a change still pending for Brand
    // would have come by now.
    for (int i = 0; i < 12; ++i)
        Frame(100);
    EXPECT_EQ(brand->refs, 1u) << "the roster let it go";
    // No longer in the roster, Brand is updated by hand, since otherwise an outfit change left
    // behind on the model would not show.
    UiChModelUpdate(brand, 0.1f, nullptr);
    CpsUpdate(0);
    EXPECT_FALSE(Wears(brand, geometry)) << "a removed slot's change was cancelled";
}

}  // namespace pregame_test

namespace pregame_test {

void Post(uint32_t message, uint32_t buttons, float x, float y) {
    // x goes in the low 16 bits and y above it, so both must be from 0 to 65535: 320, 240 becomes
    // 240 * 65536 + 320.
    PlatPostToTopLevel(message, buttons, PlatLParam(uint32_t(x) | uint32_t(y) << 16));
}

// The event context a held button's mouse-look reports to, for the frames
// of a drag (the loop itself runs without one).
class DragContext {
public:
    // previous is declared before context, so the old context is saved before the new one is
    // created.
    DragContext() : previous(PropGetContext()), context(PropContextCreate(kPropNoCreate)) {
        PropSetContext(context);
        EvtQueueInit(&events.queue);
        // Stored after PropSetContext, so the slot is set in the new context and not in the one
        // the loop runs with.
        PropSet(kEvtPropSlot, &events);
    }
    ~DragContext() {
        // Mouse-look reports to the event context, so it ends while the queue still exists. The
        // slot is cleared before the queue goes, and the old context is current again before this
        // one is destroyed.
        OsInputMouseLookEnd();
        PropSet(kEvtPropSlot, nullptr);
        EvtQueueDestroy(&events.queue);
        PropSetContext(previous);
        PropContextDestroy(context);
    }

private:
    CPropContext *previous;
    CPropContext *context;
    EvtContext events{};
};

TEST_F(UiPregame, DraggingTurnsTheCameraInCharacterSelectOnly) {
    PutWorld(0);
    ASSERT_TRUE(Pregame(0));
    AddCharacter(u"Ayla", Appearance(1, 0));
    Select(kUiPregameSelectShow, uintptr_t(u"Ayla"));
    FrShow(Child(kUiPregameChildSelect), 0);  // the page's controls would take the clicks
    for (int i = 0; i < 4; ++i)
        Frame();
    // A drag with the left button across the window: press, move, release.
    const auto drag = [&](float dx, float dy) {
        DragContext context;
        // The pointer is brought to the centre first, with no button down, so the drag is measured
        // from there and not from where the last one ended.
        Post(kWmMouseMove, 0, kW / 2, kH / 2);
        Frame();
        Post(kWmLButtonDown, 1, kW / 2, kH / 2);
        Frame();
        Post(kWmMouseMove, 1, kW / 2 + dx, kH / 2 + dy);
        Frame();
        Post(kWmLButtonUp, 0, kW / 2 + dx, kH / 2 + dy);
        Frame();
    };
    struct Case {
        uint32_t mode;
        float dx, dy;
        bool turns, tilts;
    } const table[] = {{3, 120, 0, true, false}, {3, 0, 60, false, true}, {0, 120, 60, false, false},
                       {1, 120, 60, true, false}};
    for (const Case &t : table) {
        SCOPED_TRACE(testing::Message() << "mode " << t.mode << " " << t.dx << " " << t.dy);
        FrSendMsg(pregame, kUiPregameMsgCameraMode, t.mode, nullptr);
        for (int i = 0; i < 3; ++i)
            Frame();
        // A copy, since the pointer returned leads to the live camera that the drag changes.
        const UiPregameCamera before = *UiPregameCameraForTest(pregame);
        // Four frames of 16 ms pass in here, so mode 0's own turn adds about 0.00064 rad, well
        // under the 0.01 limit.
        drag(t.dx, t.dy);
        const UiPregameCamera &after = *UiPregameCameraForTest(pregame);
        // Mode 0 turns by itself at 0.01 rad/s: far less than a drag's turn.
        EXPECT_EQ(std::fabs(after.yaw.current - before.yaw.current) > 0.01f, t.turns)
            << before.yaw.current << " -> " << after.yaw.current;
        EXPECT_EQ(std::fabs(after.pitch.target - before.pitch.target) > 1e-4f, t.tilts)
            << before.pitch.target << " -> " << after.pitch.target;
    }
}

}  // namespace pregame_test

namespace pregame_test {

// The screen state machine with the pre-game in its row 5 opens it at once:
// with no account name stored, straight into character select, and while
// it is up the screen state is the pre-game's page.
TEST_F(UiPregame, TheGameFrameOpensThePregameAndAsksItsPage) {
    PutWorld(0);
    UiGameSetScreenProcForTest(kUiGamePregameId, UiPregameFrameProc);
    const HFrame machine = FrCreate(0, kFrStyleFillParent, 2, UiGameFrameProc, 0, u"Game");
    ASSERT_TRUE(machine);
    Frame();
    // Stored in the fixture's member so that Child, Select and AddCharacter act on this pre-game
    // instead of one under the game frame.
    pregame = FrGetChild(machine, kUiGamePregameId);
    ASSERT_TRUE(pregame);
    EXPECT_TRUE(FrHasProc(pregame, UiPregameFrameProc));
    EXPECT_TRUE(Child(kUiPregameChildSelect));
    EXPECT_EQ(UiGetScreenState(), kUiPregamePageSelect);
    AddCharacter(u"Ayla", Appearance(1, 0));
    Select(kUiPregameSelectShow, uintptr_t(u"Ayla"));
    FrSendMsg(pregame, kUiPregameMsgEnable, 0, nullptr);
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), -1) << "the machine's wait hides the page";
    FrSendMsg(pregame, kUiPregameMsgEnable, 1, nullptr);
    EXPECT_EQ(UiPregameShownSlotForTest(pregame), 0);
    // Destroyed here because TearDown knows only the game and read-back frames; the procedure is
    // put back after the last user of it is gone.
    FrDestroy(machine);
    UiGameSetScreenProcForTest(kUiGamePregameId, nullptr);
    EXPECT_EQ(UiPregameCameraForTest(pregame), nullptr) << "the pre-game went with the machine";
}

}  // namespace pregame_test

namespace pregame_test {

// A summary that did not decode is logged with the name and gets the empty
// appearance; a stored campaign outside 1..5 and a profession past the
// tables are logged once for the slot while the default outfit shows.
TEST_F(UiPregame, BadSummariesAreLoggedOncePerSlot) {
    Put(kMdlCompositeFileId, World(kMdlCompositeFileId), false);
    CpsDataLoad(kMdlCompositeFileId);
    const uint32_t item = WorldItem();
    PutWorld(item);
    ASSERT_TRUE(Pregame(0));
    // Starts once the pre-game is up, so the lines taken below come from adding characters. Take
    // also empties the capture, which is what makes the later search for a repeat meaningful.
    LogCapture log;
    UiChSummary s{};
    UiChSummaryReset(&s, 0);
    s.appearance = Appearance(1, 0);
    UiChModel *m = UiChModelCreate();
    UiChModelAddRef(m);
    models.push_back(m);
    // The 0 says the summary did not decode, so the appearance set in s must not reach the model.
    UiPregameCharAdd add{{u'N', u'o', u'v', u'a'}, 0, &s, m};
    Select(kUiPregameSelectAdd, uintptr_t(&add));
    EXPECT_NE(log.Take().find("Character summary invalid for 'Nova'.  Please log in with this character to correct "
                              "the problem."),
              std::string::npos);
    EXPECT_EQ(m->appearance, 0u) << "the empty appearance of the failed parse";

    // Nova holds slot 0, so the rows log slots 1 and 2. Campaign 9 falls back to the outfit of
    // campaign 1; profession 12 has none to fall back on.
    struct Case {
        uint32_t campaign, profession;
        const char *line;
    } const table[] = {
        {9, 1, "UiPregame: slot 1: campaign 9 has no default outfit; campaign 1 dresses it"},
        {1, 12, "UiPregame: slot 2: profession 12 has no default outfit"},
    };
    for (const Case &t : table) {
        SCOPED_TRACE(t.line);
        s.campaign = t.campaign;
        s.appearance = Appearance(t.profession, 0);
        // s is reused between rows, so the item of the row before is removed and each character
        // wears exactly one.
        ArrayTruncate(&s.items, 0);
        ArrayPush(&s.items, UiChSummaryItem{item, 0, 0});  // missing: the default outfit
        UiChModel *c = UiChModelCreate();
        UiChModelAddRef(c);
        models.push_back(c);
        UiPregameCharAdd bad{{u'B', char16_t(u'0' + t.campaign)}, 1, &s, c};
        Select(kUiPregameSelectAdd, uintptr_t(&bad));
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(t.line), std::string::npos) << lines;
        // One and a half seconds, past the second or so after which files are looked for again,
        // gives a repeated line the chance to appear.
        for (int i = 0; i < 3; ++i)
            Frame(500);
        EXPECT_EQ(log.Take().find("default outfit"), std::string::npos) << "once for the slot";
    }
}

}  // namespace pregame_test
