// The rule indicator under the frame system: its icon's cell through the
// image-list control, its row laid out and measured with the font.
#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelectFixture.h"
#include "Store/StoreWindowInt.h"

namespace {

// These tests create the rule indicator as a child of the fixture's parent and drive it with
// kStoreRuleShow, then read back what its two children hold. Child 0 is the icon, asked for its
// image-list cell, and child 1 is the text, whose place and size are checked after layout. A
// message must come before any cell is expected.
class StoreErrorTest : public CtlSelectFixture {
protected:
    HFrame Indicator(uint32_t text = 36300) {
        const HFrame f = FrCreate(parent, 0x300, 11, StoreRuleIndicatorProc, uintptr_t(TextEncodeId(text)), nullptr);
        Place(f, 0, 0, 400, 40);
        FrLayoutRun();
        return f;
    }
    static int32_t Cell(HFrame indicator) {
        int32_t cell = -2;
        // Starting from -2 tells a call that wrote nothing from the control's own answer of -1.
        CtlImageListGetImage(FrGetChild(indicator, 0), nullptr, &cell);
        return cell;
    }
};

TEST_F(StoreErrorTest, TheIconShowsNothingUntilTheFirstValueThenTheBrokenOrKeptRule) {
    const HFrame a = Indicator(), b = Indicator(36301);
    EXPECT_EQ(Cell(a), -1) << "no cell before the first message";
    // {value, cell}: a repeated value keeps the cell.
    const std::pair<uint32_t, int32_t> rows[] = {{1, 3}, {1, 3}, {0, 1}, {0, 1}, {7, 3}};
    for (const auto &[value, cell] : rows) {
        FrSendMsg(a, kStoreRuleShow, value, nullptr);
        EXPECT_EQ(Cell(a), cell) << "value " << value;
    }
    // The second indicator gets the opposite value while the first still holds cell 3, so a cell
    // shared between them would fail one of the two checks.
    FrSendMsg(b, kStoreRuleShow, 0, nullptr);
    EXPECT_EQ(Cell(b), 1) << "each indicator its own cell";
    EXPECT_EQ(Cell(a), 3);
}

TEST_F(StoreErrorTest, TheTextFollowsTheIconHalfAFontHeightOn) {
    const HFrame f = Indicator();
    FrSendMsg(f, kStoreRuleShow, 1, nullptr);
    for (int i = 0; i < 6; ++i)
        Frame(16);  // the text decoded
    FrLayoutRun();
    FrPoint icon{}, text{};
    FrSize iconSize{}, textSize{};
    FrGetRects(FrGetChild(f, 0), &icon, &iconSize, nullptr, nullptr);
    FrGetRects(FrGetChild(f, 1), &text, &textSize, nullptr, nullptr);
    const float half = 0.5f * FrGetFontHeight(f);
    EXPECT_FLOAT_EQ(icon.x, 0.0f);
    EXPECT_FLOAT_EQ(text.x, iconSize.w + half);
    // The offered 400 is wider than the content, so the measured width has to be the sum of icon,
    // gap and text and not the offer.
    const FrSize m = Measure(f, 400, kCtlLayoutUnbounded);
    EXPECT_FLOAT_EQ(m.w, iconSize.w + half + textSize.w);
    EXPECT_FLOAT_EQ(m.h, std::max(iconSize.h, textSize.h));
}

}  // namespace
