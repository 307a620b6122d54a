// Text layout, text content and decoded text: the line breaker and the
// alignments against an independent python model fed with the built-in
// font's measured extents, the documented cases, text models in content
// layers, text requests to controls, and decoding real encoded strings
// through the text system over its fixture files.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrOracle.h"
#include "Text/TextApi.h"
#include "Text/textint.h"

namespace {

// Used for both dimensions of the font cell in SetUp. The tests read the cell height back with
// GrFontGetSize and never assume that a line is 16 units high in frame coordinates.
constexpr uint32_t kLineHeight = 16;

// What one layout produced. The start pointers in lines point into the text given to Layout, which
// is often a temporary string gone by the time the test looks at the result, so only the counts
// and rectangles of lines may be used afterwards; the characters are in drawn.
struct Laid {
    std::vector<FrTextLine> lines;
    uint32_t consumed = 0;
    float bounds[4] = {};
    std::vector<std::u16string> drawn;  // copied while the text lives
    std::vector<std::u16string> Drawn() const { return drawn; }
};

// Gives each test one frame, the font in slot 0 and two lengths to build rectangles from: h, the
// height of a line, and px, the size of a pixel. Expected widths are measured with the same font,
// so the tests hold no hard-coded glyph sizes.
class FrText : public FrFixture {
protected:
    // The property context has to be current before the base fixture starts, and it stays current
    // until the base fixture has been torn down.
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrFixture::SetUp();
        const FrCellSize size{kLineHeight, kLineHeight};
        FrFontDefine(0, 0, 0, 0, &size, 0, nullptr, nullptr);
        frame = Create(0, kA);
        uint32_t value = 0;
        FrFontGet(0, &font, &h, &value);
        px = FrGetPixelSize();
    }
    // Undoes SetUp in reverse: the font handle is closed while the frame system is still up, and
    // the context is detached before it is destroyed.
    void TearDown() override {
        HandleCloseSafe(HandleOf(font));
        FrFixture::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }

    // Runs FrTextBuild for its measurements only, passing a null model array. Without a pen the
    // pen flag stays off as well, because a flag whose pointer is null is an assertion (see
    // LayoutMisuseIsAnAssertion). When a pen is given, FrTextBuild works on the caller's own
    // array.
    Laid Layout(const std::u16string &text, FrRectF r, uint32_t align, uint32_t flags = 0, float *pen = nullptr,
                int32_t length = -1) {
        Laid out;
        CArray<FrTextLine> lines{8};
        FrTextInfo info{kFrTextInfoBounds | kFrTextInfoConsumed | kFrTextInfoLines | (pen ? kFrTextInfoPen : 0u),
                        out.bounds, &out.consumed, &lines, pen};
        // The order is left, bottom, right, top with y growing upwards, so the first line of a
        // text has the highest coordinates.
        const float rect[4] = {r.left, r.bottom, r.right, r.top};
        FrTextBuild(frame, text.c_str(), length, rect, align, kFrStyleOwn, flags, 0, &info, nullptr);
        for (const FrTextLine &l : lines) {
            out.lines.push_back(l);
            out.drawn.emplace_back(l.start, l.drawn);
        }
        return out;
    }
    // The limit of 1e30 is wide enough that nothing is cut off, which makes this the natural width
    // of the whole text at line height h.
    float Width(const std::u16string &text, uint32_t flags = 0) {
        float w = 0;
        GrFontMeasure(font, text.c_str(), uint32_t(text.size()), 1e30f, h, flags, nullptr, &w);
        return w;
    }

    CPropContext *context = nullptr;
    HFrame frame = 0;
    HGrFont font = nullptr;
    float h = 0, px = 1;
};

// ---------------------------------------------------------------------------
// The oracle
// ---------------------------------------------------------------------------
const char16_t *const kTokens[] = {
    u"a",      u"vd",   u"tolvaric", u"vendral", u"frame", u"iiii",   u"WWWW", u"of",     u"lorem",  u",",
    u".",      u"!",    u"?",        u")",       u"(",     u"\"",     u";",    u" ",      u"  ",     u" ",
    u"\n",     u" \n",  u"\t",       u"\u6F22",  u"\u5B57", u"\u300C", u"\u300D", u"\u3001", u"\u3002", u"\u3041",
    u"\u30FC", u"\uAC00", u"\uFF01", u"\uFF08", u"\uFF09", u"\u2019", u"\u00B0", u"\u201C",
};
// Bit 0x10 asks for a single line and is passed to the model as a field of its own. Five of the
// fifteen values carry it, so about a third of the random cases are single-line.
constexpr uint32_t kAligns[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 0x10, 0x11, 0x14, 0x15, 0x12};

// A code unit needs at most four hex digits, so the buffer has room for them and the terminator.
std::string Hex16(char16_t c) {
    char s[8];
    snprintf(s, sizeof s, "%04x", unsigned(c));
    return s;
}

// Writes 160 random cases to a file, lays out each one with FrTextBuild and compares the results
// with the model's output line by line. Numbers are compared in their FrHex form, so no rounding
// tolerance applies. Each random draw moves the generator on, so adding, removing or reordering a
// draw changes all the cases after it.
TEST_F(FrText, LinesMatchTheModelOfTheBreakerAndTheAlignments) {
    FrLcg rng;
    std::ostringstream cases, expected;
    std::vector<std::string> actual;
    for (uint32_t id = 0; id < 160; ++id) {
        std::u16string text;
        // The target runs from 0 to 60, so empty texts occur too. The last token may overshoot: 59
        // characters plus "tolvaric" make 67, which the resize below cuts back to 60.
        const uint32_t target = rng.Below(61);
        while (text.size() < target)
            text += kTokens[rng.Below(sizeof kTokens / sizeof kTokens[0])];
        text.resize(std::min<size_t>(text.size(), 60));
        // Zero is listed twice so that half of the cases use plain text flags.
        const uint32_t flags = (const uint32_t[]){0, 0, 1, 0x10}[rng.Below(4)];
        const float x0 = rng.Value(50);
        float width;
        switch (rng.Below(5)) {
        case 0: width = rng.Value(40); break;
        case 1: width = 40 + rng.Value(160); break;
        case 2: width = 200 + rng.Value(400); break;
        case 3: width = -rng.Value(20); break;  // inverted
        default: width = rng.Value(120); break;
        }
        const float y0 = rng.Value(30);
        // One case in ten gets an enormous height, which takes the line capacity far beyond what
        // ordinary rectangles reach.
        const float height = rng.Below(10) == 0 ? 5.0e6f : rng.Value(200);
        const float rect[4] = {x0, y0, x0 + width, y0 + height};
        const uint32_t align = kAligns[rng.Below(sizeof kAligns / sizeof kAligns[0])];
        const bool hasPen = rng.Below(4) == 0;
        // The elements of a braced list are evaluated from left to right, so x is drawn before y
        // on every compiler. Without a pen nothing is drawn here.
        float pen[2] = {hasPen ? rng.Value(100) : 0.0f, hasPen ? -rng.Value(40) : 0.0f};

        // The input has to be written before FrTextBuild runs, since the pen is reported again
        // after the call and by then may have moved.
        cases << "case " << id << " " << FrHex(h) << " " << FrHex(px) << " " << GrFontGetSize(font).height;
        for (float v : rect)
            cases << " " << FrHex(v);
        cases << " " << align << " " << ((align & 0x10) ? 1 : 0) << " " << (hasPen ? 1 : 0) << " " << FrHex(pen[0])
              << " " << FrHex(pen[1]) << "\n";
        cases << "text " << text.size();
        for (char16_t c : text)
            cases << " " << Hex16(c);
        cases << "\n";
        // The font's extents in pixels at its cell height, measured once.
        const float cell = float(GrFontGetSize(font).height);
        // There is one "ext" row for each start i, holding the width of every run from i to a
        // later end. For "abc" the rows are a, ab, abc; then b, bc; then c. Whole runs are
        // measured so that the model need not assume that a run is as wide as the sum of its
        // characters. An empty text has no rows.
        for (size_t i = 0; i < text.size(); ++i) {
            cases << "ext";
            for (size_t j = i + 1; j <= text.size(); ++j) {
                float w = 0;
                GrFontMeasure(font, text.c_str() + i, uint32_t(j - i), 1e30f, cell, flags, nullptr, &w);
                cases << " " << uint32_t(w);
            }
            cases << "\n";
        }

        Laid got;
        CArray<FrTextLine> lines{8};
        FrTextInfo info{kFrTextInfoBounds | kFrTextInfoConsumed | kFrTextInfoLines | (hasPen ? kFrTextInfoPen : 0u),
                        got.bounds, &got.consumed, &lines, pen};
        // Called directly and not through Layout, because the line offsets below are taken from
        // text.c_str() and need the string to be alive still.
        FrTextBuild(frame, text.c_str(), -1, rect, align, kFrStyleOwn, flags, 0, &info, nullptr);
        std::string head = std::to_string(id) + " lines " + std::to_string(lines.count) + " consumed " +
                           std::to_string(got.consumed) + " bounds";
        for (float b : got.bounds)
            head += " " + FrHex(b);
        head += " pen " + (hasPen ? FrHex(pen[0]) + " " + FrHex(pen[1]) : std::string("-"));
        actual.push_back(head);
        for (const FrTextLine &l : lines) {
            std::string line = "line " + std::to_string(l.start - text.c_str()) + " " + std::to_string(l.drawn) +
                               " " + std::to_string(l.consumed);
            for (float v : l.rect)
                line += " " + FrHex(v);
            actual.push_back(line);
        }
    }
    TempDir dir;
    const std::string path = dir.Path() + "/text_cases.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the model opens it.
    std::ofstream(path) << cases.str();
    int status = 0;
    const std::string out = FrRunModel("frame_text_model.py", path, &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream in(out);
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) {
        // Guards the index into actual when the model prints more lines than expected; the count
        // after the loop catches the opposite case, where it stops early.
        ASSERT_LT(n, actual.size()) << "the model laid out more lines";
        ASSERT_EQ(actual[n], line) << "at output line " << n;
        ++n;
    }
    EXPECT_EQ(n, actual.size());
}

// ---------------------------------------------------------------------------
// The documented cases
// ---------------------------------------------------------------------------
TEST_F(FrText, ABlankBreaksTheLineAndIsConsumed) {
    // One pixel of the font's cell less than the whole.
    const float w = Width(u"a b") - h / float(GrFontGetSize(font).height);
    // The blank counts as consumed by the line it ends: the first line takes "a" and the blank, 2
    // units, and the second takes "b", which makes 3 in all.
    const Laid l = Layout(u"a b", {0, 0, w, 200}, 0);
    EXPECT_EQ(l.Drawn(), (std::vector<std::u16string>{u"a", u"b"}));
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[0].consumed, 2u);
    EXPECT_EQ(l.consumed, 3u);
}

// The extra quarter pixel keeps rounding from pushing out the last letter that should fit, while
// being too little to let another one in. Other tests use it in the same way.
TEST_F(FrText, AWordWiderThanTheLineIsCutUnlessItFollowsAPen) {
    const float w = Width(u"vendr") + px / 4;
    const Laid cut = Layout(u"vendral", {0, 0, w, 200}, 0);
    EXPECT_EQ(cut.Drawn(), (std::vector<std::u16string>{u"vendr", u"al"}));
    float pen[2] = {px * 3, 0};
    // The pen takes 3 pixels of a line that is 3 pixels wider, so "vendr" would still fit after
    // it. The word is nevertheless not cut there: the first line stays empty, and the cut happens
    // on the next line, which starts at the left edge.
    const Laid moved = Layout(u"vendral", {0, 0, w + px * 3, 200}, 0, 0, pen);
    EXPECT_EQ(moved.Drawn(), (std::vector<std::u16string>{u"", u"vendr", u"al"}));
}

TEST_F(FrText, IdeographsBreakAnywhereButNotBeforeAClosingOrAfterAnOpeningBracket) {
    const std::u16string ideographs = u"\u6F22\u5B57\u6F22\u5B57";
    const float one = Width(u"\u6F22");
    EXPECT_EQ(Layout(ideographs, {0, 0, one * 2 + px / 4, 200}, 0).Drawn(),
              (std::vector<std::u16string>{u"\u6F22\u5B57", u"\u6F22\u5B57"}));
    // Room for two: the closing bracket would start line 2, so the
    // ideograph before it moves down too.
    EXPECT_EQ(Layout(u"\u6F22\u5B57\u300D", {0, 0, one * 2 + px / 4, 200}, 0).Drawn(),
              (std::vector<std::u16string>{u"\u6F22", u"\u5B57\u300D"}));
    // The opening bracket would end line 1: it moves down with what follows.
    EXPECT_EQ(Layout(u"\u6F22\u300C\u5B57", {0, 0, one * 2 + px / 4, 200}, 0).Drawn(),
              (std::vector<std::u16string>{u"\u6F22", u"\u300C\u5B57"}));
    // Asks about the place between the first two ideographs, given the start of the text and the
    // position of the second.
    EXPECT_EQ(FrTextCanBreak(ideographs.c_str(), ideographs.c_str() + 1), 1u);
}

TEST_F(FrText, ALineFeedEndsTheLineAndTrailingBlanksAreNotDrawn) {
    // The first line draws 2 units but consumes 5: the word, both blanks and the line feed. The
    // second line therefore starts exactly at "vd".
    const Laid l = Layout(u"of  \nvd", {0, 0, 1000, 200}, 0);
    EXPECT_EQ(l.Drawn(), (std::vector<std::u16string>{u"of", u"vd"}));
    EXPECT_EQ(l.lines[0].consumed, 5u);
}

TEST_F(FrText, CentredSingleLineDrawsOneCentredLineOfWhatFits) {
    const float w = Width(u"lorem lo") + px / 4;
    // A single line is cut where the width ends and does not go back to the last blank: "lorem lo"
    // is 8 units, and the remaining "rem" is neither drawn nor consumed.
    const Laid l = Layout(u"lorem lorem", {10, 0, 10 + w, 100}, 0x15);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].drawn, 8u);
    EXPECT_EQ(l.lines[0].consumed, 8u);
    // Centred vertically: the line's middle at the rectangle's.
    EXPECT_NEAR((l.lines[0].rect[1] + l.lines[0].rect[3]) / 2, 50.0f, px);
    EXPECT_NEAR((l.lines[0].rect[0] + l.lines[0].rect[2]) / 2, 10 + w / 2, px);
}

TEST_F(FrText, MeasuringNothingIsZero) {
    const float rect[4] = {0, 0, 300, 300};
    // Starting from -1 shows that zero is really written for an empty text and not just left over
    // from the initialisation.
    FrSize size{-1, -1};
    FrTextMeasure(&size, frame, u"", -1, rect, 0, kFrStyleOwn, 0, nullptr);
    EXPECT_EQ(size.w, 0.0f);
    EXPECT_EQ(size.h, 0.0f);
    FrTextMeasure(&size, frame, u"vd", -1, rect, 0, kFrStyleOwn, 0, nullptr);
    EXPECT_FLOAT_EQ(size.w, Width(u"vd"));
    EXPECT_FLOAT_EQ(size.h, h);
}

// The caller's info has neither the bounds flag nor a bounds pointer, yet the size has to be
// worked out. Both members must read the same after the call, so that the info can be used again.
TEST_F(FrText, MeasuringFillsWhatTheCallerAskedForAndLeavesItsInfoAsItWas) {
    // One pixel more than "lorem" leaves room for one word per line. The first line consumes 6
    // units with its blank and the second 5, giving the 11 checked below; the blank adds nothing
    // to the measured width.
    const float rect[4] = {0, 0, Width(u"lorem") + px, 300};
    CArray<FrTextLine> lines{4};
    uint32_t consumed = 0;
    FrTextInfo info{kFrTextInfoLines | kFrTextInfoConsumed, nullptr, &consumed, &lines, nullptr};
    FrSize size{};
    FrTextMeasure(&size, frame, u"lorem lorem", -1, rect, 0, kFrStyleOwn, 0, &info);
    EXPECT_EQ(info.flags, kFrTextInfoLines | kFrTextInfoConsumed);
    EXPECT_EQ(info.bounds, nullptr);
    EXPECT_EQ(lines.count, 2u);
    EXPECT_EQ(consumed, 11u);
    EXPECT_FLOAT_EQ(size.w, Width(u"lorem"));
    // The top of the first line minus the bottom of the second, which is the height of the whole
    // block.
    EXPECT_FLOAT_EQ(size.h, lines[0].rect[3] - lines[1].rect[1]);
    // A length stops the text before its terminator.
    FrTextMeasure(&size, frame, u"lorem lorem", 2, rect, 0, kFrStyleOwn, 0, nullptr);
    EXPECT_FLOAT_EQ(size.w, Width(u"lo"));
}

TEST_F(FrText, ALineStartThatAllowsABreakNeverStallsTheLayout) {
    // Only the line's own start allows a break in line 2; a break there
    // would consume nothing and leave every further line empty.
    const std::u16string text = u"\u6F22\u300C\u300C\u300C\u300C\u300C\u300C";
    const float w = Width(u"\u300C\u300C\u300C") + px / 4;
    const Laid l = Layout(text, {0, 0, w, 500}, 0);
    EXPECT_EQ(l.Drawn(), (std::vector<std::u16string>{u"\u6F22", u"\u300C\u300C\u300C", u"\u300C\u300C\u300C"}));
    EXPECT_EQ(l.consumed, 7u);
}

TEST_F(FrText, LineCapacityAndTheExclusiveTextFlags) {
    // The capacity is not simply height divided by line: with a line of 16, a height of 43 gives 2
    // lines and 44 gives 3. Zero height still holds one line, and the single flag gives 1 even at
    // height 100. From 4194304 on the table expects a fixed 1000, although a height just one less
    // gives 1398102.
    struct Capacity {
        float height, line;
        uint32_t single, lines;
    } capacities[] = {{0, 16, 0, 1}, {34, 16, 0, 2}, {43, 16, 0, 2}, {44, 16, 0, 3}, {100, 16, 1, 1},
                      {4194303, 1, 0, 1398102}, {4194304, 1, 0, 1000}};
    for (const Capacity &c : capacities)
        EXPECT_EQ(FrTextLineCapacity(c.height, c.line, c.single), c.lines) << c.height << " / " << c.line;
    // The rows agree with joining the three inputs by OR and then keeping just one of 0x01, 0x08,
    // 0x40 and 0x10, the first present in that order. Other bits pass through: 0x11 with 0x100
    // gives 0x101, and 0x48 with 0x02 gives 0x0A.
    struct Flags {
        uint32_t given, style, slot, out;
    } flags[] = {{0x01, 0x08, 0, 0x01}, {0x08, 0x40, 0x10, 0x08}, {0x40, 0x10, 0, 0x40},
                 {0x10, 0, 0x04, 0x14}, {0x11, 0x100, 0, 0x101}, {0x48, 0x02, 0, 0x0A}};
    for (const Flags &f : flags)
        EXPECT_EQ(FrTextCombineFlags(f.given, f.style, f.slot), f.out) << std::hex << f.given;
}

TEST_F(FrText, LayoutMisuseIsAnAssertion) {
    const float rect[4] = {0, 0, 100, 100};
    EXPECT_ASSERTS(FrTextBuild(frame, nullptr, -1, rect, 0, kFrStyleOwn, 0, 0, nullptr, nullptr));
    FrTextInfo none{0, nullptr, nullptr, nullptr, nullptr};
    CArray<HGrModel> models{4};
    // With neither an info nor a model array there is nowhere to put a result, which is itself a
    // misuse.
    EXPECT_ASSERTS(FrTextBuild(frame, u"vd", -1, rect, 0, kFrStyleOwn, 0, 0, nullptr, nullptr));
    FrTextInfo missing{kFrTextInfoBounds, nullptr, nullptr, nullptr, nullptr};
    EXPECT_ASSERTS(FrTextBuild(frame, u"vd", -1, rect, 0, kFrStyleOwn, 0, 0, &missing, nullptr));
    // The colour has a zero top byte but is not zero. Plain 0 is accepted as a colour by the other
    // tests; this value is refused, and no model may have been added by then.
    EXPECT_ASSERTS(FrTextBuild(frame, u"vd", -1, rect, 0, kFrStyleOwn, 0, 0x00FFFFFFu, &none, &models));
    EXPECT_EQ(models.count, 0u);
    // Id 69 is refused, while the same kind of call with id 79 is delivered in
    // ATextRequestReachesTheControlAsItsMessage.
    EXPECT_ASSERTS(FrSendTextMsg(frame, 69, u"vd", -1, rect, 0, 0, 0, nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// Models, layers and control requests
// ---------------------------------------------------------------------------
TEST_F(FrText, TextModelsGoToTheLayerOrToTheCallerAndTheLayer) {
    CArray<HGrModel> kept{4};
    // Text can only be added while the frame handles its draw message, so the calls are made from
    // inside the script. FrContentTick below is what triggers it.
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id != kFrMsgDraw || msg->frame != frame)
            return std::nullopt;
        const float rect[4] = {0, 0, 1000, 200};
        FrTextInfo none{0, nullptr, nullptr, nullptr, nullptr};
        // With a null model array the models go to layer 2 only; the next call also hands them to
        // the caller through kept, besides putting them in layer 3.
        FrAddText(frame, u"vd\nof", -1, rect, 0, kFrStyleOwn, 0, 0, &none, nullptr, 2);
        FrAddText(frame, u"lorem", -1, rect, 0, kFrStyleOwn, 0, 0xFF102030u, nullptr, &kept, 3);
        const FrTextParams params{u"frame", -1, {0, 0, 1000, 200}, 0, 0, 0, nullptr, nullptr};
        FrAddControlText(frame, &params);
        (void)value;
        return std::nullopt;
    };
    // The rectangles are written straight into the frame, so that it has a visible area when the
    // content tick runs.
    CFrame *f = FrLookup(frame);
    for (int i = 0; i < 4; ++i)
        f->rect.client[i] = f->rect.visible[i] = f->rect.frame[i] = (float[]){0, 0, 400, 300}[i];
    FrContentTick(0.0f);
    CArray<HGrModel> layer{4};
    ASSERT_EQ(FrContentGetLayerModels(&f->content, 2, &layer), 1u);
    EXPECT_EQ(layer.count, 2u) << "one model per line";
    ArrayTruncate(&layer, 0);
    ASSERT_EQ(FrContentGetLayerModels(&f->content, 3, &layer), 1u);
    ASSERT_EQ(layer.count, 1u);
    ASSERT_EQ(kept.count, 1u);
    // The two handles are separate values, so the test compares the objects behind them.
    EXPECT_EQ(HandleGetRecord(HandleOf(layer[0]))->object.load(), HandleGetRecord(HandleOf(kept[0]))->object.load())
        << "the layer holds a second handle on the caller's model";
    ArrayTruncate(&layer, 0);
    ASSERT_EQ(FrContentGetLayerModels(&f->content, 6, &layer), 1u);
    EXPECT_EQ(layer.count, 1u) << "control text goes to layer 6";
    // The handles in kept belong to the caller and are closed here. Those read from the layers are
    // not closed by the test.
    for (HGrModel m : kept)
        HandleClose(HandleOf(m));
    // Outside a draw message nothing is built.
    const float rect[4] = {0, 0, 100, 100};
    CArray<HGrModel> none{4};
    EXPECT_ASSERTS(FrAddText(frame, u"vd", -1, rect, 0, kFrStyleOwn, 0, 0, nullptr, &none, 2));
    // Closes whatever the refused call may have added, so that no handle is left open.
    for (HGrModel m : none)
        HandleClose(HandleOf(m));
}

TEST_F(FrText, ATextRequestReachesTheControlAsItsMessage) {
    FrTextParams seen{};
    uint32_t seenId = 0;
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id < kFrMsgFirstUser)
            return std::nullopt;
        seenId = msg->id;
        // The parameters are copied during the message, because the pointer is only good for the
        // length of the call. The text pointer inside is then compared by address: the control
        // receives the caller's own string.
        seen = *reinterpret_cast<const FrTextParams *>(value);
        return 77;
    };
    const float rect[4] = {1, 2, 3, 4};
    const char16_t *text = u"vendral";
    // The handler's 77 comes back as the result of the request. The length 3 is passed on as
    // given, though the text has seven characters.
    EXPECT_EQ(FrSendTextMsg(frame, 79, text, 3, rect, 0x14, 0x100, 9, nullptr, nullptr), 77u);
    EXPECT_EQ(seenId, 79u);
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.length, 3);
    EXPECT_EQ(seen.rect[2], 3.0f);
    EXPECT_EQ(seen.align, 0x14u);
    EXPECT_EQ(seen.textFlags, 0x100u);
    EXPECT_EQ(seen.control, 9u);
}

// ---------------------------------------------------------------------------
// Decoded text over the text system's fixture files
// ---------------------------------------------------------------------------
// The archive as the text cache reads it: named fixture blocks, readable or
// held back.
struct FixtureFiles {
    // Stands behind an HFile. It keeps its own copy of the name, so the handle does not depend on
    // the caller's buffer.
    struct Open {
        std::u16string name;
    };
    std::map<std::u16string, std::pair<std::string, bool>> files;
    static FixtureFiles *current;
};
FixtureFiles *FixtureFiles::current = nullptr;

// The entries work as pairs: what the open callback allocates with new the last one deletes, and
// the block obtained with malloc is released with free.
const TextFileIo kFixtureIo = {
    [](FileName name) -> HFile {
        if (!FixtureFiles::current->files.count(name))
            return nullptr;
        // The opened record is passed around as an opaque HFile, and the other callbacks cast it
        // back.
        return reinterpret_cast<HFile>(new FixtureFiles::Open{name});
    },
    [](HFile file) -> uint32_t {
        // Reports the readable flag, which stays 0 for a file until AllReadable sets it.
        return FixtureFiles::current->files.at(reinterpret_cast<FixtureFiles::Open *>(file)->name).second;
    },
    [](HFile file, uint32_t *size) -> void * {
        const std::string &data = FixtureFiles::current->files.at(reinterpret_cast<FixtureFiles::Open *>(file)->name).first;
        // malloc(0) may return null, which could be taken for a failed read, so an empty file
        // still gets one byte.
        void *copy = malloc(data.size() ? data.size() : 1);
        memcpy(copy, data.data(), data.size());
        *size = uint32_t(data.size());
        return copy;
    },
    [](HFile, void *data) { free(data); },
    [](HFile file) { delete reinterpret_cast<FixtureFiles::Open *>(file); },
};

// Adds three language files that begin held back, so a test can observe a request while it is
// still pending and then release it with AllReadable. Every decoded message is recorded in got.
class FrDecode : public FrText {
protected:
    void SetUp() override {
        FrText::SetUp();
        // Comes before the callbacks are installed, since they dereference current.
        FixtureFiles::current = &files;
        TextSetFileIoForTest(&kFixtureIo);
        TextSetFetchCallback([](uint32_t) {}, 1024);
        for (uint32_t n = 0; n < 3; ++n) {
            FileIdToName(8100 + n, names[n]);
            const std::string file = "display_en_file" + std::to_string(n) + ".bin";
            // The false holds the file back until AllReadable is called.
            files.files[names[n]] = {ReadWholeFile(VdSourcePath("/tests/Text/data/" + file)), false};
            rowNames[n] = names[n];
        }
        TextSetLanguageFiles(0, 3, rowNames);
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (msg->id == kFrMsgTextDecoded) {
                const auto *m = reinterpret_cast<const FrTextDecodedMsg *>(value);
                // The text is copied and recorded before onDecoded runs, because that handler may
                // destroy the frame or start another request. A nested answer is therefore
                // recorded after the one that caused it.
                got.push_back({msg->frame, m->slot, m->text});
                if (onDecoded)
                    onDecoded(msg->frame);
            }
            return std::nullopt;
        };
    }
    void TearDown() override {
        // The handler captures locals of the test body, which no longer exist at this point, so it
        // must go before the frames are torn down.
        onDecoded = nullptr;
        FrText::TearDown();
        TextSetFileIoForTest(nullptr);
        // Cleared last, once the callbacks that dereference it are no longer installed.
        FixtureFiles::current = nullptr;
    }
    // Marks every file readable and pumps a fixed number of times instead of waiting for
    // completion. Tests that care whether anything is left check the pending count themselves.
    void AllReadable() {
        for (auto &[name, file] : files.files)
            file.second = true;
        for (int n = 0; n < 8; ++n)
            TextPump(1000);
    }
    struct Got {
        HFrame frame;
        uint32_t slot;
        std::u16string text;
        bool operator==(const Got &) const = default;
    };
    FixtureFiles files;
    char16_t names[3][3];
    FileName rowNames[3];
    std::vector<Got> got;
    std::function<void(HFrame)> onDecoded;
};

TEST_F(FrDecode, AnEncodedStringArrivesAsMessage54ForItsSlot) {
    // The ids nest through parameter 10: 2050 reads "old", 1030 turns that into "old sword", and 5
    // puts it into "You find an old sword."
    const TextString sword = TextEncodeIdParams(5, {{10, TextEncodeIdParams(1030, {{10, TextEncodeId(2050)}})}});
    FrDecodeText(frame, sword, 3);
    EXPECT_TRUE(got.empty()) << "the files are not read yet";
    EXPECT_EQ(FrTextDecodePendingForTest(), 1u);
    AllReadable();
    EXPECT_EQ(got, (std::vector<Got>{{frame, 3, u"You find an old sword."}}));
    EXPECT_EQ(FrTextDecodePendingForTest(), 0u);
    // Cached now: the answer comes during the request itself.
    FrDecodeText(frame, TextEncodeId(2050), 4);
    // There is no pump between the request and this check, so the answer can only have come during
    // the call.
    EXPECT_EQ(got.back(), (Got{frame, 4, u"old"}));
}

TEST_F(FrDecode, ASecondRequestForTheSameSlotReplacesTheFirst) {
    const HFrame other = Create(0, kA);
    FrDecodeText(frame, TextEncodeIdParams(1030, {{10, TextEncodeId(2050)}}), 1);
    FrDecodeText(frame, TextEncodeIdParams(5, {{10, TextEncodeId(2050)}}), 1);
    FrDecodeText(frame, TextEncodeId(2050), 2);
    FrDecodeText(other, TextEncodeId(2050), 1);
    // Requests are keyed by frame and slot together. Of the four calls only the first two share a
    // key, which leaves 3 pending, and slot 1 of the first frame later hears the second text.
    EXPECT_EQ(FrTextDecodePendingForTest(), 3u);
    AllReadable();
    std::vector<Got> sorted = got;
    // Sorted by frame and then slot, so that the test does not depend on the order in which the
    // answers arrive.
    std::sort(sorted.begin(), sorted.end(),
              [](const Got &a, const Got &b) { return a.frame != b.frame ? a.frame < b.frame : a.slot < b.slot; });
    EXPECT_EQ(sorted, (std::vector<Got>{{frame, 1, u"You find an old."}, {frame, 2, u"old"}, {other, 1, u"old"}}));
}

TEST_F(FrDecode, DestroyingTheFrameCancelsItsRequests) {
    const HFrame other = Create(0, kA);
    FrDecodeText(frame, TextEncodeId(2050), 1);
    FrDecodeText(other, TextEncodeId(2050), 1);
    FrDestroy(other);
    EXPECT_EQ(FrTextDecodePendingForTest(), 1u);
    AllReadable();
    EXPECT_EQ(got, (std::vector<Got>{{frame, 1, u"old"}}));
}

TEST_F(FrDecode, AHandlerMayAskAgainOrDestroyItsFrame) {
    const HFrame other = Create(0, kA);
    // Done before any request, so that the ones below are answered while they are being made and
    // the handler runs inside FrDecodeText.
    AllReadable();
    // Asking again for the same slot from the handler: a new request, heard.
    int asked = 0;
    onDecoded = [&](HFrame f) {
        // The counter moves only for the first frame, and only its first answer asks again.
        // Without that limit, the immediate answers would recurse without end.
        if (f == frame && asked++ == 0)
            FrDecodeText(frame, TextEncodeId(5), 1);
        if (f == other)
            FrDestroy(other);
    };
    FrDecodeText(frame, TextEncodeId(2050), 1);
    FrDecodeText(other, TextEncodeId(2050), 7);
    // The order is the first answer for slot 1, the nested second answer for the same slot, then
    // slot 7 of the other frame, which destroys itself while being told.
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].slot, 1u);
    EXPECT_FALSE(FrIsValid(other));
    EXPECT_EQ(FrTextDecodePendingForTest(), 0u);
    EXPECT_ASSERTS(FrDecodeText(other, TextEncodeId(2050), 1));
}

}  // namespace

namespace {

TEST_F(FrDecode, NonclientTextsReadEmptyUntilDecodedAndAreDecodedAgainOnALanguageChange) {
    const TextString sword = TextEncodeIdParams(5, {{10, TextEncodeIdParams(1030, {{10, TextEncodeId(2050)}})}});
    FrSetNonclientText(frame, sword);
    FrSetNonclientKeyText(frame, TextEncodeId(2050));
    // Wrapped in a string so that the characters are compared and not the pointers. Until decoding
    // is done the getter returns an empty text, never null.
    EXPECT_EQ(std::u16string(FrGetNonclientText(frame)), u"") << "still being decoded";
    EXPECT_EQ(std::u16string(FrGetNonclientKeyText(frame)), u"");
    AllReadable();
    EXPECT_EQ(std::u16string(FrGetNonclientText(frame)), u"You find an old sword.");
    EXPECT_EQ(std::u16string(FrGetNonclientKeyText(frame)), u"old");

    FrSetLanguage(0, 1);
    EXPECT_EQ(std::u16string(FrGetNonclientText(frame)), u"You find an old sword.")
        << "decoded again from the kept encoding, not appended twice";
    FrSetNonclientText(frame, TextEncodeId(2050));
    EXPECT_EQ(std::u16string(FrGetNonclientText(frame)), u"old") << "a new text replaces the old";

    // An entry that holds only a key text asserts when asked for its main text, whereas a frame
    // with no entry at all just reads empty.
    const HFrame keyOnly = Create(0, kA);
    FrSetNonclientKeyText(keyOnly, TextEncodeId(2050));
    EXPECT_ASSERTS(FrGetNonclientText(keyOnly)) << "an entry with only a key text";
    EXPECT_EQ(std::u16string(FrGetNonclientText(Create(0, kA))), u"") << "no entry";
}

TEST_F(FrDecode, AFrameDestroyedWhileItsTextIsDecodingHearsNothing) {
    const HFrame other = Create(0, kA);
    FrSetNonclientText(other, TextEncodeIdParams(5, {{10, TextEncodeId(2050)}}));
    FrDestroy(other);
    AllReadable();  // the cancelled request must not reach the freed entry
    // Setting a text on the surviving frame afterwards shows that the cancelled request left the
    // stored texts usable.
    FrSetNonclientText(frame, TextEncodeId(2050));
    EXPECT_EQ(std::u16string(FrGetNonclientText(frame)), u"old");
}

}  // namespace
