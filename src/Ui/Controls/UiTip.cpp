// The tool-tip contents: a fixed markup text, or a text a source object
// writes and rewrites when the UI messages it names arrive. Both draw the
// product's tip box beneath (UiCtlTipProc) and size the text to a width
// limit chosen by the tip's style.
#include <algorithm>

#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace {

constexpr uint32_t kTextStyle = 0x280;
constexpr uint32_t kAllMouseFlags = ~0u;
constexpr uint32_t kMessagesGrowHint = 64;

// A tip that follows the game: its object holds the factory's source.
struct SourceTip : CCtlOwnDispatch<SourceTip> {
    static constexpr FrProc kBaseProc = UiCtlTipProc;
    SourceTip() = default;
    ~SourceTip() { delete source; }
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    CUiTipSource *source = nullptr;
};

uint32_t WidthLimit(uint32_t style) {
    if (style & kUiTipNarrow)
        return 200;
    if (style & kUiTipWide)
        return 600;
    return 400;
}

}  // namespace

void UiTipCreateText(HFrame tip, const char16_t *text) {
    ASSERTMSG(text, "UiTip: no text");
    const HFrame child = FrCreate(tip, kTextStyle, 0, CtlTextMlProc, 0, nullptr);
    FrSetMouseFlags(child, 0, kAllMouseFlags);
    if (text)
        CtlTextMlSetText(child, text);
}

void UiTipMeasure(HFrame tip, uint32_t style, const FrMeasureRecord *m) {
    const HFrame child = FrGetChild(tip, 0);
    if (!child || !m || !m->desired)
        return;
    const FrSize available{std::min(float(WidthLimit(style)), m->width), m->height};
    FrMeasure(m->desired, child, &available);
}

void UiTipRefresh(HFrame tip, CUiTipSource *source) {
    if (const HFrame child = FrGetChild(tip, 0))
        CtlTextMlSetText(child, source->GetText());
}

bool UiTipProcStd(const FrameMsg *msg, uintptr_t value) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlTipProc;
        return true;
    case kFrMsgMeasure:
        UiTipMeasure(msg->frame, msg->style, UiArg<kFrMsgMeasure>(value));
        return true;
    default:
        return false;
    }
}

// A fixed text keeps nothing of its own: the text child holds it.
uintptr_t UiTipProcText(const FrameMsg *msg, uintptr_t value, void *out) {
    if (!UiTipProcStd(msg, value) && msg->id == kFrMsgAttached)
        UiTipCreateText(msg->frame, reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value)));
    return FrDefProc(msg, value, out);
}

uintptr_t UiTipProcSource(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<SourceTip>(msg, value, out);
}

uintptr_t SourceTip::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    if (UiTipProcStd(msg, value))
        return FrDefProc(msg, value, out);
    switch (msg->id) {
    case kFrMsgAttached: {
        const auto *data = reinterpret_cast<const UiTipSourceData *>(*UiArg<kFrMsgAttached>(value));
        ASSERTMSG(data, "UiTip: no tip data");
        ASSERTMSG(!data || data->factory, "UiTip: no source factory");
        if (!data || !data->factory)
            break;
        source = data->factory(data);
        if (!source)
            break;
        UiTipCreateText(msg->frame, source->GetText());
        CArray<uint32_t> messages(kMessagesGrowHint);
        source->GetMessages(&messages);
        for (uint32_t i = 0; i < messages.count; ++i)
            FrRegisterMsg(msg->frame, messages.data[i]);
        break;
    }
    case kFrMsgDetached:
        break;
    default:
        if (source && source->OnMessage(msg->id, value, out))
            UiTipRefresh(msg->frame, source);
        break;
    }
    return FrDefProc(msg, value, out);
}
