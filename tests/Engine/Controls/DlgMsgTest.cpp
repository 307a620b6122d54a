// The message box over the frame fixture: its children by style, the answers
// its parent hears and when it closes, skins from above, the layout and the
// measure, and the icon list that lives until the quit event.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/DlgMsgInt.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Gr/GrMatInt.h"
#include "Text/TextApi.h"
#include "CtlTestProcs.h"

namespace {

// The box's skin procedure (names DlgMsgProc as its base) and the skins it
// hands out.
constexpr FrProc kSkin = FrTestProc<3>;
// Numbers of their own for the two skins let FrHasProc tell which one a child was given.
constexpr FrProc kButtonSkin = FrTestProc<4>;
constexpr FrProc kViewSkin = FrTestProc<5>;

// The handlers registered, as the event system keeps them: unregistering
// removes the first registration of the handler, if any.
struct Registration {
    uint32_t type;
    EvtHandlerProc handler;
};
// The event operations are plain functions that can't capture a fixture, so they reach the current
// test's list through this pointer. It is set before the operations are installed and cleared
// after they are taken out.
std::vector<Registration> *g_registrations = nullptr;

// Stands in for the event system, so that a test can count the registrations and call a handler
// itself. The third argument of a registration is ignored.
const DlgMsgEvtOps kFakeEvents = {
    [](uint32_t type, EvtHandlerProc handler, int32_t) { g_registrations->push_back({type, handler}); },
    [](uint32_t type, EvtHandlerProc handler) {
        for (auto it = g_registrations->begin(); it != g_registrations->end(); ++it) {
            if (it->type == type && it->handler == handler) {
                // The loop must end here: erasing makes the iterator unusable, and only one
                // registration may go for each call.
                g_registrations->erase(it);
                return;
            }
        }
    },
};

// The box is created through a skin procedure with DlgMsgProc beneath it, under a parent of 800 x
// 600. The scripted procedures record what the parent hears and, when asked to, hand out skins,
// while the box itself runs its real code.
class DlgMsgTest : public FrFixture {
protected:
    void SetUp() override {
        // The property context is current before the frame fixture starts and is destroyed only
        // after it has ended, so it covers the whole life of the frames.
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();
        // A fixed line cell gives the text a known size, on which the widths and heights in the
        // layout tests depend.
        const FrCellSize line{16, 16};
        FrFontDefine(0, 0, 0, 0, &line, 0, nullptr, nullptr);
        g_registrations = &registrations;
        DlgMsgSetEvtOpsForTest(&kFakeEvents);
        script.bases[3] = DlgMsgProc;
        script.on = [this](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->id == kFrMsgNotifyChild) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                // Lower codes belong to the frame system itself, so only the answers of controls
                // are recorded.
                if (n->code >= kFrNotifyFirstControl)
                    heard.emplace_back(n->code, n->data);
            }
            // Message 70 is the box asking for skins. The answer is written to the out word only
            // while the flag is set; otherwise that word stays as the box prepared it.
            if (proc == 3 && msg->id == 70 && skins)
                *static_cast<DlgMsgSkin *>(out) = DlgMsgSkin{kButtonSkin, kViewSkin};
            return std::nullopt;
        };
        parent = Create(0, kParent);
        const FrPoint at{0, 0};
        const FrSize size{800, 600};
        FrSetRect(parent, &at, &size);
    }
    void TearDown() override {
        // Whatever icon list a test left goes the way the quit event takes it.
        for (const Registration &r : registrations) {
            if (r.type == kEvtQuit && DlgMsgIconsForTest()) {
                EvtInfo info{kEvtInfoLive, kEvtQuit, 0, nullptr, nullptr};
                r.handler(&info, nullptr);
            }
        }
        // The fake operations stay in place until the quit handlers have run, since those may
        // still use them.
        DlgMsgSetEvtOpsForTest(nullptr);
        g_registrations = nullptr;
        FrFixture::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // A box of the given style and text, laid out at 500 x 300.
    HFrame Box(uint32_t style, const std::u16string &markup = u"Hello") {
        // The encoded string lives only until this function returns, so the box can't rely on the
        // pointer afterwards.
        const std::u16string encoded = EncodedLiteral(markup);
        const HFrame box = Create(parent, kSkin, style, reinterpret_cast<uintptr_t>(encoded.c_str()));
        const FrPoint at{10, 10};
        const FrSize size{500, 300};
        FrSetRect(box, &at, &size);
        FrLayoutRun();
        // Forgets anything heard during creation and layout, so a test sees only the answers to
        // its own actions.
        heard.clear();
        return box;
    }
    static std::vector<int32_t> ChildIds(HFrame f) {
        // Walks the siblings from the first, then sorts the ids, so the checks do not depend on
        // the order in which the box creates its children.
        std::vector<int32_t> out;
        for (HFrame c = FrGetRelative(f, kFrRelSiblingFirst, 0); c; c = FrGetRelative(f, kFrRelSiblingNext, c))
            out.push_back(FrGetChildId(c));
        std::sort(out.begin(), out.end());
        return out;
    }
    static uint32_t Style(HFrame f) {
        // Puts the style word together from 32 single tests, so an unexpected extra bit shows up
        // as well as a missing one.
        uint32_t style = 0;
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (FrTestStyle(f, 1u << bit))
                style |= 1u << bit;
        }
        return style;
    }
    static FrRectF Rect(HFrame f) {
        FrPoint pos{};
        FrSize size{};
        FrGetRects(f, &pos, &size, nullptr, nullptr);
        // The position is the lower left corner and y grows upwards, so bottom is the smaller
        // value. A button at (380, 0) and 120 wide has left 380 and right 500.
        return FrRectF{pos.x, pos.y, pos.x + size.w, pos.y + size.h};
    }
    uintptr_t Deliver(HFrame frame, uint32_t id, const void *value) {
        return FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(value), nullptr);
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
    // Read when a box asks for its skins, so it must be set before the box is created.
    bool skins = false;
    std::vector<std::pair<uint32_t, uintptr_t>> heard;
    std::vector<Registration> registrations;
};

using Answers = std::vector<std::pair<uint32_t, uintptr_t>>;

TEST_F(DlgMsgTest, ChildrenAndButtonStylesFollowTheBoxStyle) {
    // The four words share 0x220300. Enter adds 0x4000 and escape 0x2000, and a button that stands
    // alone carries both, 0x226300, so either key answers the box.
    constexpr uint32_t kEnter = 0x224300, kEscape = 0x222300, kBoth = 0x226300, kPlain = 0x220300;
    struct Case {
        uint32_t style;
        std::vector<std::pair<int32_t, uint32_t>> buttons;  // child id, its style
    };
    // Without a usable button bit the box still gets button 2, so it can always be answered.
    // 0x10000 and 0x4000 count only together, giving buttons 4 and 6, and 0x8000 goes before that
    // pair: with all four bits set only 2 and 5 appear.
    const Case cases[] = {
        {0, {{2, kBoth}}},
        {0x8000, {{5, kBoth}}},
        {0x1000, {{2, kBoth}}},
        {0x8000 | 0x1000, {{2, kEscape}, {5, kEnter}}},
        {0x8000 | 0x1000 | 0x10000 | 0x4000, {{2, kEscape}, {5, kEnter}}},
        {0x10000, {{2, kBoth}}},
        {0x4000 | 0x8000, {{5, kBoth}}},
        {0x10000 | 0x4000, {{4, kEscape}, {6, kEnter}}},
        {0x10000 | 0x4000 | 0x1000, {{2, kEscape}, {4, kPlain}, {6, kEnter}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "style 0x" << c.style);
        const HFrame box = Box(c.style);
        // Child 1, the text view, is there whatever the style.
        std::vector<int32_t> expected = {1};
        for (const auto &[id, style] : c.buttons) {
            expected.push_back(id);
            EXPECT_EQ(Style(FrGetChild(box, id)), style) << "button " << id;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ChildIds(box), expected);
        EXPECT_EQ(Style(FrGetChild(box, 1)), 0x20300u);
        EXPECT_TRUE(FrTestStyle(box, kFrStyleModal) && FrTestStyle(box, kFrStylePopup)) << "a dimmed popup layer";
        FrDestroy(box);
    }
    // The icon and the check box come with their own bits.
    for (uint32_t icon : {0x20000u, 0x40000u, 0x80000u}) {
        const HFrame box = Box(icon | 0x2000);
        EXPECT_EQ(ChildIds(box), (std::vector<int32_t>{0, 1, 2, 3}));
        EXPECT_EQ(Style(FrGetChild(box, 3)), 0x8300u);
        FrDestroy(box);
    }
}

TEST_F(DlgMsgTest, AnswersReachTheParentAndTheBoxClosesUnlessToldToStay) {
    const FrMouseMsg m{0, 0, 1.0f, 1.0f, 1, 0, 0};
    struct Case {
        const char *what;
        uint32_t style;
        std::function<void(HFrame box)> act;
        Answers expected;
        bool stays;
    };
    // A button's answer is its child id plus 5: 2 gives 7, 4 gives 9, 5 gives 10 and 6 gives 11.
    // Links use 6 and the check box 8, with the link's id or the new state as data; the buttons
    // send 0.
    const Case cases[] = {
        {"one button (child 5) notifies 10", 0x8000, [](HFrame box) { CtlMsg70(FrGetChild(box, 5)); }, {{10, 0}},
         false},
        {"button 2 notifies 7", 0x8000 | 0x1000, [](HFrame box) { CtlMsg70(FrGetChild(box, 2)); }, {{7, 0}}, false},
        {"button 4 notifies 9", 0x10000 | 0x4000 | 0x1000, [](HFrame box) { CtlMsg70(FrGetChild(box, 4)); },
         {{9, 0}}, false},
        {"button 6 notifies 11", 0x10000 | 0x4000, [](HFrame box) { CtlMsg70(FrGetChild(box, 6)); }, {{11, 0}},
         false},
        {"a stay-open box hears every button and stays", 0x100000 | 0x8000 | 0x1000,
         [](HFrame box) {
             // Two buttons can be pressed in turn only because 0x100000 keeps the box open after
             // the first.
             CtlMsg70(FrGetChild(box, 5));
             CtlMsg70(FrGetChild(box, 2));
         },
         {{10, 0}, {7, 0}}, true},
        {"a link of the text notifies 6 with its id",
         0,
         [&](HFrame box) {
             // The link is a button inside the content of the view, two levels below the box, and
             // carries the 42 of the markup as its user data.
             const HFrame text = CtlViewGetContent(FrGetChild(box, 1));
             const HFrame link = FrGetChild(text, 2);
             ASSERT_TRUE(link) << "the link's button";
             EXPECT_EQ(FrGetUserData(link), 42u);
             // A link answers to a whole click, so both the press and the release are delivered to
             // it.
             Deliver(link, kFrMsgMouseDown, &m);
             Deliver(link, kFrMsgMouseUp, &m);
         },
         {{6, 42}}, false},
        {"toggling the check box notifies 8 with 1 then 0 and the box stays", 0x2000,
         [](HFrame box) {
             const HFrame check = FrGetChild(box, 3);
             CtlMsg70(check);
             EXPECT_EQ(CtlMsg71Get(box), 1u);
             CtlMsg70(check);
             EXPECT_EQ(CtlMsg71Get(box), 0u);
             // Sets the state from outside. The expected list ends with the two toggles, so a
             // third notification here would fail the case.
             CtlMsg74Set(box, 1);  // without a notification
             EXPECT_EQ(CtlMsg71Get(box), 1u);
         },
         {{8, 1}, {8, 0}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HFrame box = Box(c.style, u"Go <a=42>there</a>");
        c.act(box);
        EXPECT_EQ(heard, c.expected);
        // Every answer closes the box except a check box toggle and those of a stay-open box.
        EXPECT_EQ(FrIsValid(box) != 0, c.stays);
        FrDestroy(box);
    }
}

TEST_F(DlgMsgTest, SkinsFromAboveArePushedOnTheButtonsCheckBoxAndView) {
    skins = true;
    // Creates each kind of child at once: the icon 0, the view 1, the check box 3 and the buttons
    // 2, 4 and 6.
    const HFrame box = Box(0x10000 | 0x4000 | 0x1000 | 0x2000 | 0x20000);
    for (int32_t id : {2, 3, 4, 6})
        EXPECT_TRUE(FrHasProc(FrGetChild(box, id), kButtonSkin)) << "child " << id;
    EXPECT_FALSE(FrHasProc(FrGetChild(box, 1), kButtonSkin));
    EXPECT_TRUE(FrHasProc(FrGetChild(box, 1), kViewSkin));
    // The icon has no skin of its own and must not get either of the other two.
    EXPECT_FALSE(FrHasProc(FrGetChild(box, 0), kButtonSkin) || FrHasProc(FrGetChild(box, 0), kViewSkin));
    // Without an answer nothing is pushed: the box works with plain controls.
    skins = false;
    const HFrame plain = Box(0x8000);
    EXPECT_FALSE(FrHasProc(FrGetChild(plain, 5), kButtonSkin));
    EXPECT_FALSE(FrHasProc(FrGetChild(plain, 1), kViewSkin));
}

TEST_F(DlgMsgTest, ArrangePlacesButtonsFromTheRightThenIconCheckBoxAndText) {
    // 500 x 300: buttons 2, 5, 4, 6 from the right at least 120 wide.
    const HFrame box = Box(0x10000 | 0x4000 | 0x1000 | 0x2000 | 0x40000);
    const FrRectF b2 = Rect(FrGetChild(box, 2)), b4 = Rect(FrGetChild(box, 4)), b6 = Rect(FrGetChild(box, 6));
    EXPECT_EQ(b2.right, 500.0f);
    EXPECT_EQ(b2.left, 380.0f);
    EXPECT_EQ(b4.right, 380.0f);
    EXPECT_EQ(b6.right, b4.left);
    // Three buttons of 120 take 360 of the 500: 2 spans 380 to 500, 4 spans 260 to 380 and 6 spans
    // 140 to 260.
    EXPECT_EQ(b6.left, 140.0f);
    for (const FrRectF &b : {b2, b4, b6})
        EXPECT_EQ(b.bottom, 0.0f);
    // The tallest button sets the top of the row, from which the check box and the text are
    // measured.
    const float row = std::max({b2.top, b4.top, b6.top});
    EXPECT_GT(row, 0.0f);
    const FrRectF icon = Rect(FrGetChild(box, 0));
    EXPECT_EQ(icon.left, 0.0f);
    EXPECT_EQ(icon.right, 56.0f);
    EXPECT_EQ(icon.top, 300.0f);
    // The icon is 56 square in the upper left corner, so its bottom lies at 300 - 56 = 244.
    EXPECT_EQ(icon.bottom, 244.0f);
    const FrRectF check = Rect(FrGetChild(box, 3));
    // 56 for the icon and a gap of 10 give 66, where the text starts too.
    EXPECT_EQ(check.left, 66.0f) << "beside the icon and its gap";
    EXPECT_EQ(check.bottom, row + 10.0f);
    const FrRectF text = Rect(FrGetChild(box, 1));
    EXPECT_EQ(text.left, 66.0f);
    // The text begins 10 below the upper edge of 300.
    EXPECT_EQ(text.top, 290.0f);
    EXPECT_LE(text.right, 480.0f) << "20 kept clear on the right beside an icon";
    // The text ends at least 16 above the check box, so a long one is cut short and does not run
    // into it.
    EXPECT_GE(text.bottom, check.top + 16.0f);

    // Without a check box the text keeps 14 above the row.
    const HFrame tall = Box(0x8000, u"a b c d e f g h i j k l m n o p q r s t u v w x y z "
                                    u"a b c d e f g h i j k l m n o p q r s t u v w x y z "
                                    u"a b c d e f g h i j k l m n o p q r s t u v w x y z");
    const float tallRow = Rect(FrGetChild(tall, 5)).top;
    const FrRectF tallText = Rect(FrGetChild(tall, 1));
    EXPECT_EQ(tallText.left, 0.0f);
    EXPECT_GE(tallText.bottom, tallRow + 14.0f);
}

TEST_F(DlgMsgTest, MeasureStartsFromTheBaseWidthAndKeepsTheMinimum) {
    std::u16string longText = u"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz "
                                    u"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz "
                                    u"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz";
    // Adds the text twice more to itself, three times in all, so that it wraps even at the widest
    // base.
    longText += longText + longText;
    FrSize size{};
    // A short text falls below the minimum of 330 x 130, so the measure returns exactly that.
    FrMeasureUnbounded(&size, Box(0, u"Hi"));
    EXPECT_EQ(size.w, 330.0f) << "a short text in a box without icon";
    EXPECT_EQ(size.h, 130.0f);
    struct Case {
        uint32_t style;
        float base;
    };
    // The base is 360. An icon adds 40 and the bit 0x400000 adds 200, so both together give 600.
    const Case cases[] = {{0, 360}, {0x400000, 560}, {0x20000, 400}, {0x20000 | 0x400000, 600}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "base " << c.base);
        FrMeasureUnbounded(&size, Box(c.style, longText));
        // The long text fills its lines to within a word of the base width.
        EXPECT_LE(size.w, c.base);
        // Lines break between words, so a full line may fall short of the base, here by less than
        // 40: at 360 the width lies above 320 and at most at 360.
        EXPECT_GT(size.w, c.base - 40.0f);
        EXPECT_GT(size.h, 130.0f) << "a long text grows the box";
    }
}

TEST_F(DlgMsgTest, IconListShowsInNewBoxesAndGoesAtQuit) {
    const FrCellSize cell{32, 24};
    HFrameImageList list = FrImgListCreate(kImgFmtArgb8888, 7, 0, &cell, 0);
    ASSERT_TRUE(list);
    // Three cells are needed, one for each of the icon bits.
    for (int i = 0; i < 3; ++i)
        FrImgListAlloc(list);
    DlgMsgSetIcons(list);
    // The second call with the same list must neither register the quit handler again nor lose the
    // list.
    DlgMsgSetIcons(list);
    // From here the list lives only through the module's handle, so the icon below can show a cell
    // only if that handle was really taken.
    HandleClose(HandleOf(list));  // the module keeps its own handle
    ASSERT_EQ(registrations.size(), 1u) << "registered once however often the list is set";
    EXPECT_EQ(registrations[0].type, uint32_t(kEvtQuit));
    const EvtHandlerProc handler = registrations[0].handler;
    ASSERT_TRUE(DlgMsgIconsForTest());

    FrSize natural{};
    FrMeasureUnbounded(&natural, FrGetChild(Box(0x80000), 0));
    EXPECT_EQ(natural.w, 32.0f) << "the icon shows a cell of the list";
    EXPECT_EQ(natural.h, 24.0f);

    EvtInfo info{kEvtInfoLive, kEvtQuit, 0, nullptr, nullptr};
    // Calls the handler directly, as the event system would at quit. The module drops its list,
    // and boxes made afterwards find none.
    handler(&info, nullptr);
    EXPECT_FALSE(DlgMsgIconsForTest());
    FrMeasureUnbounded(&natural, FrGetChild(Box(0x80000), 0));
    EXPECT_EQ(natural.w, 0.0f) << "after the quit new icons stay empty";
}

TEST_F(DlgMsgTest, TheIconBitsPickTheCellOfTheIconList) {
    // One cell a page here, so a cell is known by its page's material.
    const FrCellSize cell{32, 24};
    HFrameImageList list = FrImgListCreate(kImgFmtArgb8888, 7, 0, &cell, 0);
    ASSERT_TRUE(list);
    const CGrMaterial *materials[3]{};
    for (uint32_t c = 0; c < 3; ++c) {
        // Cells are handed out in order from 0, so the index can be used for both the list and the
        // array.
        EXPECT_EQ(FrImgListAlloc(list), c);
        float size[2], origin[2];
        HGrMaterial m = FrImgListGetCell(list, c, size, origin);
        materials[c] = GrMaterialResolve(m);
        // The handle from the list belongs to the caller and is closed at once. The plain pointer
        // kept above stays good because the list still holds the page.
        HandleClose(HandleOf(m));  // the list keeps the page's material
    }
    DlgMsgSetIcons(list);
    HandleClose(HandleOf(list));
    // If two pages shared a material, the checks below could not tell their cells apart.
    EXPECT_NE(materials[0], materials[1]);
    EXPECT_NE(materials[1], materials[2]);
    struct Case {
        uint32_t style;
        uint32_t cell;
    };
    // When several bits are set, 0x20000 goes before 0x80000, and 0x80000 before 0x40000. So
    // 0x20000 with 0x80000 shows cell 2, while 0x40000 with 0x80000 shows cell 0.
    const Case cases[] = {{0x20000, 2}, {0x40000, 1}, {0x80000, 0}, {0x20000 | 0x80000, 2}, {0x40000 | 0x80000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "style 0x" << c.style);
        const HFrame icon = FrGetChild(Box(c.style), 0);
        // The image is built by the content tick, so the layers are read only after it.
        FrContentTick(0.0f);
        const FrContentPart *content = &FrLookup(icon)->content;
        // The count is checked first, since a list of five layers or fewer has no entry 5 to read.
        ASSERT_GT(content->layers.count, 5u);
        ASSERT_EQ(content->layers.data[5].count, 1u) << "the icon's image";
        const CGrModel *model = GrModelFromHandle(content->layers.data[5].models[0]);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->parts[0].material, materials[c.cell]);
    }
}

TEST_F(DlgMsgTest, LabelMessagesReachTheirOwnChild) {
    const std::u16string label = EncodedLiteral(u"A label long enough to widen any button");
    struct Case {
        uint32_t message;
        uint32_t style;
        int32_t child;
    };
    // Message 77 needs a box of its own, because button 5 does not appear beside buttons 4 and 6.
    // Message 74 is left out, as it sets the check box and carries no label.
    const Case cases[] = {{73, 0x10000 | 0x4000 | 0x1000 | 0x2000, 2}, {75, 0x10000 | 0x4000 | 0x1000 | 0x2000, 3},
                          {76, 0x10000 | 0x4000 | 0x1000 | 0x2000, 4}, {77, 0x8000, 5},
                          {78, 0x10000 | 0x4000 | 0x1000 | 0x2000, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.message);
        const HFrame box = Box(c.style);
        FrSendMsg(box, c.message, reinterpret_cast<uintptr_t>(label.c_str()), nullptr);
        // Goes through every child that can have a label, not just the one addressed, so a label
        // that reached a second child as well would be noticed.
        for (int32_t id = 2; id <= 6; ++id) {
            const HFrame child = FrGetChild(box, id);
            if (!child)
                continue;
            FrSize size{};
            FrMeasureUnbounded(&size, child);
            // 200 units lie between the two: the long label needs more, and the labels the box
            // gives by itself need less.
            if (id == c.child)
                EXPECT_GT(size.w, 200.0f) << "child " << id << " shows the label";
            else
                EXPECT_LT(size.w, 200.0f) << "child " << id << " keeps its own";
        }
    }
}

TEST_F(DlgMsgTest, MisusesAssert) {
    const HFrame box = Box(0x8000);
    uint32_t word = 0;
    EXPECT_ASSERTS(FrSendMsg(box, 71, 0, &word)) << "no check box";
    EXPECT_ASSERTS(FrSendMsg(box, 74, 1, nullptr)) << "no check box";
    // This box does have a check box, so only the absent answer word can raise the assertion.
    EXPECT_ASSERTS(FrSendMsg(Box(0x2000), 71, 0, nullptr)) << "no answer word";
    EXPECT_ASSERTS(DlgMsgSetIcons(nullptr));
}

}  // namespace
