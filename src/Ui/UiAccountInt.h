// Inside the account wizards: the table of children both wizards show and
// hide by page, their step buttons and their end.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Ui/UiCharCreateApi.h"

// A row's flags: the child takes the focus when its page becomes current
// (unless the focus is inside it); the front end's panel is pushed on it;
// it is enabled exactly while the current page's next link is not -1.
inline constexpr uint32_t kActRowFocus = 1, kActRowPanel = 2, kActRowEnableIfNext = 4;
struct ActWizardRow {
    uint32_t id;
    const char16_t *name;
    FrProc proc;
    uint32_t pages;  // bit p: shown on page p
    int32_t order;   // the sibling order, 0 for none
    uint32_t flags;
};

// Shows the rows of page (creating a child the first time its page shows),
// hides the others, and applies the rows' flags; next is the current page's
// next link. Then the title child gets the page's title and the wizard its
// layout template.
void ActWizardShow(HFrame wizard, const ActWizardRow *rows, uint32_t count, uint32_t page, int32_t next,
                   uint32_t titleChild, uint32_t titleText, const char16_t *form);
// Enables or disables every row's child that exists.
void ActWizardEnableAll(HFrame wizard, const ActWizardRow *rows, uint32_t count, uint32_t on);
// Fades the wizard out (it goes at the end) and tells the parent 6.
inline constexpr uint32_t kActWizardEnded = 6;
void ActWizardEnd(HFrame wizard);

// A step button: the product button with its text and style bit.
template <uint32_t TextId, uint32_t Style>
uintptr_t ActStepButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiBtnLabelProc(msg, value, out, TextId, Style);
}
