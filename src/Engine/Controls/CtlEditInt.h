// The text edit's object, shared by the single-line edit (CtlEdit.cpp) and
// the kinds derived from it: they replace the virtual operations and reuse
// the text, filter, clipboard and input-method helpers.
//
// Invariants: text.Count() >= 1 and the text ends in a terminator; caret and
// anchor < text.Count(); text.Count() <= maxLength.
//
// Thread rules: the frame system's thread only.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"

// Element kinds and drawing layers of the one- and many-line edit controls.
enum : uint32_t {
    kEditKindBackground = 0,
    kEditKindCaret = 1,
    kEditKindNever = 2,
    kEditKindMarkBase = 2,
    kEditKindClauseBase = 5,
    kEditKindIndicator = 12,
    kEditKindSelection = 13,
};
enum : uint32_t { kEditLayerMarks = 4, kEditLayerText = 6, kEditLayerCaret = 7, kEditLayerSelection = 8, kEditLayerIndicator = 9 };

struct CtlEditClause {
    uint32_t start, end, attribute;
};

// The frame's object (CtlInstance.h): one switch over the messages, based on
// CtlDefProc; the frame is focusable, and its style names the kind.
class CtlEdit : public CCtlOwnDispatch<CtlEdit> {
public:
    static constexpr FrProc kBaseProc = CtlDefProc;
    static void OnQueryBase(FrProcQuery &query);
    static CtlEdit *New(const FrameMsg *msg);
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    explicit CtlEdit(HFrame owner);
    CtlEdit(const CtlEdit &) = delete;
    CtlEdit &operator=(const CtlEdit &) = delete;
    // Releases the input method without a notification.
    virtual ~CtlEdit();

    virtual void CaretFromPoint(const FrPoint &point);
    virtual void SetText(const char16_t *value);
    virtual void Draw(const FrDrawParams *params);
    virtual void Init();
    virtual void OnKey(const FrKeyMsg *key);
    virtual void OnMousePress(const FrMouseMsg *mouse);
    virtual void OnWheel(const FrMouseMsg *mouse);
    virtual void OnChildNotify(const FrNotifyRecord *notify);

    // Characters without the terminator.
    uint32_t Length() const { return text.Count() - 1; }
    uint32_t SelectionLow() const { return caret < anchor ? caret : anchor; }
    uint32_t SelectionHigh() const { return caret < anchor ? anchor : caret; }
    // Characters that may still be added once the selection is replaced.
    uint32_t Room() const;
    bool HintShown() const;
    // The text as drawn: the decoded hint, '*' per character, or the text.
    const char16_t *DisplayText(CArray<char16_t> *scratch) const;

    // The character filter: the character to store, or -1 when refused.
    int32_t Filter(uint32_t ch, uint32_t previous, uint32_t next) const;
    // Returns whether the text or the selection changed.
    bool Normalise(bool typed, bool force);
    void Insert(uint32_t at, const char16_t *units, uint32_t count);
    void Remove(uint32_t from, uint32_t to);
    // Removes the selection; true when there was one.
    bool DeleteSelection();
    void Redraw();
    void TellImeText();
    void TellImeSelection();

    void Typed(uint32_t ch);
    uint32_t Copy();
    uint32_t Cut();
    uint32_t Paste();
    void OnFocus(bool gained);
    void OnDrag(const FrMouseMsg *mouse);
    void OnComposition(const FrImeCompositionMsg *c);
    void OnImeCursor(const uint32_t *words);
    void TakeIme();
    void ReleaseIme(bool notify);
    void FinishComposition();
    void ShowCapsWarning(bool show);
    void PlaceChildren(const FrArrangedMsg *arranged);
    void PlaceImeWindows();
    void ImeWindow(uint32_t childId, uint32_t id, uintptr_t value);
    void SetHint(const char16_t *encoded);
    void HintDecoded(const FrTextDecodedMsg *decoded);
    void SetMarks(const CtlEditMarks *marks);
    // Each run of one non-zero mark among the first count characters, as
    // span(mark, first, end).
    template <class Span>
    void ForEachMarkRun(uint32_t count, Span span) const {
        const uint32_t marked = std::min(marks.Count(), count);
        for (uint32_t i = 0; i < marked;) {
            const uint32_t v = marks[i];
            uint32_t j = i + 1;
            while (j < marked && marks[j] == v)
                ++j;
            if (v)
                span(v, i, j);
            i = j;
        }
    }
    void Measure(const FrMeasureRecord *record);
    void DrawElement(const FrElementParams *element);
    // Where the word around index starts, and where the next word starts.
    uint32_t WordStart(uint32_t index) const;
    uint32_t NextWord(uint32_t index) const;
    uint32_t PreviousWord(uint32_t index) const;
    // x of the boundary before display character index (single line).
    float XOf(const char16_t *display, uint32_t index, float height) const;

    uint32_t caret = 0;
    uint32_t anchor = 0;
    CArray<CtlEditClause> clauses{21};
    uint32_t composing = 0;
    uint32_t imeTaken = 0;
    uint32_t imeRangeGiven = 0;
    uint32_t imeStateB = 0;
    uint32_t imeStateA = 0;
    float imeAnchorX = 0.0f, imeAnchorY = 0.0f;
    float scroll = 0.0f;
    uint32_t maxLength = 0xFFFF;
    uint32_t readOnly = 0;
    CArray<char16_t> text{128};
    // The encoded hint and its terminator, then from hintMark on the decoded
    // one and its terminator.
    CArray<char16_t> hint{128};
    int32_t hintMark = -1;
    CArray<uint32_t> marks{64};
    float pressX = 0.0f, pressY = 0.0f;
};

// The multi-line kind (style 0x80000), built by its own file.
CtlEdit *CtlEditMultiCreate(HFrame owner);

#if VD_TEST_BUILD
// The frame that receives the input method's text and selection, or 0.
HFrame CtlEditImeOwnerForTest();
#endif
