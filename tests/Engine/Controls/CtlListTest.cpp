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

struct CellRef {
    int32_t row, column;
    bool operator==(const CellRef &) const = default;
    bool operator<(const CellRef &o) const { return row != o.row ? row < o.row : column < o.column; }
};

struct TextRequest {
    uint32_t id;
    std::u16string text;
    bool operator==(const TextRequest &) const = default;
};

class CtlListTest : public CtlSelectFixture {
protected:
    // Stacked above the list: answers the metrics and sees the text requests.
    static constexpr FrProc kSkin = FrTestProc<2>;
    // Pushed onto the bar: sees the positions the list sets.
    static constexpr FrProc kBarSpy = FrTestProc<3>;

    void SetUp() override {
        CtlSelectFixture::SetUp();
        script.bases[2] = CtlListProc;
        also = [this](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            if (proc == 2 && msg->id == 78) {
                *static_cast<CtlListMetrics *>(out) = metrics;
                return 0;
            }
            if (proc == 2 && msg->id >= 89 && msg->id <= 91) {
                const auto *p = reinterpret_cast<const FrTextParams *>(value);
                texts.push_back({msg->id, std::u16string(p->text)});
            }
            if (proc == 1 && msg->id == kFrMsgNotifyChild) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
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

    HFrame List(uint32_t style, const CtlListCreate *create = nullptr, float w = 200, float h = 100) {
        const HFrame l = Create(parent, kSkin, style, reinterpret_cast<uintptr_t>(create));
        Place(l, 100, 100, w, h);
        FrLayoutRun();
        return l;
    }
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
    void Add(HFrame l, std::vector<const char16_t *> cells, uint32_t value = 0, int32_t at = -1,
             bool decode = true) {
        std::vector<CtlListCellDesc> d(cells.size());
        uint32_t textCells = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            d[i].flags = kCtlListDescValue | kCtlListDescUser;
            d[i].value = value;
            d[i].userValue = uint32_t(100 + i);
            if (cells[i]) {
                d[i].flags |= kCtlListDescText;
                d[i].text = TextEncodeId(2050);  // stays pending: no string files
                ++textCells;
            }
        }
        if (at >= 0) {
            d[0].flags |= kCtlListDescRow;
            d[0].row = at;
        }
        FrSendMsg(l, 70, reinterpret_cast<uintptr_t>(d.data()), nullptr);
        if (!decode)
            return;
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
        d.row = 77;
        FrSendMsg(l, 74, reinterpret_cast<uintptr_t>(&d), nullptr);
        return d.row;
    }
    static int32_t Word(HFrame l, uint32_t id) {
        int32_t word = -99;
        FrSendMsg(l, id, 0, &word);
        return word;
    }
    static int32_t Selected(HFrame l) { return Word(l, 80); }
    static int32_t First(HFrame l) { return Word(l, 79); }
    static CellRef Hit(HFrame l, float x, float y) {
        CtlListHitTest h{x, y, 5, 5};
        FrSendMsg(l, 75, reinterpret_cast<uintptr_t>(&h), nullptr);
        return {h.row, h.column};
    }
    void Draw(HFrame l) {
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
        std::vector<uint32_t> out;
        for (const CtlHeard &h : Take()) {
            if (h.code != kCtlListNotifyDrawCell && h.code != kCtlListNotifyMeasureCell)
                out.push_back(h.code);
        }
        return out;
    }
    // The heard notifications of one code.
    std::vector<CtlHeard> Heard(uint32_t code) {
        std::vector<CtlHeard> out;
        for (const CtlHeard &h : heard) {
            if (h.code == code)
                out.push_back(h);
        }
        return out;
    }

    CtlListMetrics metrics{};
    std::vector<float> heights;  // owner-drawn rows' heights by row
    std::vector<CtlListMeasureCellEvent> measured;
    std::vector<CellRef> drawn;
    std::vector<TextRequest> texts;
};

constexpr uint32_t kOwner = kCtlListOwnerDrawn;

// ---------------------------------------------------------------------------
// The edge cases
// ---------------------------------------------------------------------------
TEST_F(CtlListTest, EdgeCases) {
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
             FrSendMsg(l, 72, uintptr_t(-1), nullptr);
             EXPECT_EQ(Selected(l), 2);
             const std::vector<CtlHeard> h = Take();
             std::vector<std::pair<uint32_t, uintptr_t>> got;
             for (const CtlHeard &x : h) {
                 if (x.code == 7 || x.code == 17)
                     got.push_back({x.code, x.data});
             }
             EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uintptr_t>>{{7, 4}, {17, 2}}));
             FrDestroy(l);
         }},
        {"the measure counts the gaps between columns, the arrange a gap after each",
         [&] {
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
        Take();
        texts.clear();
    }
}

// ---------------------------------------------------------------------------
// The row arithmetic against the python model
// ---------------------------------------------------------------------------
TEST_F(CtlListTest, RowArithmeticMatchesThePythonModel) {
    std::mt19937 rng(20261215);
    const auto quarter = [&](uint32_t lo, uint32_t hi) { return float(lo) + float(rng() % ((hi - lo) * 4 + 1)) / 4; };
    TempDir dir;
    const std::string input = dir.Path() + "/lists.txt";
    std::ofstream file(input);
    std::string ours;
    const float gaps[] = {0.0f, 0.25f, 1.0f, 2.5f};
    const float margins[] = {0.0f, 0.5f, 1.25f, 3.0f};
    for (int c = 0; c < 300; ++c) {
        const bool reversed = rng() % 3 == 0;
        const bool header = !reversed && rng() % 3 == 0;
        const float frameHeight = float(20 + rng() % 280);
        metrics = {};
        metrics.lowYMargin = margins[rng() % 4];
        metrics.highYMargin = margins[rng() % 4];
        metrics.rowGap = gaps[rng() % 4];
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
        const HFrame l = Create(parent, kSkin, style, reinterpret_cast<uintptr_t>(&create));
        for (uint32_t r = header ? 1 : 0; r < rows; ++r)
            Add(l, {u"r"});
        Place(l, 100, 100, 200, frameHeight);
        FrLayoutRun();
        const HFrame bar = FrGetChild(l, 0);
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
                std::set<int32_t> seen;
                for (const CellRef &cell : drawn)
                    seen.insert(cell.row);
                ours += "draw " + std::to_string(seen.size()) + "\n";
            } else if (op < 9) {
                const uint32_t code = 6 + rng() % 5;
                const int32_t data = int32_t(rng() % (rows + 6)) - 3;
                file << "req " << code << " " << data << "\n";
                FrNotifyParent(bar, code, uintptr_t(uint32_t(data)), nullptr);
                ours += state();
            } else {
                const int32_t amount = rng() % 2 ? 120 : -120;
                file << "wheel " << amount << "\n";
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
        ASSERT_EQ(lineA, lineB) << "case " << caseIndex << ", line " << lineIndex;
        ++lineIndex;
        if (lineB == "done")
            ++caseIndex, lineIndex = 0;
    }
    EXPECT_EQ(caseIndex, 300);
}

}  // namespace
