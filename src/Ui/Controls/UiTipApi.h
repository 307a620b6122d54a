// Tool-tip contents in the product's tip box.
//
// A fixed text: FrSetTip(frame, style, UiTipProcText, text, size of the
// text with its terminator). A text that follows the game: FrSetTip(frame,
// style, UiTipProcSource, &UiTipSourceData{factory, argument}, sizeof
// UiTipSourceData); while the tip shows, the factory's source writes its
// text and rewrites it when a UI message it listens to changes it.
// The tip's style chooses the text's width limit: kUiTipNarrow 200,
// kUiTipWide 600, else 400, never beyond the width available.
//
// Thread rules: the frame system's thread only. Misuse asserts.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"

inline constexpr uint32_t kUiTipNarrow = 0x1000, kUiTipWide = 0x2000;

// What a source tip shows.
class CUiTipSource {
public:
    virtual ~CUiTipSource() = default;
    // The encoded markup text to show.
    virtual const char16_t *GetText() = 0;
    // A message the tip heard (a registered UI message among them); non-zero
    // when the text changed.
    virtual uint32_t OnMessage(uint32_t msg, uintptr_t value, void *out) = 0;
    // Adds the UI messages the tip listens to.
    virtual void GetMessages(CArray<uint32_t> *messages) = 0;
};

struct UiTipSourceData {
    CUiTipSource *(*factory)(const UiTipSourceData *data);
    uintptr_t argument;
};

uintptr_t UiTipProcText(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiTipProcSource(const FrameMsg *msg, uintptr_t value, void *out);
// The shy-text answer to the creation query: a control based on it has the
// shy text (UiCtlTextShyProc) beneath.
uintptr_t UiTipProcTextShy(const FrameMsg *msg, uintptr_t value, void *out);

// The pieces both share: the messages every tip answers alike (the tip box
// beneath, its size; true when it was one of them), the
// tip's text child (mouse-transparent), its size within the style's limit,
// a source's text set again.
bool UiTipProcStd(const FrameMsg *msg, uintptr_t value);
void UiTipCreateText(HFrame tip, const char16_t *text);
void UiTipMeasure(HFrame tip, uint32_t style, const FrMeasureRecord *m);
void UiTipRefresh(HFrame tip, CUiTipSource *source);
