// Window objects bound to frames: creation, dispatch and destruction.
#include <string>
#include <vector>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrFixture.h"

namespace {

// Checks how the CtlInstance templates tie a C++ window object to a frame through the frame's data
// word. Small window types define the handlers they need; the tests create frames with those
// types' procedures, drive them with messages, timers, notifications and closes, and compare what
// was recorded. Several types append to this one global list, so the order across an object and
// its base procedure can be checked. The list outlives a test, so the fixture empties it after its
// own setup.
std::vector<std::string> g_events;

// Records its lifetime and handler calls. A message with its own handler, such as the timer, does
// not also appear as a message entry in the expected lists.
struct CountingWindow : CCtl {
    CountingWindow() { g_events.push_back("construct"); }
    ~CountingWindow() { g_events.push_back("destroy"); }
    void OnCreate(uintptr_t value) {
        // The value is the address of the creation parameter, not the parameter itself: a frame
        // created with 42 logs create 42.
        g_events.push_back("create " + std::to_string(*reinterpret_cast<const uintptr_t *>(value)));
        created = frame;
    }
    void InitLayout(Ui::CLayout *l) override {
        // The plain entry needs the object's own layout, already tied to its nonzero frame;
        // otherwise the string differs and the list comparison fails.
        g_events.push_back(l == &layout && l->frame == frame && frame ? "layout" : "layout of another");
    }
    void OnTimer(uintptr_t) { g_events.push_back("timer"); }
    void OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        g_events.push_back("message " + std::to_string(msg->id));
        if (msg->id == 71 && out)
            *static_cast<uint32_t *>(out) = uint32_t(value) + 1;
    }
    HFrame created = 0;
};

// Handles nothing: every handler is the template's empty one.
struct QuietWindow : CCtl {};

// A window whose layout holds one child of exactly 40 x 20.
struct LaidOutWindow : CCtl {
    void InitLayout(Ui::CLayout *l) override {
        CtlLayoutBeginColumn(l, 0, 0, 0);
        // The id 5 must match the one the test gives the child frame, or the layout would have no
        // frame to place.
        CtlLayoutAddChild(l, 5, 0, 0, 1)->SetSize(FrSize{40, 20}, Ui::CLayout::kExactly);
        CtlLayoutEnd(l);
    }
};

class CtlInstanceTest : public FrFixture {
protected:
    void SetUp() override {
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();  // the root
        g_events.clear();
    }
};

TEST_F(CtlInstanceTest, ObjectLivesFromMessage9To11AndGetsItsHandlers) {
    const HFrame f = Create(0, CtlInstance<CountingWindow>::Proc, 0, 42);
    // InitLayout runs after OnCreate and before message 10, so OnCreate can still prepare what the
    // layout needs.
    EXPECT_EQ(g_events, (std::vector<std::string>{"construct", "create 42", "layout", "message 10"}));
    g_events.clear();
    FrSetTimer(f, 1, 0.0f);
    Frame(16);
    uint32_t answer = 0;
    FrSendMsg(f, 71, 9, &answer);
    EXPECT_EQ(answer, 10u);
    EXPECT_EQ(g_events, (std::vector<std::string>{"timer", "message 71"}));
    g_events.clear();
    FrDestroy(f);
    EXPECT_EQ(g_events, std::vector<std::string>{"destroy"});
}

TEST_F(CtlInstanceTest, TwoFramesHoldTwoObjects) {
    const HFrame a = Create(0, CtlInstance<CountingWindow>::Proc, 0, 1);
    const HFrame b = Create(0, CtlInstance<CountingWindow>::Proc, 0, 2);
    FrDestroy(a);
    FrDestroy(b);
    // There is one destroy entry per frame, so neither object is leaked or freed twice.
    EXPECT_EQ(g_events, (std::vector<std::string>{"construct", "create 1", "layout", "message 10", "construct",
                                                  "create 2", "layout", "message 10", "destroy", "destroy"}));
}

TEST_F(CtlInstanceTest, WindowWithoutHandlersPassesMessagesOn) {
    const HFrame f = Create(0, CtlInstance<QuietWindow>::Proc);
    EXPECT_EQ(CtlMsg71Get(f), 0u);
    FrDestroy(f);
}

// A lower procedure's measure answer, for the measure cases.
uintptr_t MeasuresTen(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure)
        *reinterpret_cast<const FrMeasureRecord *>(value)->desired = FrSize{10, 10};
    // The size is written first and the message still goes on; the 10 x 10 results rely on the
    // default procedure leaving it alone.
    return FrDefProc(msg, value, out);
}

uintptr_t QuietOverTen(const FrameMsg *msg, uintptr_t value, void *out) {
    // Fills in the base procedure when the frame system asks for it, then lets the template see
    // the same message. QuietWindow has no kBaseProc, so this does what that constant does for
    // TypedWindow.
    if (msg->id == kFrMsgQueryBase)
        reinterpret_cast<FrProcQuery *>(value)->baseProc = MeasuresTen;
    return CtlInstanceProc<QuietWindow>(msg, value, out);
}

uintptr_t LaidOutOverTen(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        reinterpret_cast<FrProcQuery *>(value)->baseProc = MeasuresTen;
    return CtlInstanceProc<LaidOutWindow>(msg, value, out);
}

TEST_F(CtlInstanceTest, EmptyLayoutLeavesTheLowerProceduresMeasure) {
    const HFrame f = Create(0, QuietOverTen);
    FrSize size{};
    FrMeasureUnbounded(&size, f);
    EXPECT_EQ(size.w, 10.0f);
    EXPECT_EQ(size.h, 10.0f);
}

TEST_F(CtlInstanceTest, LayoutMeasuresAndArrangesTheChildren) {
    const HFrame f = Create(0, LaidOutOverTen);
    const HFrame child = Create(f, FrTestProc<2>, 0, 0, 5);
    FrSize size{};
    FrMeasureUnbounded(&size, f);
    // MeasuresTen lies below this window too, but the layout now holds a child, so its 40 x 20
    // replaces the 10 x 10.
    EXPECT_EQ(size.w, 40.0f);
    EXPECT_EQ(size.h, 20.0f);
    const FrPoint origin{0, 0};
    const FrSize frameSize{100, 50};
    FrSetRect(f, &origin, &frameSize);
    FrLayoutRun();
    const float *r = FrLookup(child)->rect.frame;
    EXPECT_EQ(r[0], 0.0f);
    // The edges are left, bottom, right, top, with y growing upward. The child sits at the top of
    // the 50 high frame, so its bottom is 50 - 20 = 30.
    EXPECT_EQ(r[1], 30.0f);  // from the top edge
    EXPECT_EQ(r[2], 40.0f);
    EXPECT_EQ(r[3], 50.0f);
}

// A window that builds a child once it is complete and hears it, its
// timer, its close and the end of each frame through typed handlers.
struct TypedWindow : CCtl {
    static constexpr FrProc kBaseProc = MeasuresTen;
    void OnInitialize() {
        child = FrCreate(frame, 0, 7, FrTestProc<2>, 0, nullptr);
        FrRegisterMsg(frame, kFrMsgRenderDone);
    }
    void OnTimer(const FrTimerMsg &m) { g_events.push_back("timer " + std::to_string(m.id)); }
    void OnNotifyChild(FrNotifyRecord &n) {
        // Without this filter, creating the child would add an entry and break the exact list
        // comparison. The test's code 9 passes it.
        if (n.code < kFrNotifyFirstControl)
            return;  // the frame system's own: created, destroyed
        g_events.push_back("child " + std::to_string(n.childId) + " code " + std::to_string(n.code) + " data " +
                           std::to_string(n.data));
    }
    void OnCloseQuery(uint32_t &veto) {
        g_events.push_back("close");
        // A nonzero word keeps the frame open and makes FrClose return 0; zero lets the close go
        // through.
        veto = keep;
    }
    void OnRenderDone() { g_events.push_back("frame done"); }
    HFrame child = 0;
    uint32_t keep = 1;
};

TEST_F(CtlInstanceTest, TypedHandlersGetTheirPayloadsAndTheClassNamesItsBase) {
    const HFrame f = Create(0, CtlInstance<TypedWindow>::Proc);
    // The object goes when its frame does, so this pointer is valid only until the close that
    // succeeds.
    TypedWindow *window = CtlInstanceOf<TypedWindow>(f);
    ASSERT_TRUE(window);
    EXPECT_TRUE(FrIsValid(window->child) && FrGetParent(window->child) == f) << "built once the frame was complete";
    EXPECT_TRUE(FrHasProc(f, MeasuresTen)) << "the class's base is below it";
    FrSize size{};
    FrMeasureUnbounded(&size, f);
    EXPECT_EQ(size.w, 10.0f);

    FrSetTimer(f, 3, 0.0f);
    // Reaches the window ahead of the timer although the timer was set first, because the timer
    // waits for Frame.
    FrNotifyParent(window->child, 9, 44, nullptr);
    Frame(16);
    EXPECT_EQ(FrClose(f), 0u) << "the veto word came back";
    window->keep = 0;
    EXPECT_EQ(FrClose(f), 1u);
    EXPECT_FALSE(FrIsValid(f));
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"child 7 code 9 data 44", "timer 3", "frame done", "close", "close"}));
}

// Two kinds of window, one inside the other: each finds the other's object
// by its frame, and nothing answers for a frame without that binding.
struct InnerWindow;
struct OuterWindow : CCtl {
    // Needs only the forward declaration of InnerWindow, while InnerWindow's body uses the members
    // of this type and so must follow it.
    void OnInitialize() { inner = FrCreate(frame, 0, 1, CtlInstance<InnerWindow>::Proc, 0, nullptr); }
    void OnNotifyChild(FrNotifyRecord &n) { heard = n.data; }
    HFrame inner = 0;
    uintptr_t heard = 0;
};
struct InnerWindow : CCtl {
    // Tells its parent's object directly and by notification.
    void OnTimer(uintptr_t) {
        CtlInstanceOf<OuterWindow>(FrGetParent(frame))->heard += 100;
        // The data is read after the direct addition: heard goes from 0 to 100, 101 is sent, and
        // OnNotifyChild stores it over the 100. A final 100 would mean a lost notification, and 1
        // a lost direct write.
        FrNotifyParent(frame, 9, CtlInstanceOf<OuterWindow>(FrGetParent(frame))->heard + 1, nullptr);
    }
};

TEST_F(CtlInstanceTest, AWindowFindsTheObjectsBoundToOtherFrames) {
    const HFrame outer = Create(0, CtlInstance<OuterWindow>::Proc);
    OuterWindow *o = CtlInstanceOf<OuterWindow>(outer);
    ASSERT_TRUE(o);
    const HFrame plain = Create(0, FrTestProc<1>);
    const HFrame gone = Create(0, CtlInstance<OuterWindow>::Proc);
    FrDestroy(gone);
    struct Case {
        const char *what;
        bool found;
    };
    // The lookups run while this array is built, so the frame in gone must already be destroyed by
    // now.
    const Case cases[] = {
        {"the outer window's own frame", CtlInstanceOf<OuterWindow>(outer) == o},
        {"the inner window of its child", CtlInstanceOf<InnerWindow>(o->inner) != nullptr},
        {"no inner window on the outer frame", CtlInstanceOf<InnerWindow>(outer) == nullptr},
        {"no outer window on the inner frame", CtlInstanceOf<OuterWindow>(o->inner) == nullptr},
        {"nothing on a frame of a plain procedure", CtlInstanceOf<OuterWindow>(plain) == nullptr},
        {"nothing on a destroyed frame", CtlInstanceOf<OuterWindow>(gone) == nullptr},
        {"nothing on 0", CtlInstanceOf<OuterWindow>(0) == nullptr},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(c.found) << c.what;
    FrSetTimer(o->inner, 1, 0.0f);
    Frame(16);
    EXPECT_EQ(o->heard, 101u) << "the inner window reached its parent's object, then notified it";
}

// Answers control message 71 itself; everything else goes on.
struct AnsweringWindow : CCtl {
    static constexpr FrProc kBaseProc = kA;
    // Unlike the void form in CountingWindow, this one returns a verdict: true ends the message
    // here, false hands it to the base procedure.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id != 71)
            return false;
        *static_cast<uint32_t *>(out) = uint32_t(value) + 1;
        return true;
    }
};

TEST_F(CtlInstanceTest, AMessageOnMessageAnswersGoesNoFurther) {
    const HFrame f = Create(0, CtlInstance<AnsweringWindow>::Proc);
    script.calls.clear();
    uint32_t answer = 0;
    FrSendMsg(f, 71, 9, &answer);
    FrSendMsg(f, 72, 9, &answer);
    EXPECT_EQ(answer, 10u);
    EXPECT_EQ(script.Of(71), std::vector<std::string>{});
    // OnMessage returned false for 72, so the base hears it once, and answer keeps the 10 from
    // message 71.
    EXPECT_EQ(script.Of(72), std::vector<std::string>{"1:" + std::to_string(f)});
    FrDestroy(f);
}

// A control that answers every message in one switch of its own, above a
// procedure that sends the frame a message while it is attached: before the
// control's object exists.
uintptr_t SendsWhileAttached(const FrameMsg *msg, uintptr_t value, void *out) {
    // Enters the frame's procedures again in the middle of attaching. The control above has passed
    // the attach message down before constructing its object, so it must let 75 through without
    // one.
    if (msg->id == kFrMsgAttached)
        FrSendMsg(msg->frame, 75, 0, nullptr);
    else if (msg->id == 75 || msg->id == 72)
        g_events.push_back("below heard " + std::to_string(msg->id));
    return FrDefProc(msg, value, out);
}
// The switch also receives the attach and detach messages, which the CCtl types above see as
// OnCreate and destruction.
struct SwitchWindow : CCtlOwnDispatch<SwitchWindow> {
    static constexpr FrProc kBaseProc = SendsWhileAttached;
    SwitchWindow() { g_events.push_back("construct"); }
    ~SwitchWindow() { g_events.push_back("destroy"); }
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kFrMsgAttached)
            g_events.push_back("attached " + std::to_string(*reinterpret_cast<const uintptr_t *>(value)));
        else if (msg->id == kFrMsgDetached || msg->id == 71 || msg->id == 72)
            g_events.push_back("heard " + std::to_string(msg->id));
        if (msg->id == 71) {
            *static_cast<uint32_t *>(out) = uint32_t(value) + 1;
            return 0;
        }
        // Whatever the switch does not answer must be passed on here, or the base procedure would
        // never hear it, as it must hear 72.
        return FrDefProc(msg, value, out);
    }
};

TEST_F(CtlInstanceTest, AControlWithItsOwnSwitchHearsEveryMessageOfItsObjectsLife) {
    const HFrame f = Create(0, CtlInstance<SwitchWindow>::Proc, 0, 42);
    EXPECT_TRUE(FrHasProc(f, SendsWhileAttached)) << "the class's base is below it";
    EXPECT_TRUE(CtlInstanceOf<SwitchWindow>(f)) << "found by its frame";
    uint32_t answer = 0;
    FrSendMsg(f, 71, 9, &answer);
    FrSendMsg(f, 72, 0, nullptr);
    EXPECT_EQ(answer, 10u);
    FrDestroy(f);
    // The switch hears message 11 before the destructor runs, so the object's members are still
    // usable while it handles the detach.
    EXPECT_EQ(g_events, (std::vector<std::string>{"below heard 75", "construct", "attached 42", "heard 71", "heard 72",
                                                  "below heard 72", "heard 11", "destroy"}))
        << "a message before the object goes on below; the switch answers or passes on the rest";
}

TEST_F(CtlInstanceTest, FreeOnAnEmptyWordOnlyClearsIt) {
    uintptr_t word = 0;
    // Built by hand with a local variable as the data word, so the test can inspect the word
    // without a real frame.
    const FrameMsg msg{1, kFrMsgDetached, &word, 0, 0, 0};
    CtlInstanceFree(&msg);
    EXPECT_EQ(word, 0u);
    // Asking for the object treats an empty word as an error, whereas CtlInstanceOf answers null
    // when a frame has no such object.
    EXPECT_ASSERTS(CtlInstanceGet(&msg));
}

TEST_F(CtlInstanceTest, MisuseOfTheDataWordAsserts) {
    uintptr_t param = 0;
    // The value points to no object, so the check has to come before the word is used as a
    // pointer.
    uintptr_t word = 0x10;  // not empty: a second creation in the same entry
    const FrameMsg attach{1, kFrMsgAttached, &word, 0, 0, 0};
    EXPECT_ASSERTS(CtlInstanceProc<QuietWindow>(&attach, reinterpret_cast<uintptr_t>(&param), nullptr));
    word = 0;  // a message for the object before it exists
    // For a CCtl window an ordinary message on an empty word is an error, while the
    // CCtlOwnDispatch control above lets one pass below during attaching.
    const FrameMsg control{1, 71, &word, 0, 0, 0};
    EXPECT_ASSERTS(CtlInstanceProc<QuietWindow>(&control, 0, nullptr));
    // A detach through the procedure asserts on an empty word, although CtlInstanceFree by itself
    // accepts one.
    const FrameMsg detach{1, kFrMsgDetached, &word, 0, 0, 0};
    EXPECT_ASSERTS(CtlInstanceProc<QuietWindow>(&detach, 0, nullptr));
}

}  // namespace
