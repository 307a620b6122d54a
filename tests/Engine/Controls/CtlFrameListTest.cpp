// The list of child frames: rows stacked from the top and measured, the
// relative look-ups and moves, sorting (against std::stable_sort) and sorted
// insertion, the caller's procs, the forwarded notifications, and the
// selecting list's rules with selectable text rows.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Engine/Controls/CtlSelectFixture.h"

namespace {

// Rows that measure as {10 x id, 10 + id} whatever they are offered; their
// sort key is their user data.
uintptr_t SizedRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The size comes from the child id, so a wrong row or a wrong order shows in the numbers: id 3
    // wants {30, 13}. The message still goes on to the default proc afterwards.
    if (msg->id == kFrMsgMeasure) {
        const float id = float(FrGetChildId(msg->frame));
        *reinterpret_cast<const FrMeasureRecord *>(value)->desired = FrSize{10 * id, 10 + id};
    }
    return FrDefProc(msg, value, out);
}

// Answers 1 only when x must come after y. Equal keys answer 0, which is what lets rows with the
// same key keep their order.
uint32_t ByKey(HFrame x, HFrame y) {
    return FrGetUserData(x) > FrGetUserData(y) ? 1 : 0;
}

// Shared helpers for both kinds of list. Row ids start at 1 in these tests, so 0 is free to mean
// no row or no selection.
class CtlFrameList : public CtlSelectFixture {
protected:
    HFrame List(uint32_t style, FrProc proc = CtlFrameListProc) {
        const HFrame l = Create(parent, proc, style);
        // The list covers 100 to 300 across and 100 to 400 upwards, so the first row's top is at
        // 400 and later rows lie at smaller values.
        Place(l, 100, 100, 200, 300);
        FrLayoutRun();
        return l;
    }
    static HFrame Add(HFrame list, uint32_t id, uint32_t key = 0, uint32_t style = 0) {
        // The key must be there before a sorted list places the row, so it
        // goes in with the row's creation.
        g_key = key;
        return CtlFrameListAddRow(list, style, id, KeyedRowProc, 0);
    }
    static uintptr_t KeyedRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
        // The key is stored when the row is attached, while the list is still adding it. Setting
        // it after CtlFrameListAddRow returns would be too late for a sorted list.
        if (msg->id == kFrMsgAttached)
            FrSetUserData(msg->frame, g_key);
        return SizedRowProc(msg, value, out);
    }
    // The row ids in list order.
    static std::vector<uint32_t> Order(HFrame list) {
        std::vector<uint32_t> ids;
        // Walks the siblings themselves, so the result is the real order of the child frames, with
        // hidden rows included.
        for (HFrame r = FrGetRelative(list, kFrRelSiblingFirst, 0); r; r = FrGetRelative(list, kFrRelSiblingNext, r))
            ids.push_back(uint32_t(FrGetChildId(r)));
        return ids;
    }
    static FrRectF Rect(HFrame list, uint32_t id) {
        float r[4] = {-1, -1, -1, -1};
        CtlFrameListGetRowRect(list, id, r);
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    static uint32_t Selected(HFrame list) {
        // The 99 is no row of these tests, so a list that reports a selection without writing its
        // id shows up as 99.
        uint32_t id = 99;
        return CtlFrameListGetSelection(list, &id) ? id : 0;
    }
    // A selectable text row.
    static HFrame TextRow(HFrame list, uint32_t id, const char16_t *text, uint32_t style = 0) {
        // The row joins the list before it has its text. A sorted list therefore places it too
        // early, and has to be told with message 81 once the text is set.
        const HFrame r = CtlFrameListAddRow(list, style, id, CtlTextSelectableProc, 0);
        CtlMsg79Set(r, reinterpret_cast<uintptr_t>(text));
        return r;
    }

    // Shared by all rows and read once as each row attaches, so Add must set it just before every
    // creation.
    static inline uint32_t g_key = 0;
};

using Ids = std::vector<uint32_t>;

TEST_F(CtlFrameList, RowsStackFromTheTopAtTheListWidthAndTheListMeasuresFromThem) {
    struct Case {
        const char *name;
        uint32_t style;
        FrSize measured;          // offered 150 x 1000
        // Heights are 11, 12 and 13. With row 2 hidden, row 3 starts right below row 1 at 300 - 11
        // = 289; when hidden rows count, row 2 keeps its place and row 3 starts at 289 - 12 = 277.
        // The width is the 150 offered, or with kCtlListWidestRow the 30 of row 3.
        std::vector<float> tops;  // of rows 1, 2, 3 (row 2 hidden); -1 not placed
    };
    const Case cases[] = {
        {"plain", 0, {150, 11 + 13}, {300, -1, 289}},
        {"widest row", kCtlListWidestRow, {30, 11 + 13}, {300, -1, 289}},
        {"hidden rows count", kCtlListHiddenRowsCount | kCtlListWidestRow, {30, 11 + 12 + 13}, {300, 289, 277}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HFrame list = List(c.style);
        for (uint32_t id = 1; id <= 3; ++id)
            Add(list, id, 0, id == 2 ? uint32_t(kFrStyleHidden) : 0);
        // Row 9 is there only to show that the list gives its rows these two styles. It is removed
        // before measuring, since it would add 19 to the height and make 90 the widest row.
        EXPECT_TRUE(FrTestStyle(Add(list, 9), kFrStyleArrangeParent | kFrStyleSizeParent) ==
                    (kFrStyleArrangeParent | kFrStyleSizeParent));
        FrSendMsg(list, 72, 9, nullptr);
        const FrSize m = Measure(list, 150, 1000);
        EXPECT_EQ(m.w, c.measured.w);
        EXPECT_EQ(m.h, c.measured.h);
        FrLayoutRun();
        for (uint32_t id = 1; id <= 3; ++id) {
            if (c.tops[id - 1] < 0)
                continue;
            SCOPED_TRACE(id);
            const FrRectF r = Rect(list, id);
            EXPECT_EQ(r.left, 100.0f);
            // Rows ask for 10 to 30 but are stretched over the full 200 of the list; only their
            // height follows their own measure.
            EXPECT_EQ(r.right, 300.0f) << "the list's width";
            EXPECT_EQ(r.top, 100.0f + c.tops[id - 1]);
            EXPECT_EQ(r.top - r.bottom, 10.0f + float(id));
        }
        FrDestroy(list);
    }
}

TEST_F(CtlFrameList, ShowingAndHidingRowsRelaysTheListOutUnlessHiddenRowsCount) {
    const HFrame list = List(0);
    Add(list, 1);
    Add(list, 2);
    Add(list, 3);
    FrLayoutRun();
    EXPECT_EQ(Rect(list, 3).top, 400.0f - 11 - 12);
    // Hiding row 2 takes its 12 out of the stack, so row 3 rises from 377 to 389. The layout has
    // to run before the new place can be read, while message 78 gives the new state at once.
    CtlFrameListShowRow(list, 2, 0);
    EXPECT_EQ(CtlMsg78GetBy(list, 2), 0u);
    FrLayoutRun();
    EXPECT_EQ(Rect(list, 3).top, 400.0f - 11) << "row 3 moved up into row 2's place";
    CtlFrameListShowRow(list, 2, 1);
    EXPECT_EQ(CtlMsg78GetBy(list, 2), 1u);
    FrLayoutRun();
    EXPECT_EQ(Rect(list, 3).top, 400.0f - 11 - 12);
}

TEST_F(CtlFrameList, RelativeRowsMovesAndLookUps) {
    const HFrame list = List(0);
    EXPECT_EQ(CtlMsg77Get(list), 1u) << "empty";
    // Rows 1 and 3 are hidden, so the two look-ups below differ: the row after 2 is 3 among all
    // rows but 4 among the visible ones, and nothing visible comes before 2.
    for (uint32_t id : {1, 2, 3, 4})
        Add(list, id, 0, id == 1 || id == 3 ? uint32_t(kFrStyleHidden) : 0);
    EXPECT_EQ(CtlMsg77Get(list), 0u);
    struct Case {
        uint32_t mode, from;
        uint32_t any, shown;  // the answer over all rows and over visible rows; 0 none
    };
    // The first and last modes do not look at the starting row, which is why 77, no row of this
    // list, is accepted there. For the next mode an unknown row asserts.
    const Case cases[] = {
        {kCtlRowNext, 1, 2, 2},     {kCtlRowNext, 2, 3, 4},   {kCtlRowNext, 4, 0, 0},  {kCtlRowPrevious, 4, 3, 2},
        {kCtlRowPrevious, 2, 1, 0}, {kCtlRowFirst, 77, 1, 2}, {kCtlRowLast, 77, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.from);
        // Set to 99 so that a look-up which finds nothing has to write its 0 and cannot pass by
        // leaving the variables alone.
        HFrame row = 99;
        uint32_t id = 99;
        CtlFrameListGetRowRelative(list, c.mode, c.from, &row, &id);
        EXPECT_EQ(id, c.any);
        EXPECT_EQ(row, c.any ? FrGetChild(list, int32_t(c.any)) : 0u);
        CtlFrameListGetShownRowRelative(list, c.mode, c.from, nullptr, &id);
        EXPECT_EQ(id, c.shown);
    }
    EXPECT_EQ(CtlMsg75GetBy(list, 3), FrGetChild(list, 3));
    EXPECT_EQ(CtlMsg75GetBy(list, 8), 0u);
    EXPECT_ASSERTS(CtlFrameListGetRowRelative(list, 4, 1, nullptr, nullptr));
    EXPECT_ASSERTS(CtlFrameListGetRowRelative(list, kCtlRowNext, 8, nullptr, nullptr));

    struct Move {
        uint32_t row, mode, other;
        Ids order;
    };
    // Each move starts from the order the one before it left, so the rows of this table cannot be
    // rearranged. The last one moves a row after itself, which must change nothing, and leaves 1,
    // 2, 3, 4 for the checks that follow.
    const Move moves[] = {
        {1, kCtlRowMoveAfter, 3, {2, 3, 1, 4}}, {4, kCtlRowMoveBefore, 2, {4, 2, 3, 1}},
        {1, kCtlRowMoveStart, 0, {1, 4, 2, 3}}, {4, kCtlRowMoveEnd, 0, {1, 2, 3, 4}},
        {2, kCtlRowMoveAfter, 2, {1, 2, 3, 4}},
    };
    for (const Move &m : moves) {
        CtlFrameListMoveRow(list, m.row, m.mode, m.other);
        EXPECT_EQ(Order(list), m.order);
    }
    // None of these rejected calls may disturb the order: removing row 3 afterwards has to give
    // exactly 1, 2, 4.
    EXPECT_ASSERTS(CtlFrameListMoveRow(list, 1, 4, 2));
    EXPECT_ASSERTS(CtlFrameListMoveRow(list, 1, kCtlRowMoveAfter, 8));
    EXPECT_ASSERTS(FrSendMsg(list, 72, 8, nullptr)) << "removing a row that is not there";
    FrSendMsg(list, 72, 3, nullptr);
    EXPECT_EQ(Order(list), (Ids{1, 2, 4}));
    CtlMsg70(list);
    EXPECT_EQ(CtlMsg77Get(list), 1u);
    // The fives make the zeroing visible, because a failed look-up that left the array alone would
    // still hold them.
    float rect[4] = {5, 5, 5, 5};
    EXPECT_ASSERTS(CtlFrameListGetRowRect(list, 1, rect));
    EXPECT_EQ(rect[0], 0.0f) << "zeroed before asking";
    CtlFrameListGetRowRect(parent, 1, rect);
    EXPECT_EQ(rect[2], 0.0f) << "zeros from a frame that does not answer";
}

TEST_F(CtlFrameList, SortingMatchesAStableSortAndEqualRowsKeepTheirOrder) {
    // A fixed seed gives the same keys on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // The counts cover the empty list, a single row, and sizes on and just past powers of two. Two
    // keys force many equal rows and so test stability, while a thousand keys test mostly the
    // ordering.
    for (uint32_t n : {0u, 1u, 2u, 3u, 5u, 8u, 17u, 64u, 129u}) {
        for (uint32_t keys : {2u, 1000u}) {
            SCOPED_TRACE(testing::Message() << n << " rows, " << keys << " keys");
            const HFrame list = List(0);
            std::vector<std::pair<uint32_t, uint32_t>> expected;  // key, id
            for (uint32_t id = 1; id <= n; ++id) {
                const uint32_t key = rng() % keys;
                Add(list, id, key);
                expected.push_back({key, id});
            }
            std::stable_sort(expected.begin(), expected.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            Ids want;
            for (const auto &[key, id] : expected)
                want.push_back(id);
            // Laid out once in the order of insertion, so the right tops after the sort can come
            // only from arranging the rows again.
            FrLayoutRun();
            CtlMsg84Set(list, reinterpret_cast<uintptr_t>(ByKey));
            EXPECT_EQ(Order(list), want);
            // Rows that moved are laid out again, from the top in the new order.
            FrLayoutRun();
            // The expected tops are summed from the heights, 10 + id each. If the order is 3, 1,
            // the tops are 400 and 387.
            float top = 400.0f;
            for (uint32_t id : want) {
                EXPECT_EQ(Rect(list, id).top, top);
                top -= 10.0f + float(id);
            }
            // New keys, and message 80 sorts again.
            for (uint32_t id = 1; id <= n; ++id) {
                // Changing the user data does not move a row by itself; the list keeps its old
                // order until message 80.
                FrSetUserData(FrGetChild(list, int32_t(id)), rng() % keys);
            }
            std::vector<std::pair<uint32_t, uint32_t>> again;
            // The second expectation starts from the order the first sort left, not from the ids,
            // because equal rows must keep the order they have at that moment.
            for (uint32_t id : Order(list))
                again.push_back({FrGetUserData(FrGetChild(list, int32_t(id))), id});
            std::stable_sort(again.begin(), again.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            CtlMsg80(list);
            Ids wantAgain;
            for (const auto &[key, id] : again)
                wantAgain.push_back(id);
            EXPECT_EQ(Order(list), wantAgain);
            FrDestroy(list);
        }
    }
}

TEST_F(CtlFrameList, RowsAddedOrMovedInASortedListLandInOrder) {
    const HFrame list = List(0);
    CtlMsg84Set(list, reinterpret_cast<uintptr_t>(ByKey));
    std::mt19937 rng(11);
    std::vector<uint32_t> keys;
    for (uint32_t id = 1; id <= 60; ++id) {
        // Sixty rows share 25 possible keys, so equal keys are certain and insertion among equals
        // is tested too.
        Add(list, id, rng() % 25);
        keys.clear();
        for (uint32_t r : Order(list))
            keys.push_back(FrGetUserData(FrGetChild(list, int32_t(r))));
        ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "after adding row " << id;
    }
    // One row's key changes; message 81 puts that row back in its place:
    // the other rows keep their order; a key at or before the first row's
    // (or at or after the last's) goes to that end; otherwise, among the
    // places its key may take, the row takes the one nearest where it stood.
    const auto key = [&](uint32_t id) { return FrGetUserData(FrGetChild(list, int32_t(id))); };
    for (int i = 0; i < 200; ++i) {
        const uint32_t id = 1 + rng() % 60;
        Ids others = Order(list);
        // The row's index in the full list is also the gap it leaves once it is taken out, so from
        // can be compared directly with the gap numbers used below.
        const size_t from = size_t(std::find(others.begin(), others.end(), id) - others.begin());
        others.erase(others.begin() + std::ptrdiff_t(from));
        const uint32_t k = rng() % 25;
        FrSetUserData(FrGetChild(list, int32_t(id)), k);
        const Ids before = Order(list);
        // One past the last valid gap means that none has been chosen yet; the valid gaps run from
        // 0 to others.size().
        size_t want = others.size() + 1;
        // The ends are tried first, and the front wins if both fit. With a first key of 4, a new
        // key of 4 goes to the very front even if a later gap lies nearer. An end where the row
        // already stands is left to the search below.
        if (before.front() != id && k <= key(before.front()))
            want = 0;
        else if (before.back() != id && key(before.back()) <= k)
            want = others.size();
        const bool atAnEnd = want <= others.size();
        for (size_t j = 0; !atAnEnd && j <= others.size(); ++j) {
            // Gap j lies between others[j - 1] and others[j], and a missing neighbour at either
            // end sets no limit.
            const bool fits = (j == 0 || key(others[j - 1]) <= k) && (j == others.size() || k <= key(others[j]));
            // Indices are unsigned, so the smaller is taken from the larger. From place 5, with
            // gaps 7, 8 and 9 open to the key, the row goes to 7; with 2 and 3 open it goes to 3.
            const auto distance = [&](size_t x) { return x > from ? x - from : from - x; };
            if (fits && (want > others.size() || distance(j) < distance(want)))
                want = j;
        }
        Ids expected = others;
        expected.insert(expected.begin() + std::ptrdiff_t(want), id);
        FrSendMsg(list, 81, id, nullptr);
        ASSERT_EQ(Order(list), expected) << "after moving row " << id << " to key " << k;
    }
    // Selectable text rows in their numeric order.
    const HFrame texts = List(0);
    CtlMsg84Set(texts, reinterpret_cast<uintptr_t>(CtlTextSelectableCompare));
    const char16_t *names[] = {u"item10", u"item2", u"a9c", u"item1", u"a10b"};
    for (uint32_t i = 0; i < 5; ++i) {
        const HFrame r = CtlFrameListAddRow(texts, 0, i + 1, CtlTextSelectableProc, 0);
        CtlMsg79Set(r, reinterpret_cast<uintptr_t>(names[i]));
        // The row was placed before it had a name, so each one is put in order again as soon as
        // its text is set; the list is then sorted before the next row arrives.
        FrSendMsg(texts, 81, i + 1, nullptr);
    }
    // A number at the end of a name goes by its value, so item2 comes before item10. In a10b and
    // a9c the digits stand inside the name, and a10b comes first.
    EXPECT_EQ(Order(texts), (Ids{5, 3, 4, 2, 1}));  // a10b a9c item1 item2 item10
}

TEST_F(CtlFrameList, TheCallersArrangeAndMeasureProcsReplaceTheDefaults) {
    // The procs are plain function pointers, so the lambdas below can capture nothing and leave
    // their results in statics.
    static std::vector<HFrame> g_rows;
    static FrArrangedMsg g_arranged;
    const HFrame list = List(kCtlListHiddenRowsCount);
    Add(list, 1);
    Add(list, 2, 0, kFrStyleHidden);
    FrLayoutRun();
    const FrRectF before = Rect(list, 1);
    // Both arguments are copied, because the test looks at them only after the layout has
    // returned.
    const CtlFrameListArrangeProc arrange = [](HFrame, const CArray<HFrame> *rows, const FrArrangedMsg *a) {
        g_rows.assign(rows->begin(), rows->end());
        g_arranged = *a;
    };
    const CtlFrameListMeasureProc measure = [](HFrame, const CArray<HFrame> *rows, const FrMeasureRecord *m) {
        *m->desired = FrSize{float(rows->count), 42.0f};
    };
    CtlMsg82Set(list, reinterpret_cast<uintptr_t>(arrange));
    CtlMsg83Set(list, reinterpret_cast<uintptr_t>(measure));
    FrLayoutRun();
    // The hidden row 2 is handed over as well, because this list counts hidden rows.
    EXPECT_EQ(g_rows, (std::vector<HFrame>{FrGetChild(list, 1), FrGetChild(list, 2)}));
    EXPECT_EQ(g_arranged.clientWidth, 200.0f);
    EXPECT_EQ(g_arranged.clientHeight, 300.0f);
    // The caller's proc records its input and moves nothing, so row 1 must stay where the default
    // had put it.
    EXPECT_EQ(Rect(list, 1).top, before.top) << "nothing placed by the default";
    const FrSize m = Measure(list, 150, 1000);
    EXPECT_EQ(m.w, 2.0f);
    EXPECT_EQ(m.h, 42.0f);
    // Zero brings the default back, and the height is again the sum of both rows, 11 + 12 = 23,
    // not the 42 of the caller's proc.
    CtlMsg82Set(list, 0);
    CtlMsg83Set(list, 0);
    EXPECT_EQ(Measure(list, 150, 1000).h, 11.0f + 12.0f);
}

TEST_F(CtlFrameList, RowNotificationsReachTheParentAsCode6WithACopy) {
    const HFrame list = List(0);
    const HFrame row = Add(list, 5);
    // Throws away whatever was heard while the row was added, so that only the two notifications
    // below are counted.
    Take();
    int answer = 0;
    FrNotifyParent(row, 9, 1234, &answer);
    // Code 7 has a meaning of its own in the selecting list, but the plain list forwards it as
    // code 6 like any other.
    FrNotifyParent(row, 7, 1, nullptr);
    const std::vector<CtlHeard> got = heard;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, 6u);
    EXPECT_EQ(got[0].sender, list);
    // The copy lives while the notification runs; the fixture kept its
    // address only, so the contents are checked from inside.
    CtlFrameListNotify seen{};
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (proc == 1 && msg->id == kFrMsgNotifyChild) {
            const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            if (n->code == 6)
                seen = *reinterpret_cast<const CtlFrameListNotify *>(n->data);
        }
        return std::nullopt;
    };
    // Sent once more because the first two went out before the hook was in place. The hook copies
    // the record while its address is still valid.
    FrNotifyParent(row, 9, 1234, &answer);
    EXPECT_EQ(seen.sender, row);
    EXPECT_EQ(seen.childId, 5u);
    EXPECT_EQ(seen.code, 9u);
    EXPECT_EQ(seen.data, 1234u);
    // The out pointer is passed on unchanged, so an answer written by the list's parent lands in
    // the variable of whoever notified.
    EXPECT_EQ(seen.out, &answer);
}

// ---------------------------------------------------------------------------
// The selecting list
// ---------------------------------------------------------------------------
TEST_F(CtlFrameList, SelectionRules) {
    // Code 7 reports the row that lost the selection and 8 the row that gained it, in that order.
    // Selecting the row that is already selected reports nothing.
    struct Case {
        const char *name;
        uint32_t style;
        void (*act)(HFrame list);  // with rows 1..4 shown, row 2 selected
        std::vector<CtlHeard> heard;
        uint32_t selected;
    };
    // With kCtlListSelMoves the selection passes to another visible row when its own is removed,
    // hidden or disabled; without it, removing or hiding that row clears the selection. A row's
    // own code 6 gives the selection up and counts only from the selected row, while its code 7
    // asks for it.
    const Case cases[] = {
        {"select another", 0, [](HFrame l) { CtlMsg88Set(l, 3); }, {{7, 2, 0}, {8, 3, 0}}, 3},
        {"select the selected", 0, [](HFrame l) { CtlMsg88Set(l, 2); }, {}, 2},
        {"clear", 0, [](HFrame l) { CtlMsg86(l); }, {{7, 2, 0}}, 0},
        {"remove, cleared", 0, [](HFrame l) { FrSendMsg(l, 72, 2, nullptr); }, {{7, 2, 0}}, 0},
        {"remove, moves on",
         kCtlListSelMoves,
         [](HFrame l) { FrSendMsg(l, 72, 2, nullptr); },
         {{7, 2, 0}, {8, 3, 0}},
         3},
        {"hide, cleared", 0, [](HFrame l) { CtlFrameListShowRow(l, 2, 0); }, {{7, 2, 0}}, 0},
        {"hide, moves on past hidden rows",
         kCtlListSelMoves,
         [](HFrame l) {
             // Row 3 is hidden before row 2, so the search for a successor has to step over it and
             // ends at 4.
             CtlFrameListShowRow(l, 3, 0);
             CtlFrameListShowRow(l, 2, 0);
         },
         {{7, 2, 0}, {8, 4, 0}},
         4},
        {"hide the last, moves back",
         kCtlListSelMoves,
         [](HFrame l) {
             // Rows 3 and 4 go first, which leaves nothing visible after row 2, so the selection
             // has to turn back to row 1.
             CtlFrameListShowRow(l, 3, 0);
             CtlFrameListShowRow(l, 4, 0);
             CtlFrameListShowRow(l, 2, 0);
         },
         {{7, 2, 0}, {8, 1, 0}},
         1},
        {"hide another row", kCtlListSelMoves, [](HFrame l) { CtlFrameListShowRow(l, 1, 0); }, {}, 2},
        {"the row gives it up",
         kCtlListSelMoves,
         [](HFrame l) { FrEnable(FrGetChild(l, 2), 0); },
         {{7, 2, 0}, {8, 3, 0}},
         3},
        {"another row gives up nothing", 0, [](HFrame l) { FrNotifyParent(FrGetChild(l, 4), 6, 0, nullptr); }, {}, 2},
        {"a row asks", 0, [](HFrame l) { FrNotifyParent(FrGetChild(l, 1), 7, 0, nullptr); }, {{7, 2, 0}, {8, 1, 0}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HFrame list = List(c.style, CtlFrameListSelProc);
        for (uint32_t id = 1; id <= 4; ++id)
            TextRow(list, id, u"row");
        CtlMsg88Set(list, 2);
        EXPECT_EQ(CtlMsg74GetOut(FrGetChild(list, 2)), 1u) << "the row was told";
        // Drops the notifications of the setup, including the one for selecting row 2, so each
        // case lists only what its own action causes.
        Take();
        c.act(list);
        std::vector<CtlHeard> expected = c.heard;
        // The table is written before any list exists, so the sender is filled in here, once the
        // list of this case is known.
        for (CtlHeard &h : expected)
            h.sender = list;
        EXPECT_EQ(Take(), expected);
        EXPECT_EQ(Selected(list), c.selected);
        // Exactly the selected row is marked.
        for (uint32_t id = 1; id <= 4; ++id) {
            // The cases that remove row 2 leave no frame for it, so a missing row is passed over.
            if (const HFrame r = FrGetChild(list, int32_t(id))) {
                EXPECT_EQ(CtlMsg74GetOut(r), id == c.selected ? 1u : 0u) << "row " << id;
            }
        }
        FrDestroy(list);
    }
}

TEST_F(CtlFrameList, ClearingTheListReportsTheSelectionBeforeTheRowsGo) {
    const HFrame list = List(0, CtlFrameListSelProc);
    TextRow(list, 1, u"a");
    TextRow(list, 2, u"b");
    CtlMsg88Set(list, 2);
    bool rowsThere = false;
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        // Looks at the list from inside notification 7: row 2 must still exist and must not yet be
        // on its way out, so that the parent can read the row it is told about.
        if (proc == 1 && msg->id == kFrMsgNotifyChild && reinterpret_cast<const FrNotifyRecord *>(value)->code == 7)
            rowsThere = FrGetChild(list, 2) && !FrIsDestroying(FrGetChild(list, 2));
        return std::nullopt;
    };
    Take();
    CtlMsg70(list);
    EXPECT_EQ(Take(), (std::vector<CtlHeard>{{7, 2, list}}));
    EXPECT_TRUE(rowsThere);
    EXPECT_EQ(CtlMsg77Get(list), 1u);
    EXPECT_EQ(Selected(list), 0u);
    // Row 1 went with the others, so selecting it must assert and not leave a selection without a
    // row.
    EXPECT_ASSERTS(CtlMsg88Set(list, 1)) << "no such row";
}

TEST_F(CtlFrameList, TheFirstRowAddedIsSelectedWithThatStyleOnly) {
    const HFrame list = List(kCtlListSelFirst, CtlFrameListSelProc);
    TextRow(list, 1, u"a");
    EXPECT_EQ(Selected(list), 1u);
    TextRow(list, 2, u"b");
    EXPECT_EQ(Selected(list), 1u) << "later rows are not";
    // Emptying the list makes the next row a first row again. The rule depends on whether the list
    // is empty, not on whether a row was ever selected.
    CtlMsg70(list);
    TextRow(list, 3, u"c");
    EXPECT_EQ(Selected(list), 3u) << "the first row of an emptied list";
    const HFrame plain = List(0, CtlFrameListSelProc);
    TextRow(plain, 1, u"a");
    EXPECT_EQ(Selected(plain), 0u);
    // This list already has a row and lacks kCtlListSelFirst, so the hidden row is not selected on
    // arrival. Selecting it by message must assert and leave the row itself alive.
    const HFrame r = TextRow(plain, 2, u"b", kFrStyleHidden);
    EXPECT_ASSERTS(CtlMsg88Set(plain, 2)) << "a hidden row";
    EXPECT_TRUE(FrIsValid(r));
}

TEST_F(CtlFrameList, AClickOnARowSelectsItAndItsActivationReachesTheParent) {
    const HFrame list = List(0, CtlFrameListSelProc);
    TextRow(list, 1, u"first");
    TextRow(list, 2, u"second");
    // A frame runs first so that the rows have their places before the rectangle is read and
    // clicked.
    Frame(16);
    const FrRectF second = Rect(list, 2);
    Take();
    Click(150, (second.bottom + second.top) / 2);
    const std::vector<CtlHeard> got = Take();
    ASSERT_EQ(got.size(), 2u);
    // Nothing was selected before the click, so there is no 7 ahead of the 8. The selection is
    // reported before the row's own notification is forwarded, so the parent already finds row 2
    // selected when the activation arrives.
    EXPECT_EQ(got[0], (CtlHeard{8, 2, list})) << "selected";
    EXPECT_EQ(got[1].code, 6u) << "the row's activation, forwarded";
    EXPECT_EQ(Selected(list), 2u);
    EXPECT_EQ(CtlMsg74GetOut(FrGetChild(list, 2)), 1u);
}

}  // namespace
