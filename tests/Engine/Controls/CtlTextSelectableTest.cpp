// The selectable text item and the drag model: the numeric row order, what
// a press, a release and the pointer passing over ask of the parent, the
// hover and selected background, the number column, encoded and literal
// texts across language changes, and the drag model that the pointer passes
// through.
#include <cstring>

#include "Engine/Controls/CtlSelectFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMatInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTexInt.h"
#include "Text/TextApi.h"
#include "CtlTestProcs.h"

namespace {


// Rows are made under the fixture's parent with the real item procedure, and the checks read what
// that parent hears. Messages go straight to an item's message part where a test needs exact
// fields, and through the pointer helpers where hit testing matters.
class CtlTextSelectable : public CtlSelectFixture {
protected:
    // The encoded text travels as the creation parameter, while a literal text is set by message
    // after creation. Layout runs last, so the item has its place of 200 x 20 at (100, 100) before
    // a test measures, draws or points at it. With neither text the item starts empty.
    HFrame Item(uint32_t style, const char16_t *literal = nullptr, uintptr_t encoded = 0) {
        const HFrame f = Create(parent, CtlTextSelectableProc, style, encoded);
        Place(f, 100, 100, 200, 20);
        if (literal)
            CtlMsg79Set(f, reinterpret_cast<uintptr_t>(literal));
        FrLayoutRun();
        return f;
    }
    // The string is built up to the terminating zero, so the getter has to leave one in the array
    // even when the text is empty.
    static std::u16string Shown(HFrame f) {
        CArray<char16_t> text{16};
        CtlTextSelectableGetText(f, &text);
        return std::u16string(text.data);
    }
    // Bypasses the pointer routing: the item gets the message wherever the pointer is, and no
    // answer word is passed along.
    static void Deliver(HFrame f, uint32_t id, const void *value) {
        FrSendInternal(&FrLookup(f)->msg, id, reinterpret_cast<uintptr_t>(value), nullptr);
    }
};

// The colour of a flat quad: its material's one texture holds the colour
// block that GrBuildColorBlock makes of it.
bool QuadHasColor(HGrModel model, uint32_t color) {
    CGrModel *m = GrModelFromHandle(model);
    if (!m || !m->parts || !m->parts[0].material)
        return false;
    // The ids are refreshed before the count is read, and exactly one texture is demanded, so a
    // textured or layered material is not taken for a flat colour.
    CGrMatTextureSet *set = m->parts[0].material->textureSet;
    set->RefreshIds();
    if (set->ids.count != 1)
        return false;
    ImgFormat format = kImgFmtNone;
    ImgSize size{};
    const uint8_t *pixels = GrTexture2dFromId(set->ids[0])->GetLevel(0, &format, &size);
    // 16 bytes hold the larger kind of block. A DXT1 block fills only 8 of them, so the comparison
    // stops there and does not read the unset rest. Only the first block of the top level is
    // compared.
    uint8_t block[16];
    const ImgFormat expected = GrBuildColorBlock(color, block);
    return pixels && format == expected && std::memcmp(pixels, block, expected == kImgFmtDxt1 ? 8 : 16) == 0;
}

TEST_F(CtlTextSelectable, ComparesShownTextsWithNumbersByValue) {
    struct Case {
        const char16_t *a, *b;
        uint32_t after;  // a sorts after b
    };
    // A run of digits counts as one number: "item10" sorts after "item2" because 10 is more than
    // 2, although the character 1 comes before 2. Equal texts give 0 in either order, and an empty
    // text sorts before any other here.
    const Case cases[] = {
        {u"item10", u"item2", 1}, {u"item2", u"item10", 0}, {u"a9c", u"a10b", 1}, {u"a10b", u"a9c", 0},
        {u"row", u"row", 0},      {u"b", u"a", 1},          {u"", u"a", 0},       {u"a", u"", 1},
    };
    for (const Case &c : cases) {
        const HFrame a = Item(0, c.a), b = Item(0, c.b);
        EXPECT_EQ(CtlTextSelectableCompare(a, b), c.after)
            << std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a));
        FrDestroy(a);
        FrDestroy(b);
    }
    // A text still being decoded compares as empty.
    const std::u16string encoded = TextEncodeId(2050);
    // No decoded text is delivered to this item, so it keeps showing nothing, and "z" sorts after
    // it just as it would after an empty literal.
    const HFrame pending = Item(0, nullptr, reinterpret_cast<uintptr_t>(encoded.c_str()));
    const HFrame z = Item(0, u"z");
    EXPECT_EQ(Shown(pending), u"");
    EXPECT_EQ(CtlTextSelectableCompare(z, pending), 1u);
    EXPECT_EQ(CtlTextSelectableCompare(pending, z), 0u);
}

// Code 7 asks the parent to select the item and code 8 reports its activation. The item only asks;
// its own mark changes when the parent sends the select message, which this parent does not do.
TEST_F(CtlTextSelectable, PressReleaseAndHoverAskTheParentButNeverSelect) {
    struct Case {
        const char *name;
        uint32_t style;
        bool selected, selectable;
        std::vector<uint32_t> press, releaseOver, releaseOutside, move;
    };
    // An item already selected leaves out code 7 but still activates. Activate on release moves
    // code 8 from the press to the release, select on hover adds code 7 to a move, and an
    // unselectable item sends nothing even with both styles set.
    const Case cases[] = {
        {"plain", 0, false, true, {7, 8}, {}, {}, {}},
        {"plain, selected", 0, true, true, {8}, {}, {}, {}},
        {"activate on release", kCtlSelActivateOnRelease, false, true, {7}, {8}, {}, {}},
        {"activate on release, selected", kCtlSelActivateOnRelease, true, true, {}, {8}, {}, {}},
        {"select on hover", kCtlSelSelectOnHover, false, true, {7, 8}, {}, {}, {7}},
        {"select on hover, selected", kCtlSelSelectOnHover, true, true, {8}, {}, {}, {}},
        {"unselectable", kCtlSelSelectOnHover | kCtlSelActivateOnRelease, false, false, {}, {}, {}, {}},
    };
    // Reading the codes also empties the list, so each check sees only what came after the one
    // before.
    auto codes = [&] {
        std::vector<uint32_t> out;
        for (const CtlHeard &h : Take())
            out.push_back(h.code);
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HFrame f = Item(c.style, u"row");
        if (!c.selectable)
            CtlMsg77Set(f, 0);
        if (c.selected)
            CtlMsg71Set(f, 0);
        // Drops whatever creation and the two setters above made the parent hear, so that the
        // press starts from an empty list.
        Take();
        FrMouseMsg press{0, 0, 5, 5, 1, 1, 0};
        Deliver(f, kFrMsgMouseDown, &press);
        // Copied before codes() empties the list, because the data word of each notification is
        // still needed below.
        const std::vector<CtlHeard> pressed = heard;
        EXPECT_EQ(codes(), c.press);
        for (const CtlHeard &h : pressed) {
            if (h.code == 8) {
                // The data word is the address of the very message delivered, so a parent can read
                // the button and position from it during the notification.
                EXPECT_EQ(h.data, reinterpret_cast<uintptr_t>(&press)) << "the activation carries the press";
            }
        }
        FrMouseMsg other{1, 0, 5, 5, 1, 2, 0};
        Deliver(f, kFrMsgMouseDown, &other);
        EXPECT_EQ(codes(), std::vector<uint32_t>{}) << "only button 0";
        FrMouseMsg release{0, 0, 5, 5, 1, 0, 0};
        Deliver(f, kFrMsgMouseUp, &release);
        EXPECT_EQ(codes(), c.releaseOver);
        // Only the over word changes between the two releases. With it cleared, even an item that
        // activates on release stays silent, so letting go outside the row cancels the activation.
        release.over = 0;
        Deliver(f, kFrMsgMouseUp, &release);
        EXPECT_EQ(codes(), c.releaseOutside);
        FrMouseMsg move{kEvtButtonMove, 0, 5, 5, 1, 0, 0};
        Deliver(f, kFrMsgMouseMove, &move);
        EXPECT_EQ(codes(), c.move);
        // The mark must still be what the setup gave it, after a press, two releases and a move.
        EXPECT_EQ(CtlMsg74GetOut(f), c.selected ? 1u : 0u) << "the item never selects itself";
        FrDestroy(f);
    }
}

// The parent may destroy the item while it is being asked, so the item has to find out whether it
// still exists before it goes on from code 7 to code 8.
TEST_F(CtlTextSelectable, APressThatDestroysTheItemEndsThere) {
    const HFrame f = Item(0, u"row");
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        // Procedure 1 is the parent's, and the destruction happens inside the notification, while
        // the item's press handler is still running.
        if (proc == 1 && msg->id == kFrMsgNotifyChild && reinterpret_cast<const FrNotifyRecord *>(value)->code == 7)
            FrDestroy(f);
        return std::nullopt;
    };
    FrMouseMsg press{0, 0, 5, 5, 1, 1, 0};
    Deliver(f, kFrMsgMouseDown, &press);
    EXPECT_FALSE(FrIsValid(f));
    // A plain item would send {7, 8} for this press; here the list must end after the 7.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, 7u) << "no activation from a destroyed item";
}

// Both ways of losing the right to be selected end in the same request, code 6. The item doesn't
// clear its own mark, so that the parent's idea of the selection and the item's stay in step.
TEST_F(CtlTextSelectable, LosingSelectabilityOrBeingDisabledWhileSelectedAsksForDeselection) {
    struct Case {
        const char *name;
        void (*lose)(HFrame);
    };
    const Case cases[] = {
        {"disabled", [](HFrame f) { FrEnable(f, 0); }},
        {"made unselectable", [](HFrame f) { CtlMsg77Set(f, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The unselected row is the control case: the same loss must produce no request, or the
        // parent would be told to deselect a row it never selected.
        const HFrame idle = Item(0, u"idle");
        c.lose(idle);
        EXPECT_TRUE(Take().empty()) << "an unselected item has nothing to give up";
        const HFrame f = Item(0, u"row");
        CtlMsg71Set(f, 0);
        c.lose(f);
        EXPECT_EQ(Take(), (std::vector<CtlHeard>{{6, 0, f}}));
        EXPECT_EQ(CtlMsg74GetOut(f), 1u) << "still marked until the parent deselects it";
        // The test plays the parent's part here and answers the request with the deselect message.
        CtlMsg70(f);
        EXPECT_EQ(CtlMsg74GetOut(f), 0u);
        FrDestroy(f);
        FrDestroy(idle);
    }
}

// The order of the steps matters: each misuse is tried in a state where just one condition is
// broken.
TEST_F(CtlTextSelectable, SelectAndDeselectOutOfTurnAssert) {
    const HFrame f = Item(0, u"row");
    EXPECT_ASSERTS(CtlMsg70(f)) << "not selected";
    CtlMsg71Set(f, 0);
    EXPECT_ASSERTS(CtlMsg71Set(f, 0)) << "already selected";
    // Deselected before it is made unselectable, so the later select can fail only for the missing
    // selectability and not because the item is already selected.
    CtlMsg70(f);
    CtlMsg77Set(f, 0);
    EXPECT_EQ(CtlTextSelectableIsSelectable(f), 0u);
    EXPECT_ASSERTS(CtlMsg71Set(f, 0)) << "unselectable";
    EXPECT_ASSERTS(FrSendMsg(f, 74, 0, nullptr)) << "an answer needs its word";
    EXPECT_ASSERTS(CtlTextSelectableGetText(f, nullptr));
    EXPECT_EQ(CtlTextSelectableIsSelectable(parent), 0u) << "0 from a frame that does not answer";
}

TEST_F(CtlTextSelectable, BackgroundShowsSelectionAndHoverOnLayer0) {
    struct Case {
        bool selected, over, selectable;
        uint32_t color;  // 0: none drawn
    };
    // Selected and hovered has a colour of its own, not one quad over another. An unselectable
    // item ignores the pointer and draws no background.
    const Case cases[] = {
        {true, true, true, kCtlSelColorSelectedOver},
        {true, false, true, kCtlSelColorSelected},
        {false, true, true, kCtlSelColorOver},
        {false, false, true, 0},
        {false, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " over " << c.over << " selectable "
                                        << c.selectable);
        const HFrame f = Item(0, u"row");
        if (c.selected)
            CtlMsg71Set(f, 0);
        if (!c.selectable)
            CtlMsg77Set(f, 0);
        Frame(16);
        // The item covers x 100 to 300 and y 100 to 120, so (150, 110) lies inside and (500, 110)
        // outside.
        MoveTo(c.over ? 150.0f : 500.0f, 110.0f);
        EXPECT_EQ(FrIsMouseOver(f) != 0, c.over);
        const std::vector<HGrModel> back = Layer(f, 0);
        if (!c.color) {
            EXPECT_TRUE(back.empty());
        } else {
            ASSERT_EQ(back.size(), 1u);
            EXPECT_TRUE(QuadHasColor(back[0], c.color));
            // The opposite check shows that the colour comparison can tell the colours apart and
            // does not accept just any flat quad.
            EXPECT_FALSE(QuadHasColor(back[0], c.color == kCtlSelColorOver ? kCtlSelColorSelected : kCtlSelColorOver));
            const std::vector<FrProbeVertex> v = FrModelVertices(back[0]);
            ASSERT_EQ(v.size(), 4u);
            // The whole 200 x 20 frame: its client rectangle and insets
            // {1, 0, 1, 2} around it.
            EXPECT_EQ(v[0].x, -1.0f);
            EXPECT_EQ(v[0].y, 0.0f);
            // From -1 to 199 is the full width of 200, given in client coordinates whose origin
            // lies one unit inside the left edge.
            EXPECT_EQ(v[3].x, 199.0f);
            EXPECT_EQ(v[3].y, 20.0f);
        }
        EXPECT_EQ(Layer(f, 6).size(), 1u) << "the text";
        FrDestroy(f);
        // Takes the pointer off the spot, since the next case puts its item in the same place and
        // must not begin hovered.
        MoveTo(1000, 1000);
    }
}

TEST_F(CtlTextSelectable, TheNumberTakesAColumnOfItsOwn) {
    // A product procedure above the item sees the text requests.
    std::vector<std::pair<uint32_t, FrTextParams>> requests;
    std::vector<std::u16string> texts;
    // The record is copied and its text stored apart as a string, because the pointer inside the
    // record need not outlive the message.
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (proc == 2 && (msg->id == 80 || msg->id == 81)) {
            const auto *r = reinterpret_cast<const FrTextParams *>(value);
            requests.push_back({msg->id, *r});
            texts.push_back(r->text);
        }
        return std::nullopt;
    };
    // Puts the item procedure beneath kAbove, and has to be set before the frame is created.
    // Procedure 2 then sees the item's messages first.
    script.bases[2] = CtlTextSelectableProc;
    const HFrame f = Create(parent, kAbove, kCtlSelSingleLine);
    Place(f, 100, 100, 200, 20);
    FrLayoutRun();
    const float line = FrGetFontHeight(f);
    // Sizes measured include the insets {1, 0, 1, 2}: two units each way.
    FrSize empty = Measure(f, 300, 100);
    EXPECT_EQ(empty.w, 2.0f);
    EXPECT_EQ(empty.h, line + 2.0f) << "one line high without a text";
    EXPECT_EQ(Measure(f, 300, 5).h, 5.0f);

    CtlMsg79Set(f, reinterpret_cast<uintptr_t>(u"Vendral"));
    const FrSize text = Measure(f, 300, 100);
    EXPECT_GT(text.w, 0.0f);
    CtlTextSelectableSetNumber(f, 12, 40.0f);
    CtlTextSelectableNumber n{0, 0};
    FrSendMsg(f, 72, 0, &n);
    EXPECT_EQ(n.number, 12);
    EXPECT_EQ(n.width, 40.0f);
    const FrSize numbered = Measure(f, 300, 100);
    // The column adds its given width as it is, whatever the digits need, and leaves the height
    // alone.
    EXPECT_EQ(numbered.w, text.w + 40.0f);
    EXPECT_EQ(numbered.h, text.h);
    EXPECT_EQ(Measure(f, 30, 100).w, 30.0f) << "never wider than offered";

    // Drawing the layer sends one request for each part, first 81 for the number and then 80 for
    // the text, which is the order the checks below rely on.
    EXPECT_EQ(Layer(f, 6).size(), 2u);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].first, 81u);
    EXPECT_EQ(texts[0], u"12");
    EXPECT_EQ(requests[0].second.rect[0], 0.0f);
    EXPECT_EQ(requests[0].second.rect[2], 40.0f);
    EXPECT_EQ(requests[0].second.align, 0u);
    EXPECT_EQ(requests[1].first, 80u);
    EXPECT_EQ(texts[1], u"Vendral");
    EXPECT_EQ(requests[1].second.rect[0], 40.0f);
    // The frame is 200 wide and the side insets take 1 each, so the text runs from 40 to 198 and
    // has 158 units left.
    EXPECT_EQ(requests[1].second.rect[2], 198.0f) << "the client width";
    EXPECT_EQ(requests[1].second.align, uint32_t(kFrAlignSingleLine));

    // A column wider than the item ends at its edge; the text is then empty.
    requests.clear();
    texts.clear();
    // The column asks for 500 but is cut to 198, and the text then starts and ends at 198. A
    // negative number such as -7 is still drawn when it has a column.
    CtlTextSelectableSetNumber(f, -7, 500.0f);
    Layer(f, 6);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(texts[0], u"-7");
    EXPECT_EQ(requests[0].second.rect[2], 198.0f);
    EXPECT_EQ(requests[1].second.rect[0], 198.0f);
    // No number: the text alone over the whole item.
    requests.clear();
    // With -1 and no width only request 80 is sent, and its rectangle starts at 0 again.
    CtlTextSelectableSetNumber(f, -1, 0.0f);
    Layer(f, 6);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, 80u);
    EXPECT_EQ(requests[0].second.rect[0], 0.0f);
}

TEST_F(CtlTextSelectable, EncodedTextsFollowTheLanguageAndLiteralTextsDoNot) {
    // A decoding request either waits or is answered at once (code 9).
    auto requests = [&] {
        uint32_t n = FrTextDecodePendingForTest();
        for (const CtlHeard &h : Take())
            n += h.code == 9;
        FrTextDecodeResetForTest();
        return n;
    };
    const std::u16string encoded = TextEncodeId(2050);
    // Clears what was left waiting earlier, so the count after creation belongs to this item
    // alone.
    FrTextDecodeResetForTest();
    const HFrame f = Item(0, nullptr, reinterpret_cast<uintptr_t>(encoded.c_str()));
    EXPECT_EQ(requests(), 1u) << "asked at creation";
    // The first word is the slot the text was decoded for; the item passes it on to the parent as
    // the data of code 9.
    const FrTextDecodedMsg decoded{0, u"Gate of dawn"};
    Deliver(f, kFrMsgTextDecoded, &decoded);
    EXPECT_EQ(Shown(f), u"Gate of dawn");
    EXPECT_EQ(Take(), (std::vector<CtlHeard>{{9, 0, f}}));
    const FrLanguageMsg language{2, 5};
    // The broadcast makes the item drop the decoded text but keep the encoded one, which it needs
    // to ask again.
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&language), nullptr);
    EXPECT_NE(Shown(f), u"Gate of dawn") << "the old language's text is dropped";
    EXPECT_EQ(requests(), 1u) << "and asked again";
    const FrTextDecodedMsg again{5, u"Porte"};
    Deliver(f, kFrMsgTextDecoded, &again);
    EXPECT_EQ(Shown(f), u"Porte");
    EXPECT_EQ(Take(), (std::vector<CtlHeard>{{9, 5, f}})) << "with the broadcast's second word as the slot";

    // The same encoded text again changes nothing; a literal text is never
    // decoded, and a late decoded text does not replace it.
    CtlMsg78Set(f, reinterpret_cast<uintptr_t>(encoded.c_str()));
    EXPECT_EQ(Shown(f), u"Porte");
    EXPECT_EQ(requests(), 0u);
    CtlMsg79Set(f, reinterpret_cast<uintptr_t>(u"Vendral"));
    EXPECT_EQ(Shown(f), u"Vendral");
    // An answer can arrive after the item has moved on to a literal text, and must not overwrite
    // it.
    Deliver(f, kFrMsgTextDecoded, &decoded);
    EXPECT_EQ(Shown(f), u"Vendral");
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&language), nullptr);
    EXPECT_EQ(Shown(f), u"Vendral");
    EXPECT_EQ(requests(), 0u);
    // Null clears the text; an answer for a cleared text is dropped.
    CtlMsg79Set(f, 0);
    EXPECT_EQ(Shown(f), u"");
    EXPECT_TRUE(Layer(f, 6).empty());
    CtlMsg78Set(f, reinterpret_cast<uintptr_t>(encoded.c_str()));
    EXPECT_EQ(requests(), 1u);
    // Cleared while its request is still open, so the answer delivered next belongs to a text the
    // item no longer has.
    CtlMsg78Set(f, 0);
    Deliver(f, kFrMsgTextDecoded, &decoded);
    EXPECT_EQ(Shown(f), u"");
}

// ---------------------------------------------------------------------------
// Drag model
// ---------------------------------------------------------------------------
class CtlDragModel : public CtlSelectFixture {
protected:
    // A model to show: one line of text built for the parent.
    HGrModel MakeModel() {
        // The caller owns the handle returned and closes it. On failure the result is null, which
        // the tests that need a model must check or avoid using.
        CArray<HGrModel> models{4};
        const float rect[4] = {0, 0, 100, 20};
        FrTextBuild(parent, u"model", kFrTextToEnd, rect, 0, kFrStyleOwn, 0, 0, nullptr, &models);
        EXPECT_EQ(models.count, 1u);
        return models.count ? models.data[0] : nullptr;
    }
    static uint32_t Refs(HGrModel m) { return GrModelFromHandle(m)->RefCount(); }
};

TEST_F(CtlDragModel, ShowsItsOwnHandleOfTheModelOnLayer4) {
    HGrModel model = MakeModel();
    ASSERT_TRUE(model);
    // The creation parameter is the address of a handle and not the handle itself; zero means no
    // model.
    const HFrame f = Create(parent, CtlDragModelProc, 0, reinterpret_cast<uintptr_t>(&model));
    Place(f, 10, 10, 100, 20);
    FrLayoutRun();
    HGrModel second = MakeModel();
    HandleClose(HandleOf(model));  // the frame keeps its own handle
    std::vector<HGrModel> shown = Layer(f, 4);
    ASSERT_EQ(shown.size(), 1u);
    // Kept only to compare addresses with the model shown later; it is not read through.
    const CGrModel *first = GrModelFromHandle(shown[0]);
    // A new model replaces it; the frame redraws at once.
    FrSendMsg(f, 70, reinterpret_cast<uintptr_t>(&second), nullptr);
    // Bit 4 stands for layer 4. The message only marks the layer as out of date, and the content
    // tick that follows builds it anew.
    EXPECT_NE(FrLookup(f)->content.invalid & (1u << 4), 0u);
    FrContentTick(0.0f);
    const FrContentPart *c = &FrLookup(f)->content;
    ASSERT_EQ(c->layers.data[4].count, 1u);
    EXPECT_EQ(GrModelFromHandle(c->layers.data[4].models[0]), GrModelFromHandle(second));
    EXPECT_NE(GrModelFromHandle(c->layers.data[4].models[0]), first);
    // The same model again keeps it shown.
    FrSendMsg(f, 70, reinterpret_cast<uintptr_t>(&second), nullptr);
    FrContentTick(0.0f);
    EXPECT_EQ(FrLookup(f)->content.layers.data[4].count, 1u);
    // A null model shows nothing; a null word asserts.
    const HGrModel none = nullptr;
    // The word points at a null handle, which is a valid way to show nothing. A zero word, tried
    // below, has no handle to read and asserts.
    FrSendMsg(f, 70, reinterpret_cast<uintptr_t>(&none), nullptr);
    EXPECT_TRUE(Layer(f, 4).empty());
    EXPECT_ASSERTS(FrSendMsg(f, 70, 0, nullptr));
    // At this point the frame holds no model, so the count rises by exactly the one handle it
    // takes.
    const uint32_t before = Refs(second);
    FrSendMsg(f, 70, reinterpret_cast<uintptr_t>(&second), nullptr);
    EXPECT_EQ(Refs(second), before + 1);
    FrDestroy(f);
    // Handles let go by the destroyed frame are released here, so the count is right only after
    // this call.
    FrReleaseHandles();
    EXPECT_EQ(Refs(second), before) << "the frame's handle goes with it";
    HandleClose(HandleOf(second));
    // Created without a model: nothing on any layer.
    const HFrame empty = Create(parent, CtlDragModelProc, 0, 0);
    Place(empty, 10, 10, 100, 20);
    FrLayoutRun();
    EXPECT_TRUE(Layer(empty, 4).empty());
}

TEST_F(CtlDragModel, ThePointerPassesThroughToTheDropTargetBelow) {
    std::vector<std::string> log;
    // Notes the procedure number and the message id for the pointer and drag messages, which shows
    // both who was reached and in what order.
    also = [&](int proc, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgHover || msg->id == kFrMsgMouseMove || msg->id == kFrMsgMouseDown ||
            msg->id == kFrMsgDropTarget || msg->id == kFrMsgDragOver)
            log.push_back(std::to_string(proc) + ":" + std::to_string(msg->id));
        return std::nullopt;
    };
    const HFrame source = Create(parent, FrTestProc<3>);
    Place(source, 400, 100, 100, 100);
    const HFrame target = Create(parent, FrTestProc<4>);
    Place(target, 100, 100, 100, 100);
    FrSetMouseFlags(target, kFrMouseDropTarget, 0);
    HGrModel model = MakeModel();
    // Created after the target and placed from 90 to 210 both ways, it covers the target's 100 to
    // 200 completely.
    const HFrame drag = Create(parent, CtlDragModelProc, 0, reinterpret_cast<uintptr_t>(&model));
    HandleClose(HandleOf(model));
    Place(drag, 90, 90, 120, 120);  // over the whole target
    // Without mouse flags the frame is passed over by the hit test; with any that made it a hit,
    // the target beneath could not be found.
    EXPECT_EQ(FrLookup(drag)->mouse.flags, 0u);
    Frame(16);
    MoveTo(150, 150);
    EXPECT_EQ(FrGetMouseOverFrame(), target);
    Pointer(kEvtMouseDown, 0, 150, 150, 1);
    Pointer(kEvtMouseUp, 0, 150, 150, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"4:35", "4:42", "4:34"}));
    // A drag from the source finds the target under the drag model.
    MoveTo(450, 150);
    Pointer(kEvtMouseDown, 0, 450, 150, 1);
    // The drag starts after a press inside the source, and the log is cleared next so that only
    // the move over the target is checked.
    FrDragBegin(source, 0, 0, 1, nullptr, 0);
    log.clear();
    MoveTo(150, 150, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"4:39", "4:40"}));
    // Ends the drag before the fixture is torn down with the source still part of it.
    FrDragCancel();
}

}  // namespace
