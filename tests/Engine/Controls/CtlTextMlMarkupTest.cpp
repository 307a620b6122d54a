// The markup layout engine: tags, parameters, runs and log lines against an
// independent python model over a corpus of valid and malformed markup; the
// language's colours, links, quotes, images, messages and unknown tags as a
// table; text flowing beside an image, line heights, bullets, and texts cut
// at their given length.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlTextMlInt.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "TestSupport/TestPaths.h"

namespace {

// The style a walk starts from. The table test below repeats its link and hover colours as kLink
// and kHover, and the python model's run lines must start from the same values, so a change here
// has to be made in those places too. A text colour of 0 in an expected run means that no tag has
// set one.
constexpr MarkupStyle kBase = {0, 0xFF64BEEB, 256, 0xFF78D2FF, 0, 0, kFrStyleOwn, 0, 0};

// Encodes each UTF-16 unit by itself, in one to three bytes. The shifts bind tighter than the |,
// so U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. U+20AC takes the last branch and
// gives E2 82 AC.
std::string Utf8(const char16_t *text, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = text[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Unescape(const std::string &line) {
    std::u16string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            if (line[i + 1] == 'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (line[i + 1] == '\\') {
                out += u'\\';
                ++i;
                continue;
            }
            if (line[i + 1] == 'u') {
                // stoul throws when no hex digit follows, so a broken escape in the corpus stops
                // the test instead of changing the text silently.
                out += char16_t(std::stoul(line.substr(i + 2, 4), nullptr, 16));
                // Five here and one from the loop step over the six characters of the escape.
                i += 5;
                continue;
            }
        }
        // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended: byte
        // E9 becomes U+00E9, not U+FFE9. Each byte becomes one unit, so the corpus's UTF-8 is not
        // decoded here.
        out += char16_t(static_cast<unsigned char>(line[i]));
    }
    return out;
}

// %g drops trailing zeros, so 8.0f prints as "8" and 0.5f as "0.5". The model has to print numbers
// in the same form, because the lines are compared as strings.
std::string G(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}

// Pads to eight lowercase digits, so 0x1F prints as 0000001f.
std::string Hex8(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// A placed character of the measuring callback.
struct Glyph {
    char16_t c;
    // Both include the rectangle's origin. y grows upwards, so top is the upper edge of the
    // character and lower lines have smaller values: with the layout's top at 0 and a pitch of 12,
    // the second line has top -12.
    float x, top;
};

// The arguments of one image callback, copied by value so that a test can look at them after the
// walk has returned.
struct Placed {
    MarkupStyle style;
    FrPoint position;
    FrSize size, art;
    FrPoint viewPos;
    FrSize viewSize;
    HGrMaterial material;
};

// What one walk reported, in order.
struct Record {
    // Tags, runs, images and log lines share one list, so comparing it also checks the order
    // between the kinds, such as a log line that comes before the run after it.
    std::vector<std::string> events;
    std::vector<Glyph> glyphs;
    std::vector<Placed> images;
    std::vector<std::array<float, 4>> runRects;
    // What each call was offered, not what it placed: a run placed in pieces appears again with
    // its remaining characters. runStyles has the entry for the same index.
    std::vector<std::u16string> runs;
    std::vector<MarkupStyle> runStyles;
    // The font height of the frame's own style. Walk hands it to the pass and Measure uses it for
    // kFrStyleOwn, so the engine and the callback agree on the height of a line.
    float base = 10;
    float charWidth = 10;
    uint32_t maxPerCall = 0xFFFFFFFFu;
    uint32_t overPlace = 0;  // added to the placed count (a faulty callback)
};
// The callbacks and the log sink are plain functions and the passes here carry a null user
// pointer, so they find the record through this. Tests reset it by assigning Record{} to the
// fixture's member, which keeps the address valid.
Record *g_record = nullptr;

// Keeps the lines that begin with CtlTextMl. The test of the first character spares building a
// string for other messages, and the null test covers the time between adding the sink and setting
// g_record. Level 2 gets the plain prefix "log "; another level is spelled out, so a message
// logged at the wrong level fails the comparison.
void LogSink(uint32_t level, const char16_t *text) {
    if (g_record && text[0] == u'C' && std::u16string(text).rfind(u"CtlTextMl", 0) == 0)
        g_record->events.push_back((level == 2 ? "log " : "log(level " + std::to_string(level) + ") ") +
                                   Utf8(text, std::char_traits<char16_t>::length(text)));
}

// Prints the whole parameter block whatever the mask says, so fields that the tag did not give are
// compared with the model as well. The mask is hex without leading zeros, unlike the colours and
// the code.
void Trace(uint32_t code, const MarkupTagParams *p) {
    g_record->events.push_back(
        "tag " + Hex8(code) + " mask=" +
        [&] {
            char b[16];
            std::snprintf(b, sizeof b, "%x", p->mask);
            return std::string(b);
        }() +
        " artSize=" + G(p->artSize[0]) + "," + G(p->artSize[1]) + " halign=" + std::to_string(p->halign) +
        " consumeV=" + std::to_string(p->consumeV) + " fileId=" + std::to_string(p->fileId) +
        " textFlow=" + std::to_string(p->textFlow) + " color=" + Hex8(p->color) + " size=" + G(p->size[0]) + "," +
        G(p->size[1]) + " hoverColor=" + Hex8(p->hoverColor) + " viewPos=" + G(p->viewPos[0]) + "," + G(p->viewPos[1]) +
        " viewSize=" + G(p->viewSize[0]) + "," + G(p->viewSize[1]) + " value=" + std::to_string(p->value));
}

std::string RunEvent(const MarkupStyle *s, const char16_t *text, uint32_t n) {
    std::string shown;
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c >= 32 && c < 127 && c != u'\\') {
            shown += char(c);
        } else {
            char b[8];
            // Six characters and the terminator, seven in all, fit the buffer of eight.
            std::snprintf(b, sizeof b, "\\u%04x", unsigned(c));
            shown += b;
        }
    }
    return "run " + std::to_string(s->linkId) + " " + Hex8(s->linkColour) + " " + std::to_string(s->linkTextFlags) +
           " " + Hex8(s->hoverColour) + " " + Hex8(s->textColour) + " " + std::to_string(s->textFlags) + " " +
           std::to_string(int32_t(s->textStyle)) + " " + std::to_string(s->indentDepth) + " " +
           std::to_string(s->linkActive) + " |" + shown + "|";
}

// Places every character it is given, at no size.
void PlaceAll(const MarkupStyle *style, const float *, float *, float *, uint32_t *count, const char16_t *text,
              void *) {
    // Pen, extents and count are left as they came. An unchanged count tells the walk that the
    // whole run was placed, so a run is not offered again in pieces and the events depend on the
    // markup alone.
    g_record->events.push_back(RunEvent(style, text, *count));
    g_record->runs.emplace_back(text, *count);
    g_record->runStyles.push_back(*style);
}

// Fixed-width characters in lines of the style's height and a pitch of two
// more, from the pen on, while a whole line fits above the rectangle's
// bottom.
void Measure(const MarkupStyle *style, const float *rect, float *pen, float *extents, uint32_t *count,
             const char16_t *text, void *) {
    // The rectangle is left, bottom, right, top, and the pen is relative to its top left corner,
    // with y going negative downwards. On entry count is the number of characters offered, on
    // return the number placed; the walk offers the rest again in another call.
    Record *r = g_record;
    r->runs.emplace_back(text, *count);
    r->runStyles.push_back(*style);
    r->runRects.push_back({rect[0], rect[1], rect[2], rect[3]});
    const float h = style->textStyle == kFrStyleOwn ? r->base : FrFontGetHeight(style->textStyle);
    const float width = rect[2] - rect[0];
    float x = pen[0], y = pen[1];
    uint32_t placed = 0;
    for (; placed < *count && placed < r->maxPerCall; ++placed) {
        // A line break counts as placed but leaves no glyph, so the glyph list can be shorter than
        // the count.
        if (text[placed] == u'\n') {
            x = 0;
            y -= h + 2;
            continue;
        }
        float nx = x, ny = y;
        // A character that ends exactly at the right edge still fits: in a column of 160 the
        // sixteenth starts at 150 and ends at 160, and the seventeenth wraps. Asking for x > 0
        // lets a character wider than the column be placed at the start of a line instead of
        // wrapping without end.
        if (x > 0 && x + r->charWidth > width) {
            nx = 0;
            ny = y - (h + 2);
        }
        const float top = rect[3] + ny;
        // The wrapped position is still in nx and ny here. Stopping before it is stored leaves the
        // pen behind the last placed character, not on a line that did not fit.
        if (top - h < rect[1])
            break;
        x = nx;
        y = ny;
        r->glyphs.push_back({text[placed], rect[0] + x, top});
        // Left, bottom, right, top of the character. The extents grow to take it in, so they end
        // up covering the glyphs of several calls.
        const float g[4] = {rect[0] + x, top - h, rect[0] + x + r->charWidth, top};
        extents[0] = std::min(extents[0], g[0]);
        extents[1] = std::min(extents[1], g[1]);
        extents[2] = std::max(extents[2], g[2]);
        extents[3] = std::max(extents[3], g[3]);
        x += r->charWidth;
    }
    // The next run goes on from here, which is how text on both sides of a tag stays on one line.
    pen[0] = x;
    pen[1] = y;
    *count = placed + r->overPlace;
}

void Image(const MarkupStyle *style, HGrMaterial material, const FrPoint *position, const FrSize *size,
           const FrSize *art, const FrPoint *viewPos, const FrSize *viewSize, void *) {
    g_record->images.push_back({*style, *position, *size, *art, *viewPos, *viewSize, material});
    // Position and material are left out of the event line, so the comparison with the model does
    // not cover them. Tests that care read them from the images list.
    g_record->events.push_back("img size=" + G(size->w) + "," + G(size->h) + " art=" + G(art->w) + "," + G(art->h) +
                               " viewPos=" + G(viewPos->x) + "," + G(viewPos->y) + " viewSize=" + G(viewSize->w) + "," +
                               G(viewSize->h));
}

// Sets up two fonts, 10 and 20 high, and routes log lines and callbacks into one record. Tests
// either compare the record's events as text or look at its glyphs, images and runs.
class CtlTextMlMarkupTest : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        const uint32_t white = 0xFFFFFFFF;
        FrTextStyleDefine(0, 0, 0, &white, u"Body");
        // Style 2 names font 3, which is defined below with a height of 20. This is what makes
        // <font=2> twice as high as the base line.
        FrTextStyleDefine(2, 3, 0, &white, u"Header");
        const FrCellSize body{10, 10}, header{20, 20};
        FrFontDefine(0, 0, 0, 0, &body, 0, nullptr, nullptr);
        FrFontDefine(0, 0, 3, 0, &header, 0, nullptr, nullptr);
        FrUpdateScreenMetrics(1024, 768);
        LogAddSink(LogSink);
        // Tag events are off unless a test installs Trace, so the other tests see just runs,
        // images and log lines.
        CtlTextMlSetTagTraceForTest(nullptr);
        g_record = &record;
    }
    // The sink, the trace and the bullet are set through free functions and would outlast the
    // test, so they are put back here even when a test stopped halfway. The bullet goes before the
    // base fixture is torn down.
    void TearDown() override {
        LogRemoveSink(LogSink);
        CtlTextMlSetTagTraceForTest(nullptr);
        CtlTextMlSetBullet(nullptr, nullptr, nullptr, nullptr, nullptr);
        g_record = nullptr;
        FrFixture::TearDown();
    }
    // One walk over text inside layout, with two (empty) image materials.
    void Walk(const std::u16string &text, MarkupTextRunProc run, const float *layout = nullptr,
              uint32_t length = kStrUnbounded, float *extents = nullptr, MarkupImageProc image = Image) {
        // The top is at y = 0 and the text runs down into negative values. The size is large
        // enough that the corpus and the table do not depend on wrapping.
        static const float kWide[4] = {0, -100000, 100000, 0};
        // Two entries make index 1 the last valid one, which the expected message for <img=3>
        // spells out as "max image index = 1". Null handles will do, as the callback just records
        // them.
        const HGrMaterial images[2] = {};
        MarkupPass pass{record.base, extents, text.c_str(), length, images, 2, image, run, nullptr};
        CtlTextMl::Markup(&kBase, layout ? layout : kWide, &pass);
    }
    std::vector<std::string> Logs() const {
        std::vector<std::string> out;
        for (const std::string &e : record.events) {
            // Matches both forms written by LogSink, "log " and "log(level N) ", so a message at
            // an unexpected level is not filtered away.
            if (e.rfind("log", 0) == 0)
                out.push_back(e);
        }
        return out;
    }
    Record record;
};

TEST_F(CtlTextMlMarkupTest, TagsRunsAndMessagesMatchThePythonModelOverTheCorpus) {
    // The model reads the same corpus file and prints, for each case, a "case" line followed by
    // the events it expects. The walk's events are then compared with them as whole lists, so a
    // missing, extra or reordered line fails.
    const std::string corpus = VdSourcePath("/tests/Engine/Controls/data/markup_corpus.txt");
    const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                        VdSourcePath("/tests/Engine/Controls/markup_model.py") + " " + corpus);
    ASSERT_EQ(model.status, 0) << model.output;
    std::vector<std::vector<std::string>> expected;
    {
        std::istringstream lines(model.output);
        std::string line;
        while (std::getline(lines, line)) {
            // A case line opens a new list and the lines after it go into that list. The model's
            // output must therefore begin with a case line, since back() needs a list to exist.
            if (line.rfind("case ", 0) == 0)
                expected.emplace_back();
            else if (line != "end")
                expected.back().push_back(line);
        }
    }
    std::ifstream file(corpus);
    std::string line;
    size_t index = 0;
    CtlTextMlSetTagTraceForTest(Trace);
    while (std::getline(file, line)) {
        // The model must skip the same empty and comment lines, or the index would pair a text
        // with the events of another.
        if (line.empty() || line.rfind("//", 0) == 0)
            continue;
        ASSERT_LT(index, expected.size());
        record.events.clear();
        Walk(Unescape(line), PlaceAll);
        EXPECT_EQ(record.events, expected[index]) << "case " << index << ": " << line;
        ++index;
    }
    // Catches a model that saw more cases than the loop did; the assertion inside the loop catches
    // the opposite.
    EXPECT_EQ(index, expected.size());
    // Keeps the test from passing on a corpus that is empty or nearly so.
    EXPECT_GE(index, 60u) << "the corpus is read whole";
}

TEST_F(CtlTextMlMarkupTest, ColoursLinksQuotesImagesMessagesAndUnknownTags) {
    struct Run {
        std::u16string text;
        uint32_t textColour, linkColour, hoverColour, textFlags;
    };
    struct Case {
        const char *what;
        std::u16string markup;
        std::vector<Run> runs;
        std::vector<std::string> logs;
        size_t images;
    };
    const uint32_t kLink = 0xFF64BEEB, kHover = 0xFF78D2FF;
    // Raising a channel by 30 adds 0x1E: 30 80 FF becomes 4E 9E FF, and F0 E1 01 becomes FF FF 1F,
    // where F0 is clamped and E1 reaches FF exactly. A colour of six digits gets an alpha of FF.
    // An expected context opens a quote that is not closed and stops at the tag's end, so
    // "<zz>after" is logged as "<zz>. One fault can log several lines: after "12" the comma ends
    // the value, and the parameter reader then meets ",5>" as a name.
    const Case cases[] = {
        {"a named colour, and white without a value",
         u"<c=@ItemRare>text</c><c>w",
         {{u"text", 0xFFFFD24F, kLink, kHover, 0}, {u"w", 0xFFFFFFFF, kLink, kHover, 0}},
         {},
         0},
        {"a link colour raises each channel by 30 for the hover colour",
         u"<a=7 color=#3080FF>x",
         {{u"x", 0, 0xFF3080FF, 0xFF4E9EFF, 0}},
         {},
         0},
        {"a channel of 0xF0 stops at 0xFF", u"<a color=#F0E101>x", {{u"x", 0, 0xFFF0E101, 0xFFFFFF1F, 0}}, {}, 0},
        {"a quote shows three characters literally",
         u"<quote=3><b>x",
         {{u"<b>", 0, kLink, kHover, 0}, {u"x", 0, kLink, kHover, 0}},
         {},
         0},
        {"an image index past the images",
         u"<img=3 size=(8,8)>",
         {},
         {"log CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is 3, but only 2 image filenames "
          "have been specified (max image index = 1). Context: \"<img=3 size=(8,8)>"},
         0},
        {"a file id the archive lacks",
         u"<img fileId=0 size=(8,8)>",
         {},
         {"log CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID 0 does not exist in this "
          "client's archive. Context: \"<img fileId=0 size=(8,8)>"},
         0},
        {"a digit separator ends a value",
         u"<c color=12,5>",
         {},
         {"log CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text for "
          "an unsigned integer. If this is because of a numerical substitution being made during text decoding, "
          "please use \"[nosep]\" to remove these digit serperators. Context: \"12,5>",
          "log CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: \",5>"},
         0},
        {"one coordinate without its delimiter",
         u"<img=0 size=(10)>",
         {},
         {"log CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but could not be "
          "found. Context: \")>",
          "log CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"size=(10)>",
          "log CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be specified. Example: "
          "\"size=(32,32)\" Context: \"<img=0 size=(10)>"},
         0},
        {"one coordinate of two",
         u"<img=0 size=(10,)>",
         {},
         {"log CtlTextMl::ConvertParamCoordinateFloat() ERROR: 2 dimensions were expected, but only 1 dimension(s) "
          "could be parsed out. Context: \"(10,)>",
          "log CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"size=(10,)>",
          "log CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be specified. Example: "
          "\"size=(32,32)\" Context: \"<img=0 size=(10,)>"},
         0},
        {"an unknown tag is skipped up to its end",
         u"<zz>after",
         {{u"after", 0, kLink, kHover, 0}},
         {"log CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"<zz>"},
         0},
        {"an image with a valid index is placed", u"<img=1 size=(8,4)>", {}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from an empty record, as the counts checked below would otherwise include the
        // rows before.
        record = Record{};
        Walk(c.markup, PlaceAll);
        // Has to be fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(record.runs.size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(record.runs[i], c.runs[i].text);
            EXPECT_EQ(record.runStyles[i].textColour, c.runs[i].textColour);
            EXPECT_EQ(record.runStyles[i].linkColour, c.runs[i].linkColour);
            EXPECT_EQ(record.runStyles[i].hoverColour, c.runs[i].hoverColour);
            EXPECT_EQ(record.runStyles[i].textFlags, c.runs[i].textFlags);
        }
        EXPECT_EQ(Logs(), c.logs);
        EXPECT_EQ(record.images.size(), c.images);
    }
}

TEST_F(CtlTextMlMarkupTest, TextFlowsBesideALeftImageUntilItPassesTheImageUnlessFlowIsOff) {
    // Lines of 10 with a pitch of 12 in a column 200 wide; the image is 40 x
    // 30 at the top left, so three lines (to 34 below the top) fit beside it.
    const std::u16string text(100, u'x');
    struct Case {
        const char *flow;
        // The last x follows from the line lengths. Below the image, 12 characters on the final
        // line put the last one at 11 * 10 = 110. With flow off, 4 characters starting at 40 put
        // it at 40 + 30 = 70.
        float fourthLineX, fourthLineTop, lastX;
    } cases[] = {
        {"", 0, -36, 110},             // then 20 a line: 20 + 20 + 12
        {" textFlow=0", 40, -36, 70},  // still 16 a line: 16 + 16 + 16 + 4
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flow);
        record = Record{};
        const float layout[4] = {0, -1000, 200, 0};
        float extents[4] = {};
        const std::string tag = std::string("<img=0 size=(40,30) halign=left") + c.flow + ">";
        Walk(std::u16string(tag.begin(), tag.end()) + text, Measure, layout, kStrUnbounded, extents);
        ASSERT_EQ(record.images.size(), 1u);
        EXPECT_EQ(record.images[0].position.x, 0.0f);
        // An image's position is its lower left corner, so 30 high at the top of the layout gives
        // y = -30.
        EXPECT_EQ(record.images[0].position.y, -30.0f);
        ASSERT_EQ(record.glyphs.size(), text.size()) << "every character placed";
        const Glyph &first = record.glyphs[0];
        EXPECT_EQ(first.x, 40.0f) << "beside the image";
        EXPECT_EQ(first.top, 0.0f);
        // Three lines of 16 come before it, so index 48 is the first character of the fourth line,
        // at 3 * -12 = -36. This is the line where the two rows part.
        const Glyph &fourth = record.glyphs[3 * 16];  // 16 characters fit in 160
        EXPECT_EQ(fourth.x, c.fourthLineX);
        EXPECT_EQ(fourth.top, c.fourthLineTop);
        EXPECT_EQ(record.glyphs.back().x, c.lastX) << "later lines keep the column";
        EXPECT_EQ(extents[0], 0.0f) << "the image's left edge";
        EXPECT_EQ(extents[3], 0.0f);
        EXPECT_EQ(extents[2], 200.0f);

        // A pass without an image callback (measuring, drawing) flows the
        // text the same way and measures the image too.
        const std::vector<Glyph> placed = record.glyphs;
        record = Record{};
        float unplaced[4] = {};
        Walk(std::u16string(tag.begin(), tag.end()) + text, Measure, layout, kStrUnbounded, unplaced, nullptr);
        EXPECT_TRUE(record.images.empty());
        ASSERT_EQ(record.glyphs.size(), placed.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(record.glyphs[i].x, placed[i].x) << i;
            EXPECT_EQ(record.glyphs[i].top, placed[i].top) << i;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(unplaced[i], extents[i]) << i;
    }
}

TEST_F(CtlTextMlMarkupTest, AFontOfAnotherHeightStartsANewLine) {
    struct Case {
        const char16_t *markup;
        // The values for 'c', the third glyph. After "ab" the pen stands at 20, so going on gives
        // x 20 on the first line. The new line is 10 down, the pass's base height, and not the
        // pitch of 12 that Measure uses for its own wraps.
        float secondTop, secondX;
    } cases[] = {
        {u"ab<font=2>cd", -10, 0},  // 20 high against the base 10: a new line, one base line down
        {u"ab<font=0>cd", 0, 20},   // the same height: the line goes on
        {u"ab<font>cd", 0, 20},     // the frame's own style
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.markup, c.markup + std::char_traits<char16_t>::length(c.markup)).c_str());
        record = Record{};
        const float layout[4] = {0, -1000, 200, 0};
        Walk(c.markup, Measure, layout);
        ASSERT_EQ(record.glyphs.size(), 4u);
        EXPECT_EQ(record.glyphs[2].top, c.secondTop);
        EXPECT_EQ(record.glyphs[2].x, c.secondX);
    }
}

TEST_F(CtlTextMlMarkupTest, AListItemPlacesTheBulletBeforeItsIndentedText) {
    const FrSize art{16, 16}, size{16, 16};
    // The offset moves the bullet up by 3: its lower edge is at -23 and its upper edge at -7,
    // while the line of text begins at -10.
    const FrPoint view{0, 0}, offset{0, 3};
    CtlTextMlSetBullet(u"bullet.tga", &art, &view, &size, &offset);
    ASSERT_TRUE(CtlTextMlGetBulletForTest());
    const float layout[4] = {0, -1000, 200, 0};
    Walk(u"a<li>b</li>c", Measure, layout);
    ASSERT_EQ(record.images.size(), 1u);
    // A new line (10 down), then x = 0 - 16 - 5 + 0 + 30 and y = -10 - 16 + 3.
    EXPECT_EQ(record.images[0].position.x, 9.0f);
    EXPECT_EQ(record.images[0].position.y, -23.0f);
    EXPECT_EQ(record.images[0].material, CtlTextMlGetBulletForTest());
    EXPECT_EQ(record.images[0].viewSize.w, 16.0f);
    ASSERT_EQ(record.glyphs.size(), 3u);
    EXPECT_EQ(record.glyphs[1].x, 30.0f) << "one indent step of three base lines";
    EXPECT_EQ(record.glyphs[1].top, -10.0f);
    // The pen is relative to the rectangle. The indent moves the rectangle by 30 and 'b' takes the
    // pen from 0 to 10; once the indent is gone, the same pen value of 10 puts 'c' at x = 10.
    EXPECT_EQ(record.glyphs[2].x, 10.0f) << "the indent ends with the item; the pen stays where it was";

    // A size on the tag replaces the bullet's; without a bullet nothing is placed.
    record = Record{};
    Walk(u"<li size=(8,6)>b", Measure, layout);
    ASSERT_EQ(record.images.size(), 1u);
    EXPECT_EQ(record.images[0].size.w, 8.0f);
    EXPECT_EQ(record.images[0].size.h, 6.0f);
    CtlTextMlSetBullet(nullptr, nullptr, nullptr, nullptr, nullptr);
    record = Record{};
    Walk(u"<li>b", Measure, layout);
    EXPECT_TRUE(record.images.empty());
}

TEST_F(CtlTextMlMarkupTest, QuotedCharactersStayLiteralWhenARunIsPlacedInPieces) {
    // The column beside the image holds three lines of two characters, so
    // the nine quoted characters are placed six, then three.
    const float layout[4] = {0, -1000, 40, 0};
    Walk(u"<img=0 size=(20,30)><quote=9><b>xy<b>zw<b>v", Measure, layout);
    // The first call is offered the nine quoted characters and places "<b>xy<", the second gets
    // the other three. The quote's count has to carry over to the second call, or its remaining
    // characters would be taken for markup.
    const std::vector<std::u16string> runs = {u"<b>xy<b>z", u"b>z", u"w", u"v"};
    EXPECT_EQ(record.runs, runs);
    ASSERT_EQ(record.runStyles.size(), 4u);
    EXPECT_EQ(record.runStyles[1].textFlags, 0u) << "the rest of the quote is text";
    EXPECT_EQ(record.runStyles[3].textFlags, 1u) << "the <b> after the quote is a tag";
    // Six and three from the quote, then 'w' and 'v'.
    ASSERT_EQ(record.glyphs.size(), 11u);
    EXPECT_EQ(record.glyphs[6].x, 0.0f) << "the rest below the image at full width";
    EXPECT_EQ(record.glyphs[6].top, -36.0f);
}

TEST_F(CtlTextMlMarkupTest, TextsCutAtTheirLengthAreNeverReadFurther) {
    // Each text is copied into a buffer of exactly its length, without a
    // terminator: a read past it fails under the address sanitizer.
    const char16_t *texts[] = {
        u"<c=#12",
        u"<c=@ItemR",
        u"<img=1 size=(10,",
        u"<img=1 size=(10,10",
        u"<quote=50>abc",
        u"<quote>ab",
        u"<a=7 color=#30",
        u"<fo",
        u"<",
        u"text<b",
        u"<b x",
        u"<img=0 size=(4,4) halign=le",
        u"<c=12,",
        u"<zz",
        u"ab\ncd",
    };
    CtlTextMlSetTagTraceForTest(Trace);
    for (const char16_t *t : texts) {
        const size_t n = std::char_traits<char16_t>::length(t);
        SCOPED_TRACE(Utf8(t, n));
        // Walk cannot be used here: it takes a std::u16string, whose c_str() has a terminator
        // behind the text, and reading one unit too far would go unnoticed.
        std::unique_ptr<char16_t[]> exact(new char16_t[n]);
        std::copy(t, t + n, exact.get());
        record = Record{};
        const HGrMaterial images[2] = {};
        const float layout[4] = {0, -1000, 200, 0};
        MarkupPass pass{10, nullptr, exact.get(), uint32_t(n), images, 2, Image, Measure, nullptr};
        CtlTextMl::Markup(&kBase, layout, &pass);
        // The walk moves pass.text along as it reads, so after the call it shows how far the text
        // was consumed.
        EXPECT_EQ(pass.text, exact.get() + n) << "the walk ends at the length";
        for (const std::u16string &run : record.runs)
            EXPECT_LE(run.size(), n);
    }
    // A terminator before the length ends the text there.
    record = Record{};
    // The explicit length keeps the null inside the string; built from the pointer alone, the
    // string would end after "ab". The walk is given length 5 and still has to stop at the null.
    Walk(std::u16string(u"ab\0cd", 5), Measure, nullptr, 5);
    EXPECT_EQ(record.runs, std::vector<std::u16string>{u"ab"});
}

TEST_F(CtlTextMlMarkupTest, CallerMistakesStillAssert) {
    // Measure now reports one character more than it placed, 4 of the 3 offered, and the walk must
    // assert instead of moving past the run.
    record.overPlace = 1;
    EXPECT_ASSERTS(Walk(u"abc", Measure));
    record.overPlace = 0;
    // A callback that starts a second walk.
    static bool nested;
    nested = false;
    auto inner = [](const MarkupStyle *, const float *, float *, float *, uint32_t *, const char16_t *, void *) {
        const float layout[4] = {0, -10, 10, 0};
        MarkupPass pass{10, nullptr, u"x", kStrUnbounded, nullptr, 0, nullptr, PlaceAll, nullptr};
        // The assertion of the inner walk is caught inside the callback, so the outer walk does
        // not see it and can finish. The callback leaves its count alone, which reports the outer
        // run as placed.
        try {
            CtlTextMl::Markup(&kBase, layout, &pass);
        } catch (const EdAssertError &) {
            nested = true;
        }
    };
    Walk(u"abc", inner);
    EXPECT_TRUE(nested);
    // The walk is usable again after a failed one.
    record = Record{};
    Walk(u"ok", PlaceAll);
    EXPECT_EQ(record.runs, std::vector<std::u16string>{u"ok"});
}

}  // namespace
