// The text edit's fixture: edits under a scripted parent that records
// their notifications, a scripted proc stacked on an edit that records its
// text and element requests, and a game window on the window seam for the
// keyboard's toggle state and the input method.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Base/os/OsClipboard.h"
#include "Base/os/OsInput.h"
#include "Base/os/OsInputPriv.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlEditInt.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Platform/PlatWindowPriv.h"
#include "Text/TextApi.h"
#include "CtlTestProcs.h"

// Drives edit controls by sending messages straight to their frames, or keyboard events to the
// focus frame, and judges them by what a script wrote down. One function installed in SetUp plays
// two procs: as proc 1 it logs child notifications, as proc 2, stacked on an edit, it logs and may
// answer drawing, caps and input method requests. Drawing helpers switch its answers on for a
// single pass. GameWindow stands apart from the fixture and turns platform messages into input
// records.
inline constexpr uint32_t kAlt = 1, kCtrl = 2, kShift = 4;
inline constexpr uint32_t kKindSelection = 13;

// A failed assertion returns from this helper only; the calling test goes on.
inline void SetClipboard(const std::u16string &text) {
    ASSERT_EQ(OsClipboardSetText(text.c_str()), 1u);
}

inline std::u16string Clipboard() {
    CArray<char16_t> out{64};
    OsClipboardGetText(4096, &out);
    return std::u16string(out.data);
}

// A game window on the window seam that the OS input layer serves; its
// queue is drained as the program's pump would.
class GameWindow {
public:
    GameWindow() {
        PlatWindowResetForTest();
        OsInputResetForTest();
        window = PlatWindowCreate(Proc, {0, 0, 800, 600});
        PlatSetFocus(window);
        // Drops the records that creation and focus caused, so a test's first Drain starts with
        // its own input.
        Drain();
    }
    ~GameWindow() {
        PlatWindowDestroy(window);
        PlatWindowResetForTest();
        OsInputResetForTest();
    }
    // The destructor destroys the window, so a copy would destroy it a second time.
    GameWindow(const GameWindow &) = delete;
    GameWindow &operator=(const GameWindow &) = delete;

    // The records the window's messages became; data blocks stay the
    // caller's to free.
    std::vector<OsInputEvent> Drain() {
        int32_t quit = 0;
        // Messages are pumped first, because Proc turns them into records only on dispatch; the
        // records are collected afterwards. A quit stops the pumping, but records already made are
        // still returned.
        while (OsInputPump(&quit) && !quit) {
        }
        std::vector<OsInputEvent> events;
        OsInputEvent event{};
        while (OsInputGetEvent(&event))
            events.push_back(event);
        return events;
    }
    void ToggleCapsLock() {
        constexpr uint32_t kCapsScan = 0x3A;
        PlatInputKey(kCapsScan, false, true);
        PlatInputKey(kCapsScan, false, false);
        // Keeps the key's own records out of the test's next Drain. Anything queued before the
        // call is dropped with them.
        for (OsInputEvent &e : Drain())
            MemFree(e.data);
    }

    PlatWindow *window = nullptr;

private:
    static intptr_t Proc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
        const intptr_t handled = OsInputWindowProc(hwnd, message, wparam, lparam);
        // A close the input layer leaves unhandled returns 0 here and does not reach the default
        // handling.
        if (!handled && message != kWmClose)
            return PlatDefWindowProc(hwnd, message, wparam, lparam);
        return handled;
    }
};


class CtlEditTest : public FrFixture {
public:
    void SetUp() override {
        // The context is current before the base set-up starts and stays so until the base
        // tear-down has ended.
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();
        const FrCellSize line{16, 16};
        FrFontDefine(0, 0, 0, 0, &line, 0, nullptr, nullptr);
        script.on = [this](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            if (proc == 1 && msg->id == kFrMsgNotifyChild) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                // Lower codes are left out, so heard holds only notifications from
                // kCtlNotifyClicked upwards.
                if (n->code >= kCtlNotifyClicked) {
                    heard.push_back({n->sender, n->code});
                    // Destroys the edit while its own Enter notification is still being delivered.
                    // The code is logged first, so Codes can still report it, and n is not read
                    // afterwards.
                    if (n->code == kCtlEditNotifyEnter && destroyOnEnter)
                        FrDestroy(n->sender);
                }
            }
            if (proc != 2)
                return std::nullopt;
            switch (msg->id) {
            case kFrMsgDrawElement:
                // Copied, because the record belongs to the message being handled and the test
                // looks at it later.
                elements.push_back(*reinterpret_cast<const FrElementParams *>(value));
                return intercept ? std::optional<uintptr_t>(0) : std::nullopt;
            case 71:
            case 79: {
                // Must come before the cast below: on an edit's frame the value of 71 is not an
                // FrTextParams.
                if (msg->id == 71 && FrHasProc(msg->frame, CtlEditProc))
                    return std::nullopt;  // the edit's own 71 is a text read
                const auto *t = reinterpret_cast<const FrTextParams *>(value);
                // A negative length means null-terminated text, otherwise exactly that many units
                // are taken: "hello" gives "hello" with -1 and "hel" with 3.
                drawn = t->length < 0 ? std::u16string(t->text) : std::u16string(t->text, uint32_t(t->length));
                drawnAll.push_back(drawn);
                drawnLeft = t->rect[0];
                return intercept ? std::optional<uintptr_t>(0) : std::nullopt;
            }
            case 80:
                // With zero, out is left as the sender filled it, though the request still counts
                // as answered.
                if (answerCaps)
                    *static_cast<CtlEditCapsWarning *>(out) = {answerCaps, nullptr};
                return 0;
            case 81:
                // Either procedure being set is enough to hand over the whole table; with both
                // null, out stays untouched.
                if (imeProcs.candidates || imeProcs.reading)
                    *static_cast<CtlEditImeProcs *>(out) = imeProcs;
                return 0;
            default:
                return std::nullopt;
            }
        };
        parent = Create(0, kParent);
        const FrPoint at{0, 0};
        const FrSize size{800, 600};
        FrSetRect(parent, &at, &size);
    }
    void TearDown() override {
        FrFixture::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }

    HFrame Edit(uint32_t style, float width = 200.0f) {
        const HFrame e = Create(parent, CtlEditProc, style);
        const FrPoint at{10, 10};
        const FrSize size{width, 24};
        FrSetRect(e, &at, &size);
        FrLayoutRun();
        return e;
    }
    // The edit's object, read from its procedure entry.
    static const CtlEdit *Obj(HFrame e) {
        // Other procs may be stacked on the same frame, so the entry is found by its procedure,
        // not by position.
        const CArray<FrProcEntry> &procs = FrLookup(e)->msg.procs;
        for (uint32_t i = 0; i < procs.Count(); ++i) {
            if (procs[i].proc == CtlEditProc)
                return reinterpret_cast<const CtlEdit *>(procs[i].data);
        }
        ADD_FAILURE() << "no edit on the frame";
        // An empty edit is returned after the failure is recorded, so callers can read through the
        // pointer without crashing.
        static const CtlEdit none(0);
        return &none;
    }
    uintptr_t Deliver(HFrame frame, uint32_t id, const void *value, void *out = nullptr) {
        return FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(value), out);
    }
    void Type(HFrame e, const std::u16string &typed) {
        // One message goes out per UTF-16 unit, so a surrogate pair arrives as two; no key-down
        // accompanies them.
        for (char16_t c : typed) {
            const uint32_t words[3] = {c, 0, 0};
            Deliver(e, kFrMsgChar, words);
        }
    }
    void KeyTo(HFrame e, uint32_t key, uint32_t modifiers) {
        // Goes to e whether or not it has the focus, and no key-up follows, unlike Key.
        const FrKeyMsg k{key, 0, modifiers};
        Deliver(e, kFrMsgKeyDown, &k);
    }
    // Through the keyboard's own road to the focus frame.
    void Key(uint32_t key, uint32_t modifiers) {
        const EvtKeyRecord down{key, 0, modifiers};
        Send(kEvtKeyDown, &down, sizeof down);
        const EvtKeyRecord up{key, 0x4000, modifiers};
        Send(kEvtKeyUp, &up, sizeof up);
    }
    void Press(HFrame e, float x, uint32_t modifiers) {
        const FrMouseMsg m{0, 0, x, 5.0f, 1, 1, modifiers};
        Deliver(e, kFrMsgMouseDown, &m);
    }
    void Drag(HFrame e, float x) {
        // Sends the move alone; a test that needs the button pressed beforehand calls Press
        // itself.
        const FrMouseMsg m{0, 0, x, 5.0f, 1, 1, 0};
        Deliver(e, kFrMsgMouseMove, &m);
    }
    static std::u16string Text(HFrame e) {
        char16_t buffer[256];
        CtlEditGetText(e, buffer, 256);
        return buffer;
    }
    // Sets an encoded hint and answers its decoding with decoded (null
    // clears the hint).
    void Hint(HFrame e, const char16_t *decoded) {
        if (!decoded) {
            CtlMsg76Set(e, 0);
            return;
        }
        CtlMsg76Set(e, reinterpret_cast<uintptr_t>(TextEncodeId(2050)));
        // The decoded text is delivered by hand at once, so the hint does not depend on what text
        // 2050 stands for.
        const FrTextDecodedMsg answer{0, decoded};
        Deliver(e, kFrMsgTextDecoded, &answer);
    }
    std::vector<uint32_t> Codes(HFrame sender) {
        std::vector<uint32_t> out;
        for (const auto &[s, code] : heard) {
            if (s == sender)
                out.push_back(code);
        }
        // Clears every sender's codes, not just those returned: after Codes(a), Codes(b) reports
        // only what b sent since.
        heard.clear();
        return out;
    }
    float Width(HFrame e, const char16_t *text) {
        FrSize size{0, 0};
        // Far larger than any test text, so the measured width is not limited by the rectangle.
        const float rect[4] = {0, 0, 100000, 100000};
        FrTextMeasure(&size, e, text, kFrTextToEnd, rect, kFrAlignSingleLine, kFrStyleOwn, 0, nullptr);
        return size.w;
    }
    // Draws the layers (all by default) with the stacked proc answering the
    // text and element requests; returns the last drawn text.
    std::u16string DrawnText(HFrame e, uint32_t layers = 0x3FF) {
        FrSize size{0, 0};
        FrGetRects(e, nullptr, &size, nullptr, nullptr);
        // Both rectangles cover the whole edit; the default mask 0x3FF selects layers 0 to 9.
        const FrDrawParams draw{layers, size.w, size.h, {0, 0, size.w, size.h}, {0, 0, size.w, size.h}, {0, 0}};
        elements.clear();
        drawnAll.clear();
        // Tells an edit that requested no text from one that drew an empty string.
        drawn = u"<not drawn>";
        // On for this pass only. The result depends on proc 2 being stacked on the edit; without
        // it the placeholder comes back.
        intercept = true;
        Deliver(e, kFrMsgDraw, &draw);
        intercept = false;
        return drawn;
    }
    std::pair<float, float> Measured(HFrame e) {
        FrSize size{0, 0};
        FrMeasureUnbounded(&size, e);
        return {size.w, size.h};
    }
    uint32_t Elements(HFrame e, uint32_t kind) {
        // Refills elements from a fresh pass, which also replaces drawn and drawnAll.
        DrawnText(e);
        return uint32_t(std::count_if(elements.begin(), elements.end(),
                                      [kind](const FrElementParams &p) { return p.kind == kind; }));
    }
    // The glyph quads of the text layer after a real content pass.
    static std::vector<FrProbeVertex> GlyphVertices(HFrame e) {
        // Bit 6 is the layer read below by index 6; invalidating it makes the zero-time tick build
        // it anew.
        FrInvalidateLayers(e, 1u << 6);
        FrContentTick(0.0f);
        std::vector<FrProbeVertex> out;
        const FrContentPart *c = &FrLookup(e)->content;
        // Index 6 exists only from a count of 7, so fewer layers give an empty result.
        if (c->layers.count <= 6)
            return out;
        const FrContentLayer &layer = c->layers.data[6];
        for (uint32_t i = 0; i < layer.count; ++i) {
            const std::vector<FrProbeVertex> v = FrModelVertices(layer.models[i]);
            out.insert(out.end(), v.begin(), v.end());
        }
        return out;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
    std::vector<std::pair<HFrame, uint32_t>> heard;
    bool destroyOnEnter = false;
    bool intercept = false;
    std::vector<FrElementParams> elements;
    std::u16string drawn;
    std::vector<std::u16string> drawnAll;
    float drawnLeft = 0.0f;
    uintptr_t answerCaps = 0;
    CtlEditImeProcs imeProcs{nullptr, nullptr, nullptr};
};
