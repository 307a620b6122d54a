// The item tips headless over the item client: the stack tip's count line
// (whole units or the short form), the refill when the item changes from
// the source the tip was made with, the kind tip's text by the kind's
// flag, and the measures (the pair's half-font gap, the 400-unit limit).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/It/ItCliScope.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// The head of an encoded text: its id and its numeric parameters by code
// (nested and literal parameters skipped whole).
struct TextHead {
    uint32_t id = 0;
    std::vector<std::pair<uint32_t, uint32_t>> numbers;
    // Compares the id and the parameters with their order, so one EXPECT_EQ checks a whole encoded
    // line.
    bool operator==(const TextHead &) const = default;
};

// Expects to start just past the code that opened the parameter, hence depth 1. A nested code
// raises the depth and an intermediate terminator lowers it; the result is the word after the one
// that brings it to 0. Text that ends first returns its final terminator, which then ends the loop
// in Head.
const char16_t *SkipNested(const char16_t *at) {
    for (uint32_t depth = 1; *at != TERM_FINAL; ++at) {
        if (*at == TERM_INTERMEDIATE && --depth == 0)
            return at + 1;
        if (*at > WORD_VALUE_BASE + kTextParamFirstNested - 1 &&
            *at < WORD_VALUE_BASE + kTextParamFirstReference)
            ++depth;
    }
    return at;
}

TextHead Head(const std::u16string &text) {
    TextHead head;
    // Empty or plain text gives id 0 and no numbers.
    if (text.empty() || !TextIsEncoded(text.c_str()))
        return head;
    // The end lies one past the terminator that c_str guarantees, so the readers may take that
    // word in as well.
    const char16_t *at = text.c_str(), *end = at + text.size() + 1;
    uint64_t key = 0;
    // The key is read only to move past it to the parameters.
    at = TextReadIdKey(at, end, &head.id, &key);
    // Stops at the first word outside the parameter codes, the terminator included. Each pass has
    // to move on past the parameter's own words, or its value would be taken for a code.
    while (*at > WORD_VALUE_BASE && *at <= WORD_VALUE_BASE + kTextParamLast) {
        const uint32_t code = *at++ - WORD_VALUE_BASE;
        if (code >= kTextParamFirstLiteral && code < kTextParamFirstReference) {
            at = SkipNested(at);
            continue;
        }
        uint32_t value = 0;
        at = TextReadValue(at, end, &value);
        head.numbers.emplace_back(code, value);
    }
    return head;
}

std::u16string Raw(HFrame text) {
    CArray<char16_t> raw{};
    CtlTextMlGetRawText(text, &raw);
    // The count includes the terminator, which is dropped. A count of 0 is kept apart because
    // subtracting 1 from it would not give an empty length.
    return std::u16string(raw.data, raw.count ? raw.count - 1 : 0);
}

constexpr uint32_t kStacked = 21, kOtherItem = 22;

class GmTipItem : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        ItCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_itFake = &fake;
        ItCliGetContext()->world = &ItFakeTable();
    }
    void TearDown() override {
        // The tips go, and a frame runs, while the property context and the fake world still
        // stand. g_itFake points at a member of this fixture, so it has to be cleared before the
        // fixture dies.
        for (HFrame f : tips)
            FrDestroy(f);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_itFake = nullptr;
        UiSkinFixture::TearDown();
    }
    // The quantity is set by a second call after the create, so making the same id again gives it
    // the new quantity; the count line's cases rely on that.
    static ItCliItem *Make(uint32_t id, uint32_t quantity) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
        if (item)
            ItCliItemSetDetails(item, 0, quantity, u"", nullptr, 0);
        return item;
    }
    // The record's address is the create parameter, so callers keep the record in a named local
    // that lives through their refills. The tips have no parent and take the ids 1, 2, 3 and on,
    // in the order they are made.
    template <class R>
    HFrame Tip(FrProc proc, const R &record, uint32_t style = 0) {
        const HFrame f = FrCreate(0, style, uint32_t(tips.size() + 1), proc, reinterpret_cast<uintptr_t>(&record),
                                  nullptr);
        // ASSERT_TRUE would not compile here, as it needs a function that returns void.
        EXPECT_TRUE(f);
        tips.push_back(f);
        return f;
    }
    // Only announces a change. The new details must be set beforehand, or a refill finds the old
    // ones.
    void Changed(uint32_t item) {
        const uint32_t words[1] = {item};
        FrPostUi<UI_MSG_ITEM_CHANGED>(words);
        Frame();
    }

    CPropContext *context = nullptr;
    ItFakeWorld fake;
    std::vector<HFrame> tips;
};

TEST_F(GmTipItem, TheCountLineSaysTheWholeUnitsOrTheShortFormWithTheUnit) {
    struct Case {
        uint32_t quantity, unit;
        TextHead want;
    };
    // Whole units are the quantity divided by the unit, remainder dropped: 7 of unit 3 gives 2,
    // the same as 6. Text 1060 then carries the units as parameter 1 and the unit as parameter 2.
    // Less than one unit, as with 2 of 3 or an empty stack, gives 1061 with the unit alone.
    const Case cases[] = {
        {7, 3, {1060, {{1, 2}, {2, 3}}}},
        {6, 3, {1060, {{1, 2}, {2, 3}}}},
        {2, 3, {1061, {{1, 3}}}},
        {0, 1, {1061, {{1, 1}}}},
        {250, 250, {1060, {{1, 1}, {2, 250}}}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(Make(kStacked, c.quantity));
        EXPECT_EQ(Head(GmTipItemStackLine(kStacked, c.unit, 0)), c.want) << c.quantity << " of unit " << c.unit;
    }
}

TEST_F(GmTipItem, AStackTipRedoesItsCountLineWhenItsItemChangesAndOnlyThen) {
    ItCliItem *item = Make(kStacked, 2);
    ASSERT_TRUE(item && Make(kOtherItem, 9));
    const ItemTipStackRecord record{kStacked, 3, 0};
    const HFrame tip = Tip(GmTipItemStackProc, record);
    ASSERT_TRUE(FrGetChild(tip, 0) && FrGetChild(tip, 1) && FrGetChild(tip, 2));
    EXPECT_EQ(Head(Raw(FrGetChild(tip, 2))).id, 1061u);
    // The quantity is already 7 when the other item's message arrives, so a tip that refilled on
    // any item's change would show 1060 one step too early.
    ItCliItemSetDetails(item, 0, 7, u"", nullptr, 0);
    Changed(kOtherItem);
    EXPECT_EQ(Head(Raw(FrGetChild(tip, 2))).id, 1061u) << "another item's change leaves the tip";
    Changed(kStacked);
    EXPECT_EQ(Head(Raw(FrGetChild(tip, 2))), (TextHead{1060, {{1, 2}, {2, 3}}}));
}

TEST_F(GmTipItem, ATipIsFilledAgainFromTheSourceItWasMadeWith) {
    // Number 5 is both a PvP item template and an item of the item client
    // here: the PvP tip keeps the template's texts when item 5 changes.
    ASSERT_TRUE(Make(5, 1));
    const char16_t *pvpName = nullptr, *pvpDescription = nullptr;
    ItCliPvpItemGetName(5, 0, &pvpName, &pvpDescription);
    // Copied into a string, so the comparison doesn't depend on what later calls do with the
    // returned pointer.
    const std::u16string wantPvp = pvpName;
    const char16_t *itemName = nullptr, *itemDescription = nullptr;
    ItCliItemGetTextEx(5, 0, 0, 0, &itemName, &itemDescription);
    ASSERT_FALSE(wantPvp.empty());
    ASSERT_TRUE(itemName && !*itemName) << "item 5 of the item client has no name here";

    // Both tips get the same record, so the frame procedure alone decides where the texts come
    // from.
    const ItemTipRecord record{5, 0};
    const HFrame pvp = Tip(GmTipItemPvpProc, record);
    const HFrame plain = Tip(GmTipItemProc, record);
    EXPECT_EQ(Raw(FrGetChild(pvp, 1)), wantPvp);
    EXPECT_EQ(Head(Raw(FrGetChild(plain, 1))).id, 1u) << "a nameless item shows text 1";
    Changed(5);
    // A refill from the item client would put text 1 here, since its item 5 has no name.
    EXPECT_EQ(Raw(FrGetChild(pvp, 1)), wantPvp);
    EXPECT_EQ(Head(Raw(FrGetChild(plain, 1))).id, 1u);
    EXPECT_EQ(Head(Raw(FrGetChild(plain, 0))).id, 1u) << "an item without a description shows text 1";
}

TEST_F(GmTipItem, AKindTipSaysTheTextOfItsKindsFlag) {
    // The kind count is one past the last kind and stands for none found. The loop keeps the last
    // kind of either sort.
    uint32_t flagged = kConstItemKindCount, plain = kConstItemKindCount;
    for (uint32_t k = 0; k < kConstItemKindCount; ++k)
        ((ConstGetItemType(k)->flags & 1) ? flagged : plain) = k;
    ASSERT_LT(plain, kConstItemKindCount);
    const ItemTipKindRecord a{plain};
    EXPECT_EQ(Head(Raw(FrGetChild(Tip(GmTipItemKindProc, a), 0))).id, 2457u);
    // The constant rows need not hold a flagged kind, so that half runs only if there is one; a
    // kind without the flag is required above.
    if (flagged < kConstItemKindCount) {
        const ItemTipKindRecord b{flagged};
        EXPECT_EQ(Head(Raw(FrGetChild(Tip(GmTipItemKindProc, b), 0))).id, 2458u);
    }
}

// A literal text, as the item texts decode to.
const char16_t *Literal(const std::u16string &text) {
    // The buffer is shared by all calls and emptied at the start of each, so a result must be
    // handed on before the next call.
    static TextWords words{};
    ArrayTruncate(&words, 0);
    TextArrayEncodeId(&words, 1);
    return TextArrayAppendLiteral(&words, text.c_str());
}

TEST_F(GmTipItem, APairStacksItsTwoItemsHalfAFontApartAndNoTipIsWiderThan400) {
    ASSERT_TRUE(Make(kStacked, 1) && Make(kOtherItem, 1));
    const ItemTipRecord one{kStacked, 0};
    const ItemTipPairRecord two{kStacked, kOtherItem, 0};
    const HFrame single = Tip(GmTipItemProc, one);
    const HFrame pair = Tip(GmTipItemPairProc, two);
    ASSERT_TRUE(FrGetChild(pair, 2) && FrGetChild(pair, 3));
    // Ids that a tip lacks are skipped. Odd children get the name and even ones the description,
    // the same words for both items, so the pair's two halves come out equally high.
    for (HFrame tip : {single, pair})
        for (int32_t id = 0; id < 4; ++id)
            if (HFrame child = FrGetChild(tip, id))
                CtlTextMlSetText(child, Literal(id & 1 ? u"Iron Axe" : u"A plain axe."));
    Frame();
    // Far wider than 400, so a width held to 400 can only come from the tip itself.
    const FrSize open{1000, 1000};
    FrSize a{}, b{};
    FrMeasure(&a, single, &open);
    FrMeasure(&b, pair, &open);
    const FrInsets box = FrGetInsets(pair);
    // The height of one item's texts without the frame's insets. With 40 here and a font height of
    // 16, the pair should measure 2 * 40 + 8 = 88 inside its insets.
    const float inner = a.h - box.top - box.bottom;
    ASSERT_GT(inner, 0);
    EXPECT_NEAR(b.h - box.top - box.bottom, 2 * inner + FrGetFontHeight(pair) / 2, 0.01f)
        << "two alike pairs with half a font height between them";
    EXPECT_FLOAT_EQ(a.w, b.w);

    // A long description wraps at 400.
    std::u16string words;
    // 600 characters, far too long for one line. The spaces give it places to break, so the width
    // should come out near the limit and not much below it.
    for (int i = 0; i < 120; ++i)
        words += u"word ";
    CtlTextMlSetText(FrGetChild(single, 0), Literal(words));
    Frame();
    FrMeasure(&a, single, &open);
    EXPECT_LE(a.w - box.left - box.right, 400.0f);
    EXPECT_GT(a.w - box.left - box.right, 300.0f);
    EXPECT_GT(a.h - box.top - box.bottom, 3 * inner) << "wrapped over several lines";
}

}  // namespace
