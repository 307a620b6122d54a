// What the hero and pet commanders share: the buttons' art, the names in
// their tips and the test of the selected agent.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/FrApi.h"

namespace gm_commander {

constexpr uint32_t kSheetHover = 152636;
constexpr FrCellSize kCell{32, 32}, kHoverImage{32, 32};
constexpr float kIcon = 32, kHalf = 16;
constexpr uint32_t kLayerHover = 5, kDrawHover = 1u << 5;
constexpr uint32_t kTypeCharacter = 219;
constexpr uint32_t kNotifyClosed = 6;

// Shared art of one button kind: made when its procedure starts, closed
// when its last frame goes.
struct Art {
    HFrameImageList icons = nullptr, hover = nullptr;
    void Open(uint32_t sheet, const FrCellSize &image, uint32_t cells) {
        if (icons || hover) {
            LogPrintf(2, "GmCommander: button art made twice; the first kept");
            return;
        }
        icons = FrImgListCreateGrid(ImgFormat(2), 7, 18, &kCell, &image, FileIdName(sheet).name, cells);
        hover = FrImgListCreateGrid(ImgFormat(21), 14, 0x100000, &kCell, &kHoverImage, FileIdName(kSheetHover).name, 1);
    }
    void Close() {
        if (icons)
            HandleClose(HandleOf(icons));
        if (hover)
            HandleClose(HandleOf(hover));
        icons = hover = nullptr;
    }
    void Draw(HFrame frame, const FrDrawParams &d, uint32_t cell) const {
        const float cx = d.width / 2, cy = d.height / 2;
        const FrQuadRect q{cx - kHalf, cy - kHalf, cx + kHalf, cy + kHalf};
        if ((d.layers & 1) && icons)
            FrAddImgListImage(frame, &q, icons, cell, 0, nullptr);
        if ((d.layers & kDrawHover) && hover && FrIsMouseOver(frame))
            FrAddImgListImage(frame, &q, hover, 0, kLayerHover, nullptr);
    }
};

// A name for a tip: the agent's own for a living character with an
// avatar, else text 704.
const char16_t *NameOf(uint32_t agent);
// Whether the selected agent may be attacked on command. An agent the
// avatar module hides has no avatar and does not qualify.
uint32_t SelectedQualifies(uint32_t selected);
// A control message to a child, when it exists.
void SendToChild(HFrame frame, uint32_t child, uint32_t code, uintptr_t value);
// A child's rectangle (negative sizes become 0), from the bottom-left.
void PlaceChild(HFrame frame, uint32_t child, float x, float y, float w, float h);
// A child's measured height within w x h (at most h).
float ChildHeight(HFrame frame, uint32_t child, float w, float h);
// A fixed tip text; null clears the tip.
void SetTextTip(HFrame frame, const char16_t *text);

}  // namespace gm_commander
