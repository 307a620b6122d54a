// The text edit: an editable UTF-16 line with a caret and a selection,
// filtered by style, limited in length, scrolled sideways, with the
// clipboard, a hint, a password mask, a Caps Lock warning and input-method
// composition shown inside the text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "App/EvtApi.h"
#include "Base/os/OsClipboard.h"
#include "Base/os/OsIme.h"
#include "Base/rtl/Char.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlEditInt.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrBuild.h"

// The edit's own messages that carry a record.
enum CtlEditMsg : uint32_t {
    // ControlMessage handles these numbers beside the plain cases 70, 71, 72, 74 and 75, so a new
    // record message needs a free number up to 79 to reach it.
    kCtlEditMsgMarks = 73,
    kCtlEditMsgHint = 76,
    kCtlEditMsgSelection = 77,
    kCtlEditMsgText = 78,
    kCtlEditMsgElements = 79,
};
// ControlMessage reads each value through UiArg with the same constant, so the sender must pass a
// pointer of exactly the type named here.
VD_UI_PAYLOAD(kCtlEditMsgMarks, const CtlEditMarks *)
VD_UI_PAYLOAD(kCtlEditMsgHint, const char16_t *)
VD_UI_PAYLOAD(kCtlEditMsgSelection, const CtlEditSelection *)
VD_UI_PAYLOAD(kCtlEditMsgText, const char16_t *)
VD_UI_PAYLOAD(kCtlEditMsgElements, const FrTextParams *)

namespace {

// Letter keys by their KeyId (A + n).
constexpr uint32_t kKeyC = kKeyA + 2, kKeyV = kKeyA + 21, kKeyX = kKeyA + 23;
// The edit keeps no handles to its popups. It looks them up by these ids through FrGetChild each
// time, so one that is gone is simply not found.
enum : uint32_t { kChildCandidates = 1, kChildReading = 2, kChildCaps = 3 };
// Commands for GrDeviceSetIme: TakeIme sends On, FinishComposition sends Complete, and ReleaseIme
// sends the others.
enum : uint32_t { kImeOff = 0, kImeOn = 1, kImeCloseList = 2, kImeCancel = 5, kImeComplete = 6 };
constexpr uint32_t kChildStyle = 0x120;  // a popup layer
constexpr uint32_t kImeStateTaken = 5;
// Draw shifts the line sideways by multiples of this.
constexpr float kScrollStep = 80.0f;
constexpr float kFadeSeconds = 0.15f;
// A width or height this large lets text be measured without the edit's own size limiting it.
constexpr float kUnbounded = 100000.0f;
// OnDrag compares this with a squared distance, so it stands for a move of about 0.00035 units:
// nearly every real move counts as a drag.
constexpr float kDragDistance = 1.1920929e-7f;

// The one edit that the input method's text and selection follow.
HFrame g_imeOwner = 0;

// Tab through carriage return, and the space. The terminator 0 is not a blank, so word searches
// and Filter do not take the end of the text for one.
bool IsBlank(uint32_t ch) {
    return (ch >= 9 && ch <= 13) || ch == 32;
}

// Frame 0 means that nobody owns the input method, so it must never match.
bool IsOwner(const CtlEdit *e) {
    return g_imeOwner && g_imeOwner == e->frame;
}

// The parent may destroy the frame while it handles this, so callers make it their last step or
// test the frame again before going on.
void Notify(HFrame frame, uint32_t code) {
    FrNotifyParent(frame, code, 0, nullptr);
}

// The colour of an element kind, or 0 when the kind draws nothing.
uint32_t KindColor(uint32_t kind) {
    // Indexed by clause attribute 0 to 6. Draw skips higher attributes, and the range test below
    // keeps the index inside the table.
    static const uint32_t kClauses[7] = {0x80C8C832, 0xFF64C864, 0x8064C864, 0xFF32C8C8,
                                         0x80FA3232, 0x4032C8C8, 0x40C8C832};
    if (kind == kEditKindCaret)
        return 0xFFF0F0F0;
    // Among the mark values, 1 is the one that gets its colour here.
    if (kind == kEditKindMarkBase + 1)
        return 0x80FA3232;
    if (kind >= kEditKindClauseBase && kind < kEditKindClauseBase + 7)
        return kClauses[kind - kEditKindClauseBase];
    if (kind == kEditKindSelection)
        return 0x60A096DC;
    return 0;
}

// The material is made for this one image, and the handle taken here is closed here, so repeated
// drawing does not pile up handles.
void AddQuad(HFrame frame, uint32_t color, const FrQuadRect &rect, uint32_t layer, void *out) {
    HGrMaterial material = GrBuildColorMaterial(color, kCtlColorMaterialFlags, 0);
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &rect, material, &size, &origin, layer, static_cast<HGrModel *>(out));
    HandleClose(HandleOf(material));
}

// Each layer has one bit: layer 2 is being built when bit value 4 is set.
bool Building(const FrDrawParams *p, uint32_t layer) {
    return (p->layers >> layer) & 1u;
}

// Records an element only while its layer is being built. The colour is not chosen here:
// DrawElement derives it from the kind.
void Element(HFrame frame, const FrDrawParams *p, uint32_t kind, float x0, float y0, float x1, float y1,
             uint32_t layer) {
    if (!Building(p, layer))
        return;
    const float rect[4] = {x0, y0, x1, y1};
    FrDrawElement(frame, kind, 0, rect, layer, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// The object
// ---------------------------------------------------------------------------
CtlEdit::CtlEdit(HFrame owner) {
    frame = owner;
    // The text holds its terminator from the start, so text[Length()] can be read and Count() is
    // one more than the length. Insert, Remove and Filter's look at the next unit depend on this.
    ArrayPush(&text, u'\0');
}

CtlEdit::~CtlEdit() {
    // No notification from here: the parent must not be called back about an edit that is going
    // away.
    ReleaseIme(false);
    if (IsOwner(this))
        g_imeOwner = 0;
}

// How many units can still be put in at the caret. Selected units count as free because typing and
// pasting replace them, and maxLength counts the terminator as Count() does. With a limit of 11,
// "hello" and two units selected: 11 + 2 - 6 = 7. The sum is made in 64 bits since maxLength may
// be near the 32-bit top.
uint32_t CtlEdit::Room() const {
    const uint64_t free = uint64_t(maxLength) + (SelectionHigh() - SelectionLow());
    return free > text.Count() ? uint32_t(free - text.Count()) : 0;
}

// hintMark is where the decoded text starts inside hint, and -1 until it has arrived, so the
// encoded form is never shown.
bool CtlEdit::HintShown() const {
    return Length() == 0 && !composing && hintMark >= 0 && uint32_t(hintMark) < hint.Count();
}

// The result points into hint, text or scratch, so it is good only until one of them changes or
// scratch goes out of scope.
const char16_t *CtlEdit::DisplayText(CArray<char16_t> *scratch) const {
    if (HintShown())
        return hint.data + hintMark;
    if (FrTestStyle(frame, kCtlEditPassword)) {
        ArrayTruncate(scratch, 0);
        // One star for each unit keeps display indices equal to text indices, which XOf and
        // CaretFromPoint rely on.
        for (uint32_t i = 0; i < Length(); ++i)
            ArrayPush(scratch, u'*');
        ArrayPush(scratch, u'\0');
        return scratch->data;
    }
    return text.data;
}

// Gives the unit to store, perhaps changed, or -1 to drop it. previous is 0 at the start of the
// text, and next is 0 at its end.
int32_t CtlEdit::Filter(uint32_t ch, uint32_t previous, uint32_t next) const {
    const bool multiLine = FrTestStyle(frame, kCtlEditMultiLine);
    // Control characters become spaces before the other rules see them, so a pasted tab is treated
    // as a blank. A line feed survives only in a multi-line edit.
    if ((ch < 32 || ch == 127) && !(ch == 10 && multiLine))
        ch = 32;
    // The case styles share the bits of kCtlEditWordCaps, so masking with it yields one of the
    // three or none.
    switch (FrTestStyle(frame, kCtlEditWordCaps)) {
    case kCtlEditLower:
        if (ch >= 'A' && ch <= 'Z')
            ch += 'a' - 'A';
        break;
    case kCtlEditUpper:
        if (ch >= 'a' && ch <= 'z')
            ch -= 'a' - 'A';
        break;
    case kCtlEditWordCaps:
        // A letter at the start or after a blank is raised and the others are lowered: "heLLO
        // wORLD" becomes "Hello World". Only A to Z are changed.
        if (previous == 0 || IsBlank(previous)) {
            if (ch >= 'a' && ch <= 'z')
                ch -= 'a' - 'A';
        } else if (ch >= 'A' && ch <= 'Z') {
            ch += 'a' - 'A';
        }
        break;
    default:
        break;
    }
    const uint32_t style = FrTestStyle(
        frame, kCtlEditLetters | kCtlEditCollapseBlanks | kCtlEditNoLineFeed | kCtlEditNoBlanks | kCtlEditDigits);
    if (!style)
        return int32_t(ch);
    if ((style & kCtlEditNoLineFeed) && ch == 10)
        return -1;
    if ((style & kCtlEditNoBlanks) && IsBlank(ch))
        return -1;
    // Of a run of blanks the last one stays: in "a  b" the first is dropped because a blank
    // follows, the second is kept between a and b. A single blank at the end stays too, or no
    // second word could be typed. This comes before the letter and digit tests, which would refuse
    // the blank.
    if ((style & kCtlEditCollapseBlanks) && IsBlank(ch)) {
        if (previous == 0 || IsBlank(previous) || IsBlank(next))
            return -1;
        return 32;
    }
    if (!(style & (kCtlEditLetters | kCtlEditDigits)))
        return int32_t(ch);
    // The letter and digit styles add up: with both set, either kind passes.
    if ((style & kCtlEditLetters) && CharIsLetter(char16_t(ch)))
        return int32_t(ch);
    if ((style & kCtlEditDigits) && ch >= '0' && ch <= '9')
        return int32_t(ch);
    return -1;
}

// Filters the text in place, then cuts it to the limit, and reports whether anything changed.
// typed says that the new unit has been through Filter already; force tells the input method even
// when nothing changed here, for callers that altered the text themselves.
bool CtlEdit::Normalise(bool typed, bool force) {
    bool changed = false;
    // A typed unit can change its neighbours under the case and blank styles: X typed before
    // "Hello" with word capitals must give "Xhello". Other styles judge a unit by itself, so the
    // pass is skipped.
    if (!composing && (!typed || FrTestStyle(frame, kCtlEditCollapseBlanks | kCtlEditWordCaps))) {
        const uint32_t length = Length();
        uint32_t kept = 0, newCaret = caret, newAnchor = anchor;
        for (uint32_t i = 0; i < length; ++i) {
            // The last unit kept, not the last one read, so that blanks and word starts are judged
            // on the resulting text.
            const uint32_t previous = kept ? text[kept - 1] : 0;
            const int32_t c = Filter(text[i], previous, text[i + 1]);
            if (c < 0) {
                changed = true;
                // The test uses the old caret and old indices, while the new position counts down
                // by one for each unit dropped before it. In "a  b" with the caret at 3, the drop
                // at 1 leaves it at 2, still before the b.
                newCaret -= caret > i ? 1 : 0;
                newAnchor -= anchor > i ? 1 : 0;
                continue;
            }
            if (char16_t(c) != text[i])
                changed = true;
            // kept never passes i, so this overwrites only units that were already read.
            text[kept++] = char16_t(c);
        }
        text[kept] = u'\0';
        ArrayTruncate(&text, kept + 1);
        caret = newCaret;
        anchor = newAnchor;
    }
    // The composition is not the player's text yet: it does not count.
    const uint32_t composition = composing ? SelectionHigh() - SelectionLow() : 0;
    // Both sides count the terminator: a limit of 5 leaves four units, so "abcdef" becomes "abcd".
    // A composition of two units raises that to six for as long as it lasts.
    if (text.Count() - composition > maxLength) {
        const uint32_t keep = maxLength - 1 + composition;
        text[keep] = u'\0';
        ArrayTruncate(&text, keep + 1);
        caret = std::min(caret, keep);
        anchor = std::min(anchor, keep);
        changed = true;
    }
    // The input method holds its own copy of the text and selection, which has to follow each
    // change.
    if (changed || force) {
        TellImeText();
        TellImeSelection();
    }
    return changed;
}

// Caret and anchor are left for the caller to move. units must not point into text, which is grown
// and shifted before they are copied.
void CtlEdit::Insert(uint32_t at, const char16_t *units, uint32_t count) {
    ASSERTMSG(at < text.Count(), "CtlEdit: insertion point outside the text");
    if (at >= text.Count() || !count)
        return;
    const uint32_t old = text.Count();
    ArraySetCount(&text, old + count, 0);
    // The old count includes the terminator, so it moves along with the tail. Two units put into
    // "ab" at 1 move b and the terminator to index 3.
    ArrayMoveElements(&text, at + count, at, old - at);
    ArrayCopy(text.data + at, units, count);
}

// Takes out the units from from up to, but not including, to. The terminator slides down with the
// tail. Caret and anchor are not adjusted, so callers must set them at once.
void CtlEdit::Remove(uint32_t from, uint32_t to) {
    ASSERTMSG(from <= to && to <= Length(), "CtlEdit: removal outside the text");
    if (from >= to || to > Length())
        return;
    ArrayMoveElements(&text, from, to, text.Count() - to);
    ArrayTruncate(&text, text.Count() - (to - from));
}

// False means that nothing was selected, which lets OnKey fall back to deleting one neighbouring
// unit. Filtering and redrawing are left to the caller.
bool CtlEdit::DeleteSelection() {
    const uint32_t low = SelectionLow(), high = SelectionHigh();
    if (low == high)
        return false;
    Remove(low, high);
    caret = anchor = low;
    return true;
}

// The size is invalidated as well because Measure depends on the text.
void CtlEdit::Redraw() {
    FrInvalidate(frame);
    FrInvalidateSize(frame);
}

// Does nothing unless this edit owns the input method and has the style, so callers need not test
// first.
void CtlEdit::TellImeText() {
    if (IsOwner(this) && FrTestStyle(frame, kCtlEditIme))
        OsImeSetText(text.data, Length());
}

void CtlEdit::TellImeSelection() {
    if (IsOwner(this) && FrTestStyle(frame, kCtlEditIme))
        OsImeSetSelection(caret, caret, anchor);
}

// Stops just after the nearest blank on the left. An index that already follows a blank stays
// where it is.
uint32_t CtlEdit::WordStart(uint32_t index) const {
    while (index > 0 && !IsBlank(text[index - 1]))
        --index;
    return index;
}

// Skips the rest of the word and then the blanks behind it: from 1 in "one two" it gives 4.
uint32_t CtlEdit::NextWord(uint32_t index) const {
    const uint32_t length = Length();
    while (index < length && !IsBlank(text[index]))
        ++index;
    while (index < length && IsBlank(text[index]))
        ++index;
    return index;
}

// Blanks on the left are passed first, so from 4 in "one two" it gives 0 and does not stay at 4.
uint32_t CtlEdit::PreviousWord(uint32_t index) const {
    while (index > 0 && IsBlank(text[index - 1]))
        --index;
    return WordStart(index);
}

// The width of the first index units, measured from the start of the line. Scrolling is not
// included; callers that need a place in the edit add it.
float CtlEdit::XOf(const char16_t *display, uint32_t index, float height) const {
    if (!index)
        return 0.0f;
    FrSize size{0.0f, 0.0f};
    const float rect[4] = {0.0f, 0.0f, kUnbounded, height};
    FrTextMeasure(&size, frame, display, int32_t(index), rect, kFrAlignSingleLine, kFrStyleOwn, 0, nullptr);
    return size.w;
}

// ---------------------------------------------------------------------------
// Virtual operations of the single-line edit
// ---------------------------------------------------------------------------
void CtlEdit::CaretFromPoint(const FrPoint &point) {
    // A hint is shown only over an empty text, so 0 is the only valid caret.
    if (HintShown()) {
        caret = 0;
        return;
    }
    CArray<char16_t> scratch{16};
    const char16_t *display = DisplayText(&scratch);
    const uint32_t length = StrLenW(display);
    // Takes the scrolling back out, which makes x comparable with measured widths.
    const float x = point.x - scroll;
    FrSize whole{0.0f, 0.0f};
    const float big[4] = {0.0f, 0.0f, kUnbounded, kUnbounded};
    FrTextMeasure(&whole, frame, display, kFrTextToEnd, big, kFrAlignSingleLine, kFrStyleOwn, 0, nullptr);
    if (x <= 0.0f) {
        caret = 0;
    } else if (x > whole.w) {
        caret = length;
    } else {
        uint32_t consumed = 0;
        FrTextInfo info{kFrTextInfoConsumed, nullptr, &consumed, nullptr, nullptr};
        const float rect[4] = {0.0f, 0.0f, x, kUnbounded};
        FrSize size{0.0f, 0.0f};
        FrTextMeasure(&size, frame, display, kFrTextToEnd, rect, kFrAlignSingleLine, kFrStyleOwn, 0, &info);
        // The measurement says how many units fit into x; the caret then goes to the nearer edge
        // of the unit under the point. With edges at 10 and 18 and x at 15, 18 - 15 is less than
        // 15 - 10, so it lands after that unit.
        uint32_t n = std::min(consumed, length);
        if (n < length && XOf(display, n + 1, kUnbounded) - x < x - XOf(display, n, kUnbounded))
            ++n;
        caret = n;
    }
}

// Replaces everything, with the caret at the end and nothing selected. value must not be null or
// point into text, which is emptied before value is read. Unlike typing, this sends the parent no
// notification of its own.
void CtlEdit::SetText(const char16_t *value) {
    FinishComposition();
    ArrayTruncate(&text, 0);
    for (; *value; ++value)
        ArrayPush(&text, *value);
    ArrayPush(&text, u'\0');
    caret = anchor = Length();
    Normalise(false, true);
    Redraw();
}

void CtlEdit::Draw(const FrDrawParams *p) {
    CArray<char16_t> scratch{16};
    const char16_t *display = DisplayText(&scratch);
    const float w = p->width, h = p->height, pixel = FrGetPixelSize();
    const float fontHeight = FrGetFontHeight(frame);
    // While imeStateB is set, room for the indicator is kept free at the left and the text starts
    // after it.
    const float indicator = imeStateB ? fontHeight * 1.2f : 0.0f;
    const bool hint = HintShown();
    const uint32_t length = hint ? 0 : Length();

    FrSize whole{0.0f, 0.0f};
    const float big[4] = {0.0f, 0.0f, kUnbounded, h};
    FrTextMeasure(&whole, frame, display, kFrTextToEnd, big, kFrAlignSingleLine, kFrStyleOwn, 0, nullptr);
    // Scrolling in whole steps keeps the text still while the caret moves
    // inside the shown part.
    if (whole.w + indicator <= w) {
        // The whole line fits, so any earlier scrolling is dropped.
        scroll = indicator;
    } else {
        // While composing, both ends of the composition are brought into view. The start is
        // handled second, so it wins when the range is wider than the edit.
        const uint32_t low = composing ? SelectionLow() : caret, high = composing ? SelectionHigh() : caret;
        // With w at 200, no scrolling and a 300 wide line, a caret at 230 is 30 too far; that
        // rounds up to one step, scroll becomes -80 and the caret shows at 150.
        const float end = XOf(display, std::min(high, length), h) + scroll;
        if (end > w)
            scroll -= std::ceil((end - w) / kScrollStep) * kScrollStep;
        else if (end < indicator)
            scroll += std::floor((indicator - end) / kScrollStep) * kScrollStep;
        const float start = XOf(display, std::min(low, length), h) + scroll;
        if (start > w)
            scroll -= std::ceil((start - w) / kScrollStep) * kScrollStep;
        else if (start < indicator)
            scroll += std::ceil((indicator - start) / kScrollStep) * kScrollStep;
        // The steps may overshoot: this keeps the end of the line from leaving a gap at the right,
        // and its start from moving past the indicator.
        scroll = std::min(indicator, std::max(w - whole.w, scroll));
    }

    if (Building(p, kEditLayerText)) {
        const float rect[4] = {scroll, 0.0f, w, h};
        FrSendTextMsg(frame, 79, display, kFrTextToEnd, rect, kFrAlignSingleLine | kFrAlignMiddle, 0, 0, nullptr,
                      nullptr);
    }
    // The index is limited to the shown text because clauses may reach past a text that Normalise
    // has cut.
    auto at = [&](uint32_t index) { return XOf(display, std::min(index, StrLenW(display)), h) + scroll; };
    auto clampX = [&](float x) { return std::min(std::max(x, 0.0f), w); };

    // The selection: the hint while focused, the composition target while
    // composing, else the range between anchor and caret.
    bool haveRange = false;
    uint32_t low = SelectionLow(), high = SelectionHigh();
    if (hint) {
        haveRange = FrHasFocus(frame) != 0;
        low = 0;
        high = StrLenW(display);
    } else if (composing && !imeRangeGiven) {
        bool found = false;
        // Attributes 1 and 3 mark the target. The range runs from the first such clause to the
        // last: 2 to 4 and 4 to 7 give 2 to 7.
        for (uint32_t i = 0; i < clauses.Count(); ++i) {
            if (clauses[i].attribute != 1 && clauses[i].attribute != 3)
                continue;
            if (!found)
                low = clauses[i].start;
            high = clauses[i].end;
            found = true;
        }
        haveRange = found && low < high;
    } else {
        haveRange = low != high;
    }
    // The ends are clamped to the edit, as a selection may reach far into the part scrolled out of
    // view.
    if (haveRange) {
        Element(frame, p, kEditKindSelection, clampX(at(low)), 0.0f, clampX(at(high)), h,
                imeRangeGiven ? kEditLayerCaret : kEditLayerSelection);
    }
    // A caret is left out for a read-only edit, a real selection, a range given by the input
    // method, and a hint drawn as selected.
    if (!readOnly && caret == anchor && !imeRangeGiven && !(hint && haveRange)) {
        float x = at(hint ? 0 : caret);
        // The caret is two pixels wide around x. At either edge it moves one pixel inward so that
        // neither half is cut off.
        if (x - pixel < p->local[0])
            x += pixel;
        if (x + pixel > p->local[2])
            x -= pixel;
        Element(frame, p, kEditKindCaret, x - pixel, 0.0f, x + pixel, h, kEditLayerCaret);
    }
    if (imeStateB) {
        const float side = std::max(fontHeight, 16.0f * pixel);
        const float x0 = p->visible[0] + 1.0f, y0 = (p->local[1] + p->local[3]) / 2 - side / 2;
        Element(frame, p, kEditKindIndicator, x0, y0, x0 + side, y0 + side, kEditLayerIndicator);
        // Scrolling or new text may have moved the start of the composition, so the input windows
        // are placed anew on each draw.
        imeAnchorX = at(SelectionLow());
        imeAnchorY = 0.0f;
        PlaceImeWindows();
    }

    // Marks and clauses over the laid-out line.
    if (!Building(p, kEditLayerMarks) || hint)
        return;
    // The line is laid out again with the alignment it is drawn with, since marks need its real
    // vertical position.
    CArray<FrTextLine> lines{4};
    FrTextInfo info{kFrTextInfoLines, nullptr, nullptr, &lines, nullptr};
    const float rect[4] = {scroll, 0.0f, w, h};
    FrSize laid{0.0f, 0.0f};
    FrTextMeasure(&laid, frame, display, kFrTextToEnd, rect, kFrAlignSingleLine | kFrAlignMiddle, kFrStyleOwn, 0,
                  &info);
    // y grows upwards here: entry 1 of the line's rectangle is its bottom and entry 3 its top.
    // Without a line the full height is used.
    const float lineBottom = lines.Count() ? lines[0].rect[1] : 0.0f;
    const float lineTop = lines.Count() ? lines[0].rect[3] : h;
    ForEachMarkRun(length, [&](uint32_t v, uint32_t i, uint32_t j) {
        Element(frame, p, v + kEditKindMarkBase, at(i), lineBottom - 1.0f, at(j), lineTop + 1.0f, kEditLayerMarks);
    });
    for (uint32_t i = 0; i < clauses.Count(); ++i) {
        const CtlEditClause &c = clauses[i];
        // Empty clauses have nothing to show, and attributes above 6 have no colour in KindColor.
        if (c.start >= c.end || c.attribute > 6)
            continue;
        // One unit is taken off each side, so clauses that meet at 50 end at 49 and start at 51
        // and can be told apart.
        Element(frame, p, c.attribute + kEditKindClauseBase, at(c.start) + 1.0f, lineBottom - 1.0f, at(c.end) - 1.0f,
                lineTop + 1.0f, kEditLayerMarks);
    }
}

void CtlEdit::Init() {
    const FrPoint origin{0.0f, 0.0f};
    FrSetChildOffset(frame, &origin);
}

void CtlEdit::OnKey(const FrKeyMsg *key) {
    // Combinations with Alt are left to the default handling that follows in OnFrameMessage.
    if (key->modifiers & kCtlModAlt)
        return;
    const bool ctrl = key->modifiers & kCtlModCtrl, shift = key->modifiers & kCtlModShift;
    const HFrame self = frame;
    const uint32_t oldCaret = caret, oldAnchor = anchor;
    bool changed = false, moved = false;
    switch (key->key) {
    case kKeyCapsLock:
        ShowCapsWarning(FrGetKeyToggle(kKeyCapsLock) != 0);
        return;
    // Escape, Enter and Tab leave the text alone and only inform the parent, which decides what
    // they mean.
    case kKeyEscape:
        Notify(self, kCtlEditNotifyEscape);
        return;
    case kKeyEnter:
    case kKeyPadEnter:
        Notify(self, kCtlEditNotifyEnter);
        return;
    case kKeyTab:
        Notify(self, kCtlEditNotifyTab);
        return;
    case kKeyBackspace:
    case kKeyDelete:
        if (readOnly)
            return;
        // A selection is removed by itself; only without one does Backspace take the unit before
        // the caret, or Delete the one after it.
        if (!DeleteSelection()) {
            if (key->key == kKeyBackspace && caret > 0) {
                Remove(caret - 1, caret);
                anchor = --caret;
            } else if (key->key == kKeyDelete && caret < Length()) {
                Remove(caret, caret + 1);
                anchor = caret;
            }
        }
        // Removing a unit can bring two blanks or two words together, so the whole text is
        // filtered again. The parent is told even if there was nothing to delete.
        Normalise(false, true);
        Redraw();
        Notify(self, kCtlNotifyClicked);
        return;
    case kKeyEnd:
        caret = Length();
        moved = true;
        break;
    case kKeyHome:
        caret = 0;
        moved = true;
        break;
    // Without Shift, a selection collapses to its left end and does not also move: from 2 to 5,
    // Left gives 2 and Right gives 5. With Ctrl the caret moves by a word even when something is
    // selected.
    case kKeyLeft:
        if (ctrl)
            caret = PreviousWord(caret);
        else if (caret != anchor && !shift)
            caret = SelectionLow();
        else if (caret > 0)
            --caret;
        moved = true;
        break;
    case kKeyRight:
        if (ctrl)
            caret = NextWord(caret);
        else if (caret != anchor && !shift)
            caret = SelectionHigh();
        else if (caret < Length())
            ++caret;
        moved = true;
        break;
    case kKeyA:
        if (ctrl) {
            // Returns without reaching the shared end of this method, which would collapse the
            // selection onto the caret as Shift is not held.
            caret = Length();
            anchor = 0;
            TellImeSelection();
            Redraw();
        }
        return;
    case kKeyC:
        if (ctrl)
            Copy();
        return;
    case kKeyV:
        if (ctrl && Paste()) {
            Redraw();
            Notify(self, kCtlNotifyClicked);
        }
        return;
    case kKeyX:
        // Cut leaves the filtering to its caller, while Paste has done it already.
        if (ctrl && Cut()) {
            Normalise(false, true);
            Redraw();
            Notify(self, kCtlNotifyClicked);
        }
        return;
    default:
        return;
    }
    // With Shift held the anchor stays, and the selection stretches from it to the new caret.
    if (moved && !shift)
        anchor = caret;
    changed = caret != oldCaret || anchor != oldAnchor;
    if (changed) {
        TellImeSelection();
        Redraw();
    }
}

void CtlEdit::OnMousePress(const FrMouseMsg *mouse) {
    // A click during a composition only completes it; the caret does not go to the point.
    if (composing) {
        FinishComposition();
        return;
    }
    if (mouse->button != 0)
        return;
    // OnDrag measures from here.
    pressX = mouse->x;
    pressY = mouse->y;
    // Uses the caret that the first press of the pair set. The anchor must be found before the
    // caret moves. The blanks after the word are included: caret 1 in "one two" selects 0 to 4.
    if (mouse->doubleClick & 1) {
        anchor = WordStart(caret);
        caret = NextWord(caret);
    } else {
        CaretFromPoint(FrPoint{mouse->x, mouse->y});
        if (!(mouse->modifiers & kCtlModShift))
            anchor = caret;
    }
    TellImeSelection();
    Redraw();
}

// The single-line edit has no use for the wheel or for child notifications; OnFrameMessage still
// passes both on to the default handling.
void CtlEdit::OnWheel(const FrMouseMsg *) {}

void CtlEdit::OnChildNotify(const FrNotifyRecord *) {}

// ---------------------------------------------------------------------------
// Typing, clipboard, focus and the mouse
// ---------------------------------------------------------------------------
void CtlEdit::Typed(uint32_t ch) {
    if (readOnly)
        return;
    ShowCapsWarning(false);
    if (Room() == 0)
        return;
    // The unit is filtered before anything is touched, so a refused one leaves the selection as it
    // was. text[caret] is readable even at the end, where it is the terminator.
    const int32_t c = Filter(ch, caret ? text[caret - 1] : 0, text[caret]);
    if (c < 0)
        return;
    FinishComposition();
    DeleteSelection();
    const char16_t unit = char16_t(c);
    Insert(caret, &unit, 1);
    anchor = ++caret;
    // Runs after the caret has moved past the new unit, so that units dropped before it pull it
    // back correctly.
    Normalise(true, true);
    Redraw();
    Notify(frame, kCtlNotifyClicked);
}

// Returns 0 when nothing was copied, which Cut relies on to keep the text. A password never
// reaches the clipboard.
uint32_t CtlEdit::Copy() {
    if (FrTestStyle(frame, kCtlEditPassword))
        return 0;
    if (HintShown())
        return OsClipboardSetText(hint.data + hintMark);
    const uint32_t low = SelectionLow(), high = SelectionHigh();
    if (low == high)
        return 0;
    CArray<char16_t> part{128};
    // One unit more than the selection, for the terminator the clipboard call needs to find the
    // end.
    ArraySetCount(&part, high - low + 1, 0);
    ArrayCopy(part.data, text.data + low, high - low);
    part[high - low] = u'\0';
    return OsClipboardSetText(part.data);
}

uint32_t CtlEdit::Cut() {
    // The text is deleted only after the copy succeeded.
    if (readOnly || !Copy())
        return 0;
    return DeleteSelection() ? 1 : 0;
}

uint32_t CtlEdit::Paste() {
    if (readOnly || FrTestStyle(frame, kCtlEditNoPaste))
        return 0;
    FinishComposition();
    // The selection counts as free although it is deleted only later, once the clipboard has
    // proved to hold something.
    const uint32_t room = Room();
    if (room == 0)
        return 0;
    CArray<char16_t> pasted{128};
    // The count includes the terminator, so 1 or less means no text. With room for 4, up to 5 are
    // asked for and at most 4 inserted. room is below maxLength, so adding one cannot wrap.
    const uint32_t count = OsClipboardGetText(room + 1, &pasted);
    if (count <= 1)
        return 0;
    DeleteSelection();
    Insert(caret, pasted.data, count - 1);
    caret += count - 1;
    anchor = caret;
    // Pasted units have not been through Filter, so the full pass is needed. It may drop some of
    // them; the result is 1 all the same.
    Normalise(false, true);
    return 1;
}

void CtlEdit::OnFocus(bool gained) {
    // Kept apart from the object, which may be gone after a notification.
    const HFrame self = frame;
    if (gained) {
        // Must come before the calls that inform the input method, as they do nothing for an edit
        // that is not the owner.
        g_imeOwner = self;
        ShowCapsWarning(FrGetKeyToggle(kKeyCapsLock) != 0);
        // Gaining the focus selects the whole text, so typing replaces it, unless the style keeps
        // the old selection.
        if (!readOnly && !FrTestStyle(self, kCtlEditKeepSelection)) {
            anchor = 0;
            caret = Length();
        }
        Redraw();
        if (FrTestStyle(self, kCtlEditIme)) {
            TakeIme();
            TellImeText();
            TellImeSelection();
        }
        Notify(self, kCtlNotifyChecked);
        return;
    }
    // Another edit may have become the owner already, and its claim must stay.
    if (g_imeOwner == self)
        g_imeOwner = 0;
    ShowCapsWarning(false);
    ReleaseIme(true);
    // ReleaseIme has just notified the parent, which may have destroyed this edit. Only the local
    // handle can be used for this test.
    if (!FrIsValid(self))
        return;
    if (!FrTestStyle(self, kCtlEditKeepSelection))
        anchor = caret;
    Redraw();
    Notify(self, kCtlNotifyUnchecked);
}

void CtlEdit::OnDrag(const FrMouseMsg *mouse) {
    // Moves count only while the mouse is captured, and not during a composition, whose range is
    // held in caret and anchor.
    if (!(mouse->captured & 1) || composing)
        return;
    const float dx = mouse->x - pressX, dy = mouse->y - pressY;
    if (dx * dx + dy * dy <= kDragDistance)
        return;
    const uint32_t old = caret;
    // Only the caret follows the mouse. The anchor stays where the press put it, which makes the
    // selection.
    CaretFromPoint(FrPoint{mouse->x, mouse->y});
    if (caret != old) {
        TellImeSelection();
        Redraw();
    }
}

// ---------------------------------------------------------------------------
// The input method
// ---------------------------------------------------------------------------
void CtlEdit::TakeIme() {
    // Taking twice has no effect, and ReleaseIme likewise does nothing unless the input method was
    // taken.
    if (imeTaken)
        return;
    imeTaken = 1;
    GrDeviceSetIme(nullptr, kImeOn, 0, 0);
    const EvtImeStatusRecord state{0, imeStateA, kImeStateTaken};
    EvtSetImeStatus(&state);
}

void CtlEdit::ReleaseIme(bool notify) {
    if (!imeTaken)
        return;
    if (composing) {
        // The composition was never typed: it leaves the text with the
        // input method.
        const uint32_t low = std::min(SelectionLow(), Length()), high = std::min(SelectionHigh(), Length());
        // The composing state is cleared before the cancel goes out, so that nothing called from
        // there takes the remaining text for a composition.
        composing = 0;
        imeRangeGiven = 0;
        ArrayTruncate(&clauses, 0);
        Remove(low, high);
        caret = anchor = low;
        GrDeviceSetIme(nullptr, kImeCancel, 0, 0);
    }
    if (const HFrame list = FrGetChild(frame, kChildCandidates)) {
        FrDestroy(list);
        GrDeviceSetIme(nullptr, kImeCloseList, 0, 0);
    }
    if (const HFrame reading = FrGetChild(frame, kChildReading))
        FrDestroy(reading);
    imeTaken = 0;
    GrDeviceSetIme(nullptr, kImeOff, 0, 0);
    // OnComposition ignores reports while this is 0, so a late one cannot bring the text back.
    imeStateB = 0;
    const EvtImeStatusRecord state{0, imeStateA, 0};
    EvtSetImeStatus(&state);
    Redraw();
    // Last on purpose: the object may not exist any more when this returns.
    if (notify)
        Notify(frame, kCtlNotifyClicked);
}

// Only sends the request. composing is not changed here, but by OnComposition or ReleaseIme.
void CtlEdit::FinishComposition() {
    if (IsOwner(this) && imeTaken && composing)
        GrDeviceSetIme(nullptr, kImeComplete, 0, 0);
}

void CtlEdit::OnComposition(const FrImeCompositionMsg *c) {
    if (readOnly || !imeStateB)
        return;
    // The report's text holds the composition; a terminator may or may not
    // end it.
    uint32_t length = c->length;
    while (length && c->text[length - 1] == 0)
        --length;
    // A report replaces the whole text and not just the composed part. This is why the input
    // method has to be told of each change made elsewhere.
    ArrayTruncate(&text, 0);
    for (uint32_t i = 0; i < length; ++i)
        ArrayPush(&text, c->text[i]);
    ArrayPush(&text, u'\0');
    // The positions come from outside and are held to the new length, so later indexing stays
    // within the text.
    caret = std::min(c->words[0], length);
    anchor = std::min(c->words[1], length);
    composing = c->words[3] ? 1 : 0;
    imeRangeGiven = c->words[4] ? 1 : 0;
    ArrayTruncate(&clauses, 0);
    const auto *bytes = static_cast<const uint8_t *>(c->clauses);
    for (uint32_t i = 0; bytes && i < c->clauseCount; ++i) {
        CtlEditClause clause;
        // Records are kFrImeClauseBytes apart, which need not equal the size of CtlEditClause;
        // copying the bytes also asks for no alignment.
        memcpy(&clause, bytes + uint64_t(i) * kFrImeClauseBytes, sizeof clause);
        clause.start = std::min(clause.start, length);
        clause.end = std::min(clause.end, length);
        ArrayPush(&clauses, clause);
    }
    // Without force the input method does not get its own text back, unless the limit cut it.
    Normalise(true, false);
    Redraw();
    Notify(frame, kCtlNotifyClicked);
}

void CtlEdit::OnImeCursor(const uint32_t *words) {
    const uint32_t last = Length();
    caret = std::min(words[0], last);
    // Words 1 and 2 are the two ends of the range, and the anchor is the one that is not the
    // caret: 5, 2, 5 gives anchor 2, while 2, 2, 5 gives anchor 5. The input method sent this, so
    // it is not told again.
    anchor = std::min(words[2] == words[0] ? words[1] : words[2], last);
    Redraw();
}

// Opens, updates or closes one of the two input windows. id is 0 when the window may be created,
// and otherwise the message that arrived.
void CtlEdit::ImeWindow(uint32_t childId, uint32_t id, uintptr_t value) {
    HFrame child = FrGetChild(frame, int32_t(childId));
    if (id == kFrMsgImeCandidatesClosed || id == kFrMsgImeReadingEnd) {
        if (child)
            FrDestroy(child);
        return;
    }
    // An update of the candidates without an open window does not create one.
    if (!child && id != kFrMsgImeCandidates) {
        // The scroll bar's proc is the multi-line kind's to name.
        CtlEditImeProcs procs{CtlImeCandProc, CtlImeReadingProc, nullptr};
        // Other procedures of the frame can replace the two default windows here, or clear an
        // entry to have no window.
        FrSendMsg(frame, 81, 0, &procs);
        const FrProc proc = childId == kChildCandidates ? procs.candidates : procs.reading;
        if (!proc)
            return;
        child = FrCreate(frame, kChildStyle, childId, proc, 0, nullptr);
        if (!FrIsValid(child))
            return;
    }
    if (!child)
        return;
    // The window is placed after it took the report: its size follows it.
    if (!value) {
        // Message 70 here belongs to the child window and is not the edit's own 70. With no report
        // it is sent empty.
        FrSendMsg(child, 70, 0, nullptr);
    } else if (childId == kChildCandidates) {
        const ImeCandInfo info = CtlImeCandInfoFrom(UiArg<kFrMsgImeCandidates>(value));
        FrSendMsg(child, 70, reinterpret_cast<uintptr_t>(&info), nullptr);
    } else {
        const ImeReadingInfo info = CtlImeReadingInfoFrom(UiArg<kFrMsgImeReading>(value));
        FrSendMsg(child, 70, reinterpret_cast<uintptr_t>(&info), nullptr);
    }
    // The messages above may have led to the frame being destroyed.
    if (FrIsValid(frame))
        PlaceImeWindows();
}

void CtlEdit::PlaceImeWindows() {
    FrSize size{0.0f, 0.0f};
    FrGetRects(frame, nullptr, &size, nullptr, nullptr);
    const FrInsets insets = FrGetInsets(frame);
    const float content = size.w - insets.left - insets.right;
    float next = imeAnchorX;
    // The reading window comes first and the candidates follow at its right edge. With the anchor
    // at 40 and a reading window 60 wide, the candidates start at 100.
    for (const uint32_t id : {kChildReading, kChildCandidates}) {
        const HFrame child = FrGetChild(frame, int32_t(id));
        if (!child)
            continue;
        FrSize own{0.0f, 0.0f};
        FrMeasureUnbounded(&own, child);
        // A window that would pass the right edge is moved left: 120 wide in 300 units, it starts
        // at 180 at most. One wider than the edit starts at 0.
        const FrPoint at{std::max(0.0f, std::min(next, content - own.w)), imeAnchorY - own.h};
        FrSetRect(child, &at, &own);
        next = at.x + own.w;
    }
    if (!IsOwner(this) || !FrTestStyle(frame, kCtlEditIme))
        return;
    const FrPoint corners[2] = {{imeAnchorX, imeAnchorY}, {size.w, size.h}};
    FrPoint mapped[2];
    for (int i = 0; i < 2; ++i)
        FrMapPoint(&mapped[i], frame, &corners[i], 0);
    const float pixel = FrGetPixelSize();
    float screenW = 0.0f, screenH = 0.0f;
    FrGetScreenSize(&screenW, &screenH);
    // The conversion below divides by this.
    if (pixel <= 0.0f)
        return;
    auto px = [pixel](float v) { return int32_t(std::lround(v / pixel)); };
    // The system counts pixels from the top of the screen while y here grows upwards, so both
    // heights are flipped and the upper corner supplies the top. At a pixel size of 0.5, a length
    // of 10 becomes 20 pixels.
    OsImeSetCaretRect(px(mapped[0].x), px(screenH - mapped[1].y), px(mapped[1].x), px(screenH - mapped[0].y));
}

// ---------------------------------------------------------------------------
// The Caps Lock warning, the hint, marks, measuring and elements
// ---------------------------------------------------------------------------
void CtlEdit::ShowCapsWarning(bool show) {
    // Callers ask for the warning without looking at the style; only a password edit acts on it.
    if (!FrTestStyle(frame, kCtlEditPassword))
        return;
    HFrame child = FrGetChild(frame, kChildCaps);
    if (!show) {
        if (child)
            FrFadeAlpha(child, 1, 1.0f, 0.0f, kFadeSeconds);
        return;
    }
    if (!child) {
        CtlEditCapsWarning warning{0, nullptr};
        // The text comes from whoever answers message 80. Without an answer there is no warning.
        FrSendMsg(frame, 80, 0, &warning);
        if (!warning.textParam)
            return;
        child = FrCreate(frame, kChildStyle, kChildCaps, CtlTextProc, warning.textParam, nullptr);
        if (!FrIsValid(child))
            return;
        if (warning.extraProc)
            FrPushProc(child, warning.extraProc, 0);
        // A new warning starts invisible, or it would flash before fading in.
        FrSetAlpha(child, 0.0f);
    }
    // From the alpha it has: a warning fading out turns back.
    FrFadeAlpha(child, 0, 0.0f, 1.0f, kFadeSeconds);
}

void CtlEdit::PlaceChildren(const FrArrangedMsg *arranged) {
    if (const HFrame caps = FrGetChild(frame, kChildCaps)) {
        FrSize own{0.0f, 0.0f};
        const FrSize available{200.0f, 0.0f};
        FrMeasure(&own, caps, &available);
        // The upper right corner, 16 units from the side: 150 wide in a client width of 400, it
        // starts at 234.
        const FrPoint at{arranged->clientWidth - own.w - 16.0f, arranged->clientHeight - own.h};
        FrSetRect(caps, &at, &own);
    }
    PlaceImeWindows();
}

void CtlEdit::SetHint(const char16_t *encoded) {
    ArrayTruncate(&hint, 0);
    hintMark = -1;
    if (!encoded || !*encoded) {
        Redraw();
        return;
    }
    // The encoded form is kept in front, so that a change of language can decode it again.
    for (; *encoded; ++encoded)
        ArrayPush(&hint, *encoded);
    ArrayPush(&hint, u'\0');
    FrRegisterMsg(frame, kFrMsgLanguage);
    FrDecodeText(frame, hint.data, 0);
}

void CtlEdit::HintDecoded(const FrTextDecodedMsg *decoded) {
    // Slot 0 is the one SetHint asks with. An empty hint means it was removed while the answer was
    // on its way.
    if (decoded->slot != 0 || !hint.Count())
        return;
    // A second answer replaces the first one; the encoded part before the mark stays.
    if (hintMark >= 0)
        ArrayTruncate(&hint, uint32_t(hintMark));
    // hint now holds the encoded text, a terminator, the decoded text and a terminator: five
    // encoded units put the mark at 6.
    hintMark = int32_t(hint.Count());
    for (const char16_t *t = decoded->text; t && *t; ++t)
        ArrayPush(&hint, *t);
    ArrayPush(&hint, u'\0');
    if (Length() == 0)
        Redraw();
}

void CtlEdit::SetMarks(const CtlEditMarks *m) {
    const uint32_t count = m ? m->count : 0;
    // Setting equal marks again costs no redraw. A null record counts as no marks.
    if (count == marks.Count() && (!count || std::equal(m->values, m->values + count, marks.data)))
        return;
    ArraySetCount(&marks, count, 0);
    if (count)
        ArrayCopy(marks.data, m->values, count);
    // Marks do not change the size, so unlike Redraw this leaves the layout alone.
    FrInvalidate(frame);
}

void CtlEdit::Measure(const FrMeasureRecord *record) {
    const float fontHeight = FrGetFontHeight(frame);
    // An empty edit still asks for one font height each way, so it does not shrink to nothing. The
    // hint has no part in the size.
    FrSize size{fontHeight, fontHeight};
    if (Length()) {
        CArray<char16_t> scratch{16};
        const float rect[4] = {0.0f, 0.0f, kUnbounded, kUnbounded};
        FrTextMeasure(&size, frame, DisplayText(&scratch), kFrTextToEnd, rect, kFrAlignSingleLine, kFrStyleOwn, 0,
                      nullptr);
    }
    *record->desired = size;
}

void CtlEdit::DrawElement(const FrElementParams *e) {
    ASSERTMSG(e->kind != kEditKindNever, "CtlEdit: element kind 2");
    if (e->kind == kEditKindBackground) {
        // The lighter grey shows that typing will have an effect: the edit is focused and can be
        // changed.
        const uint32_t color = FrHasFocus(frame) && !readOnly ? 0xFF555555 : 0xFF464646;
        AddQuad(frame, color, FrQuadRect{e->rect[0] + 1.0f, e->rect[1] + 1.0f, e->rect[2] - 1.0f, e->rect[3] - 1.0f},
                e->layer, e->out);
        return;
    }
    if (const uint32_t color = KindColor(e->kind))
        AddQuad(frame, color, FrQuadRect{e->rect[0], e->rect[1], e->rect[2], e->rect[3]}, e->layer, e->out);
}

#if VD_TEST_BUILD
HFrame CtlEditImeOwnerForTest() {
    return g_imeOwner;
}
#endif

// ---------------------------------------------------------------------------
// The procedure
// ---------------------------------------------------------------------------
namespace {

void CheckStyle(uint32_t style) {
    ASSERTMSG(!((style & kCtlEditIme) && (style & kCtlEditPassword)), "CtlEdit: a password edit takes no input method");
    ASSERTMSG(!(style & kCtlEditCollapseBlanks) || (style & (kCtlEditLetters | kCtlEditDigits)),
              "CtlEdit: blank collapsing needs the letter or digit filter");
    ASSERTMSG(!((style & kCtlEditCollapseBlanks) && (style & kCtlEditNoBlanks)),
              "CtlEdit: blank collapsing and no blanks together");
}

// The control messages 70 to 79.
void ControlMessage(const FrameMsg *msg, CtlEdit *e, uintptr_t value, void *out) {
    switch (msg->id) {
    case 70:
        ASSERTMSG(out, "CtlEdit: null out pointer");
        if (out)
            *static_cast<uint32_t *>(out) = e->readOnly;
        break;
    case 71: {
        ASSERTMSG(out, "CtlEdit: null buffer");
        if (!out || !value)
            break;
        auto *buffer = static_cast<char16_t *>(out);
        StrCopyW(buffer, e->text.data, uint32_t(value));
        // Filter lets one blank stay at the end while the user types; it is taken off the copy
        // only. Message 72 does the same, so "abc " reads as "abc" with length 3.
        if (FrTestStyle(msg->frame, kCtlEditCollapseBlanks)) {
            const uint32_t n = StrLenW(buffer);
            if (n && (buffer[n - 1] <= 32))
                buffer[n - 1] = u'\0';
        }
        break;
    }
    case 72: {
        ASSERTMSG(out, "CtlEdit: null out pointer");
        uint32_t n = e->Length();
        if (n && FrTestStyle(msg->frame, kCtlEditCollapseBlanks) && e->text[n - 1] <= 32)
            --n;
        if (out)
            *static_cast<uint32_t *>(out) = n;
        break;
    }
    case kCtlEditMsgMarks:
        e->SetMarks(UiArg<kCtlEditMsgMarks>(value));
        break;
    case 74:
        ASSERTMSG(value != 0, "CtlEdit: maximum length 0");
        // The limit includes the terminator. 0 is refused because Normalise subtracts one from it,
        // which would wrap round to a huge length.
        if (value) {
            e->maxLength = uint32_t(std::min<uintptr_t>(value, 0xFFFFFFFFu));
            if (e->Normalise(false, false))
                e->Redraw();
        }
        break;
    case 75:
        // Has to come before the flag is set, since OnComposition drops reports for a read-only
        // edit.
        e->FinishComposition();
        e->readOnly = value ? 1 : 0;
        e->Redraw();
        break;
    case kCtlEditMsgHint:
        e->SetHint(UiArg<kCtlEditMsgHint>(value));
        break;
    case kCtlEditMsgSelection: {
        const auto *s = UiArg<kCtlEditMsgSelection>(value);
        ASSERTMSG(s && s->caret < e->text.Count() && s->anchor < e->text.Count(),
                  "CtlEdit: selection outside the text");
        // Count() includes the terminator, so a position right after the last unit is valid: "abc"
        // accepts 0 to 3.
        if (!s || s->caret >= e->text.Count() || s->anchor >= e->text.Count())
            break;
        e->caret = s->caret;
        e->anchor = s->anchor;
        e->Redraw();
        e->TellImeSelection();
        break;
    }
    case kCtlEditMsgText: {
        const auto *t = UiArg<kCtlEditMsgText>(value);
        ASSERTMSG(t, "CtlEdit: null text");
        if (t)
            e->SetText(t);
        break;
    }
    case kCtlEditMsgElements:
        FrAddControlText(msg->frame, UiArg<kCtlEditMsgElements>(value));
        break;
    default:
        break;
    }
}

}  // namespace

uintptr_t CtlEditProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<CtlEdit>(msg, value, out);
}

void CtlEdit::OnQueryBase(FrProcQuery &query) {
    CheckStyle(*query.style);
    *query.style |= kCtlStyleFocusable;
}

CtlEdit *CtlEdit::New(const FrameMsg *msg) {
    const HFrame frame = msg->frame;
    // The style chooses the class when the object is made, so setting the multi-line bit later
    // does not turn this object into the other kind.
    return FrTestStyle(frame, kCtlEditMultiLine) ? CtlEditMultiCreate(frame)
                                                 : new (MEM_ALLOC(sizeof(CtlEdit), 0)) CtlEdit(frame);
}

uintptr_t CtlEdit::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    // Copied because the object may be destroyed by a handler; after the switch only locals are
    // used.
    const HFrame frame = msg->frame;
    CtlEdit *e = this;
    switch (msg->id) {
    case kFrMsgDrawElement:
        e->DrawElement(UiArg<kFrMsgDrawElement>(value));
        return 0;
    case kFrMsgChar:
        e->Typed(*UiArg<kFrMsgChar>(value) & 0xFFFF);
        break;
    case kFrMsgDraw:
        e->Draw(UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgInitialize:
        e->Init();
        break;
    case kFrMsgInsets: {
        auto *insets = static_cast<FrInsets *>(out);
        ASSERTMSG(insets, "CtlEdit: null out pointer");
        if (insets)
            *insets = {4.0f, 4.0f, 4.0f, 4.0f};
        return 0;
    }
    case kFrMsgImeCandidates:
    case kFrMsgImeCandidatesOpened:
    case kFrMsgImeCandidatesClosed:
        // Opened is passed as 0, which allows ImeWindow to create the window; the other two go
        // through unchanged.
        e->ImeWindow(kChildCandidates, msg->id == kFrMsgImeCandidatesOpened ? 0 : msg->id, value);
        break;
    case kFrMsgImeReading:
    case kFrMsgImeReadingEnd:
        e->ImeWindow(kChildReading, msg->id == kFrMsgImeReading ? 0 : msg->id, value);
        break;
    case kFrMsgInputMode: {
        const auto *mode = UiArg<kFrMsgInputMode>(value);
        // The indicator's room shifts the text, so a real change needs a redraw and a repeated
        // report does not.
        if (mode->first != e->imeStateA || mode->second != e->imeStateB) {
            e->imeStateA = mode->first;
            e->imeStateB = mode->second;
            e->Redraw();
        }
        break;
    }
    case kFrMsgImeCursor:
        e->OnImeCursor(UiArg<kFrMsgImeCursor>(value));
        break;
    case kFrMsgImeComposition:
        e->OnComposition(UiArg<kFrMsgImeComposition>(value));
        break;
    case kFrMsgKeyDown:
        e->OnKey(UiArg<kFrMsgKeyDown>(value));
        break;
    case kFrMsgFocus:
        e->OnFocus(value != 0);
        break;
    case kFrMsgMouseDown:
        e->OnMousePress(UiArg<kFrMsgMouseDown>(value));
        break;
    case kFrMsgMouseMove:
        e->OnDrag(UiArg<kFrMsgMouseMove>(value));
        break;
    case kFrMsgWheel:
        e->OnWheel(UiArg<kFrMsgWheel>(value));
        break;
    case kFrMsgNotifyChild:
        e->OnChildNotify(UiArg<kFrMsgNotifyChild>(value));
        break;
    case kFrMsgArranged:
        e->PlaceChildren(UiArg<kFrMsgArranged>(value));
        break;
    case kFrMsgMeasure:
        e->Measure(UiArg<kFrMsgMeasure>(value));
        break;
    case kFrMsgFontChanged:
        e->Redraw();
        break;
    case kFrMsgTextDecoded:
        e->HintDecoded(UiArg<kFrMsgTextDecoded>(value));
        break;
    case kFrMsgLanguage:
        // The decoded part is cut off and the encoded one sent for decoding again. Until the
        // answer comes, the mark of -1 keeps the hint hidden.
        if (e->hintMark >= 0) {
            ArrayTruncate(&e->hint, uint32_t(e->hintMark));
            e->hintMark = -1;
        }
        if (e->hint.Count())
            FrDecodeText(frame, e->hint.data, 0);
        break;
    default:
        // Messages 80 and 81 are questions the edit sends to its own frame, so it leaves them to
        // other procedures.
        if (msg->id >= 70 && msg->id <= 79)
            ControlMessage(msg, e, value, out);
        break;
    }
    // A handler above may have destroyed the frame (a parent acting on a
    // notification); the message then ends here.
    if (!FrIsValid(frame))
        return 0;
    return FrDefProc(msg, value, out);
}

uint32_t CtlEditIsReadOnly(HFrame frame) {
    // Stays 0 if nobody answers, so an invalid reply never looks like read-only.
    uint32_t answer = 0;
    FrSendMsg(frame, 70, 0, &answer);
    return answer;
}

void CtlEditGetText(HFrame frame, char16_t *buffer, uint32_t capacity) {
    ASSERTMSG(buffer, "CtlEdit: null buffer");
    if (!buffer || !capacity)
        return;
    // The caller gets an empty string even when the message is not answered.
    buffer[0] = u'\0';
    FrSendMsg(frame, 71, capacity, buffer);
}

uint32_t CtlEditGetLength(HFrame frame) {
    uint32_t answer = 0;
    FrSendMsg(frame, 72, 0, &answer);
    return answer;
}

void CtlEditSetSelection(HFrame frame, uint32_t caret, uint32_t anchor) {
    // The record lives on this stack, so the handler must copy what it needs before it returns, as
    // ControlMessage does.
    const CtlEditSelection s{caret, anchor};
    FrSendMsg(frame, 77, reinterpret_cast<uintptr_t>(&s), nullptr);
}

void CtlEditSetText(HFrame frame, const char16_t *text) {
    ASSERTMSG(text, "CtlEdit: null text");
    if (text)
        FrSendMsg(frame, 78, reinterpret_cast<uintptr_t>(text), nullptr);
}
