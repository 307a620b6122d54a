// The fixture of the selectable controls' tests: a parent frame that writes
// down the notifications its children raise, a text style, and the pointer
// driven through the frame system's mouse events.
#pragma once

#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrFixture.h"

// One notification as the parent received it; the defaulted equality lets a test compare whole
// vectors of them, so code, data and sender must agree and so must the order.
struct CtlHeard {
    uint32_t code;
    uintptr_t data;
    HFrame sender;
    bool operator==(const CtlHeard &) const = default;
};

class CtlSelectFixture : public FrFixture {
protected:
    static constexpr FrProc kParent = FrTestProc<1>;

    // The property context is made current and the event size set before the base SetUp runs. The
    // screen size is read after the layout run, and Pointer needs it because it divides by it.
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();
        const FrCellSize line{16, 16};
        FrFontDefine(0, 0, 0, 0, &line, 0, nullptr, nullptr);
        FrGetScreenSize(&screenW, &screenH);
        parent = Create(0, kParent);
        Place(parent, 0, 0, 800, 600);
        script.on = [this](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->id == kFrMsgNotifyChild && msg->frame == parent) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                // Codes below the first control code are dropped here, though they still reach the
                // hook below.
                if (n->code >= kFrNotifyFirstControl)
                    heard.push_back({n->code, n->data, n->sender});
            }
            // The hook is looked up at the time of the message, so a test can set it after SetUp.
            // It also sees the notifications recorded above.
            if (also)
                return also(proc, msg, value, out);
            return std::nullopt;
        };
    }
    void TearDown() override {
        // Cleared first, because the test body has returned by now and locals captured by
        // reference in the hook would be gone if the base teardown sent messages.
        also = nullptr;
        FrFixture::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }

    static void Place(HFrame f, float x, float y, float w, float h) {
        const FrPoint at{x, y};
        const FrSize size{w, h};
        FrSetRect(f, &at, &size);
    }
    static FrSize Measure(HFrame frame, float w, float h) {
        // The negative start tells a measure that wrote nothing from one that answered zero.
        FrSize out{-1, -1};
        const FrSize available{w, h};
        FrMeasure(&out, frame, &available);
        return out;
    }
    // Rebuilds the frame's content; the models the layer holds.
    static std::vector<HGrModel> Layer(HFrame frame, uint32_t layer) {
        FrInvalidateLayers(frame, 1u << layer);
        FrContentTick(0.0f);
        std::vector<HGrModel> out;
        const FrContentPart *c = &FrLookup(frame)->content;
        // A layer index beyond the array gives an empty result instead of a read past its end.
        if (c->layers.count > layer)
            out.assign(c->layers.data[layer].models, c->layers.data[layer].models + c->layers.data[layer].count);
        return out;
    }
    // Takes x and y in screen units and sends them as fractions of the screen: 400 on a width of
    // 1600 goes out as 0.25.
    void Pointer(uint32_t type, uint32_t button, float x, float y, uint32_t held) {
        const EvtMouseRecord r{button, 0, x / screenW, y / screenH, held, 0};
        Send(type, &r, sizeof r);
    }
    void MoveTo(float x, float y, uint32_t held = 0) { Pointer(kEvtMouseMove, kEvtButtonMove, x, y, held); }
    void Click(float x, float y) {
        Pointer(kEvtMouseDown, 0, x, y, 1);
        Pointer(kEvtMouseUp, 0, x, y, 0);
    }
    // The swap empties the record, so the next call returns just what was raised in between.
    std::vector<CtlHeard> Take() {
        std::vector<CtlHeard> out;
        out.swap(heard);
        return out;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
    float screenW = 0, screenH = 0;
    std::vector<CtlHeard> heard;
    // A further script for the test's own procedures.
    std::function<std::optional<uintptr_t>(int proc, const FrameMsg *msg, uintptr_t value, void *out)> also;
};
