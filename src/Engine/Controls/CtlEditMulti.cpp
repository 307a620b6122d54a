// The multi-line text edit: the single-line edit's text, filter, clipboard
// and input method over word-wrapped lines, a window of the lines that fit,
// a vertical scroll bar child, and line-wise and page-wise caret movement.
//
// The window is a character range [windowStart, windowEnd) starting at a
// line start. Every layout pass (each draw, and each key, wheel notch or bar
// request before it acts) recomputes the lines and the windows one line and
// one page away, so several moves between two draws each take effect.
#include <algorithm>
#include <cmath>
#include <new>

#include "Base/os/OsInput.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlEditInt.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlInt.h"

namespace {

constexpr int32_t kChildBar = 0;
constexpr uint32_t kMouseWheel = 32;
constexpr uint32_t kRuleRightEdge = 0x800 | 0x200;
constexpr float kEditMultiUnbounded = 100000.0f;

// Half-open character range into the display text. The defaulted comparison is what lets
// MoveWindow recognise a move that goes nowhere.
struct Range {
    uint32_t start = 0, end = 0;
    bool operator==(const Range &) const = default;
};

class CtlEditMulti final : public CtlEdit {
public:
    explicit CtlEditMulti(HFrame owner) : CtlEdit(owner) {}

    void CaretFromPoint(const FrPoint &point) override;
    void SetText(const char16_t *value) override;
    void Draw(const FrDrawParams *params) override;
    void Init() override;
    void OnKey(const FrKeyMsg *key) override;
    void OnWheel(const FrMouseMsg *mouse) override;
    void OnChildNotify(const FrNotifyRecord *notify) override;

private:
    // Lays the display text out for a frame of w x h and recomputes every
    // window field and the scroll bar.
    void Layout(float w, float h);
    // Layout for the frame's present size.
    void Refresh();
    void ResetWindows();
    void MoveWindow(const Range &to);
    // Layout-space rectangle of line i shifted to the frame (text drawn from
    // the upper edge of textRect).
    float Shift() const { return textRect[3] - (lines.Count() ? lines[shownFirst].rect[3] : 0.0f); }
    // Lines point into display, so the subtraction holds only while both come from the same Layout
    // pass.
    uint32_t StartOf(uint32_t line) const { return uint32_t(lines[line].start - display); }
    // Counts consumed characters, whereas caretLine, prevLine and nextLine end after the drawn
    // ones.
    uint32_t EndOf(uint32_t line) const { return StartOf(line) + lines[line].consumed; }
    uint32_t LineOf(uint32_t index) const;
    float XIn(uint32_t line, uint32_t index) const;
    // Characters of line that fit left of x (relative to the line's start).
    uint32_t FitIn(uint32_t line, float x) const;
    bool Shown(uint32_t index) const;
    // Elements over [from, to) on the shown lines.
    void Span(const FrDrawParams *p, uint32_t kind, uint32_t from, uint32_t to, uint32_t layer, float inset);

public:
    // Of these, Layout reads back only window.start; the ends and the other ranges are derived
    // again in the next pass.
    Range window, lineUp, lineDown, pageUp, pageDown, caretWindow;
    Range caretLine, prevLine, nextLine;
    // Line index asked for by the scroll bar, or -1 for none. Layout uses it up, or drops it when
    // the whole text fits.
    int32_t scrollRequest = -1;
    // The x, from the left text edge, that Up and Down aim for. Vertical moves leave it alone, so
    // passing through a short line does not lose it.
    float column = 0.0f;
    // Non-zero asks the next Layout to copy caretX into column, because the caret's x is known
    // only once the lines are laid out.
    uint32_t rememberColumn = 0;
    float textRect[4] = {};

private:
    CArray<char16_t> scratch{16};
    const char16_t *display = nullptr;
    uint32_t displayLength = 0;
    CArray<FrTextLine> lines{32};
    uint32_t shownFirst = 0, shownEnd = 0;
    uint32_t caretLineIndex = 0;
    float caretX = 0.0f;
};

uint32_t CtlEditMulti::LineOf(uint32_t index) const {
    // The last line whose start does not lie after index.
    uint32_t line = 0;
    for (uint32_t i = 1; i < lines.Count() && StartOf(i) <= index; ++i)
        line = i;
    return line;
}

float CtlEditMulti::XIn(uint32_t line, uint32_t index) const {
    const uint32_t start = StartOf(line);
    if (index <= start)
        return 0.0f;
    FrSize size{0.0f, 0.0f};
    // Width is unbounded too, so the prefix is measured on one line and cannot wrap a second time.
    const float rect[4] = {0.0f, 0.0f, kEditMultiUnbounded, kEditMultiUnbounded};
    FrTextMeasure(&size, frame, display + start, int32_t(std::min(index, displayLength) - start), rect,
                  kFrAlignSingleLine, kFrStyleOwn, 0, nullptr);
    return size.w;
}

uint32_t CtlEditMulti::FitIn(uint32_t line, float x) const {
    if (x <= 0.0f || !lines[line].drawn)
        return 0;
    uint32_t consumed = 0;
    FrTextInfo info{kFrTextInfoConsumed, nullptr, &consumed, nullptr, nullptr};
    const float rect[4] = {0.0f, 0.0f, x, kEditMultiUnbounded};
    FrSize size{0.0f, 0.0f};
    FrTextMeasure(&size, frame, lines[line].start, int32_t(lines[line].drawn), rect, kFrAlignSingleLine, kFrStyleOwn, 0,
                  &info);
    // The cap keeps a caret built from this count within the line's drawn text.
    return std::min(consumed, lines[line].drawn);
}

bool CtlEditMulti::Shown(uint32_t index) const {
    // An index equal to window.end belongs to the line below, except at the end of the text, where
    // no character follows. For a window [0, 10), index 10 is shown if the text has 10 characters
    // and not if it has 25.
    return index >= window.start && (index < window.end || (index == window.end && index == displayLength));
}

void CtlEditMulti::ResetWindows() {
    window = lineUp = lineDown = pageUp = pageDown = caretWindow = Range{};
    caretLine = prevLine = nextLine = Range{};
    scrollRequest = -1;
    column = 0.0f;
    rememberColumn = 0;
}

// Works in three steps: wrap the text, pick the shown lines and the neighbouring windows, then
// locate the caret. From the pass before it takes window.start, scrollRequest and rememberColumn;
// the line list is rebuilt from nothing.
void CtlEditMulti::Layout(float w, float h) {
    display = DisplayText(&scratch);
    displayLength = StrLenW(display);
    const float fontHeight = FrGetFontHeight(frame);
    const float indicator = imeStateB ? fontHeight * 1.2f : 0.0f;
    // Room on the left for the indicator that Draw paints, capped so that the text rectangle
    // cannot turn inside out in a narrow frame.
    textRect[0] = std::min(indicator, w);
    textRect[1] = 0.0f;
    textRect[2] = w;
    textRect[3] = h;
    const HFrame bar = FrGetChild(frame, kChildBar);
    ASSERTMSG(bar, "CtlEdit: the multi-line edit has no scroll bar");
    // The bar's own flag: an edit inside a hidden group lays out alike.
    if (bar && FrIsVisible(bar)) {
        FrSize size{0.0f, 0.0f};
        FrMeasureUnbounded(&size, bar);
        // A frame 10 wide with a bar 16 wide would give -6 here; the floor leaves an empty text
        // rectangle instead of an inverted one.
        textRect[2] = std::max(w - size.w, textRect[0]);
        textRect[2] = std::max(textRect[2] - fontHeight / 4.0f, textRect[0]);
    }

    ArrayTruncate(&lines, 0);
    FrTextInfo info{kFrTextInfoLines, nullptr, nullptr, &lines, nullptr};
    // The text hangs down from y = 0, so line positions do not depend on the frame's height.
    // Shift() brings them into the frame.
    const float rect[4] = {textRect[0], -kEditMultiUnbounded, textRect[2], 0.0f};
    FrSize laid{0.0f, 0.0f};
    FrTextMeasure(&laid, frame, display, kFrTextToEnd, rect, 0, kFrStyleOwn, 0, &info);
    const uint32_t count = lines.Count();
    auto top = [&](uint32_t i) { return lines[i].rect[3]; };
    auto bottom = [&](uint32_t i) { return lines[i].rect[1]; };

    // When everything fits, the neighbours equal the window and MoveWindow does nothing. An empty
    // line list also comes this way, which is why the other branch may index count - 1.
    if (!count || top(0) - bottom(count - 1) <= h) {
        if (bar) {
            CtlMsg77Set(bar, std::max(count, 1u));
            const CtlScrollRange range{0, int32_t(count ? count - 1 : 0)};
            CtlMsg79Set(bar, reinterpret_cast<uintptr_t>(&range));
            CtlMsg78Set(bar, 0);
        }
        window = lineUp = lineDown = pageUp = pageDown = caretWindow = Range{0, displayLength};
        shownFirst = 0;
        shownEnd = count;
        scrollRequest = -1;
    } else {
        uint32_t last = count - 1;
        while (last > 0 && top(last - 1) - bottom(count - 1) <= h)
            --last;
        // The start is kept as a character, not a line number, so after a change of width the
        // window reopens at the line that now holds that character.
        uint32_t a = LineOf(window.start);
        if (scrollRequest >= 0) {
            a = std::min(uint32_t(scrollRequest), count - 1);
            scrollRequest = -1;
        }
        // Stops the window from scrolling past the end and leaving blank room under the last line.
        a = std::min(a, last);
        uint32_t f = a;
        while (f < count && top(a) - bottom(f) <= h)
            ++f;
        // A line taller than the edit is still shown.
        f = std::max(f, a + 1);
        window = {StartOf(a), EndOf(f - 1)};
        shownFirst = a;
        shownEnd = f;
        if (bar) {
            CtlMsg77Set(bar, 1);
            const CtlScrollRange range{0, int32_t(last)};
            CtlMsg79Set(bar, reinterpret_cast<uintptr_t>(&range));
            CtlMsg78Set(bar, a);
        }
        // With 10 characters to a line and the window at [40, 70), lineUp is [30, 60) and lineDown
        // is [50, 80). At either end of the text the neighbour is the window itself, which means
        // no move.
        lineUp = a > 0 ? Range{StartOf(a - 1), window.end - lines[f - 1].consumed} : window;
        lineDown = f < count ? Range{StartOf(a + 1), EndOf(f)} : window;
        pageUp = window;
        if (a > 0) {
            uint32_t k = a - 1;
            while (k > 0 && top(k - 1) - bottom(a - 1) <= h)
                --k;
            pageUp = {StartOf(k), window.start};
        }
        // Down mirrors up: from the first line below the window, the lines
        // that fit the text height; like a single line above the window
        // for Page Up, a single line below it is paged to.
        pageDown = window;
        if (f < count) {
            uint32_t j = f + 1;
            while (j < count && top(f) - bottom(j) <= h)
                ++j;
            pageDown = {StartOf(f), EndOf(j - 1)};
        }
    }

    // The caret's line, the lines around it and a window holding it.
    const uint32_t caretIndex = std::min(HintShown() ? 0u : caret, displayLength);
    if (count) {
        uint32_t c = LineOf(caretIndex);
        // A caret scrolled out of view is treated as being on the last shown line, so Up, Down,
        // Home and End act from what is visible.
        if (!Shown(caretIndex) && shownEnd > 0)
            c = shownEnd - 1;
        caretLineIndex = c;
        caretLine = {StartOf(c), StartOf(c) + lines[c].drawn};
        // At the first or last line the neighbour is the caret's own line, so key handling needs
        // no case for a missing one.
        const uint32_t p = c > 0 ? c - 1 : c, n = c + 1 < count ? c + 1 : c;
        prevLine = {StartOf(p), StartOf(p) + lines[p].drawn};
        nextLine = {StartOf(n), StartOf(n) + lines[n].drawn};
        const uint32_t held = LineOf(caretIndex);
        uint32_t first = held, end = held + 1;
        while (end < count && top(first) - bottom(end) <= h)
            ++end;
        while (first > 0 && top(first - 1) - bottom(end - 1) <= h)
            --first;
        caretWindow = {StartOf(first), EndOf(end - 1)};
        caretX = XIn(c, caretIndex);
    } else {
        caretLineIndex = 0;
        caretLine = prevLine = nextLine = Range{};
        caretWindow = Range{0, displayLength};
        caretX = 0.0f;
    }
    if (rememberColumn) {
        column = caretX;
        rememberColumn = 0;
    }
    ASSERTMSG(window.start <= window.end && window.end <= displayLength, "CtlEdit: the window leaves the text");
}

void CtlEditMulti::Refresh() {
    FrSize size{0.0f, 0.0f};
    FrGetRects(frame, nullptr, &size, nullptr, nullptr);
    Layout(size.w, size.h);
}

// Takes one of the ranges from the latest pass, so callers refresh first. The new start takes
// effect in the next Layout.
void CtlEditMulti::MoveWindow(const Range &to) {
    if (to == window)
        return;
    window = to;
    Redraw();
}

void CtlEditMulti::Span(const FrDrawParams *p, uint32_t kind, uint32_t from, uint32_t to, uint32_t layer, float inset) {
    if (!((p->layers >> layer) & 1u) || from >= to)
        return;
    const float shift = Shift();
    for (uint32_t i = shownFirst; i < shownEnd; ++i) {
        const uint32_t start = StartOf(i), end = start + lines[i].drawn;
        // Clips the range to this line's drawn characters. Where the line ends at 5, a range [5,
        // 8) gives low = high = 5 with to beyond the end, and a zero-width element is still drawn.
        const uint32_t low = std::max(from, start), high = std::min(to, end);
        // A selection over a line break still marks the empty line.
        if (low > high || (low == high && !(low == end && to > end)))
            continue;
        const float x0 = textRect[0] + XIn(i, low) + inset;
        const float x1 = textRect[0] + XIn(i, high) - inset;
        // The maximum keeps a run narrower than twice the inset from producing an inverted
        // rectangle.
        const float rect[4] = {x0, lines[i].rect[1] + shift, std::max(x1, x0), lines[i].rect[3] + shift};
        FrDrawElement(frame, kind, 0, rect, layer, nullptr);
    }
}

void CtlEditMulti::Draw(const FrDrawParams *p) {
    Layout(p->width, p->height);
    const float shift = Shift();
    if ((p->layers >> kEditLayerText) & 1u) {
        FrSendTextMsg(frame, 79, display + window.start, int32_t(window.end - window.start), textRect, 0, 0, 0, nullptr,
                      nullptr);
    }
    const bool hint = HintShown();
    // With no lines the caret counts as shown, and the fallbacks below place it one font height
    // deep at the top of the text rectangle.
    const bool caretShown = lines.Count() ? Shown(std::min(caret, displayLength)) : true;
    if (hint) {
        if (FrHasFocus(frame))
            Span(p, kEditKindSelection, 0, displayLength, kEditLayerSelection, 0.0f);
    } else if (SelectionLow() != SelectionHigh()) {
        Span(p, kEditKindSelection, SelectionLow(), SelectionHigh(), imeRangeGiven ? kEditLayerCaret : kEditLayerSelection, 0.0f);
    }
    const float lineTop = lines.Count() ? lines[caretLineIndex].rect[3] + shift : textRect[3];
    const float lineBottom =
        lines.Count() ? lines[caretLineIndex].rect[1] + shift : textRect[3] - FrGetFontHeight(frame);
    const float x = caretX + textRect[0];
    if (!readOnly && caret == anchor && !imeRangeGiven && caretShown && ((p->layers >> kEditLayerCaret) & 1u)) {
        const float rect[4] = {x - 1.0f, lineBottom, x + 1.0f, lineTop};
        FrDrawElement(frame, kEditKindCaret, 0, rect, kEditLayerCaret, nullptr);
    }
    if (imeStateB && ((p->layers >> kEditLayerIndicator) & 1u)) {
        const float side = std::max(FrGetFontHeight(frame), 16.0f * FrGetPixelSize());
        const float rect[4] = {p->visible[0], p->local[3] - side, p->visible[0] + side, p->local[3]};
        FrDrawElement(frame, kEditKindIndicator, 0, rect, kEditLayerIndicator, nullptr);
    }
    imeAnchorX = x;
    imeAnchorY = caretShown ? lineTop - FrGetFontHeight(frame) : textRect[1];
    PlaceImeWindows();

    // Marks and clauses index the edited text, not the hint, so they are skipped while the hint is
    // displayed.
    if (hint)
        return;
    ForEachMarkRun(displayLength, [&](uint32_t v, uint32_t i, uint32_t j) {
        Span(p, v + kEditKindMarkBase, i, j, kEditLayerMarks, 0.0f);
    });
    for (uint32_t i = 0; i < clauses.Count(); ++i) {
        const CtlEditClause &c = clauses[i];
        // The inset of 1 on both sides leaves a gap between adjoining clauses.
        if (c.start < c.end && c.attribute <= 6)
            Span(p, c.attribute + kEditKindClauseBase, c.start, c.end, kEditLayerMarks, 1.0f);
    }
}

void CtlEditMulti::Init() {
    CtlEditImeProcs procs{CtlImeCandProc, CtlImeReadingProc, CtlScrollProc};
    FrSendMsg(frame, 81, 0, &procs);
    const HFrame bar = FrCreate(frame, 0, kChildBar, procs.scroll ? procs.scroll : CtlScrollProc, 0, nullptr);
    // The bar is hidden rather than left out, because Layout asserts that the child exists and
    // tests its visibility before reserving width.
    if (FrIsValid(bar) && FrTestStyle(frame, kCtlEditNoScrollBar))
        FrShow(bar, 0);
    FrAddLayoutRule(frame, kChildBar, kRuleRightEdge, -1);
    FrSetMouseFlags(frame, kMouseWheel, 0);
    const FrPoint origin{0.0f, 0.0f};
    FrSetChildOffset(frame, &origin);
}

void CtlEditMulti::SetText(const char16_t *value) {
    FinishComposition();
    // The old ranges index the old text, so they are cleared before it is replaced.
    ResetWindows();
    ArrayTruncate(&text, 0);
    for (; *value; ++value)
        ArrayPush(&text, *value);
    ArrayPush(&text, u'\0');
    caret = anchor = 0;
    Normalise(false, true);
    Redraw();
}

void CtlEditMulti::CaretFromPoint(const FrPoint &point) {
    rememberColumn = 1;
    if (HintShown()) {
        caret = 0;
        return;
    }
    Refresh();
    const float shift = Shift();
    for (uint32_t i = shownFirst; i < shownEnd; ++i) {
        // Going from the top down, the first line whose lower edge is below the point wins. A
        // point above the text takes the first shown line; one below the last shown line leaves
        // the caret where it was.
        if (lines[i].rect[1] + shift >= point.y)
            continue;
        const float x = point.x - textRect[0];
        const uint32_t n = FitIn(i, x);
        uint32_t at = StartOf(i) + n;
        // Rounds to the nearer character edge: with edges at 20 and 28, x = 25 is 3 from the right
        // one and 5 from the left, so the caret goes right.
        if (n < lines[i].drawn && XIn(i, at + 1) - x < x - XIn(i, at))
            ++at;
        caret = std::min(at, Length());
        return;
    }
}

void CtlEditMulti::OnWheel(const FrMouseMsg *mouse) {
    Refresh();
    MoveWindow(int32_t(mouse->button) < 0 ? lineDown : lineUp);
}

void CtlEditMulti::OnChildNotify(const FrNotifyRecord *n) {
    if (n->childId != uint32_t(kChildBar) || n->sender != FrGetChild(frame, kChildBar))
        return;
    Refresh();
    switch (n->code) {
    case kCtlScrollStepForward:
        MoveWindow(lineDown);
        break;
    case kCtlScrollStepBack:
        MoveWindow(lineUp);
        break;
    case kCtlScrollPageForward:
        MoveWindow(pageDown);
        break;
    case kCtlScrollPageBack:
        MoveWindow(pageUp);
        break;
    case kCtlScrollSetPosition:
        ASSERTMSG(int32_t(n->data) >= 0, "CtlEdit: a negative scroll position");
        // Stored for the next Layout, which limits it to the last useful first line. Negative
        // values become 0 because a negative request means none.
        scrollRequest = std::max(int32_t(n->data), 0);
        Redraw();
        break;
    default:
        break;
    }
}

void CtlEditMulti::OnKey(const FrKeyMsg *key) {
    // Kept in a local because typing and notifications can end with the edit destroyed; after that
    // no member may be read, not even to test the frame.
    const HFrame self = frame;
    const bool ctrl = key->modifiers & kCtlModCtrl, shift = key->modifiers & kCtlModShift;
    if (key->key == kKeyEnter || key->key == kKeyPadEnter) {
        if (key->modifiers & 1)
            return;
        Typed(10);
        if (!FrIsValid(self))
            return;
        // A line feed on the window's last line takes the caret below it.
        Refresh();
        if (!Shown(caret))
            MoveWindow(caret >= lineDown.start && caret < lineDown.end ? lineDown : caretWindow);
        FrNotifyParent(self, kCtlEditNotifyEnter, 0, nullptr);
        if (FrIsValid(self))
            Redraw();
        return;
    }
    Refresh();
    const uint32_t key_ = key->key;
    if (key_ != kKeyEnd && key_ != kKeyHome && key_ != kKeyPageDown && key_ != kKeyPageUp && key_ != kKeyDown &&
        key_ != kKeyUp) {
        CtlEdit::OnKey(key);
        if (!FrIsValid(self))
            return;
        Refresh();
        if (!Shown(caret)) {
            // A caret just below the window scrolls by a single line; one further away, or above,
            // gets caretWindow.
            const bool below = caret >= lineDown.start && caret < lineDown.end;
            MoveWindow(below ? lineDown : caretWindow);
        } else {
            rememberColumn = 1;
        }
        return;
    }
    if (key->modifiers & 1)
        return;
    const uint32_t oldCaret = caret, oldAnchor = anchor;
    bool follow = true;
    switch (key_) {
    case kKeyEnd:
    case kKeyHome:
        // End stores the full text width, so later Up and Down moves aim for line ends; Home
        // stores 0 and they aim for line starts.
        column = key_ == kKeyEnd ? textRect[2] - textRect[0] : 0.0f;
        if (ctrl) {
            CtlEdit::OnKey(key);
            if (!FrIsValid(self))
                return;
        } else {
            // The ranges index the displayed text, which may be the hint, so the result is limited
            // to the real text's length.
            caret = std::min(key_ == kKeyEnd ? caretLine.end : caretLine.start, Length());
        }
        break;
    case kKeyPageDown:
    case kKeyPageUp: {
        const bool up = key_ == kKeyPageUp;
        if (up && caret == 0)
            return;
        // The page is set directly and the caret goes to its first character. Layout may then pull
        // the start up to avoid blank room at the bottom, and the caret still lies inside.
        window = up ? pageUp : pageDown;
        caret = std::min(window.start, Length());
        follow = false;
        break;
    }
    case kKeyDown:
    case kKeyUp: {
        if (!lines.Count())
            return;
        const bool up = key_ == kKeyUp;
        if (up && caret == 0)
            return;
        const Range &to = up ? prevLine : nextLine;
        caret = std::min(to.start + FitIn(LineOf(to.start), column), Length());
        break;
    }
    default:
        return;
    }
    if (!shift)
        anchor = caret;
    if (follow) {
        // The window keeps its start through this pass, so its neighbours
        // still hold; a caret beyond them gets a window of its own.
        const Range step = key_ == kKeyUp ? lineUp : lineDown;
        // Rebuilds caretWindow for the moved caret. The pass overwrites lineUp and lineDown, which
        // is why step is a copy.
        Refresh();
        if (!Shown(caret))
            window = caret >= step.start && caret < step.end ? step : caretWindow;
    }
    // A page move counts as a change even if the caret and anchor end where they were, since the
    // window may have moved.
    if (caret != oldCaret || anchor != oldAnchor || !follow) {
        TellImeSelection();
        Redraw();
    }
}

}  // namespace

CtlEdit *CtlEditMultiCreate(HFrame owner) {
    // Construction does not create the scroll bar; Init does, and it has to run before the first
    // Layout.
    return new (MEM_ALLOC(sizeof(CtlEditMulti), 0)) CtlEditMulti(owner);
}
