// The skill windows' shared pieces: the product button and the row of two
// buttons at the bottom right.
#include <algorithm>

#include "Game/Skills/GmSkillsInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// Builds a skinned button whose label is an encoded text id, and lays two such buttons out from
// the right edge inward.
HFrame GmSkCreateButton(HFrame parent, uint32_t style, uint32_t id, uint32_t textId, const char16_t *name) {
    return FrCreate(parent, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), name);
}

float GmSkPlaceButtons(HFrame parent, uint32_t first, uint32_t second, float w, float width) {
    float strip = 0;
    float right = w;
    for (const uint32_t id : {second, first}) {
        const HFrame button = FrGetChild(parent, int32_t(id));
        // With w 300 and width 100, second sits at 200 and first at 100. A missing button leaves
        // no gap: first alone moves to 200.
        if (!button)
            continue;
        FrSize s{};
        FrMeasureUnbounded(&s, button);
        const FrPoint at{std::max(right - width, 0.0f), 0};
        const FrSize size{width, s.h};
        FrSetRect(button, &at, &size);
        right -= width;
        strip = std::max(strip, s.h);
    }
    return strip;
}
