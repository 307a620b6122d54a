// The multi-column list: its edge cases as a table, the row arithmetic
// (page, visible rows, first row and bar position under bar requests and
// the wheel) against a python model, presses, keys and the pointer, rows
// added, removed and moved under a selection, texts decoded by slot, cells
// read, found and changed, the header row, and what a draw builds and keeps.
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Controls/CtlListInt.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelectFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Gr/GrTrans.h"
#include "Text/TextApi.h"
#include "TestSupport/TestPaths.h"

namespace {

// Names a cell by list row and column, ordered by row first. A hit outside the cells is compared
// with {-1, -1}.
struct CellRef {
    int32_t row, column;
    bool operator==(const CellRef &) const = default;
    bool operator<(const CellRef &o) const { return row != o.row ? row < o.row : column < o.column; }
};

// The message id says in which state a cell asked for its text. The string is copied, so it can be
// compared after the message is over.
struct TextRequest {
    uint32_t id;
    std::u16string text;
    bool operator==(const TextRequest &) const = default;
};

// Lists are created with the skin proc, which goes on to CtlListProc. The `also` hook sees the
// messages of the scripted procs: as the skin (2) it supplies metrics and logs text requests, as
// the parent (1) it measures and logs owner-drawn cells. Tests steer it through `metrics` and
// `heights`, then read `measured`, `drawn`, `texts` and the notifications heard.
class CtlListTest : public CtlSelectFixture {
protected:
    // Stacked above the list: answers the metrics and sees the text requests.
    static constexpr FrProc kSkin = FrTestProc<2>;
    // Pushed onto the bar: sees the positions the list sets.
    static constexpr FrProc kBarSpy = FrTestProc<3>;

    void SetUp() override {
        CtlSelectFixture::SetUp();
        script.bases[2] = CtlListProc;
        // A returned value answers the message at this point, while nullopt lets it continue.
        // Several tests wrap this hook to watch further messages and call the earlier one at the
        // end, so the answers below stay in force.
        also = [this](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            if (proc == 2 && msg->id == 78) {
                *static_cast<CtlListMetrics *>(out) = metrics;
                return 0;
            }
            // Text requests are only noted here; they go on to be handled as usual.
            if (proc == 2 && msg->id >= 89 && msg->id <= 91) {
                const auto *p = reinterpret_cast<const FrTextParams *>(value);
                texts.push_back({msg->id, std::u16string(p->text)});
            }
            if (proc == 1 && msg->id == kFrMsgNotifyChild) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                // An owner-drawn cell wants half the width it is offered. Its height comes from
                // `heights`, or is 16 for rows the vector does not reach, so a 100-high list shows
                // six whole rows by default.
                if (n->code == kCtlListNotifyMeasureCell) {
                    auto *e = reinterpret_cast<CtlListMeasureCellEvent *>(n->data);
                    measured.push_back(*e);
                    *e->out = {e->available.w * 0.5f, e->row < int32_t(heights.size()) ? heights[e->row] : 16.0f};
                }
                if (n->code == kCtlListNotifyDrawCell) {
                    const auto *e = reinterpret_cast<const CtlListDrawCellEvent *>(n->data);
                    drawn.push_back({e->row, e->column});
                }
            }
            return std::nullopt;
        };
    }

    // The list sits at 100, 100 in the parent, which is why positions reported in the parent's
    // coordinates are 100 more than those pressed. The layout pass at the end gives the list its
    // size before rows are added.
    HFrame List(uint32_t style, const CtlListCreate *create = nullptr, float w = 200, float h = 100) {
        const HFrame l = Create(parent, kSkin, style, reinterpret_cast<uintptr_t>(create));
        Place(l, 100, 100, w, h);
        FrLayoutRun();
        return l;
    }
    // Hands the message directly to the frame's message state, so a test can imitate input or a
    // text answer without real events.
    static void Deliver(HFrame f, uint32_t id, const void *value) {
        FrSendInternal(&FrLookup(f)->msg, id, reinterpret_cast<uintptr_t>(value), nullptr);
    }
    // The test answers in place of the text system (which may have
    // answered at once, or still waits: its waiting requests are dropped).
    static void Decode(HFrame l, uint32_t slot, const char16_t *text) {
        FrTextDecodeResetForTest();
        const FrTextDecodedMsg d{slot, text};
        Deliver(l, kFrMsgTextDecoded, &d);
    }
    // Adds a row of one cell per text (null: a cell without text); the
    // texts decode to themselves unless decode is false.
    void Add(HFrame l, std::vector<const char16_t *> cells, uint32_t value = 0, int32_t at = -1, bool decode = true) {
        // Message 70 gets only a pointer and no count, so `cells` must hold one entry for each
        // column of the list.
        std::vector<CtlListCellDesc> d(cells.size());
        uint32_t textCells = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            d[i].flags = kCtlListDescValue | kCtlListDescUser;
            d[i].value = value;
            // The user value tells the column: 100 for column 0, 101 for column 1. The press and
            // drag tests recognise the reported cell by it.
            d[i].userValue = uint32_t(100 + i);
            if (cells[i]) {
                d[i].flags |= kCtlListDescText;
                d[i].text = TextEncodeId(2050);  // stays pending: no string files
                ++textCells;
            }
        }
        // The first descriptor alone carries the row to insert at. With the default of -1 the flag
        // stays off and the row is appended.
        if (at >= 0) {
            d[0].flags |= kCtlListDescRow;
            d[0].row = at;
        }
        FrSendMsg(l, 70, reinterpret_cast<uintptr_t>(d.data()), nullptr);
        if (!decode)
            return;
        // Cells with text take consecutive slots in column order. With two texts and a last slot
        // of 8 they are 7 and 8, so counting starts at 8 - 2 + 1. Cells without text take no slot
        // and must not advance the counter.
        uint32_t slot = CtlListLastSlotForTest() - textCells + 1;
        for (const char16_t *t : cells) {
            if (t)
                Decode(l, slot++, t);
        }
    }
    static std::u16string Text(HFrame l, int32_t row, int32_t column = 0) {
        char16_t buffer[64] = {u'?'};
        CtlListCellDesc d{};
        d.flags = kCtlListDescText;
        d.text = buffer;
        d.textCapacity = 64;
        d.row = row;
        d.column = column;
        FrSendMsg(l, 76, reinterpret_cast<uintptr_t>(&d), nullptr);
        return d.row == -1 ? u"<none>" : std::u16string(buffer);
    }
    static int32_t Find(HFrame l, const char16_t *text, int32_t column = 0) {
        CtlListCellDesc d{};
        d.flags = kCtlListDescText;
        d.text = text;
        d.column = column;
        // The row is preset to a number no test uses, so an unanswered message cannot look like a
        // found row or like the -1 for nothing found.
        d.row = 77;
        FrSendMsg(l, 74, reinterpret_cast<uintptr_t>(&d), nullptr);
        return d.row;
    }
    static int32_t Word(HFrame l, uint32_t id) {
        // As in Find(), the preset stands out if the message writes nothing; -1 would not do,
        // since it is a real answer for the selection.
        int32_t word = -99;
        FrSendMsg(l, id, 0, &word);
        return word;
    }
    static int32_t Selected(HFrame l) { return Word(l, 80); }
    static int32_t First(HFrame l) { return Word(l, 79); }
    static CellRef Hit(HFrame l, float x, float y) {
        // Row and column are preset to 5 so that {-1, -1} has to be written by the list. The point
        // is in the list's own coordinates, with y growing upwards.
        CtlListHitTest h{x, y, 5, 5};
        FrSendMsg(l, 75, reinterpret_cast<uintptr_t>(&h), nullptr);
        return {h.row, h.column};
    }
    void Draw(HFrame l) {
        // Cleared first, so that `drawn` afterwards holds the cells of this one draw. Building
        // layer 6 is what makes the list send its draw notifications.
        drawn.clear();
        Layer(l, 6);
    }
    static void Key(HFrame l, uint32_t key) {
        const FrKeyMsg k{key, 0, 0};
        Deliver(l, kFrMsgKeyDown, &k);
    }
    static void Press(HFrame l, float x, float y, uint32_t button = 0, uint32_t doubleClick = 0,
                      uint32_t captured = 1) {
        const FrMouseMsg m{button, doubleClick, x, y, 1, captured, 0};
        Deliver(l, kFrMsgMouseDown, &m);
    }
    static void Move(HFrame l, float x, float y) {
        const FrMouseMsg m{kEvtButtonMove, 0, x, y, 1, 0, 0};
        Deliver(l, kFrMsgMouseMove, &m);
    }
    // The codes the parent heard, leaving out drawing and measuring.
    std::vector<uint32_t> Codes() {
        // This goes through Take(), which hands over what was heard and starts afresh, so two
        // calls in a row never report the same notification twice.
        std::vector<uint32_t> out;
        for (const CtlHeard &h : Take()) {
            if (h.code != kCtlListNotifyDrawCell && h.code != kCtlListNotifyMeasureCell)
                out.push_back(h.code);
        }
        return out;
    }
    // The heard notifications of one code.
    std::vector<CtlHeard> Heard(uint32_t code) {
        // Unlike Codes(), this leaves the record as it is. A test must therefore call Take()
        // before the action it wants to look at.
        std::vector<CtlHeard> out;
        for (const CtlHeard &h : heard) {
            if (h.code == code)
                out.push_back(h);
        }
        return out;
    }

    // Answered to the list whenever it sends message 78. Tests set it before they create a list
    // and reset it afterwards, where more lists follow in the same test.
    CtlListMetrics metrics{};
    std::vector<float> heights;  // owner-drawn rows' heights by row
    // Draw() does not clear this one; tests that look at it do so themselves just before the draw
    // or measure.
    std::vector<CtlListMeasureCellEvent> measured;
    std::vector<CellRef> drawn;
    std::vector<TextRequest> texts;
};

constexpr uint32_t kOwner = kCtlListOwnerDrawn;

// ---------------------------------------------------------------------------
// The edge cases
// ---------------------------------------------------------------------------
TEST_F(CtlListTest, EdgeCases) {
    // The cases run in table order on one fixture, so each destroys its lists and puts back the
    // metrics or heights it changed.
    struct Case {
        const char *name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a null creation record gives one column of the whole width",
         [&] {
             const HFrame l = List(kOwner);
             Add(l, {u"a"});
             measured.clear();
             Draw(l);
             ASSERT_FALSE(measured.empty());
             EXPECT_FLOAT_EQ(measured[0].available.w, 200.0f);
             EXPECT_EQ(Hit(l, 199.0f, 90.0f), (CellRef{0, 0}));
             EXPECT_EQ(Hit(l, 1.0f, 90.0f), (CellRef{0, 0}));
             // Widths are shares of the whole, given for every column but the last, which takes
             // the rest. A share of 0.25 of 200 puts the border at x = 50, between the two points
             // tried below.
             const float widths[] = {0.25f};
             const CtlListCreate two{2, widths, nullptr};
             const HFrame m = List(kOwner, &two);
             Add(m, {u"a", u"b"});
             Draw(m);
             EXPECT_EQ(Hit(m, 49.0f, 90.0f), (CellRef{0, 0}));
             EXPECT_EQ(Hit(m, 51.0f, 90.0f), (CellRef{0, 1}));
             FrDestroy(l);
             FrDestroy(m);
         }},
        {"a row without text is a 1-unit separator and measures 3 high",
         [&] {
             const HFrame l = List(0);
             Add(l, {nullptr});
             EXPECT_EQ(Measure(l, 200, 100).h, 3.0f);
             const std::vector<HGrModel> models = Layer(l, 6);
             ASSERT_EQ(models.size(), 1u);
             float lo = 1e9f, hi = -1e9f, left = 1e9f, right = -1e9f;
             // The extent is taken from the vertices themselves: y from 1 to 2 inside the 3-high
             // row, and 200 across.
             for (const FrProbeVertex &v : FrModelVertices(models[0])) {
                 lo = std::min(lo, v.y), hi = std::max(hi, v.y);
                 left = std::min(left, v.x), right = std::max(right, v.x);
             }
             EXPECT_FLOAT_EQ(hi - lo, 1.0f) << "one unit high";
             EXPECT_FLOAT_EQ(lo, 1.0f) << "one unit above the cell's low edge";
             EXPECT_FLOAT_EQ(right - left, 200.0f) << "across the cell";
             EXPECT_TRUE(texts.empty()) << "no text request for a separator";
             FrDestroy(l);
         }},
        {"a key that does not navigate still reports the unchanged selection",
         [&] {
             const HFrame l = List(kOwner);
             Add(l, {u"a"});
             Add(l, {u"b"});
             Take();
             Key(l, 50);
             // Code 17 arrives although nothing is selected and nothing moved. Once row 1 is
             // selected the same key reports that row again.
             EXPECT_EQ(Codes(), std::vector<uint32_t>{17});
             FrSendMsg(l, 88, 1, nullptr);
             Take();
             Key(l, 50);
             const std::vector<CtlHeard> h = Heard(17);
             ASSERT_EQ(h.size(), 1u);
             EXPECT_EQ(h[0].data, 1u);
             EXPECT_EQ(Selected(l), 1);
             Take();
             const HFrame none = List(kOwner | kCtlListNoSelection);
             Add(none, {u"a"});
             Take();
             // Key 28 does move the selection in an ordinary list, so the silence here comes from
             // the style and not from the key.
             Key(none, 28);
             EXPECT_EQ(Codes(), std::vector<uint32_t>{}) << "a list without selection reports nothing";
             EXPECT_EQ(Selected(none), -1);
             FrDestroy(l);
             FrDestroy(none);
         }},
        {"paging forward moves by the visible rows less one, back by them plus one",
         [&] {
             heights.assign(40, 16.0f);
             const HFrame l = List(kOwner);
             for (int i = 0; i < 40; ++i)
                 Add(l, {u"r"});
             FrLayoutRun();
             FrSendMsg(l, 86, 10, nullptr);
             // The draw is needed because paging works with the number of rows last drawn. From
             // row 10 with six rows visible, forward goes to 10 + 6 - 1 = 15. After another draw,
             // back goes to 15 - (6 + 1) = 8.
             Draw(l);
             const std::set<int32_t> rows = [&] {
                 std::set<int32_t> s;
                 for (const CellRef &c : drawn)
                     s.insert(c.row);
                 return s;
             }();
             ASSERT_EQ(rows.size(), 6u) << "six rows of 16 fit in 100";
             const HFrame bar = FrGetChild(l, 0);
             FrNotifyParent(bar, kCtlScrollPageForward, 0, nullptr);
             EXPECT_EQ(First(l), 15);
             Draw(l);
             FrNotifyParent(bar, kCtlScrollPageBack, 0, nullptr);
             EXPECT_EQ(First(l), 8);
             Draw(l);
             // The second of these requests follows without a draw in between. Both add 5, so the
             // first row goes 8, 13, 18.
             FrNotifyParent(bar, kCtlScrollPageForward, 0, nullptr);
             FrNotifyParent(bar, kCtlScrollPageForward, 0, nullptr);
             EXPECT_EQ(First(l), 8 + 5 + 5) << "a second request before a draw pages on by the page";
             FrDestroy(l);
             heights.clear();
         }},
        {"removing the selected last row selects the nearest selectable row before it",
         [&] {
             const HFrame l = List(kOwner);
             for (int i = 0; i < 5; ++i)
                 Add(l, {u"r"}, i == 3 ? kCtlListValueUnselectable : 0);
             FrSendMsg(l, 88, 4, nullptr);
             Take();
             // Row 4 is both the last and the selected row, and -1 names it here. Row 3 cannot be
             // selected, so the selection falls back to row 2.
             FrSendMsg(l, 72, uintptr_t(-1), nullptr);
             EXPECT_EQ(Selected(l), 2);
             const std::vector<CtlHeard> h = Take();
             std::vector<std::pair<uint32_t, uintptr_t>> got;
             for (const CtlHeard &x : h) {
                 if (x.code == 7 || x.code == 17)
                     got.push_back({x.code, x.data});
             }
             // The order matters as well: first the removal with the old row number, 4, then the
             // new selection, 2.
             EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uintptr_t>>{{7, 4}, {17, 2}}));
             FrDestroy(l);
         }},
        {"the measure counts the gaps between columns, the arrange a gap after each",
         [&] {
             // Three columns in 200 leave 200 - 3 * 10 = 170 to share when arranged, so the first
             // gets 85. Measured at 300 only the two inner gaps count: 280 is shared as 140, 70
             // and 70. The cells ask for half of that, 70 + 35 + 35, and with the gaps the result
             // is 160.
             metrics.columnGap = 10.0f;
             const float widths[] = {0.5f, 0.25f};
             const CtlListCreate three{3, widths, nullptr};
             const HFrame l = List(kOwner, &three, 200, 100);
             Add(l, {u"a", u"b", u"c"});
             measured.clear();
             Draw(l);
             ASSERT_EQ(measured.size(), 3u);
             EXPECT_FLOAT_EQ(measured[0].available.w, 0.5f * (200 - 3 * 10));
             EXPECT_FLOAT_EQ(measured[2].available.w, 0.25f * (200 - 3 * 10));
             measured.clear();
             const FrSize size = Measure(l, 300, 100);
             ASSERT_EQ(measured.size(), 3u);
             EXPECT_FLOAT_EQ(measured[0].available.w, 0.5f * (300 - 2 * 10));
             EXPECT_FLOAT_EQ(size.w, 0.5f * (300 - 2 * 10) + 2 * 10) << "the cells' widths (half of each) and two gaps";
             metrics = {};
             FrDestroy(l);
         }},
        {"a cell whose text is not decoded yet is never found",
         [&] {
             const HFrame l = List(kOwner);
             Add(l, {u"alpha"});
             // The last argument leaves the text waiting, so its slot is still the last one given
             // out when the test decodes it by hand below.
             Add(l, {u"beta"}, 0, -1, false);
             EXPECT_EQ(Find(l, u"beta"), -1);
             EXPECT_EQ(Text(l, 1), u"") << "read as empty";
             Decode(l, CtlListLastSlotForTest(), u"beta");
             EXPECT_EQ(Find(l, u"beta"), 1);
             EXPECT_EQ(Find(l, u"alpha"), 0);
             FrDestroy(l);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        // Notifications and text requests are dropped between cases, so one case cannot see what
        // another caused.
        Take();
        texts.clear();
    }
}

// ---------------------------------------------------------------------------
// The row arithmetic against the python model
// ---------------------------------------------------------------------------
TEST_F(CtlListTest, RowArithmeticMatchesThePythonModel) {
    std::mt19937 rng(20261215);
    // Values come in steps of a quarter, as do the gaps and margins. A float and a python float
    // both hold and add such numbers of this size exactly, and they print in full, so the two
    // sides can be compared as text. For 4 to 40 there are 145 possible values.
    const auto quarter = [&](uint32_t lo, uint32_t hi) { return float(lo) + float(rng() % ((hi - lo) * 4 + 1)) / 4; };
    TempDir dir;
    const std::string input = dir.Path() + "/lists.txt";
    std::ofstream file(input);
    std::string ours;
    const float gaps[] = {0.0f, 0.25f, 1.0f, 2.5f};
    const float margins[] = {0.0f, 0.5f, 1.25f, 3.0f};
    for (int c = 0; c < 300; ++c) {
        const bool reversed = rng() % 3 == 0;
        // A header is tried only in lists that are not reversed.
        const bool header = !reversed && rng() % 3 == 0;
        const float frameHeight = float(20 + rng() % 280);
        metrics = {};
        metrics.lowYMargin = margins[rng() % 4];
        metrics.highYMargin = margins[rng() % 4];
        metrics.rowGap = gaps[rng() % 4];
        // A quarter of the cases have at most two data rows, which makes empty and nearly empty
        // lists common. The header, if there is one, counts as a row of its own.
        const uint32_t rows = (rng() % 4 == 0 ? rng() % 3 : rng() % 40) + (header ? 1 : 0);
        heights.clear();
        for (uint32_t r = 0; r < rows; ++r)
            heights.push_back(rng() % 8 == 0 ? quarter(30, 120) : quarter(4, 40));
        file << "case " << reversed << " " << header << " " << frameHeight << " " << metrics.lowYMargin << " "
             << metrics.highYMargin << " " << metrics.rowGap << "\nheights";
        for (float h : heights)
            file << " " << h;
        file << "\narrange\n";
        const CtlListCellDesc headerCell{};
        const CtlListCreate create{1, nullptr, &headerCell};
        const uint32_t style = kOwner | (reversed ? kCtlListReversed : 0) | (header ? kCtlListHeader : 0);
        // Created directly and not through List(), so that the rows are already there at the
        // layout pass after Place(), as the model's single "arrange" step expects. The header cell
        // is always in the record; the style decides whether there is a header row.
        const HFrame l = Create(parent, kSkin, style, reinterpret_cast<uintptr_t>(&create));
        for (uint32_t r = header ? 1 : 0; r < rows; ++r)
            Add(l, {u"r"});
        Place(l, 100, 100, 200, frameHeight);
        FrLayoutRun();
        const HFrame bar = FrGetChild(l, 0);
        // One line holds the three figures compared after a step: a value read from the bar, the
        // list's first row, and a second value from the bar. The last is cast to signed before
        // printing.
        const auto state = [&] {
            return "state " + std::to_string(CtlMsg72Get(bar)) + " " + std::to_string(First(l)) + " " +
                   std::to_string(int32_t(CtlMsg73Get(bar))) + "\n";
        };
        ours += state();
        for (int k = 0; k < 14; ++k) {
            const uint32_t op = rng() % 10;
            if (op < 4) {
                file << "draw\n";
                Draw(l);
                // The set counts rows rather than draw notifications, so a row drawn by several
                // notifications would still count once.
                std::set<int32_t> seen;
                for (const CellRef &cell : drawn)
                    seen.insert(cell.row);
                ours += "draw " + std::to_string(seen.size()) + "\n";
            } else if (op < 9) {
                const uint32_t code = 6 + rng() % 5;
                // The range goes from -3 to two past the row count, so requests beyond both ends
                // are tried too.
                const int32_t data = int32_t(rng() % (rows + 6)) - 3;
                file << "req " << code << " " << data << "\n";
                // The cast through uint32_t passes a negative value as its 32-bit pattern, without
                // widening the sign into the upper half.
                FrNotifyParent(bar, code, uintptr_t(uint32_t(data)), nullptr);
                ours += state();
            } else {
                const int32_t amount = rng() % 2 ? 120 : -120;
                file << "wheel " << amount << "\n";
                // A wheel message carries its signed amount in the first field, where a press has
                // its button.
                const FrMouseMsg wheel{uint32_t(amount), 0, 10, 10, 1, 0, 0};
                Deliver(l, kFrMsgWheel, &wheel);
                ours += state();
            }
        }
        file << "done\n";
        ours += "done\n";
        FrDestroy(l);
    }
    file.close();
    heights.clear();
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Controls/list_model.py") + " " + input);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream a(ours), b(run.output);
    std::string lineA, lineB;
    int caseIndex = 0, lineIndex = 0;
    while (std::getline(b, lineB)) {
        ASSERT_TRUE(std::getline(a, lineA)) << "the model has more lines";
        // Stops at the first difference, because each step starts from the state left by the one
        // before and later lines would only repeat the trouble.
        ASSERT_EQ(lineA, lineB) << "case " << caseIndex << ", line " << lineIndex;
        ++lineIndex;
        if (lineB == "done")
            ++caseIndex, lineIndex = 0;
    }
    // Each "done" read was matched against one of ours, so 300 of them mean that every case was
    // compared to its end.
    EXPECT_EQ(caseIndex, 300);
}

// ---------------------------------------------------------------------------
// Presses, keys and the pointer
// ---------------------------------------------------------------------------
// Rows of 16 from the top of a 200 x 100 list: row r spans y 84 - 16 r up
// to 100 - 16 r.
float RowY(int32_t row) {
    // This is the middle of the row: 92 for the first and 60 for the third. It counts rows as they
    // appear from the top, so in a scrolled list it is not the row's number. It holds only without
    // margins and gaps and with rows 16 high.
    return 92.0f - 16.0f * float(row);
}

TEST_F(CtlListTest, PressesSelectThenReportSinglesAndDoubles) {
    const float widths[] = {0.5f};
    const CtlListCreate two{2, widths, nullptr};
    const HFrame l = List(kOwner, &two);
    Add(l, {u"a", u"b"});
    Add(l, {u"c", u"d"}, kCtlListValueUnselectable);
    Add(l, {u"e", u"f"});
    Draw(l);
    Take();
    // A press on another row selects it first and reports the press second, so whoever handles
    // code 8 already finds the new selection.
    Press(l, 150, RowY(2));
    std::vector<CtlHeard> h = Take();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].code, 17u);
    EXPECT_EQ(h[0].data, 2u);
    EXPECT_EQ(h[1].code, 8u);
    // The records live during the notification only: read them there.
    struct Seen {
        CtlListPressEvent press{};
        CtlListActivateEvent activate{};
    } seen;
    // A copy of the fixture's hook, called at the end of the new one so that measuring still
    // works. It is put back before the test ends, since the new hook refers to local variables.
    auto keep = also;
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        if (proc == 1 && msg->id == kFrMsgNotifyChild) {
            const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            if (n->code == kCtlListNotifyPressed)
                seen.press = *reinterpret_cast<const CtlListPressEvent *>(n->data);
            if (n->code == kCtlListNotifyActivated)
                seen.activate = *reinterpret_cast<const CtlListActivateEvent *>(n->data);
        }
        return keep(proc, msg, value, out);
    };
    // The press is at x 110, y 95. Column 1 starts at x 100 and row 0 at y 84, which gives 10 and
    // 11 from the cell's origin, while the parent sees 210 and 195.
    Press(l, 110, RowY(0) + 3);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{17, 8}));
    EXPECT_EQ(seen.press.cell.row, 0);
    EXPECT_EQ(seen.press.cell.column, 1);
    EXPECT_EQ(seen.press.cell.userValue, 101u);
    EXPECT_FLOAT_EQ(seen.press.cell.x, 210.0f) << "in the parent's coordinates";
    EXPECT_FLOAT_EQ(seen.press.cell.y, 100.0f + RowY(0) + 3);
    EXPECT_FLOAT_EQ(seen.press.cell.cellX, 10.0f) << "from the cell's origin";
    EXPECT_FLOAT_EQ(seen.press.cell.cellY, 11.0f);
    EXPECT_FLOAT_EQ(seen.press.width, 100.0f);
    EXPECT_FLOAT_EQ(seen.press.height, 16.0f);
    EXPECT_EQ(seen.press.captured, 1u);
    // A double press sends code 6 in place of code 8; the selection is still reported before it.
    Press(l, 20, RowY(2), 0, 1);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{17, 6})) << "a double press activates";
    EXPECT_EQ(seen.activate.row, 2);
    EXPECT_EQ(seen.activate.column, 0);
    EXPECT_FLOAT_EQ(seen.activate.x, 120.0f);
    Press(l, 20, RowY(0), 2, 0, 4);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{17}) << "another button only selects";
    Press(l, 20, RowY(1));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{}) << "an unselectable row takes no press";
    // Three rows end at y 52, and this point is at y 28. Neither this press nor the one on row 1
    // changes the selection, which stays at row 0.
    Press(l, 20, RowY(4));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{}) << "nor does the space below the rows";
    EXPECT_EQ(Selected(l), 0);
    also = keep;
    FrDestroy(l);
}

TEST_F(CtlListTest, KeysStepOverUnselectableRowsAndAlwaysReport) {
    // Keys 28 and 30 go forwards, 29 and 31 backwards, and 50 does not move. From 0, key 28 passes
    // over row 1 to row 2. With nothing selected, forwards starts at the first selectable row and
    // backwards at the last. At either end the selection stays, and one report is still expected.
    struct Case {
        int32_t selected;
        uint32_t key;
        int32_t expected;
    };
    // Rows 1 and 3 are not selectable.
    const Case cases[] = {
        {-1, 28, 0}, {-1, 29, 4}, {0, 28, 2}, {0, 30, 2}, {2, 28, 4}, {4, 28, 4},
        {4, 29, 2},  {4, 31, 2},  {2, 29, 0}, {0, 29, 0}, {2, 50, 2},
    };
    const HFrame l = List(kOwner);
    for (int i = 0; i < 5; ++i)
        Add(l, {u"r"}, i % 2 ? kCtlListValueUnselectable : 0);
    for (const Case &c : cases) {
        FrSendMsg(l, 88, uintptr_t(uint32_t(c.selected)), nullptr);
        // Setting the selection may itself be reported, so the record is emptied; exactly one
        // report has to come from the key.
        Take();
        Key(l, c.key);
        EXPECT_EQ(Selected(l), c.expected) << c.selected << " key " << c.key;
        const std::vector<CtlHeard> h = Heard(17);
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(int32_t(h[0].data), c.expected);
    }
    FrDestroy(l);
}

TEST_F(CtlListTest, ThePointerEntersAndLeavesCellsAndNeverReachesRemovedRows) {
    const float widths[] = {0.5f};
    const CtlListCreate two{2, widths, nullptr};
    const HFrame l = List(kOwner, &two);
    for (int i = 0; i < 4; ++i)
        Add(l, {u"a", u"b"});
    Draw(l);
    Take();
    std::vector<std::pair<uint32_t, CellRef>> seen;
    auto keep = also;
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        if (proc == 1 && msg->id == kFrMsgNotifyChild) {
            const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            if (n->code == kCtlListNotifyEnter || n->code == kCtlListNotifyLeave) {
                const auto *e = reinterpret_cast<const CtlListCellEvent *>(n->data);
                seen.push_back({n->code, {e->row, e->column}});
            }
        }
        return keep(proc, msg, value, out);
    };
    // The second move stays inside the cell and causes nothing. Changing cells reports leaving the
    // old one before entering the new one, and the jump from row 0 to row 3 does not report the
    // rows between.
    Move(l, 20, RowY(0));
    Move(l, 30, RowY(0));
    Move(l, 120, RowY(0));
    Move(l, 120, RowY(3));
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, CellRef>>{
                        {18, {0, 0}}, {19, {0, 0}}, {18, {0, 1}}, {19, {0, 1}}, {18, {3, 1}}}));
    seen.clear();
    // The last row goes and the pointer moves before the next draw: the
    // walk stops at the last existing row.
    FrSendMsg(l, 72, 3, nullptr);
    // The pointer was over row 3 when that row was removed. No leave is reported for it, neither
    // by the removal nor by these moves, so the parent is not told about a cell that no longer
    // exists.
    Move(l, 120, RowY(3));
    Move(l, 20, RowY(3) + 1);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, CellRef>>{})) << "no cell there any more";
    Move(l, 20, RowY(2));
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, CellRef>>{{18, {2, 0}}}));
    EXPECT_EQ(Hit(l, 20, RowY(3)), (CellRef{-1, -1}));
    seen.clear();
    // A hover message with the value 0 tells the list that the pointer is gone. The cell it was
    // last over then gets its leave, without a further move.
    const uintptr_t left = 0;
    FrSendInternal(&FrLookup(l)->msg, kFrMsgHover, left, nullptr);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, CellRef>>{{19, {2, 0}}})) << "the pointer left the list";
    also = keep;
    FrDestroy(l);
}

// ---------------------------------------------------------------------------
// Rows under a selection
// ---------------------------------------------------------------------------
TEST_F(CtlListTest, RowsAddedRemovedAndMovedCarryTheSelection) {
    enum Op { kAdd, kRemove, kMove };
    // `a` is the row to insert at, to remove, or to move from; `b` is used only by a move.
    // `selected` and `expected` are row numbers, while `selectedText` shows whether the number
    // still leads to the same row. `codes` lists what the parent hears, in order.
    struct Case {
        const char *name;
        int32_t selected;
        Op op;
        int32_t a, b;
        int32_t expected;
        std::vector<uint32_t> codes;
        std::u16string selectedText;
    };
    // Rows "0" to "5"; row "4" is not selectable.
    const Case cases[] = {
        {"added before", 2, kAdd, 1, 0, 3, {}, u"2"},
        {"added at", 2, kAdd, 2, 0, 3, {}, u"2"},
        {"added after", 2, kAdd, 3, 0, 2, {}, u"2"},
        {"removed before", 2, kRemove, 0, 0, 1, {7}, u"2"},
        {"removed after", 2, kRemove, 3, 0, 2, {7}, u"2"},
        {"removed: the row taking its place is nearest", 2, kRemove, 2, 0, 2, {7, 17}, u"3"},
        {"removed: back over an unselectable row", 3, kRemove, 3, 0, 2, {7, 17}, u"2"},
        {"removed last", 5, kRemove, 5, 0, 3, {7, 17}, u"3"},
        {"moved itself down", 1, kMove, 1, 4, 4, {}, u"1"},
        {"moved itself up", 3, kMove, 3, 0, 0, {}, u"3"},
        {"a row moved down past it", 2, kMove, 0, 3, 1, {}, u"2"},
        {"a row moved up past it", 2, kMove, 5, 1, 3, {}, u"2"},
        {"a row moved beyond it", 1, kMove, 2, 5, 1, {}, u"1"},
    };
    const char16_t *names[] = {u"0", u"1", u"2", u"3", u"4", u"5"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HFrame l = List(kOwner);
        for (int i = 0; i < 6; ++i)
            Add(l, {names[i]}, i == 4 ? kCtlListValueUnselectable : 0);
        FrSendMsg(l, 88, uintptr_t(uint32_t(c.selected)), nullptr);
        Take();
        if (c.op == kAdd) {
            Add(l, {u"new"}, 0, c.a);
            EXPECT_EQ(Text(l, c.a), u"new");
        } else if (c.op == kRemove) {
            // Code 17 is expected only if the selected row itself goes; when another row goes, its
            // number just shifts. After removing row 3, the row taking its place is "4", which
            // cannot be selected, and of the two neighbours at equal distance the one before wins.
            FrSendMsg(l, 72, uintptr_t(uint32_t(c.a)), nullptr);
        } else {
            // The target is the row's number in the finished order, as the check below confirms.
            // Moving row 0 to 3 gives 1, 2, 3, 0, so a selection on "2" goes from row 2 to row 1.
            const CtlListMove mv{c.a, c.b};
            FrSendMsg(l, 82, reinterpret_cast<uintptr_t>(&mv), nullptr);
            EXPECT_EQ(Text(l, c.b), std::u16string(names[c.a]));
        }
        EXPECT_EQ(Selected(l), c.expected);
        EXPECT_EQ(Text(l, Selected(l)), c.selectedText);
        EXPECT_EQ(Codes(), c.codes);
        FrDestroy(l);
    }
}

TEST_F(CtlListTest, AddingRowsShowsTheBarAndNarrowsTheCells) {
    const HFrame l = List(kOwner);
    const HFrame bar = FrGetChild(l, 0);
    Add(l, {u"a"});
    // The bar's visibility is checked after a layout pass, here and each time the rows change. One
    // row of 16 needs no bar, so x 195 still belongs to the cell.
    FrLayoutRun();
    Draw(l);
    EXPECT_FALSE(FrIsShown(bar));
    EXPECT_EQ(Hit(l, 195, RowY(0)), (CellRef{0, 0}));
    for (int i = 0; i < 10; ++i)
        Add(l, {u"r"});
    FrLayoutRun();
    Draw(l);
    EXPECT_TRUE(FrIsShown(bar)) << "eleven rows of 16 do not fit in 100";
    // The range ends at the last row's number, 11 - 1, and not at the row count.
    EXPECT_EQ(CtlScrollGetRange(bar).maximum, 10);
    EXPECT_EQ(Hit(l, 195, RowY(0)), (CellRef{-1, -1})) << "the bar's share is taken from the cells";
    EXPECT_EQ(Hit(l, 150, RowY(0)), (CellRef{0, 0}));
    FrSendMsg(l, 71, 0, nullptr);
    FrLayoutRun();
    EXPECT_FALSE(FrIsShown(bar));
    // Message 71 took all the rows out, which also makes the bar superfluous.
    EXPECT_EQ(CtlMsg77Get(l), 0u);
    FrDestroy(l);
}

// ---------------------------------------------------------------------------
// Texts and cells
// ---------------------------------------------------------------------------
TEST_F(CtlListTest, TextsAreAskedForAgainWhenTheLanguageChanges) {
    const HFrame l = List(kOwner);
    Add(l, {u"Gate"});
    Add(l, {nullptr});
    EXPECT_EQ(Text(l, 0), u"Gate");
    // Slots are handed out one after another, so the distance from this number counts the requests
    // made by the broadcast. The second row has no text and must not add one.
    const uint32_t before = CtlListLastSlotForTest();
    const FrLanguageMsg language{2, 0};
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&language), nullptr);
    EXPECT_EQ(CtlListLastSlotForTest(), before + 1) << "one new request, for the one cell with a text";
    EXPECT_NE(Text(l, 0), u"Gate") << "the old language's text is dropped";
    EXPECT_EQ(Find(l, u"Gate"), -1);
    // The answer to the first request may still arrive after the switch. It carries the old slot,
    // which no longer belongs to the cell, so it must not bring the old text back.
    Decode(l, before, u"Gate");
    EXPECT_NE(Text(l, 0), u"Gate") << "an answer for the old slot finds no cell";
    Decode(l, before + 1, u"Porte");
    EXPECT_EQ(Text(l, 0), u"Porte");
    EXPECT_EQ(Find(l, u"Porte"), 0);
    FrDestroy(l);
}

TEST_F(CtlListTest, CellsAreReadFoundAndChangedWithinWhatTheyWereMadeWith) {
    const float widths[] = {0.5f};
    const CtlListCreate two{2, widths, nullptr};
    const HFrame l = List(kOwner, &two);
    const uint32_t images[] = {3, 4, 5};
    const uint8_t data[] = {1, 2, 3, 4};
    // The second descriptor stays empty but has to be there, since the list has two columns.
    // Sending the pair twice makes two equal rows.
    CtlListCellDesc d[2]{};
    d[0].flags = kCtlListDescImages | kCtlListDescData | kCtlListDescColors | kCtlListDescUser;
    d[0].imageCount = 3;
    d[0].images = images;
    d[0].dataSize = 4;
    d[0].data = data;
    d[0].colors[0] = 0xFF112233;
    d[0].colors[1] = 0xFF445566;
    d[0].userValue = 9;
    FrSendMsg(l, 70, reinterpret_cast<uintptr_t>(d), nullptr);
    FrSendMsg(l, 70, reinterpret_cast<uintptr_t>(d), nullptr);
    // Read: at most the given counts.
    uint32_t gotImages[8] = {};
    uint8_t gotData[8] = {};
    // The counts say on entry how much room the buffers have, and on return how much there is.
    // With room for two of three images the third element stays 0; with room for eight bytes only
    // the cell's four are written. User value and colours come back without their flags being set.
    CtlListCellDesc r{};
    r.flags = kCtlListDescImages | kCtlListDescData;
    r.imageCount = 2;
    r.images = gotImages;
    r.dataSize = 8;
    r.data = gotData;
    r.row = 1;
    FrSendMsg(l, 76, reinterpret_cast<uintptr_t>(&r), nullptr);
    EXPECT_EQ(r.imageCount, 2u);
    EXPECT_EQ((std::vector<uint32_t>(gotImages, gotImages + 3)), (std::vector<uint32_t>{3, 4, 0}));
    EXPECT_EQ((std::vector<uint8_t>(gotData, gotData + 5)), (std::vector<uint8_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(r.userValue, 9u);
    EXPECT_EQ(r.colors[1], 0xFF445566u);
    r.row = 7;
    FrSendMsg(l, 76, reinterpret_cast<uintptr_t>(&r), nullptr);
    EXPECT_EQ(r.row, -1) << "no such row";
    // When reading, -1 stands for the selected row. There is none, so the answer is -1 as for a
    // row that does not exist.
    r.row = -1;
    FrSendMsg(l, 76, reinterpret_cast<uintptr_t>(&r), nullptr);
    EXPECT_EQ(r.row, -1) << "no selected row";
    // Change the second row's cell, then find it by what changed.
    const uint32_t fewer[] = {8};
    const uint8_t other[] = {9, 9};
    // Column 0 of row 1 gets one image in place of three and two bytes in place of four. Replacing
    // contents with fewer is allowed.
    CtlListCellDesc c{};
    c.flags = kCtlListDescImages | kCtlListDescData | kCtlListDescValue;
    c.row = 1;
    c.imageCount = 1;
    c.images = fewer;
    c.dataSize = 2;
    c.data = other;
    c.value = 6;
    FrSendMsg(l, 85, reinterpret_cast<uintptr_t>(&c), nullptr);
    CtlListCellDesc f{};
    f.flags = kCtlListDescImages | kCtlListDescData;
    f.imageCount = 1;
    f.images = fewer;
    f.dataSize = 2;
    f.data = other;
    FrSendMsg(l, 74, reinterpret_cast<uintptr_t>(&f), nullptr);
    EXPECT_EQ(f.row, 1);
    // Both rows were made with these colours, and the lower row number is the answer. The 1 left
    // in the row field by the previous search does not make the search start there.
    f.flags = kCtlListDescColors;
    f.colors[0] = 0xFF112233;
    f.colors[1] = 0xFF445566;
    FrSendMsg(l, 74, reinterpret_cast<uintptr_t>(&f), nullptr);
    EXPECT_EQ(f.row, 0);
    f.column = 1;
    FrSendMsg(l, 74, reinterpret_cast<uintptr_t>(&f), nullptr);
    EXPECT_EQ(f.row, -1) << "the other column has no colours";
    // No more than the cell was made with.
    const uint32_t many[] = {1, 2, 3, 4};
    // The cell was made with three images and four bytes, so four images or five bytes are one too
    // many, and changing asserts.
    c.flags = kCtlListDescImages;
    c.imageCount = 4;
    c.images = many;
    EXPECT_ASSERTS(FrSendMsg(l, 85, reinterpret_cast<uintptr_t>(&c), nullptr));
    const uint8_t big[5] = {};
    c.flags = kCtlListDescData;
    c.dataSize = 5;
    c.data = big;
    EXPECT_ASSERTS(FrSendMsg(l, 85, reinterpret_cast<uintptr_t>(&c), nullptr));
    // The list has rows 0 and 1. Changing a missing row asserts, whereas reading one above only
    // answers -1.
    c.row = 2;
    c.flags = kCtlListDescValue;
    EXPECT_ASSERTS(FrSendMsg(l, 85, reinterpret_cast<uintptr_t>(&c), nullptr));
    FrDestroy(l);
}

TEST_F(CtlListTest, DefaultCellsAskForTheirTextBySelectionStateOrDrawTheirColours) {
    const HFrame l = List(0);
    Add(l, {u"plain"});
    // The three plain rows cover the three states: 89 asks for an ordinary text, 90 for one in an
    // unselectable row and 91 for the selected one.
    Add(l, {u"fixed"}, kCtlListValueUnselectable);
    Add(l, {u"chosen"});
    CtlListCellDesc coloured{};
    coloured.flags = kCtlListDescText | kCtlListDescColors;
    coloured.text = TextEncodeId(2050);
    coloured.colors[0] = 0xFFFF0000;
    FrSendMsg(l, 70, reinterpret_cast<uintptr_t>(&coloured), nullptr);
    // This row was sent without Add(), so its text has to be decoded here. It is the only text in
    // the message and therefore has the last slot.
    Decode(l, CtlListLastSlotForTest(), u"red");
    FrSendMsg(l, 88, 2, nullptr);
    FrLayoutRun();
    texts.clear();
    const std::vector<HGrModel> models = Layer(l, 6);
    EXPECT_EQ(texts, (std::vector<TextRequest>{{89, u"plain"}, {90, u"fixed"}, {91, u"chosen"}}))
        << "the coloured cell draws its text itself";
    EXPECT_GE(models.size(), 4u) << "every cell drew";
    texts.clear();
    // Moving the selection from row 2 to row 0 swaps their states. The unselectable row and the
    // coloured one keep what they had built, so neither asks again.
    FrSendMsg(l, 88, 0, nullptr);
    Layer(l, 6);
    EXPECT_EQ(texts, (std::vector<TextRequest>{{91, u"plain"}, {89, u"chosen"}}))
        << "only the two rows whose selection changed are built again";
    FrDestroy(l);
}

TEST_F(CtlListTest, ScrollingKeepsTheModelsOfRowsThatStayAndMovesThem) {
    const HFrame l = List(0);
    // Separators are 3 high, so 40 of them need 120 in a list of 100 and there is something to
    // scroll.
    for (int i = 0; i < 40; ++i)
        Add(l, {nullptr});
    FrLayoutRun();
    // The layer holds second handles: compare the models they lead to.
    std::vector<const CGrModel *> before;
    for (HGrModel m : Layer(l, 6))
        before.push_back(GrModelFromHandle(m));
    ASSERT_GE(before.size(), 2u);
    FrNotifyParent(FrGetChild(l, 0), kCtlScrollStepForward, 0, nullptr);
    EXPECT_EQ(First(l), 1);
    const std::vector<HGrModel> after = Layer(l, 6);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(GrModelFromHandle(after[0]), before[1]) << "the second row's separator is kept and now drawn first";
    // Loads the model's transform onto the model stack and reads the y translation from it. The
    // stack is set back to identity, so that one reading does not affect the next.
    const auto translation = [](HGrModel m) {
        GrModelLoadTransform(m, 0);
        const GrTransform *t = GrTransGetTop(GR_TRANS_MODEL);
        const float y = t->m[1][3];
        GrTransLoadIdentity(GR_TRANS_MODEL);
        return y;
    };
    const float top = 100.0f - 3.0f;  // the first row's low edge
    EXPECT_FLOAT_EQ(translation(after[0]), top) << "moved up to the first row's place";
    EXPECT_FLOAT_EQ(translation(after[1]), top - 3.0f);
    FrDestroy(l);
}

TEST_F(CtlListTest, TheHeaderRowStaysAtTheTopAndCannotBeSelectedMovedOrRemoved) {
    // The first cell asks for no value and the second only for the text option. Both read back as
    // unselectable below, so the list adds that flag to header cells itself and keeps the others.
    CtlListCellDesc header[2]{};
    header[0].flags = kCtlListDescUser;
    header[0].userValue = 7;
    header[1].flags = kCtlListDescValue;
    header[1].value = kCtlListValueTextOption;
    const float widths[] = {0.5f};
    const CtlListCreate create{2, widths, header};
    heights.assign(12, 16.0f);
    const HFrame l = List(kOwner | kCtlListHeader, &create);
    for (int i = 0; i < 11; ++i)
        Add(l, {u"a", u"b"});
    FrLayoutRun();
    EXPECT_EQ(CtlMsg77Get(l), 12u);
    CtlListCellDesc r{};
    r.row = 0;
    FrSendMsg(l, 76, reinterpret_cast<uintptr_t>(&r), nullptr);
    EXPECT_EQ(r.value, kCtlListValueUnselectable);
    EXPECT_EQ(r.userValue, 7u);
    r.column = 1;
    FrSendMsg(l, 76, reinterpret_cast<uintptr_t>(&r), nullptr);
    EXPECT_EQ(r.value, kCtlListValueUnselectable | kCtlListValueTextOption);
    // Message 86 counts list rows, and row 5 is the fifth data row. First() leaves the header out
    // of the count and so answers 4.
    FrSendMsg(l, 86, 5, nullptr);
    EXPECT_EQ(First(l), 4) << "the first row counts data rows";
    Draw(l);
    std::set<int32_t> rows;
    for (const CellRef &c : drawn)
        rows.insert(c.row);
    // Six rows of 16 fit. The header takes one place and the data rows from 5 on fill the other
    // five, so rows 1 to 4 are the ones scrolled away.
    EXPECT_EQ(rows, (std::set<int32_t>{0, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Hit(l, 20, RowY(0)), (CellRef{0, 0})) << "the header keeps the top";
    EXPECT_EQ(Hit(l, 20, RowY(1)), (CellRef{5, 0}));
    Take();
    Press(l, 20, RowY(0));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{});
    // Selecting the header is quietly ignored, whereas removing it, moving it or inserting a row
    // in front of it asserts.
    FrSendMsg(l, 88, 0, nullptr);
    EXPECT_EQ(Selected(l), -1);
    EXPECT_ASSERTS(FrSendMsg(l, 72, 0, nullptr));
    const CtlListMove mv{0, 3};
    EXPECT_ASSERTS(FrSendMsg(l, 82, reinterpret_cast<uintptr_t>(&mv), nullptr));
    CtlListCellDesc front[2]{};
    front[0].flags = kCtlListDescRow;
    front[0].row = 0;
    EXPECT_ASSERTS(FrSendMsg(l, 70, reinterpret_cast<uintptr_t>(front), nullptr));
    FrSendMsg(l, 71, 0, nullptr);
    EXPECT_EQ(CtlMsg77Get(l), 1u) << "clearing keeps the header";
    FrDestroy(l);
    heights.clear();
}

TEST_F(CtlListTest, ReleasesReportTheSelectedRowAndDragsTheRowUnderThePointer) {
    const HFrame l = List(kOwner);
    for (int i = 0; i < 3; ++i)
        Add(l, {u"r"});
    Draw(l);
    std::vector<std::pair<uint32_t, CtlListRowPoint>> points;
    std::vector<std::pair<uint32_t, CtlListPointerEvent>> drags;
    auto keep = also;
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        if (proc == 1 && msg->id == kFrMsgNotifyChild) {
            const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            if (n->code == kCtlListNotifyRowPoint || n->code == kCtlListNotifyRowPoint2)
                points.push_back({n->code, *reinterpret_cast<const CtlListRowPoint *>(n->data)});
            if (n->code >= kCtlListNotifyDragEnd && n->code <= kCtlListNotifyDragOver)
                drags.push_back({n->code, *reinterpret_cast<const CtlListPointerEvent *>(n->data)});
        }
        return keep(proc, msg, value, out);
    };
    // All three releases are at y 5, below the rows, which end at 52. The report still names the
    // selected row, because a release does not look at what is under the pointer. Button 0 gives
    // code 10, button 2 gives code 16 and button 1 gives nothing.
    const FrMouseMsg left{0, 0, 30, 5, 1, 0, 0}, right{2, 0, 30, 5, 1, 0, 0}, middle{1, 0, 30, 5, 1, 0, 0};
    Deliver(l, kFrMsgMouseUp, &left);
    EXPECT_TRUE(points.empty()) << "nothing without a selected row";
    FrSendMsg(l, 88, 1, nullptr);
    Deliver(l, kFrMsgMouseUp, &left);
    Deliver(l, kFrMsgMouseUp, &right);
    Deliver(l, kFrMsgMouseUp, &middle);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].first, 10u);
    EXPECT_EQ(points[1].first, 16u);
    EXPECT_EQ(points[0].second.row, 1);
    EXPECT_FLOAT_EQ(points[0].second.x, 130.0f) << "in the parent's coordinates";
    EXPECT_FLOAT_EQ(points[0].second.y, 105.0f);
    const CtlListRowPoint missing{7, 0, 0, 0};
    FrSendMsg(l, 81, reinterpret_cast<uintptr_t>(&missing), nullptr);
    EXPECT_EQ(points.size(), 2u) << "a row that does not exist";
    // The first point is at y 62 in row 2, which starts at 52, so it lies 10 above the cell's low
    // edge. The second is outside the rows; it is reported all the same, with row -1 and no user
    // value.
    const FrDragMsg over{30, RowY(2) + 2, 0, nullptr, 0, 0, 0}, below{30, 5, 0, nullptr, 0, 0, 0};
    Deliver(l, kFrMsgDragOver, &over);
    Deliver(l, kFrMsgDrop, &below);
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags[0].first, 15u);
    EXPECT_EQ(drags[0].second.row, 2);
    EXPECT_EQ(drags[0].second.userValue, 100u);
    EXPECT_FLOAT_EQ(drags[0].second.cellY, 10.0f);
    // The event points to the sender's own message, so it is good only as long as that message
    // lives.
    EXPECT_EQ(drags[0].second.drag, &over);
    EXPECT_EQ(drags[1].first, 14u);
    EXPECT_EQ(drags[1].second.row, -1);
    EXPECT_EQ(drags[1].second.userValue, 0u) << "outside the rows";
    also = keep;
    FrDestroy(l);
}

TEST_F(CtlListTest, ReversedListsStackRowsFromTheBottomAndTheSelectionIsAskedOfTheSkin) {
    std::vector<FrElementParams> elements;
    auto keep = also;
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        if (proc == 2 && msg->id == kFrMsgDrawElement && reinterpret_cast<const FrElementParams *>(value)->kind == 1)
            elements.push_back(*reinterpret_cast<const FrElementParams *>(value));
        return keep(proc, msg, value, out);
    };
    // These are set before the list is created, so its first layout already uses them. Row 1
    // starts at 2 + 16 + 1 = 19, and the left edge comes from the low-x margin.
    metrics.lowXMargin = 4;
    metrics.lowYMargin = 2;
    metrics.highYMargin = 6;
    metrics.rowGap = 1;
    const HFrame l = List(kOwner | kCtlListReversed);
    for (int i = 0; i < 3; ++i)
        Add(l, {u"r"});
    FrLayoutRun();
    FrSendMsg(l, 88, 1, nullptr);
    // Drops what earlier layers may have asked for, so that exactly one element, the selection, is
    // left to check.
    elements.clear();
    Layer(l, 4);
    // Row 0 at 2 .. 18, row 1 at 19 .. 35 (a gap of 1 before it), from x 4.
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].layer, 4u);
    EXPECT_EQ((std::vector<float>(elements[0].rect, elements[0].rect + 4)), (std::vector<float>{4, 19, 200, 35}))
        << "the row's first cell .. the area's width and the row's height";
    EXPECT_EQ(Hit(l, 10, 3), (CellRef{0, 0}));
    EXPECT_EQ(Hit(l, 10, 20), (CellRef{1, 0}));
    EXPECT_EQ(Hit(l, 2, 20), (CellRef{-1, -1})) << "the low-x margin";
    metrics = {};
    also = keep;
    FrDestroy(l);
}

TEST_F(CtlListTest, IconsLeadTheTextAlongTheTopAsFarAsTheCellIsWide) {
    const FrCellSize cellSize{16, 16};
    HFrameImageList images = FrImgListCreate(kImgFmtArgb8888, 7, 0, &cellSize, 0);
    const uint32_t icon = FrImgListAlloc(images);
    // An eighth of 200 makes the first column 25 wide and leaves 175 for the second, so the same
    // icons are tried in a narrow and in a wide cell.
    const float widths[] = {0.125f};
    const CtlListCreate two{2, widths, nullptr};
    const HFrame l = List(0, &two);
    FrSendMsg(l, 84, reinterpret_cast<uintptr_t>(images), nullptr);
    HandleClose(HandleOf(images));  // the list keeps its own handle
    const float line = FrGetFontHeight(l);
    ASSERT_GT(line, 0.0f);
    const uint32_t two_[] = {icon, icon}, three[] = {icon, icon, icon};
    CtlListCellDesc d[2]{};
    for (CtlListCellDesc &c : d) {
        c.flags = kCtlListDescText | kCtlListDescImages;
        c.text = TextEncodeId(2050);
    }
    d[0].imageCount = 2;
    d[0].images = two_;
    d[1].imageCount = 3;
    d[1].images = three;
    FrSendMsg(l, 70, reinterpret_cast<uintptr_t>(d), nullptr);
    // Both texts came in one message, so they have the last two slots in column order.
    Decode(l, CtlListLastSlotForTest() - 1, u"a");
    Decode(l, CtlListLastSlotForTest(), u"b");
    FrLayoutRun();
    std::vector<float> lefts;  // where each text's first line starts
    auto keep = also;
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        if (proc == 2 && msg->id == 89) {
            const FrTextInfo *info = reinterpret_cast<const FrTextParams *>(value)->info;
            // A request without a pen position is noted as -1, which cannot equal an expected
            // start and so shows up in the comparison.
            lefts.push_back(info && (info->flags & kFrTextInfoPen) ? info->pen[0] : -1.0f);
        }
        return keep(proc, msg, value, out);
    };
    const size_t models = Layer(l, 6).size();
    // Each icon is as wide as a line is high. The start counts all of a cell's icons, two and
    // three, whether or not they fit into the column.
    EXPECT_EQ(lefts, (std::vector<float>{2 * line, 3 * line})) << "the first line starts after the cell's icons";
    also = keep;
    // Each text is one line model; the 25-wide cell has room for one icon
    // of the line's height, the 175-wide one for all three.
    EXPECT_EQ(models, 2u + (25.0f >= 2 * line ? 2u : 1u) + 3u);
    FrDestroy(l);
}

TEST_F(CtlListTest, TheBarTakesTheMetricsProcAtInitialisationAndOnRequest) {
    // The bar gets its proc while the list is being created, so this has to be set before List().
    metrics.barProc = kBarSpy;
    const HFrame l = List(kOwner | kCtlListBarAlways);
    const HFrame bar = FrGetChild(l, 0);
    EXPECT_TRUE(FrHasProc(bar, kBarSpy));
    EXPECT_TRUE(FrIsShown(bar)) << "shown with nothing to scroll";
    metrics = {};
    constexpr FrProc kOther = FrTestProc<4>;
    // Checked beforehand, so that the proc found after message 87 must have been put there by that
    // message.
    EXPECT_FALSE(FrHasProc(bar, kOther));
    FrSendMsg(l, 87, reinterpret_cast<uintptr_t>(kOther), nullptr);
    EXPECT_TRUE(FrHasProc(bar, kOther));
    // Created after the metrics were reset, this list shows the default: no extra proc on the bar,
    // and with no rows the bar stays hidden because the style does not ask for it.
    const HFrame plain = List(kOwner);
    EXPECT_FALSE(FrHasProc(FrGetChild(plain, 0), kBarSpy)) << "no proc without metrics";
    EXPECT_FALSE(FrIsShown(FrGetChild(plain, 0)));
    FrDestroy(l);
    FrDestroy(plain);
}

}  // namespace
