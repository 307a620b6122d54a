// The front end's window binding: which handler each frame message reaches,
// that every message goes on to the procs below exactly once, the object's
// life around messages 9 and 11, and the layout helpers.
#include <map>
#include <string>
#include <vector>

#include "Engine/Frame/FrFixture.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace ui_ctl_instance_test {

std::vector<std::string> g_events;

// Overrides nothing; the recording proc kA is below it.
struct Quiet : CUiCtl {
    static constexpr FrProc kBaseProc = kA;
};

// Overrides every handler; each records the message it stands for.
struct Every : CUiCtl {
    static constexpr FrProc kBaseProc = kA;
    void Heard(uint32_t id) { heard.push_back(id); }
    void OnUpdate(const FrUpdateMsg &) override { Heard(60); }
    void OnTick(const FrTickMsg &) override { Heard(61); }
    void OnDrawElement(const FrElementParams &) override { Heard(1); }
    void OnChar(const uint32_t &) override { Heard(3); }
    void OnCloseQuery(uint32_t &) override { Heard(7); }
    void OnDraw(const FrDrawParams &) override { Heard(8); }
    void OnEnableChanged(uintptr_t) override { Heard(12); }
    void OnInsets(FrInsets &) override { Heard(19); }
    void OnKeyDown(const FrKeyMsg &) override { Heard(30); }
    void OnKeyMapChanged() override { Heard(63); }
    void OnLanguage(const FrLanguageMsg &) override { Heard(64); }
    void OnMouseDown(const FrMouseMsg &) override { Heard(34); }
    void OnHover(uintptr_t) override { Heard(35); }
    void OnMouseMove(const FrMouseMsg &) override { Heard(42); }
    void OnMouseUp(const FrMouseMsg &) override { Heard(44); }
    void OnPosted(const FrPostedMsg &) override { Heard(66); }
    void OnNotifyChild(FrNotifyRecord &) override { Heard(46); }
    void OnNotify(FrNotifyRecord &, uintptr_t *) override { Heard(47); }
    void OnMoved(const FrMovedMsg &) override { Heard(48); }
    void OnRender(const FrRenderMsg &) override { Heard(67); }
    void OnCachedDraw(const FrCachedDrawMsg &) override { Heard(49); }
    void OnShowChanged(uintptr_t) override { Heard(50); }
    void OnArranged(const FrArrangedMsg &) override { Heard(51); }
    void OnMeasure(const FrMeasureRecord &) override { Heard(52); }
    void OnTextDecoded(const FrTextDecodedMsg &) override { Heard(54); }
    void OnTimer(const FrTimerMsg &) override { Heard(55); }
    std::vector<uint32_t> heard;
};

// Records its life: construction, the create handler with its param, the
// destroy handler with the object still in the entry's word, destruction.
struct Lifecycle : CUiCtl {
    static constexpr FrProc kBaseProc = kA;
    Lifecycle() { g_events.push_back("construct"); }
    ~Lifecycle() { g_events.push_back("destruct"); }
    void OnCreate(uintptr_t data) override {
        g_events.push_back("create " + std::to_string(*UiArg<kFrMsgAttached>(data)) +
                           (frame ? " with its frame" : " without a frame"));
    }
    void OnDestroy() override {
        g_events.push_back(CtlInstanceOf<Lifecycle>(frame) == this ? "destroy, still bound" : "destroy, unbound");
    }
    void OnTick(const FrTickMsg &) override { g_events.push_back("tick"); }
};

// Answers its own control message 71 and nothing else.
struct Answering : CUiCtl {
    static constexpr FrProc kBaseProc = kA;
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id != kFrMsgFirstUser + 1)
            return false;
        *static_cast<uintptr_t *>(out) = value + 1;
        return true;
    }
};

// Hears its notification (47) with both the record and the answer word;
// answers code 9, which then never reaches the parent.
struct Notifying : CUiCtl {
    void OnNotify(FrNotifyRecord &record, uintptr_t *answer) override {
        seen = &record;
        seenAnswer = answer;
        code = record.code;
        data = record.data;
        if (record.code == 9)
            *answer = 1;
    }
    const FrNotifyRecord *seen = nullptr;
    const uintptr_t *seenAnswer = nullptr;
    uint32_t code = 0;
    uintptr_t data = 0;
};

// A layout of one child of exactly 40 x 20, or none; measured and arranged
// through the helpers.
template <bool kChild>
struct LaidOut : CUiCtl {
    void InitLayout(Ui::CLayout *l) override {
        if (!kChild)
            return;
        CtlLayoutBeginColumn(l, 0, 0, 0);
        CtlLayoutAddChild(l, 5, 0, 0, 1)->SetSize(FrSize{40, 20}, Ui::CLayout::kExactly);
        CtlLayoutEnd(l);
    }
    void OnMeasure(const FrMeasureRecord &m) override { UiLayoutMeasure(this, m); }
    void OnArranged(const FrArrangedMsg &a) override { UiLayoutArrange(this, a); }
};

class UiCtlInstanceTest : public FrFixture {
protected:
    void SetUp() override {
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();
        g_events.clear();
    }
    // The calls of the recording proc below f of message id.
    size_t Below(HFrame f, uint32_t id) const {
        size_t n = 0;
        for (const FrCall &c : script.calls)
            n += c.proc == 1 && c.frame == f && c.id == id;
        return n;
    }
    // Message id to the top of f's stack, as the frame system sends it.
    uintptr_t SendTop(HFrame f, uint32_t id, uintptr_t value, void *out) {
        return FrSendInternal(&FrLookup(f)->msg, id, value, out);
    }
};

// The messages the frame system sends a live frame (9 and 11 come only with
// the object's life) and some outside 1..67.
std::vector<uint32_t> Messages() {
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; id <= 67; ++id) {
        if (id != kFrMsgAttached && id != kFrMsgDetached)
            ids.push_back(id);
    }
    for (uint32_t id : {0u, 68u, 69u, 70u, 71u, 0x10000001u, kCtlMsgInstanceOf})
        ids.push_back(id);
    return ids;
}

TEST_F(UiCtlInstanceTest, EachMessageReachesItsHandlerAndThenTheProcsBelowOnce) {
    // A zeroed record for any payload and any out word.
    alignas(16) static uint8_t data[512], out[512];
    const std::map<uint32_t, uint32_t> handlerOf = {
        {1, 1},   {3, 3},   {7, 7},   {8, 8},   {12, 12}, {19, 19}, {30, 30}, {34, 34}, {35, 35},
        {42, 42}, {44, 44}, {46, 46}, {47, 47}, {48, 48}, {49, 49}, {50, 50}, {51, 51}, {52, 52},
        {54, 54}, {55, 55}, {60, 60}, {61, 61}, {63, 63}, {64, 64}, {66, 66}, {67, 67}};
    for (const FrProc proc : {UiCtlInstance<Quiet>::Proc, UiCtlInstance<Every>::Proc}) {
        const HFrame f = Create(0, proc);
        Every *every = CtlInstanceOf<Every>(f);
        ASSERT_EQ(every != nullptr, proc == UiCtlInstance<Every>::Proc);
        script.calls.clear();
        for (uint32_t id : Messages()) {
            std::fill(std::begin(data), std::end(data), 0);
            // The instance query is answered for another binding: it must
            // still reach the procs below.
            CtlInstanceQuery query{UiCtlInstance<Quiet>::Proc == proc ? UiCtlInstance<Every>::Proc
                                                                      : UiCtlInstance<Quiet>::Proc,
                                   nullptr};
            const uintptr_t value =
                id == kCtlMsgInstanceOf ? reinterpret_cast<uintptr_t>(&query) : reinterpret_cast<uintptr_t>(data);
            const size_t before = every ? every->heard.size() : 0;
            SendTop(f, id, value, out);
            EXPECT_EQ(Below(f, id), 1u) << "message " << id << " passed on once";
            if (!every)
                continue;
            const auto it = handlerOf.find(id);
            if (it == handlerOf.end()) {
                EXPECT_EQ(every->heard.size(), before) << "message " << id << " has no handler";
            } else {
                ASSERT_EQ(every->heard.size(), before + 1) << "message " << id;
                EXPECT_EQ(every->heard.back(), it->second) << "message " << id;
            }
        }
        FrDestroy(f);
    }
}

TEST_F(UiCtlInstanceTest, TheObjectLivesFromCreationToDestructionAndLateMessagesGoNowhere) {
    const HFrame f = Create(0, UiCtlInstance<Lifecycle>::Proc, 0, 42);
    EXPECT_EQ(g_events, (std::vector<std::string>{"construct", "create 42 with its frame"}));
    EXPECT_EQ(Below(f, kFrMsgAttached), 1u);
    uintptr_t *word = &FrLookup(f)->msg.procs.data[1].data;
    ASSERT_NE(*word, 0u);

    // A tick through the proc itself, as a broadcast would bring it: heard
    // and passed on while the object lives.
    const FrTickMsg tick{0.016f, 0.016f};
    const FrameMsg late{f, kFrMsgTick, word, 0, 0, 1};
    UiCtlInstance<Lifecycle>::Proc(&late, reinterpret_cast<uintptr_t>(&tick), nullptr);
    EXPECT_EQ(g_events.back(), "tick");
    EXPECT_EQ(Below(f, kFrMsgTick), 1u);

    // The proc leaves the frame: 11 reaches the destroy handler before the
    // object goes, and the word is empty after.
    g_events.clear();
    FrSetProc(f, 1, nullptr, 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"destroy, still bound", "destruct"}));
    EXPECT_EQ(*word, 0u);

    // A broadcast that still reaches the proc is neither heard nor passed on.
    g_events.clear();
    EXPECT_EQ(UiCtlInstance<Lifecycle>::Proc(&late, reinterpret_cast<uintptr_t>(&tick), nullptr), 0u);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(Below(f, kFrMsgTick), 1u) << "still only the one from before";
    FrDestroy(f);
}

TEST_F(UiCtlInstanceTest, MessagesWithoutAnObjectGoNowhere) {
    uintptr_t word = 0;
    FrProcQuery query{};
    const struct {
        const char *what;
        FrameMsg msg;
        uintptr_t value;
    } cases[] = {
        {"the base query while the stack is built", {1, kFrMsgQueryBase, &word, 0, 0, 0}, reinterpret_cast<uintptr_t>(&query)},
        {"a class message", {0, kFrMsgClassShutdown, nullptr, 0, 0, 0}, 0},
        {"a control message before creation", {1, 71, &word, 0, 0, 0}, 0},
        {"a frame message before creation", {1, kFrMsgDraw, &word, 0, 0, 0}, 0},
    };
    for (const auto &c : cases) {
        script.calls.clear();
        EXPECT_EQ(UiCtlInstance<Quiet>::Proc(&c.msg, c.value, nullptr), 0u) << c.what;
        EXPECT_TRUE(script.calls.empty()) << c.what;
    }
    EXPECT_EQ(query.baseProc, kA) << "the class still names its base";
    EXPECT_ASSERTS(CtlInstanceGet(&cases[2].msg)) << "the accessor asserts an empty word";
}

TEST_F(UiCtlInstanceTest, ASecondCreationInOneEntryAsserts) {
    uintptr_t param = 0;
    uintptr_t word = 0x10;
    const FrameMsg attach{1, kFrMsgAttached, &word, 0, 0, 0};
    EXPECT_ASSERTS(UiCtlInstance<Quiet>::Proc(&attach, reinterpret_cast<uintptr_t>(&param), nullptr));
}

TEST_F(UiCtlInstanceTest, OwnMessagesItAnswersGoNoFurther) {
    const HFrame f = Create(0, UiCtlInstance<Answering>::Proc);
    script.calls.clear();
    uintptr_t answer = 0;
    SendTop(f, 71, 9, &answer);
    EXPECT_EQ(answer, 10u);
    EXPECT_EQ(Below(f, 71), 0u) << "answered: not passed on";
    SendTop(f, 72, 9, &answer);
    EXPECT_EQ(Below(f, 72), 1u) << "not answered: passed on";
    FrDestroy(f);
}

TEST_F(UiCtlInstanceTest, ANotificationReachesItsHandlerWithTheRecordAndTheAnswerWord) {
    const HFrame parent = Create(0, kA);
    const HFrame child = Create(parent, UiCtlInstance<Notifying>::Proc, 0, 0, 3);
    const Notifying *n = CtlInstanceOf<Notifying>(child);
    ASSERT_TRUE(n);
    script.calls.clear();
    FrNotifyParent(child, 8, 44, nullptr);
    ASSERT_TRUE(n->seen);
    EXPECT_EQ(n->code, 8u);
    EXPECT_EQ(n->data, 44u);
    EXPECT_EQ(n->seenAnswer, &n->seen->answer) << "the out pointer is the record's answer word";
    EXPECT_EQ(script.Of(kFrMsgNotifyChild), std::vector<std::string>{"1:" + std::to_string(parent)});
    script.calls.clear();
    FrNotifyParent(child, 9, 45, nullptr);
    EXPECT_EQ(n->code, 9u);
    EXPECT_TRUE(script.Of(kFrMsgNotifyChild).empty()) << "the handler's answer consumed it";
    FrDestroy(parent);
}

TEST_F(UiCtlInstanceTest, TheLayoutAnswersMeasureOnlyWhenItNeedsSpaceAndPlacesTheChildren) {
    const HFrame empty = Create(0, UiCtlInstance<LaidOut<false>>::Proc);
    const HFrame full = Create(0, UiCtlInstance<LaidOut<true>>::Proc);
    const HFrame child = Create(full, kB, 0, 0, 5);
    struct Case {
        HFrame frame;
        FrSize expected;
    };
    for (const Case &c : {Case{empty, FrSize{7, 9}}, Case{full, FrSize{40, 20}}}) {
        FrSize desired{7, 9};
        const FrMeasureRecord record{100, 100, &desired};
        CCtl *object = c.frame == empty ? static_cast<CCtl *>(CtlInstanceOf<LaidOut<false>>(c.frame))
                                        : static_cast<CCtl *>(CtlInstanceOf<LaidOut<true>>(c.frame));
        ASSERT_TRUE(object);
        UiLayoutMeasure(object, record);
        EXPECT_EQ(desired.w, c.expected.w);
        EXPECT_EQ(desired.h, c.expected.h);
    }
    FrSize size{};
    FrMeasureUnbounded(&size, full);
    EXPECT_EQ(size.w, 40.0f);
    EXPECT_EQ(size.h, 20.0f);
    const FrPoint origin{0, 0};
    const FrSize frameSize{100, 50};
    FrSetRect(full, &origin, &frameSize);
    FrLayoutRun();
    const float *r = FrLookup(child)->rect.frame;
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 30.0f);  // from the top edge
    EXPECT_EQ(r[2], 40.0f);
    EXPECT_EQ(r[3], 50.0f);
    FrDestroy(empty);
    FrDestroy(full);
}

}  // namespace ui_ctl_instance_test
