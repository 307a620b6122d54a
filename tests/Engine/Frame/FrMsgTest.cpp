// Message procedures: the chain named through message 4, attaching and
// detaching, sending, passing on, notifications and the base procedure.
#include "Engine/Frame/FrFixture.h"

namespace {

using FrMsg = FrFixture;


// A names B (flags 0x5, param 200 for B), B names C without a param, so C
// gets B's.
HFrame CreateChain(FrScript &script) {
    // The tables are indexed by proc number, where 1 is kA, 2 is kB and 3 is kC. The entry for a
    // proc names the base it answers with when asked.
    script.bases[1] = kB;
    script.baseFlags[1] = 0x5;
    script.bases[2] = kC;
    script.on = [](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        // Only A supplies a param. B leaves the field as it was, which is how C comes to get 200
        // as well.
        if (proc == 1 && msg->id == kFrMsgQueryBase)
            reinterpret_cast<FrProcQuery *>(value)->baseParam = 200;
        return std::nullopt;
    };
    const HFrame f = FrCreate(0, 0, 0, kA, 100, nullptr);
    // The hook is needed only while the frame is created. It is removed so that the tests start
    // with procs that answer nothing of their own.
    script.on = nullptr;
    return f;
}

TEST_F(FrMsg, AChainOfThreeIsReversedSoTheDeepestBaseIsLevelZero) {
    const HFrame f = CreateChain(script);
    std::vector<std::string> order;
    for (const FrCall &c : script.calls) {
        if (c.id == kFrMsgClassInit || c.id == kFrMsgQueryBase || c.id == kFrMsgAttached)
            order.push_back(std::to_string(c.proc) + "/" + std::to_string(c.id) + "/" + std::to_string(c.param));
    }
    // Each item is proc/message/param. On the way down a proc hears 5 and then 4, whose answer
    // names the next proc. The attach pass, message 9, runs the other way, from C up to A, so a
    // base is ready before the proc that builds on it. Message 5 comes with param 0.
    EXPECT_EQ(order, (std::vector<std::string>{"1/5/0", "1/4/100", "2/5/0", "2/4/200", "3/5/0", "3/4/200", "3/9/200",
                                               "2/9/200", "1/9/100"}));
    const CArray<FrProcEntry> &procs = FrLookup(f)->msg.procs;
    ASSERT_EQ(procs.count, 3u);
    EXPECT_EQ(procs[0].proc, kC);
    EXPECT_EQ(procs[1].proc, kB);
    EXPECT_EQ(procs[2].proc, kA);
    EXPECT_EQ(procs[1].flags, 0x5u | kFrProcAttached) << "A's answer lands on B's entry";
    EXPECT_EQ(procs[0].flags, kFrProcAttached);
    for (const FrCall &c : script.calls) {
        if (c.id == kFrMsgAttached) {
            EXPECT_EQ(c.level, 0u) << "the attach pass leaves the level 0";
            EXPECT_TRUE(c.flags & kFrProcAttached);
        }
    }
}

TEST_F(FrMsg, MessagesGoToTheTopAndPassDownThroughEveryProc) {
    const HFrame f = CreateChain(script);
    script.calls.clear();
    int payload = 0;
    FrSendMsg(f, 70, reinterpret_cast<uintptr_t>(&payload), &payload);
    std::vector<std::string> got;
    for (const FrCall &c : script.calls)
        got.push_back(std::to_string(c.proc) + "@" + std::to_string(c.level) + "/" + std::to_string(c.flags & 0xFF));
    // Each item is proc@level/flags. The mask keeps only the low byte, which leaves out the
    // attached bit: A shows 0 although it is attached.
    EXPECT_EQ(got, (std::vector<std::string>{"1@2/0", "2@1/5", "3@0/0"})) << "each with its own level and flags";
    // An answer ends the pass.
    script.on = [](int proc, const FrameMsg *, uintptr_t, void *) -> std::optional<uintptr_t> {
        if (proc == 2)
            return 42;
        return std::nullopt;
    };
    script.calls.clear();
    EXPECT_EQ(FrSendMsg(f, 71, 0, nullptr), 42u);
    // A and B were called; the 42 from B kept the message from C.
    EXPECT_EQ(script.calls.size(), 2u);
    // Class messages and records of destroyed frames are passed to nobody.
    script.calls.clear();
    const FrameMsg classMsg{0, kFrMsgClassInit, nullptr, 0, 0, 2};
    EXPECT_EQ(FrDefProc(&classMsg, 0, nullptr), 0u);
    const FrameMsg attach{f, kFrMsgAttached, nullptr, 0, 0, 2};
    EXPECT_EQ(FrDefProc(&attach, 0, nullptr), 0u);
    // The record is made while the frame lives and used after its end. The calls are cleared once
    // more after the destroy, because that sends messages of its own.
    const FrameMsg stale{f, 70, nullptr, 0, 0, 2};
    FrDestroy(f);
    script.calls.clear();
    EXPECT_EQ(FrDefProc(&stale, 0, nullptr), 0u);
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(FrMsg, AMessageSentInsideABasesAttachReachesThatBase) {
    script.bases[1] = kB;
    std::vector<int> reached;
    script.on = [&](int proc, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
        // The base attaches first and sends to its own frame from inside message 9. The upper proc
        // already has its entry but not yet the attached bit, so delivery has to skip it.
        if (proc == 2 && msg->id == kFrMsgAttached)
            FrSendMsg(msg->frame, 80, 0, nullptr);
        if (msg->id == 80)
            reached.push_back(proc);
        return std::nullopt;
    };
    Create(0, kA);
    EXPECT_EQ(reached, std::vector<int>{2}) << "A is not attached yet";
}

TEST_F(FrMsg, AnAnsweredOwnNotificationKeepsItFromTheParent) {
    const HFrame parent = Create(0, kB);
    const HFrame child = Create(parent, kA, 0, 0, 9);
    // The same notification is raised twice, with the answer word set to 0 and then to 7, to show
    // both ways it can go.
    for (uintptr_t answer : {uintptr_t(0), uintptr_t(7)}) {
        std::vector<uint32_t> seen;
        int out = 0;
        script.on = [&](int proc, const FrameMsg *msg, uintptr_t value, void *o) -> std::optional<uintptr_t> {
            const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            if (proc == 1 && msg->id == kFrMsgNotifyOwn) {
                EXPECT_EQ(n->sender, child);
                EXPECT_EQ(n->childId, 9u);
                EXPECT_EQ(n->code, 12u);
                EXPECT_EQ(n->data, 99u);
                EXPECT_EQ(n->out, &out);
                // The out argument of message 47 points to the answer word inside the record,
                // while the out pointer given to FrNotifyParent travels in the record.
                EXPECT_EQ(o, &n->answer);
                *static_cast<uintptr_t *>(o) = answer;
                seen.push_back(47);
                // The return value is 0 in both rounds, so it is the word written above, not the
                // result of the call, that decides whether the parent is told.
                return 0;
            }
            if (proc == 2 && msg->id == kFrMsgNotifyChild) {
                seen.push_back(46);
                return 55;
            }
            return std::nullopt;
        };
        const uintptr_t result = FrNotifyParent(child, 12, 99, &out);
        if (answer) {
            EXPECT_EQ(result, answer);
            EXPECT_EQ(seen, std::vector<uint32_t>{47});
        } else {
            // The own procs left 0, so message 46 went to the parent, and what it returned becomes
            // the result.
            EXPECT_EQ(result, 55u) << "the parent's result";
            EXPECT_EQ(seen, (std::vector<uint32_t>{47, 46}));
        }
    }
    script.calls.clear();
    EXPECT_EQ(FrNotifyParent(1, 12, 0, nullptr), 0u) << "the root raises no notifications";
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(FrMsg, SetProcDetachesTheOldAttachesTheNewAndPushPopWorkOnTheTop) {
    const HFrame f = Create(0, kA);
    script.calls.clear();
    // The result is the level of the new proc: A keeps level 0 and B goes on top at 1.
    EXPECT_EQ(FrPushProc(f, kB, 0x10), 1u);
    EXPECT_EQ(script.Of(kFrMsgClassInit), std::vector<std::string>{"2:0"});
    EXPECT_EQ(script.calls.back().id, kFrMsgAttached);
    EXPECT_EQ(script.calls.back().param, 0u) << "message 9 points to a word holding 0";
    EXPECT_EQ(FrLookup(f)->msg.procs[1].flags, 0x10u | kFrProcAttached);
    EXPECT_EQ(FrHasProc(f, kB), 1u);
    EXPECT_EQ(FrHasProc(f, kC), 0u);
    // Sets 0x3 and clears 0x10. The attached bit is not the caller's to change and stays as it
    // was.
    FrSetProcFlags(f, kB, 0x3, 0x10);
    EXPECT_EQ(FrLookup(f)->msg.procs[1].flags, 0x3u | kFrProcAttached);

    script.calls.clear();
    FrSetProc(f, 1, kC, 0);
    std::vector<std::string> order;
    for (const FrCall &c : script.calls)
        order.push_back(std::to_string(c.proc) + "/" + std::to_string(c.id));
    // The old proc hears 11 before the new one hears 5 and 9, so the two are never attached to the
    // level together.
    EXPECT_EQ(order, (std::vector<std::string>{"2/11", "3/5", "3/9"}));

    // A proc that keeps its data word past message 11 is refused, after 11.
    script.on = [](int, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
        // Stores something in the proc's data word, as a proc with its own state would, and never
        // clears it.
        if (msg->id == kFrMsgAttached)
            *msg->procData = 1;
        return std::nullopt;
    };
    FrSetProc(f, 1, kD, 0);
    script.on = nullptr;
    EXPECT_ASSERTS(FrSetProc(f, 1, kB, 0));
    // With the hook gone nothing else resets the word, so it is put back by hand before the level
    // is used again.
    FrLookup(f)->msg.procs[1].data = 0;

    EXPECT_ASSERTS(FrPopProc(f, 0)) << "only the top";
    script.calls.clear();
    FrPopProc(f, 1);
    EXPECT_TRUE(script.calls.empty()) << "popping sends nothing";
    EXPECT_EQ(FrHasProc(f, kD), 0u);
}

TEST_F(FrMsg, MisuseIsRefused) {
    const HFrame f = Create(0, kA);
    // 70 is the first id a caller may send, as the tests above do.
    EXPECT_ASSERTS(FrSendMsg(f, 69, 0, nullptr)) << "ids below 70 are the frame system's";
    EXPECT_ASSERTS(FrSendMsg(0, 70, 0, nullptr));
    EXPECT_ASSERTS(FrNotifyParent(f, 5, 0, nullptr)) << "codes up to 5 are the frame system's";
    // The attached bit is refused both as a flag to set and as one to clear; it belongs to the
    // attaching and detaching code.
    EXPECT_ASSERTS(FrSetProcFlags(f, kA, kFrProcAttached, 0));
    EXPECT_ASSERTS(FrSetProcFlags(f, kA, 0, kFrProcAttached));
    EXPECT_ASSERTS(FrSetProc(f, 5, kB, 0)) << "no such level";
    // The internal send refuses message 9 as well.
    EXPECT_ASSERTS(FrSendInternal(&FrLookup(f)->msg, kFrMsgAttached, 0, nullptr));
}

TEST_F(FrMsg, DetachedFramesReceiveNothingMore) {
    const HFrame parent = Create(0, kB);
    const HFrame f = Create(parent, kA);
    // Starts as 99, so that a 0 at the end shows the handler did run and its send came back
    // unanswered. Had a proc received message 70, the result would have been 1.
    uintptr_t sentDuringDetach = 99;
    script.on = [&](int proc, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
        if (proc == 1 && msg->id == kFrMsgDetached)
            sentDuringDetach = FrSendInternal(&FrLookup(msg->frame)->msg, 70, 0, nullptr);
        if (msg->id == 70)
            return 1;
        return std::nullopt;
    };
    FrDestroy(f);
    EXPECT_EQ(sentDuringDetach, 0u) << "after its detach no proc of the frame is attached";
}

TEST_F(FrMsg, TheBaseProcKeepsElementsAndPassesEverythingElseOn) {
    // Here the base is the real procedure and not a scripted one, so A passes down to it whatever
    // it does not answer.
    script.bases[1] = FrBaseProc;
    const HFrame f = Create(0, kA);
    FrElementParams element{0, 0, {0, 0, 10, 10}, 3, nullptr};
    script.calls.clear();
    // The element's quad (drawn only while its layer is) is in the content
    // tests.
    element.layer = 10;
    EXPECT_ASSERTS(
        FrSendInternal(&FrLookup(f)->msg, kFrMsgDrawElement, reinterpret_cast<uintptr_t>(&element), nullptr));
    const struct {
        uint32_t layer, argb;
    } colors[] = {{0, 0xFF000000}, {1, 0xFF202020}, {2, 0xFF808080}, {3, 0xFFFFFFFF}, {4, 0xFF808080},
                  {5, 0xFF808080}, {6, 0xFFFFFFFF}, {7, 0xFFFFFFFF}, {8, 0x20000000}, {9, 0x20000000}};
    for (const auto &c : colors)
        EXPECT_EQ(FrBaseLayerColor(c.layer), c.argb) << c.layer;
    // Below the base nothing answers.
    EXPECT_EQ(FrSendMsg(f, 70, 0, nullptr), 0u);
}

}  // namespace
