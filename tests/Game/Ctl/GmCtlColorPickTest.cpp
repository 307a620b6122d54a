// The colour picker: the grid's cells by rows, the swatch spring against
// the closed form of a critically damped spring, and the picker on the
// product skins' headless screen: the selection it starts with, a swatch
// clicked through its parent's message, and a rebuild that moves the mark.
#include <cmath>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Game/Ctl/GmCtlColorPickApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_colorpick_test {

TEST(ColorPickGrid, SwatchesFillRowsFromTheTopLeft) {
    struct Row {
        uint32_t index, count, rows;
        float width, height;
        ColorPickCell cell;
    };
    const Row rows[] = {
        // Eight columns of 50 in two rows of a 400 x 100 client.
        {0, 16, 2, 400, 100, {0, 50, 50}},
        {7, 16, 2, 400, 100, {350, 50, 50}},
        {9, 16, 2, 400, 100, {50, 0, 50}},
        // The height limits the side; a count that leaves the last row short.
        {4, 5, 1, 400, 40, {160, 0, 40}},
        {2, 5, 2, 90, 200, {60, 170, 30}},
        {3, 5, 2, 90, 200, {0, 140, 30}},
        // Two rows in a wide, low client: both inside it.
        {3, 4, 2, 400, 100, {50, 0, 50}},
    };
    for (const Row &r : rows) {
        const ColorPickCell c = ColorPickCellOf(r.index, r.count, r.rows, r.width, r.height);
        EXPECT_FLOAT_EQ(c.x, r.cell.x) << r.index << "/" << r.count;
        EXPECT_FLOAT_EQ(c.y, r.cell.y) << r.index << "/" << r.count;
        EXPECT_FLOAT_EQ(c.side, r.cell.side) << r.index << "/" << r.count;
    }
}

TEST(ColorPickSpring, FollowsTheCriticallyDampedSpring) {
    // x(t) = target + (c0 + (v0 + w c0) t) e^(-w t), w = 2 / T.
    const float w = 2.0f / kColorSwatchSmoothing;
    const float c0 = kColorSwatchRest - kColorSwatchRaised;
    ColorSwatchSpring s{kColorSwatchRest, kColorSwatchRaised, 0.0f};
    float t = 0;
    for (int i = 0; i < 30; ++i) {
        ColorSwatchStep(&s, kColorSwatchSmoothing, 1.0f / 120);
        t += 1.0f / 120;
        const double exact = kColorSwatchRaised + (c0 + w * c0 * t) * std::exp(-w * t);
        EXPECT_NEAR(s.scale, exact, 0.004) << t;
        EXPECT_LE(s.scale, kColorSwatchRaised + 1e-6f) << t;
    }
    EXPECT_NEAR(s.scale, kColorSwatchRaised, 0.01);
}

uint32_t g_clicked = 0xFFFFFFFFu;

uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code == kColorPickNotifySelected)
            g_clicked = uint32_t(n->data);
    }
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

class ColorPick : public UiSkinFixture {
protected:
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        UiSkinFixture::TearDown();
    }
    HFrame Open(uint32_t mode) {
        g_clicked = 0xFFFFFFFFu;
        parent = MakeParent(ParentProc);
        const ColorPickSetup setup{colors, mode, 1, 6, 2, 2};
        picker = FrCreate(parent, 0, 3, ColorPickProc, reinterpret_cast<uintptr_t>(&setup), nullptr);
        return Place(picker, {0, 0}, {300, 100});
    }
    std::vector<uint32_t> Checked() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < 6; ++i) {
            uint32_t v = 0;
            FrSendMsg(FrGetChild(picker, int32_t(i)), 72, 0, &v);
            if (v)
                out.push_back(i);
        }
        return out;
    }
    int32_t Selected() const {
        int32_t s = -7;
        FrSendMsg(picker, kColorPickMsgSelected, 0, &s);
        return s;
    }

    const uint32_t colors[6] = {0, 1, 2, 3, 4, 5};
    HFrame parent = 0, picker = 0;
};

TEST_F(ColorPick, StartsWithItsSelectionAndMovesItOnAClick) {
    for (const uint32_t mode : {uint32_t(kColorPickItem), uint32_t(kColorPickTabard)}) {
        Open(mode);
        EXPECT_EQ(Selected(), 2);
        EXPECT_EQ(Checked(), (std::vector<uint32_t>{2}));
        FrSendMsg(picker, kColorPickMsgSelect, 4, nullptr);
        Frame();
        EXPECT_EQ(g_clicked, 4u);
        EXPECT_EQ(Selected(), 4);
        EXPECT_EQ(Checked(), (std::vector<uint32_t>{4}));
        // Three columns in two rows of the height's half.
        FrPoint at{};
        FrSize size{};
        FrGetRects(FrGetChild(picker, 4), &at, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(at.x, 50);
        EXPECT_FLOAT_EQ(at.y, 0);
        EXPECT_FLOAT_EQ(size.w, 50);
        FrDestroy(parent);
        parent = 0;
        Frame();
    }
}

TEST_F(ColorPick, ARebuildMovesTheMarkOrClearsIt) {
    Open(kColorPickItem);
    const uint32_t other[6] = {5, 4, 3, 2, 1, 0};
    const ColorPickColors one{other, 1};
    FrSendMsg(picker, kColorPickMsgColors, reinterpret_cast<uintptr_t>(&one), nullptr);
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Selected(), 1);
    const ColorPickColors none{other, -1};
    FrSendMsg(picker, kColorPickMsgColors, reinterpret_cast<uintptr_t>(&none), nullptr);
    EXPECT_TRUE(Checked().empty());
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(g_clicked, 0xFFFFFFFFu);
}

}  // namespace gm_colorpick_test
