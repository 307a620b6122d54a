// The shared controls of the game windows on a headless screen: the
// re-authentication prompt, the map picture, the tool-tip button, the
// account features, the web link against ui_weblink_model.py, and the shy
// text, stat, bullet, header text and labelled edit box.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrPriv.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiSkinEntryFixture.h"

namespace {
namespace uictl_shared_test {

// Creates each control under the fixture's parent frame, drives it with mouse input or control
// messages, and reads back child frames, rectangles, texts and alpha. Results leave the frames by
// two routes: HeardProc on the parent collects control notifications, and UrlSpy on a frame of its
// own collects opened addresses. Both write through global pointers, which the fixture aims at its
// own vectors and clears in tear-down. Changes that need a frame to take effect are checked after
// Frame or FramesUntil. The web link is also compared with a Python model, case by case.
std::vector<std::string> *g_urls = nullptr;
// A frame procedure is a plain function, so it finds the test's vector through g_urls and records
// nothing while that is null. Every message, recorded or not, still goes on to FrDefProc.
uintptr_t UrlSpy(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_OPEN_URL && g_urls)
        g_urls->push_back(UiArg<UI_MSG_OPEN_URL>(value));
    return FrDefProc(msg, value, out);
}

std::vector<std::pair<uint32_t, uintptr_t>> *g_heard = nullptr;
// Keeps only codes from kFrNotifyFirstControl up. An empty list therefore means that no control
// code arrived, not that the parent heard no notification at all.
uintptr_t HeardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_heard) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= kFrNotifyFirstControl)
            g_heard->emplace_back(n->code, n->data);
    }
    return FrDefProc(msg, value, out);
}

class UiShared : public UiSkinEntryFixture {
protected:
    void SetUp() override {
        UiSkinEntryFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a fixture that is only partly set up.
        if (HasFatalFailure())
            return;
        FrPushProc(parent, HeardProc, 0);
        g_heard = &heard;
        g_urls = &urls;
        // The spy has no parent and hears the address message only because it is registered for it
        // on the next line.
        spy = FrCreate(0, 0, 9, UrlSpy, 0, nullptr);
        FrRegisterMsg(spy, UI_MSG_OPEN_URL);
    }
    void TearDown() override {
        FrDestroy(spy);
        // The vectors are members of the fixture and die with it, so both pointers are cleared
        // before the base tears the frames down; a late notification then finds null and is
        // dropped.
        g_heard = nullptr;
        g_urls = nullptr;
        UiSharedSetQueriesForTest(nullptr);
        UiSkinEntryFixture::TearDown();
    }
    // The param reaches the control's procedure at creation, and the frame is placed only
    // afterwards. Several controls take the address of a value here, which must live at least
    // through this call.
    HFrame Make(FrProc proc, uint32_t style, uint32_t id, FrPoint at, FrSize size, uintptr_t param = 0) {
        return Place(FrCreate(parent, style, id, proc, param, nullptr), at, size);
    }
    // The mouse moves to the point before the press, and one frame runs after the release so that
    // the control's reaction can be checked at once.
    void ClickAt(float x, float y) {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
        Frame();
    }
    // Takes half the frame's size as a point in its own coordinates and maps it to the screen: a
    // 200 by 24 frame gives (100, 12) before mapping.
    void ClickCentre(HFrame f) {
        FrSize size{};
        FrGetRects(f, nullptr, &size, nullptr, nullptr);
        const FrPoint mid{size.w / 2, size.h / 2};
        FrPoint at{};
        FrMapPoint(&at, f, &mid, 0);
        ClickAt(at.x, at.y);
    }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> words;
        CtlTextGetRawText(text, &words);
        // The count includes the closing zero, which is left off. An empty array has count 0, and
        // subtracting 1 from that would wrap to a huge length.
        return std::u16string(words.data, words.count ? words.count - 1 : 0);
    }

    std::vector<std::pair<uint32_t, uintptr_t>> heard;
    std::vector<std::string> urls;
    HFrame spy = 0;
};

// ---------------------------------------------------------------------------
// Account features, the re-authentication prompt, map picture, tip button
// ---------------------------------------------------------------------------
uint32_t g_available[64] = {};

// A kind can gather several feature ids: 2 and 44 are kind 3, 3 and 45 are kind 4. Ids outside the
// table, such as 0, 46 and 131, give 5, one past the last named kind.
TEST(UiAccountFeature, KindsNamesAndCountsByTable) {
    struct Case {
        uint32_t feature, kind;
    } kinds[] = {{2, 3}, {44, 3}, {3, 4}, {45, 4}, {4, 2}, {5, 0}, {36, 1}, {1, 5}, {0, 5}, {46, 5}, {131, 5}};
    for (const Case &c : kinds)
        EXPECT_EQ(UiAccountFeatureKindOf(c.feature), c.kind) << c.feature;
    const uint32_t names[5] = {2076, 78987, 2077, 2074, 2075};
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(UiAccountFeatureGetName(k), names[k]);

    // The table is static so that the installed pointer stays valid until it is removed. The query
    // indexes g_available directly, so an id has to stay below its 64 entries.
    static constexpr UiSharedQueries kQueries = {[](int32_t id) { return g_available[id]; }, nullptr, nullptr};
    UiSharedSetQueriesForTest(&kQueries);
    g_available[2] = 3;
    g_available[44] = 4;
    g_available[3] = 0;
    g_available[45] = 9;
    g_available[5] = 1;
    g_available[36] = 0;
    g_available[4] = 7;
    // Kind 3 adds ids 2 and 44, 3 + 4 = 7; kind 4 adds ids 3 and 45, 0 + 9 = 9. Kinds 0, 1 and 2
    // have one filled id each: 5, 36 and 4.
    const uint32_t counts[5] = {1, 0, 7, 7, 9};
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(UiAccountFeatureGetCount(k), counts[k]) << "kind " << k << " adds its ids";
    // This test has no fixture, so nothing else would remove the queries.
    UiSharedSetQueriesForTest(nullptr);
}

TEST_F(UiShared, TheReauthenticationButtonStaysDisabledWhileItsDialogIsOpen) {
    const HFrame prompt = Make(UiReauthProc, 0, 20, {100, 100}, {400, 200});
    // The prompt's children have fixed ids: 0 is the button, 1 the text, and 2 the dialog once it
    // is open.
    const HFrame button = FrGetChild(prompt, 0), text = FrGetChild(prompt, 1);
    ASSERT_TRUE(button && text);
    // Layout: the text at (0.125 W, 0.45 H), the button centred at 0.25 H.
    FrPoint pos{};
    FrSize size{};
    FrGetRects(text, &pos, &size, nullptr, nullptr);
    // In a prompt of 400 by 200, 0.125 * 400 = 50 and 0.45 * 200 = 90. A width of 300 leaves the
    // same 50 on the right.
    EXPECT_NEAR(pos.x, 50, 0.01f);
    EXPECT_NEAR(pos.y, 90, 0.01f);
    EXPECT_NEAR(size.w, 300, 0.01f);
    FrGetRects(button, &pos, &size, nullptr, nullptr);
    EXPECT_NEAR(pos.y, 50, 0.01f);
    EXPECT_NEAR(pos.x + size.w / 2, 200, 0.01f);

    ClickCentre(button);
    const HFrame dialog = FrGetChild(prompt, 2);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(FrIsEnabled(button));
    // The button is disabled now. Finding the same handle under id 2 shows that the dialog was
    // neither replaced nor closed.
    ClickCentre(button);
    EXPECT_EQ(FrGetChild(prompt, 2), dialog) << "a second press opens nothing";
    // The player leaves the dialog without logging in: the button comes back.
    FrClose(FrGetChild(dialog, 0));
    Frame();
    EXPECT_TRUE(FrIsEnabled(button));
    EXPECT_TRUE(heard.empty()) << "the prompt passes nothing on";
}

TEST_F(UiShared, AMapPictureStartsEmptyShowsAMapAndMeasuresASquare) {
    const uint32_t none = kUiMapPictureNone;
    // The param is the address of a map id, not the id itself; the bare picture below passes 0 and
    // so names no id.
    const HFrame picture = Make(UiMapPictureProc, 0, 21, {100, 100}, {128, 128}, reinterpret_cast<uintptr_t>(&none));
    const HFrame image = FrGetChild(picture, 0);
    ASSERT_TRUE(image);
    EXPECT_TRUE(FrGetChild(picture, 1)) << "the caption";
    EXPECT_TRUE(FrHasProc(image, UiCtlPanelProc));
    // Without its panel and caption the picture covers the frame: nothing
    // until a map is named, then map 0's picture.
    const HFrame plain = Make(UiMapPictureProc, 0x3000, 24, {600, 100}, {128, 128},
                              reinterpret_cast<uintptr_t>(&none));
    Frame();
    // (664, 164) is the middle of the picture, 600 + 64 and 100 + 64. Checking first that the
    // colour is absent makes its later appearance proof that the message brought it.
    EXPECT_NE(At(664, 164), 0xFF00FFFFu);
    FrSendMsg(plain, kUiMapPictureMsgShow, 0, nullptr);
    // The picture need not be there in the very next frame, so the test runs frames until the
    // colour shows.
    EXPECT_TRUE(FramesUntil([&] { return At(664, 164) == 0xFF00FFFFu; })) << "map 0's picture";
    EXPECT_EQ(UiMapPictureFile(0), 164483u);
    // Map 1 is compared only when the mission table has a row for it.
    if (const MissionDef *def = ConstGetMission(1)) {
        EXPECT_EQ(UiMapPictureFile(1), def->imageFile);
    }

    const HFrame bare = Make(UiMapPictureProc, 0x3000, 22, {300, 100}, {128, 128}, 0);
    EXPECT_FALSE(FrGetChild(bare, 1));
    EXPECT_FALSE(FrHasProc(FrGetChild(bare, 0), UiCtlPanelProc));
    const FrSize available{200, 90};
    FrSize got{};
    // The square takes the shorter side of the space offered: 200 by 90 gives 90 by 90.
    FrMeasure(&got, bare, &available);
    EXPECT_EQ(got.w, 90);
    EXPECT_EQ(got.h, 90);
}

TEST_F(UiShared, TheTipButtonForwardsMessagesAndItsButtonsCodes) {
    const HFrame tip = Make(UiCtlTipButtonProc, 0x20000, 23, {100, 300}, {160, 40},
                            reinterpret_cast<uintptr_t>(TextEncodeId(12)));
    const HFrame button = FrGetChild(tip, 0);
    ASSERT_TRUE(button);
    // The masked style has to equal the mask, so a single missing bit fails; a plain test for
    // non-zero would pass with any one of them.
    EXPECT_TRUE(FrTestStyle(button, 0x20000 | 0x280) == (0x20000u | 0x280u));
    ClickCentre(button);
    ASSERT_EQ(heard.size(), 1u);
    // The button is a child of the tip frame, yet its code 6 arrives at the tip's parent, so the
    // tip has passed it up.
    EXPECT_EQ(heard[0].first, 6u);
    // Control messages reach the button: 71 sets its check silently, 72 reads it.
    FrSendMsg(tip, 71, 1, nullptr);
    uint32_t checked = 0;
    FrSendMsg(tip, 72, 0, &checked);
    EXPECT_EQ(checked, 1u);
    // Disabling the outer frame has to reach the button inside it, which is checked after a frame
    // has run.
    FrEnable(tip, 0);
    Frame();
    EXPECT_FALSE(FrIsEnabled(button));
}

// ---------------------------------------------------------------------------
// Web link
// ---------------------------------------------------------------------------
std::string Utf8(const std::u16string &s) {
    // The size counts the closing zero, so the buffer has room for it and the last resize cuts it
    // off. An empty string needs one byte and ends with length 0.
    std::string out(StrUtf8Size(s.c_str()), '\0');
    StrToUtf8(out.data(), s.c_str(), uint32_t(out.size()));
    out.resize(out.size() - 1);
    return out;
}

// The tip's encoded text holds the shown address as its literal.
std::u16string TipWords(HFrame f) {
    const auto *tip = static_cast<const FrTipRecord *>(FrLookup(f)->toolTip);
    // A frame without a tip gives an empty string, so the search in the test fails with a message
    // instead of reading through null.
    if (!tip || !tip->data)
        return {};
    // The record's size is in bytes, and a char16_t takes two.
    return std::u16string(static_cast<const char16_t *>(tip->data), tip->size / 2);
}

// One link goes through all cases in turn, so each message must replace the whole address and tip;
// anything left from the case before would show up as a difference from the model.
TEST_F(UiShared, WebLinksBuildTheModelsAddressesAndTipsAndAClickOpensTheFullAddress) {
    const HFrame link = Make(UiCtlWebLinkProc, 0, 24, {100, 500}, {200, 24});
    const HFrame button = FrGetChild(link, 0);
    ASSERT_TRUE(button);
    uint32_t set = 0;
    FrSendMsg(link, kUiWebLinkMsgIsSet, 0, &set);
    EXPECT_EQ(set, 1u);
    char address[256], want[256];
    UiCtlWebLinkGetAddress(link, address, sizeof address);
    UrlBuild(4, sizeof want, want);
    EXPECT_STREQ(address, want) << "link table row 4 from creation";

    // A map of each location kind, by its record's type.
    uint32_t explorable = 0, other = 0;
    // Takes the first map of type 2 and the first of another type from the table instead of fixed
    // ids, and stops once it has both.
    for (uint32_t map = 1; map < kUiMapPictureNone && (!explorable || !other); ++map) {
        const MissionDef *def = ConstGetMission(map);
        if (def && def->type == 2 && !explorable)
            explorable = map;
        else if (def && def->type != 2 && !other)
            other = map;
    }
    struct Case {
        uint32_t kind, arg, extra;
        std::u16string name;
    };
    // The kinds are 1 quest, 2 guild, 3 location, 4 skill and 5 profession. Quest 1439 and skill
    // 3421 are the highest ids accepted, and the guild names bring spaces, accents, Chinese and
    // the signs + and & through the address encoding.
    const std::vector<Case> cases = {
        {1, 0, 0, u""},          {1, 1439, 0, u""},          {2, 0, 0, u"Iron Wolves"},
        {2, 0, 0, u"R\u00e9gis \u4e2d"}, {2, 0, 0, u"a+b&c"},  {3, explorable, 0, u""},
        {3, explorable, 1, u""}, {3, other, 1, u""},         {4, 3421, 0, u""},
        {4, 0, 0, u""},          {5, 10, 0, u""},            {5, 0, 0, u""},
    };
    TempDir dir;
    const std::string path = dir.Path() + "/cases.txt";
    {
        // The inner block closes the file, and so writes it out, before the model reads it.
        std::ofstream file(path);
        for (const Case &c : cases) {
            // The model gets the map's type as a column of its own; it is 0 for the other kinds
            // and for a map without a row.
            const MissionDef *def = c.kind == 3 ? ConstGetMission(c.arg) : nullptr;
            file << c.kind << '\t' << c.arg << '\t' << c.extra << '\t' << (def ? def->type : 0) << '\t'
                 << Utf8(c.name) << '\n';
        }
    }
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Ui/Controls/ui_weblink_model.py") + " " + path);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    for (const Case &c : cases) {
        std::string line;
        // The model writes one line for each case in the same order. A missing line ends the test
        // here instead of comparing with an empty text.
        ASSERT_TRUE(std::getline(lines, line));
        const size_t tab = line.find('\t');
        // Each line holds the address, a tab and the tip.
        const std::string wantAddress = line.substr(0, tab), wantTip = line.substr(tab + 1);
        switch (c.kind) {
        case 1:
            FrSendMsg(link, kUiWebLinkMsgQuest, c.arg, nullptr);
            break;
        case 2:
            FrSendMsg(link, kUiWebLinkMsgGuild, reinterpret_cast<uintptr_t>(c.name.c_str()), nullptr);
            break;
        case 3: {
            // A message carries one value, so the map and the extra number travel together as the
            // address of this pair.
            const UiWebLinkLocation at{c.arg, c.extra};
            FrSendMsg(link, kUiWebLinkMsgLocation, reinterpret_cast<uintptr_t>(&at), nullptr);
            break;
        }
        case 4:
            FrSendMsg(link, kUiWebLinkMsgSkill, c.arg, nullptr);
            break;
        default:
            FrSendMsg(link, kUiWebLinkMsgProfession, c.arg, nullptr);
            break;
        }
        UiCtlWebLinkGetAddress(link, address, sizeof address);
        EXPECT_EQ(address, wantAddress) << c.kind << " " << c.arg;
        // This widens byte by byte, which holds for tips in plain ASCII.
        std::u16string tipWide(wantTip.begin(), wantTip.end());
        const std::u16string words = TipWords(button);
        // The tip is encoded text with other words around the literal, so it is searched and not
        // compared as a whole.
        EXPECT_NE(words.find(tipWide), std::u16string::npos) << wantTip;
        EXPECT_EQ(words.find(u"index.php"), std::u16string::npos) << "a reference-site tip shows only its host";
    }
    // The click opens the full address, not the tip's.
    FrSendMsg(link, kUiWebLinkMsgSkill, 3421, nullptr);
    CtlTextBtnSetPlainText(button, u"Reference", 16);
    Frame();
    Frame();
    UiCtlWebLinkGetAddress(link, address, sizeof address);
    ClickCentre(button);
    // Exactly one address must arrive, and the check has to stop the test, since the next line
    // reads the first element.
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], address);
}

TEST_F(UiShared, ServerIdsOutOfRangeLeaveTheLinkAsItWasWithALogLine) {
    const HFrame link = Make(UiCtlWebLinkProc, 0, 25, {100, 500}, {200, 24});
    // A valid quest comes first, so an unchanged address can be told apart from the one the link
    // has from creation.
    FrSendMsg(link, kUiWebLinkMsgQuest, 12, nullptr);
    char before[256], after[256];
    UiCtlWebLinkGetAddress(link, before, sizeof before);
    LogCapture log;
    // 1440 and 3422 are each one past the highest id the link accepts.
    FrSendMsg(link, kUiWebLinkMsgQuest, 1440, nullptr);
    FrSendMsg(link, kUiWebLinkMsgSkill, 3422, nullptr);
    UiCtlWebLinkGetAddress(link, after, sizeof after);
    EXPECT_STREQ(after, before);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("quest 1440"), std::string::npos) << lines;
    EXPECT_NE(lines.find("skill 3422"), std::string::npos) << lines;

    // The label: set, read back, and an empty label reads empty.
    FrSendMsg(link, kUiWebLinkMsgSetLabel, reinterpret_cast<uintptr_t>(TextEncodeId(12)), nullptr);
    CArray<char16_t> label;
    FrSendMsg(link, kUiWebLinkMsgGetLabel, 0, &label);
    // Even an empty label has its closing zero, so the count must be at least 1 before the last
    // element is read.
    ASSERT_GE(label.count, 1u);
    EXPECT_EQ(label.data[label.count - 1], u'\0');
}

// ---------------------------------------------------------------------------
// Text controls
// ---------------------------------------------------------------------------
TEST_F(UiShared, TheShyTextFadesWhileTheMouseIsOverItsSibling) {
    const HFrame sibling = Make(CtlDefGroupProc, 0, 30, {100, 100}, {200, 100});
    // The inner frame covers about 110 to 160 each way. (180, 180) is therefore over the sibling
    // alone, and (130, 130) over its child.
    const HFrame inner = Place(FrCreate(sibling, 0, 1, CtlDefGroupProc, 0, nullptr), {10, 10}, {50, 50});
    const HFrame shy = Make(UiCtlTextShyProc, 0, 31, {400, 100}, {100, 30},
                            reinterpret_cast<uintptr_t>(TextEncodeId(12)));
    FrSetMouseFlags(sibling, kFrMouseLeft | kFrMouseHover, 0);
    FrSetMouseFlags(inner, kFrMouseLeft | kFrMouseHover, 0);
    // The message takes the sibling's child id, not its handle.
    FrSendMsg(shy, kUiTextShyMsgWatch, 30, nullptr);
    // The mouse starts away from both frames, so the text starts at full alpha.
    MoveTo(700, 600);
    EXPECT_FLOAT_EQ(FrGetAlpha(shy), 1.0f);

    MoveTo(180, 180);  // into the sibling
    // Read right after the move, this catches the fade on its way, and its distance from 1.0 is
    // compared with the first step back further down.
    const float falling = FrGetAlpha(shy);
    EXPECT_LT(falling, 1.0f);
    EXPECT_TRUE(FramesUntil([&] { return std::fabs(FrGetAlpha(shy) - 0.2f) < 1e-4f; })) << FrGetAlpha(shy);
    MoveTo(130, 130);  // onto a child of the sibling: still over it
    // A few more frames give a wrong fade back time to show.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_NEAR(FrGetAlpha(shy), 0.2f, 1e-4f);
    MoveTo(700, 600);  // out: back to 1.0, three times slower than it went
    const float rising = FrGetAlpha(shy);
    EXPECT_GT(rising, 0.2f);
    EXPECT_LT(rising, 1.0f);
    // Compares the first step up from 0.2 with the first step down from 1.0; both fades cover the
    // same 0.8.
    EXPECT_LT(rising - 0.2f, 1.0f - falling) << "the way back is slower";
    EXPECT_TRUE(FramesUntil([&] { return std::fabs(FrGetAlpha(shy) - 1.0f) < 1e-4f; })) << FrGetAlpha(shy);

    // A watched id that names no child never fades.
    FrSendMsg(shy, kUiTextShyMsgWatch, 99, nullptr);
    // This point is over the sibling watched before, so a watch on 30 that was still alive would
    // fade the text.
    MoveTo(180, 180);
    Frame(300);
    EXPECT_NEAR(FrGetAlpha(shy), 1.0f, 1e-4f);
}

TEST_F(UiShared, StatNumbersBulletCellsHeaderInsetsAndTheLabelledEdit) {
    const HFrame stat = Make(UiCtlStatProc, 0, 40, {100, 100}, {200, 30});
    const HFrame value = FrGetChild(stat, 1);
    ASSERT_TRUE(value);
    struct Number {
        int32_t n;
        // A negative number uses another text and is shown by its magnitude: -7 gives text 5 with
        // 7. Zero goes with the positive numbers, text 4.
        uint32_t text, shown;
    } numbers[] = {{-7, 5, 7}, {0, 4, 0}, {12, 4, 12}};
    for (const Number &c : numbers) {
        // The cast through uint32_t keeps -7 at 0xFFFFFFF9; converted straight to a 64-bit word it
        // would be sign-extended.
        FrSendMsg(stat, kUiStatMsgNumber, uintptr_t(uint32_t(c.n)), nullptr);
        const TextString want = TextEncodeIdParams(c.text, {{1, c.shown}});
        EXPECT_EQ(Raw(value), std::u16string(want)) << c.n;
    }
    const FrInsets statInsets = FrGetInsets(stat);
    EXPECT_EQ(statInsets.top, 2);
    EXPECT_EQ(statInsets.bottom, 2);
    FrSize got{};
    const FrSize wide{300, 100};
    FrMeasure(&got, value, &wide);
    EXPECT_GE(got.w, 23.0f) << "the value panel is at least 23 wide";

    const HFrame bullet = Make(UiCtlBulletProc, 0, 41, {100, 200}, {10, 10});
    struct Cell {
        uint32_t value;
        // Only the value 0 gives cell 1; 1 and 5 both give cell 0.
        int32_t cell;
    } cells[] = {{1, 0}, {0, 1}, {5, 0}};
    for (const Cell &c : cells) {
        FrSendMsg(bullet, kUiBulletMsgValue, c.value, nullptr);
        HFrameImageList list = nullptr;
        // -2 is none of the expected cells, so an output left unwritten fails.
        int32_t cell = -2;
        CtlImageListGetImage(bullet, &list, &cell);
        EXPECT_EQ(cell, c.cell) << c.value;
        EXPECT_TRUE(list);
        // The caller gets its own handle to the list and closes it on every pass. The check above
        // doesn't stop the test, so null has to be tested again.
        if (list)
            HandleClose(HandleOf(list));
    }
    FrMeasure(&got, bullet, &wide);
    EXPECT_EQ(got.w, 12) << "10 and its right inset of 2";
    EXPECT_EQ(got.h, 10);

    const HFrame header = Make(UiCtlHeaderTextProc, 0x20000, 42, {100, 250}, {200, 30});
    // Only with style 0x20000 does the header keep half a line of its font free above the text;
    // the plain one below has no top inset.
    EXPECT_NEAR(FrGetInsets(header).top, FrGetFontHeight(header) / 2, 1e-4f);
    const HFrame plainHeader = Make(UiCtlHeaderTextProc, 0, 43, {100, 300}, {200, 30});
    EXPECT_EQ(FrGetInsets(plainHeader).top, 0);

    // The control reads its edit style and label from this record through the param.
    const UiLabeledEditCreate create{kCtlStyleFocusable, TextEncodeId(12)};
    const HFrame labeled = Make(UiCtlLabeledEditProc, 0, 44, {100, 400}, {300, 30},
                                reinterpret_cast<uintptr_t>(&create));
    const HFrame edit = FrGetChild(labeled, 0);
    ASSERT_TRUE(edit);
    EXPECT_EQ(FrTestStyle(edit, 0x300), 0x300u);
    CtlEditSetText(edit, u"hello");
    char16_t direct[16] = {}, forwarded[16] = {};
    // What a message number means depends on the control: 71 sets the check on the tip button
    // above, but here it copies the text into a buffer of 16 characters.
    FrSendMsg(edit, 71, 16, direct);
    FrSendMsg(labeled, 71, 16, forwarded);
    EXPECT_EQ(std::u16string(forwarded), u"hello");
    // The outer control must give the same answer as its edit box, which shows that it forwards
    // the message with its buffer.
    EXPECT_EQ(std::u16string(forwarded), std::u16string(direct));
    const FrSize label = UiCtlLabeledEditGetLabelSize(labeled);
    FrSize unbounded{};
    // The label size has to be what child 1, the label, measures with no limit on its space.
    FrMeasureUnbounded(&unbounded, FrGetChild(labeled, 1));
    EXPECT_EQ(label.w, unbounded.w);
    EXPECT_EQ(label.h, unbounded.h);
}

}  // namespace uictl_shared_test
}  // namespace
