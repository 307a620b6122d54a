// Name plates and party labels on the skins' headless device: the fade by
// distance (1000, 2000, 3000 units) and the no-fade preference; the plate's
// size with a long name, with and without a description; the box flags by
// order; the marker of a marked plate without a box; the name line alone
// answering the hit test; a request again keeping the marked flag; the
// party label's two forms and their sizes.
#include <string>

#include "Avatar/AvatarApi.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/AgentText/AtFixture.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Text/TextApi.h"

namespace at_name_test {

// Builds an encoded text from id 1 and a literal. The result is copied into a string of its own
// before the words are destroyed, so it does not depend on them.
std::u16string Encoded(const std::u16string &text) {
    TextWords words{};
    TextArrayEncodeId(&words, 1);
    std::u16string out(TextArrayAppendLiteral(&words, text.c_str()));
    ArrayDestroy(&words);
    return out;
}

constexpr uint32_t kPlateBase = 0x3000000;

class AtNameTest : public AtFixture {
protected:
    void SetUp() override {
        AtFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before texts are built on a half-made fixture.
        if (HasFatalFailure())
            return;
        name = Encoded(u"Tolvaric");
        desc = Encoded(u"Vendral's keeper");
        Camera({0, 0, 0});
    }
    // The message carries bare pointers into name and d, so both strings have to outlive its use.
    // A null d gives no description at all, which differs from passing an empty string.
    AvNamePlateMsg Request(uint32_t agent, const std::u16string *d = nullptr) const {
        return AvNamePlateMsg{agent, 1, 1, name.c_str(), -1, 0, 0, 0, d ? d->c_str() : nullptr, 0, 0};
    }
    // Puts the agent straight ahead on the z axis before the frame is created, so that the plate
    // finds its position and flags while attaching. With the eye at the origin, z is the distance.
    HFrame Plate(const AvNamePlateMsg &r, float distance = 500, uint32_t charFlags = 0) {
        world.agents[uint32_t(r.agent)] = AtFakeAgent{{0, 0, distance}, 100, charFlags};
        return FrCreate(view, 256, kPlateBase + uint32_t(r.agent), AtNameProc, reinterpret_cast<uintptr_t>(&r),
                        nullptr);
    }
    // Text is decoded over some frames, and a plate adds 2 to the width of its name, so only a
    // width above 2 shows that the name is there. If the wait runs out, the last size measured is
    // returned.
    FrSize Measured(HFrame f) {
        FrSize size{};
        FramesUntil([&] {
            FrMeasureUnbounded(&size, f);
            return size.w > 2;
        });
        return size;
    }
    // Sends one tick of 16 ms without running a whole frame, so only tick handlers see a changed
    // distance.
    void Tick() {
        const FrTickMsg t{0.016f, 0.016f};
        FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&t), nullptr);
    }

    std::u16string name, desc;
};

TEST_F(AtNameTest, FadeFollowsTheDistanceUnlessThePreferenceHoldsIt) {
    struct Row {
        float distance, alpha;
    };
    // The argument is the squared distance, and the fade is linear in it. At 2000 the share is (4
    // - 1) / (9 - 1) = 0.375 of the way from 1000 to 3000, so alpha is 1 - 0.45 x 0.375 = 0.83125.
    // Beyond 3000 it stays at 0.55.
    for (const Row &r : {Row{0, 1}, Row{1000, 1}, Row{2000, 0.83125f}, Row{3000, 0.55f}, Row{5000, 0.55f}})
        EXPECT_NEAR(AtNameFadeAlpha(r.distance * r.distance), r.alpha, 1e-6) << r.distance;

    const AvNamePlateMsg r = Request(3);
    const HFrame f = Plate(r, 2000);
    EXPECT_NEAR(FrGetAlpha(f), 0.83125f, 1e-6);
    // The plate answers the preference change itself: alpha is back at 1 without a tick.
    PrefSetFlag(60, 1);
    EXPECT_EQ(FrGetAlpha(f), 1.0f);
    // Moved while the preference holds, so the tick must leave alpha alone. The 0.55 after
    // clearing then proves that the new distance is read and not the old 2000.
    world.agents[3].pos[2] = 3000;
    Tick();
    EXPECT_EQ(FrGetAlpha(f), 1.0f);
    // Cleared: the fade starts again at once.
    PrefSetFlag(60, 0);
    EXPECT_NEAR(FrGetAlpha(f), 0.55f, 1e-6);
    world.agents[3].pos[2] = 2000;
    Tick();
    EXPECT_NEAR(FrGetAlpha(f), 0.83125f, 1e-6);
    FrDestroy(f);
}

TEST_F(AtNameTest, SizeOfTheNameAndDescriptionLines) {
    // An empty description, not a null one: child 1 exists but has to be invisible and add no
    // height.
    const std::u16string empty;
    const AvNamePlateMsg one = Request(1, &empty);
    const HFrame a = Plate(one);
    const FrSize oneLine = Measured(a);
    FrSize nameOnly{};
    FrMeasureUnbounded(&nameOnly, FrGetChild(a, 0));
    EXPECT_FALSE(FrIsVisible(FrGetChild(a, 1)));
    // The plate is its name line plus 2 in width and 1 in height.
    EXPECT_EQ(oneLine.w, nameOnly.w + 2);
    EXPECT_EQ(oneLine.h, nameOnly.h + 1);

    const AvNamePlateMsg two = Request(2, &desc);
    const HFrame b = Plate(two);
    const FrSize twoLines = Measured(b);
    FrSize descOnly{};
    FrMeasureUnbounded(&descOnly, FrGetChild(b, 1));
    EXPECT_TRUE(FrIsVisible(FrGetChild(b, 1)));
    // Both plates carry the same name, so the first one's line height serves here. With a
    // description the extra height is 6 instead of 1.
    EXPECT_EQ(twoLines.h, nameOnly.h + descOnly.h + 6);

    const std::u16string longName = Encoded(std::u16string(120, u'W'));
    AvNamePlateMsg wide = Request(4);
    wide.nameText = longName.c_str();
    const HFrame c = Plate(wide);
    // Laid out within 400: the plate at most 402 wide, the name wrapped.
    const FrSize wrapped = Measured(c);
    EXPECT_LE(wrapped.w, 402.0f);
    EXPECT_GT(wrapped.w, 300.0f);
    // More than one and a half times a single line can only come from wrapping.
    EXPECT_GT(wrapped.h, oneLine.h * 1.5f);
    for (HFrame f : {a, b, c})
        FrDestroy(f);
}

TEST_F(AtNameTest, BoxFlagsFollowTheRequest) {
    struct Row {
        int32_t order;
        uint32_t background, pickable, want;
    };
    // Order -2 with a background gives both box flags, while -3 gives the box alone. The last row
    // shows that the dark flag does not need a background, and that the pickable word sets its own
    // flag.
    const Row rows[] = {
        {-2, 1, 0, kAtBox | kAtDarkBox},
        {-3, 1, 0, kAtBox},
        {0, 0, 1, kAtDarkBox | kAtPickable},
    };
    for (const Row &row : rows) {
        AvNamePlateMsg r = Request(8);
        // In the message the order travels in style, the background in emphasis1 and the pickable
        // word in emphasis2.
        r.style = row.order;
        r.emphasis1 = row.background;
        r.emphasis2 = row.pickable;
        const HFrame f = Plate(r);
        // The hidden flag is masked out here and checked by itself below: a new plate stays hidden
        // until it has been placed.
        EXPECT_EQ(AtBaseOf(f)->flags & ~uint32_t(kAtHidden), row.want) << row.order;
        EXPECT_TRUE(AtBaseOf(f)->flags & kAtHidden);
        FrDestroy(f);
    }
}

TEST_F(AtNameTest, AMarkedPlateWithoutABoxShowsTheMarker) {
    AvNamePlateMsg r = Request(6);
    r.emphasis1 = 0;
    // The top bit of the character flags is what marks the plate when it is created.
    const HFrame f = Plate(r, 500, 0x80000000u);
    ASSERT_TRUE(AtBaseOf(f)->flags & kAtMarked);
    Measured(f);
    // The pass places the plate and clears its hidden flag; until then there is nothing to draw.
    AtAvoidUpdate(0);
    ASSERT_TRUE(FramesUntil([&] { return !Models(f, 5).empty(); }));
    const std::vector<UiSkinModel> marker = Models(f, 5);
    ASSERT_EQ(marker.size(), 1u);
    // A square of the plate's height + 10 just right of the plate.
    FrSize size{};
    FrGetRects(f, nullptr, &size, nullptr, nullptr);
    // A plate 20 high would have a marker of 30 by 30.
    EXPECT_EQ(marker[0].rect[2] - marker[0].rect[0], size.h + 10) << marker[0].rect[0];
    EXPECT_EQ(marker[0].rect[3] - marker[0].rect[1], size.h + 10);
    EXPECT_TRUE(Models(f, 0).empty());
    // A new request keeps the mark; a state change clears it.
    FrSendMsg(f, UI_MSG_NAME_PLATE_REFRESH, UiWord<UI_MSG_NAME_PLATE_REFRESH>(&r), nullptr);
    EXPECT_TRUE(AtBaseOf(f)->flags & kAtMarked);
    // The words are agent 6, then 0, then the bit that set the mark.
    const uint32_t state[3] = {6, 0, 0x80000000u};
    FrSendMsg(f, UI_MSG_CHAR_STATE_BITS, UiWord<UI_MSG_CHAR_STATE_BITS>(state), nullptr);
    EXPECT_FALSE(AtBaseOf(f)->flags & kAtMarked);
    FrDestroy(f);
}

TEST_F(AtNameTest, OnlyTheNameLineAnswersWithADescription) {
    const AvNamePlateMsg r = Request(9, &desc);
    const HFrame f = Plate(r);
    const FrSize size = Measured(f);
    FrSize nameLine{};
    FrMeasureUnbounded(&nameLine, FrGetChild(f, 0));
    auto hit = [&](HFrame frame, float x, float y, FrSize s) {
        // Starts at 7, neither of the two answers, so a hit test that writes nothing cannot pass
        // for a hit or a miss.
        uint32_t result = 7;
        const FrHitRecord rec{x, y, s.w, s.h, &result};
        FrSendInternal(&FrLookup(frame)->msg, kFrMsgHitTestClient, reinterpret_cast<uintptr_t>(&rec), nullptr);
        return result;
    };
    // With y growing upwards, 2 below the top lies in the name line and y = 1 in the description.
    // The third point is level with the name but beyond its right end.
    EXPECT_EQ(hit(f, 2, size.h - 2, size), 1u);
    EXPECT_EQ(hit(f, 2, 1, size), 0u);
    EXPECT_EQ(hit(f, nameLine.w + 11, size.h - 2, size), 0u);
    // One line: the whole plate.
    const AvNamePlateMsg single = Request(10);
    const HFrame g = Plate(single);
    const FrSize s = Measured(g);
    EXPECT_EQ(hit(g, s.w - 1, 1, s), 1u);
    FrDestroy(f);
    FrDestroy(g);
}

TEST_F(AtNameTest, PartyLabelFormsByGroup) {
    struct Row {
        uint32_t group;
        int32_t shown, absent;
    };
    // Groups 0 and 1 use child 5, and groups above 1 use child 4 together with child 6. The last
    // group has only its top bit set, and has to count as a large number and not a negative one.
    const Row rows[] = {{0, 5, 4}, {1, 5, 6}, {2, 4, 5}, {0x80000000u, 4, 5}};
    for (const Row &row : rows) {
        const GmPartyLabelRecord r{3, row.group, row.group == 1 ? 0xFFFFFFFFu : 0xFF00FFFFu};
        const HFrame f = FrCreate(view, 256, 0x4000000 + 33, AtPartyProc, reinterpret_cast<uintptr_t>(&r), nullptr);
        EXPECT_TRUE(FrGetChild(f, row.shown)) << row.group;
        EXPECT_FALSE(FrGetChild(f, row.absent)) << row.group;
        EXPECT_EQ(FrGetChild(f, 6) != 0, row.group > 1) << row.group;
        EXPECT_EQ(AtBaseOf(f)->flags, kAtHidden | kAtPickable | kAtAboveHead);
        if (row.group > 1) {
            FrSize whole{}, text{};
            // The label's width depends on its decoded text, so the sizes are compared only once
            // child 4 has a width.
            FramesUntil([&] {
                FrMeasureUnbounded(&text, FrGetChild(f, 4));
                return text.w > 0;
            });
            FrMeasureUnbounded(&whole, f);
            // A text 50 wide and 12 high gives a label of 50 + 17 + 4 = 71 by 16 + 4 = 20, since
            // the height never goes below that of 16 units of content.
            EXPECT_EQ(whole.w, text.w + 17 + 4) << row.group;
            EXPECT_EQ(whole.h, std::max(text.h, 16.0f) + 4) << row.group;
        }
        FrDestroy(f);
    }
}

}  // namespace at_name_test
