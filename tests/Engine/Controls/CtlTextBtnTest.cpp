// The text button through scripted messages: the click sequence of mouse
// and activation keys, literal and encoded texts across a language change,
// and the colour and text accessors.
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Gr/GrModelInt.h"
#include "Text/TextApi.h"
#include "CtlTestProcs.h"

namespace {


// What a notification carried, without its sender; the tests tell buttons apart by emptying the
// record between them.
struct TextBtnHeard {
    uint32_t code;
    uintptr_t data;
    bool operator==(const TextBtnHeard &) const = default;
};

class CtlTextBtnTest : public FrFixture {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);  // the text system's requests need one
        PropSetContext(context);
        FrFixture::SetUp();
        // Records notifications from kCtlNotifyClicked upward and drops lower codes, so other
        // child notices do not disturb the exact comparisons in the tests.
        script.on = [this](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->id == kFrMsgNotifyChild &&
                reinterpret_cast<const FrNotifyRecord *>(value)->code >= kCtlNotifyClicked) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                heard.push_back({n->code, n->data});
            }
            return std::nullopt;
        };
        parent = Create(0, kParent);
    }
    // The context stays current until the base fixture has torn down its frames, and is detached
    // before it is destroyed.
    void TearDown() override {
        FrFixture::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // Sends straight to the frame's own message record, so a test picks the message and its value
    // without going through the event system.
    uintptr_t Deliver(HFrame frame, uint32_t id, const void *value) {
        return FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(value), nullptr);
    }
    // The position is fixed at 1, 1, so what varies is the over word, the captured word and the
    // double-press word.
    void Mouse(HFrame b, uint32_t id, uint32_t over, uint32_t captured = 0, uint32_t twice = 0) {
        const FrMouseMsg m{0, twice, 1.0f, 1.0f, over, captured, 0};
        Deliver(b, id, &m);
    }
    std::vector<TextBtnHeard> Take() { return std::exchange(heard, {}); }
    // The buffer starts as "#", so a getter that writes nothing shows up as "#" and cannot pass
    // for an empty text.
    std::u16string Text(HFrame b) {
        char16_t buffer[32] = {u'#'};
        CtlTextBtnGetText(b, buffer, 32);
        return buffer;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
    std::vector<TextBtnHeard> heard;
};

// Runs scripted message sequences on a fresh button per case and compares the complete list of
// notifications, so a surplus click fails just as a missing one does.
TEST_F(CtlTextBtnTest, ClickSequencesOfMouseKeysAndMessage70) {
    const TextBtnHeard click{kCtlNotifyClicked, 0};
    // The id decides which other field counts: mouse steps read over, key steps read key, and 70
    // reads neither.
    struct Step {
        uint32_t id;  // 34, 42, 44; 30, 32 (key); 70
        uint32_t over;
        uint32_t key;
    };
    // In the rows with 70 the total is what matters. A press, 70, a release outside and another 70
    // give one click, and so does 70 sent between the down and up of numpad Enter.
    struct Case {
        const char *what;
        uint32_t style;
        std::vector<Step> steps;
        std::vector<TextBtnHeard> heard;
    } cases[] = {
        {"press and release over", 0, {{34, 1, 0}, {44, 1, 0}}, {click}},
        {"release outside", 0, {{34, 1, 0}, {44, 0, 0}}, {}},
        {"off and back on", 0, {{34, 1, 0}, {42, 0, 0}, {42, 1, 0}, {44, 1, 0}}, {click}},
        {"70 while held, then released outside", 0, {{34, 1, 0}, {70, 1, 0}, {44, 0, 0}, {70, 1, 0}}, {click}},
        {"click on press", kCtlTextBtnClickOnPress, {{34, 1, 0}, {44, 1, 0}}, {click}},
        {"Enter", 0, {{30, 0, 20}, {32, 0, 20}}, {click}},
        {"Space on press", kCtlTextBtnClickOnPress, {{30, 0, 21}, {32, 0, 21}}, {click}},
        {"numpad Enter", 0, {{30, 0, 105}, {70, 0, 0}, {32, 0, 105}}, {click}},
        {"another key", 0, {{30, 0, 65}, {32, 0, 65}}, {}},
    };
    for (const Case &c : cases) {
        const HFrame b = Create(parent, CtlTextBtnProc, c.style);
        // Drops whatever creating the button raised, so the steps are judged alone.
        Take();
        for (const Step &s : c.steps) {
            if (s.id == 70) {
                CtlMsg70(b);
            } else if (s.id == kFrMsgKeyDown || s.id == kFrMsgKeyUp) {
                const FrKeyMsg key{s.key, 0, 0};
                const uintptr_t r = Deliver(b, s.id, &key);
                // Key 65 is the one key in the table that does not activate, so its result is left
                // unchecked.
                if (s.id == kFrMsgKeyDown && s.key != 65) {
                    EXPECT_EQ(r, 0u) << c.what << ": an activation key is consumed";
                }
            } else {
                // Moves are sent as captured, as they would be with the button held down; press
                // and release pass 0.
                Mouse(b, s.id, s.over, s.id == kFrMsgMouseMove ? 1 : 0);
            }
        }
        EXPECT_EQ(Take(), c.heard) << c.what;
        FrDestroy(b);
    }
    // A press with the click-on-press style carries the double-press word.
    const HFrame b = Create(parent, CtlTextBtnProc, kCtlTextBtnClickOnPress);
    Take();
    // The last argument is the double-press word, and the same 1 is expected back as the data of
    // the click.
    Mouse(b, kFrMsgMouseDown, 1, 0, 1);
    EXPECT_EQ(Take(), (std::vector<TextBtnHeard>{{kCtlNotifyClicked, 1}}));
}

TEST_F(CtlTextBtnTest, WithoutATextItMeasuresNothingUntilAnAnswerArrives) {
    const HFrame b = Create(parent, CtlTextBtnProc, 0);
    // Starting from -1 proves that the zeros below were written by the measure.
    FrSize size{-1, -1};
    FrMeasureUnbounded(&size, b);
    EXPECT_EQ(size.w, 0.0f);
    EXPECT_EQ(size.h, 0.0f);
    EXPECT_EQ(Text(b), u"");
    EXPECT_EQ(CtlMsg74GetOut(b), 0u);
    // Bit 6 asks for layer 6, the layer in which TextColors finds the text models.
    const FrDrawParams draw{1u << 6, 40, 20, {0, 0, 40, 20}, {0, 0, 40, 20}, {0, 0}};
    Deliver(b, kFrMsgDraw, &draw);  // outside a draw pass a text model would assert
    // The count limits the text: 4 of the 9 characters are kept, giving "link".
    CtlTextBtnSetPlainText(b, u"link text", 4);
    EXPECT_EQ(Text(b), u"link");
    EXPECT_EQ(CtlMsg74GetOut(b), 4u);
    // With room for 3, two characters and the terminator fit, so "link" comes back as "li".
    char16_t small[3] = {u'#', u'#', u'#'};
    CtlTextBtnGetText(b, small, 3);
    EXPECT_EQ(std::u16string(small), u"li") << "cut to the capacity, terminated";
}

TEST_F(CtlTextBtnTest, ALiteralTextIsNotDecodedAgainOnALanguageChange) {
    const HFrame b = Create(parent, CtlTextBtnProc, 0);
    // The count of 100 is larger than the text, which therefore ends at its own terminator after
    // five characters.
    CtlTextBtnSetPlainText(b, u"plain", 100);
    FrSetLanguage(0, 3);
    // Nothing pending, together with the empty record below, shows that the language change
    // started no new request for a literal.
    EXPECT_EQ(FrTextDecodePendingForTest(), 0u);
    EXPECT_EQ(Text(b), u"plain");
    EXPECT_TRUE(Take().empty());
}

TEST_F(CtlTextBtnTest, AnEncodedTextIsDecodedAgainInTheBroadcastsSlot) {
    // Without text files the text system answers at once, with its own
    // stand-in for the missing string.
    const HFrame b = Create(parent, CtlTextBtnProc, 0, reinterpret_cast<uintptr_t>(TextEncodeId(2050)));
    // The answer has already arrived when Create returns, so the notification is there without a
    // tick. Its data is 0 here and 1 after the language change, which tells the two answers apart.
    EXPECT_EQ(Take(), (std::vector<TextBtnHeard>{{kCtlNotifyUnchecked, 0}}));
    const std::u16string first = Text(b);
    EXPECT_EQ(CtlMsg74GetOut(b), first.size());
    FrSetLanguage(0, 3);  // bit 1: the broadcast's flag word is 1
    EXPECT_EQ(Take(), (std::vector<TextBtnHeard>{{kCtlNotifyUnchecked, 1}}));
    EXPECT_EQ(Text(b), first) << "the old decoded text was dropped, not appended to";
    // An answer delivered by hand shows as it stands.
    const FrTextDecodedMsg late{1, u"Los"};
    Deliver(b, kFrMsgTextDecoded, &late);
    EXPECT_EQ(Text(b), u"Los");
    EXPECT_EQ(Take(), (std::vector<TextBtnHeard>{{kCtlNotifyUnchecked, 1}}));
}

TEST_F(CtlTextBtnTest, ColoursStartAsLinkColoursAndFollowTheSetters) {
    const HFrame b = Create(parent, CtlTextBtnProc, 0);
    EXPECT_EQ(CtlMsg71Get(b), kCtlTextBtnColor);
    EXPECT_EQ(CtlMsg72Get(b), kCtlTextBtnOverColor);
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00;
    // The setters take the address of a colour, while the getters return the colour itself.
    CtlMsg75Set(b, reinterpret_cast<uintptr_t>(&red));
    CtlMsg77Set(b, reinterpret_cast<uintptr_t>(&green));
    EXPECT_EQ(CtlMsg71Get(b), red);
    EXPECT_EQ(CtlMsg72Get(b), green);
    // The message value is the number 1 itself, not an address; the cast merely fits it through
    // Deliver. The single entry expected below also shows that creating the button and setting its
    // colours raised nothing.
    Deliver(b, kFrMsgHover, reinterpret_cast<const void *>(uintptr_t(1)));
    EXPECT_EQ(Take(), (std::vector<TextBtnHeard>{{kCtlNotifyChecked, 1}}));
}

TEST_F(CtlTextBtnTest, ThePointerOverATextButtonShowsStandardCursor1) {
    const HFrame plain = Create(parent, FrDefProc, 0);
    const HFrame b = Create(parent, CtlTextBtnProc, 0);
    // The plain frame is the control case: without it, a non-null pointer on the button would not
    // show that the button's procedure put it there.
    EXPECT_EQ(FrLookup(plain)->cursors, nullptr) << "a plain frame shows the default cursor";
    EXPECT_NE(FrLookup(b)->cursors, nullptr) << "the text button has a cursor of its own";
}

}  // namespace

namespace {

// Adds what drawing needs to the message tests' setup: a defined font and frames with an area, so
// that a content tick builds text models whose colours can be read.
class CtlTextBtnDrawTest : public CtlTextBtnTest {
protected:
    void SetUp() override {
        CtlTextBtnTest::SetUp();
        const FrCellSize size{16, 16};
        FrFontDefine(0, 0, 0, 0, &size, 0, nullptr, nullptr);
        Place(1, {0, 0, 800, 600});
        Place(parent, {0, 0, 800, 600});
    }
    // Writes the rectangle straight into the frame without a layout run. Client, visible and frame
    // areas get the same values, so no part of the frame counts as clipped. The stored order is
    // left, bottom, right, top.
    static void Place(HFrame frame, FrRectF r) {
        CFrame *f = FrLookup(frame);
        const float v[4] = {r.left, r.bottom, r.right, r.top};
        for (int i = 0; i < 4; ++i)
            f->rect.client[i] = f->rect.visible[i] = f->rect.frame[i] = v[i];
    }
    // Reads the first part's colour of each model in layer 6. A frame with fewer than seven layers
    // gives an empty list, so a button that drew nothing fails the comparison instead of reading
    // past the array.
    static std::vector<uint32_t> TextColors(HFrame f) {
        std::vector<uint32_t> out;
        FrContentPart *c = &FrLookup(f)->content;
        if (c->layers.count > 6) {
            const FrContentLayer &l = c->layers.data[6];
            for (uint32_t i = 0; i < l.count; ++i)
                out.push_back(GrModelFromHandle(l.models[i])->parts[0].color);
        }
        return out;
    }
};

TEST_F(CtlTextBtnDrawTest, KeptModelsTakeTheModelColourAtOnceAndAfterARedraw) {
    const HFrame kept = Create(parent, CtlTextBtnProc, kCtlTextBtnKeepModels);
    const HFrame plain = Create(parent, CtlTextBtnProc, 0);
    for (HFrame f : {kept, plain}) {
        CtlTextBtnSetPlainText(f, u"more", 100);
        Place(f, {10, 10, 110, 30});
    }
    const uint32_t tint = 0x80FF0000;
    // Set before the first content tick, so the colour has to be remembered until the models are
    // built.
    CtlMsg78Set(kept, reinterpret_cast<uintptr_t>(&tint));
    CtlMsg78Set(plain, reinterpret_cast<uintptr_t>(&tint));
    FrContentTick(0);
    EXPECT_EQ(TextColors(kept), std::vector<uint32_t>{tint}) << "tinted when drawn";
    // An assertion, because the next line indexes the first element.
    ASSERT_EQ(TextColors(plain).size(), 1u);
    EXPECT_NE(TextColors(plain)[0], tint) << "without style 0x4000 nothing is kept to tint";
    const uint32_t blue = 0xFF0000FF;
    // No tick follows before the check, so the change must reach the models that already exist.
    CtlMsg78Set(kept, reinterpret_cast<uintptr_t>(&blue));
    EXPECT_EQ(TextColors(kept), std::vector<uint32_t>{blue}) << "at once, without a redraw";
    // Forces the content to be built again, which shows that the colour is held by the button and
    // not just by the models it tinted.
    FrInvalidate(kept);
    FrContentTick(0);
    EXPECT_EQ(TextColors(kept), std::vector<uint32_t>{blue});
}

}  // namespace
