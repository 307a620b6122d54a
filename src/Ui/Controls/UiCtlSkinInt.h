// What the skins share: drawing with archive art, the outer rectangle, the
// tint and the close box that dialogs and tips both have.
#pragma once

#include <cstdint>

#include "Ui/Controls/UiCtlSkinApi.h"

// The frame's rectangle in its client coordinates, from the draw request's
// client size and the insets the frame answers now.
FrRectF UiSkinOuter(HFrame frame, const FrDrawParams *p);

// A nine-grid of an archive texture (border a third of its size) over r.
void UiSkinNineGrid(HFrame frame, const FrRectF &r, uint32_t fileId, uint32_t width, uint32_t height, uint32_t mode,
                    uint32_t layer, HGrModel *out);
// A solid quad of the colour (a colour texture in a translucent material).
void UiSkinTintQuad(HFrame frame, const FrRectF &r, uint32_t color, uint32_t layer);
// A quad of a kept material over r (texture coordinates 0..1).
void UiSkinQuad(HFrame frame, const FrRectF &r, HGrMaterial material, uint32_t layer, HGrModel *out);

// A part request covers the client area; the control's face covers the
// whole frame, its insets included.
FrRectF UiSkinElementOuter(HFrame frame, const FrElementParams *e);
// The mouse-over highlight of buttons and drop lists (32 x 32 art) over r.
void UiSkinHighlight(HFrame frame, const FrRectF &r, uint32_t layer);
// An insets query's answer (the out pointer may be null).
inline void UiSkinAnswerInsets(void *out, const FrInsets &insets) {
    if (auto *in = static_cast<FrInsets *>(out))
        *in = insets;
}
// A text request drawn with the product's colour on a content layer, the
// skin's layout and text flags added to the control's.
void UiSkinText(HFrame frame, const FrTextParams *t, uint32_t color, uint32_t addAlign, uint32_t addTextFlags,
                uint32_t layer);

// The close box's image list of a skin: three 16 x 16 cells (normal,
// hovered, pressed) of archive texture 134733, made at the skin's class
// message 5 (a second one is a programming error) and released at 6.
void UiSkinCloseListClass(uint32_t id, HFrameImageList *list);
// Non-client code 2 is the close box: pressed and hovered shows cell 2,
// hovered cell 1, else cell 0.
inline constexpr uint32_t kUiNcClose = 2;
inline uint32_t UiSkinCloseCell(uint32_t pressed, uint32_t hover) {
    return hover == kUiNcClose ? (pressed == kUiNcClose ? 2 : 1) : 0;
}
// The close cell's state changed (message 41's mask holds its bit).
inline bool UiSkinCloseChanged(const FrHitStateMsg *m) {
    return (m->mask & (1u << kUiNcClose)) != 0;
}

// UI_DLG_MSG_SET_TINT on the entry's data word: a new colour is stored and
// the frame redrawn.
void UiSkinSetTint(const FrameMsg *msg, uintptr_t value);
inline uint32_t UiSkinTint(const FrameMsg *msg) {
    return msg->procData ? uint32_t(*msg->procData) : 0;
}
inline bool UiSkinTinted(uint32_t tint) {
    return (tint >> 24) != 0;
}

// The flags of a skin's entry without the frame system's attached bit.
inline uint32_t UiSkinFlags(const FrameMsg *msg) {
    return msg->flags & 0x7FFFFFFFu;
}

// A button drawn as one cell of a shared image list: the list made at the
// skin's class message 5 (a second one is a programming error) and released
// at 6, the background element (kind 0) drawn as the cell cellOf names, the
// other elements not drawn, insets 0.
struct UiSkinCellButton {
    HFrameImageList *list;
    ImgFormat format;
    uint32_t stageFlags;
    FrCellSize cell, image;
    uint32_t file, cells;
    const char *exists;  // the assertion's text
    uint32_t (*cellOf)(const FrameMsg *msg);
};
// True when it answered the message (the caller returns 0).
bool UiSkinCellButtonMessage(const UiSkinCellButton &button, const FrameMsg *msg, uintptr_t value, void *out);

// The message box's text and button labels (its control messages), for the
// dialogs built on it.
enum UiMsgBoxMsg : uint32_t {
    kUiMsgBoxCheckState = 71,
    kUiMsgBoxText = 72,
    kUiMsgBoxButton2Label = 73,
    kUiMsgBoxCheckSet = 74,
    kUiMsgBoxCheckLabel = 75,
    kUiMsgBoxButton4Label = 76,
    kUiMsgBoxButton5Label = 77,
    kUiMsgBoxButton6Label = 78,
};
VD_UI_PAYLOAD(kUiMsgBoxCheckState, UiNoData)
VD_UI_PAYLOAD(kUiMsgBoxText, const char16_t *)
VD_UI_PAYLOAD(kUiMsgBoxButton2Label, const char16_t *)
VD_UI_PAYLOAD(kUiMsgBoxCheckSet, uint32_t)
VD_UI_PAYLOAD(kUiMsgBoxCheckLabel, const char16_t *)
VD_UI_PAYLOAD(kUiMsgBoxButton4Label, const char16_t *)
VD_UI_PAYLOAD(kUiMsgBoxButton5Label, const char16_t *)
VD_UI_PAYLOAD(kUiMsgBoxButton6Label, const char16_t *)

// The static text's colour (its message 74, a pointer to the ARGB word).
enum UiSkinTextMsg : uint32_t { kUiSkinTextColour = 74 };
VD_UI_PAYLOAD(kUiSkinTextColour, const uint32_t *)
inline void UiSkinSetTextColour(HFrame text, uint32_t color) {
    FrSendMsg(text, kUiSkinTextColour, UiWord<kUiSkinTextColour>(&color), nullptr);
}
