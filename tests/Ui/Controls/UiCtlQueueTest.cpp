// The frame queue against a Python model of its registry and picking rule
// over random runs, the messages its panels receive, and the placement
// container's nearest-edge rule on the frame system.
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// What the panels and the listener heard.
struct Heard {
    std::vector<uint32_t> shownBroadcasts;
    // Kept in the order of arrival, so a test can check the sequence as well as the content.
    std::vector<std::pair<uint32_t, uint32_t>> panelMsgs;  // {child id, message}
    uint32_t closeAnswer = 1;                              // a panel's answer to the close query
};
// The frame procedures are plain functions without a context, so they find the running test's
// record here. It is null outside a test, and they then record nothing.
Heard *g_heard = nullptr;

// Records the queue's messages and passes them on to the default handling. The size is fixed at
// 100 x 40, which the placement test relies on.
uintptr_t PanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Takes in whatever ids lie between the two ends, so it depends on the order in which the
    // queue's messages are numbered.
    if (g_heard && msg->id >= kUiQueuedShown && msg->id <= kUiQueuedWaiting)
        g_heard->panelMsgs.push_back({uint32_t(FrGetChildId(msg->frame)), msg->id});
    // Writes just the refusal. To agree, the panel leaves the answer as the sender set it.
    if (msg->id == kUiQueuedCloseQuery && out && g_heard && g_heard->closeAnswer == 0)
        *static_cast<uint32_t *>(out) = 0;
    if (msg->id == kFrMsgMeasure) {
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        *m->desired = {100, 40};
        return 0;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t ListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_QUEUE_FRAME_SHOWN && g_heard)
        g_heard->shownBroadcasts.push_back(*UiArg<UI_MSG_QUEUE_FRAME_SHOWN>(value));
    return FrDefProc(msg, value, out);
}

// Gives a test a parent for its queues and a separate listener for the broadcast that the shown
// panel has changed.
class UiCtlQueue : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal assertion in the base set-up returns from that function alone, so it has to be
        // looked for here before frames are created.
        if (HasFatalFailure())
            return;
        g_heard = &heard;
        parent = MakeParent();
        listener = FrCreate(0, 0, 9, ListenerProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_QUEUE_FRAME_SHOWN);
    }
    void TearDown() override {
        // The frames go while g_heard is still set, so what they send on their way out has a place
        // to land. The base class takes its part down last.
        FrDestroy(parent);
        FrDestroy(listener);
        g_heard = nullptr;
        UiSkinFixture::TearDown();
    }
    // The priority goes in as a pointer. Each number has its own allocation, so its address holds
    // when the vector grows and lasts until the fixture is gone.
    HFrame Queue(int32_t priority, uint32_t style = 0, uint32_t id = 0) {
        priorities.push_back(std::make_unique<int32_t>(priority));
        return FrCreate(parent, style, id, UiFrameQueueProc, reinterpret_cast<uintptr_t>(priorities.back().get()),
                        nullptr);
    }
    // The message's result is the new panel's handle. The definition is on the stack and lives
    // through the send.
    static HFrame Add(HFrame queue, uint32_t id) {
        const UiPlacementChildDef def{0, id, PanelProc, 0};
        return HFrame(FrSendMsg(queue, kUiFrameQueueAdd, UiWord<kUiFrameQueueAdd>(&def), nullptr));
    }
    static uint32_t Ask(HFrame panel, uint32_t code) {
        // Neither 0 nor 1, so a question that nobody answers is seen as 7 and not taken for a no.
        uint32_t answer = 7;
        FrNotifyParent(panel, code, 0, &answer);
        return answer;
    }
    // Empties the record as it hands it over, so a call returns what was heard since the one
    // before.
    std::vector<uint32_t> TakeBroadcasts() {
        std::vector<uint32_t> b;
        b.swap(heard.shownBroadcasts);
        return b;
    }

    Heard heard;
    HFrame parent = 0, listener = 0;
    std::vector<std::unique_ptr<int32_t>> priorities;
};

// Replays the model's operations one by one and after each compares the panel shown and the
// broadcasts sent. A broadcast too many or in the wrong order fails at the line that caused it.
TEST_F(UiCtlQueue, AgreesWithTheModelOverRandomRuns) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/Controls/ui_queue_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    std::map<uint32_t, HFrame> queues;  // model index -> frame
    std::map<uint32_t, HFrame> panels;  // panel id -> frame
    size_t ops = 0, runs = 0, shownChanges = 0;
    HFrame lastShown = 0;
    // Ends a run by destroying the queues that are left. After that nothing may be shown, and the
    // broadcasts this caused are thrown away so that they don't count for the next run. Before the
    // first run the maps are empty and it changes nothing.
    auto endRun = [&] {
        for (auto &[idx, q] : queues)
            FrDestroy(q);
        queues.clear();
        panels.clear();
        EXPECT_EQ(UiFrameQueueShown(), 0u);
        TakeBroadcasts();
    };
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "run") {
            endRun();
            ++runs;
            continue;
        }
        ++ops;
        uint32_t c = 0, p = 0;
        in >> c;
        if (op == "reg") {
            int32_t prio = 0;
            uint32_t empty = 0;
            in >> prio >> empty;
            queues[c] = Queue(prio, empty ? kUiFrameQueueDestroyEmpty : 0, c);
        } else {
            in >> p;
            ASSERT_TRUE(queues.count(c)) << line;
            if (op == "add") {
                panels[p] = Add(queues[c], p);
            } else {
                const HFrame panel = panels[p];
                // The model names living panels only; a dead one here means that the two have
                // drifted apart.
                ASSERT_TRUE(FrIsValid(panel)) << line;
                if (op == "deq") {
                    uint32_t hide = 0;
                    in >> hide;
                    FrNotifyParent(panel, hide ? kUiQueueDequeueHide : kUiQueueDequeue, 0, nullptr);
                } else if (op == "hide") {
                    FrNotifyParent(panel, kUiQueueHide, 0, nullptr);
                } else if (op == "enq") {
                    FrNotifyParent(panel, kUiQueueEnqueue, 0, nullptr);
                } else if (op == "close") {
                    FrSendMsg(queues[c], kUiFrameQueueClose, UiWord<kUiFrameQueueClose>(p), nullptr);
                } else if (op == "kill") {
                    FrDestroy(panel);
                }
                // The operation may have destroyed the panel, and with its last panel a queue made
                // with kUiFrameQueueDestroyEmpty. Both are dropped from the maps, so endRun does
                // not destroy a queue twice.
                if (!FrIsValid(panel))
                    panels.erase(p);
                if (!FrIsValid(queues[c]))
                    queues.erase(c);
            }
        }
        // The rest of the line is a bar, a word, the queue and panel expected to be shown, another
        // bar and word, and then the broadcasts up to the line's end. The queue is "-" when
        // nothing is shown.
        std::string bar, word, wantC, wantP;
        in >> bar >> word >> wantC >> wantP >> bar >> word;
        std::vector<uint32_t> wantBroadcasts;
        for (uint32_t b; in >> b;)
            wantBroadcasts.push_back(b);
        const HFrame shown = UiFrameQueueShown();
        if (wantC == "-") {
            ASSERT_EQ(shown, 0u) << line;
        } else {
            ASSERT_NE(shown, 0u) << line;
            ASSERT_EQ(shown, panels[uint32_t(std::stoul(wantP))]) << line;
        }
        if (shown != lastShown)
            ++shownChanges;
        lastShown = shown;
        ASSERT_EQ(TakeBroadcasts(), wantBroadcasts) << line;
    }
    endRun();
    EXPECT_EQ(runs, 60u);
    EXPECT_GT(ops, 2000u);
    // Makes sure that the random runs do exercise the picking; a model that rarely changed the
    // shown panel would prove little.
    EXPECT_GT(shownChanges, 300u) << "the runs show and hide panels often";
}

// Two queues share the one place: a and b wait in the queue of priority 1, c in that of priority
// 4.
TEST_F(UiCtlQueue, PanelsHearTheirTurnsAndTheWaitingOnes) {
    const HFrame low = Queue(1), high = Queue(4);
    const HFrame a = Add(low, 1);
    const HFrame b = Add(low, 2);
    const HFrame c = Add(high, 3);
    EXPECT_EQ(UiFrameQueueShown(), a) << "nothing preempts the shown panel";
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, kUiQueuedShown}, {1, kUiQueuedWaiting}}),
              heard.panelMsgs)
        << "the shown panel hears of a second panel of its own queue only";
    EXPECT_FALSE(FrIsVisible(b));
    EXPECT_EQ(Ask(a, kUiQueueIsShown), 1u);
    EXPECT_EQ(Ask(b, kUiQueueIsShown), 0u);
    // Counts within the panel's own queue: a has b behind it, while b has none, although c was
    // queued after it elsewhere.
    EXPECT_EQ(Ask(a, kUiQueueLaterQueued), 1u);
    EXPECT_EQ(Ask(b, kUiQueueLaterQueued), 0u);

    // A panel that answers the close query with 0 leaves the queue shown.
    heard.closeAnswer = 0;
    // The refusal keeps the frame alive and visible but still takes a out of the queue, so the
    // place is free and c, of priority 4, comes before b.
    FrSendMsg(low, kUiFrameQueueClose, UiWord<kUiFrameQueueClose>(1), nullptr);
    EXPECT_TRUE(FrIsValid(a));
    EXPECT_TRUE(FrIsVisible(a));
    EXPECT_EQ(UiFrameQueueShown(), c) << "the higher priority's panel follows, queued later or not";
    EXPECT_EQ(TakeBroadcasts(), (std::vector<uint32_t>{1, 1})) << "a's show, c's show; no hide for a";
    // Closing a visible panel that is no longer queued leaves it alone.
    FrSendMsg(low, kUiFrameQueueClose, UiWord<kUiFrameQueueClose>(1), nullptr);
    EXPECT_TRUE(FrIsValid(a));
    // A missing child is ignored.
    FrSendMsg(low, kUiFrameQueueClose, UiWord<kUiFrameQueueClose>(99), nullptr);
    HFrame got = 0;
    FrSendMsg(high, kUiFrameQueueGetChild, UiWord<kUiFrameQueueGetChild>(3), &got);
    EXPECT_EQ(got, c);
    // The panels still answer 0 at this point, and both go all the same. The other queue's panel
    // stays shown.
    FrSendMsg(low, kUiFrameQueueCloseAll, 0, nullptr);
    EXPECT_FALSE(FrIsValid(a));
    EXPECT_FALSE(FrIsValid(b));
    EXPECT_EQ(UiFrameQueueShown(), c);
}

// The queue outlives its first panel because b is still in it, and b takes over the place.
// Destroying b then takes the queue along.
TEST_F(UiCtlQueue, AQueueThatGoesWithItsLastPanelGoesThen) {
    const HFrame q = Queue(0, kUiFrameQueueDestroyEmpty);
    const HFrame a = Add(q, 1);
    const HFrame b = Add(q, 2);
    FrDestroy(a);
    EXPECT_TRUE(FrIsValid(q));
    EXPECT_EQ(UiFrameQueueShown(), b);
    FrDestroy(b);
    EXPECT_FALSE(FrIsValid(q));
    EXPECT_EQ(UiFrameQueueShown(), 0u);
    // The registry is empty again: a new queue numbers from the start and
    // its panel shows at once.
    const HFrame r = Queue(0);
    // Made without kUiFrameQueueDestroyEmpty, so an empty queue may stand; it shows nothing until
    // a panel is added.
    EXPECT_EQ(UiFrameQueueShown(), 0u);
    const HFrame c = Add(r, 5);
    EXPECT_EQ(FrGetUserData(c), 1u);
    EXPECT_EQ(UiFrameQueueShown(), c);
}

TEST_F(UiCtlQueue, ThePlacementContainerPlacesItsChildrenAtItsNearestEdge) {
    struct Case {
        FrPoint at;
        FrSize size;
        FrPoint child;  // the child's bottom-left within the container
    };
    // The child is always 100 x 40. At the top right it sits at 280 - 100 = 180 and 180 - 40 =
    // 140; centred in 300 x 200 it sits at 200 / 2 = 100 and 160 / 2 = 80. Across and up are
    // decided separately, as the last two cases show.
    const Case cases[] = {
        {{700, 500}, {280, 180}, {180, 140}},  // near the top-right corner
        {{10, 10}, {300, 200}, {0, 0}},        // near the bottom-left
        {{350, 250}, {300, 200}, {100, 80}},   // near the centre: centred both ways
        {{0, 260}, {300, 200}, {0, 80}},       // at the left, half way up
        {{360, 0}, {300, 100}, {100, 0}},      // centred across, on the floor
    };
    for (const Case &c : cases) {
        const HFrame box = FrCreate(parent, 0, 3, UiPlacementContainerProc, 0, nullptr);
        const HFrame child = UiPlacementContainerAddChild(box, 0, 4, PanelProc, 0);
        EXPECT_EQ(UiPlacementContainerGetChild(box, 4), child);
        Place(box, c.at, c.size);
        Frame();
        // The expected rectangle is on the parent's scale: container corner plus child corner. The
        // first case gives 880, 640 to 980, 680.
        ExpectRect(child, {c.at.x + c.child.x, c.at.y + c.child.y, c.at.x + c.child.x + 100,
                           c.at.y + c.child.y + 40});
        // The child is named by its id, 4, not by its handle. The container goes after it, so the
        // next round can use the ids 3 and 4 again.
        FrSendMsg(box, kUiPlacementDestroyChild, UiWord<kUiPlacementDestroyChild>(4), nullptr);
        EXPECT_FALSE(FrIsValid(child));
        FrDestroy(box);
    }
}

}  // namespace
