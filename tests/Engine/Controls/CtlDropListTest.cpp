// Drop-down list: items from the creation value and the add messages, the
// selection and who hears of it, opening and closing by keys, the rows the
// open list is given, placement below or above, typed search on the timer's
// clock, sorting (against std::sort), re-decoding on a language change, and
// the open list under the pointer.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Engine/Controls/CtlDropListInt.h"
#include "Engine/Controls/CtlSelectFixture.h"
#include "Text/TextApi.h"
#include "Text/textint.h"

namespace {

// Key ids.
constexpr uint32_t kEscape = 9, kEnter = 20, kSpace = 21, kDown = 28, kLeft = 29, kRight = 30, kUp = 31,
                   kPadEnter = 105;

// One row as the open list received it. The text is the encoded one, and the defaulted equality
// lets whole vectors of rows be compared in one check.
struct Row {
    uint32_t flags, value;
    std::u16string text;
    bool operator==(const Row &) const = default;
};
// Null means that nothing is recorded. SetUp points it at the fixture's own vector and TearDown
// clears it, so it must not be used outside a running test.
std::vector<Row> *g_rows = nullptr;  // what the open list was given
float g_openHeight = 0;             // the open list's measured height; 0: the list's own

// An open list that writes down its rows and measures as the test says.
uintptr_t RecordingOpenProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Naming CtlListProc as the base makes this a real list with a listener in front, so just the
    // messages of interest need handling here.
    if (msg->id == kFrMsgQueryBase)
        reinterpret_cast<FrProcQuery *>(value)->baseProc = CtlListProc;
    // The row is noted and then still goes on to FrDefProc, so the list below really gets it. The
    // text is copied because the descriptor is only lent for the message.
    if (msg->id == 70 && g_rows) {
        const auto *d = reinterpret_cast<const CtlListCellDesc *>(value);
        g_rows->push_back({d->flags, d->value, d->text});
    }
    // A positive height replaces the list's own measure entirely. The width of 10 is far below the
    // drop list's 150, so a test that finds 150 knows the width came from the drop list and not
    // from here.
    if (msg->id == kFrMsgMeasure && g_openHeight > 0) {
        *reinterpret_cast<const FrMeasureRecord *>(value)->desired = FrSize{10, g_openHeight};
        return 0;
    }
    return FrDefProc(msg, value, out);
}

CtlDropListOpen g_open{};  // message 75's answer
// Null means that text requests are not recorded. A test may point it at a local vector, which
// TearDown then forgets.
std::vector<std::u16string> *g_drawn = nullptr;

// Stacked on the drop list: answers 75 and sees the text requests (84).
uintptr_t AboveProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Answered without passing on, so the test's description alone decides which proc opens and
    // with which offsets.
    if (msg->id == 75) {
        *static_cast<CtlDropListOpen *>(out) = g_open;
        return 0;
    }
    if (msg->id == 84 && g_drawn)
        g_drawn->push_back(reinterpret_cast<const FrTextParams *>(value)->text);
    return FrDefProc(msg, value, out);
}

// Sorts by the decoded text; equal texts by value.
uint32_t ByText(const char16_t *a, uint32_t va, const char16_t *b, uint32_t vb) {
    // The result is 1 when a belongs after b. With equal texts and values 5 and 3 it gives 1, with
    // 3 and 5 it gives 0, and a full tie gives 0, so two items are never each said to belong after
    // the other.
    const int c = StrCompareW(a, b);
    return c > 0 || (c == 0 && va > vb) ? 1 : 0;
}


// Fixture for a drop list whose item texts are decoded by hand: Make creates it, Fill adds items
// and answers their decode requests, Key drives it, and Heard and rows tell what the parent and
// the open list got.
class CtlDropList : public CtlSelectFixture {
protected:
    void SetUp() override {
        CtlSelectFixture::SetUp();
        // No text arrives through this I/O, so an item stays empty until a test sends its answer
        // with Decode. That makes the undecoded state visible to the checks.
        TextSetFileIoForTest(&kTextNeverArrivesForTest);
        TextSetFetchCallback([](uint32_t) {}, 1024);
        for (uint32_t n = 0; n < 3; ++n) {
            FileIdToName(8100 + n, names[n]);
            rowNames[n] = names[n];
        }
        TextSetLanguageFiles(0, 3, rowNames);
        g_rows = &rows;
        // By default the open list records its rows and has no offsets. The description is read
        // when the list opens, so a test may still change it after Make.
        g_open = CtlDropListOpen{RecordingOpenProc, 0, 0, 0, 0};
    }
    void TearDown() override {
        // The recording pointers are cleared before the base fixture is torn down, since frames
        // may still get messages then and a vector local to the test body is already gone.
        g_rows = nullptr;
        g_drawn = nullptr;
        // SetUp does not reset the height, so leaving it set would carry one test's fixed measure
        // into the next.
        g_openHeight = 0;
        CtlSelectFixture::TearDown();
        TextSetFileIoForTest(nullptr);
    }
    // A drop list at (x, y) 150 x 20 in the parent; texts: the creation
    // value (null for none). Item i decodes under slot base + i.
    HFrame Make(uint32_t style = 0, const char16_t *texts = nullptr, float x = 100, float y = 300) {
        // Read before Create, because items in the creation value take their slots during it.
        // Afterwards the counter would already point past them.
        base = CtlDropListNextSlotForTest();
        const HFrame d = Create(parent, CtlDropListProc, style, reinterpret_cast<uintptr_t>(texts));
        // Pushed after creation, so it does not see the creation messages, but it is in place
        // before a test can open the list.
        FrPushProc(d, AboveProc, 0);
        Place(d, x, y, 150, 20);
        FrLayoutRun();
        return d;
    }
    // Adds items whose decoded texts are the given ones.
    void Fill(HFrame d, const std::vector<std::u16string> &decoded, uint32_t marked = 0) {
        // Item i gets the value 100 + i and the text id 2050 + i. Both start again at i = 0 with
        // each call, so a test that adds one more item later passes its own numbers.
        for (size_t i = 0; i < decoded.size(); ++i) {
            // Adding an item uses up the next slot, so it has to be read first to know where the
            // answer must go.
            const uint32_t slot = CtlDropListNextSlotForTest();
            // The bound on i keeps the shift defined: the sort test fills up to 39 items, and
            // shifting a 32-bit value by 32 or more is undefined. Items from 32 on are thus never
            // marked.
            if (i < 32 && (marked >> i) & 1u)
                CtlDropListAddMarkedItem(d, Encoded(i), uint32_t(100 + i));
            else
                CtlDropListAddItem(d, Encoded(i), uint32_t(100 + i));
            Decode(d, slot, decoded[i]);
        }
    }
    // Returns the encoded text of id 2050 + i. Use the pointer before the next call, because a
    // growing vector may move its short strings and with them their characters.
    static const char16_t *Encoded(size_t i) {
        static std::vector<std::u16string> kept;
        kept.push_back(TextEncodeId(uint32_t(2050 + i)));
        return kept.back().c_str();
    }
    // Plays the text system's answer. The item is found by its slot and not by its index, which is
    // why callers note slots before adding items or changing the language.
    void Decode(HFrame d, uint32_t slot, const std::u16string &text) {
        const FrTextDecodedMsg m{slot, text.c_str()};
        FrSendInternal(&FrLookup(d)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&m), nullptr);
    }
    // Sends the key straight to the frame, so a drop list needs no focus for it. This lets the key
    // tests run on lists without the focusable style.
    static void Key(HFrame d, uint32_t key) {
        const FrKeyMsg k{key, 0, 0};
        FrSendInternal(&FrLookup(d)->msg, kFrMsgKeyDown, reinterpret_cast<uintptr_t>(&k), nullptr);
    }
    // The cast turns the unsigned "no selection" answer into -1, which the expectations compare
    // with.
    static int32_t Selected(HFrame d) { return int32_t(CtlMsg76Get(d)); }
    static std::u16string Text(HFrame d, uint32_t i) {
        // The question mark shows up in a failure if the call writes nothing, which an empty
        // buffer would hide behind the text of an undecoded item.
        char16_t buffer[64] = u"?";
        CtlDropListGetItemText(d, i, 64, buffer);
        return buffer;
    }
    static std::vector<std::u16string> Texts(HFrame d) {
        std::vector<std::u16string> out;
        for (uint32_t i = 0; i < CtlMsg74Get(d); ++i)
            out.push_back(Text(d, i));
        return out;
    }
    // Take hands over what was heard and empties the record, so each call reports just the codes
    // since the last one. In these tests 8 is the list opening, 6 a changed selection and 7 the
    // list closing.
    std::vector<uint32_t> Heard() {
        std::vector<uint32_t> out;
        for (const CtlHeard &h : Take())
            out.push_back(h.code);
        return out;
    }

    // The slot of the latest Make's first item. A second Make in the same test overwrites it.
    uint32_t base = 0;
    // Grows with each row given to any open list of the test. Clear it before a step whose rows
    // are to be counted alone.
    std::vector<Row> rows;
    char16_t names[3][3];
    FileName rowNames[3];
};

using Codes = std::vector<uint32_t>;
using TextList = std::vector<std::u16string>;

TEST_F(CtlDropList, ItemsOfTheCreationValueSelectTheFirstAndCarryValueZero) {
    const std::u16string a = TextEncodeId(2050), b = TextEncodeId(2051);
    // Each text ends with a zero and an empty text ends the list, so two items give a, 0, b, 0, 0.
    // The string is built by appending because a literal with zeros inside would be cut at the
    // first one.
    const std::u16string texts = a + u'\0' + b + u'\0' + u'\0';
    // Starts the count of pending requests afresh, so the 2 expected below can only come from this
    // creation.
    FrTextDecodeResetForTest();
    const HFrame d = Make(0, texts.c_str());
    EXPECT_EQ(CtlMsg74Get(d), 2u);
    // Items from the creation value select the first one. Items added by message do not: after
    // Fill the selection is still -1.
    EXPECT_EQ(Selected(d), 0);
    EXPECT_EQ(FrTextDecodePendingForTest(), 2u) << "both asked at once";
    EXPECT_EQ(Text(d, 1), u"") << "empty until decoded";
    Decode(d, base + 1, u"Second");
    EXPECT_EQ(Text(d, 1), u"Second");
    EXPECT_EQ(CtlDropListGetItemValue(d, 0), 0u);
    EXPECT_EQ(CtlDropListGetItemValue(d, 1), 0u);

    // They open as unmarked rows with their encoded texts.
    CtlMsg79(d);
    EXPECT_EQ(rows, (std::vector<Row>{{kCtlListDescValue | kCtlListDescText, 0, a},
                                      {kCtlListDescValue | kCtlListDescText, 0, b}}));

    const HFrame empty = Make();
    EXPECT_EQ(CtlMsg74Get(empty), 0u);
    EXPECT_EQ(Selected(empty), -1);

    // The list was opened above and is still open, so this removal also shows that an emptied drop
    // list closes itself.
    CtlMsg72(d);
    EXPECT_EQ(CtlMsg74Get(d), 0u);
    EXPECT_EQ(Selected(d), -1) << "removing every item leaves no selection";
    EXPECT_FALSE(CtlDropListIsOpen(d)) << "and closes the list";
}

TEST_F(CtlDropList, KeysOpenCloseAndMoveTheSelection) {
    // The steps of a case run in order on one drop list, so each expectation builds on the state
    // the keys before it left. An empty heard means that the key notified nobody.
    struct Step {
        uint32_t key;
        bool open;        // after the key
        int32_t selected;  // after the key
        Codes heard;
    };
    struct Case {
        const char *name;
        int32_t start;  // selected before the first key (-1 none)
        std::vector<Step> steps;
    };
    // In the first case Down opens at 1 without moving, the next Down goes from 1 to 2, Right at
    // the last item changes and reports nothing, and Escape closes but keeps 2. Closing by Escape
    // therefore does not undo a selection.
    const Case cases[] = {
        {"down opens, then moves and stops at the last",
         1,
         {{kDown, true, 1, {8}}, {kDown, true, 2, {6}}, {kRight, true, 2, {}}, {kEscape, false, 2, {7}}}},
        {"up and left go back and stop at the first; enter closes",
         1,
         {{kRight, true, 1, {8}}, {kUp, true, 0, {6}}, {kLeft, true, 0, {}}, {kEnter, false, 0, {7}}}},
        {"from no selection down takes the first",
         -1,
         {{kDown, true, -1, {8}}, {kDown, true, 0, {6}}, {kPadEnter, false, 0, {7}}}},
        {"from no selection up takes the last",
         -1,
         {{kDown, true, -1, {8}}, {kUp, true, 2, {6}}, {kEscape, false, 2, {7}}}},
        {"closed, only down and right do anything",
         0,
         {{kUp, false, 0, {}}, {kLeft, false, 0, {}}, {kEscape, false, 0, {}}, {kEnter, false, 0, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HFrame d = Make();
        Fill(d, {u"Ash", u"Birch", u"Cedar"});
        // A start of -1 must not be sent, because message 81 takes it as the last item. Leaving
        // the message out is enough, as Fill selects nothing.
        if (c.start != -1)
            CtlMsg81Set(d, uint32_t(c.start));
        // Drops whatever the setup caused, so the first step hears only its own key.
        Take();
        for (const Step &s : c.steps) {
            SCOPED_TRACE(s.key);
            Key(d, s.key);
            EXPECT_EQ(bool(CtlDropListIsOpen(d)), s.open);
            EXPECT_EQ(Selected(d), s.selected);
            EXPECT_EQ(Heard(), s.heard);
        }
        FrDestroy(d);
    }
}

TEST_F(CtlDropList, AChangedSelectionTellsTheParentItsIndex) {
    const HFrame d = Make();
    Fill(d, {u"Ash", u"Birch"});
    // The first Down only opens the list and its notification is dropped. The second one selects
    // index 0, which is what the parent must hear.
    Key(d, kDown);
    Take();
    Key(d, kDown);
    EXPECT_EQ(Take(), (std::vector<CtlHeard>{{kCtlDropNotifySelected, 0, d}})) << "from none to the first";
}

TEST_F(CtlDropList, Message81SelectsWithoutNotificationAndMinusOneIsTheLast) {
    const HFrame d = Make();
    Fill(d, {u"Ash", u"Birch", u"Cedar"});
    Take();
    // With three items -1 stands for index 2. In the empty list below there is no last item, so
    // the same message leaves -1, meaning none.
    CtlMsg81Set(d, uintptr_t(-1));
    EXPECT_EQ(Selected(d), 2);
    CtlMsg81Set(d, 0);
    EXPECT_EQ(Selected(d), 0);
    EXPECT_EQ(Heard(), Codes{});
    const HFrame empty = Make();
    CtlMsg81Set(empty, uintptr_t(-1));
    EXPECT_EQ(Selected(empty), -1) << "the last of no items";
}

TEST_F(CtlDropList, TheOpenListGetsEveryItemWithItsMarkAndTheStylesTextOption) {
    struct Case {
        uint32_t style;
        uint32_t option;
    };
    for (const Case &c : {Case{0, 0}, Case{kCtlDropListRowOption, kCtlListValueTextOption}}) {
        SCOPED_TRACE(c.style);
        // The rows of the previous round are still in the vector and would make the count 6
        // instead of 3.
        rows.clear();
        const HFrame d = Make(c.style);
        // Only bit 1 is set, so Birch alone is a marked item.
        Fill(d, {u"Ash", u"Birch", u"Cedar"}, 0b010);
        CtlMsg81Set(d, 2);
        CtlMsg79(d);
        ASSERT_TRUE(CtlDropListIsOpen(d));
        const HFrame list = FrGetChild(d, 0);
        EXPECT_EQ(FrLookup(list)->style, 296u);
        ASSERT_EQ(rows.size(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].flags, kCtlListDescValue | kCtlListDescText);
            // The row's value is made of option bits and does not carry the item's own value of
            // 100 + i. In the second round row 1 has both the text option and the unselectable
            // bit, while rows 0 and 2 have the text option alone.
            EXPECT_EQ(rows[i].value, c.option | (i == 1 ? kCtlListValueUnselectable : 0u));
        }
        CtlMsg79(d);
        EXPECT_EQ(rows.size(), 3u) << "open already";
        CtlMsg73(d);
        EXPECT_FALSE(CtlDropListIsOpen(d));
        // Nothing was taken since the drop list was made, so a lone 7 also proves that opening by
        // message 79 is silent, unlike opening by key or click, which reports 8.
        EXPECT_EQ(Heard(), (Codes{7}));
        FrDestroy(d);
    }
}

TEST_F(CtlDropList, TheOpenListHangsBelowOrAboveWhereTheScreenEnds) {
    // A fixed height makes the expected edges simple sums that do not depend on the row height.
    g_openHeight = 100;
    struct Case {
        const char *name;
        // Y grows upward, so "below" means a smaller y. At 300 the list's bottom is 300 - 100 =
        // 200. At 50 it would be -50, off the screen, so the list stands on the drop list's top
        // edge at 50 + 20 = 70.
        float y;  // the drop list's bottom in the parent (which sits at the screen's bottom)
        CtlDropListOpen open;
        float x, bottom, width;  // the list, in the parent
    };
    // The offsets 5 and 10 move the left and right edges, giving x = 105 and a width of 150 - 5 +
    // 10 = 155. Of the other two, -2 counts only below (198) and 3 only above (73).
    const Case cases[] = {
        {"room below", 300, {RecordingOpenProc, 0, 0, 0, 0}, 100, 300 - 100, 150},
        {"offsets below", 300, {RecordingOpenProc, 5, 10, -2, 3}, 105, 300 - 100 - 2, 150 - 5 + 10},
        {"no room below", 50, {RecordingOpenProc, 0, 0, 0, 0}, 100, 50 + 20, 150},
        {"offsets above", 50, {RecordingOpenProc, 5, 10, -2, 3}, 105, 50 + 20 + 3, 150 - 5 + 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_open = c.open;
        const HFrame d = Make(0, nullptr, 100, c.y);
        Fill(d, {u"Ash"});
        Key(d, kDown);
        FrLayoutRun();
        const HFrame list = FrGetChild(d, 0);
        ASSERT_TRUE(list);
        // The rectangle is left, bottom, right, top, so the differences of its entries two apart
        // are the width and the height.
        const float *r = FrLookup(list)->rect.frame;
        EXPECT_EQ(r[0], c.x);
        EXPECT_EQ(r[1], c.bottom);
        EXPECT_EQ(r[2] - r[0], c.width) << "the arranged width with the offsets";
        EXPECT_EQ(r[3] - r[1], 100.0f);
        FrDestroy(d);
    }
}

TEST_F(CtlDropList, TheListsHeightLimitIsWhatItIsMeasuredWith) {
    std::vector<float> offered;
    const HFrame d = Make();
    Fill(d, {u"Ash"});
    CtlDropListSetMaxHeight(d, 77);
    Key(d, kDown);
    const HFrame list = FrGetChild(d, 0);
    // The listener can only be stacked once the list exists, that is after the opening key. The
    // layout is therefore invalidated below to get a measure that it sees.
    FrPushProc(list, FrTestProc<3>, 0);
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (proc == 3 && msg->id == kFrMsgMeasure)
            offered.push_back(reinterpret_cast<const FrMeasureRecord *>(value)->height);
        return std::nullopt;
    };
    FrInvalidateLayout(d);
    FrLayoutRun();
    // One measure may be followed by others with different heights, so it is enough that the limit
    // is among those offered.
    EXPECT_NE(std::find(offered.begin(), offered.end(), 77.0f), offered.end());
    offered.clear();
    // Here nothing invalidates the layout by hand: changing the limit must itself cause the new
    // measure.
    CtlDropListSetMaxHeight(d, 55);
    FrLayoutRun();
    EXPECT_NE(std::find(offered.begin(), offered.end(), 55.0f), offered.end()) << "re-laid out while open";
}

TEST_F(CtlDropList, TypedSearchSelectsTheFirstPrefixMatchUntilASecondPasses) {
    const HFrame d = Make(kCtlStyleFocusable);
    // The texts share beginnings on purpose: "v" fits four items, "veld" only VELD, and "ve" with
    // a blank only the fifth. Mixed case shows that the search ignores it.
    Fill(d, {u"Amber", u"Vast", u"Velvet", u"VELD", u"ve xa", u"Oak"});
    CtlMsg81Set(d, 0);
    Key(d, 'V');
    EXPECT_EQ(Selected(d), 0) << "closed: no search";
    Key(d, kDown);
    Take();
    struct Step {
        uint32_t key;
        // The check comes before this time passes, so the pause acts on the next key. The 0.5 and
        // 0.9 add up to more than a second since V, yet L still extends the search, because each
        // key starts the second again.
        float after;  // seconds passed after the key
        int32_t selected;
    };
    const Step steps[] = {
        {'V', 0.5f, 1},  // "v": Vast
        {'E', 0.9f, 2},  // "ve": Velvet, within the second of the last key
        {'L', 0.0f, 2},  // "vel": still Velvet
        {'D', 1.0f, 3},  // "veld": VELD, then the search is forgotten
        {'V', 0.0f, 1},  // "v" afresh: Vast
        {'E', 0.0f, 2},
        {kSpace, 0.0f, 4},  // "ve ": the space as a blank
        {'Q', 0.0f, 4},     // no match: the selection stays
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.key);
        Key(d, s.key);
        EXPECT_TRUE(CtlDropListIsOpen(d)) << "a search key is no closing key";
        EXPECT_EQ(Selected(d), s.selected);
        FrTimerTick(s.after);
    }

    // Past 32 characters nothing more is added, and the search still runs.
    FrTimerTick(1.0f);
    Key(d, 'O');
    EXPECT_EQ(Selected(d), 5);
    // "oa" still fits Oak and "oaa" fits nothing, so the selection must stay at 5 while the forty
    // keys run past the limit.
    for (int i = 0; i < 40; ++i)
        Key(d, 'A');
    EXPECT_EQ(Selected(d), 5);
    // A full search text is forgotten after a second like a short one. If it were not, this A
    // could not reach Amber.
    FrTimerTick(1.0f);
    Key(d, 'A');
    EXPECT_EQ(Selected(d), 0);

    const HFrame plain = Make();
    Fill(plain, {u"Amber", u"Vast"});
    Key(plain, kDown);
    Key(plain, 'V');
    EXPECT_EQ(Selected(plain), -1) << "without style 0x1000 no search";
}

TEST_F(CtlDropList, SortingOrdersTheItemsLikeStdSortAndLeavesTheSelectedIndex) {
    // A fixed seed gives the same texts in every run, so a failing round can be repeated.
    std::mt19937 rng(71);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const HFrame d = Make();
        std::vector<std::u16string> texts;
        const size_t n = rng() % 40;
        for (size_t i = 0; i < n; ++i) {
            // Three letters out of four make shared beginnings likely, and the two letters made
            // from i keep whole texts distinct, such as AA for 0 and BB for 27. With no equal
            // texts there is just one right order, so the stability of either sort does not
            // matter.
            std::u16string t;
            for (int k = 0; k < 3; ++k)
                t += char16_t(u'a' + rng() % 4);
            texts.push_back(t + char16_t(u'A' + i % 26) + char16_t(u'A' + i / 26));  // distinct
        }
        Fill(d, texts);
        if (n)
            CtlMsg81Set(d, uint32_t(n / 2));
        CtlMsg82Set(d, reinterpret_cast<uintptr_t>(&ByText));
        std::vector<std::u16string> sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Texts(d), sorted);
        // The index n / 2 stays although the sort may have put another item there. With n = 0
        // nothing was selected, so -1 is expected.
        EXPECT_EQ(Selected(d), n ? int32_t(n / 2) : -1);
        FrDestroy(d);
    }
}

TEST_F(CtlDropList, ALanguageChangeDecodesEveryItemAgainAndTheSortFollowsTheNewTexts) {
    const HFrame d = Make();
    Fill(d, {u"Ash", u"Birch", u"Cedar"});
    CtlMsg82Set(d, reinterpret_cast<uintptr_t>(&ByText));
    CtlMsg81Set(d, 1);
    const std::vector<uint32_t> valuesBefore{CtlDropListGetItemValue(d, 0), CtlDropListGetItemValue(d, 1),
                                             CtlDropListGetItemValue(d, 2)};
    FrTextDecodeResetForTest();
    // Noted before the broadcast, because the new requests take the slots from here on in item
    // order.
    const uint32_t first = CtlDropListNextSlotForTest();
    const FrLanguageMsg language{2, 0};
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&language), nullptr);
    EXPECT_EQ(FrTextDecodePendingForTest(), 3u) << "every item asked again";
    EXPECT_EQ(CtlDropListNextSlotForTest(), first + 3) << "each under a new slot";
    EXPECT_EQ(Texts(d), (TextList{u"", u"", u""}));
    // An answer for an old slot finds no item.
    Decode(d, base, u"Stale");
    // The base slot was Ash's, since Make read it before Fill added the first item. That answer
    // must not reach the item now waiting under a new slot.
    EXPECT_EQ(Texts(d), (TextList{u"", u"", u""}));
    // New texts in the new language: Ash -> Zeder, Birch -> Asche, Cedar -> Birke.
    Decode(d, first + 0, u"Zeder");
    Decode(d, first + 1, u"Asche");
    Decode(d, first + 2, u"Birke");
    // Message 82 was sent once, before the change, so the drop list keeps the comparison and
    // applies it to texts that arrive later. The answers must reach their items even if an earlier
    // one has already moved them.
    EXPECT_EQ(Texts(d), (TextList{u"Asche", u"Birke", u"Zeder"}));
    // Index 1 was Birch and is now the former Cedar, so the selection does not follow the item.
    // The value does: index 0 now holds Asche, the former Birch, with its 101.
    EXPECT_EQ(Selected(d), 1) << "the selected index stays";
    EXPECT_EQ(CtlDropListGetItemValue(d, 0), valuesBefore[1]) << "values travel with their items";
}

TEST_F(CtlDropList, WhileOpenTheRowsFollowNewItemsAndANewOrder) {
    const HFrame d = Make();
    Fill(d, {u"Cedar", u"Ash"});
    Key(d, kDown);
    // Rows carry encoded texts, so these copies are the only way to recognise the items again in
    // the recorded rows. They are taken before the vector is cleared.
    const std::u16string cedar = rows[0].text, ash = rows[1].text;
    rows.clear();
    const uint32_t slot = CtlDropListNextSlotForTest();
    CtlDropListAddItem(d, Encoded(2), 102);
    ASSERT_EQ(rows.size(), 1u) << "a row for the item added";
    const std::u16string birch = rows[0].text;
    Decode(d, slot, u"Birch");
    // Leaves only the rows that the sort sends, without the one just added.
    rows.clear();
    CtlMsg82Set(d, reinterpret_cast<uintptr_t>(&ByText));
    EXPECT_EQ(Texts(d), (TextList{u"Ash", u"Birch", u"Cedar"}));
    std::vector<std::u16string> texts;
    for (const Row &r : rows)
        texts.push_back(r.text);
    EXPECT_EQ(texts, (TextList{ash, birch, cedar})) << "the rows again, in the items' new order";
    int32_t listRows = 0;
    // The recording shows rows being added but not removed, so the list itself is asked for its
    // count. It would be 6 had the old rows stayed.
    FrSendMsg(FrGetChild(d, 0), 77, 0, &listRows);
    EXPECT_EQ(listRows, 3) << "the old rows went";
}

TEST_F(CtlDropList, ValuesTextsAndTheDrawnText) {
    const HFrame d = Make();
    Fill(d, {u"Ash", u"Birch"});
    EXPECT_EQ(CtlDropListGetItemValue(d, 1), 101u);
    // Index -1 means the last item here as well, which is Birch at index 1.
    CtlDropListSetItemValue(d, -1, 7);
    CtlDropListSetItemValue(d, 0, 9);
    EXPECT_EQ(CtlDropListGetItemValue(d, 0), 9u);
    EXPECT_EQ(CtlDropListGetItemValue(d, 1), 7u);
    // The size counts the closing zero, so four units hold three characters.
    char16_t small[4];
    CtlDropListGetItemText(d, 1, 4, small);
    EXPECT_EQ(std::u16string(small), u"Bir") << "cut to the buffer";

    std::vector<std::u16string> drawn;
    g_drawn = &drawn;
    CtlMsg81Set(d, 1);
    Layer(d, 6);
    EXPECT_EQ(drawn, (TextList{u"Birch"})) << "the selected text through message 84";
    EXPECT_FALSE(Layer(d, 6).empty()) << "drawn by the control's text";
    // The second drawing recorded Birch again, so the record is emptied before checking that a
    // drop list without items asks for no text.
    drawn.clear();
    CtlMsg72(d);
    Layer(d, 6);
    EXPECT_TRUE(drawn.empty());

    // The items are gone by now, so no text widens the result: the width is the line height of 16
    // plus 16 for the button, and the height one line of 16.
    const FrSize measured = Measure(d, 1000, 1000);
    EXPECT_EQ(measured.h, 16.0f) << "a line";
    EXPECT_EQ(measured.w, 16.0f + 16.0f) << "at least the line height, and the button's inset";
}

TEST_F(CtlDropList, APressOpensOrClosesAndHidingOrLosingTheFocusCloses) {
    const HFrame d = Make(kCtlStyleFocusable);
    Fill(d, {u"Ash"});
    Frame(16);
    // The point lies inside the drop list, which covers x 100 to 250 and y 300 to 320.
    Click(120, 310);
    EXPECT_TRUE(CtlDropListIsOpen(d)) << "the release of the opening click keeps it open";
    EXPECT_EQ(Heard(), (Codes{8}));
    Frame(16);
    Click(120, 310);
    EXPECT_FALSE(CtlDropListIsOpen(d));
    EXPECT_EQ(Heard(), (Codes{7}));

    // Message 79 with style 0x1000 also takes the focus and the first claim
    // on characters, even while no key is held; closing gives it up.
    uint32_t chars = 0;
    also = [&](int proc, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
        if (proc == 3 && msg->id == kFrMsgChar)
            ++chars;
        return std::nullopt;
    };
    FrPushProc(d, FrTestProc<3>, 0);
    const uint32_t ch[3] = {'v', 0, 0};
    Send(kEvtChar, ch, sizeof ch);
    // The drop list is closed at this point, so the character must not reach it. This is the
    // starting count for the checks below.
    EXPECT_EQ(chars, 0u);
    CtlMsg79(d);
    EXPECT_EQ(FrGetFocus(), d) << "opened by message 79 with style 0x1000";
    Send(kEvtChar, ch, sizeof ch);
    EXPECT_EQ(chars, 1u);
    CtlMsg73(d);
    Send(kEvtChar, ch, sizeof ch);
    EXPECT_EQ(chars, 1u) << "closed";
    CtlMsg79(d);
    FrSetFocus(0);
    EXPECT_FALSE(CtlDropListIsOpen(d));
    // Opened again because the lost focus has just closed it. Hiding has to be tried on an open
    // list.
    CtlMsg79(d);
    FrShow(d, 0);
    EXPECT_FALSE(CtlDropListIsOpen(d));
}

}  // namespace

namespace {

// The open list under the pointer (a CtlList, drawn before the pointer
// comes so that it knows its rows).
class CtlDropListPointer : public CtlDropList {
protected:
    void SetUp() override {
        CtlDropList::SetUp();
        // Must come after the base SetUp, which installs the recording proc, and before the list
        // is opened. With no proc named the drop list uses its own list.
        g_open = CtlDropListOpen{};  // the default open list
        drop = Make();
        Fill(drop, {u"Ash", u"Birch", u"Cedar"});
        CtlMsg81Set(drop, 0);
        Take();
    }
    // The middle of a row of the open list, in screen units, found by the
    // list's own hit test.
    static FrPoint RowPoint(HFrame list, int32_t row) {
        const float *c = FrLookup(list)->rect.client;
        float low = 1e9f, high = -1e9f;
        // Walks up the middle of the list in quarter units and keeps the lowest and highest hit.
        // If the row is never hit, low stays above high and the check below fails instead of
        // returning a useless point.
        for (float y = c[1]; y <= c[3]; y += 0.25f) {
            // The hit test wants a point relative to the client area's lower left corner, while
            // the result is given in screen units. The row starts at -1, so an unanswered test
            // matches no row.
            CtlListHitTest hit{(c[2] - c[0]) / 2, y - c[1], -1, -1};
            FrSendMsg(list, 75, reinterpret_cast<uintptr_t>(&hit), nullptr);
            if (hit.row == row)
                low = std::min(low, y), high = std::max(high, y);
        }
        EXPECT_LE(low, high) << "row " << row << " is on the list";
        return {(c[0] + c[2]) / 2, (low + high) / 2};
    }
    static int32_t ListSelection(HFrame list) {
        // Starts at a value that is neither a row nor -1, so an unanswered message cannot pass for
        // "no selection".
        int32_t row = -9;
        FrSendMsg(list, 80, 0, &row);
        return row;
    }

    HFrame drop = 0;
};

TEST_F(CtlDropListPointer, PressDragAndReleaseOverARowChoosesItAndCloses) {
    Frame(16);
    // The press alone opens the list, with the button still down. The 8 checked below is heard
    // before any release.
    Pointer(kEvtMouseDown, 0, 120, 310, 1);
    const HFrame list = FrGetChild(drop, 0);
    ASSERT_TRUE(list);
    EXPECT_TRUE(FrHasProc(list, CtlListProc)) << "the default open list is a multi-column list";
    EXPECT_EQ(Heard(), (Codes{8}));
    Frame(16);
    const FrPoint p = RowPoint(list, 2);
    // The last argument keeps the button held, so this is a drag and moves only the list's own
    // selection.
    MoveTo(p.x, p.y, 1);
    EXPECT_EQ(ListSelection(list), 2) << "the row under the held button";
    EXPECT_EQ(Selected(drop), 0) << "not chosen yet";
    Pointer(kEvtMouseUp, 0, p.x, p.y, 0);
    // The selection is reported before the closing, so a parent that hears 7 can already read the
    // new index.
    EXPECT_EQ(Take(), (std::vector<CtlHeard>{{kCtlDropNotifySelected, 2, drop}, {kCtlDropNotifyClosed, 0, drop}}));
    EXPECT_EQ(Selected(drop), 2);
    EXPECT_FALSE(CtlDropListIsOpen(drop));
}

TEST_F(CtlDropListPointer, AFreePointerSelectsInTheListAndAClickOnARowChoosesIt) {
    Key(drop, kDown);
    const HFrame list = FrGetChild(drop, 0);
    ASSERT_TRUE(list);
    EXPECT_EQ(ListSelection(list), 0) << "the list opens on the selection";
    Take();
    Frame(16);
    const FrPoint p = RowPoint(list, 1);
    MoveTo(p.x, p.y);
    EXPECT_EQ(ListSelection(list), 1) << "hover selects in the list";
    EXPECT_EQ(Selected(drop), 0);
    // Hovering stays inside the open list. The parent hears nothing and the drop list keeps index
    // 0 until the click.
    EXPECT_EQ(Heard(), Codes{});
    Click(p.x, p.y);
    EXPECT_EQ(Take(), (std::vector<CtlHeard>{{kCtlDropNotifySelected, 1, drop}, {kCtlDropNotifyClosed, 0, drop}}));
    EXPECT_FALSE(CtlDropListIsOpen(drop));
}

TEST_F(CtlDropListPointer, APressElsewhereClosesTheList) {
    Key(drop, kDown);
    Take();
    Frame(16);
    // The point is far right of the drop list and of the list under it. Such a press closes
    // without choosing, so only 7 is heard and the selection stays.
    Click(700, 550);
    EXPECT_FALSE(CtlDropListIsOpen(drop));
    EXPECT_EQ(Heard(), (Codes{7}));
    EXPECT_EQ(Selected(drop), 0);
}

}  // namespace
