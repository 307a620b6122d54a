// Character creation's step bar, card pages, name page and preview driver
// headless over fixture pictures, each created as the creation screen makes
// it (with the creation context as its parameter) under a recording parent,
// beside a recording stand-in of the pre-game scene: the context's requests
// go to recording services on an injected clock, clicks go through the
// window's messages, and the checks read the frame tree, the read-back
// picture and what the scene was told.
#include <string>
#include <utility>

#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiNameCreatorApi.h"
#include "Ui/Controls/UiTypeKeys.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiCharCreateInt.h"
#include "Ui/UiCrPagesInt.h"
#include "Ui/UiCrPagesTest.h"
#include "Engine/Frame/FrNames.h"
#include "Ui/UiPregameApi.h"

namespace cr_test {

// What the pre-game scene was told: {message, value} with 75's {item, slot}
// as item << 8 | slot.
std::vector<std::pair<uint32_t, uint32_t>> g_scene;

// The recording services share this state. The clock stands still unless a test moves it, and a
// new fixture object per test gives each one the same start.
struct Services {
    uint32_t now = 10000;
    std::vector<std::pair<uint32_t, uint32_t>> professions;  // {chapter, profession}
    // Indexed by equipment slot. 0 means nothing is worn there.
    uint32_t equipped[9] = {};
};
// The services below are plain function pointers and can carry no fixture, so they reach its state
// through this pointer. It must be set before a service is called and stay set until they are
// taken out.
Services *g_services = nullptr;

// Gives the lowest slot holding the item, or 9, one past the last slot, when none does. Item 0 is
// refused because it would otherwise match the first empty slot and look worn.
uint32_t EquipSlotOfItem(uint32_t item) {
    for (uint32_t e = 0; e < 9; ++e)
        if (g_services->equipped[e] == item && item)
            return e;
    return 9;
}

// The entries are matched by position, so their order must follow the members of CrServices. The
// two campaign mask entries are the mission client's own functions, which is why the fixture's
// Masks() can decide what the pages see.
const CrServices kTestServices = {
    [] { return g_services->now; },
    [] { return 0x2468u; },
    [](uint32_t chapter, uint32_t profession) {
        // Every request is kept, repeats included, so a test can check that exactly one was made.
        g_services->professions.push_back({chapter, profession});
    },
    [](uint32_t, uint32_t) {},
    [](uint32_t equipSlot) { return equipSlot < 9 ? g_services->equipped[equipSlot] : 0u; },
    EquipSlotOfItem,
    MsCliGetChapterMask,
    MsCliGetChapterMaskD,
    [](uint32_t, uint32_t) {},
    [](uint32_t, uint32_t, uint32_t) { return 4u; },
    [](uint32_t hair, uint32_t record) { return hair ? ConstHairColorFlag(record) : ConstSkinColorFlag(record); },
    [](const char16_t *, const uint8_t *) {},
};

// Records only the four messages the checks read, in order of arrival, and still hands each
// message to the default handling so that the scene behaves as an ordinary frame.
uintptr_t SceneProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kUiPregameMsgAppearance:
    case kUiPregameMsgShowNew:
    case kUiPregameMsgCameraMode:
        g_scene.push_back({msg->id, uint32_t(value)});
        break;
    case kUiPregameMsgAppearancePart: {
        const uint32_t *part = UiArg<kUiPregameMsgAppearancePart>(value);
        // One word holds both numbers: item 502 in slot 2 becomes 502 << 8 | 2 = 128514. Slots
        // must stay below 256 for the item to be read back by shifting.
        g_scene.push_back({msg->id, part[0] << 8 | part[1]});
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// A 64 x 64 picture of four 32 x 32 cells in the given colours (row by row
// from the top-left).
std::vector<uint8_t> Cells(const uint32_t colours[4]) {
    // Dds supplies the 128-byte header for a 64-pixel side. Its black pixels are all overwritten
    // below.
    std::vector<uint8_t> b = Dds(0, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // Integer division picks the cell: x 40, y 10 gives 0 * 2 + 1 = cell 1, the top right,
            // and x 10, y 40 gives cell 2, the bottom left.
            const uint32_t c = colours[(y / 32) * 2 + x / 32];
            const size_t at = 128 + (size_t(y) * 64 + x) * 4;
            // Lowest byte first, so the bytes lie as blue, green, red, alpha, matching the channel
            // masks in the header.
            for (int i = 0; i < 4; ++i)
                b[at + i] = uint8_t(c >> (8 * i));
        }
    return b;
}

// Compares red, green and blue but not alpha. A difference of 40 in a channel still passes and 41
// fails, which leaves room for filtering and shading while the fixture's red, green and blue stay
// distinct.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 40 || d < -40)
            return false;
    }
    return true;
}

// Adds the scene, the creation context and one page to the device fixture. A derived test sets up
// its pictures and masks first and then calls Make, so the page finds them when it is created.
class CrFixture : public CrPagesFixture {
protected:
    void SetUp() override {
        CrPagesFixture::SetUp();
        g_scene.clear();
        // The pointer is set before the table is installed, because the table's functions follow
        // it without a null check.
        g_services = &services;
        CrSetServicesForTest(&kTestServices);
        scene = FrCreate(host, 0, 5, SceneProc, 0, nullptr);
        Masks(0x0F, 0x0F);
        // The context is given the scene, so the scene has to exist first. The pages in turn take
        // the context as their parameter and can only be made after this.
        cr = CrContextCreate(scene);
        CrContextEnterMode(cr, 0);
    }
    void TearDown() override {
        // Users go before what they use: the page before the context it was given, the context
        // while its services still answer, and the host and device last. A test that destroys its
        // page itself must set it to 0, or it would be destroyed twice here.
        if (page)
            FrDestroy(page);
        FrDestroy(scene);
        CrContextDestroy(cr);
        CrSetServicesForTest(nullptr);
        CrDollSetItemsForTest(nullptr);
        g_services = nullptr;
        CrPagesFixture::TearDown();
    }
    // Only the latest page is remembered, so a test that needs a second one destroys the first
    // before calling this again.
    HFrame Make(FrProc proc, uint32_t id, uint32_t style = kFrStyleFillParent) {
        page = FrCreate(host, style, id, proc, uintptr_t(cr), nullptr);
        EXPECT_TRUE(page);
        return page;
    }
    // Searches from the newest message back, skipping other kinds. 99 means no camera message
    // came, and no test expects that number as a view.
    uint32_t LastCamera() const {
        for (auto it = g_scene.rbegin(); it != g_scene.rend(); ++it)
            if (it->first == kUiPregameMsgCameraMode)
                return it->second;
        return 99;
    }
    int32_t Selected(HFrame cards) const {
        // -2 is no card index, so an unanswered message cannot pass for a selected card.
        int32_t s = -2;
        FrSendMsg(cards, kCardSelectMsgSelected, 0, &s);
        return s;
    }
    // How many cards the control holds: selecting past the last selects none.
    uint32_t CardCount(HFrame cards) const {
        const int32_t was = Selected(cards);
        uint32_t n = 0;
        // Selects 0, 1, 2 and so on until the control no longer reports the number asked for. With
        // six cards 0 to 5 hold and 6 does not, so the count is 6.
        for (;; ++n) {
            FrSendMsg(cards, kCardSelectMsgSelect, UiWord<kCardSelectMsgSelect>(n), nullptr);
            if (Selected(cards) != int32_t(n))
                break;
        }
        // Puts the earlier selection back. The selections made while counting may still have had
        // effects on the page, so a test clears its records afterwards.
        FrSendMsg(cards, kCardSelectMsgSelect, UiWord<kCardSelectMsgSelect>(uint32_t(was)), nullptr);
        return n;
    }

    Services services;
    CrContext *cr = nullptr;
    HFrame scene = 0, page = 0;
};

// ---------------------------------------------------------------------------
// The step bar
// ---------------------------------------------------------------------------
constexpr uint32_t kPassedColour = 0xFF20E020, kEmptyColour = 0xFF2020E0, kBarColour = 0xFFE02020;

// Makes the bar over a picture whose cells have known colours, so that one pixel of a marker tells
// which state it is drawn in.
class CrStateBar : public CrFixture {
protected:
    void SetUp() override {
        CrFixture::SetUp();
        // Passed steps are expected to show cell 1 and coming ones cell 2. The black and white
        // cells match neither colour, so a marker drawn from the wrong cell fails the check.
        const uint32_t cells[4] = {0xFF000000, kPassedColour, kEmptyColour, 0xFFFFFFFF};
        Put(144533, Cells(cells));
        Put(164424, Dds(kBarColour, 64));
        Make(CrStateProc, kCrChildState, 0);
        // The bar is created without the fill style and gets a strip as wide as the window and 64
        // high, which puts the markers at places that can be clicked.
        const FrPoint at{0.0f, 200.0f};
        const FrSize size{float(kW), 64.0f};
        FrSetRect(page, &at, &size);
        // The labels' texts as the text files would give them.
        for (uint32_t i = 0; i < 6; ++i)
            CtlTextSetPlainText(FrGetChild(Marker(i), 1), u"Step name");
        Run(0.2f);
    }
    HFrame Marker(uint32_t i) const { return FrGetChild(page, int32_t(i)); }
    // A point of the current marker's bar in its left cap, in window pixels:
    // its label is drawn over the middle, where a glyph may cover the bar.
    static Vec2 CapOf(HFrame m) {
        // The rectangle is relative to the parent, so the point is mapped through the parent and
        // not through the marker itself.
        FrPoint pos{};
        FrSize size{};
        FrGetRects(m, &pos, &size, nullptr, nullptr);
        const FrPoint inCap{pos.x + 8.0f, pos.y + size.h / 2.0f};
        FrPoint screen{};
        FrMapPoint(&screen, FrGetParent(m), &inCap, 0);
        float w = 0.0f, h = 0.0f;
        FrGetScreenSize(&w, &h);
        // Frames count y upwards and the window counts it downwards, hence the flip: on a 480-high
        // screen y 232 becomes row 248.
        return Vec2{screen.x / w * float(kW), float(kH) - screen.y / h * float(kH)};
    }
    FrSize SizeOf(HFrame f) const {
        FrSize s{};
        FrGetRects(f, nullptr, &s, nullptr, nullptr);
        return s;
    }
};

TEST_F(CrStateBar, TheCameraFollowsTheStepAndKeepsTheCloseViewOnceSeen) {
    EXPECT_EQ(LastCamera(), 0u) << "the first steps from the log-in view";
    // The order of the rows matters. Step 1 is seen from view 0 at first, but from view 3 once
    // steps 3 and 4 have shown their close views, and steps 5, 0 and 2 then keep view 3 as well.
    const std::pair<uint32_t, uint32_t> steps[] = {{1, 0}, {2, 0}, {3, 2}, {4, 1}, {1, 3}, {5, 3}, {0, 3}, {2, 3}};
    for (const auto &[step, camera] : steps) {
        CrSetStep(cr, step);
        EXPECT_EQ(LastCamera(), camera) << "step " << step;
    }
    // A click on a marker jumps to its step.
    Run(0.1f);
    // The table ended on step 2 with view 3, so both the step and the view have to change for the
    // checks below to pass.
    Click(CentreOf(Marker(3)));
    EXPECT_EQ(CrGetStep(cr), 3u);
    EXPECT_EQ(LastCamera(), 2u);
}

TEST_F(CrStateBar, PassedStepsAreMarkedAndTheCurrentMarkerCarriesItsName) {
    struct Case {
        uint32_t step;
    };
    // The first, a middle and the last step cover a bar with nothing passed, with both kinds of
    // marker, and with nothing left to come.
    for (uint32_t step : {0u, 2u, 5u}) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        CrSetStep(cr, step);
        Run(0.1f);
        for (uint32_t i = 0; i < 6; ++i) {
            const HFrame m = Marker(i);
            const HFrame label = FrGetChild(m, 1);
            const uint32_t c = At(CentreOf(m));
            // The current marker is the only one that widens: 32 for its caps plus the measured
            // text. It is read in its cap and skips the colour check below, because its label
            // covers the centre.
            if (i == step) {
                FrSize text{};
                FrMeasureUnbounded(&text, label);
                EXPECT_GT(text.w, 0.0f);
                EXPECT_NEAR(SizeOf(m).w, 32.0f + text.w, 0.5f) << "wider by its label";
                EXPECT_TRUE(FrIsVisible(label));
                const uint32_t bar = At(CapOf(m));
                EXPECT_TRUE(Near(bar, kBarColour)) << i << ": " << std::hex << bar;
                continue;
            }
            EXPECT_NEAR(SizeOf(m).w, 32.0f, 0.01f) << i;
            EXPECT_FALSE(FrIsVisible(label)) << i;
            // At step 2 markers 0 and 1 must show the passed colour and 3 to 5 the empty one. At
            // step 0 none is passed.
            EXPECT_TRUE(Near(c, i < step ? kPassedColour : kEmptyColour)) << i << ": " << std::hex << c;
        }
    }
}

// ---------------------------------------------------------------------------
// The campaign page
// ---------------------------------------------------------------------------
const CardSelectParam kChapterCards{0.5f, 0.5f, 0.0f, 0.5f, 1.0f, 5};
// Each has a spread of 0xE0 - 0x20 = 192 between its channels, far above the grey limit used
// below.
constexpr uint32_t kCampaignColours[3] = {0xFFE02020, 0xFF20E020, 0xFF2020E0};

class CrChapterPage : public CrFixture {
protected:
    // The pictures and masks are put in place before the page is made, and the second of frames
    // lets the cards load and come to rest where Card() expects them.
    void Build(uint32_t mask) {
        Put(164429, Dds(kCampaignColours[0]));
        Put(164431, Dds(kCampaignColours[1]));
        Put(205456, Dds(kCampaignColours[2]));
        Put(205458, Dds(0xFFFFFFFF));
        Masks(mask, mask);
        Make(CrChapterProc, kCrChildChapter);
        Run(1.0f);
    }
    Vec2 Card(uint32_t i) const { return CardCentre(kChapterCards, 3, i); }
};

TEST_F(CrChapterPage, OwnedCampaignsInColourTheLastOneChosen) {
    struct Case {
        uint32_t mask;
        bool owned[3];
        uint32_t chapter;
    };
    // Bit i + 1 of the mask stands for card i: 0xB has bits 1 and 3 set, so cards 0 and 2 are in
    // colour. The last owned campaign is chosen, here chapter 3, and chapter 1 when none is owned.
    const Case cases[] = {
        {0x0, {false, false, false}, 1},
        {0x3, {true, false, false}, 1},
        {0x7, {true, true, false}, 2},
        {0xB, {true, false, true}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        Build(c.mask);
        for (uint32_t i = 0; i < 3; ++i) {
            // A card in full colour has a spread near 192 and a greyed one far less. The gap
            // between 110 and 150 keeps a half-greyed card from passing as either.
            const int s = Saturation(At(Card(i)));
            if (c.owned[i])
                EXPECT_GT(s, 150) << i << ": " << std::hex << At(Card(i));
            else
                EXPECT_LT(s, 110) << i << ": " << std::hex << At(Card(i));
        }
        // Cards count from 0 and chapters from 1.
        EXPECT_EQ(Selected(FrGetChild(page, 0)), int32_t(c.chapter - 1));
        EXPECT_EQ(CrGetChapter(cr), c.chapter);
        // The next case makes its page with the same id, so this one has to be gone first. The
        // handle is zeroed for TearDown, and the frame lets the removal settle.
        FrDestroy(page);
        page = 0;
        Frame();
    }
}

TEST_F(CrChapterPage, AGreyCardOpensTheAdvertisementAndOkClosesIt) {
    Build(0x3);
    // Drops what creation reported, so that the notification looked for at the end comes from the
    // clicks in this test.
    told.clear();
    Click(Card(2));
    const HFrame ad = FrGetChild(page, 1);
    ASSERT_TRUE(ad) << "the advertisement for the card";
    EXPECT_EQ(CrGetChapter(cr), 1u) << "a card that cannot be chosen changes nothing";
    const FrPoint at{100.0f, 100.0f};
    const FrSize size{400.0f, 300.0f}, button{100.0f, 30.0f};
    // The advertisement and its Ok button get fixed rectangles, so the button's centre is sure to
    // lie inside the window.
    FrSetRect(ad, &at, &size);
    const FrPoint okAt{10.0f, 10.0f};
    FrSetRect(FrGetChild(ad, 2), &okAt, &button);
    Run(0.1f);
    Click(CentreOf(FrGetChild(ad, 2)));
    // One more frame after the click, so the closing is complete before the child is looked up.
    Frame();
    EXPECT_FALSE(FrGetChild(page, 1)) << "Ok closes it";
    // A double click on an owned card chooses it and goes on.
    DoubleClick(Card(0));
    EXPECT_EQ(CrGetChapter(cr), 1u);
    EXPECT_FALSE(ToldCode(kCrNotifyNext).empty());
}

// ---------------------------------------------------------------------------
// The profession page
// ---------------------------------------------------------------------------
class CrProfessionPage : public CrFixture {};

TEST_F(CrProfessionPage, TheChapterDecidesTheCardsAndTheirPlaces) {
    struct Case {
        uint32_t chapter, cards, slots;
        uint32_t clicked, profession;
    };
    // Chapter 1 offers the six core professions, chapter 2 adds its own two.
    const Case cases[] = {{1, 6, 8, 5, 6}, {2, 8, 10, 7, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter);
        CrSetChapter(cr, c.chapter);
        CrContextOnProfession(cr, 1);  // the server's answer frees the context
        Make(CrProfessionProc, kCrChildProfession);
        Run(1.0f);
        const HFrame cards = FrGetChild(page, 0);
        EXPECT_EQ(CardCount(cards), c.cards);
        EXPECT_EQ(Selected(cards), 0) << "profession 1's card";
        // Time passes only by this line. Counting the cards above selected each of them, so
        // whatever requests that caused are dropped before the click that is checked.
        services.now += 1000;
        services.professions.clear();
        // These numbers have to equal the page's own layout, since the click position is computed
        // from them. A different layout would put the click on another card or beside them all.
        const CardSelectParam p{0.33297f, 1.3f, 0.0f, 0.98898f, 1.0f, c.slots};
        Click(CardCentre(p, c.cards, c.clicked));
        ASSERT_EQ(services.professions.size(), 1u) << "the card at its place for slots " << c.slots;
        EXPECT_EQ(services.professions[0].second, c.profession);
        FrDestroy(page);
        page = 0;
        Frame();
    }
}

TEST_F(CrProfessionPage, TheNameLineShowsOnlyForTheLanguagesThatNeedIt) {
    Make(CrProfessionProc, kCrChildProfession);
    const HFrame name = FrGetChild(page, 2);
    ASSERT_TRUE(name);
    // The language is broadcast to the existing page, so the line has to appear and disappear
    // without the page being made again.
    for (uint32_t language = 0; language <= 10; ++language) {
        const FrLanguageMsg msg{language, 0};
        FrBroadcast(kFrMsgLanguage, uintptr_t(&msg), nullptr);
        const bool shown = language == 1 || language == 6 || language == 7 || language == 8;
        EXPECT_EQ(FrIsVisible(name) != 0, shown) << "language " << language;
    }
}

// ---------------------------------------------------------------------------
// The sex page
// ---------------------------------------------------------------------------
const CardSelectParam kSexCards{0.4f, 0.8f, -0.2f, 0.0f, 1.0f, 4};
// Strong colours, so a card showing its picture differs clearly from one showing a preview's plain
// background.
constexpr uint32_t kSexColours[2] = {0xFFE02020, 0xFF2020E0};
constexpr uint32_t kTargetsBit = 0x80000;

class CrSexPage : public CrFixture {
protected:
    void Build() {
        Put(164467, Dds(kSexColours[0]));
        Put(164465, Dds(kSexColours[1]));
        Make(CrSexProc, kCrChildSex);
        Run(1.0f);
    }
    Vec2 Card(uint32_t i) const { return CardCentre(kSexCards, 2, i); }
};

TEST_F(CrSexPage, WithoutRenderTargetsTheCardsShowTheirPictures) {
    const uint32_t caps = GrDeviceGetParam(device, kGrParamCaps);
    // The capability is cleared before the page is built, so the cards never see a device with
    // render targets. The check after it reads the current device back to prove the change took
    // hold.
    GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamCaps, caps & ~kTargetsBit);
    ASSERT_EQ(GrDeviceGetParam(nullptr, kGrParamCaps) & kTargetsBit, 0u);
    Build();
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(Near(At(Card(i)), kSexColours[i])) << i << ": " << std::hex << At(Card(i));
    // A click chooses the sex; a double click goes on.
    const uint32_t other = 1 - CrGetSex(cr);
    Click(Card(other));
    EXPECT_EQ(CrGetSex(cr), other);
    DoubleClick(Card(1 - other));
    EXPECT_EQ(CrGetSex(cr), 1 - other);
    // The single click must not have gone on: over all three clicks there is exactly one
    // notification, from the double click.
    EXPECT_EQ(ToldCode(kCrNotifyNext).size(), 1u);
}

TEST_F(CrSexPage, WithRenderTargetsTheCardsShowThePreviewsDrawnEachFrame) {
    // Turns the capability on where the device does not report it, so this path is tested on any
    // machine.
    if (!(GrDeviceGetParam(nullptr, kGrParamCaps) & kTargetsBit))
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamCaps,
                             GrDeviceGetParam(device, kGrParamCaps) | kTargetsBit);
    Build();
    // The previews have no composite here: each target holds only its
    // clear colour, in place of the picture.
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t c = At(Card(i));
        EXPECT_FALSE(Near(c, kSexColours[i])) << i << ": " << std::hex << c;
        // The pictures have a spread of 192, so a value under 60 cannot come from one of them, not
        // even from the other card's.
        EXPECT_LT(Saturation(c), 60) << i << ": " << std::hex << c;
    }
}

// ---------------------------------------------------------------------------
// The name page
// ---------------------------------------------------------------------------
class CrNamePage : public CrFixture {};

TEST_F(CrNamePage, TheTypedNameDecidesWhetherTheCharacterCanBeCreated) {
    Make(CrNameProc, kCrChildName, 0);
    const FrPoint at{100.0f, 100.0f};
    const FrSize size{400.0f, 200.0f};
    FrSetRect(page, &at, &size);
    Run(0.1f);
    EXPECT_FALSE(CrCanCreate(cr));
    // The entry took the keyboard at creation.
    UiTypeKeys(u"ardo vale", [this] { Frame(); });
    EXPECT_TRUE(CrCanCreate(cr)) << "an acceptable name";
    // Both buffers start zeroed and hold 20 characters, and each request passes that size along.
    char16_t name[20] = {}, own[20] = {};
    const CrNameCopy copy{20, name};
    FrSendMsg(page, kCrNameMsgCopy, UiWord<kCrNameMsgCopy>(&copy), nullptr);
    FrSendMsg(FrGetChild(page, 1), kUiNameMsgText, 20, own);
    // The page's answer is compared with the entry's own and not with the typed text, which the
    // entry may have changed. The check that follows rules out two empty buffers agreeing.
    EXPECT_EQ(std::u16string(name), std::u16string(own)) << "the screen reads the entry's name";
    EXPECT_FALSE(std::u16string(name).empty());
    // "ardo vale" has nine characters counting the space, so nine backspaces empty the entry.
    for (int i = 0; i < 9; ++i) {
        const uint32_t back = 0x08;
        PlatPostToTopLevel(kWmKeyDown, back, UiKeyParam(kWmKeyDown, back));
        PlatPostToTopLevel(kWmKeyUp, back, UiKeyParam(kWmKeyUp, back));
        Frame();
    }
    EXPECT_FALSE(CrCanCreate(cr)) << "an emptied name";
}

// ---------------------------------------------------------------------------
// The preview driver
// ---------------------------------------------------------------------------
constexpr uint32_t kHelm = 501, kChest = 502, kSword = 503, kShield = 504;
constexpr uint32_t kHelmFile = 70001, kChestFile = 70002, kSwordFile = 70003;
ItCliItemData g_itemData[4] = {};

// Knows only the four items above. For any other number, 0 included, the lookup gives null instead
// of reading outside the array.
const CrDollItems kTestItems = {
    [](uint32_t item) { return item >= kHelm && item <= kShield ? 1u : 0u; },
    [](uint32_t item) -> const ItCliItemData * {
        return item >= kHelm && item <= kShield ? &g_itemData[item - kHelm] : nullptr;
    },
};

class CrDoll : public CrFixture {
protected:
    void SetUp() override {
        CrFixture::SetUp();
        g_itemData[0] = ItCliItemData{kHelmFile, 0, 0, 0, 0, 0};
        g_itemData[1] = ItCliItemData{kChestFile, 0, 0, 0, 0, 0};
        g_itemData[2] = ItCliItemData{kSwordFile, 0, 0, 0, 0, 0};
        // The shield has file 0, meaning there is nothing to wait for, so it can show at once.
        g_itemData[3] = ItCliItemData{0, 0, 0, 0, 0, 0};
        CrDollSetItemsForTest(&kTestItems);
        // The server's outfit: head, torso, the two hands' items.
        services.equipped[4] = kHelm;
        services.equipped[2] = kChest;
        services.equipped[0] = kSword;
        services.equipped[1] = kShield;
        // Only the helm's and chest's files are written. The sword's stays absent, which keeps
        // slot 0 empty in the tests below.
        for (uint32_t id : {kHelmFile, kChestFile})
            Put(id, {1, 2, 3, 4});
    }
    // The item the scene last showed in an equipment slot (-1: never told).
    int64_t Shown(uint32_t e) const {
        for (auto it = g_scene.rbegin(); it != g_scene.rend(); ++it)
            if (it->first == kUiPregameMsgAppearancePart && (it->second & 0xFF) == e)
                return int64_t(it->second >> 8);
        return -1;
    }
    void Step(uint32_t s) {
        CrSetStep(cr, s);
        Frame();
    }
};

TEST_F(CrDoll, WeaponsAndHeadArmourShowOnlyInTheBodyStepTheHeadOnlyWithItsBox) {
    Step(3);
    Make(CrAppearanceDollProc, kCrChildDoll, 0);
    Run(0.1f);
    struct Case {
        uint32_t step, showHead;
        int64_t head, torso, sword, shield;
    };
    // The rows form one run on the same page. The torso shows throughout, the shield only in step
    // 4, and the helm only in step 4 with the box on. The last row leaves the box on to show that
    // the step alone hides the helm again.
    const Case cases[] = {
        {3, 0, 0, kChest, 0, 0},           {3, 1, 0, kChest, 0, 0}, {4, 0, 0, kChest, 0, kShield},
        {4, 1, kHelm, kChest, 0, kShield}, {5, 1, 0, kChest, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", head box " << c.showHead);
        CrSetFlags(cr, kCrFlagShowHead, c.showHead);
        Step(c.step);
        Run(0.1f);
        // This only waits for the files, which arrive on another thread. If the time runs out, the
        // checks after it say which slot is wrong.
        RunUntil([&] { return Shown(4) == c.head && Shown(2) == c.torso && Shown(1) == c.shield; });
        EXPECT_EQ(Shown(4), c.head);
        EXPECT_EQ(Shown(2), c.torso);
        EXPECT_EQ(Shown(0), c.sword) << "the sword's file is still missing";
        EXPECT_EQ(Shown(1), c.shield) << "an item without a file shows at once";
    }
}

TEST_F(CrDoll, AMissingFileShowsTheSlotEmptyWithAnIconUntilItArrives) {
    constexpr uint32_t kLateFile = 70009;
    // SetUp gives the chest its usual file again for the next test, so this change stays in this
    // one.
    g_itemData[1].file = kLateFile;  // the chest's model is not in the archive yet
    Put(122641, Dds(0xFFFFFFFF, 128));
    Step(4);
    Make(CrAppearanceDollProc, kCrChildDoll, 0);
    Run(0.2f);
    // Child 0 of the indicator is the text and child 1 + e the icon of equipment slot e: child 1
    // belongs to slot 0 and child 3 to slot 2.
    const HFrame indicator = FrGetChild(page, 0);
    ASSERT_TRUE(indicator);
    EXPECT_EQ(Shown(2), 0) << "the chest waits for its file";
    EXPECT_EQ(Shown(4), 0) << "the head box is off";
    EXPECT_FALSE(FrGetChild(indicator, 1)) << "weapons have no icon";
    const HFrame icon = FrGetChild(indicator, 3);
    ASSERT_TRUE(icon) << "the icon of equipment slot 2";
    // Long enough for the fade and the slide to end, so the checks see final values and not a
    // moment in between.
    Run(1.1f);
    EXPECT_NEAR(FrGetAlpha(FrGetChild(indicator, 0)), 1.0f, 1e-3f) << "the text faded in";
    FrSize text{};
    FrMeasureUnbounded(&text, FrGetChild(indicator, 0));
    FrPoint at{};
    FrGetRects(icon, &at, nullptr, nullptr, nullptr);
    // The icon's left edge ends up 4 units to the right of the measured text.
    EXPECT_NEAR(at.x, text.w + 4.0f, 0.5f) << "slid behind the text";
    Put(kLateFile, {1, 2, 3, 4});
    EXPECT_TRUE(RunUntil([this] { return Shown(2) == kChest; })) << "shown once the file can be read";
    Run(0.6f);
    EXPECT_NEAR(FrGetAlpha(icon), 0.0f, 1e-3f) << "the icon faded out";
    EXPECT_NEAR(FrGetAlpha(FrGetChild(indicator, 0)), 0.0f, 1e-3f) << "and the text with the last icon";
}

TEST_F(CrDoll, AFaceChangeResendsTheWordAndAProfessionChangeUndressesFirst) {
    Step(3);
    Make(CrAppearanceDollProc, kCrChildDoll, 0);
    // The first refresh dresses from nothing.
    ASSERT_TRUE(RunUntil([this] { return Shown(2) == kChest; })) << "dressed once the chest's file reads";
    // Setting face 1 first makes the step to 2 a change whatever the face was before. The record
    // is cleared in between so that only the second change counts.
    CrSetField(cr, kCrFieldFace, 1);
    g_scene.clear();
    CrSetField(cr, kCrFieldFace, 2);
    // No frame has run since the change, so the word must have been sent from within CrSetField
    // itself.
    ASSERT_FALSE(g_scene.empty());
    for (const auto &[id, value] : g_scene)
        EXPECT_EQ(id, uint32_t(kUiPregameMsgAppearance)) << "only the word: " << value;
    EXPECT_EQ(g_scene.back().second, CrGetWord(cr));
    g_scene.clear();
    CrContextOnProfession(cr, 2);
    // Nine messages empty the slots and a tenth carries the word, so this many must be there
    // before the entries are indexed.
    ASSERT_GE(g_scene.size(), 10u);
    for (uint32_t e = 0; e < 9; ++e)
        EXPECT_EQ(g_scene[e], (std::pair<uint32_t, uint32_t>{kUiPregameMsgAppearancePart, e}))
            << "slot " << e << " emptied";
    EXPECT_EQ(g_scene[9], (std::pair<uint32_t, uint32_t>{kUiPregameMsgAppearance, CrGetWord(cr)}));
    // Again no frame has run: the chest's file was already readable, so the outfit is back within
    // the same call.
    EXPECT_EQ(Shown(2), kChest) << "then dressed again";
}

TEST_F(CrDoll, TheModelClockIsLeftToTheScene) {
    Step(3);
    Make(CrAppearanceDollProc, kCrChildDoll, 0);
    // The page is alive for half a second of frames, so an advance made by the preview driver
    // would show as a difference.
    const uint64_t before = ModelGetTime();
    Run(0.5f);
    EXPECT_EQ(ModelGetTime(), before) << "the pre-game advances it once a frame; a second advance doubles the speed";
}

// ---------------------------------------------------------------------------
// The pages in the creation screen
// ---------------------------------------------------------------------------
class CrScreenPages : public CrFixture {};

// The road's captures and input scripts wait for these screens by name: the
// frame tree names the creation screen and each step's page by the proc it
// was made with.
TEST_F(CrScreenPages, TheFrameTreeNamesTheScreenAndEachStepsPage) {
    // The screen takes two words, the second being the scene. It makes its own creation context,
    // so the fixture's cr has no say in these tests.
    uintptr_t creation[2] = {0, uintptr_t(scene)};
    const HFrame screen = FrCreate(host, kFrStyleFillParent, 3, CharCreateFrameProc, uintptr_t(creation), nullptr);
    ASSERT_TRUE(screen);
    Run(0.2f);
    EXPECT_EQ(UiTreeFindShown("CharCreate"), screen);
    CrContext *context = CharCreateContextForTest(screen);
    ASSERT_TRUE(context);
    const struct {
        uint32_t step, row;
        const char *name;
    } kPages[] = {{0, kCrChildState, "CrState"},          {0, kCrChildChapter, "CrChapter"},
                  {1, kCrChildProfession, "CrProfession"}, {2, kCrChildSex, "CrSex"},
                  {5, kCrChildName, "CrName"}};
    for (const auto &p : kPages) {
        SCOPED_TRACE(p.name);
        CrSetStep(context, p.step);
        Run(0.1f);
        // This local name hides the fixture's page on purpose of ownership: the frame belongs to
        // the screen and must not be destroyed by TearDown.
        const HFrame page = FrGetChild(screen, int32_t(p.row));
        ASSERT_TRUE(page);
        EXPECT_STREQ(FrGetFrameName(page), p.name);
    }
}

TEST_F(CrScreenPages, TheScreenShowsEachStepsPagesAndTheBarMovesTheCamera) {
    uintptr_t creation[2] = {0, uintptr_t(scene)};
    const HFrame screen = FrCreate(host, kFrStyleFillParent, 3, CharCreateFrameProc, uintptr_t(creation), nullptr);
    ASSERT_TRUE(screen);
    Run(0.2f);
    const HFrame chapter = FrGetChild(screen, kCrChildChapter);
    ASSERT_TRUE(chapter);
    EXPECT_TRUE(FrIsVisible(chapter));
    EXPECT_TRUE(FrGetChild(chapter, 0)) << "the campaign cards";
    EXPECT_EQ(LastCamera(), 0u);
    const HFrame bar = FrGetChild(screen, kCrChildState);
    ASSERT_TRUE(bar);
    const FrPoint at{0.0f, 200.0f};
    const FrSize size{float(kW), 64.0f};
    // The bar is given a known strip of the window, as in the step bar tests, so that its markers
    // can be clicked.
    FrSetRect(bar, &at, &size);
    Run(0.1f);
    // The appearance step from its marker: the preview, the close view.
    Click(CentreOf(FrGetChild(bar, 3)));
    Run(0.1f);
    const HFrame doll = FrGetChild(screen, kCrChildDoll);
    ASSERT_TRUE(doll);
    EXPECT_TRUE(FrIsVisible(doll));
    EXPECT_FALSE(FrIsVisible(chapter));
    // Step 3 is the first close view, and it decides the view of the step back below.
    EXPECT_EQ(LastCamera(), 2u);
    // Back to the professions: their cards, the character-select view.
    Click(CentreOf(FrGetChild(bar, 1)));
    Run(0.1f);
    const HFrame profession = FrGetChild(screen, kCrChildProfession);
    ASSERT_TRUE(profession);
    EXPECT_TRUE(FrIsVisible(profession));
    EXPECT_TRUE(FrGetChild(profession, 0)) << "the profession cards";
    EXPECT_FALSE(FrIsVisible(doll));
    // View 3 and not the 0 seen at the start, because the appearance step has been visited in
    // between.
    EXPECT_EQ(LastCamera(), 3u);
    // TearDown knows nothing of this screen, so it is destroyed here, ahead of the scene it was
    // given.
    FrDestroy(screen);
    Frame();
}

}  // namespace cr_test
