// The markup layout engine: token tables, parameter and value parsers, the
// style rebuild from the tag stack, image tags and the walk itself.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Token.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplayInt.h"
#include "Engine/Controls/CtlTextMlInt.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"

using ctl_display::Release;
using ctl_display::Second;

namespace {

// ---------------------------------------------------------------------------
// Token tables
// ---------------------------------------------------------------------------
enum ParamKind : uint32_t { kKindAlign, kKindCoord, kKindUnsigned, kKindColour };

// Names carry their "<" or "</", since Tag looks up the text from the "<" on. A new paired tag
// needs both rows and a case in RebuildStyle; a plain one needs a case in Tag.
constexpr CTokenRow kTagRows[] = {
    {u"<br", kMarkupTagBr},
    {u"<brx", kMarkupTagBrx},
    {u"<img", kMarkupTagImg},
    {u"<p", kMarkupTagP},
    {u"<quote", kMarkupTagQuote},
    {u"<a", kMarkupTagA | kMarkupTagOpen},
    {u"</a", kMarkupTagA | kMarkupTagClose},
    {u"<b", kMarkupTagB | kMarkupTagOpen},
    {u"</b", kMarkupTagB | kMarkupTagClose},
    {u"<c", kMarkupTagC | kMarkupTagOpen},
    {u"</c", kMarkupTagC | kMarkupTagClose},
    {u"<font", kMarkupTagFont | kMarkupTagOpen},
    {u"</font", kMarkupTagFont | kMarkupTagClose},
    {u"<indent", kMarkupTagIndent | kMarkupTagOpen},
    {u"</indent", kMarkupTagIndent | kMarkupTagClose},
    {u"<li", kMarkupTagLi | kMarkupTagOpen},
    {u"</li", kMarkupTagLi | kMarkupTagClose},
    {u"<u", kMarkupTagU | kMarkupTagOpen},
    {u"</u", kMarkupTagU | kMarkupTagClose},
    {u"<s", kMarkupTagS | kMarkupTagOpen},
    {u"</s", kMarkupTagS | kMarkupTagClose},
};

// The "=" is part of the name, so a parameter without one is never found. The ids serve as mask
// bits and as indices into kParamKinds.
constexpr CTokenRow kParamRows[] = {
    {u"halign=", kMarkupParamHalign},
    {u"artSize=", kMarkupParamArtSize},
    {u"consumeV=", kMarkupParamConsumeV},
    {u"fileId=", kMarkupParamFileId},
    {u"color=", kMarkupParamColor},
    {u"size=", kMarkupParamSize},
    {u"hoverColor=", kMarkupParamHoverColor},
    {u"textFlow=", kMarkupParamTextFlow},
    {u"viewPos=", kMarkupParamViewPos},
    {u"viewSize=", kMarkupParamViewSize},
    {u"=", kMarkupParamValue},
};
// Ordered by parameter index, so a new parameter goes in the same place here. The tag's own value
// is of the unsigned kind, but ConvertParamUnsigned also reads colours and style names, which is
// how "<c=@Quest" works.
constexpr ParamKind kParamKinds[] = {kKindAlign,  kKindCoord,    kKindUnsigned, kKindUnsigned, kKindColour,  kKindCoord,
                                     kKindColour, kKindUnsigned, kKindCoord,    kKindCoord,    kKindUnsigned};

// The ids are the halign codes that MarkupTagImage switches on; a new name needs a case in both of
// its switches.
constexpr CTokenRow kAlignRows[] = {{u"center", 1}, {u"left", 2}, {u"right", 3}};

constexpr CTokenRow kColourRows[] = {
    {u"CinName", 0xFFFFD373},       {u"ItemAssign", 0xFF6CC16D},  {u"ItemCommon", 0xFFFFFFFF},
    {u"ItemCustom", 0xFFA0A0A0},    {u"ItemEnhance", 0xFFA0F5F8}, {u"ItemRestrict", 0xFFF67D4D},
    {u"ItemUncommon", 0xFFB38AEC},  {u"ItemSell", 0xFFFFFF00},    {u"ItemRare", 0xFFFFD24F},
    {u"Label", 0xFFFFEAB8},         {u"ItemUnique", 0xFF00FF00},  {u"Quest", 0xFF00FF00},
    {u"ItemUniquePvp", 0xFFED1C24}, {u"SkillDull", 0xFFA0A0A0},   {u"ItemDull", 0xFFA0A0A0},
    {u"Warning", 0xFFED0002},       {u"ItemBasic", 0xFFFFFFFF},   {u"ItemBonus", 0xFFA0F5F8},
};

// The longest name any table holds, plus room: a candidate longer than this
// matches nothing.
constexpr uint32_t kNameChars = 16;
// "@" and "$" names.
constexpr uint32_t kValueNameChars = 80;

constexpr uint32_t kImageTextureFlags = 48;
constexpr uint32_t kImageTextureOp = 7;
constexpr uint32_t kImageStage = 410;
constexpr uint32_t kBulletStage = 18;

// An open tag with its parameters, kept so that RebuildStyle can work the style out again whenever
// another tag closes.
struct TagEntry {
    uint32_t code;
    MarkupTagParams params;
};

struct Bullet {
    HGrMaterial material;
    FrSize artSize;
    FrPoint viewPos;
    FrSize size;
    FrPoint offset;
};

// An image that text is still flowing beside, with its rectangle in layout coordinates.
// ReleasePassedImages drops it once the text has gone below it.
struct Pending {
    uint32_t textFlow;
    float rect[4];
};

// The module's state: the tables (built on first use, once), the walk's
// current style and tag stack, and the list bullet.
struct MarkupState {
    bool built = false;
    CTokenTable tags, params, aligns, colours;
    // Valid during a walk. Callbacks receive its address, so a style they want to keep has to be
    // copied.
    MarkupStyle style{};
    CArray<TagEntry> stack{16};
    Bullet bullet{};
    bool walking = false;
#if VD_TEST_BUILD
    MarkupTagTrace trace = nullptr;
#endif
};
MarkupState g_ml;

template <size_t N>
void Build(CTokenTable *table, const CTokenRow (&rows)[N]) {
    TokenTableInit(table, uint32_t(N), rows);
}

// The public parsers call this as well as Markup, since they can be used without a walk.
void Tables() {
    if (g_ml.built)
        return;
    Build(&g_ml.tags, kTagRows);
    Build(&g_ml.params, kParamRows);
    Build(&g_ml.aligns, kAlignRows);
    Build(&g_ml.colours, kColourRows);
    g_ml.built = true;
}

// ---------------------------------------------------------------------------
// Text helpers: every read is checked against end.
// ---------------------------------------------------------------------------
bool IsBlank(char16_t c) {
    // Codes 9 to 13 run from tab to carriage return, so a tag may be spread over several lines.
    return c == 32 || (c >= 9 && c <= 13);
}

const char16_t *SkipBlanks(const char16_t *p, const char16_t *end) {
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

// Stopping at ">" matters for recovery: skipping a bad value never swallows the end of its tag.
const char16_t *SkipToBlankOrClose(const char16_t *p, const char16_t *end) {
    while (p < end && !IsBlank(*p) && *p != u'>')
        ++p;
    return p;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Looks [from, to) up as a whole keyword.
bool FindToken(const CTokenTable *table, const char16_t *from, const char16_t *to, uint32_t *id) {
    char16_t name[kNameChars + 1];
    // The length is compared in 64 bits before it is narrowed, and before anything is copied into
    // the fixed buffer.
    if (to <= from || uint64_t(to - from) > kNameChars)
        return false;
    // The table takes a terminated string and the slice has no terminator of its own, hence the
    // copy.
    const uint32_t n = uint32_t(to - from);
    MemCopy(name, from, n * sizeof(char16_t));
    name[n] = 0;
    return TokenTableFind(table, name, id) != 0;
}

// ---------------------------------------------------------------------------
// Reporting: each message names its context as the text from a point to the
// text's end; the formatted line is cut right after its first ">", so the
// quoted context ends with the offending tag.
// ---------------------------------------------------------------------------
struct Context {
    char16_t text[kLogLineChars];
    Context(const char16_t *from, const char16_t *end) {
        uint32_t n = 0;
        // Stops one short of the buffer to keep room for the terminator; a longer context is cut.
        while (from + n < end && n + 1 < kLogLineChars)
            ++n;
        if (n)
            MemCopy(text, from, n * sizeof(char16_t));
        text[n] = 0;
    }
};

template <typename... Args>
void Report(StrFormatW<Args...> format, const Args &...args) {
    char16_t line[kLogLineChars];
    StrPrintfW(line, kLogLineChars, format, args...);
    // A context "foo=1>Hello" is logged as "foo=1>". The character after the ">" is at worst the
    // terminator, so the write stays inside the string.
    if (char16_t *close = StrFindCharW(line, u'>', kLogLineChars); close && close[0] == u'>')
        close[1] = 0;
    // The line is passed as an argument and not as the format, because it quotes outside text that
    // may contain percent signs.
    LogPrintfW(2, u"%s", static_cast<const char16_t *>(line));
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------
const char16_t *ValueName(const char16_t *p, const char16_t *end, char16_t (&name)[kValueNameChars + 1]) {
    const char16_t *to = SkipToBlankOrClose(p, end);
    // An empty name and one over 80 characters both fail without a message; the parameter parser
    // that called logs the failure.
    if (to == p || uint64_t(to - p) > kValueNameChars)
        return nullptr;
    const uint32_t n = uint32_t(to - p);
    MemCopy(name, p, n * sizeof(char16_t));
    name[n] = 0;
    return to;
}

}  // namespace

namespace CtlTextMl {

// The first character picks the form: "#", "@", "$", "0x" or a decimal digit. Not all failures are
// logged here: an unknown name or a wrong first character just returns null.
const char16_t *ConvertParamUnsigned(const char16_t *text, const char16_t *end, uint32_t *out, uint32_t warn) {
    ASSERT(text && end && out);
    Tables();
    *out = 0xFFFFFFFFu;
    const char16_t *p = text;
    if (p >= end)
        return nullptr;
    if (*p == u'#') {
        uint32_t rgb = 0;
        for (uint32_t i = 1; i <= 6; ++i) {
            // The distance to the end is checked before the digit is read. "#32F00d" gives
            // 0xFF32F00D, with the alpha added, and any characters after the sixth digit are left
            // for the caller.
            const int d = uint64_t(end - p) > i ? HexValue(p[i]) : -1;
            if (d < 0) {
                const Context c(text, end);
                Report(
                    u"CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that "
                    u"should be a set of six hex digits. Both upper and lower case letters are accepted. "
                    u"Example of a correct number: \"#32F00d\". Context: \"%s\".",
                    static_cast<const char16_t *>(c.text));
                return nullptr;
            }
            rgb = rgb << 4 | uint32_t(d);
        }
        *out = 0xFF000000u | rgb;
        return p + 7;
    }
    if (*p == u'@' || *p == u'$') {
        char16_t name[kValueNameChars + 1];
        const char16_t *after = ValueName(p + 1, end, name);
        if (!after)
            return nullptr;
        if (*p == u'@') {
            uint32_t colour = 0;
            if (!TokenTableFind(&g_ml.colours, name, &colour))
                return nullptr;
            *out = colour;
        } else {
            // A negative result means the style name is unknown; it is refused before the cast
            // would turn it into a huge index.
            const int32_t style = FrTextStyleFind(name);
            if (style < 0)
                return nullptr;
            *out = uint32_t(style);
        }
        return after;
    }
    // Only a small "x" is accepted, and no alpha is added, unlike the "#" form. At most eight
    // digits are read: "0x1F" gives 31, and "0x" alone gives 0.
    if (p + 1 < end && p[0] == u'0' && p[1] == u'x') {
        p += 2;
        uint32_t v = 0;
        for (uint32_t i = 0; i < 8 && p < end && HexValue(*p) >= 0; ++i, ++p)
            v = v << 4 | uint32_t(HexValue(*p));
        *out = v;
        return p;
    }
    if (*p < u'0' || *p > u'9')
        return nullptr;
    uint32_t v = 0;
    // The sum wraps at 32 bits, so 4294967297 reads as 1.
    while (p < end && *p >= u'0' && *p <= u'9')
        v = v * 10u + uint32_t(*p++ - u'0');
    // This is only a warning, and the value read so far stands: "1,234" gives 1 and returns at the
    // comma, whose rest ConvertParamSeries then refuses as a parameter name.
    if (warn && p < end && (*p == u',' || *p == u'.')) {
        const Context c(text, end);
        Report(
            u"CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text "
            u"for an unsigned integer. If this is because of a numerical substitution being made during text "
            u"decoding, please use \"[nosep]\" to remove these digit serperators. Context: \"%s\".",
            static_cast<const char16_t *>(c.text));
    }
    *out = v;
    return p;
}

const char16_t *ConvertParamCoordinateFloat(const char16_t *text, const char16_t *end, uint32_t dimensions,
                                            float *out) {
    ASSERT(text && end && out && dimensions);
    // Every failure inside the loop clears the values not yet read, so the caller never meets an
    // unset number.
    auto zeroFrom = [&](uint32_t i) {
        for (; i < dimensions; ++i)
            out[i] = 0.0f;
    };
    const char16_t *p = text;
    if (p >= end || *p != u'(') {
        const Context c(text, end);
        Report(
            u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left parenthesis. "
            u"Example: \"(200, 100)\" Context: \"%s\".",
            static_cast<const char16_t *>(c.text));
        zeroFrom(0);
        return nullptr;
    }
    ++p;
    // "(32, 16)" gives 32 and 16. Dimensions go through the unsigned parser, so a minus sign
    // fails, and "(1.5, 2)" stops at the "." where a comma is expected.
    for (uint32_t i = 0; i < dimensions; ++i) {
        p = SkipBlanks(p, end);
        if (p >= end || *p == u')' || *p == u'>') {
            const Context c(text, end);
            Report(
                u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u "
                u"dimension(s) could be parsed out. Context: \"%s\".",
                dimensions, i, static_cast<const char16_t *>(c.text));
            zeroFrom(i);
            return nullptr;
        }
        uint32_t v = 0;
        // The separator warning is off, since a comma after the digits is the normal delimiter
        // here.
        const char16_t *after = ConvertParamUnsigned(p, end, &v, 0);
        if (!after) {
            zeroFrom(i);
            return nullptr;
        }
        out[i] = float(v);
        p = SkipBlanks(after, end);
        if (i + 1 < dimensions) {
            if (p < end && *p == u',') {
                ++p;
            } else {
                const Context c(p, end);
                Report(
                    u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but "
                    u"could not be found. Context: \"%s\".",
                    static_cast<const char16_t *>(c.text));
                // Dimension i has been stored already, so clearing starts with the next one.
                zeroFrom(i + 1);
                return nullptr;
            }
        }
    }
    // A text that ends after the last value closes the pair as well.
    if (p >= end)
        return end;
    if (*p == u')')
        return p + 1;
    // The tag's own ">" ends the pair too; it stays for the tag to close on.
    if (*p == u'>')
        return p;
    // More values than asked for end up here: "(1, 2, 3)" with two dimensions fails although both
    // are stored. ConvertParamSeries reads into a local pair and so drops them.
    const Context c(text, end);
    Report(
        u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but the coordinate's end "
        u"was not found after %u dimensions were parsed out. Context: \"%s\".",
        dimensions, dimensions, static_cast<const char16_t *>(c.text));
    return nullptr;
}

const char16_t *ConvertParamSeries(const char16_t *text, const char16_t *end, MarkupTagParams *out) {
    ASSERT(text && end && out);
    Tables();
    MemZero(out, sizeof *out);
    const char16_t *first = SkipBlanks(text, end);
    const char16_t *p = text;
    // Each branch moves p forward by at least one character, so even badly broken markup ends the
    // loop.
    while (p < end && *p != u'>') {
        if (IsBlank(*p)) {
            ++p;
            continue;
        }
        // A name runs up to and including its "=".
        const char16_t *nameEnd = p;
        // For "size=(32,32)" this stops at the "=" and "size=" is looked up. In "<img=3" the
        // series starts at the "=" itself, which is the name of the tag's own value.
        while (nameEnd < end && !IsBlank(*nameEnd) && *nameEnd != u'>' && *nameEnd != u'=')
            ++nameEnd;
        uint32_t index = 0;
        if (nameEnd >= end || *nameEnd != u'=' || !FindToken(&g_ml.params, p, nameEnd + 1, &index)) {
            const Context c(p, end);
            Report(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: \"%s\".",
                   static_cast<const char16_t *>(c.text));
            p = SkipToBlankOrClose(p, end);
            continue;
        }
        const char16_t *value = nameEnd + 1;
        // The first occurrence wins. Going on from the value means its text is then read as a
        // name, and normally logged and skipped as one.
        if (out->mask & (1u << index)) {
            const Context c(first, end);
            Report(
                u"CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and ignored. Full "
                u"Context: \"%s\".",
                static_cast<const char16_t *>(c.text));
            p = value;
            continue;
        }
        // Stays null unless a value was read; the code after the switch tells success from failure
        // by it alone.
        const char16_t *after = nullptr;
        switch (kParamKinds[index]) {
        case kKindAlign: {
            const char16_t *to = SkipToBlankOrClose(value, end);
            uint32_t align = 0;
            if (FindToken(&g_ml.aligns, value, to, &align)) {
                out->halign = align;
                after = to;
            }
            break;
        }
        case kKindCoord: {
            // Read into a local first, so a failed pair leaves the field at zero.
            float pair[2];
            after = ConvertParamCoordinateFloat(value, end, 2, pair);
            if (after) {
                float *field = index == kMarkupParamArtSize   ? out->artSize
                               : index == kMarkupParamSize    ? out->size
                               : index == kMarkupParamViewPos ? out->viewPos
                                                              : out->viewSize;
                field[0] = pair[0];
                field[1] = pair[1];
            }
            break;
        }
        case kKindUnsigned:
        case kKindColour: {
            uint32_t v = 0;
            after = ConvertParamUnsigned(value, end, &v, 1);
            if (after) {
                uint32_t *field = index == kMarkupParamConsumeV     ? &out->consumeV
                                  : index == kMarkupParamFileId     ? &out->fileId
                                  : index == kMarkupParamColor      ? &out->color
                                  : index == kMarkupParamHoverColor ? &out->hoverColor
                                  : index == kMarkupParamTextFlow   ? &out->textFlow
                                                                    : &out->value;
                *field = v;
            }
            break;
        }
        }
        if (after) {
            // The bit is set only after a good value, so Has never reports a parameter that was
            // refused.
            out->mask |= 1u << index;
            p = after;
            continue;
        }
        const Context c(p, end);
        switch (kParamKinds[index]) {
        case kKindAlign:
            Report(u"CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: \"%s\".",
                   static_cast<const char16_t *>(c.text));
            break;
        case kKindColour:
            Report(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid color detected. Context: \"%s\".",
                   static_cast<const char16_t *>(c.text));
            break;
        case kKindCoord:
            Report(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"%s\".",
                   static_cast<const char16_t *>(c.text));
            break;
        case kKindUnsigned:
            Report(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: \"%s\".",
                   static_cast<const char16_t *>(c.text));
            break;
        }
        // Skipping starts at the value and ends at the first blank. From "(1, x)" it passes "(1,"
        // and the loop then logs "x)" as a bad name of its own.
        p = SkipToBlankOrClose(value, end);
    }
    return p;
}

}  // namespace CtlTextMl

namespace {

// ---------------------------------------------------------------------------
// The walk
// ---------------------------------------------------------------------------
uint32_t Has(const MarkupTagParams &p, uint32_t index) {
    // Returns the bit itself and not 0 or 1, so test it only for non-zero.
    return p.mask & (1u << index);
}

// Adds 30 to each colour channel, capped at 255, and keeps the alpha: 0xFF6CF000 becomes
// 0xFF8AFF1E. It gives a link with its own colour a lighter hover colour.
uint32_t Raise(uint32_t colour) {
    uint32_t out = colour & 0xFF000000u;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        uint32_t channel = ((colour >> shift) & 0xFF) + 30;
        if (channel > 255)
            channel = 255;
        out |= channel << shift;
    }
    return out;
}

// Starts over from the base and applies the open tags from oldest to newest. Inner tags therefore
// win, and closing any one of them brings back just what the others ask for.
void RebuildStyle(const MarkupStyle &base) {
    MarkupStyle s = base;
    for (const TagEntry &e : g_ml.stack) {
        const MarkupTagParams &p = e.params;
        switch (e.code & 0xFFFF) {
        case kMarkupTagA:
            s.linkActive = 1;
            s.linkId = Has(p, kMarkupParamValue) ? int32_t(p.value) : -1;
            if (Has(p, kMarkupParamColor)) {
                s.linkColour = p.color;
                s.hoverColour = Raise(p.color);
            }
            // Must follow the colour test, which sets a derived hover colour; an explicit one
            // replaces it.
            if (Has(p, kMarkupParamHoverColor))
                s.hoverColour = p.hoverColor;
            break;
        case kMarkupTagB:
            // The flags add up, so bold, struck and underlined can hold at once. Two nested "<b"
            // need two closings before the bit goes.
            s.textFlags |= 1;
            break;
        case kMarkupTagU:
            s.textFlags |= 0x100;
            break;
        case kMarkupTagS:
            s.textFlags |= 0x80;
            break;
        case kMarkupTagC:
            // Without a value the colour is opaque white, not the text style's own colour.
            s.textColour = Has(p, kMarkupParamValue) ? p.value : 0xFFFFFFFFu;
            break;
        case kMarkupTagFont:
            s.textStyle = Has(p, kMarkupParamValue) ? p.value : kFrStyleOwn;
            break;
        case kMarkupTagIndent:
        case kMarkupTagLi:
            // Nested indents and list items count alike. Markup turns the difference in depth into
            // a shift of the column.
            ++s.indentDepth;
            break;
        default:
            break;
        }
    }
    g_ml.style = s;
}

bool Empty(const float *r) {
    // Written as a negation so that inverted rectangles and ones with a NaN count as empty too. A
    // run that covered nothing keeps its inverted extents and is recognised here.
    return !(r[2] > r[0] && r[3] > r[1]);
}

// The state of one walk. The y axis points up: text starts at the top edge, index 3, and moves
// towards smaller values.
struct Walk {
    const MarkupStyle *base;
    const float *layout;  // L
    MarkupPass *pass;
    const char16_t *end;
    // The column open to text now, {x0, y0, x1, y1}. It starts as the layout and is narrowed by
    // images and indents; index 1 is raised to the bottom of an image while text runs beside it.
    float P[4];
    // The height from which the next run or image hangs down. It only falls during a walk, and the
    // pen is measured from it.
    float T;
    float px = 0, py = 0;
    // N is the line height of the current style, O that height plus 2, and U one indent step of
    // three base line heights. Markup refreshes N and O in every turn; U stays fixed.
    float N = 0, O = 0, U = 0;
    CArray<Pending> pending{4};
    bool lineHasText = false, stop = false, styleChanged = false;
    uint32_t quote = 0;  // 0xFFFFFFFF: the rest of the text
    bool extentsUsed = false;

    float LineHeight(const MarkupStyle &s) const {
        return s.textStyle == kFrStyleOwn ? pass->baseLineHeight : FrFontGetHeight(s.textStyle);
    }
    void NewLine(float h) {
        // The pen's y is zero or negative, so adding it moves to the current line before the step
        // down: from 100 with py -14 and h 12 the new top is 74.
        T += py - h;
        px = py = 0;
    }
    void Merge(const float *r) {
        if (!pass->extents || Empty(r))
            return;
        float *e = pass->extents;
        // The extents start as zeros, so the first rectangle replaces them. A union would pull the
        // origin into the measured size.
        if (!extentsUsed || Empty(e)) {
            for (int i = 0; i < 4; ++i)
                e[i] = r[i];
            extentsUsed = true;
            return;
        }
        e[0] = r[0] < e[0] ? r[0] : e[0];
        e[1] = r[1] < e[1] ? r[1] : e[1];
        e[2] = r[2] > e[2] ? r[2] : e[2];
        e[3] = r[3] > e[3] ? r[3] : e[3];
    }
    void ReleasePassedImages();
    void Tag();
    void Run();
    void ImageTag(const MarkupTagParams &params, const char16_t *tagText);
    bool MarkupTagImage(const MarkupTagParams &params, float *R, float *imageRect, const char16_t *tagText);
    void Bullet(const MarkupTagParams &params);
};

// Called by Run once the text has reached the lower limit of the column. It drops the images that
// end there, gives their width back and sets a new lower limit.
void Walk::ReleasePassedImages() {
    bool removed = false, widened = false;
    // The index does not move on after a removal, because the last entry has just been put in this
    // place and still has to be checked.
    for (uint32_t i = 0; i < pending.count;) {
        // A copy, since the slot may be overwritten further down.
        const Pending e = pending[i];
        if (e.rect[1] < P[1]) {
            ++i;
            continue;
        }
        removed = true;
        // The column is widened only on the side where the image stood, up to the edge of the
        // layout. With a text flow of 0 the text stays narrow below the image.
        if (e.textFlow) {
            px = 0;
            if (e.rect[0] < P[0])
                P[0] = layout[0];
            if (e.rect[2] > P[2])
                P[2] = layout[2];
            widened = true;
        }
        pending[i] = pending[pending.count - 1];
        ArrayTruncate(&pending, pending.count - 1);
    }
    if (!removed)
        return;
    // Back to the bottom of the layout first; the loop below then raises it to the highest bottom
    // edge among the images still beside the text.
    P[1] = layout[1];
    if (widened) {
        // Moves one pitch below the last line, since text laid in the wider column starts afresh:
        // top 200, py -28 and N 12 give 158.
        T += py - N - 2;
        py = 0;
    }
    for (const Pending &e : pending) {
        if (e.rect[1] > P[1])
            P[1] = e.rect[1];
    }
}

// R comes in as the free column and goes out as what the image leaves of it. imageRect is written
// only on success, and every later exit has to give back the material handle taken on the way.
bool Walk::MarkupTagImage(const MarkupTagParams &params, float *R, float *imageRect, const char16_t *tagText) {
    const Context c(tagText, end);
    // This and the next check only warn. When both an index and a file id are given, the index is
    // used, as it is tested first.
    if (Has(params, kMarkupParamViewSize) && !Has(params, kMarkupParamArtSize))
        Report(
            u"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify a view size without also "
            u"specifying the artwork size. Context: \"%s\".",
            static_cast<const char16_t *>(c.text));
    if (Has(params, kMarkupParamValue) && Has(params, kMarkupParamFileId))
        Report(
            u"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify both an image index and a "
            u"file ID. Only one will be used. Context: \"%s\".",
            static_cast<const char16_t *>(c.text));
    HGrMaterial material{};
    if (Has(params, kMarkupParamValue)) {
        const uint32_t count = pass->imageCount;
        if (params.value >= count) {
            // With no images the highest index is printed as 0; subtracting from an unsigned 0
            // would print a huge number.
            Report(
                u"CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is %u, but only %u image "
                u"filenames have been specified (max image index = %u). Context: \"%s\".",
                params.value, count, count ? count - 1 : 0u, static_cast<const char16_t *>(c.text));
            return false;
        }
        // A handle of its own, so that Release at the exits is right for a borrowed image and for
        // one made here alike.
        material = Second(pass->images[params.value]);
    } else if (!Has(params, kMarkupParamFileId)) {
        Report(
            u"CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be "
            u"specified. Examples: \"img=3\" or \"img fileId=1337\". Context: \"%s\".",
            static_cast<const char16_t *>(c.text));
        return false;
    } else {
        const uint32_t id = params.fileId;
        if (id == 0 || id > kFileMaxId || !FileIdExists(nullptr, id, 0)) {
            Report(
                u"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u does not exist in "
                u"this client's archive. Context: \"%s\".",
                id, static_cast<const char16_t *>(c.text));
            return false;
        }
        char16_t name[3];
        FileIdToName(id, name);
        // The material is made only if there is a callback to take it; measuring and drawing need
        // just the sizes.
        if (pass->imageProc)
            material = CtlTextMlMakeImageMaterial(name);
        if (pass->imageProc && !material) {
            // The archive holds the file, but nothing could be made of it.
            Report(
                u"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u could not be "
                u"loaded. Context: \"%s\".",
                id, static_cast<const char16_t *>(c.text));
            return false;
        }
    }
    if (!Has(params, kMarkupParamSize)) {
        Report(
            u"CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be specified. Example: "
            u"\"size=(32,32)\" Context: \"%s\".",
            static_cast<const char16_t *>(c.text));
        Release(&material);
        return false;
    }
    // Defaults: left aligned, artwork as large as the placement, view from the corner (0, 0) and
    // as large as the placement.
    const uint32_t halign = Has(params, kMarkupParamHalign) ? params.halign : 2;
    const FrSize size{params.size[0], params.size[1]};
    const FrSize art = Has(params, kMarkupParamArtSize) ? FrSize{params.artSize[0], params.artSize[1]} : size;
    const FrPoint viewPos =
        Has(params, kMarkupParamViewPos) ? FrPoint{params.viewPos[0], params.viewPos[1]} : FrPoint{0, 0};
    const FrSize viewSize = Has(params, kMarkupParamViewSize) ? FrSize{params.viewSize[0], params.viewSize[1]} : size;
    const uint32_t consumeV = Has(params, kMarkupParamConsumeV) ? params.consumeV : 0;
    // The image callback divides by the art size, so a zero from the markup must not get past
    // here.
    if (!(size.w > 0 && size.h > 0 && art.w > 0 && art.h > 0 && viewSize.w > 0 && viewSize.h > 0)) {
        Report(
            u"CtlTextMl::MarkupTagImage() ERROR: All size parameters must have dimensions greater than zero. "
            u"Context: \"%s\".",
            static_cast<const char16_t *>(c.text));
        Release(&material);
        return false;
    }
    if (px > 0) {
        py -= N;
        px = 0;
    }
    // The image hangs from the top of the column: top 200 and height 32 put its bottom at 168.
    const float y = R[3] + py - size.h;
    float x = R[0];
    switch (halign) {
    case 1:
        // In a column from 0 to 300 an image 100 wide starts at 150 - 50 = 100.
        x = (R[0] + R[2]) / 2 - size.w / 2;
        break;
    case 2:
        x = R[0];
        break;
    case 3:
        x = R[2] - size.w;
        break;
    default:
        ASSERTMSG(false, "CtlTextMl: an image alignment the parser cannot give");
    }
    const FrPoint position{x, y};
    if (pass->imageProc)
        pass->imageProc(&g_ml.style, material, &position, &size, &art, &viewPos, &viewSize, pass->user);
    imageRect[0] = x;
    imageRect[1] = y;
    imageRect[2] = x + size.w;
    imageRect[3] = y + size.h;
    switch (halign) {
    case 1:
        // Equal left and right edges tell ImageTag that no text fits beside a centred image; only
        // the lowered top is used.
        R[0] = R[2] = 0;
        R[3] -= size.h;
        break;
    case 2:
        // From {0, 0, 300, 200} a left image of 32 by 32 leaves {32, 168, 300, 200}. With consumeV
        // the top drops to the bottom as well, and the empty column sends the text below the
        // image.
        R[0] += size.w;
        R[1] = R[3] - size.h;
        if (consumeV)
            R[3] = R[1];
        break;
    case 3:
        R[2] -= size.w;
        R[1] = R[3] - size.h;
        if (consumeV)
            R[3] = R[1];
        break;
    default:
        ASSERTMSG(false, "CtlTextMl: an image alignment the parser cannot give");
    }
    Release(&material);
    return true;
}

// A walk without an image callback still lays the image out, so that every
// pass of one text (measure, arrange, draw) narrows the column alike and
// the measured extents hold the image; only the placing is left out.
void Walk::ImageTag(const MarkupTagParams &params, const char16_t *tagText) {
    // Text has been placed before, so the image starts one pitch below the last line and not on
    // top of it.
    if (lineHasText)
        T += py - N - 2;
    float R[4] = {P[0], P[1], P[2], T};
    px = py = 0;
    float imageRect[4];
    // A refused image still ends the line it stood in, because the top and the pen have been moved
    // already. The column stays as it was.
    if (!MarkupTagImage(params, R, imageRect, tagText))
        return;
    if (R[2] <= R[0] || R[3] <= R[1]) {
        // No room beside the image: the column keeps its width, the text goes on below, and there
        // is nothing to release later.
        T = R[3];
    } else {
        // If another image already limits the column and ends higher, its bottom stays the limit,
        // so that its release is not missed.
        if (R[1] < P[1])
            R[1] = P[1];
        for (int i = 0; i < 4; ++i)
            P[i] = R[i];
        T = R[3];
        // Without the parameter the text takes the full width again below the image.
        const uint32_t flow = Has(params, kMarkupParamTextFlow) ? params.textFlow : 1;
        // The column was narrowed, so the image must be remembered; otherwise ReleasePassedImages
        // could never widen the column again.
        ArrayPush(&pending, Pending{flow, {imageRect[0], imageRect[1], imageRect[2], imageRect[3]}});
    }
    // Done without an image callback too, since the measure pass depends on it.
    Merge(imageRect);
}

void Walk::Bullet(const MarkupTagParams &params) {
    const ::Bullet &b = g_ml.bullet;
    // Without a registered bullet there is nothing to place.
    if (!pass->imageProc || !b.material)
        return;
    // The size given with the "<li" only changes the placement and the view; artwork size, view
    // position and offset stay those registered.
    const FrSize size = Has(params, kMarkupParamSize) ? FrSize{params.size[0], params.size[1]} : b.size;
    // The column moves by U only when Markup rebuilds the style in its next turn, so U is added
    // here by hand. With a left edge of 0, a base line of 12, a bullet 8 wide and no offset, x is
    // 36 - 8 - 6 = 22.
    const FrPoint position{P[0] - size.w - 0.5f * pass->baseLineHeight + b.offset.x + U, T - size.h + b.offset.y};
    pass->imageProc(&g_ml.style, b.material, &position, &size, &b.artSize, &b.viewPos, &size, pass->user);
}

void Walk::Tag() {
    const char16_t *at = pass->text;
    const char16_t *nameEnd = at + 1;
    while (nameEnd < end && !IsBlank(*nameEnd) && *nameEnd != u'=' && *nameEnd != u'>')
        ++nameEnd;
    uint32_t code = 0;
    // A "<" meant as plain text ends up here too: in "a < b" everything up to the next ">" is
    // dropped, or the rest of the text if there is none. A literal "<" needs a quote tag before
    // it.
    if (!FindToken(&g_ml.tags, at, nameEnd, &code)) {
        const Context c(at, end);
        Report(u"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"%s\".",
               static_cast<const char16_t *>(c.text));
        const char16_t *p = nameEnd;
        while (p < end && *p != u'>')
            ++p;
        pass->text = p < end ? p + 1 : end;
        return;
    }
    MarkupTagParams params;
    const char16_t *close = CtlTextMl::ConvertParamSeries(nameEnd, end, &params);
    ASSERTMSG(close == end || *close == u'>', "CtlTextMl: the parameters did not end at the tag's end");
    // The position moves past the tag before the tag acts, so every path below makes progress.
    pass->text = close < end ? close + 1 : end;
#if VD_TEST_BUILD
    if (g_ml.trace)
        g_ml.trace(code, &params);
#endif
    // Closing codes contain the opening bit as well, so this test must compare both bits and come
    // before the one for opening tags.
    if ((code & kMarkupTagClose) == kMarkupTagClose) {
        const uint32_t open = (code & 0xFFFF) | kMarkupTagOpen;
        // The newest matching opener goes, even if others were opened after it: in
        // "<b><c=@Quest>x</b>y" the y keeps its colour. A closing tag without an opener changes
        // nothing.
        for (uint32_t i = g_ml.stack.count; i-- > 0;) {
            if (g_ml.stack[i].code == open) {
                // Moves the later entries down by one. Their order has to survive, since
                // RebuildStyle lets later tags win.
                ArrayMoveElements(&g_ml.stack, i, i + 1, g_ml.stack.count - i - 1);
                ArrayTruncate(&g_ml.stack, g_ml.stack.count - 1);
                break;
            }
        }
        // The style is rebuilt at the start of Markup's next turn, where the line height and the
        // indent are adjusted with it.
        styleChanged = true;
        return;
    }
    if (code & kMarkupTagOpen) {
        ArrayPush(&g_ml.stack, TagEntry{code, params});
        styleChanged = true;
        if ((code & 0xFFFF) == kMarkupTagLi) {
            // The item starts on a new line before the bullet is placed, because the bullet hangs
            // from the top of that line.
            NewLine(N);
            Bullet(params);
        }
        return;
    }
    switch (code) {
    case kMarkupTagBr:
        NewLine(N);
        break;
    case kMarkupTagBrx:
        // One and a half lines, snapped to a pixel: 12 gives 18.
        NewLine(FrSnapToPixel(1.5f * N));
        break;
    case kMarkupTagP:
        NewLine(2 * N);
        break;
    case kMarkupTagQuote:
        // "<quote=5" makes the next five characters plain text, any "<" among them included.
        // Without a value it covers the rest of the text, and 0 leaves the markup on.
        quote = Has(params, kMarkupParamValue) ? params.value : 0xFFFFFFFFu;
        break;
    case kMarkupTagImg:
        ImageTag(params, at);
        break;
    default:
        ASSERTMSG(false, "CtlTextMl: a tag code without a meaning");
        break;
    }
}

void Walk::Run() {
    const char16_t *text = pass->text;
    const uint32_t remaining = uint32_t(end - text);
    uint32_t c = 0;
    if (quote) {
        // Cut to what is left, so a count larger than the text cannot lead past its end.
        c = quote < remaining ? quote : remaining;
    } else {
        // Markup calls this outside a quote only when the first character is not "<", so the run
        // holds at least one character.
        while (c < remaining && text[c] != u'<')
            ++c;
    }
    // The run area is a whole number of pitches.
    float f = 0;
    // With the top at 100, the limit at 37 and a pitch of 14, q is 4.5 and f 0.5. The area then
    // goes down to 37 - 7 = 30, which is five pitches. A quotient that is already whole adds one
    // full pitch.
    if (O != 0) {
        const float q = (T - P[1]) / O;
        f = q - std::trunc(q);
    }
    const float y0 = P[1] - O * (1 - f);
    const float rect[4] = {P[0], y0, P[2], T};
    float pen[2] = {px, py};
    float extents[4] = {rect[2], rect[3], rect[0], rect[1]};
    uint32_t placed = c;
    pass->textProc(&g_ml.style, rect, pen, extents, &placed, text, pass->user);
    px = pen[0];
    py = pen[1];
    ASSERTMSG(placed <= c, "CtlTextMl: a text callback placed more than it was given");
    // The assertion may not be active, and a count that is too large would carry the position past
    // the end.
    if (placed > c)
        placed = c;
    // Either the last line lies wholly below the column's limit or the run was cut. In both cases
    // the text is done with the images that end there.
    if (extents[1] + N <= P[1] || placed < c)
        ReleasePassedImages();
    if (placed) {
        lineHasText = true;
        // A line feed as the last character placed lowers the top by one pitch and puts the pen
        // back to the left. The pen's y stays, so the next run continues below the line just
        // ended.
        if (text[placed - 1] == 10) {
            T -= O;
            px = 0;
        }
        pass->text = text + placed;
        // The quote counts what was placed, so a run cut short keeps the
        // rest of its quoted characters literal.
        if (quote && quote != 0xFFFFFFFFu)
            quote -= placed;
    }
    // A cut run normally goes on in the next turn in the released column. The walk ends if the
    // area already reached the bottom of the layout, or if nothing was placed, since the loop
    // would otherwise repeat the same run for ever.
    if (placed < c && (y0 <= layout[1] || !placed))
        stop = true;
    Merge(extents);
}

}  // namespace

namespace CtlTextMl {

void Markup(const MarkupStyle *base, const float *layout, MarkupPass *pass) {
    ASSERT(base && layout && pass && pass->text && pass->textProc);
    ASSERTMSG(!g_ml.walking, "CtlTextMl: a markup walk started inside another");
    ASSERT(!pass->imageCount || pass->images);
    Tables();
    // Clears the flag on every way out of the function, so the next walk is not taken for a nested
    // one.
    struct Guard {
        Guard() { g_ml.walking = true; }
        ~Guard() { g_ml.walking = false; }
    } guard;
    Walk w;
    w.base = base;
    w.layout = layout;
    w.pass = pass;
    const char16_t *end = pass->text;
    // The length is compared before the character is read, so a text of exactly that length needs
    // no terminator.
    while (uint64_t(end - pass->text) < pass->length && *end)
        ++end;
    w.end = end;
    for (int i = 0; i < 4; ++i)
        w.P[i] = layout[i];
    w.T = w.P[3];
    w.U = 3 * pass->baseLineHeight;
    ArrayTruncate(&g_ml.stack, 0);
    g_ml.style = *base;
    if (pass->extents) {
        // Zeros here mean that a text which places nothing measures as zero.
        for (int i = 0; i < 4; ++i)
            pass->extents[i] = 0;
    }
    // Each turn handles one tag or one run. A style change made by a tag is thus in force before
    // the next character is looked at.
    while (pass->text < end && !w.stop) {
        // This is still the height of the old style; NewLine below needs it to leave the current
        // line properly.
        w.N = w.LineHeight(g_ml.style);
        w.O = w.N + 2;
        if (w.styleChanged) {
            const MarkupStyle old = g_ml.style;
            RebuildStyle(*base);
            w.styleChanged = false;
            const float height = w.LineHeight(g_ml.style);
            // One line cannot mix heights here, so a tag that changes the height also starts a new
            // line.
            if (height != w.N) {
                w.NewLine(w.N);
                w.N = height;
                w.O = height + 2;
            }
            // The shift is the change in depth and not the depth itself, so a left edge already
            // moved by an image is kept. From depth 0 to 1 with a base line of 12 it is 36.
            w.P[0] += (float(g_ml.style.indentDepth) - float(old.indentDepth)) * w.U;
        }
        // Inside a quote a "<" goes to Run and is laid out as text.
        if (*pass->text == u'<' && !w.quote)
            w.Tag();
        else
            w.Run();
    }
    ArrayTruncate(&g_ml.stack, 0);
}

}  // namespace CtlTextMl

namespace {

// Returns a null handle if the texture cannot be made; otherwise the handle belongs to the caller,
// who has to release it.
HGrMaterial MakeMaterial(const char16_t *name, uint32_t stage) {
    HGrTexture texture = GrTextureCreateFromFile(name, kImageTextureFlags);
    if (!texture)
        return HGrMaterial{};
    const uint32_t op = kImageTextureOp;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kCtlColorMaterialFlags, 0);
    // The texture handle made here is given back whether or not a material came of it.
    Release(&texture);
    return material;
}

}  // namespace

HGrMaterial CtlTextMlMakeImageMaterial(const char16_t *name) {
    ASSERT(name);
    return MakeMaterial(name, kImageStage);
}

void CtlTextMlSetBullet(const char16_t *name, const FrSize *artSize, const FrPoint *viewPos, const FrSize *size,
                        const FrPoint *offset) {
    // The old bullet goes first in every case, so a null name just takes it away. Texts already
    // arranged keep their bullet children until their next arrange.
    Release(&g_ml.bullet.material);
    if (!name)
        return;
    // With a name all four records are required. They are copied below, so the caller need not
    // keep them.
    ASSERT(artSize && viewPos && size && offset);
    g_ml.bullet.material = MakeMaterial(name, kBulletStage);
    ASSERTMSG(g_ml.bullet.material, "CtlTextMl: the bullet material was not made");
    g_ml.bullet.artSize = *artSize;
    g_ml.bullet.viewPos = *viewPos;
    g_ml.bullet.size = *size;
    g_ml.bullet.offset = *offset;
}

#if VD_TEST_BUILD
void CtlTextMlSetTagTraceForTest(MarkupTagTrace trace) {
    // Null turns the trace off again. The setting is module-wide and outlives a walk, so a test
    // has to reset it.
    g_ml.trace = trace;
}
HGrMaterial CtlTextMlGetBulletForTest() {
    return g_ml.bullet.material;
}
#endif
