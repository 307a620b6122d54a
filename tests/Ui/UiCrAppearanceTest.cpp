// The appearance and body steps of character creation on the creation
// screen, driven through the window seam: the four pickers over a
// recording stand-in of the character doll (the hovered picker made
// active, clicks and the arrow keys, which changes rebuild whose
// portraits), the height slider over a stand-in pre-game scene that
// reports a scripted span, and the armour colours over recording stand-ins
// of the item image and the colour picker.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Const/ConstApi.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiCharCreateInt.h"
#include "Ui/UiCrPagesInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiPregameApi.h"

namespace {

// ---------------------------------------------------------------------------
// The doll stand-in: what each portrait was told.
// ---------------------------------------------------------------------------
struct DollHeard {
    std::vector<uint32_t> words;  // 71, in order
    std::vector<float> phases;    // 70
    float alpha = -1.0f;          // 78, the last
    uint32_t view[2] = {99, 99};  // 82
    uint32_t mouse[3] = {99, 99, 99};
    uint32_t parts = 0;
};
std::map<HFrame, DollHeard> *g_dolls = nullptr;
// Every word any portrait heard, in order: (portrait, word).
std::vector<std::pair<HFrame, uint32_t>> *g_words = nullptr;

uintptr_t DollStandIn(const FrameMsg *msg, uintptr_t value, void *out) {
    if (g_dolls) {
        DollHeard &d = (*g_dolls)[msg->frame];
        switch (msg->id) {
        case kCrDollMsgAppearance:
            d.words.push_back(uint32_t(value));
            if (g_words)
                g_words->push_back({msg->frame, uint32_t(value)});
            return 1;
        case kCrDollMsgPhase:
            d.phases.push_back(*UiArg<kCrDollMsgPhase>(value));
            return 1;
        case kCrDollMsgAlpha:
            d.alpha = *UiArg<kCrDollMsgAlpha>(value);
            return 1;
        case kCrDollMsgView:
            memcpy(d.view, UiArg<kCrDollMsgView>(value), sizeof d.view);
            return 1;
        case kCrDollMsgMouse:
            memcpy(d.mouse, UiArg<kCrDollMsgMouse>(value), sizeof d.mouse);
            return 1;
        case kCrDollMsgParts:
            d.parts = uint32_t(value);
            return 1;
        default:
            break;
        }
    }
    return FrDefProc(msg, value, out);
}

// The pre-game stand-in: the new character's span on screen.
float g_span[2] = {0.0f, 0.0f};
uintptr_t PregameStandIn(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kUiPregameMsgScreenSpan) {
        if (out)
            memcpy(out, g_span, sizeof g_span);
        return 1;
    }
    return FrDefProc(msg, value, out);
}
// The sounds the pages played and the fields they changed.
std::vector<uint32_t> *g_sounds = nullptr;
std::vector<uint32_t> *g_fields = nullptr;
HFrame g_hovered = 0;  // the frame under the pointer, as the hover broadcast names it
uintptr_t FieldListener(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == CR_MSG_APPEARANCE_FIELD && g_fields)
        g_fields->push_back(UiArg<CR_MSG_APPEARANCE_FIELD>(value));
    if (msg->id == kFrMsgHoverFrame)
        if (const FrHoverMsg *m = UiArg<kFrMsgHoverFrame>(value))
            g_hovered = m->hover;
    return FrDefProc(msg, value, out);
}

// The item image stand-in: the last item each icon was given.
std::map<HFrame, uint32_t> *g_icons = nullptr;
uintptr_t IconStandIn(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 75 && g_icons) {
        const uint32_t *record = reinterpret_cast<const uint32_t *>(value);
        (*g_icons)[msg->frame] = record ? record[1] : 0xFFFFFFFF;
        return 1;
    }
    return FrDefProc(msg, value, out);
}
HFrame MakeIcon(HFrame parent, uint32_t id, const char16_t *name) {
    return FrCreate(parent, 0, id, IconStandIn, 0, name);
}
// The colour picker stand-in: a press tells the parent 6 with the swatch
// under the pointer (eight across); 71 selects a swatch as a click would.
std::map<HFrame, std::vector<uint32_t>> *g_selects = nullptr;
uintptr_t ColoursStandIn(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMouseDown) {
        const FrMouseMsg *m = UiArg<kFrMsgMouseDown>(value);
        FrSize size{};
        FrGetRects(msg->frame, nullptr, &size, nullptr, nullptr);
        const uint32_t index = size.w > 0 ? uint32_t(m->x / (size.w / 8.0f)) : 0;
        FrNotifyParent(msg->frame, 6, index < 8 ? index : 7, nullptr);
        return 1;
    }
    if (msg->id == 71) {
        if (g_selects)
            (*g_selects)[msg->frame].push_back(uint32_t(value));
        FrNotifyParent(msg->frame, 6, value, nullptr);
        return 1;
    }
    return FrDefProc(msg, value, out);
}
HFrame MakeColours(HFrame parent, uint32_t id, const uint32_t *, uint32_t, uint32_t, const char16_t *name) {
    return FrCreate(parent, 0, id, ColoursStandIn, 0, name);
}
// Item 60 is a helm of kind 6, item 61 one of kind 2; the head slot holds
// g_head.
uint32_t g_head = 0;
uint32_t KindOf(uint32_t item) {
    return item == 60 ? 6u : 2u;
}

uint32_t g_rand = 7;
constexpr uint32_t kFaces = 7, kHairStyles = 9;
const CrServices kServices = {
    [] { return 0u; },
    [] {
        g_rand ^= g_rand << 13;
        g_rand ^= g_rand >> 17;
        g_rand ^= g_rand << 5;
        return g_rand;
    },
    [](uint32_t, uint32_t) {},
    [](uint32_t, uint32_t) {},
    [](uint32_t equipSlot) { return equipSlot == 4 ? g_head : 0u; },
    [](uint32_t item) { return item == g_head ? 4u : 9u; },
    [] { return 0u; },
    [] { return 0u; },
    [](uint32_t, uint32_t) {},
    [](uint32_t kind, uint32_t, uint32_t) { return kind >= 12 ? kHairStyles : kFaces; },
    [](uint32_t, uint32_t) { return 1u; },
    [](const char16_t *, const uint8_t *) {},
};

uintptr_t PlainPage(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}
constexpr uint32_t kStandIns[] = {kCrChildChapter, kCrChildDoll, kCrChildProfession, kCrChildSex, kCrChildState};

enum Picker : uint32_t { kHairStyle = 0, kHairColour = 1, kFace = 2, kSkin = 3 };
constexpr uint32_t kFieldOf[4] = {kCrFieldHairStyle, kCrFieldHairColour, kCrFieldFace, kCrFieldSkinColour};

class CrAppearanceScreen : public UiSkinTextFixture {
protected:
    void SetUp() override {
        RandomRegister();
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_dolls = &dolls;
        g_words = &words;
        g_sounds = &sounds;
        g_fields = &fields;
        g_span[0] = g_span[1] = 0.0f;
        CrSetServicesForTest(&kServices);
        g_icons = &icons;
        g_selects = &selects;
        g_head = 0;
        static constexpr CrControls kControls = {DollStandIn, MakeIcon, MakeColours, KindOf,
                                                 [](uint32_t id) { g_sounds->push_back(id); }};
        CrSetControls(&kControls);
        for (uint32_t row : kStandIns)
            CharCreateSetRowProcForTest(row, PlainPage);
        parent = MakeParent();
        listener = FrCreate(0, 0, 0, FieldListener, 0, nullptr);
        FrRegisterMsg(listener, CR_MSG_APPEARANCE_FIELD);
        FrRegisterMsg(listener, kFrMsgHoverFrame);
        pregame = FrCreate(parent, 0, kUiGamePregame, PregameStandIn, 0, nullptr);
        const uintptr_t creation[2] = {0, uintptr_t(pregame)};
        screen = FrCreate(parent, 0, kUiGameCharCreate, CharCreateFrameProc, reinterpret_cast<uintptr_t>(creation),
                          nullptr);
        Place(screen, {0, 0}, {1000, 700});
        cr = CharCreateContextForTest(screen);
        ASSERT_TRUE(cr);
    }
    void TearDown() override {
        FrDestroy(listener);
        FrDestroy(parent);
        for (uint32_t row : kStandIns)
            CharCreateSetRowProcForTest(row, nullptr);
        CrSetControls(nullptr);
        CrSetServicesForTest(nullptr);
        g_dolls = nullptr;
        g_words = nullptr;
        g_sounds = nullptr;
        g_fields = nullptr;
        g_icons = nullptr;
        g_selects = nullptr;
        UiSkinTextFixture::TearDown();
    }
    // The appearance step with a sex and profession whose hair colours
    // number ten.
    void OpenAppearance() {
        for (uint32_t sex = 0; sex < 2 && !tenColours; ++sex)
            for (uint32_t p = 1; p < kCrProfessions && !tenColours; ++p)
                if (CrChoiceCount(kCrFieldHairColour, CrGetCampaign(cr), sex, p) == 10) {
                    CrSetSex(cr, sex);
                    CrContextOnProfession(cr, p);
                    tenColours = true;
                }
        ASSERT_TRUE(tenColours);
        CrSetStep(cr, 3);
        Frame();
        Frame();
    }
    HFrame Pick(uint32_t i) const { return FrGetChild(FrGetChild(screen, kCrChildAppearance), int32_t(i)); }
    HFrame Cell(uint32_t picker, uint32_t i) const { return FrGetChild(Pick(picker), int32_t(3 + i)); }
    uint32_t Count(uint32_t picker) const {
        return CrChoiceCount(kFieldOf[picker], CrGetCampaign(cr), CrGetSex(cr), CrGetProfession(cr));
    }
    uint32_t Choice(uint32_t picker) const {
        const uint32_t f = kFieldOf[picker];
        return CrValueToChoice(f, CrGetField(cr, f), CrGetCampaign(cr), CrGetSex(cr), CrGetProfession(cr));
    }
    FrPoint Centre(HFrame f) const {
        const float *r = FrLookup(f)->rect.frame;
        return {(r[0] + r[2]) / 2.0f, (r[1] + r[3]) / 2.0f};
    }
    // Frames until every shown portrait of the picker finished its fade.
    void Settle() {
        for (int i = 0; i < 45; ++i)
            Frame();
    }
    // How many of the picker's portraits heard a word since the mark.
    uint32_t Rebuilt(uint32_t picker, size_t mark) const {
        uint32_t n = 0;
        for (size_t i = mark; i < words.size(); ++i)
            n += FrGetParent(words[i].first) == Pick(picker);
        return n;
    }
    void Key(uint32_t vk) {
        const uint32_t scan = vk == kVkUp ? 0x48 : vk == kVkDown ? 0x50 : vk == kVkLeft ? 0x4B : 0x4D;
        PlatPostToTopLevel(kWmKeyDown, vk, PlatLParam(1 | scan << 16 | 1u << 24));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, vk, PlatLParam(1 | scan << 16 | 1u << 24 | 3u << 30));
        Frame();
    }

    std::map<HFrame, DollHeard> dolls;
    std::vector<std::pair<HFrame, uint32_t>> words;
    std::vector<uint32_t> sounds, fields;
    std::map<HFrame, uint32_t> icons;
    std::map<HFrame, std::vector<uint32_t>> selects;
    HFrame parent = 0, screen = 0, listener = 0, pregame = 0;
    CrContext *cr = nullptr;
    bool tenColours = false;
};

// The pickers stand on the doll with their presets, hair style first
// active; hovering the face picker makes it the active one (its portraits
// fade in, the hair styles fade out), and a click on a portrait chooses it.
TEST_F(CrAppearanceScreen, HoverActivatesAPickerAndAClickChoosesItsPortrait) {
    OpenAppearance();
    constexpr uint32_t kPresets[4] = {5, 5, 4, 3};
    for (uint32_t p = 0; p < 4; ++p) {
        const HFrame c = Cell(p, 0);
        ASSERT_TRUE(c) << p;
        const DollHeard &d = dolls[c];
        EXPECT_EQ(d.view[0], kPresets[p]);
        EXPECT_EQ(d.view[1], 1u);
        EXPECT_EQ(d.mouse[2], kPresets[p]);
        EXPECT_EQ(d.parts, uint32_t(-16));
    }
    Settle();
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(FrIsVisible(Cell(kHairStyle, i)), i < kHairStyles) << i;
        EXPECT_FALSE(FrIsVisible(Cell(kFace, i))) << i;
    }
    EXPECT_FLOAT_EQ(dolls[Cell(kHairStyle, 0)].alpha, 1.0f);
    EXPECT_EQ(dolls[Cell(kHairStyle, 0)].phases.size(), 1u);

    // Between the pickers the group lets the pointer through to what lies
    // beneath (the pre-game scene's camera).
    MoveTo(500.0f, 350.0f);
    EXPECT_NE(g_hovered, FrGetChild(screen, kCrChildAppearance));
    EXPECT_TRUE(g_hovered);
    // Over the face picker's third portrait.
    const FrPoint face2 = Centre(FrGetChild(Pick(kFace), 0));  // its background: the whole picker
    MoveTo(face2.x, face2.y);
    Settle();
    for (uint32_t i = 0; i < kFaces; ++i) {
        EXPECT_TRUE(FrIsVisible(Cell(kFace, i))) << i;
        EXPECT_FLOAT_EQ(dolls[Cell(kFace, i)].alpha, 1.0f) << i;
        EXPECT_FLOAT_EQ(dolls[Cell(kHairStyle, i)].alpha, 0.0f) << i;
        EXPECT_FALSE(FrIsVisible(Cell(kHairStyle, i))) << "faded out, it renders no doll";
        const float phase = dolls[Cell(kFace, i)].phases.back();
        EXPECT_TRUE(phase >= 0.0f && phase < 2.0f) << phase;
    }
    const uint32_t target = Choice(kFace) == 2 ? 3 : 2;
    const FrPoint at = Centre(Cell(kFace, target));
    MoveTo(at.x, at.y);
    Press(at.x, at.y);
    Release(at.x, at.y);
    EXPECT_EQ(Choice(kFace), target);
    EXPECT_EQ(CrGetField(cr, kCrFieldFace),
              CrChoiceToValue(kCrFieldFace, target, CrGetCampaign(cr), CrGetSex(cr), CrGetProfession(cr)));
    // The band stands on the chosen portrait's place: its corner less
    // (8.1, 7.1), 85.1 square.
    Settle();
    const float *band = FrLookup(FrGetChild(Pick(kFace), 2))->rect.frame;
    const float *pick = FrLookup(Pick(kFace))->rect.frame;
    const float h = pick[3] - pick[1];
    const float cornerX = float(target % 4) * 73.0f + 8.0f, cornerY = h - float(target / 4 + 1) * 73.0f - 23.0f;
    EXPECT_NEAR(band[0] - pick[0], cornerX - 8.1f, 0.01f);
    EXPECT_NEAR(band[1] - pick[1], cornerY - 7.1f, 0.01f);
    EXPECT_NEAR(band[2] - band[0], 85.1f, 0.01f);
    // The chosen portrait is raised: 78.2 square, 5.1 down and left.
    // (The frame system snaps a rectangle to the pixels.)
    const float *cell = FrLookup(Cell(kFace, target))->rect.frame;
    EXPECT_NEAR(cell[2] - cell[0], 78.2f, FrGetPixelSize());
    EXPECT_NEAR(cell[0] - pick[0], cornerX - 5.1f, FrGetPixelSize());
}

// Ten hair colours: three rows of 308 by 246, the last six cells hidden;
// the arrow keys move through the grid and wrap.
TEST_F(CrAppearanceScreen, TenHairColoursMeasureThreeRowsAndTheKeysWrap) {
    OpenAppearance();
    FrSize size{};
    FrMeasureUnbounded(&size, Pick(kHairColour));
    EXPECT_FLOAT_EQ(size.w, 308.0f);
    EXPECT_FLOAT_EQ(size.h, 246.0f);
    const FrPoint over = Centre(FrGetChild(Pick(kHairColour), 0));
    MoveTo(over.x, over.y);
    Settle();
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(FrIsVisible(Cell(kHairColour, i)), i < 10) << i;
    struct Case {
        uint32_t from, vk, want;
    } cases[] = {
        {9, kVkDown, 1},   // the row below is short: the first row's column
        {1, kVkDown, 5},
        {2, kVkUp, 6},     // above the first row: the last full column's place
        {6, kVkUp, 2},
        {1, kVkUp, 9},
        {0, kVkLeft, 9},   // before the first: the last
        {9, kVkRight, 0},  // after the last: the first
        {4, kVkRight, 5},
    };
    for (const Case &c : cases) {
        CrSetField(cr, kCrFieldHairColour, c.from);
        Frame();
        Key(c.vk);
        EXPECT_EQ(Choice(kHairColour), c.want) << c.from << " key " << c.vk;
    }
    // An inactive picker leaves the keys alone.
    const FrPoint face = Centre(FrGetChild(Pick(kFace), 0));
    MoveTo(face.x, face.y);
    CrSetField(cr, kCrFieldHairColour, 4);
    const uint32_t faceBefore = Choice(kFace);
    Key(kVkRight);
    EXPECT_EQ(Choice(kHairColour), 4u);
    EXPECT_EQ(Choice(kFace), (faceBefore + 1) % kFaces);
}

// A face change rebuilds the other pickers' portraits, one by one in
// order, not the face picker's; a height or profession field change
// rebuilds none; an inactive picker waits until it is active.
TEST_F(CrAppearanceScreen, AFaceChangeRebuildsTheOtherPickersOnly) {
    OpenAppearance();
    Settle();
    size_t mark = words.size();
    CrSetField(cr, kCrFieldFace, (Choice(kFace) + 1) % kFaces);
    // The active hair style picker: its first portrait at once, the rest
    // over the next frames, in order.
    EXPECT_EQ(Rebuilt(kHairStyle, mark), 1u);
    Settle();
    EXPECT_EQ(Rebuilt(kHairStyle, mark), kHairStyles);
    std::vector<HFrame> order;
    for (size_t i = mark; i < words.size(); ++i)
        if (FrGetParent(words[i].first) == Pick(kHairStyle))
            order.push_back(words[i].first);
    for (uint32_t i = 0; i < kHairStyles; ++i) {
        EXPECT_EQ(order[i], Cell(kHairStyle, i)) << i;
        const uint32_t w = dolls[Cell(kHairStyle, i)].words.back();
        EXPECT_EQ(CrFieldGet(w, kCrFieldFace), CrGetField(cr, kCrFieldFace));
        EXPECT_EQ(CrFieldGet(w, kCrFieldHeight), 0xFu) << "the preview's height field is all ones";
        EXPECT_EQ(CrFieldGet(w, kCrFieldHairStyle),
                  CrChoiceToValue(kCrFieldHairStyle, i, CrGetCampaign(cr), CrGetSex(cr), CrGetProfession(cr)));
    }
    EXPECT_EQ(Rebuilt(kFace, mark), 0u);
    EXPECT_EQ(Rebuilt(kHairColour, mark), 0u) << "inactive: waits";
    EXPECT_EQ(Rebuilt(kSkin, mark), 0u);

    // The hair colours become active: their pending rebuild runs.
    mark = words.size();
    const FrPoint over = Centre(FrGetChild(Pick(kHairColour), 0));
    MoveTo(over.x, over.y);
    Settle();
    EXPECT_EQ(Rebuilt(kHairColour, mark), 10u);

    // Height and the profession field rebuild nothing.
    mark = words.size();
    CrSetField(cr, kCrFieldHeight, 3);
    FrSendUiMsg(CR_MSG_APPEARANCE_FIELD, UiWord<CR_MSG_APPEARANCE_FIELD>(kCrFieldProfession), nullptr);
    Settle();
    EXPECT_EQ(words.size(), mark);

    // A new sex refreshes only the active picker's portraits.
    mark = words.size();
    CrSetSex(cr, CrGetSex(cr) ^ 1);
    Frame();
    EXPECT_EQ(Rebuilt(kHairColour, mark), Count(kHairColour) < 16 ? Count(kHairColour) : 16);
    EXPECT_EQ(Rebuilt(kHairStyle, mark), 0u);
    EXPECT_EQ(Rebuilt(kFace, mark), 0u);
}

// ---------------------------------------------------------------------------
// The height slider
// ---------------------------------------------------------------------------
// The slider's rectangle in the page: {left, bottom, right, top}.
std::vector<float> SliderRect(HFrame page) {
    const float *s = FrLookup(FrGetChild(page, 1))->rect.frame, *p = FrLookup(page)->rect.frame;
    return {s[0] - p[0], s[1] - p[1], s[2] - p[0], s[3] - p[1]};
}

// The stored four bits show signed; the slider fades out without a span
// and stands beside it with one; a span change within a tenth keeps the
// layout, a larger one moves it.
TEST_F(CrAppearanceScreen, TheHeightSliderFollowsTheCharactersSpan) {
    CrSetField(cr, kCrFieldHeight, 15);
    CrSetStep(cr, 4);
    Frame();
    const HFrame page = FrGetChild(screen, kCrChildBodyScale);
    ASSERT_TRUE(page);
    const HFrame slider = FrGetChild(page, 1);
    EXPECT_EQ(CtlSliderGetValue(slider), -1);
    // No span: faded out.
    for (int i = 0; i < 80; ++i)
        Frame();
    EXPECT_FLOAT_EQ(FrGetAlpha(slider), 0.0f);
    // A span: shown beside it, 48 below the feet to 16 below the head.
    g_span[0] = -0.5f;
    g_span[1] = 0.5f;
    for (int i = 0; i < 80; ++i)
        Frame();
    EXPECT_FLOAT_EQ(FrGetAlpha(slider), 1.0f);
    float sw = 0.0f, sh = 0.0f;
    FrGetScreenSize(&sw, &sh);
    const float px = FrGetPixelSize();
    const std::vector<float> first = SliderRect(page);
    EXPECT_NEAR(FrLookup(page)->rect.frame[0], sw / 2.0f, px);
    EXPECT_NEAR(first[1], 0.25f * sh - 48.0f, px);
    EXPECT_NEAR(first[3], 0.75f * sh - 16.0f, px);
    EXPECT_NEAR(first[2] - first[0], sw / 4.0f, px);
    // Six hundredths more: the layout stays.
    g_span[1] = 0.53f;
    Frame();
    Frame();
    EXPECT_EQ(SliderRect(page), first);
    // A fifth more: it moves.
    g_span[1] = 0.6f;
    Frame();
    Frame();
    EXPECT_NEAR(SliderRect(page)[3], 0.8f * sh - 16.0f, px);
}

// A press on the track above the thumb steps once: one field change and
// one sound for the release on the new value; a press and release on the
// thumb itself changes nothing.
TEST_F(CrAppearanceScreen, AReleaseOnANewHeightChangesTheFieldOnce) {
    CrSetField(cr, kCrFieldHeight, 15);
    g_span[0] = -0.5f;
    g_span[1] = 0.5f;
    CrSetStep(cr, 4);
    for (int i = 0; i < 70; ++i)
        Frame();
    const HFrame slider = FrGetChild(FrGetChild(screen, kCrChildBodyScale), 1);
    ASSERT_FLOAT_EQ(FrGetAlpha(slider), 1.0f);
    fields.clear();
    sounds.clear();
    const float *r = FrLookup(slider)->rect.frame;
    const float x = (r[0] + r[2]) / 2.0f;
    MoveTo(x, r[3] - 4.0f);
    Press(x, r[3] - 4.0f);
    Release(x, r[3] - 4.0f);
    EXPECT_EQ(CtlSliderGetValue(slider), 0);
    EXPECT_EQ(CrGetField(cr, kCrFieldHeight), 0u);
    EXPECT_EQ(fields, (std::vector<uint32_t>{kCrFieldHeight}));
    EXPECT_EQ(sounds, (std::vector<uint32_t>{175332}));
    // The thumb: 32 high at the value's place from the bottom of the
    // track (16 of the slider's height above and below).
    const float thumbY = r[1] + 16.0f + (r[3] - r[1] - 32.0f) * 8.0f / 15.0f;
    MoveTo(x, thumbY);
    Press(x, thumbY);
    Release(x, thumbY);
    EXPECT_EQ(CrGetField(cr, kCrFieldHeight), 0u);
    EXPECT_EQ(fields.size(), 1u);
    EXPECT_EQ(sounds.size(), 1u);
}

// ---------------------------------------------------------------------------
// The armour colours
// ---------------------------------------------------------------------------
// The pickers start with the context's colours selected, which chooses
// nothing; a head colour picked with the box off ticks it and shows the
// head armour on the preview, with the click's sound.
TEST_F(CrAppearanceScreen, AHeadColourTicksTheShowHeadBox) {
    CrSetStep(cr, 4);
    Frame();
    const HFrame group = FrGetChild(screen, kCrChildItemColor);
    ASSERT_TRUE(group);
    const HFrame head = FrGetChild(group, 0), colours = FrGetChild(head, 2), box = FrGetChild(head, 0);
    ASSERT_TRUE(colours && box);
    // Each picker selected its slot's colour at its place in the offered list.
    for (uint32_t s = 0; s < kCrColourSlots; ++s) {
        const std::vector<uint32_t> &sel = selects[FrGetChild(FrGetChild(group, int32_t(s)), 2)];
        ASSERT_FALSE(sel.empty()) << s;
        EXPECT_EQ(ConstItemColorSlotMap(sel.back()), CrGetSlotColour(cr, s)) << s;
    }
    uint32_t checked = 9;
    FrSendMsg(box, 72, 0, &checked);
    EXPECT_EQ(checked, 0u);
    EXPECT_EQ(CrGetFlags(cr, kCrFlagShowHead), 0u);
    EXPECT_TRUE(sounds.empty());

    Place(group, {0, 0}, {1000, 700});
    const float *r = FrLookup(colours)->rect.frame;
    const uint32_t want = (CrGetSlotColour(cr, 0) == ConstItemColorSlotMap(5)) ? 6 : 5;
    const float x = r[0] + (r[2] - r[0]) / 8.0f * (float(want) + 0.5f), y = (r[1] + r[3]) / 2.0f;
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
    EXPECT_EQ(CrGetSlotColour(cr, 0), ConstItemColorSlotMap(want));
    FrSendMsg(box, 72, 0, &checked);
    EXPECT_EQ(checked, 1u);
    EXPECT_EQ(CrGetFlags(cr, kCrFlagShowHead), kCrFlagShowHead);
    EXPECT_EQ(sounds, (std::vector<uint32_t>{175330, 175330}));
    // The box itself, clicked: off again.
    const FrPoint b = Centre(box);
    MoveTo(b.x, b.y);
    Press(b.x, b.y);
    Release(b.x, b.y);
    EXPECT_EQ(CrGetFlags(cr, kCrFlagShowHead), 0u);
}

// The profession's main piece is bright, the others dim: the torso for
// profession 6, else the head.
TEST_F(CrAppearanceScreen, TheProfessionsMainPieceStartsBright) {
    for (const uint32_t profession : {6u, 2u}) {
        SCOPED_TRACE(profession);
        CrContextOnProfession(cr, profession);
        CrSetStep(cr, 4);
        Frame();
        const HFrame group = FrGetChild(screen, kCrChildItemColor);
        for (int i = 0; i < 30; ++i)
            Frame();
        const uint32_t main = profession == 6 ? 1 : 0;
        for (uint32_t s = 0; s < kCrColourSlots; ++s)
            EXPECT_FLOAT_EQ(FrGetAlpha(FrGetChild(group, int32_t(s))), s == main ? 1.0f : 0.1f) << s;
        CrSetStep(cr, 3);
        Frame();
    }
}

// A helm of kind 6 hides the head's colours, another shows them; leaving
// the game empties every icon.
TEST_F(CrAppearanceScreen, AHelmOfKindSixHidesItsColoursAndLeavingEmptiesTheIcons) {
    CrSetStep(cr, 4);
    Frame();
    const HFrame group = FrGetChild(screen, kCrChildItemColor);
    const HFrame head = FrGetChild(group, 0);
    for (const auto &[item, shown] : {std::pair{60u, false}, std::pair{61u, true}}) {
        g_head = item;
        CrContextItemAdded(cr, item);
        Frame();
        EXPECT_EQ(icons[FrGetChild(head, 1)], item);
        EXPECT_EQ(bool(FrIsVisible(FrGetChild(head, 2))), shown) << item;
    }
    const uint32_t reason = 0;
    FrSendUiMsg(UI_MSG_GAME_LEAVE, UiWord<UI_MSG_GAME_LEAVE>(&reason), nullptr);
    for (uint32_t s = 0; s < kCrColourSlots; ++s)
        EXPECT_EQ(icons[FrGetChild(FrGetChild(group, int32_t(s)), 1)], 0u) << s;
}

}  // namespace
