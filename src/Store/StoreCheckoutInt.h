// The helpers the checkout page's forms and the account pages share: the
// reads and writes of their edits and lists, and the rows of a form.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Engine/Frame/FrApi.h"
#include "Engine/Controls/CtlApi.h"

namespace store_checkout {

// The selected item of a drop list, -1 without one.
int32_t Selected(HFrame list);
uint32_t ItemCount(HFrame list);
// The selected item's value, or fallback without a selection.
uint32_t SelectedValue(HFrame list, uint32_t fallback);
// Selects without a notification.
void Select(HFrame list, uint32_t index);
uint32_t Length(HFrame edit);
// At most chars - 1 characters, always terminated.
void ReadText(HFrame edit, char16_t *out, uint32_t chars);
// Empties an edit that held a secret, writing as many characters over it
// first, so that the edit's own buffer keeps none of it.
void WipeEdit(HFrame edit);
// A labelled edit with the store's edit filter and its maximum length.
HFrame MakeEdit(HFrame parent, uint32_t id, uint32_t style, uint32_t label, uint32_t maxChars, uint32_t frameStyle);
HFrame MakeText(HFrame parent, uint32_t id, uint32_t style, uint32_t text);
HFrame MakeList(HFrame parent, uint32_t id, uint32_t style);
void ShowIds(HFrame parent, std::initializer_list<uint32_t> ids, bool show);

// The forms' rows, stacked from the top inside half a font height, half a
// font height apart; a row's label (if any) takes the width of the widest
// shown label and its one or two controls share the rest.
inline constexpr uint32_t kNoChild = ~0u;
struct FormRow {
    uint32_t label, first, second;
};
template <size_t N>
struct FormLayout {
    const FormRow (&rows)[N];

    bool Shown(HFrame frame, const FormRow &r) const {
        const HFrame c = FrGetChild(frame, int32_t(r.first));
        return c && FrIsVisible(c);
    }
    float LabelWidth(HFrame frame) const {
        float w = 0;
        for (const FormRow &r : rows) {
            if (r.label == kNoChild || !Shown(frame, r))
                continue;
            FrSize s{};
            FrMeasureUnbounded(&s, FrGetChild(frame, int32_t(r.label)));
            w = std::max(w, s.w);
        }
        return w;
    }
    float RowHeight(HFrame frame, const FormRow &r, float width) const {
        float h = 0;
        for (uint32_t id : {r.label, r.first, r.second}) {
            if (id == kNoChild)
                continue;
            FrSize s{};
            const FrSize available{width, kCtlLayoutUnbounded};
            FrMeasure(&s, FrGetChild(frame, int32_t(id)), &available);
            h = std::max(h, s.h);
        }
        return h;
    }
    float Height(HFrame frame, float width) const {
        const float font = FrGetFontHeight(frame);
        float h = font;
        bool any = false;
        for (const FormRow &r : rows) {
            if (!Shown(frame, r))
                continue;
            h += (any ? 0.5f * font : 0.0f) + RowHeight(frame, r, width - font);
            any = true;
        }
        return h;
    }
    void Arrange(HFrame frame, float width, float height) const {
        const float font = FrGetFontHeight(frame), inset = 0.5f * font;
        const float labelWidth = LabelWidth(frame);
        const float inner = std::max(0.0f, width - 2 * inset);
        float top = height - inset;
        for (const FormRow &r : rows) {
            if (!Shown(frame, r))
                continue;
            const float h = RowHeight(frame, r, inner);
            float x = inset, w = inner;
            if (r.label != kNoChild) {
                const FrPoint at{x, top - h};
                const FrSize size{labelWidth, h};
                FrSetRect(FrGetChild(frame, int32_t(r.label)), &at, &size);
                x += labelWidth + inset;
                w = std::max(0.0f, inner - labelWidth - inset);
            }
            const bool two = r.second != kNoChild;
            const float each = two ? std::max(0.0f, (w - inset) / 2) : w;
            const FrPoint at{x, top - h};
            const FrSize size{each, h};
            FrSetRect(FrGetChild(frame, int32_t(r.first)), &at, &size);
            if (two) {
                const FrPoint at2{x + each + inset, top - h};
                FrSetRect(FrGetChild(frame, int32_t(r.second)), &at2, &size);
            }
            top -= h + inset;
        }
    }
};

}  // namespace store_checkout
