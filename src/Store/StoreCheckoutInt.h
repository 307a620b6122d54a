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

constexpr uint32_t kDropRemoveAll = 72;
// The address lists' codes: no country chosen, the United States, a state
// outside the list.
constexpr const char16_t *kCodeNone = u"__";
constexpr const char16_t *kCodeUs = u"US";
constexpr const char16_t *kCodeOther = u"Ot";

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

// The current UTC year (the test's own when it set one).
uint32_t CurrentYear();
// The twelve month names, values 0..11; the years first..last as text 8,
// each its own value.
void AddMonths(HFrame list);
void AddYears(HFrame list, uint32_t first, uint32_t last);
// The address lists: the countries ("__" first when withNone) and the US
// states in StoreAddressOrder; an item's two-letter code; the item of a
// code chosen again (item 1 when it is gone).
bool SameCode(const char16_t *a, const char16_t *b);
const char16_t *SelectedCode(HFrame list);
const char16_t *ItemCode(HFrame list, uintptr_t index);
void FillCountries(HFrame list, bool withNone);
void FillStates(HFrame list);
void Reselect(HFrame list, const char16_t *code);

// The address rows that the billing form and the new account page share:
// the country and state the lists show, the state row only for the United
// States, the region edit only for a US state outside the list.
struct AddressIds {
    uint32_t countries, states, stateLabel, street1, city, region, postal;
};
struct AddressCodes {
    const char16_t *country = nullptr;
    const char16_t *state = nullptr;

    bool InUs() const { return SameCode(country, kCodeUs); }
    bool RegionShown() const { return InUs() && SameCode(state, kCodeOther); }
    // The lists filled (withNone: "__" first) and the codes they show.
    void Fill(HFrame frame, const AddressIds &ids);
    // After a language change: both lists again without "__", the same
    // choices shown.
    void Refill(HFrame frame, const AddressIds &ids);
    // A list's notification: true when it was one of the two lists.
    bool Chosen(HFrame frame, const AddressIds &ids, uint32_t childId, uintptr_t item);
    void ShowConditional(HFrame frame, const AddressIds &ids) const;
    // The street, city and postal code typed, the region where it shows, a
    // country chosen.
    bool Complete(HFrame frame, const AddressIds &ids) const;
};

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
