// The display controls: static text, image and image-list cell.
//
// Each is a frame procedure whose object lives in its entry's data word
// from message 9 to 11. All three clear the frame's mouse flags when they
// are created, so pointer input passes through them; a creator that wants
// their notifications (codes 6 to 8) sets mouse flags afterwards.
//
// Thread rules: the frame system's thread only. Misuse asserts.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"

// ---------------------------------------------------------------------------
// Static text. Messages: 70 stored (encoded) text, 71 colour, 72 shown text,
// 73 model colour (keep-models variant only), 74 colour, 75 text flags, 76
// encoded text, 77 plain text. The creation value, when not null, is an
// encoded text. Code 6 with the slot goes to the parent when a decoded text
// arrives.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlTextCentre = 0x4000;
inline constexpr uint32_t kCtlTextRight = 0x8000;
inline constexpr uint32_t kCtlTextBottom = 0x10000;
inline constexpr uint32_t kCtlTextMiddle = 0x20000;
inline constexpr uint32_t kCtlTextSingleLine = 0x80000;
// Keeps the glyph models of the last draw so that message 73 recolours
// them without a relayout.
inline constexpr uint32_t kCtlTextKeepModels = 0x100000;

uintptr_t CtlTextProc(const FrameMsg *msg, uintptr_t value, void *out);
// Append the text and its terminator to the array; an empty text appends
// only the terminator.
void CtlTextGetRawText(HFrame frame, CArray<char16_t> *out);
// Empties the array, then the shown text as above.
void CtlTextGetText(HFrame frame, CArray<char16_t> *out);
void CtlTextSetText(HFrame frame, const char16_t *encoded);
void CtlTextSetPlainText(HFrame frame, const char16_t *text);

// ---------------------------------------------------------------------------
// Image. Messages: 70 image point to frame point, 71 frame point to image
// point (over where the whole image lay at the last draw), 72 image, 73
// texture transforms. Codes 7 pressed, 6 mouse over changed, 8 drag.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kCtlImgFillCentred = 0x2000;
inline constexpr uint32_t kCtlImgFillAnchored = 0x4000;  // wins over centred
inline constexpr uint32_t kCtlImgFit = 0x8000;           // only without the fill bits

struct CtlImgImage {  // message 72 and the creation value
    HGrMaterial material;
    float textureExtent[2];
    float textureOrigin[2];
    float naturalSize[2];
};
struct CtlImgTransform {
    uint32_t slot;  // the model's texture-transform slot
    float rows[3][4];
};
struct CtlImgTransforms {  // message 73
    uint32_t count;
    const CtlImgTransform *entries;
};
struct CtlImgPointMsg {  // messages 70 and 71
    float x, y;
    FrPoint *out;
};

uintptr_t CtlImgProc(const FrameMsg *msg, uintptr_t value, void *out);
void CtlImgSetImage(HFrame frame, HGrMaterial material, const float *textureExtent, const float *textureOrigin,
                    const float *naturalSize);

// ---------------------------------------------------------------------------
// Image-list cell. Messages: 70 {list, cell} (the list a new handle the
// caller closes), 71 cell, 72 set the cell, 73 set list and cell. Cell -1
// draws nothing.
// ---------------------------------------------------------------------------
struct CtlImageListCell {
    HFrameImageList list;
    int32_t cell;
};

uintptr_t CtlImageListProc(const FrameMsg *msg, uintptr_t value, void *out);
void CtlImageListSetImage(HFrame frame, HFrameImageList list, int32_t cell);
// Either out may be null; *list is a new handle the caller closes.
void CtlImageListGetImage(HFrame frame, HFrameImageList *list, int32_t *cell);
